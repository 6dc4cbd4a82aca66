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
#include "tests/support/StoreBuilder.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiostra::test {

// A line of `quantity` pieces of `code`, its total typed over when one is given.
inline SaleLine lineOf(const std::string& code, int64_t quantity = 1, std::optional<double> total = std::nullopt)
{
    SaleLine l;
    l.code = code;
    l.quantity = quantity;
    l.editedTotal = total;
    return l;
}

inline Sale saleOf(int64_t type, const QDate& day, std::vector<SaleLine> lines)
{
    Sale s;
    s.type = type;
    s.date = day;
    s.lines = std::move(lines);
    return s;
}

class ChangeStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        {
            auto create = Database::open(install.programDir() / "4321.mdb", Database::OpenMode::Create);
            CreateStoreSchema(*create);
        }
        context.storeFile = "\\4321.mdb";
        context.storeCode = 4321;
        context.euroRate = 340.75;
        context.euroMode = 2;
        CurrentMinuteStamp = 13654321;
        context.userName = "ΤΑΜΙΑΣ";
        db = Database::open(install.programDir() / "4321.mdb");
        StoreBuilder shop(*db);
        saleType = shop.documentType("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "Α", DocumentKind::Sale);
        customerReturnType = shop.documentType("ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", "Β", DocumentKind::CustomerReturn);
        supplierReturnType = shop.documentType("ΕΠΙΣΤΡΟΦΗ ΣΕ ΠΡΟΜΗΘΕΥΤΗ", "Γ", DocumentKind::SupplierReturn);
        retailCustomer = shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "111111111");
        bookshop = shop.customer("ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ", "222222222");
        shop.tillSettings(saleType, retailCustomer);
        supplier = shop.supplier("ΧΑΡΤΙΚΑ ΑΕ", "333333333");
        shop.category("ΧΑΡΤΙΚΑ");
        shop.department(1, "ΓΕΝΙΚΟ", 1);
        shop.department(2, "ΧΑΡΤΙΚΑ", 3);
        // Goods: A1 bought twice, the second time cheaper without lowering its price; Z0
        // bought and taken back to nothing, N9 below nothing.
        struct Goods {
            const char* code;
            const char* description;
            int vatCode, department;
            double price;
            std::vector<int64_t> pieces;
            const char* barcode;
        };
        const Goods goods[] = {
            {"A1", "ΤΕΤΡΑΔΙΟ", 3, 2, 11.8, {6}, "5201"},
            {"B2", "ΣΤΥΛΟ", 1, 1, 2.0, {5}, "5202"},
            {"A10", "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ", 3, 2, 3.0, {4}, ""},
            {"Z0", "ΓΟΜΑ", 3, 2, 1.0, {1, -1}, ""},
            {"N9", "ΓΟΜΑ ΧΡΩΜΑ", 3, 2, 1.0, {-2}, ""},
            {"ΠΡ%1", "ΠΡΟΣΦΟΡΑ", 3, 2, 5.0, {2}, ""},
            {"ΠΡ51", "ΠΡΟΣΦΟΡΑ ΑΛΛΗ", 3, 2, 5.0, {2}, ""},
            {"Q_1", "O'NEILL ΒΙΒΛΙΟ", 3, 2, 5.0, {2}, ""},
            {"QX1", "ΒΙΒΛΙΟ ΑΛΛΟ", 3, 2, 5.0, {2}, ""},
            {"ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥ", "ΠΕΡΙΓΡΑΦΗ ΠΟΛΥ ΜΑΚΡΙΑ ΓΙΑ", 3, 2, 5.0, {1}, ""},
        };
        shop.context().rights.maySeeHiddenKeys = true; // a code with % is a privileged user's
        for (const Goods& g : goods)
            for (int64_t pieces : g.pieces)
                shop.purchase({g.code, g.description, "ΧΑΡΤΙΚΑ", g.vatCode, g.department, g.price, g.price * 0.7,
                               pieces, supplier, "1", QDate(2026, 1, 10), g.barcode});
        shop.messages().answers.push_back(MsgResult::No); // the retail price stays
        shop.purchase({"A1", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 3, 2, 9.0, 6.0, 4, supplier, "2", QDate(2026, 4, 1), "5201"});
        shop.context().rights.maySeeHiddenKeys = false;
        // Press: a daily in two issues, a magazine whose issue went back to its publisher.
        shop.pressDepartment(9);
        shop.department(9, "ΤΥΠΟΣ", 5);
        const int64_t publisher = shop.publisher("ΕΚΔΟΣΕΙΣ ΑΘΗΝΩΝ");
        shop.publication("0007", "ΕΦΗΜΕΡΙΔΑ", 1.5, "P7");
        shop.publication("0099", "ΠΕΡΙΟΔΙΚΟ", 3.0, "R1");
        const auto daily = shop.pressReceipt({publisher,
                                              QDate(2026, 1, 2),
                                              "1",
                                              {{"0007-01012009-1", "0412", 1.5, 20, 0},
                                               {"0007-02012009-1", "0413", 1.5, 20, 0},
                                               {"0099-01012009-1", "0099", 3.0, 25, 0}}});
        dailyFirst = daily[0];
        dailySecond = daily[1];
        shop.pressReturn({publisher, QDate(2026, 1, 20), 1, {{daily[2], 5}}});
        // X1 is a deleted catalogue row still holding stock, which no window leaves.
        db->execute(
            "INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy,"
            " Kathgoria_tameiakhs, Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, barcode,"
            " einaiDiagrameno) VALUES (900, 'X1', 'ΞΥΣΤΡΑ', 3, 1.0, '1800-01-01 00:00:00', 2, '0', 0, 0, '', -5)");
        db->execute(
            "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (900, 900, 'X1', 3)");
        db->execute("UPDATE aa_auto SET AA_sbhmeno = 30");
    }

    // Issues `sale` on a till of this store and returns its AA.
    int64_t sell(const Sale& sale)
    {
        StoreBuilder shop(*db);
        return shop.sell(sale);
    }
    // A stored head as it is, for totals no till stores.
    void addDocument(int64_t aa, int64_t type, const QDate& day, double total)
    {
        db->execute(
            "INSERT INTO Timologio (einaiDiagrameno, AA, AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra,"
            " AA_pelath, Synolikh_ajia, Epvnymia, SynolikhAjiaSeDrx, Isothmia, Ejoflhsh, ToposApostolhs,"
            " ToposProorismoy, SkoposDiakhnhshs) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {0, aa, type, "Α", 12, regional::toDbText(day), "10:15", retailCustomer, total, "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ",
             total * 300, 300.0, 0, "ΑΘΗΝΑ", "ΠΕΙΡΑΙΑΣ", "ΠΩΛΗΣΗ"});
    }
    // A retired line left on a live document, which no till leaves any more.
    void addRetiredLine(int64_t doc, const std::string& code, const std::string& description, int64_t qty,
                        double unitNet, double total)
    {
        const double net = unitNet * double(qty);
        const int64_t item = value("SELECT min(AA) FROM Eidos WHERE Kvdikos = ?", {code});
        db->execute(
            "INSERT INTO Eidh_timologioy (einaiDiagrameno, AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
            " Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa, AjiaProThsEkptvshs,"
            " PosostoEkptvshs, AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, Kathgoria_tameiakhs, ajiaSeEyro)"
            " VALUES (1, 900, ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {doc, item, code, description, " ", "Τεμ.", qty, 24.0, unitNet, net, 0.0, 0.0, net, total - net, 2, total});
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
    int64_t saleType = 0, customerReturnType = 0, supplierReturnType = 0;
    int64_t retailCustomer = 0, bookshop = 0, supplier = 0;
    std::string dailyFirst, dailySecond; // the press codes of the daily's two issues
};

} // namespace kiostra::test
