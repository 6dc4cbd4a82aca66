// The item finders: prefix searches of the items in stock with typed text as data, the search
// delay, the single-hit tick, and the choice written through the sales window's entry point.
#include "ChangeFixture.h"

#include "common/StoreSettings.h"
#include "sales/ItemFinder.h"
#include "sales/ItemFinderWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

namespace kiostra::test {
namespace {

using namespace kiostra::sales;

std::vector<std::string> codes(const std::vector<FinderEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.code);
    return out;
}

// Typed keys of any script (QTest's key clicks know Latin letters only).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

using FinderQueryTest = ChangeStoreTest;

TEST_F(FinderQueryTest, CodeSearchMatchesPrefixesOfItemsInStock)
{
    using V = std::vector<std::string>;
    struct Case {
        CodeSearch search;
        V expected;
    };
    const Case cases[] = {
        // A1 (catalogue and purchase row) once; Z0 without stock, R1 returned, X1 deleted never.
        {{"a1", "", ""}, V{"A1", "A10"}},
        {{"5201", "", ""}, V{"A1"}},                 // by barcode
        {{"  A", "", ""}, V{"A1", "A10"}},           // trimmed
        {{"", "ΤΕΤΡ", ""}, V{"A1", "A10"}},
        {{"", "", "0412"}, V{"P7A"}},
        {{"", "", "041"}, V{"P7A", "P7B"}},
        {{"P7", "ΕΦΗΜ", "0413"}, V{"P7B"}},          // all boxes joined by "and"
        {{"ΠΡ%", "", ""}, V{"ΠΡ%1"}},                // % is a literal character
        {{"Q_", "", ""}, V{"Q_1"}},                  // so is _
        {{"", "O'NEILL", ""}, V{"Q_1"}},             // an apostrophe searches normally
        {{"Z", "", ""}, V{}},
        {{"R", "", ""}, V{}},
        {{"X", "", ""}, V{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.code + "|" + c.search.description + "|" + c.search.issue);
        EXPECT_EQ(codes(SearchItemsByCode(*db, c.search)), c.expected);
    }
}

TEST_F(FinderQueryTest, CodeFinderDisplayTextLinesUp)
{
    const auto found = SearchItemsByCode(*db, {"A1", "", ""});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "             A1 ΤΕΤΡΑΔΙΟ        0");
    EXPECT_EQ(found[1].text, "            A10 ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ 0");
    // A code longer than 15 stays whole; the description is cut to 15 characters.
    const auto longer = SearchItemsByCode(*db, {"ΕΝΑΣ", "", ""});
    ASSERT_EQ(longer.size(), 1u);
    EXPECT_EQ(longer[0].text, "ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥ ΠΕΡΙΓΡΑΦΗ ΠΟΛΥ  0");
}

TEST_F(FinderQueryTest, DescriptionSearchAndTheZeroStockTick)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        bool zeroStock;
        V expected;
    };
    const Case cases[] = {
        {"ΓΟΜ", false, V{}},
        {"ΓΟΜ", true, V{"ΓΟΜΑ"}},                   // stock 0 with the tick; negative never
        {"εφ", false, V{"ΕΦΗΜΕΡΙΔΑ"}},              // two issues of one title: once
        {"ΤΕΤΡ", false, V{"ΤΕΤΡΑΔΙΟ", "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ"}},
        {"ΠΕΡΙΟΔ", true, V{}},                      // returned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        for (const auto& e : SearchItemsByDescription(*db, c.text, c.zeroStock))
            got.push_back(e.description);
        EXPECT_EQ(got, c.expected);
    }
    const auto padded = SearchItemsByDescription(*db, "ΣΤΥ", false);
    ASSERT_EQ(padded.size(), 1u);
    EXPECT_EQ(padded[0].text, "ΣΤΥΛΟ                    ");
}

TEST_F(FinderQueryTest, DescriptionChoiceGivesTheCodeOfGoodsOnly)
{
    const auto goods = SearchItemsByDescription(*db, "ΤΕΤΡΑΔΙΟ", false).front();
    const auto press = SearchItemsByDescription(*db, "ΕΦΗΜ", false).front();
    ASSERT_TRUE(press.press);
    const auto g = ChoiceOf(*db, FinderKind::ByDescription, 4, goods);
    EXPECT_EQ(g.description, "ΤΕΤΡΑΔΙΟ                 ");
    EXPECT_EQ(g.code, "A1");
    const auto p = ChoiceOf(*db, FinderKind::ByDescription, 4, press);
    EXPECT_EQ(p.description, "ΕΦΗΜΕΡΙΔΑ                ");
    EXPECT_FALSE(p.code.has_value());
    // A description no longer in the catalogue leaves the code empty rather than failing.
    FinderEntry gone{"ΑΓΝΩΣΤΟ", "", false, "ΑΓΝΩΣΤΟ"};
    EXPECT_FALSE(ChoiceOf(*db, FinderKind::ByDescription, 4, gone).code.has_value());
}

TEST(SearchDelay, SearchesTheLastChangedBoxTwoTicksAfterTheLastChange)
{
    SearchDelay d;
    EXPECT_TRUE(d.running);                         // running from the load at 10 ms
    EXPECT_FALSE(d.changed(1));                     // a running timer is not restarted
    EXPECT_EQ(d.intervalMs, SearchDelay::kDesignedTickMs);
    EXPECT_FALSE(d.tick());
    EXPECT_FALSE(d.changed(2));                     // a change re-arms
    EXPECT_FALSE(d.tick());
    EXPECT_EQ(d.tick(), 2);
    EXPECT_FALSE(d.running);
    EXPECT_TRUE(d.changed(0));                      // stopped: started again at 100 ms
    EXPECT_EQ(d.intervalMs, SearchDelay::kTickMs);
    EXPECT_FALSE(d.tick());
    EXPECT_EQ(d.tick(), 0);
}

// ---- Windows -----------------------------------------------------------------------------

class FinderWindowTest : public ChangeStoreTest {
protected:
    void SetUp() override
    {
        ChangeStoreTest::SetUp();
        grid.reset(10);
    }
    // Runs `act` once the modal finder is up.
    void whenShown(std::function<void()> act)
    {
        QTimer::singleShot(0, [act] {
            QTest::qWait(50);
            act();
        });
    }
    static void select(QListView* list, int row)
    {
        list->setFocus();
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    SalesGrid grid;
    std::vector<FinderChoice> choices;
    ItemChosen record = [this](const FinderChoice& c) {
        choices.push_back(c);
        ApplyFinderChoice(grid, c);
    };
};

TEST_F(FinderWindowTest, CodeFinderSearchesAfterTheDelayAndWritesTheChoiceIntoTheLine)
{
    ItemFinders finders(*db, messages);
    grid.set(3, col::Code, "A");
    grid.set(3, col::Description, "");
    whenShown([&] {
        auto& w = finders.codeFinder();
        EXPECT_EQ(w.box(0)->text(), "A");
        EXPECT_TRUE(grid.cell(3, col::Code).empty());          // seeding empties the cell
        EXPECT_EQ(codes(w.entries()), (std::vector<std::string>{"A1", "A10"}));
        w.box(0)->clear();
        QTest::keyClicks(w.box(0), "A10");
        EXPECT_EQ(w.entries().size(), 2u);                     // not yet: the search waits
        QTest::qWait(350);
        EXPECT_EQ(codes(w.entries()), (std::vector<std::string>{"A10"}));
        auto* list = w.findChild<QListView*>("DBList1_0");
        select(list, 0);
        QTest::keyClick(list, Qt::Key_Return);
    });
    finders.run(FinderKind::ByCode, grid, 3, record);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].row, 3);
    EXPECT_EQ(grid.cell(3, col::Code), "A10");
    EXPECT_FALSE(finders.codeFinder().isVisible());
}

TEST_F(FinderWindowTest, TypingInTheListDoesNotSearchAndEnterWithoutSelectionKeepsTheFinderOpen)
{
    ItemFinders finders(*db, messages);
    grid.set(1, col::Code, "A");
    whenShown([&] {
        auto& w = finders.codeFinder();
        auto* list = w.findChild<QListView*>("DBList1_0");
        list->setFocus();
        list->selectionModel()->clear();
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        QTest::keyClicks(list, "Z");
        QTest::qWait(300);
        EXPECT_EQ(w.entries().size(), 2u);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    finders.run(FinderKind::ByCode, grid, 1, record);
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(grid.cell(1, col::Code).empty());   // Esc leaves the seeded cell empty
}

TEST_F(FinderWindowTest, SingleHitTickTakesTheOnlyItemWithoutShowing)
{
    struct Case {
        const char* setting;
        const char* seed;
        bool takenAtOnce;
    };
    const Case cases[] = {{"1", "B2", true}, {"1", "A1", false}, {"0", "B2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.seed);
        settings::save("Kiostra", "AytomathEpiloghEidoys", "Epilogh_eidoys", c.setting);
        choices.clear();
        grid.reset(10);
        grid.set(2, col::Code, c.seed);
        ItemFinders finders(*db, messages);   // the tick is read at load
        bool shown = false;
        if (!c.takenAtOnce)
            whenShown([&] {
                shown = true;
                QTest::keyClick(&finders.codeFinder(), Qt::Key_Escape);
            });
        finders.run(FinderKind::ByCode, grid, 2, record);
        EXPECT_EQ(shown, !c.takenAtOnce);
        EXPECT_EQ(grid.cell(2, col::Code), c.takenAtOnce ? c.seed : "");
        QTest::qWait(100);   // lets a pending "when shown" of a case that did not show run out
    }
}

TEST_F(FinderWindowTest, SingleHitTickIsSavedOnClick)
{
    ItemFinders finders(*db, messages);
    auto* tick = finders.codeFinder().findChild<QCheckBox*>("Check2_0");
    ASSERT_FALSE(tick->isChecked());
    tick->click();
    EXPECT_TRUE(storesettings::readAutoPickSingleItem());
    EXPECT_EQ(settings::get("Kiostra", "AytomathEpiloghEidoys", "Epilogh_eidoys"), "1");
}

TEST_F(FinderWindowTest, DescriptionFinderChoiceAndZeroStockTick)
{
    ItemFinders finders(*db, messages);
    grid.set(5, col::Description, "ΓΟ");
    whenShown([&] {
        auto& w = finders.descriptionFinder();
        EXPECT_TRUE(grid.cell(5, col::Description).empty());
        EXPECT_TRUE(w.entries().empty());                 // ΓΟΜΑ has no stock
        w.findChild<QCheckBox*>("Check1_0")->click();     // restarts the delay
        QTest::qWait(400);
        ASSERT_EQ(w.entries().size(), 1u);
        auto* list = w.findChild<QListView*>("DBList1_0");
        select(list, 0);
        emit list->doubleClicked(list->currentIndex());
    });
    finders.run(FinderKind::ByDescription, grid, 5, record);
    EXPECT_EQ(grid.cell(5, col::Description), "ΓΟΜΑ                     ");
    EXPECT_EQ(grid.cell(5, col::Code), "Z0");
    EXPECT_TRUE(storesettings::readListZeroStock());
    // Restored at the next load.
    DescriptionFinderWindow again(*db, messages);
    EXPECT_TRUE(again.findChild<QCheckBox*>("Check1_0")->isChecked());
}

TEST_F(FinderWindowTest, DescriptionFinderTypesCapitalsAndSearchesAfterTheDelay)
{
    DescriptionFinderWindow w(*db, messages);
    w.activate({"", "", ""}, 1, record);
    w.show();
    QTest::qWait(100);
    w.box()->clear();
    typeText(w.box(), QString::fromUtf8("στυ"));
    EXPECT_EQ(w.box()->text(), "ΣΤΥ");
    QTest::qWait(400);
    ASSERT_EQ(w.entries().size(), 1u);
    EXPECT_EQ(w.entries()[0].description, "ΣΤΥΛΟ");
}

TEST_F(FinderWindowTest, SessionFinderHookLandsTheChoiceInTheSalesGrid)
{
    SalesSession session(*db, messages);
    session.loadLists();
    session.reset();
    ItemFinders finders(*db, messages);
    InstallItemFinders(session, finders);
    whenShown([&] {
        auto& w = finders.codeFinder();
        auto* list = w.findChild<QListView*>("DBList1_0");
        select(list, 0);
        QTest::keyClick(list, Qt::Key_Return);
    });
    // A code that is not found opens the code finder; the chosen code is then looked up.
    session.cellEdited(1, col::Code, "B");
    EXPECT_EQ(session.grid.cell(1, col::Code), "B2");
    EXPECT_EQ(session.grid.cell(1, col::Description), "ΣΤΥΛΟ");
}

} // namespace
} // namespace kiostra::test
