#pragma once
// A small store for the drawer, the finders and the change of documents: the three kinds of
// document type, two customers, goods, press items and their stock.
#include "common/SharedState.h"
#include "common/WindowContext.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiostra::test {

class ChangeStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        {
            auto create = Database::open(install.programDir() / "4321.mdb", Database::OpenMode::Create);
            CreateStoreSchema(*create);
            create->execute(
                "INSERT INTO Parastatika (AA, kvdikos, perigrafh, Eisagei_sthn_apouhkh, Shra, Ariumos, DenMetexeiStoTameio)"
                " VALUES (1, '1', 'ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ', 0, 'Α', 12, 0), (2, '2', 'ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ', -1, 'Β', 3, 0),"
                " (3, '3', 'ΕΠΙΣΤΡΟΦΗ ΣΕ ΠΡΟΜΗΘΕΥΤΗ', 0, 'Γ', 5, -1)");
            create->execute("INSERT INTO Pelatologio (AA, kvdikos, Epvnymia, AFM) VALUES"
                            " (1, '17', 'ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ', '111111111'), (2, '18', 'ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ', '222222222')");
            // A1 has a catalogue row and a purchase row; P7 is a press title in two issues.
            create->execute(
                "INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
                " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, barcode, einaiDiagrameno) VALUES"
                " (10, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 11.8, '1800-01-01 00:00:00', 2, '0', 0, 0, '5201', 0),"
                " (11, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 9.0, '2026-04-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (12, 'B2', 'ΣΤΥΛΟ', 1, 2.0, '1800-01-01 00:00:00', 1, '0', 0, 0, '5202', 0),"
                " (13, 'A10', 'ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ', 3, 3.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (14, 'Z0', 'ΓΟΜΑ', 3, 1.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (15, 'N9', 'ΓΟΜΑ ΧΡΩΜΑ', 3, 1.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (16, 'X1', 'ΞΥΣΤΡΑ', 3, 1.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', -5),"
                " (17, 'P7A', 'ΕΦΗΜΕΡΙΔΑ', 5, 1.5, '2026-01-01 00:00:00', 9, '0412', 0, -1, '', 0),"
                " (18, 'P7B', 'ΕΦΗΜΕΡΙΔΑ', 5, 1.5, '2026-01-02 00:00:00', 9, '0413', 0, -1, '', 0),"
                " (19, 'R1', 'ΠΕΡΙΟΔΙΚΟ', 6, 3.0, '2026-01-01 00:00:00', 9, '0099', -1, -1, '', 0),"
                " (20, 'ΠΡ%1', 'ΠΡΟΣΦΟΡΑ', 3, 5.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (21, 'ΠΡ51', 'ΠΡΟΣΦΟΡΑ ΑΛΛΗ', 3, 5.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (22, 'Q_1', 'O''NEILL ΒΙΒΛΙΟ', 3, 5.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (23, 'QX1', 'ΒΙΒΛΙΟ ΑΛΛΟ', 3, 5.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0),"
                " (24, 'ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥ', 'ΠΕΡΙΓΡΑΦΗ ΠΟΛΥ ΜΑΚΡΙΑ ΓΙΑ', 3, 5.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', 0)");
            // Z0 has no stock, N9 negative stock.
            create->execute(
                "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES"
                " (1, 10, 'A1', 10), (2, 12, 'B2', 5), (3, 13, 'A10', 4), (4, 14, 'Z0', 0), (5, 15, 'N9', -2),"
                " (6, 16, 'X1', 3), (7, 17, 'P7A', 20), (8, 18, 'P7B', 20), (9, 19, 'R1', 20), (10, 20, 'ΠΡ%1', 2),"
                " (11, 21, 'ΠΡ51', 2), (12, 22, 'Q_1', 2), (13, 23, 'QX1', 2), (14, 24, 'ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥ', 1)");
            create->execute("UPDATE aa_auto SET timologio = 100, Eidh_timologioy = 500, AA_sbhmeno = 30");
        }
        StoreDatabaseFile = "\\4321.mdb";
        context.storeCode = 4321;
        context.euroRate = 340.75;
        context.euroMode = 2;
        CurrentMinuteStamp = 13654321;
        context.userName = "ΤΑΜΙΑΣ";
        for (const auto& [k, v] : {std::pair{"ParastatikoTameiakhs", "1"},
                                   {"PelathsLianikhs", "1"},
                                   {"YparxeiTameiakh", "-1"},
                                   {"NaGinetePolhsh", "False"},
                                   {"LeitoyrgiaSeEuro", "2"}})
            settings::save("Zentara", "Stoixeia", k, v);
        db = Database::open(install.programDir() / "4321.mdb");
    }

    // A stored head; lines are added with addLine.
    void addDocument(int64_t aa, int64_t type, const QDate& day, double total, int64_t deleted = 0, int payment = 0,
                     int number = 12, const std::string& name = "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", int64_t customer = 1)
    {
        db->execute(
            "INSERT INTO Timologio (einaiDiagrameno, AA, AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra,"
            " AA_pelath, Synolikh_ajia, Epvnymia, SynolikhAjiaSeDrx, Isothmia, Ejoflhsh, ToposApostolhs,"
            " ToposProorismoy, SkoposDiakhnhshs) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {deleted, aa, type, "Α", number, regional::toDbText(day), "10:15", customer, total, name, total * 300,
             300.0, payment, "ΑΘΗΝΑ", "ΠΕΙΡΑΙΑΣ", "ΠΩΛΗΣΗ"});
    }
    void addLine(int64_t aa, int64_t doc, int64_t item, const std::string& code, const std::string& description,
                 int64_t qty, double vat, double unitNet, double total, int64_t deleted = 0)
    {
        const double net = unitNet * double(qty);
        db->execute("INSERT INTO Eidh_timologioy (einaiDiagrameno, AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
                    " Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa, AjiaProThsEkptvshs,"
                    " PosostoEkptvshs, AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, Kathgoria_tameiakhs, ajiaSeEyro)"
                    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {deleted, aa, doc, item, code, description, " ", "Τεμ.", qty, vat, unitNet, net, 0.0, 0.0, net,
                     total - net, 2, total});
    }
    int64_t value(const std::string& sql, const Params& params = {}) { return db->scalar(sql, params)->toInt64(); }
    int64_t stockOf(const std::string& code)
    {
        return value("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {code});
    }

    TempInstall install;
    ScriptedMessages messages;
    WindowContext context; // the cashier, without rights
    std::unique_ptr<Database> db;
};

} // namespace kiostra::test
