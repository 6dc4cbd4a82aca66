// The item finders as the sales window opens them for a code not found, offscreen, the keys
// handed over as the window system hands them: a scanned code typed on the finder's list is a new
// search of that code, never a choice of the row the list shows; a person's Down, Enter and Esc
// choose or leave as they always did, on the finder's first showing as on every other.
#include "SalesFixture.h"

#include "sales/SalesWindow.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/ShownWindow.h"
#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kiostra::test {
namespace {

// A person's pause between two keys, and before the first once the finder shows.
constexpr int kHumanMs = 100;
constexpr int kLookMs = 300;

const HandedKey down{Qt::Key_Down, Qt::NoModifier, {}};
const HandedKey enter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const HandedKey escape{Qt::Key_Escape, Qt::NoModifier, {}};

// What is typed into the finder, key by key with a pause between: a scanner's 5 ms, a person's more.
struct Typing {
    std::vector<HandedKey> keys;
    int pauseMs = 5;
};

Typing scanned(const QString& code)
{
    Typing t;
    for (const QChar c : code)
        t.keys.push_back({QTest::asciiToKey(c.toLatin1()), Qt::NoModifier, QString(c)});
    t.keys.push_back(enter);
    return t;
}

Typing byHand(std::vector<HandedKey> keys)
{
    return {std::move(keys), kHumanMs};
}

class FinderScan : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // Two items whose codes begin as the code typed wrong, and the item scanned next.
        StoreBuilder shop(*db);
        for (const auto& [code, description, price] :
             {std::tuple{"300020", "ΜΟΛΥΒΙ", 1.2}, {"300021", "ΓΟΜΑ ΛΕΥΚΗ", 0.8}, {"300014", "ΞΥΣΤΡΑ", 0.5}})
            shop.purchase(
                {code, description, "ΧΑΡΤΙΚΑ", 3, 2, price, price / 2, 10, ids.supplier, "2", QDate(2025, 3, 2), ""});
    }
    void TearDown() override
    {
        w.reset();
        SalesTest::TearDown();
    }
    void open()
    {
        w = std::make_unique<sales::SalesWindow>(context, messages);
        ASSERT_TRUE(w->load());
        ASSERT_TRUE(ShownActive(w.get()));
        grid = w->findChild<QTableWidget*>("Grid1_0");
    }
    // Types `code` and Enter into the grid's code cell; the finder that opens gets `act` once it
    // is active. What the finder still shows afterwards is left to `stillOpen`, then it is left
    // with Esc.
    void inFinder(const QString& code, std::function<void(QWidget* finder)> act,
                  std::function<void(QWidget* finder)> stillOpen = {})
    {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            QWidget* finder = nullptr;
            const bool up = QTest::qWaitFor(
                [&] {
                    finder = QApplication::activeModalWidget();
                    return finder && finder->isVisible();
                },
                3000);
            if (!up) {
                ADD_FAILURE() << "no finder opened";
                return;
            }
            finder->activateWindow(); // as a window manager does
            if (!QTest::qWaitForWindowActive(finder))
                ADD_FAILURE() << "the finder did not become active";
            acted = true;
            act(finder);
            if (finder->isVisible()) {
                if (stillOpen)
                    stillOpen(finder);
                else
                    ADD_FAILURE() << "the finder is still open";
                HandOverKeys(finder, {escape});
                finder->hide(); // whatever Esc did, the test goes on
            }
        });
        HandOverKeys(w.get(), code + "\r");
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(acted);
        QApplication::setActiveWindow(w.get()); // back from the finder, as a window manager does
    }
    static void type(QWidget* finder, const Typing& typing)
    {
        for (const HandedKey& k : typing.keys) {
            if (!finder->isVisible())
                return;
            HandOverKeys(finder, {k});
            QTest::qWait(typing.pauseMs);
        }
    }
    QString cell(int r, int c) { return GridCell(grid, r, c); }
    std::vector<std::string> gridCodes() { return GridCodes(grid); }
    static QString box(QWidget* finder, const char* name) { return finder->findChild<QLineEdit*>(name)->text(); }

    std::unique_ptr<sales::SalesWindow> w;
    QTableWidget* grid = nullptr;
};

using Codes = std::vector<std::string>;

// "30002" is no code: the finder lists 300020 and 300021, the first marked. A code scanned then
// is searched for, and the item it names goes on the receipt, whenever it comes.
TEST_F(FinderScan, AScanIntoTheCodeFinderPutsTheScannedItemOnTheReceipt)
{
    struct Case {
        const char* name;
        int afterMs; // from the finder's showing
        QString scan;
        Codes lines;
    };
    const Case cases[] = {
        {"a code at once", 0, "300014", {"300014"}},
        {"a code 400 ms later", 400, "300014", {"300014"}},
        {"a barcode", 0, "5203", {"C3"}},
        {"a code that begins the one item found", 0, "30001", {"300014"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const int beeps = BeepsSoFar();
        inFinder("30002", [&](QWidget* finder) {
            auto* list = finder->findChild<QListView*>("DBList1_0");
            EXPECT_EQ(list->model()->rowCount(), 2);
            EXPECT_EQ(finder->focusWidget(), list);
            QTest::qWait(c.afterMs);
            type(finder, scanned(c.scan));
        });
        EXPECT_EQ(gridCodes(), c.lines);
        EXPECT_EQ(BeepsSoFar(), beeps);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        w.reset();
    }
}

// A scanned code that names nothing in stock: the finder stays open with it, listing what it
// found, and sounds; nothing is charged. The next scan is searched for as well.
TEST_F(FinderScan, AScanThatNamesNothingLeavesTheFinderOpenWithItAndSounds)
{
    open();
    int beeps = BeepsSoFar();
    inFinder(
        "30002",
        [&](QWidget* finder) {
            type(finder, scanned("999999"));
            QTest::qWait(50);
        },
        [&](QWidget* finder) {
            EXPECT_EQ(box(finder, "Text1_0"), "999999");
            EXPECT_EQ(finder->findChild<QListView*>("DBList1_0")->model()->rowCount(), 0);
            EXPECT_EQ(BeepsSoFar(), beeps + 1);
        });
    EXPECT_EQ(gridCodes(), Codes{});

    // Scanned again: a prefix of two items in stock lists them; then the item scanned after.
    beeps = BeepsSoFar();
    inFinder("30002", [&](QWidget* finder) {
        auto* list = finder->findChild<QListView*>("DBList1_0");
        type(finder, scanned("3000"));
        QTest::qWait(50);
        EXPECT_TRUE(finder->isVisible());
        EXPECT_EQ(box(finder, "Text1_0"), "3000");
        EXPECT_EQ(list->model()->rowCount(), 3);
        EXPECT_EQ(BeepsSoFar(), beeps + 1);
        type(finder, scanned("300021"));
    });
    EXPECT_EQ(gridCodes(), Codes{"300021"});
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// A person's keys on the finder, at a person's pace, once it has shown a while: Down moves to
// the line below the marked one and Enter takes the line marked; Esc leaves without a line.
// Characters typed before Down are forgotten. The same on the finder's first showing in the
// window as on a later one, which starts from the first line whatever the one before chose.
TEST_F(FinderScan, APersonsKeysChooseTheLineShownOnEveryShowing)
{
    struct Case {
        const char* name;
        Typing keys;
        Codes lines;
    };
    const Case cases[] = {
        {"Enter", byHand({enter}), {"300020"}},
        {"Down, Enter", byHand({down, enter}), {"300021"}},
        {"digits, Down, Enter", byHand({{Qt::Key_7, Qt::NoModifier, "7"}, down, enter}), {"300021"}},
        {"Esc", byHand({escape}), {}},
    };
    const auto person = [&](const Case& c) {
        const int beeps = BeepsSoFar();
        inFinder("30002", [&](QWidget* finder) {
            QTest::qWait(kLookMs);
            type(finder, c.keys);
        });
        EXPECT_EQ(gridCodes(), c.lines);
        EXPECT_EQ(BeepsSoFar(), beeps);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", first showing");
        open();
        person(c);
        w.reset();
    }
    open();
    inFinder("30002", [](QWidget* finder) { type(finder, byHand({down, enter})); });
    EXPECT_EQ(gridCodes(), Codes{"300021"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", later showing");
        QTest::mouseClick(w->findChild<QPushButton*>("Command1_2"), Qt::LeftButton); // a new document
        ASSERT_EQ(gridCodes(), Codes{});
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        person(c);
    }
}

// The description finder takes a scanned code as the code finder does: the item of that code
// goes into the line; a code that names nothing is dropped with the sound, the list as it was.
TEST_F(FinderScan, AScanIntoTheDescriptionFinderIsNeverTheLineShown)
{
    struct Case {
        const char* name;
        QString scan;
        Codes lines;
        int beeps;
    };
    const Case cases[] = {
        {"a code", "300014", {"300014"}, 0},
        {"a barcode", "5203", {"C3"}, 0},
        {"nothing", "999999", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const int beeps = BeepsSoFar();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* finder = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        finder = QApplication::activeModalWidget();
                        return finder && finder->isVisible();
                    },
                    3000))
                return;
            opened = true;
            finder->activateWindow();
            (void)QTest::qWaitForWindowActive(finder);
            auto* list = finder->findChild<QListView*>("DBList1_0");
            EXPECT_TRUE(QTest::qWaitFor([&] { return finder->focusWidget() == list; }, 2000));
            const int listed = list->model()->rowCount();
            type(finder, scanned(c.scan));
            if (finder->isVisible()) {
                EXPECT_TRUE(c.lines.empty()) << "the finder is still open";
                EXPECT_EQ(list->model()->rowCount(), listed);
                EXPECT_EQ(finder->focusWidget(), list);
                HandOverKeys(finder, {escape});
                finder->hide();
            }
        });
        HandOverKeys(w.get(), {{Qt::Key_F3, Qt::NoModifier, {}}});
        QApplication::processEvents();
        EXPECT_TRUE(opened);
        // F3 writes the chosen item's code and description and looks nothing up.
        EXPECT_EQ(gridCodes(), c.lines);
        if (!c.lines.empty()) {
            EXPECT_FALSE(cell(1, 2).trimmed().isEmpty());
        }
        EXPECT_EQ(BeepsSoFar(), beeps + c.beeps);
        w.reset();
    }
}

} // namespace
} // namespace kiostra::test
