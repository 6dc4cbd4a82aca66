// The item finders as the sales window opens them, offscreen, the keys handed over as the window
// system hands them. A finder never takes a scan: a code scanned onto its list or into one of its
// boxes is dropped with a sound and the finder stays as it was, so that nothing but what was
// scanned onto the grid is charged. A code not found is heard as its finder opens. A person's
// Down, Enter and Esc choose or leave as they always did, on the finder's first showing as on
// every other.
#include "SalesFixture.h"

#include "common/StoreSettings.h"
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
#include <QToolTip>

#include <functional>

namespace kiostra::test {
namespace {

// A person's pause between two keys, and before the first once the finder shows.
constexpr int kHumanMs = 100;
constexpr int kLookMs = 300;

const HandedKey down{Qt::Key_Down, Qt::NoModifier, {}};
const HandedKey enter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const HandedKey escape{Qt::Key_Escape, Qt::NoModifier, {}};
const HandedKey f3{Qt::Key_F3, Qt::NoModifier, {}};

// What is typed into the finder, key by key with a pause between: a scanner's 5 ms, a person's more.
struct Typing {
    std::vector<HandedKey> keys;
    int pauseMs = 5;
};

Typing scanned(const QString& code)
{
    return {TypedKeys(code + "\r"), 5};
}

Typing byHand(std::vector<HandedKey> keys)
{
    return {std::move(keys), kHumanMs};
}

// The finder a code not found opens, and the one F3 opens.
const std::vector<HandedKey> codeNotListed = TypedKeys("777\r"); // nothing begins with it
const std::vector<HandedKey> codeOfTwo = TypedKeys("30002\r");   // 300020 and 300021 begin with it
const std::vector<HandedKey> descriptionFinder = {f3};

class FinderScan : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        StoreBuilder shop(*db);
        // Two items whose codes begin as the code typed wrong, and an item scanned next; 5203 has
        // no stock and is C3's barcode; 2002 has no stock row and begins 20021's code.
        for (const auto& [code, description, price] : {std::tuple{"300020", "ΜΟΛΥΒΙ", 1.2},
                                                       {"300021", "ΓΟΜΑ ΛΕΥΚΗ", 0.8},
                                                       {"300014", "ΞΥΣΤΡΑ", 0.5},
                                                       {"5203", "ΚΟΛΛΑ", 0.9},
                                                       {"2002", "ΣΒΗΣΤΡΑ", 0.4},
                                                       {"20021", "ΧΑΡΑΚΑΣ", 0.7}})
            shop.purchase(
                {code, description, "ΧΑΡΤΙΚΑ", 3, 2, price, price / 2, 10, ids.supplier, "2", QDate(2025, 3, 2), ""});
        shop.changeStock("5203", 0);
        db->execute("DELETE FROM Posothta_eidvn WHERE Kvdikos_eidoys = '2002'");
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
    // Types `opening` into the sales window; the finder it opens gets `act` once it is active.
    // Keys `atShow` are typed on as the finder shows, before it has the keyboard (the window system
    // hands them to the sales window). What the finder still shows afterwards is left to
    // `stillOpen`, then it is left with Esc.
    void inFinder(const std::vector<HandedKey>& opening, std::function<void(QWidget* finder)> act,
                  std::function<void(QWidget* finder)> stillOpen = {}, const std::vector<HandedKey>& atShow = {})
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
            beepsAtShow = BeepsSoFar();
            QueueKeys(w.get(), atShow);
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
        HandOverKeys(w.get(), opening);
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
    std::vector<std::string> gridCodes() { return GridCodes(grid); }
    // What a finder shows: its boxes' texts, its lines, the line marked and where the keys go.
    struct Shown {
        QStringList boxes;
        int lines = 0;
        int current = -1;
        QWidget* focus = nullptr;
        bool operator==(const Shown&) const = default;
    };
    static Shown shownBy(QWidget* finder)
    {
        Shown s;
        for (const char* name : {"Text1_0", "Text1_1", "Text1_2"})
            if (auto* box = finder->findChild<QLineEdit*>(name))
                s.boxes << box->text();
        auto* list = finder->findChild<QListView*>("DBList1_0");
        s.lines = list->model()->rowCount();
        s.current = list->currentIndex().row();
        s.focus = finder->focusWidget();
        return s;
    }
    static QString rowShownBy(QWidget* finder)
    {
        auto* list = finder->findChild<QListView*>("DBList1_0");
        return list->currentIndex().data().toString();
    }
    void expectNoMessage()
    {
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
    }

    std::unique_ptr<sales::SalesWindow> w;
    QTableWidget* grid = nullptr;
    int beepsAtShow = 0; // the sounds so far when the finder last showed
};

using Codes = std::vector<std::string>;

// A code scanned onto a finder's list, whatever item it names (one of no stock whose code is
// another's barcode, one without a stock row whose code begins another's, one in stock), is no
// choice and no search: its Enter is dropped with a sound, the finder searches nothing new (its
// list moves only as it does to what is typed), and nothing is charged.
TEST_F(FinderScan, AScanOnAFindersListIsDroppedWithASoundAndChargesNothing)
{
    struct Case {
        const char* name;
        std::vector<HandedKey> opening;
        int afterMs; // from the finder's showing
        QString scan;
    };
    const Case cases[] = {
        {"no stock, another's barcode, on the code finder", codeOfTwo, 0, "5203"},
        {"the same 400 ms later", codeOfTwo, 400, "5203"},
        {"no stock row, the beginning of another's code, on the code finder", codeOfTwo, 0, "2002"},
        {"an item in stock, on the code finder", codeOfTwo, 0, "300014"},
        {"no stock, another's barcode, on the description finder", descriptionFinder, 0, "5203"},
        {"an item in stock, on the description finder", descriptionFinder, 0, "300014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        inFinder(
            c.opening,
            [&](QWidget* finder) {
                auto* list = finder->findChild<QListView*>("DBList1_0");
                ASSERT_TRUE(QTest::qWaitFor([&] { return finder->focusWidget() == list; }, 2000));
                ASSERT_GT(list->model()->rowCount(), 0);
                QTest::qWait(c.afterMs);
                const Shown before = shownBy(finder);
                const int beeps = BeepsSoFar();
                type(finder, scanned(c.scan));
                QTest::qWait(300); // a search the scan started would have run by now
                Shown after = shownBy(finder);
                after.current = before.current;
                EXPECT_TRUE(after == before) << "the finder changed";
                EXPECT_EQ(BeepsSoFar(), beeps + 1);
            },
            [](QWidget*) {});
        EXPECT_EQ(gridCodes(), Codes{});
        expectNoMessage();
        w.reset();
    }
}

// A scan into one of a finder's boxes, where the finder lists nothing and the keys go to its code
// box, or where the cashier clicked: taken back out of the box and dropped with a sound, each
// scan on its own; the finder searches nothing new and nothing is charged. A scan in the same
// burst as the code not found, typed on before the finder has the keyboard, likewise.
TEST_F(FinderScan, AScanIntoAFindersBoxIsTakenBackOutAndDroppedWithASound)
{
    struct Case {
        const char* name;
        std::vector<HandedKey> opening;
        const char* clicked;        // the box the cashier clicked into, or where the finder put the keys
        std::vector<QString> scans; // 1 s apart, the first 1 s after the finder's showing
        QString atShow;             // scanned on right after the code not found
        QStringList boxes;          // what the finder's boxes show throughout
    };
    const Case cases[] = {
        {"the code box of a finder listing nothing", codeNotListed, nullptr, {"300014"}, {}, {"777", "", ""}},
        {"two scans there", codeNotListed, nullptr, {"300014", "5201"}, {}, {"777", "", ""}},
        {"in the same burst as the code not found", codeNotListed, nullptr, {}, "300014\r", {"777", "", ""}},
        {"the code finder's description box", codeOfTwo, "Text1_1", {"5201"}, {}, {"30002", "", ""}},
        {"the code finder's issue box", codeOfTwo, "Text1_2", {"5201"}, {}, {"30002", "", ""}},
        {"the description finder's box", descriptionFinder, "Text1_0", {"5201"}, {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        inFinder(
            c.opening,
            [&](QWidget* finder) {
                if (c.clicked) {
                    auto* box = finder->findChild<QLineEdit*>(c.clicked);
                    QTest::mouseClick(box, Qt::LeftButton);
                    ASSERT_EQ(finder->focusWidget(), box);
                }
                QTest::qWait(300); // the search of what the finder was opened with has run
                const Shown before = shownBy(finder);
                EXPECT_EQ(before.boxes, c.boxes);
                EXPECT_TRUE(qobject_cast<QLineEdit*>(before.focus)) << "the keys go to no box";
                for (const QString& scan : c.scans) {
                    QTest::qWait(1000);
                    type(finder, scanned(scan));
                }
                QTest::qWait(500);
                EXPECT_TRUE(shownBy(finder) == before)
                    << "the finder changed: " << shownBy(finder).boxes.join('|').toStdString();
                const int scans = int(c.scans.size()) + (c.atShow.isEmpty() ? 0 : 1);
                EXPECT_EQ(BeepsSoFar(), beepsAtShow + scans);
            },
            [](QWidget*) {}, TypedKeys(c.atShow));
        EXPECT_EQ(gridCodes(), Codes{});
        expectNoMessage();
        w.reset();
    }
}

// A person typing into a finder's search box faster than a scanner (35 ms a key, rolled-over
// keys, an Enter rolled over the last key) gets what was typed, or has it taken back out whole
// and is told so at the box: never a part of it left, never taken out without a word.
TEST_F(FinderScan, ATypistAsFastAsAScannerInAFindersBoxGetsTheTypingWholeOrIsTold)
{
    const std::vector<int> at35(7, 35);
    const std::vector<int> rolled = {15, 35, 15, 35, 15, 35, 15};
    const PacedTyping cases[] = {
        {"35 ms a key, no Enter", "ABCDEFGH", at35, true},
        {"35 ms a key, Enter after the last", "ABCDEFG\r", at35, false},
        {"keys rolled over, the Enter too", "ABCDEFG\r", rolled, false},
        {"35 ms a key, Enter after a pause", "ABCDEFG\r", {35, 35, 35, 35, 35, 35, 300}, true},
    };
    for (const PacedTyping& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const QString typedText = QString(c.typed).remove(u'\r');
        inFinder(
            descriptionFinder,
            [&](QWidget* finder) {
                auto* box = finder->findChild<QLineEdit*>("Text1_0");
                QTest::mouseClick(box, Qt::LeftButton);
                ASSERT_EQ(finder->focusWidget(), box);
                QTest::qWait(kLookMs);
                QToolTip::hideText();
                HandOverAtPace(finder, TypedKeys(c.typed), c.gapsMs);
                QTest::qWait(300);
                const QString shown = box->text();
                const bool told = QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(kTypedAsScanNotKept);
                if (c.typedStays || shown == typedText) {
                    EXPECT_EQ(shown, typedText);
                } else {
                    EXPECT_EQ(shown, QString()) << "a part of the typing was left in the box";
                    EXPECT_TRUE(told) << "the typing was taken back out without a word";
                }
            },
            [](QWidget*) {});
        EXPECT_EQ(gridCodes(), Codes{});
        expectNoMessage();
        w.reset();
    }
}

// The code finder that opens for a code not found sounds once as it shows: the cashier hears that
// what was scanned is not on the receipt. A code whose only item the single-hit tick takes shows no
// finder and makes no sound, nor does the description finder the cashier asks for with F3.
TEST_F(FinderScan, ACodeNotFoundIsHeardAsItsFinderOpens)
{
    struct Case {
        const char* name;
        std::vector<HandedKey> keys;
        bool singleHit;
        bool finderShown;
        int sounds;
        Codes lines;
    };
    const Case cases[] = {
        {"a code not found", codeNotListed, false, true, 1, {}},
        {"a code not found with lines", codeOfTwo, false, true, 1, {}},
        {"a code whose one item the single hit takes", TypedKeys("30001\r"), true, false, 0, {"300014"}},
        {"F3", descriptionFinder, false, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storesettings::writeAutoPickSingleItem(c.singleHit);
        open();
        const int beeps = BeepsSoFar();
        bool shown = false;
        int soundsAtShow = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* finder = QApplication::activeModalWidget();
            if (!finder || !finder->isVisible())
                return;
            shown = true;
            soundsAtShow = BeepsSoFar() - beeps;
            finder->hide();
        });
        poll.start(10);
        HandOverKeys(w.get(), c.keys);
        QApplication::processEvents();
        QTest::qWait(50);
        poll.stop();
        EXPECT_EQ(shown, c.finderShown);
        if (c.finderShown) {
            EXPECT_EQ(soundsAtShow, c.sounds);
        }
        EXPECT_EQ(BeepsSoFar(), beeps + c.sounds);
        EXPECT_EQ(gridCodes(), c.lines);
        expectNoMessage();
        w.reset();
    }
}

// A person's keys on the finder, at a person's pace, once it has shown a while: Down moves to
// the line below the marked one and Enter takes the line marked; Esc leaves without a line.
// Characters typed before Down are forgotten. None is heard beyond the code not found. The same
// on the finder's first showing in the window as on a later one, which starts from the first
// line whatever the one before chose.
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
        inFinder(codeOfTwo, [&](QWidget* finder) {
            QTest::qWait(kLookMs);
            type(finder, c.keys);
        });
        EXPECT_EQ(gridCodes(), c.lines);
        EXPECT_EQ(BeepsSoFar(), beeps + 1); // the code not found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", first showing");
        open();
        person(c);
        w.reset();
    }
    open();
    inFinder(codeOfTwo, [](QWidget* finder) { type(finder, byHand({down, enter})); });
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

// A code typed on a finder's list and then Enter at once, at a scanner's pace, a wedge scanner's
// or a hand's, chooses nothing and is heard once, whether the list has its row (and jumps there)
// or not. Typed without its Enter, nothing is heard when the keys pause, and the cashier's Enter
// a second later chooses the row shown.
TEST_F(FinderScan, ACodeTypedOnAListWithItsEnterChoosesNothingAtAnyPace)
{
    struct Finder {
        const char* name;
        std::vector<HandedKey> opening;
        QString code;
        QString rowShown; // the row the list shows afterwards; empty: the one it showed before
    };
    const Finder finders[] = {{"the code finder, a code no row begins", codeOfTwo, "5203", {}},
                              {"the code finder, a code it lists", codeOfTwo, "300021", "300021"},
                              {"the description finder", descriptionFinder, "300014", {}}};
    for (const Finder& f : finders)
        for (const int paceMs : {5, 40, 60, 80}) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(paceMs) + " ms a key");
            open();
            inFinder(
                f.opening,
                [&](QWidget* finder) {
                    auto* list = finder->findChild<QListView*>("DBList1_0");
                    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->focusWidget() == list; }, 2000));
                    const Shown before = shownBy(finder);
                    const int beeps = BeepsSoFar();
                    type(finder, {TypedKeys(f.code + "\r"), paceMs});
                    QTest::qWait(1000);
                    EXPECT_TRUE(finder->isVisible()) << "the code chose a row";
                    if (f.rowShown.isEmpty()) {
                        EXPECT_TRUE(shownBy(finder) == before) << "the finder changed";
                    } else {
                        EXPECT_EQ(rowShownBy(finder).trimmed().section(u' ', 0, 0), f.rowShown);
                    }
                    EXPECT_EQ(BeepsSoFar(), beeps + 1);
                },
                [](QWidget*) {});
            EXPECT_EQ(gridCodes(), Codes{});
            w.reset();
        }
    SCOPED_TRACE("no Enter after the code, the cashier's a second later");
    open();
    int beepsOfTheCode = -1;
    inFinder(codeOfTwo, [&](QWidget* finder) {
        auto* list = finder->findChild<QListView*>("DBList1_0");
        ASSERT_TRUE(QTest::qWaitFor([&] { return finder->focusWidget() == list; }, 2000));
        const int beeps = BeepsSoFar();
        type(finder, {TypedKeys("5203"), 40});
        QTest::qWait(1000);
        beepsOfTheCode = BeepsSoFar() - beeps;
        type(finder, byHand({enter}));
    });
    EXPECT_EQ(beepsOfTheCode, 0);
    EXPECT_EQ(gridCodes(), Codes{"300020"});
}

// What a person types on a finder's list moves it to the first row below that begins so, blanks
// before a code skipped, in either case, as a list's type-to-jump does. Enter within the pause
// after the last character chooses nothing and is heard at once; Enter after it chooses the row
// jumped to, silently. The rows jumped to are never the first one.
TEST_F(FinderScan, TypingOnAListJumpsToItsRowWhichEnterAfterThePauseChooses)
{
    struct Case {
        const char* name;
        std::vector<HandedKey> opening;
        QString typed;
        int paceMs;       // between the characters
        int enterAfterMs; // after the last of them
        QString rowShown; // the start of the row the list shows
        Codes lines;      // charged
    };
    const Case cases[] = {
        {"a code on the code finder, Enter 0,3 s later", codeOfTwo, "300021", 150, 300, "300021", {}},
        {"a code on the code finder, Enter 1 s later", codeOfTwo, "300021", 150, 1000, "300021", {"300021"}},
        {"a code at a scanner's pace, Enter 1 s later", codeOfTwo, "300021", 5, 1000, "300021", {"300021"}},
        {"a description's first letter, Enter 0,3 s later", descriptionFinder, "Ξ", 150, 300, "ΞΥΣΤΡΑ", {}},
        {"a description's first letter, Enter 1 s later", descriptionFinder, "Ξ", 150, 1000, "ΞΥΣΤΡΑ", {"300014"}},
        {"letters in small case, Enter 1 s later", descriptionFinder, "ξυ", 250, 1000, "ΞΥΣΤΡΑ", {"300014"}},
        {"letters at a scanner's pace, Enter 1 s later", descriptionFinder, "ΞΥ", 5, 1000, "ΞΥΣΤΡΑ", {"300014"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const bool chooses = !c.lines.empty();
        int beeps = -1;
        QString shown;
        inFinder(
            c.opening,
            [&](QWidget* finder) {
                auto* list = finder->findChild<QListView*>("DBList1_0");
                ASSERT_TRUE(QTest::qWaitFor([&] { return finder->focusWidget() == list; }, 2000));
                ASSERT_EQ(list->currentIndex().row(), 0);
                QTest::qWait(kLookMs);
                const int before = BeepsSoFar();
                TypeThenEnter(finder, c.typed, c.paceMs, c.enterAfterMs);
                QTest::qWait(100);
                beeps = BeepsSoFar() - before;
                if (finder->isVisible())
                    shown = rowShownBy(finder);
            },
            [](QWidget*) {});
        EXPECT_EQ(beeps, chooses ? 0 : 1);
        if (!chooses) {
            EXPECT_TRUE(shown.trimmed().startsWith(c.rowShown)) << shown.toStdString();
        }
        EXPECT_EQ(gridCodes(), c.lines);
        w.reset();
    }
}

} // namespace
} // namespace kiostra::test
