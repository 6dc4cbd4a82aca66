#pragma once
// A small store for the point of sale: three document types, a retail customer, a handful of
// items with their stock, and the settings of a till without a register.
#include "common/SharedState.h"
#include "common/WindowContext.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiostra::test {

// Creates the store file `code`.mdb in the program folder with the fixture rows.
inline std::unique_ptr<Database> CreateSalesStore(const std::filesystem::path& file)
{
    auto db = Database::open(file, Database::OpenMode::Create);
    CreateStoreSchema(*db);
    db->execute(
        "INSERT INTO Parastatika (AA, kvdikos, perigrafh, Eisagei_sthn_apouhkh, Shra, Ariumos, DenMetexeiStoTameio)"
        " VALUES (1, '1', 'ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ', 0, 'Α', 7, 0), (2, '2', 'ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ', -1, 'Β', 3, 0),"
        " (3, '3', 'ΤΙΜΟΛΟΓΙΟ', 0, 'Γ', 40, 0)");
    db->execute("INSERT INTO Pelatologio (AA, kvdikos, Epvnymia, Epaggelma, dieyuhnsh, Polh, TK, AFM, DOY) VALUES"
                " (1, '17', 'ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ', 'ΙΔΙΩΤΗΣ', 'ΟΔΟΣ 1', 'ΑΘΗΝΑ', '10431', '123456789', 'Α ΑΘΗΝΩΝ')");
    // Catalogue rows (1800-01-01), a purchase row of A1 at another price, a press item, a
    // returned press item.
    db->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
                " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, barcode) VALUES"
                " (10, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 11.8, '2025-03-01 00:00:00', 2, '0', 0, 0, ''),"
                " (11, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 11.8, '1800-01-01 00:00:00', 2, '0', 0, 0, '5201'),"
                " (12, 'B2', 'ΣΤΥΛΟ', 1, 2.0, '1800-01-01 00:00:00', 1, '0', 0, 0, '5202'),"
                " (13, 'C3', 'ΤΣΑΝΤΑ', 3, 125.0, '1800-01-01 00:00:00', 3, '0', 0, 0, ''),"
                " (14, 'D4', 'ΑΤΖΕΝΤΑ', 3, 250.01, '1800-01-01 00:00:00', 3, '0', 0, 0, ''),"
                " (15, 'P123456789X', 'ΕΦΗΜΕΡΙΔΑ', 5, 1.5, '2026-01-01 00:00:00', 9, '0412', 0, -1, ''),"
                " (16, 'R1', 'ΠΕΡΙΟΔΙΚΟ', 6, 3.0, '2026-01-01 00:00:00', 9, '0099', -1, -1, ''),"
                " (17, 'E5', 'ΒΙΒΛΙΟ', 6, 10.0, '1800-01-01 00:00:00', 4, '0', 0, 0, 'B2'),"
                " (18, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 9.0, '2025-04-01 00:00:00', 2, '0', 0, 0, '')");
    db->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES"
                " (1, 11, 'A1', 10), (2, 12, 'B2', 1), (3, 13, 'C3', 5), (4, 14, 'D4', 5),"
                " (5, 15, 'P123456789X', 20), (6, 16, 'R1', 20), (7, 17, 'E5', 8)");
    db->execute("UPDATE aa_auto SET timologio = 100, Eidh_timologioy = 500, AA_sbhmeno = 30");
    return db;
}

class SalesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        CreateSalesStore(install.programDir() / "1234.mdb");
        context.storeCode = 1234;
        context.storeFile = "\\1234.mdb";
        context.euroRate = 340.75;
        context.euroMode = 2;
        CurrentMinuteStamp = 13654321;
        context.userName = "ΤΑΜΙΑΣ";
        set("ParastatikoTameiakhs", "1");
        set("PelathsLianikhs", "1");
        set("YparxeiTameiakh", "-1");
        set("NaGinetePolhsh", "False");
        set("LeitoyrgiaSeEuro", "2");
        db = Database::open(install.programDir() / "1234.mdb");
    }
    static void set(const char* key, const char* value) { settings::save("Zentara", "Stoixeia", key, value); }
    int64_t stockOf(const std::string& code)
    {
        return db->scalar("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {code})->toInt64();
    }
    int64_t count(const std::string& sql) { return db->scalar(sql)->toInt64(); }

    TempInstall install;
    ScriptedMessages messages;
    WindowContext context; // the cashier, without rights until a test gives them
    std::unique_ptr<Database> db;
};

} // namespace kiostra::test
