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
#include "tests/support/StoreBuilder.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

namespace kiostra::test {

// What the point-of-sale store's builder returned.
struct SalesStoreIds {
    int64_t saleType = 0, returnType = 0, invoiceType = 0; // numbered from 7, 3 and 40
    int64_t retailCustomer = 0, supplier = 0;
    std::string pressItem;    // the daily's issue 0412
    std::string returnedItem; // a magazine's issue sent back to its publisher
};

// Creates the store file in the program folder: three document types, the retail customer,
// goods with their stock, a press item and a returned one, made through the product's
// writers (CurrentMinuteStamp set).
inline std::unique_ptr<Database> CreateSalesStore(const std::filesystem::path& file, SalesStoreIds* made = nullptr)
{
    auto db = Database::open(file, Database::OpenMode::Create);
    CreateStoreSchema(*db);
    // A1's rows as an older store holds them: a purchase row stored before its catalogue row,
    // which the items window never does, and a later purchase at another price.
    db->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
                " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, barcode) VALUES"
                " (10, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 11.8, '2025-03-01 00:00:00', 2, '0', 0, 0, ''),"
                " (11, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 11.8, '1800-01-01 00:00:00', 2, '0', 0, 0, '5201'),"
                " (18, 'A1', 'ΤΕΤΡΑΔΙΟ', 3, 9.0, '2025-04-01 00:00:00', 2, '0', 0, 0, '')");
    db->execute(
        "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (1, 11, 'A1', 10)");
    db->execute("UPDATE aa_auto SET eidos = 18, posothta_eidvn = 1");

    SalesStoreIds ids;
    StoreBuilder shop(*db);
    ids.saleType = shop.documentType("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "Α", DocumentKind::Sale);
    ids.returnType = shop.documentType("ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", "Β", DocumentKind::CustomerReturn);
    ids.invoiceType = shop.documentType("ΤΙΜΟΛΟΓΙΟ", "Γ", DocumentKind::Sale);
    for (const auto& [type, last] : {std::pair{ids.saleType, 7}, {ids.returnType, 3}, {ids.invoiceType, 40}})
        db->execute("UPDATE Parastatika SET Ariumos = ? WHERE AA = ?", {last, type}); // as the types window types it
    ids.retailCustomer = shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "123456789", "ΟΔΟΣ 1");
    shop.tillSettings(ids.saleType, ids.retailCustomer);
    ids.supplier = shop.supplier("ΧΑΡΤΙΚΑ ΑΕ", "333333333");
    shop.category("ΧΑΡΤΙΚΑ");
    for (const auto& [number, vat] : {std::pair{1, 1}, {2, 3}, {3, 3}, {4, 6}})
        shop.department(number, "ΤΜΗΜΑ " + std::to_string(number), vat);
    // E5's barcode is B2's code: bought before B2 was, as the items window lets it.
    struct Goods {
        const char* code;
        const char* description;
        int vatCode, department;
        double price;
        int64_t pieces;
        const char* barcode;
    };
    for (const Goods& g :
         {Goods{"E5", "ΒΙΒΛΙΟ", 6, 4, 10.0, 8, "B2"}, Goods{"B2", "ΣΤΥΛΟ", 1, 1, 2.0, 1, "5202"},
          Goods{"C3", "ΤΣΑΝΤΑ", 3, 3, 125.0, 5, "5203"}, Goods{"D4", "ΑΤΖΕΝΤΑ", 3, 3, 250.01, 5, "5204"}})
        shop.purchase({g.code, g.description, "ΧΑΡΤΙΚΑ", g.vatCode, g.department, g.price, g.price / 2, g.pieces,
                       ids.supplier, "1", QDate(2025, 3, 1), g.barcode});
    shop.pressDepartment(9);
    shop.department(9, "ΤΥΠΟΣ", 5);
    const int64_t publisher = shop.publisher("ΕΚΔΟΣΕΙΣ ΑΘΗΝΩΝ");
    shop.publication("0412", "ΕΦΗΜΕΡΙΔΑ", 1.5, "P1234");
    shop.publication("0099", "ΠΕΡΙΟΔΙΚΟ", 3.0, "R1");
    const auto items =
        shop.pressReceipt({publisher,
                           QDate(2026, 1, 1),
                           "1",
                           {{"0412-01012009-1", "0412", 1.5, 20, 0}, {"0099-01012009-1", "0099", 3.0, 25, 0}}});
    ids.pressItem = items[0];
    ids.returnedItem = items[1];
    shop.pressReturn({publisher, QDate(2026, 1, 20), 1, {{ids.returnedItem, 5}}});
    db->execute("UPDATE aa_auto SET timologio = 100, Eidh_timologioy = 500, AA_sbhmeno = 30");
    if (made)
        *made = ids;
    return db;
}

// A cell of the sales window's grid as it shows, and the codes of its lines in order.
inline QString GridCell(const QTableWidget* grid, int r, int c)
{
    return grid->item(r, c) ? grid->item(r, c)->text() : QString();
}
inline std::vector<std::string> GridCodes(const QTableWidget* grid)
{
    std::vector<std::string> codes;
    for (int r = 1; !GridCell(grid, r, 1).isEmpty(); ++r)
        codes.push_back(GridCell(grid, r, 1).toStdString());
    return codes;
}

class SalesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        CurrentMinuteStamp = 13654321;
        CreateSalesStore(install.programDir() / "1234.mdb", &ids);
        context.storeCode = 1234;
        context.storeFile = "\\1234.mdb";
        context.euroRate = 340.75;
        context.euroMode = 2;
        context.userName = "ΤΑΜΙΑΣ"; // the till's settings are the store's (no register, no sale without stock)
        db = Database::open(install.programDir() / "1234.mdb");
    }
    static void set(const char* key, const std::string& value) { settings::save("Zentara", "Stoixeia", key, value); }
    // The till's one register, an SP300 on `device` (an emulator's end of a pty).
    static void useSp300On(const std::string& device)
    {
        setenv("KIOSTRA_COM1", device.c_str(), 1);
        set("YparxeiTameiakh", "0");
        set("EinaiToKentriko", "False");
        set("TyPosTameiakhsMhxanhs", "1");
        set("UyraTameiakhs", "1");
    }
    int64_t stockOf(const std::string& code)
    {
        return db->scalar("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {code})->toInt64();
    }
    int64_t count(const std::string& sql, const Params& params = {}) { return db->scalar(sql, params)->toInt64(); }

    TempInstall install;
    SalesStoreIds ids;
    ScriptedMessages messages;
    WindowContext context; // the cashier, without rights until a test gives them
    std::unique_ptr<Database> db;
};

} // namespace kiostra::test
