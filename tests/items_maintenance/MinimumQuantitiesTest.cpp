/*
 * Checks the shortage list from the query up to its window. The fixture lays down four stock rows
 * around the limit and records ticker calls; the tests then load the list, release a row directly
 * and through the window, and check what closing and printing pass to the global hooks. A release
 * is judged by the stored flag and by what a fresh load returns.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "common/SharedState.h"
#include "items/MinimumQuantities.h"
#include "items/MinimumQuantitiesWindow.h"

#include <QAction>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

namespace kiostra::test {
namespace {

class MinimumQuantitiesTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        // Must run first: it opens the store that the rows below go into and resets the AA
        // counter.
        MaintenanceTest::SetUp();
        struct Row {
            const char* code;
            const char* description;
            int64_t stock;
            bool watched;
            int64_t minimum;
        };
        // Just two rows qualify: 2 against a minimum of 2, and -1 against 0. Stock 3 is above its
        // minimum of 2, and the third row has 0 of 5 but is not watched.
        const Row rows[] = {
            {"1", "ΑΤΖΕΝΤΑ", 2, true, 2}, // equal to its minimum: listed
            {"2", "ΒΙΒΛΙΟ", 3, true, 2},  // above: not listed
            {"3", "ΓΟΜΑ", 0, false, 5},   // not watched
            {"4", "ΔΙΣΚΟΣ", -1, true, 0}, // below
        };
        for (const Row& r : rows) {
            const int64_t item =
                addItem({.code = r.code, .description = r.description, .issueCode = std::string("K") + r.code});
            stockAa_.push_back(addStock(r.code, r.stock, item, r.watched, r.minimum));
        }
        // Captures the fixture itself; the base TearDown empties the hook before the fixture is
        // destroyed.
        items::setShortageTickerHook([this](int ms) { ticker_.push_back(ms); });
    }
    std::vector<int64_t> stockAa_;
    std::vector<int> ticker_;
};

TEST_F(MinimumQuantitiesTest, ListsWatchedItemsAtOrBelowTheirMinimum)
{
    const auto rows = items::LoadShortages(db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].description, "ΑΤΖΕΝΤΑ");
    EXPECT_EQ(rows[0].issueCode, "K1");
    EXPECT_EQ(rows[0].stock, "2");
    EXPECT_EQ(rows[0].minimum, "2");
    // The stock row's AA travels with the entry because it is the key by which a release finds its
    // row.
    EXPECT_EQ(rows[0].stockRowAa, stockAa_[0]);
    EXPECT_EQ(rows[1].description, "ΔΙΣΚΟΣ");
}

TEST_F(MinimumQuantitiesTest, ReleaseWritesTheWatchFlagOnly)
{
    EXPECT_TRUE(items::ReleaseMinimumWatch(db(), stockAa_[0]));
    EXPECT_EQ(value("SELECT Na_exei_elaxisth_posothta FROM Posothta_eidvn WHERE AA = ?", {stockAa_[0]}).toInt64(), 0);
    // The row keeps kOldStamp although the clock stands at kStamp, so a release leaves no new
    // stamp, and the stock count stays at 2.
    EXPECT_EQ(value("SELECT AA_katasthmatos FROM Posothta_eidvn WHERE AA = ?", {stockAa_[0]}).toInt64(), kOldStamp);
    EXPECT_EQ(value("SELECT synolo_posothtas FROM Posothta_eidvn WHERE AA = ?", {stockAa_[0]}).toInt64(), 2);
    EXPECT_FALSE(items::ReleaseMinimumWatch(db(), 999999)); // gone meanwhile: nothing to change
    EXPECT_EQ(items::LoadShortages(db()).size(), 1u);
}

// Walks one row through refusal, release and a repeated attempt, counting the questions asked at
// each stage.
TEST_F(MinimumQuantitiesTest, WindowReleasesARowOnceAndOnlyAfterOk)
{
    items::MinimumQuantitiesWindow w(context_, messages_);
    QTableWidget* grid = w.findChild<QTableWidget*>("Gr1");
    ASSERT_NE(grid, nullptr);
    // The headings take grid row 0, so two shortages make three rows and the items start at row 1.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 4)->text(), " Τεμάχια στην αποθήκη");
    EXPECT_EQ(grid->item(1, 0)->text(), "1");
    EXPECT_EQ(grid->item(2, 0)->text(), "2");
    EXPECT_EQ(grid->item(1, 6)->text(), "");
    EXPECT_TRUE(grid->isColumnHidden(7));

    w.releaseRow(0); // the heading row
    EXPECT_TRUE(messages_.shown.empty());

    // Cancel must leave both the grid and the stored flag untouched, so two shortages still load.
    messages_.answers = {MsgResult::Cancel};
    w.releaseRow(1);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Να βγάλω το είδος από τη λίστα;");
    EXPECT_EQ(messages_.last().title, "Αφάιρεση από τη λίστα");
    EXPECT_EQ(messages_.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(grid->item(1, 0)->text(), "1");
    EXPECT_EQ(items::LoadShortages(db()).size(), 2u);

    messages_.answers = {MsgResult::Ok};
    w.releaseRow(1);
    // A released row stays in place with its number cleared and its background coloured, so the
    // rows below keep their positions.
    EXPECT_EQ(grid->item(1, 0)->text(), "");
    EXPECT_EQ(grid->item(1, 1)->text(), "ΑΤΖΕΝΤΑ");
    EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(220, 236, 190));
    EXPECT_EQ(value("SELECT Na_exei_elaxisth_posothta FROM Posothta_eidvn WHERE AA = ?", {stockAa_[0]}).toInt64(), 0);

    w.releaseRow(1); // released already: no second question
    // The two questions are the cancelled one and the accepted one; the third call adds none.
    EXPECT_EQ(messages_.shown.size(), 2u);

    items::MinimumQuantitiesWindow again(context_, messages_);
    // A new window loads afresh: the headings plus the one row still watched.
    EXPECT_EQ(again.findChild<QTableWidget*>("Gr1")->rowCount(), 2);
}

TEST_F(MinimumQuantitiesTest, EveryWayOutSetsTheTickerToOneSecond)
{
    struct Way {
        const char* name;
        std::function<void(items::MinimumQuantitiesWindow&)> close;
    };
    const Way ways[] = {
        {"Esc", [](items::MinimumQuantitiesWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"F12", [](items::MinimumQuantitiesWindow& w) { QTest::keyClick(&w, Qt::Key_F12); }},
        {"Ctrl+E", [](items::MinimumQuantitiesWindow& w) { w.findChild<QAction*>("ektypvshs_20")->trigger(); }},
        {"close box", [](items::MinimumQuantitiesWindow& w) { w.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Emptied for each way out, so that a call left from the previous one cannot pass for this
        // one.
        ticker_.clear();
        {
            items::MinimumQuantitiesWindow w(context_, messages_);
            w.show();
            way.close(w);
            EXPECT_FALSE(w.isVisible());
        }
        // The window has been destroyed by now, so exactly one entry means that neither closing
        // nor destruction sets the ticker twice.
        EXPECT_EQ(ticker_, std::vector<int>{1000});
    }
}

TEST_F(MinimumQuantitiesTest, PrintEntryWaitsForTheShortageReport)
{
    {
        // With no opener set, the entry is disabled. The opener is then registered before a second
        // window is built, and that one enables it.
        items::MinimumQuantitiesWindow w(context_, messages_);
        EXPECT_FALSE(w.findChild<QAction*>("ektypvshs_10")->isEnabled());
    }
    std::string asked;
    // Stores the number it is given instead of opening a report, so the test can see what the
    // entry passes on.
    items::setShortageReportOpener(
        [&](const std::string& number, const WindowContext&, Messages&, QWidget*) { asked = number; });
    items::MinimumQuantitiesWindow w(context_, messages_);
    QAction* print = w.findChild<QAction*>("ektypvshs_10");
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    EXPECT_EQ(asked, "6");
}

} // namespace
} // namespace kiostra::test
