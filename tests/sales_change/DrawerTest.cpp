// The till of a day: the cash the drawer should hold, sales paid in cash less customer returns
// paid back in cash; card payments, supplier returns, retired documents and other days stay out;
// a failure is never shown as a till.
#include "ChangeFixture.h"

#include "sales/DrawerWindow.h"
#include "tests/support/StoreBuilder.h"

#include <QLabel>

namespace kiostra::test {
namespace {

using sales::ComputeDrawerTill;
using sales::DrawerAmountText;

class DrawerTest : public ChangeStoreTest {
protected:
    void SetUp() override
    {
        ChangeStoreTest::SetUp();
        shop = std::make_unique<StoreBuilder>(*db);
    }
    void TearDown() override { shop.reset(); }

    // A document of one line whose total is typed over; returns its AA.
    int64_t issue(int64_t type, const QDate& date, double total, int payment = 0, int64_t replaces = 0)
    {
        Sale sale;
        sale.type = type;
        sale.date = date;
        sale.lines.push_back({"A1", 1, 0, total});
        sale.payment = payment;
        sale.replaces = replaces;
        return shop->sell(sale);
    }

    const QDate day{2026, 3, 10};
    std::unique_ptr<StoreBuilder> shop;
};

TEST_F(DrawerTest, TillOfADayCountsOnlyLiveCashSalesLessCashReturns)
{
    const int64_t changed = issue(saleType, day, 999.00);
    issue(saleType, day, 100.50, 0, changed); // cash sale; the 999,00 it changed is retired
    issue(saleType, day, 3.50);               // cash sale
    issue(saleType, day, 20.00, 2);           // card sale: the money is not in the drawer
    issue(customerReturnType, day, 20.00);    // customer return paid back in cash
    issue(customerReturnType, day, 7.00, 2);  // customer return paid back to the card
    issue(supplierReturnType, day, 50.00);    // supplier return: not in the till
    issue(saleType, day.addDays(-1), 70.00);  // the day before
    issue(saleType, day.addDays(1), 15.00);   // the day after
    ASSERT_EQ(value("SELECT count(*) FROM Timologio WHERE AA = ? AND einaiDiagrameno <> 0", {changed}), 1);
    const auto till = ComputeDrawerTill(*db, day);
    EXPECT_DOUBLE_EQ(till.sales, 104.00);
    EXPECT_DOUBLE_EQ(till.returns, 20.00);
    EXPECT_EQ(DrawerAmountText(till.till()), "84,00 EURO");
}

TEST_F(DrawerTest, AmountTexts)
{
    struct Case {
        std::vector<std::pair<int64_t, double>> documents; // type, total
        const char* shown;
    };
    const Case cases[] = {
        {{}, "0,00 EURO"},
        {{{saleType, 10.0}, {customerReturnType, 40.0}}, "-30,00 EURO"},
        {{{saleType, 1234567.891}}, "1.234.567,89 EURO"},
        {{{supplierReturnType, 80.0}}, "0,00 EURO"},
    };
    // Totals stored as they are, three decimals too, which no till stores.
    int64_t aa = 100;
    for (const auto& c : cases) {
        db->execute("DELETE FROM Timologio");
        for (const auto& [type, total] : c.documents)
            addDocument(++aa, type, day, total);
        EXPECT_EQ(DrawerAmountText(ComputeDrawerTill(*db, day).till()), c.shown);
    }
}

TEST_F(DrawerTest, DocumentOfADeletedTypeStillCounts)
{
    issue(saleType, day, 12.00);
    // A type deleted under its documents, which the types window refuses.
    db->execute("UPDATE Parastatika SET einaiDiagrameno = 40 WHERE AA = ?", {saleType});
    EXPECT_EQ(DrawerAmountText(ComputeDrawerTill(*db, day).till()), "12,00 EURO");
}

TEST_F(DrawerTest, DayOfTheWindowIsTheDateBoxOrToday)
{
    EXPECT_EQ(sales::DrawerDay("10/03/2026"), day);
    EXPECT_EQ(sales::DrawerDay("31/02/2026"), QDate::currentDate());
    EXPECT_EQ(sales::DrawerDay(""), QDate::currentDate());
}

TEST_F(DrawerTest, WindowShowsTheCashOfItsDay)
{
    issue(saleType, day, 100.50);
    issue(saleType, day, 3.50, 2);
    issue(customerReturnType, day, 0.50);
    issue(customerReturnType, day, 1.00, 2);
    sales::DrawerWindow window(day, context, messages);
    EXPECT_TRUE(window.load());
    EXPECT_EQ(window.findChild<QLabel*>("Label1_1")->text().toStdString(), "100,00 EURO");
    EXPECT_EQ(window.findChild<QLabel*>("Label1_0")->text().toStdString(), "Σύνολο χρημάτων στο συρτάρι ");
    EXPECT_TRUE(messages.shown.empty());
}

// A store that cannot be read shows the error, never a till of 0,00.
TEST_F(DrawerTest, FailureIsReportedNotShownAsZero)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"no store file", [this] { context.storeFile = "\\9999.mdb"; }},
        {"no store set", [this] { context.storeFile.clear(); }},
        {"types table gone", [this] { db->execute("DROP TABLE Parastatika"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context.storeFile = "\\4321.mdb";
        messages.shown.clear();
        c.breakIt();
        sales::DrawerWindow window(day, context, messages);
        EXPECT_FALSE(window.load());
        const std::string shown = window.findChild<QLabel*>("Label1_1")->text().toStdString();
        EXPECT_EQ(shown.find("0,00"), std::string::npos) << shown;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text.rfind(sales::kDrawerFailed, 0), 0u);
        EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    }
}

} // namespace
} // namespace kiostra::test
