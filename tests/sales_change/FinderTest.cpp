// The item finders: prefix searches of the items in stock with typed text as data, the search
// delay, the single-hit tick, and the choice written through the sales window's entry point.
#include "ChangeFixture.h"

#include "common/PagedListModel.h"
#include "common/StoreSettings.h"
#include "platform/GreekText.h"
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
        {{"5201", "", ""}, V{"A1"}},       // by barcode
        {{"  A", "", ""}, V{"A1", "A10"}}, // trimmed
        {{"", "ΤΕΤΡ", ""}, V{"A1", "A10"}},
        {{"", "", "0412"}, V{dailyFirst}},
        {{"", "", "041"}, V{dailyFirst, dailySecond}},
        {{"P7", "ΕΦΗΜ", "0413"}, V{dailySecond}}, // all boxes joined by "and"
        {{"ΠΡ%", "", ""}, V{"ΠΡ%1"}},             // % is a literal character
        {{"Q_", "", ""}, V{"Q_1"}},               // so is _
        {{"", "O'NEILL", ""}, V{"Q_1"}},          // an apostrophe searches normally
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

// The rows come in the order of their texts (codes right-aligned, so shorter first; longer
// than 15 among themselves by text), read along an index rather than sorted afterwards.
TEST_F(FinderQueryTest, CodeFinderRowsFollowTheirTextsWithoutASort)
{
    // One code under two descriptions and a known code under another one, which the items
    // window refuses, beside codes that sort apart by case, accent and length.
    db->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara,"
                " einaiDiagrameno) VALUES (840, '9', 'ΩΜΕΓΑ', '1', 0, 0, 0), (841, 'a2', 'ΑΛΦΑ', '0', 0, 0, 0),"
                " (842, 'Ά3', 'ΑΛΦΑ', '0', 0, 0, 0), (843, 'ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥΣ', 'Α', '0', 0, 0, 0),"
                " (844, 'ΑΑΑΑΑΑΑΑΑΑΑΑΑΑ', 'Β', '0', 0, 0, 0), (845, 'ΔΕΚΑΠΕΝΤΕ12345', 'Β', '7', 0, 0, 0),"
                " (846, 'ΔΕΚΑΠΕΝΤΕ12345', 'Α', '7', 0, 0, 0), (847, 'A1', 'ΑΛΛΟ', '2', 0, 0, 0)");
    db->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES"
                " (840, 840, '9', 1), (841, 841, 'a2', 1), (842, 842, 'Ά3', 1), (843, 843, 'ΕΝΑΣ_ΠΟΛΥ_ΜΑΚΡΥΣ', 1),"
                " (844, 844, 'ΑΑΑΑΑΑΑΑΑΑΑΑΑΑ', 1), (845, 845, 'ΔΕΚΑΠΕΝΤΕ12345', 1)");
    for (const CodeSearch& search : {CodeSearch{"", "", ""}, CodeSearch{"", "Α", ""}}) {
        const auto found = SearchItemsByCode(*db, search);
        ASSERT_GE(found.size(), 5u);
        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_LE(greek::compare(found[i - 1].text, found[i].text), 0)
                << found[i - 1].text << " | " << found[i].text;
    }
    EXPECT_EQ(SearchItemsByCode(*db, {"", "", ""}).size(), 18u);

    for (const CodeSearch& search : {CodeSearch{"", "", ""}, CodeSearch{"A", "", ""}, CodeSearch{"", "", "0"}}) {
        const FinderQuery q = CodeSearchQuery(search);
        Statement plan = db->prepare("EXPLAIN QUERY PLAN " + q.sql);
        plan.bindAll(q.params);
        std::string steps;
        while (plan.step())
            steps += plan.column(3).toText() + "\n";
        EXPECT_NE(steps.find("Eidos_Kvdikos_seira"), std::string::npos) << steps;
        EXPECT_EQ(steps.find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos) << steps;
    }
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
        {"ΓΟΜ", true, V{"ΓΟΜΑ"}},      // stock 0 with the tick; negative never
        {"εφ", false, V{"ΕΦΗΜΕΡΙΔΑ"}}, // two issues of one title: once
        {"ΤΕΤΡ", false, V{"ΤΕΤΡΑΔΙΟ", "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ"}},
        {"ΠΕΡΙΟΔ", true, V{}}, // returned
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

TEST_F(FinderQueryTest, PagedListReadsPagesLeavesOutRowsAndStopsAtAFailure)
{
    // 1..n; the reader leaves out multiples of 7 and fails at `failAt` (0: never).
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) SELECT i FROM n WHERE i <= ?1";
    struct Case {
        int rows, page, failAt;
        std::vector<int> sizes; // after the query, then after each fetchMore while there is more
        int errors;
    };
    const Case cases[] = {
        {0, 4, 0, {0}, 0},
        {8, 4, 0, {4, 7}, 0},      // 1..8 without 7: the query ends inside the second page
        {9, 4, 0, {4, 8, 8}, 0},   // two full pages: one more read finds the end
        {20, 4, 11, {4, 8, 9}, 1}, // a failure keeps the rows read before it and ends the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "/" + std::to_string(c.page) + "/" + std::to_string(c.failAt));
        PagedListModel model(nullptr, c.page);
        int errors = 0;
        model.setErrorHandler([&](const std::exception&) { ++errors; });
        model.setQuery(*db, sql, {c.rows}, [&](Statement& st) -> std::optional<PagedListModel::Row> {
            const int i = int(st.column(0).toInt64());
            if (i == c.failAt)
                throw std::runtime_error("fails");
            if (i % 7 == 0)
                return std::nullopt;
            return PagedListModel::Row{QString::number(i), i * 10};
        });
        std::vector<int> sizes{model.rowCount()};
        while (model.canFetchMore({})) {
            model.fetchMore({});
            sizes.push_back(model.rowCount());
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(model.complete());
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex index = model.index(r, 0);
            const int i = model.data(index, Qt::DisplayRole).toString().toInt();
            EXPECT_NE(i % 7, 0);
            EXPECT_EQ(model.data(index, PagedListModel::IdRole).toInt(), i * 10);
        }
    }
    // A query that fails at once leaves the list empty and says so.
    PagedListModel model;
    EXPECT_THROW(model.setQuery(*db, "SELECT nothing FROM Eidos", {}, {}), DbError);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST(SearchDelay, SearchesTheLastChangedBoxTwoTicksAfterTheLastChange)
{
    SearchDelay d;
    EXPECT_TRUE(d.running);     // running from the load at 10 ms
    EXPECT_FALSE(d.changed(1)); // a running timer is not restarted
    EXPECT_EQ(d.intervalMs, SearchDelay::kDesignedTickMs);
    EXPECT_FALSE(d.tick());
    EXPECT_FALSE(d.changed(2)); // a change re-arms
    EXPECT_FALSE(d.tick());
    EXPECT_EQ(d.tick(), 2);
    EXPECT_FALSE(d.running);
    EXPECT_TRUE(d.changed(0)); // stopped: started again at 100 ms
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
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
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
        EXPECT_TRUE(grid.cell(3, col::Code).empty()); // seeding empties the cell
        EXPECT_EQ(codes(w.entries()), (std::vector<std::string>{"A1", "A10"}));
        w.box(0)->clear();
        QTest::keyClicks(w.box(0), "A10");
        EXPECT_EQ(w.entries().size(), 2u); // not yet: the search waits
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.entries().size() == 1; }, 2000));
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

TEST_F(FinderWindowTest, TypingInTheListDoesNotSearchAndEnterWithoutACurrentRowTakesTheFirst)
{
    ItemFinders finders(*db, messages);
    grid.set(1, col::Code, "A");
    whenShown([&] {
        auto& w = finders.codeFinder();
        auto* list = w.findChild<QListView*>("DBList1_0");
        list->setFocus();
        QTest::keyClicks(list, "Z");
        QTest::qWait(300);
        EXPECT_EQ(w.entries().size(), 2u);
        // A key that moves in the list forgets the typed text (with Enter it would be a scan).
        QTest::keyClick(list, Qt::Key_Down);
        list->selectionModel()->clear();
        QTest::keyClick(list, Qt::Key_Return);
        if (w.isVisible()) {
            ADD_FAILURE() << "Enter chose nothing";
            QTest::keyClick(&w, Qt::Key_Escape);
        }
    });
    finders.run(FinderKind::ByCode, grid, 1, record);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(grid.cell(1, col::Code), "A1");
}

// The finder as the cashier meets it: it opens with the list focused, a row shown current but
// none chosen. Enter at once takes the first row; Down is not needed first.
TEST_F(FinderWindowTest, EnterRightAfterTheSearchTakesTheFirstRow)
{
    struct Case {
        FinderKind kind;
        int column;
        const char* seed;
        size_t listed;
        const char* code;
    };
    const Case cases[] = {
        {FinderKind::ByDescription, col::Description, "ΣΤΥ", 1, "B2"},
        {FinderKind::ByDescription, col::Description, "ΤΕΤ", 2, "A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        ItemFinders finders(*db, messages);
        grid.reset(10);
        choices.clear();
        grid.set(2, c.column, c.seed);
        whenShown([&] {
            auto& w = finders.descriptionFinder();
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.entries().size() == c.listed; }, 2000)) << w.entries().size();
            w.activateWindow(); // as a window manager does
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            if (QWidget* focus = QApplication::focusWidget())
                QTest::keyClick(focus, Qt::Key_Return);
            if (w.isVisible()) {
                ADD_FAILURE() << "Enter chose nothing";
                w.hide();
            }
        });
        finders.run(c.kind, grid, 2, record);
        ASSERT_EQ(choices.size(), 1u);
        EXPECT_EQ(grid.cell(2, col::Code), c.code);
    }
}

TEST_F(FinderWindowTest, FailingSearchIsReportedEmptiesTheListAndLeavesNoWaitPointer)
{
    ItemFinders finders(*db, messages);
    auto& w = finders.codeFinder();
    w.box(0)->setText("A");
    w.search(0);
    ASSERT_EQ(w.entries().size(), 2u);
    db->execute("ALTER TABLE Eidos RENAME TO EidosGone");
    w.search(0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.last().text.rfind("Η αναζήτηση των ειδών απέτυχε.\r", 0), 0u) << messages.last().text;
    EXPECT_TRUE(w.entries().empty());
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The finder searches again once the store is whole.
    db->execute("ALTER TABLE EidosGone RENAME TO Eidos");
    w.search(0);
    EXPECT_EQ(w.entries().size(), 2u);
}

// The choice fails in the window it goes to: the finder is not left busy and takes the next one.
TEST_F(FinderWindowTest, AChoiceThatThrowsLeavesTheFinderUsable)
{
    CodeFinderWindow w(*db, messages);
    EXPECT_FALSE(w.activate({"A", "", ""}, 1, [](const FinderChoice&) { throw std::runtime_error("grid gone"); }));
    ASSERT_EQ(w.entries().size(), 2u);
    auto* list = w.findChild<QListView*>("DBList1_0");
    select(list, 0);
    EXPECT_THROW(w.takeSelected(), std::runtime_error);
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.activate({"A", "", ""}, 2, record));
    select(list, 1);
    w.takeSelected();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].code, "A10");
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
        ItemFinders finders(*db, messages); // the tick is read at load
        bool shown = false;
        if (!c.takenAtOnce)
            whenShown([&] {
                shown = true;
                QTest::keyClick(&finders.codeFinder(), Qt::Key_Escape);
            });
        finders.run(FinderKind::ByCode, grid, 2, record);
        EXPECT_EQ(shown, !c.takenAtOnce);
        EXPECT_EQ(grid.cell(2, col::Code), c.takenAtOnce ? c.seed : "");
        QTest::qWait(100); // lets a pending "when shown" of a case that did not show run out
    }
}

TEST_F(FinderWindowTest, ListsReadAPageAtATimeInTheOrderOfTheWholeSearch)
{
    // More items than a page, with codes of several lengths so that the right-aligned code
    // orders them by length first, and pairs of one description for goods and press, which
    // the items window refuses (a description belongs to one code).
    const int items = PagedListModel::kDefaultPage * 2 + 50;
    {
        Transaction tx(*db);
        for (int i = 0; i < items; ++i) {
            const std::string code = "M" + std::string(size_t(i % 3), '0') + std::to_string(i);
            db->execute(
                "INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy, Perigrafh_teyxoys, Exei_epistraffei,"
                " EinaiTyposOrZentara, barcode, einaiDiagrameno) VALUES (?, ?, ?, '1800-01-01 00:00:00', '0', 0, ?,"
                " '', 0)",
                {1000 + i, code, "ΜΟΛΥΒΙ " + std::to_string(i / 2), i % 2 ? -1 : 0});
            db->execute(
                "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?, 1)",
                {1000 + i, 1000 + i, code});
        }
        tx.commit();
    }
    const auto wholeByCode = SearchItemsByCode(*db, {"M", "", ""});
    const auto wholeByDescription = SearchItemsByDescription(*db, "ΜΟΛ", false);
    ASSERT_EQ(wholeByCode.size(), size_t(items));
    ASSERT_EQ(wholeByDescription.size(), size_t(items));

    settings::save("Kiostra", "AytomathEpiloghEidoys", "Epilogh_eidoys", "1");
    CodeFinderWindow code(*db, messages);
    DescriptionFinderWindow description(*db, messages);
    // Many matches are not a single hit, though one page is read.
    EXPECT_FALSE(code.activate({"M", "", ""}, 1, record));
    description.activate({"", "ΜΟΛ", ""}, 1, record);
    struct Side {
        FinderWindowBase& window;
        const std::vector<FinderEntry>& whole;
    };
    for (const Side& side : {Side{code, wholeByCode}, Side{description, wholeByDescription}}) {
        SCOPED_TRACE(side.window.objectName().toStdString());
        auto* list = side.window.findChild<QListView*>("DBList1_0");
        EXPECT_EQ(side.window.entries().size(), size_t(PagedListModel::kDefaultPage));
        EXPECT_EQ(list->model()->rowCount(), PagedListModel::kDefaultPage);
        EXPECT_FALSE(side.window.complete());
        while (list->model()->canFetchMore({}))
            list->model()->fetchMore({});
        ASSERT_EQ(side.window.entries().size(), side.whole.size());
        for (size_t i = 0; i < side.whole.size(); ++i) {
            EXPECT_EQ(side.window.entries()[i].text, side.whole[i].text) << i;
            EXPECT_EQ(side.window.entries()[i].code, side.whole[i].code) << i;
            EXPECT_EQ(side.window.entries()[i].press, side.whole[i].press) << i;
            EXPECT_EQ(list->model()->index(int(i), 0).data().toString().toStdString(), side.whole[i].text) << i;
        }
    }
    // A row of a later page is taken like any other.
    code.show();
    auto* list = code.findChild<QListView*>("DBList1_0");
    select(list, items - 1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].code, wholeByCode.back().code);
    EXPECT_TRUE(messages.shown.empty());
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
        EXPECT_TRUE(w.entries().empty());             // ΓΟΜΑ has no stock
        w.findChild<QCheckBox*>("Check1_0")->click(); // restarts the delay
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.entries().empty(); }, 2000));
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.box()->clear();
    typeText(w.box(), QString::fromUtf8("στυ"));
    EXPECT_EQ(w.box()->text(), "ΣΤΥ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.entries().size() == 1; }, 2000));
    ASSERT_EQ(w.entries().size(), 1u);
    EXPECT_EQ(w.entries()[0].description, "ΣΤΥΛΟ");
}

TEST_F(FinderWindowTest, SessionFinderHookLandsTheChoiceInTheSalesGrid)
{
    SalesSession session(*db, context, messages);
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
