#pragma once
// A small store with what the returns of press work on: two publishers and a deleted one, three
// publications, and press items received on one delivery note through the receipt, with the
// copies their stock lacks sold on a till; the clock fixed on 2/5/2024.
#include "common/Counters.h"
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

#include <QDateTime>

#include <memory>
#include <string>

namespace kiostra::test {

struct PressItem {
    std::string code, issueCode, title, issueDescription;
    double price;
    int received;
    int difference; // ΔΦ
    int stock;      // what is left of it; -1: no stock row
    bool returned = false;
};

class ReturnsTest : public ::testing::Test {
protected:
    static QDateTime today() { return QDateTime(QDate(2024, 5, 2), QTime(10, 30)); }

    void SetUp() override
    {
        resetSharedState();
        setMinuteClock([] { return today(); });
        context.storeCode = 1234;
        context.storeFile = "\\1234.mdb";
        CurrentMinuteStamp = ComputeMinuteStamp(today());
        EventsLive = true;
        db = Database::open(install.programDir() / "1234.mdb", Database::OpenMode::Create);
        CreateStoreSchema(*db);
        StoreBuilder shop(*db);
        argos = shop.publisher("ΑΡΓΟΣ");
        europe = shop.publisher("ΕΥΡΩΠΗ");
        shop.retirePublisher(shop.publisher("ΠΑΛΙΟΣ"));
        shop.publication("0123", "ΚΑΘΗΜΕΡΙΝΗ", 1.5, "977110", 10);
        shop.publication("0124", "ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗΣ", 3, "977111", 20);
        shop.publication("0200", "Ο'ΤΙΤΛΟΣ", 2, "977200", 0);
        shop.pressDepartment(9);
        // The till the copies are sold on.
        shop.tillSettings(shop.documentType("ΑΠΟΔΕΙΞΗ", "Α", DocumentKind::Sale),
                          shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000"));
        daily1 = receive({"977110048411", "0123-05032005-1", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 1", 1.5, 20, 2, 7});
        daily2 = receive({"977110048412", "0123-05032005-2", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 2", 1.5, 10, 0, 5});
        sunday = receive({"977111048411", "0124-05032005-1", "ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗΣ", "ΕΝΘΕΤΟ", 3.0, 8, 0, -1});
        quoted = receive({"977200048411", "0200-05032005-1", "Ο'ΤΙΤΛΟΣ", "ΑΠΟ", 2.0, 4, 0, 4});
        // What the stock of the first two lacks went on one sale.
        shop.sell(
            {.date = today().date(),
             .lines = {{"977110048411", 20 + 2 - 7, 0, std::nullopt}, {"977110048412", 10 - 5, 0, std::nullopt}}});
        deliveryNote = count("SELECT AA_parastatikoy FROM Eidh_parastatikoy WHERE AA_eidoys = ?", {daily1});
        // The counters of a store that has received and returned press for a while.
        db->execute("UPDATE aa_auto SET Parastatiko_paralabhs = 10, Eidh_parastatikoy = 100, K_promhueytes = 50,"
                    " eidos = 200, AA_sbhmeno = 70");
    }
    void TearDown() override { setMinuteClock({}); }

    // The item received on the delivery note as the receipt window adds it, its copies returned
    // when it is returned; returns the item's AA. Its stock is the copies received, or none.
    int64_t receive(const PressItem& it)
    {
        StoreBuilder shop(*db);
        const auto codes =
            shop.pressReceipt({argos,
                               QDate(2024, 4, 30),
                               "900",
                               {{it.issueCode, it.issueDescription, it.price, it.received, it.difference}}});
        EXPECT_EQ(codes.at(0), it.code);
        const int64_t aa = count("SELECT AA FROM Eidos WHERE Kvdikos = ? AND einaiDiagrameno = 0", {it.code});
        if (it.stock < 0) // a stock row lost, which the receipt window's repair puts back
            db->execute("DELETE FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {it.code});
        if (it.returned)
            shop.pressReturn({argos, today().date(), 1, {{it.code, it.stock}}});
        return aa;
    }

    int64_t count(const std::string& sql, const Params& p = {}) { return db->scalar(sql, p)->toInt64(); }
    Value value(const std::string& sql, const Params& p = {}) { return db->scalar(sql, p).value_or(Value()); }

    TempInstall install;
    ScriptedMessages messages;
    WindowContext context; // no rights until a test gives them
    std::unique_ptr<Database> db;
    int64_t argos = 0, europe = 0; // the live publishers
    int64_t deliveryNote = 0;      // ΑΡΓΟΣ's note 900 of 30/4/2024
    // Eidos AA of the items: 20 copies of issue 1 and ΔΦ 2, 7 left; 10 of issue 2, 5 left; the
    // Sunday insert, its stock row lost; the title with a quote, all 4 left.
    int64_t daily1 = 0, daily2 = 0, sunday = 0, quoted = 0;
};

} // namespace kiostra::test
