// A close asked while the register prints the receipt: the real sales window, offscreen, under the
// main window as the menu opens it, on the SP300 emulator over a pty, which answers the receipt's
// close a second after it got it.
#include "SalesFixture.h"

#include "fiscal/Sp300Driver.h"
#include "platform/StoreFileSharing.h"
#include "sales/SalesWindow.h"
#include "shell/MainWindow.h"
#include "shell/CloseWaitNote.h"
#include "shell/Startup.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/ShownWindow.h"
#include "widgets/KeptKeys.h"
#include "widgets/QtMessages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

namespace kiostra::test {
namespace {

// As the window system hands a key over: to the window, which gives it to its focus widget.
void press(QWidget* window, int key)
{
    const QPointer<QWindow> handle = window->windowHandle();
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier);
    if (handle) // the key's action may have closed the window, and it is gone
        qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier);
}

// The close the window system delivers for the close box or Alt+F4.
void closeBox(QWidget* window)
{
    window->windowHandle()->close();
}

// Sees every event of the application first, and lets it go on.
class FilterOf : public QObject {
public:
    FilterOf(QObject* watched, std::function<void(QObject*, QEvent*)> see) : see_(std::move(see))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        see_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> see_;
};

class CloseWhilePrinting : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        useSp300On(reg.devicePath());
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) == sp300::Close) {
                printing = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        main.reset();
        unsetenv("KIOSTRA_COM1");
        SalesTest::TearDown();
    }
    // The main window with the sales window open, as its menu leaves it: the main window's child,
    // deleted when it closes. `ask` runs once the register has the receipt's close.
    void open(const std::function<void()>& ask)
    {
        main = std::make_unique<shell::MainWindow>(context, messages);
        main->setEndProgram([this] {
            ++ends;
            receiptOpenAtEnd = reg.receiptOpen;
            salesAliveAtEnd = !sales.isNull();
        });
        main->show();
        sales = new sales::SalesWindow(context, *salesMessages, main.get());
        sales->registerTiming.sp300LinePauseMs = 5;
        sales->registerTiming.sp300CloseMs = 3000;
        sales->paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
        ASSERT_TRUE(sales->load());
        sales->setAttribute(Qt::WA_DeleteOnClose);
        ASSERT_TRUE(ShownActive(sales));
        auto* poll = new QTimer(main.get());
        QObject::connect(poll, &QTimer::timeout, [this, poll, ask] {
            if (!printing.exchange(false))
                return;
            poll->stop();
            askedWhilePrinting = reg.receiptOpen;
            ask();
            // The close is asked: the windows stay for the receipt.
            salesShownAfterAsk = sales && sales->isVisible();
            mainShownAfterAsk = main->isVisible();
            endsAfterAsk = ends;
        });
        poll->start(5);
    }
    int64_t receipts() { return count("SELECT COUNT(*) FROM Timologio"); }

    Sp300Emulator reg;
    Messages* salesMessages = &messages; // the sales window's boxes
    std::atomic<bool> printing{false};
    std::unique_ptr<shell::MainWindow> main;
    QPointer<sales::SalesWindow> sales;
    int ends = 0;
    bool receiptOpenAtEnd = true, salesAliveAtEnd = false;
    bool askedWhilePrinting = false, salesShownAfterAsk = false, mainShownAfterAsk = false;
    int endsAfterAsk = -1;
};

// However the close is asked while the register prints, the receipt is told as printed, stored
// once, and the sales window closes, or the program ends, only after it.
TEST_F(CloseWhilePrinting, TheCloseWaitsForTheReceiptAndThenCloses)
{
    struct Case {
        const char* name;
        std::function<void()> ask;
        bool exits; // the program's exit, else the sales window's own close
    };
    const Case cases[] = {
        {"the sales window's close box", [this] { closeBox(sales); }, false},
        {"F12 on the sales window", [this] { press(sales, Qt::Key_F12); }, false},
        {"the main window's close box", [this] { closeBox(main.get()); }, true},
        {"F12 on the main window", [this] { press(main.get(), Qt::Key_F12); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        askedWhilePrinting = false;
        messages.shown.clear();
        const int64_t before = receipts();
        open(c.ask);
        sales->findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
        press(sales, Qt::Key_F10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return askedWhilePrinting && (!sales || !sales->issueRunning()); }, 10000));
        EXPECT_TRUE(salesShownAfterAsk);
        EXPECT_TRUE(mainShownAfterAsk);
        EXPECT_EQ(endsAfterAsk, 0);
        // The register's answer was read: no failure told, the receipt closed, stored once.
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        EXPECT_FALSE(reg.receiptOpen);
        EXPECT_EQ(receipts(), before + 1);
        if (c.exits) {
            EXPECT_EQ(ends, 1);
            EXPECT_FALSE(receiptOpenAtEnd);
            EXPECT_TRUE(salesAliveAtEnd);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sales || !sales->isVisible(); }, 2000));
            EXPECT_EQ(ends, 0);
        }
        main.reset();
    }
}

// F12 and then the main window's Ctrl+E (its exit), typed on the sales window in one burst while
// the register prints: after the print the sales window closes, and the exit runs on the window
// it left to.
TEST_F(CloseWhilePrinting, F12ThenCtrlETypedDuringThePrintAreBothCarriedOut)
{
    open([this] {
        const QPointer<QWindow> handle = sales->windowHandle();
        for (const auto& [key, modifiers, text] :
             {std::tuple{int(Qt::Key_F12), Qt::KeyboardModifiers(), QString()},
              std::tuple{int(Qt::Key_E), Qt::KeyboardModifiers(Qt::ControlModifier), QStringLiteral("\x05")}}) {
            qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text);
            qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text);
        }
    });
    sales->findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
    press(sales, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedWhilePrinting && (!sales || !sales->issueRunning()); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sales || !sales->isVisible(); }, 3000)) << "F12 was lost";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000)) << "Ctrl+E was lost";
    EXPECT_EQ(receipts(), 1);
    EXPECT_FALSE(reg.receiptOpen);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// Alt+F4 typed through a real X server while the register prints: the window manager, not the
// program, takes the key and asks the window to close.
TEST_F(CloseWhilePrinting, AltF4UnderAWindowManagerWaitsForTheReceipt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    // Where the window manager's close reaches the window, before any filter of the window.
    std::optional<bool> receiptOpenAtClose;
    FilterOf closeSeen(qApp, [&](QObject* watched, QEvent* event) {
        if (event->type() == QEvent::Close && watched == sales && !receiptOpenAtClose)
            receiptOpenAtClose = reg.receiptOpen.load();
    });
    open([] { QProcess::execute("xdotool", {"key", "alt+F4"}); });
    sales->findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
    press(sales, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sales || !sales->isVisible(); }, 10000))
        << "the window manager's close never closed the window";
    ASSERT_TRUE(receiptOpenAtClose.has_value());
    EXPECT_TRUE(*receiptOpenAtClose) << "the close came after the print: it proves nothing";
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
    EXPECT_FALSE(reg.receiptOpen);
    EXPECT_EQ(receipts(), 1);
}

// A scanner's code and its Enter, as the window system hands them to `window`.
void scanInto(QWidget* window, const char* code)
{
    const QPointer<QWindow> handle = window->windowHandle();
    for (const char* c = code; *c; ++c) {
        qt_handleKeyEvent(handle, QEvent::KeyPress, QTest::asciiToKey(*c), Qt::NoModifier, QString(QChar(*c)));
        qt_handleKeyEvent(handle, QEvent::KeyRelease, QTest::asciiToKey(*c), Qt::NoModifier, QString(QChar(*c)));
    }
    qt_handleKeyEvent(handle, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    if (handle)
        qt_handleKeyEvent(handle, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

// A scan that reaches a window with no place for it, or is kept for a window that then closes,
// or is typed while the program ends, is dropped with a sound; where it was kept for the closed
// window, the till says it was not taken.
TEST_F(CloseWhilePrinting, AScanWithNowhereToGoIsHeard)
{
    struct Case {
        const char* name;
        std::function<void()> ask;   // while the register prints
        std::function<void()> after; // once the print is over and the close or the end done
        bool told;                   // the till's sentence that what was typed was not taken
        int heard = 1;               // sounds of keys not taken
    };
    const Case cases[] = {
        {"typed into the main window, the sales window printing behind it",
         [this] {
             main->activateWindow();
             scanInto(main.get(), "5201");
         },
         {},
         false},
        {"F12 and a scan typed during the print: the scan reaches the main window",
         [this] {
             press(sales, Qt::Key_F12);
             scanInto(sales, "5201");
         },
         {},
         false},
        {"kept for the sales window that the window manager then closes",
         [this] {
             scanInto(sales, "5201");
             closeBox(sales);
         },
         {},
         true},
        {"typed into the sales window still on screen as the program ends", [this] { closeBox(main.get()); },
         [this] { scanInto(sales, "5201"); }, false},
        {"F12 kept for the sales window whose close the window manager had asked: the close carries it out",
         [this] {
             closeBox(sales);
             press(sales, Qt::Key_F12);
         },
         {},
         false,
         0},
        {"F12 and a scan kept for the sales window whose close the window manager had asked",
         [this] {
             closeBox(sales);
             press(sales, Qt::Key_F12);
             scanInto(sales, "5201");
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        askedWhilePrinting = false;
        messages.shown.clear();
        int beeps = -1;
        const int64_t before = receipts();
        open([&] {
            beeps = BeepsSoFar();
            c.ask();
        });
        QString told;
        auto* tell = new QTimer(main.get());
        QObject::connect(tell, &QTimer::timeout, [&told] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                told = box->text();
                box->done(0);
            }
        });
        tell->start(20);
        sales->findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
        press(sales, Qt::Key_F10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return askedWhilePrinting && (!sales || !sales->issueRunning()); }, 10000));
        QTest::qWait(300);
        if (c.after)
            c.after();
        QTest::qWait(300);
        EXPECT_EQ(BeepsSoFar(), beeps + c.heard);
        EXPECT_EQ(told.toStdString(), c.told ? kTypedMeanwhileNotKept : "");
        if (sales) {
            EXPECT_TRUE(GridCodes(sales->findChild<QTableWidget*>("Grid1_0")).empty());
        }
        EXPECT_EQ(receipts(), before + 1);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        main.reset();
    }
}

// A letter typed by mistake into the main window, which has no place for it, is dropped with a
// sound; F12 typed after it, however soon, is the program's exit and no end of a code.
TEST_F(CloseWhilePrinting, F12AfterALetterTypedByMistakeIntoTheMainWindowEndsTheProgram)
{
    struct Case {
        const char* name;
        QString typed;
        int pauseMs; // before F12
    };
    const Case cases[] = {
        {"a letter, F12 0,6 s later", "a", 600},
        {"a digit, F12 0,2 s later", "7", 200},
        {"two letters, F12 0,6 s later", "ab", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        main = std::make_unique<shell::MainWindow>(context, messages);
        main->setEndProgram([this] { ++ends; });
        main->show();
        ASSERT_TRUE(ShownActive(main.get()));
        const int beeps = BeepsSoFar();
        HandOverAtPace(main.get(), TypedKeys(c.typed), std::vector<int>(c.typed.size(), 80));
        QTest::qWait(c.pauseMs);
        press(main.get(), Qt::Key_F12);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 3000)) << "F12 was dropped";
        EXPECT_EQ(BeepsSoFar(), beeps + 1);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        main.reset();
    }
}

// The program's end asked by a signal (a logout, a shutdown) while the register's question or the
// word on a receipt that did not print is up answers neither and closes neither: they stay for the
// cashier, and the program ends once the cashier has answered. The sale's own message is no talk
// with the register: the end closes it and goes on.
TEST_F(CloseWhilePrinting, ASignalLeavesTheRegistersQuestionAndTheReceiptsWordToTheCashier)
{
    struct Case {
        const char* name;
        std::function<void()> arrange; // the register's part
        const char* code;              // typed into the first line; "" none
        const char* shows;             // a piece of the box's text
        int signalAfterMs;             // from the box's showing
        uint8_t lastSent;              // the register's last request as the program ends
        bool endWaits;                 // for the cashier's answer
    };
    const Case cases[] = {
        {"the SP300's off-line question", [this] { reg.offLineChecks = 1; }, "A1", "OFF Line", 0, sp300::Close, true},
        {"the word on a receipt that did not print",
         [this] {
             reg.script = [](const std::string& f, int) {
                 return Sp300Emulator::command(f) == sp300::Open ? std::optional(reply(std::string("\x15\x23", 2)))
                                                                 : std::nullopt;
             };
         },
         "A1", "δεν τυπώθηκε", 500, sp300::Open, true},
        {"the sale's own message, an issue without lines", [] {}, "", "Δεν υπάρχουν είδη προς τιμολόγηση", 500,
         sp300::Status, false},
    };
    shell::endAsTheProgramHoweverAsked();
    QtMessages boxes;
    salesMessages = &boxes;
    int64_t stored = receipts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        storefile::processEnding() = false; // each case plays the program's end
        c.arrange();
        open([] {});
        QPointer<QMessageBox> box;
        bool showed = false, upAfterTheSignal = false;
        int endsBeforeTheAnswer = -1;
        std::vector<QString> later; // boxes after the answer, each closed
        auto* look = new QTimer(main.get());
        QObject::connect(look, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!shown || shown == box)
                return;
            if (box || !shown->text().contains(QString::fromUtf8(c.shows))) {
                later.push_back(shown->text());
                shown->close();
                return;
            }
            box = shown;
            showed = true;
            QTimer::singleShot(c.signalAfterMs, main.get(), [] { std::raise(SIGTERM); });
            // Long past the end's own pace (a box closed every 100 ms); then the cashier answers.
            QTimer::singleShot(c.signalAfterMs + 1500, main.get(), [&] {
                upAfterTheSignal = box && box->isVisible() && QApplication::activeModalWidget() == box;
                endsBeforeTheAnswer = ends;
                if (box)
                    box->defaultButton()->click();
            });
        });
        look->start(10);
        sales->findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText(QString::fromUtf8(c.code));
        press(sales, Qt::Key_F10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1 && endsBeforeTheAnswer >= 0; }, 20000))
            << "the program did not end";
        EXPECT_TRUE(showed) << "the box never showed";
        EXPECT_EQ(upAfterTheSignal, c.endWaits) << (c.endWaits ? "the end closed the box" : "the box held the end");
        EXPECT_EQ(endsBeforeTheAnswer, c.endWaits ? 0 : 1)
            << (c.endWaits ? "the program ended before the cashier answered" : "the program waited for an answer");
        EXPECT_TRUE(later.empty()) << later.front().toStdString();
        EXPECT_FALSE(receiptOpenAtEnd);
        EXPECT_EQ(Sp300Emulator::command(reg.requests().back()), c.lastSent);
        stored += *c.code ? 1 : 0;
        EXPECT_EQ(receipts(), stored);
        main.reset();
    }
}

// The windows' ids in the window manager's stacking order, bottom first, as xprop tells it.
std::vector<WId> stackingOrder()
{
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    xprop.waitForFinished(10000);
    const QString said = QString::fromLatin1(xprop.readAllStandardOutput());
    std::vector<WId> ids;
    for (const QString& part : said.mid(said.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(WId(part.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

// A till ended while another account's copy of the store holds its close back: its windows leave
// the screen as it ends, so that none looks alive or is handed the keyboard; its note of the wait is
// a plain window of its own at its sales window's place, opened below another till's window (never
// over it, never always on top) and stays below it when that till is brought forward; a scan typed
// into its sales window meanwhile is heard, and so is a key typed after a click on the note, which
// the note then takes instead of another till.
TEST_F(CloseWhilePrinting, ATillEndedDuringAnotherAccountsCopyWaitsOffTheScreenAndIsHeard)
{
    const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    const std::filesystem::path store = install.programDir() / "1234.mdb";
    shell::showCloseWaits();
    open([] {});
    // On a real screen, another till's window: another program's, on the same screen.
    QProcess other;
    WId otherId = 0;
    if (xcb) {
        other.start("xmessage", {"-title", "another till", "-geometry", "500x300+40+40", "another till"});
        ASSERT_TRUE(other.waitForStarted(10000));
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--name", "another till"});
        ASSERT_TRUE(search.waitForFinished(20000));
        otherId = WId(search.readAllStandardOutput().split('\n').value(0).trimmed().toULongLong());
        ASSERT_NE(otherId, 0u) << "the other till's window never showed";
    }
    const auto endOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished(10000);
    });

    // Another account's copy: a read lock on the fold byte, from a process of its own.
    int held[2], letGo[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    const pid_t look = ::fork();
    if (look == 0) {
        const int fd = ::open(store.c_str(), O_RDONLY);
        struct flock byte {};
        byte.l_type = F_RDLCK;
        byte.l_whence = SEEK_SET;
        byte.l_start = storefile::kFoldByte;
        byte.l_len = 1;
        const char sign = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &byte) == 0 ? 'h' : 'e';
        (void)!::write(held[1], &sign, 1);
        ::close(letGo[1]);
        char go;
        (void)!::read(letGo[0], &go, 1); // until the test's end of the pipe closes
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(letGo[0]);
    char sign = 0;
    ASSERT_EQ(::read(held[0], &sign, 1), 1);
    ASSERT_EQ(sign, 'h');
    // A write of the till that the copy holds back in the log: the till's last close must wait.
    db->execute("UPDATE aa_auto SET eidos = eidos + 1");
    ASSERT_GT(std::filesystem::file_size(store.string() + "-wal"), 0u);
    db.reset();

    struct {
        bool salesShown = true, mainShown = true, onTop = true, openedUnderOther = false;
        QPoint place;
        int beeps = 0, beepsAfterClick = 0;
        bool otherAboveNote = false, focusOurs = true, clickedKeyboardOurs = false;
    } seen;
    const QRect salesPlace = sales->frameGeometry();
    const std::function<void(const std::string&)> note = storefile::closeWaitNote();
    int calls = 0, beepsBefore = 0, typedAt = 0;
    storefile::closeWaitNote() = [&](const std::string& text) {
        note(text);
        if (text.empty())
            return;
        ++calls;
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CloseWait")
                shown = w;
        if (calls == 1) {
            seen.salesShown = sales && sales->isVisible();
            seen.mainShown = main && main->isVisible();
            if (shown) {
                seen.onTop = shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                seen.place = shown->frameGeometry().topLeft();
            }
            if (xcb && shown) {
                const std::vector<WId> order = stackingOrder();
                const auto at = [&](WId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
                seen.openedUnderOther = at(otherId) < long(order.size()) && at(otherId) > at(shown->winId());
            } else {
                seen.openedUnderOther = true; // offscreen: no other program
            }
            beepsBefore = BeepsSoFar();
            if (sales)
                scanInto(sales, "5202");
        } else if (calls == 3 && xcb) {
            // The other till's cashier brings its window forward.
            QProcess::execute("xdotool", {"windowactivate", QString::number(otherId)});
        } else if (calls == 8) {
            seen.beeps = BeepsSoFar() - beepsBefore;
            if (xcb && shown) {
                const std::vector<WId> order = stackingOrder();
                const auto at = [&](WId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
                seen.otherAboveNote = at(otherId) < long(order.size()) && at(otherId) > at(shown->winId());
                QProcess focus;
                focus.start("xdotool", {"getwindowfocus"});
                focus.waitForFinished(10000);
                const WId focused = WId(focus.readAllStandardOutput().trimmed().toULongLong());
                seen.focusOurs = focused == shown->winId() || (sales && focused == sales->winId()) ||
                    (main && focused == main->winId());
            } else { // offscreen: no window manager, no other program, and what shows is made active
                seen.otherAboveNote = true;
                seen.focusOurs = false;
            }
            if (!xcb) {
                ::close(letGo[1]); // the copy ends
                letGo[1] = -1;
            }
        } else if (calls == 9 && xcb && shown) {
            // The cashier clicks the note, then types a key once the window manager gave it the
            // keyboard: a loaded machine gives it seconds later.
            QProcess::execute(
                "xdotool",
                {"mousemove", "--sync", "--window", QString::number(shown->winId()), "20", "20", "click", "1"});
            beepsBefore = BeepsSoFar();
        } else if (calls > 9 && xcb && typedAt == 0) {
            QProcess focus;
            focus.start("xdotool", {"getwindowfocus"});
            focus.waitForFinished(10000);
            seen.clickedKeyboardOurs =
                shown && WId(focus.readAllStandardOutput().trimmed().toULongLong()) == shown->winId();
            if (seen.clickedKeyboardOurs) {
                QProcess::execute("xdotool", {"key", "a"});
                typedAt = calls;
            } else if (calls >= 9 + 100) {
                typedAt = -1; // never: the check below says so
            }
        } else if (typedAt != 0 && xcb && letGo[1] >= 0) {
            seen.beepsAfterClick = BeepsSoFar() - beepsBefore;
            if (typedAt > 0 && seen.beepsAfterClick == 0 && calls < typedAt + 100)
                return;
            ::close(letGo[1]); // the copy ends
            letGo[1] = -1;
        }
    };
    closeBox(main.get()); // the program's end, as its close box asks it
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 10000));
    main.reset(); // the windows go: the sales window's connection, the process's last, waits for the copy
    if (letGo[1] >= 0)
        ::close(letGo[1]);
    ::waitpid(look, nullptr, 0);
    ::close(held[0]);
    storefile::closeWaitNote() = note;

    EXPECT_GE(calls, xcb ? 11 : 8) << "the close did not wait for the copy";
    EXPECT_FALSE(seen.salesShown) << "the sales window stayed on screen during the wait";
    EXPECT_FALSE(seen.mainShown) << "the main window stayed on screen during the wait";
    EXPECT_FALSE(seen.onTop) << "the note stays above every window";
    // Where a window manager frames it is its own (a title bar's height or so).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint own(std::clamp(salesPlace.x(), area.left(), area.right()),
                     std::clamp(salesPlace.y(), area.top(), area.bottom()));
    EXPECT_LE((seen.place - own).manhattanLength(), 40)
        << "the note is at " << seen.place.x() << "," << seen.place.y() << ", not at the till's own window's place "
        << own.x() << "," << own.y();
    EXPECT_TRUE(seen.openedUnderOther) << "the note opened over the other till's window";
    EXPECT_GT(seen.beeps, 0) << "the scan typed during the wait was lost in silence";
    EXPECT_TRUE(seen.otherAboveNote) << "the note stayed above the other till's window";
    EXPECT_FALSE(seen.focusOurs) << "a window of the ending till has the keyboard";
    if (xcb) {
        EXPECT_TRUE(seen.clickedKeyboardOurs) << "the note clicked did not take the keyboard";
        EXPECT_GT(seen.beepsAfterClick, 0) << "the key typed after a click on the note was not heard";
    }
    db = Database::open(store);
}

} // namespace
} // namespace kiostra::test
