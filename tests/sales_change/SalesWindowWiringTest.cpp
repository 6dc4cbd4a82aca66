// The sales window with its drawer, search and finders, offscreen, driven by object name:
// what the cashier reaches through the window's own buttons and keys.
#include "ChangeFixture.h"

#include "sales/DocumentSearch.h"
#include "sales/DrawerWindow.h"
#include "sales/ItemFinderWindows.h"
#include "sales/SalesWindow.h"
#include "tests/support/PendingKeys.h"
#include "tests/support/StoreBuilder.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <tuple>

namespace kiostra::test {
namespace {

using namespace kiostra::sales;

class SalesWindowWiring : public ChangeStoreTest {
protected:
    void SetUp() override
    {
        ChangeStoreTest::SetUp();
        setMainTimerPause([this](bool on) { pauses.push_back(on); });
        w = std::make_unique<SalesWindow>(context, messages);
        w->paymentPrompt = [this](const std::string&) {
            ++prompted;
            return PaymentAnswer{true, 0, 0};
        };
        ASSERT_TRUE(w->load());
        w->session().print = [this](const IssuedDocument&) {
            ++printed;
            return PrintResult::Confirmed;
        };
        grid = w->findChild<QTableWidget*>("Grid1_0");
        ASSERT_TRUE(grid);
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        setMainTimerPause({});
        ChangeStoreTest::TearDown();
    }

    // Runs `act` on the modal window of type W once it shows (polled, so that the window may
    // run pending events while it loads); a window that never shows fails the test.
    template <class W> void whenShown(std::function<void(W&)> act)
    {
        auto* poll = new QTimer;
        auto tries = std::make_shared<int>(0);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<W*>(top); m && m->isVisible() && QApplication::activeModalWidget() == m) {
                    poll->stop();
                    poll->deleteLater();
                    act(*m);
                    return;
                }
            if (++*tries == 150) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "the window did not show";
                if (auto* modal = QApplication::activeModalWidget())
                    modal->hide();
            }
        });
        poll->start();
    }
    // Search → the day's one document, clicked and taken with F10, as a user does.
    void searchAndPickTheOnlyDocument(const char* day)
    {
        whenShown<DocumentSearchWindow>([day](DocumentSearchWindow& s) {
            for (const char* name : {"Text1_0", "Text1_1"})
                s.findChild<QLineEdit*>(name)->setText(day);
            s.findChild<QPushButton*>("Command1_2")->click();
            auto* list = s.findChild<QListWidget*>("DBList1");
            ASSERT_EQ(list->count(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QTest::keyClick(&s, Qt::Key_F10);
        });
        button(1)->click();
    }
    // Waits for the finder's delayed search to list `count` entries.
    static bool waitForEntries(const FinderWindowBase& f, size_t count)
    {
        return QTest::qWaitFor([&] { return f.entries().size() == count; }, 2000);
    }
    // Selects the list entry that shows `text` and presses Enter in the list.
    static void chooseEntry(FinderWindowBase& f, const std::string& startsWith)
    {
        auto* list = f.findChild<QListView*>("DBList1_0");
        ASSERT_TRUE(list);
        for (size_t i = 0; i < f.entries().size(); ++i)
            if (QString::fromStdString(f.entries()[i].text).trimmed().startsWith(QString::fromStdString(startsWith))) {
                list->setFocus();
                list->setCurrentIndex(list->model()->index(int(i), 0));
                QTest::keyClick(list, Qt::Key_Return);
                return;
            }
        ADD_FAILURE() << "no entry " << startsWith;
        f.hide();
    }
    QPushButton* button(int i) { return w->findChild<QPushButton*>(QString("Command1_%1").arg(i)); }
    QString cell(int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); }
    QString heading(int c) { return grid->horizontalHeaderItem(c)->text(); }
    void type(int r, int c, const QString& t)
    {
        grid->setCurrentCell(r, c);
        grid->item(r, c)->setText(t);
    }

    std::unique_ptr<SalesWindow> w;
    QTableWidget* grid = nullptr;
    std::vector<bool> pauses;
    int prompted = 0;
    int printed = 0;
};

TEST_F(SalesWindowWiring, DrawerButtonShowsTheTillOfTheDateBox)
{
    // Today: a sale of 20,50 and a customer return of 5,00; yesterday's sale does not count.
    const QDate today = QDate::currentDate();
    {
        StoreBuilder shop(*db);
        for (const auto& [type, date, total] :
             {std::tuple{saleType, today, 20.5}, std::tuple{customerReturnType, today, 5.0},
              std::tuple{saleType, today.addDays(-1), 99.0}}) {
            Sale sale;
            sale.type = type;
            sale.date = date;
            sale.lines.push_back({"B2", 1, 0, total});
            shop.sell(sale);
        }
    }
    ASSERT_TRUE(button(0)->isEnabled());
    std::string shown;
    QDate shownDay;
    whenShown<DrawerWindow>([&](DrawerWindow& d) {
        shown = d.amountText();
        shownDay = d.day();
        QTest::keyClick(&d, Qt::Key_F12);
    });
    button(0)->click();
    EXPECT_EQ(shown, "15,50 EURO");
    EXPECT_EQ(shownDay, today);
    // The action ends with the window usable, the pointer back and the timers running.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w->isEnabled());
    ASSERT_FALSE(pauses.empty());
    EXPECT_TRUE(pauses.back());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SalesWindowWiring, SearchButtonWithoutAChoiceClearsTheWindow)
{
    type(1, 1, "B2");
    ASSERT_EQ(cell(1, 2), "ΣΤΥΛΟ");
    ASSERT_TRUE(button(1)->isEnabled());
    bool opened = false;
    whenShown<DocumentSearchWindow>([&](DocumentSearchWindow& s) {
        opened = true;
        QTest::keyClick(&s, Qt::Key_Escape);
    });
    button(1)->click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(w->session().changeMode());
    EXPECT_EQ(w->session().documentToChange(), 0);
    EXPECT_EQ(cell(1, 1), ""); // lines typed before the search are lost
    EXPECT_EQ(button(4)->text(), kIssueCaption);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Search, click the document, F10, then F10 in the sales window: the old document is retired
// and the new one stored with the same number, unprinted; No stores nothing.
TEST_F(SalesWindowWiring, ChangeOfAStoredDocumentThroughTheWindow)
{
    const QDate day{2026, 2, 3};
    struct Case {
        MsgResult answer;
        bool stored;
    };
    const Case cases[] = {{MsgResult::No, false}, {MsgResult::Yes, true}};
    Sale sale = saleOf(saleType, day, {lineOf("A1", 2), lineOf("B2")});
    sale.typed = {{sales::box::Number, "12"}};
    const int64_t document = sell(sale);
    ASSERT_EQ(stockOf("A1"), 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? "Yes" : "No");
        searchAndPickTheOnlyDocument("03/02/2026");
        ASSERT_TRUE(w->session().changeMode());
        EXPECT_EQ(button(4)->text(), kChangeCaption);
        EXPECT_EQ(w->findChild<QLineEdit*>("Text1_1")->text(), "12");
        EXPECT_EQ(w->findChild<QLineEdit*>("Text1_14")->text(), "25,60");
        EXPECT_EQ(cell(2, 1), "B2");
        EXPECT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(heading(3), "  Τεύχος ");
        EXPECT_EQ(grid->currentRow(), 3); // the first empty row
        EXPECT_EQ(grid->currentColumn(), 1);

        messages.answers = {c.answer};
        messages.shown.clear();
        QTest::keyClick(grid, Qt::Key_F10);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text, "Να γίνει η μεταβολή του παραστατικού;");
        EXPECT_EQ(prompted, 0); // no payment dialog in a change
        EXPECT_EQ(printed, 0);
        EXPECT_EQ(value("SELECT count(*) FROM Timologio"), c.stored ? 2 : 1);
        EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), c.stored ? 31 : 0);
        if (c.stored) {
            const int64_t fresh = value("SELECT AA FROM Timologio WHERE einaiDiagrameno = 0");
            EXPECT_NE(fresh, document);
            EXPECT_EQ(value("SELECT Ariumos FROM Timologio WHERE AA = ?", {fresh}), 12);
            EXPECT_EQ(value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ? AND einaiDiagrameno = 1",
                            {document}),
                      2);
            EXPECT_EQ(value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ?", {fresh}), 2);
        }
        EXPECT_EQ(stockOf("A1"), 8); // reversed and moved again by the same quantity
        // Back to a new document, with the headings of a new document.
        EXPECT_FALSE(w->session().changeMode());
        EXPECT_EQ(w->session().documentToChange(), 0);
        EXPECT_EQ(button(4)->text(), kIssueCaption);
        EXPECT_EQ(cell(1, 1), "");
        EXPECT_EQ(heading(2), "Περιγραφή  ");
        EXPECT_EQ(grid->rowCount(), 200);
    }
}

// The scans typed right as a change is stored wait while the window is switched off; they are
// the first lines of the next document, and no box of the head takes any of them.
TEST_F(SalesWindowWiring, ScansTypedAsAChangeIsStoredReachTheNextDocument)
{
    const int64_t document = sell(saleOf(saleType, QDate{2026, 2, 3}, {lineOf("A1", 2), lineOf("B2")}));
    searchAndPickTheOnlyDocument("03/02/2026");
    ASSERT_TRUE(w->session().changeMode());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The head's boxes but the totals, which follow the lines.
    const auto headTexts = [this] {
        std::vector<std::string> texts;
        for (auto* box : w->findChildren<QLineEdit*>(QRegularExpression("^Text1_")))
            if (box->objectName() != "Text1_14" && box->objectName() != "Text1_16")
                texts.push_back((box->objectName() + "=" + box->text()).toStdString());
        return texts;
    };
    w->session().finder = [](FinderKind, int row) { ADD_FAILURE() << "a finder opened for line " << row; };
    PendingKeys keys(w.get(), {"5202", "A1"});
    std::vector<std::string> head;
    keys.beforeTheKeys = [&] { head = headTexts(); };
    keys.whenSwitchedOn();
    messages.answers = {MsgResult::Yes};
    QTest::keyClick(grid, Qt::Key_F10);
    QApplication::processEvents();
    ASSERT_TRUE(keys.delivered());
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), 31);
    EXPECT_FALSE(w->session().changeMode());
    EXPECT_EQ(headTexts(), head);
    EXPECT_EQ(cell(1, 1), "B2");
    EXPECT_EQ(cell(2, 1), "A1");
    EXPECT_EQ(cell(2, 2), "ΤΕΤΡΑΔΙΟ");
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(messages.shown.size(), 1u); // the question of the change, and nothing else
}

// A loaded document's headings ask for wider columns than a new document's: the window keeps
// its width, and every column still shows in the grid.
TEST_F(SalesWindowWiring, ChangeModeKeepsTheWindowWidth)
{
    sell(saleOf(saleType, QDate{2026, 2, 3}, {lineOf("A1", 2)}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const int width = w->frameGeometry().width();
    const auto columnsShow = [this] {
        int sum = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                sum += grid->columnWidth(c);
        return sum <= grid->viewport()->width();
    };
    ASSERT_TRUE(columnsShow());
    searchAndPickTheOnlyDocument("03/02/2026");
    ASSERT_TRUE(w->session().changeMode());
    QApplication::processEvents();
    EXPECT_EQ(heading(3), "  Τεύχος ");
    EXPECT_EQ(w->frameGeometry().width(), width);
    EXPECT_TRUE(columnsShow());
    // Back to a new document.
    button(2)->click();
    QApplication::processEvents();
    EXPECT_EQ(heading(3), " Τεύχος ");
    EXPECT_EQ(w->frameGeometry().width(), width);
    EXPECT_TRUE(columnsShow());
}

TEST_F(SalesWindowWiring, CodeFinderChoiceLandsInTheGridLine)
{
    // "A" is no code: the finder opens with it and lists A1 and A10.
    whenShown<CodeFinderWindow>([this](CodeFinderWindow& f) {
        EXPECT_EQ(f.box(0)->text(), "A");
        ASSERT_TRUE(waitForEntries(f, 2));
        chooseEntry(f, "A10");
    });
    type(1, 1, "A");
    EXPECT_EQ(cell(1, 0), "1");
    EXPECT_EQ(cell(1, 1), "A10");
    EXPECT_EQ(cell(1, 2), "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ");
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1_14")->text(), "3,00");
}

// A code typed into a cell and not found opens the code finder from inside the cell's commit.
// Scans typed right as the finder closes with a choice wait until the window shows the chosen
// line with the focus in the grid's next row: they are the next lines.
TEST_F(SalesWindowWiring, ScansTypedAsTheCodeFinderClosesReachTheNextLines)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    PendingKeys keys(w.get(), {"5202", "5201"});
    keys.whenTheModalWindowCloses([](QWidget* modal) {
        auto* f = qobject_cast<CodeFinderWindow*>(modal);
        ASSERT_TRUE(f);
        ASSERT_TRUE(waitForEntries(*f, 2));
        chooseEntry(*f, "A10");
    });
    QTest::keyClick(grid, 'A'); // opens the cell's editor
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(50);
    QApplication::processEvents();
    ASSERT_TRUE(keys.delivered());
    EXPECT_EQ(cell(1, 1), "A10");
    EXPECT_EQ(cell(1, 2), "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ");
    EXPECT_EQ(cell(2, 1), "B2");
    EXPECT_EQ(cell(3, 1), "A1");
    EXPECT_EQ(cell(4, 1), "");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentRow(), 4);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

TEST_F(SalesWindowWiring, DescriptionFinderSearchesAsTheCashierTypes)
{
    // Opened by a description typed in the grid: the finder's own delayed search must run
    // although the grid's edit is in progress, at every showing, and the chosen goods are
    // looked up.
    struct Case {
        const char* typed;
        size_t listed;
        const char* choice;
        const char* code;
        const char* total;
    };
    const Case cases[] = {{"ΣΤ", 1, "ΣΤΥΛΟ", "B2", "2"}, {"ΤΕΤ", 2, "ΤΕΤΡΑΔΙΟ ΜΕΓΑΛΟ", "A10", "3"}};
    int row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        whenShown<DescriptionFinderWindow>([c](DescriptionFinderWindow& f) {
            EXPECT_EQ(f.box()->text(), "ΓΟΜ");
            // Past the searches of the activation: from here only the typing can search.
            QTest::qWait(300);
            f.box()->clear();
            for (const QChar ch : QString(c.typed)) { // Greek letters, typed one key at a time
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(f.box(), &press);
            }
            ASSERT_TRUE(waitForEntries(f, c.listed));
            chooseEntry(f, c.choice);
        });
        type(row, 2, "ΓΟΜ");
        EXPECT_EQ(cell(row, 1), c.code);
        EXPECT_EQ(cell(row, 0), QString::number(row));
        EXPECT_EQ(cell(row, 17), c.total);
        ++row;
    }
}

TEST_F(SalesWindowWiring, F3OpensTheDescriptionFinderWithoutALookup)
{
    struct Case {
        const char* description;
        const char* code; // what column 1 holds afterwards
    };
    // Goods bring their code; a press title only its description (the issue follows).
    const Case cases[] = {{"ΤΕΤΡΑΔΙΟ", "A1"}, {"ΕΦΗΜΕΡΙΔΑ", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        w->clearAction();
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        const std::string wanted = c.description;
        whenShown<DescriptionFinderWindow>([wanted](DescriptionFinderWindow& f) {
            EXPECT_EQ(f.box()->text(), "");
            ASSERT_FALSE(f.entries().empty());
            chooseEntry(f, wanted);
        });
        QTest::keyClick(grid, Qt::Key_F3);
        EXPECT_EQ(cell(1, 2).trimmed(), c.description);
        EXPECT_EQ(cell(1, 2).size(), 25);
        EXPECT_EQ(cell(1, 1), c.code);
        EXPECT_EQ(cell(1, 0), ""); // no lookup: the line is not filled
        EXPECT_TRUE(EventsLive);
    }
}

// Esc in the finder after an entry that is not found: the line is deleted, whichever column
// opened the finder. Nothing may be looked up on the emptied cell (an empty barcode matches
// every item without one).
TEST_F(SalesWindowWiring, FinderClosedWithoutAChoiceDeletesTheLine)
{
    struct Case {
        int column;
        const char* typed;
        bool byDescription;
    };
    const Case cases[] = {{1, "ΚΑΝΕΝΑ", false}, {2, "ΓΟΜ", true}, {3, "9999", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        w->clearAction();
        type(1, 1, "B2");
        ASSERT_EQ(cell(1, 0), "1");
        bool shown = false;
        auto escape = [&shown](FinderWindowBase& f) {
            shown = true;
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        if (c.byDescription)
            whenShown<DescriptionFinderWindow>(escape);
        else
            whenShown<CodeFinderWindow>(escape);
        type(2, c.column, c.typed);
        EXPECT_TRUE(shown);
        for (int col : {0, 1, 2, 3, 13, 17})
            EXPECT_EQ(cell(2, col), "") << "column " << col;
        EXPECT_EQ(cell(1, 1), "B2");
        EXPECT_EQ(w->findChild<QLineEdit*>("Text1_14")->text(), "2,00");
    }
}

// A press title chosen in the description finder comes back padded to the list's width; the
// issue typed next must find the item.
TEST_F(SalesWindowWiring, TitleFromTheDescriptionFinderThenIssueFillsTheLine)
{
    whenShown<DescriptionFinderWindow>([](DescriptionFinderWindow& f) {
        ASSERT_TRUE(waitForEntries(f, 1));
        chooseEntry(f, "ΕΦΗΜΕΡΙΔΑ");
    });
    type(1, 2, "ΕΦΗΜ");
    ASSERT_EQ(cell(1, 1), "");
    ASSERT_EQ(cell(1, 2).size(), 25);
    ASSERT_EQ(grid->currentColumn(), 3);
    // Should the lookup miss, the code finder opens: closed at once, so that the test ends.
    int codeFinders = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&codeFinders] {
        if (auto* f = qobject_cast<CodeFinderWindow*>(QApplication::activeModalWidget())) {
            ++codeFinders;
            f->reject();
        }
    });
    closer.start();
    type(1, 3, "0413");
    closer.stop();
    EXPECT_EQ(codeFinders, 0);
    EXPECT_EQ(cell(1, 1).toStdString(), dailySecond);
    EXPECT_EQ(cell(1, 0), "1");
    EXPECT_EQ(cell(1, 17), "1,5");
}

// Another till holds the store's write lock while a line total is edited: the cashier is told,
// the window goes on, and the next line is entered once the lock is gone.
TEST_F(SalesWindowWiring, DatabaseErrorInAGridEditLeavesTheWindowUsable)
{
    type(1, 1, "ΠΡ%1"); // an open-price item: any user may edit its total
    ASSERT_EQ(cell(1, 0), "1");
    auto other = Database::open(install.programDir() / "4321.mdb");
    other->execute("BEGIN IMMEDIATE");
    messages.shown.clear();
    type(1, 17, "7");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text.rfind(text::ActionFailed, 0), 0u);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(EventsLive);
    other->execute("ROLLBACK");
    type(2, 1, "B2");
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(2, 2), "ΣΤΥΛΟ");
}

} // namespace
} // namespace kiostra::test
