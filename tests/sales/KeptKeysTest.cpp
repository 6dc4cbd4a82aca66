// Keys typed while the sales window waits on the register for the receipt's close: the real
// window, offscreen, on the SP300 emulator over a pty, the keys handed over as the window system
// hands them (to the window, which passes them to its focus widget or takes them itself).
#include "TypedWhilePrinting.h"

#include "fiscal/Sp300Driver.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesWindow.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/PendingKeys.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/ShownWindow.h"
#include "widgets/KeptKeys.h"
#include "widgets/KeyJudge.h"
#include "widgets/QtMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <thread>
#include <utility>

namespace kiostra::test {
namespace {

// Scans typed while the register prints the receipt are the next receipt's lines, in the order
// typed and before a scan typed once the form is back.
TEST_F(TypedWhilePrinting, ScansTypedWhileTheRegisterPrintsAreTheNextReceiptsLines)
{
    struct Case {
        const char* name;
        Keys whilePrinting;
        QStringList afterwards; // scanned as the form comes back
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one scan", scan("5201"), {}, {"A1"}},
        {"two scans and one after", scan("5203") + scan("5201"), {"E5"}, {"C3", "A1", "E5"}},
    };
    open(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = receipts().size();
        whilePrinting = {c.whilePrinting};
        PendingKeys after(w.get(), c.afterwards);
        after.whenSwitchedOn();
        issueFirstReceipt();
        ASSERT_EQ(receipts().size(), before + 1);
        EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"E5"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return gridCodes().size() >= c.lines.size(); }, 3000));
        QTest::qWait(50);
        EXPECT_EQ(gridCodes(), c.lines);
        EXPECT_EQ(grid->currentRow(), int(c.lines.size()) + 1);
        EXPECT_EQ(grid->currentColumn(), 1);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        // Issued in turn, the next receipt holds them.
        whilePrinting.clear();
        prompts = 0;
        w->issueAction();
        ASSERT_EQ(receipts().size(), before + 2);
        EXPECT_EQ(storedCodes(receipts().back()), c.lines);
        EXPECT_TRUE(gridCodes().empty());
    }
}

// A whole sale typed while the register prints the one before: two scans, F10 and a card payment
// by its keys. Both receipts are stored and printed with their own lines and payments.
TEST_F(TypedWhilePrinting, AWholeSaleTypedWhileTheRegisterPrintsIsIssuedWithItsOwnLinesAndPayment)
{
    open(messages);
    whilePrinting = {scan("5201") + scan("5203") + f10 + alt2 + enter};
    issueFirstReceipt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == 2 && !w->issueRunning(); }, 10000));
    QTest::qWait(50);
    const auto stored = receipts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(storedCodes(stored[0]), std::vector<std::string>{"E5"});
    EXPECT_EQ(storedCodes(stored[1]), (std::vector<std::string>{"A1", "C3"}));
    EXPECT_EQ(count("SELECT Ejoflhsh FROM Timologio WHERE AA = ?", {stored[0]}), 0);
    EXPECT_EQ(count("SELECT Ejoflhsh FROM Timologio WHERE AA = ?", {stored[1]}), 2);
    const auto p = printed();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].lines, 1);
    EXPECT_EQ(p[0].payment, 0);
    EXPECT_EQ(p[1].lines, 2);
    EXPECT_EQ(p[1].payment, 5);
    EXPECT_TRUE(gridCodes().empty());
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// On a real X server under a window manager, typed by xdotool while the register prints: the
// keys come through the X server's queue, and the payment dialog has the keyboard only once the
// window manager gives it.
TEST_F(TypedWhilePrinting, AWholeSaleTypedThroughTheXServerWhileTheRegisterPrints)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    throughX = true;
    // The payment dialog, should its keys never reach it, is closed and the check fails saying why.
    ModalWatch unanswered(10000);
    open(messages);
    w->registerTiming.sp300CloseMs = kKeysThroughXMs + 10000;
    whilePrinting = {scan("5201") + scan("5203") + f10 + alt2 + enter};
    keysIn = false;
    issueFirstReceipt();
    EXPECT_TRUE(keysIn) << "the program read " << keysRead.released << " of the " << keysTyped
                        << " key releases typed through the X server in " << kKeysThroughXMs / 1000 << " s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == 2 && !w->issueRunning(); }, 20000))
        << receipts().size() << " receipts stored";
    QTest::qWait(100);
    const auto stored = receipts();
    EXPECT_EQ(storedCodes(stored[0]), std::vector<std::string>{"E5"});
    EXPECT_EQ(storedCodes(stored[1]), (std::vector<std::string>{"A1", "C3"}));
    EXPECT_EQ(count("SELECT Ejoflhsh FROM Timologio WHERE AA = ?", {stored[1]}), 2);
    EXPECT_TRUE(gridCodes().empty());
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// The register does not answer the close: the keys typed meanwhile answer none of its messages
// and change nothing on the screen; they are dropped, and the message says so.
TEST_F(TypedWhilePrinting, KeysTypedWhenTheRegisterDoesNotAnswerAreDroppedAndTheMessageSaysSo)
{
    Boxes boxes;
    open(boxes);
    w->registerTiming.sp300CloseMs = 1000;
    closeAnswered = false;
    whilePrinting = {scan("5201") + enter + f10 + enter};
    issueFirstReceipt();
    QTest::qWait(300);
    ASSERT_FALSE(boxes.recorded.shown.empty());
    EXPECT_EQ(boxes.recorded.shown.front().text,
              std::string("Σφάλμα κατά την  επικοινωνία με την ταμειακή\r") + kTypedMeanwhileNotKept);
    EXPECT_EQ(boxes.leftOpen, int(boxes.recorded.shown.size())); // no key answered a box
    EXPECT_EQ(receipts().size(), 1u);                            // stored before it was printed
    EXPECT_TRUE(gridCodes().empty());
    EXPECT_EQ(prompts, 1);
}

// Typed text, each character a key.
Keys typed(const char* text)
{
    Keys keys;
    for (const char* c = text; *c; ++c)
        keys.push_back({QTest::asciiToKey(*c), Qt::NoModifier, QString(QChar(*c))});
    return keys;
}

// An F10 pressed again while the register prints is the printed receipt's: the next receipt,
// empty when it comes, opens no payment, and the scan after it is its first line.
TEST_F(TypedWhilePrinting, ASecondF10TypedWhileTheRegisterPrintsOpensNoPaymentForTheEmptyNextReceipt)
{
    open(messages);
    const int beeps = BeepsSoFar();
    QTimer noPrompt;
    QObject::connect(&noPrompt, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a payment prompt opened for the empty receipt";
            dialog->reject();
        }
    });
    noPrompt.start(50);
    whilePrinting = {f10 + scan("5201")};
    issueFirstReceipt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridCodes().size() == 1; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(gridCodes(), std::vector<std::string>{"A1"});
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(receipts().size(), 1u);
    EXPECT_EQ(BeepsSoFar(), beeps + 1);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// Runs `act` once a message box is up, from whatever loop waits then (the issue's, a dialog's).
void whenMessageUp(QObject* owner, std::function<void(QMessageBox*)> act)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QMessageBox* box = messageUp()) {
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start(10);
}

// A key handed over and raising a message (a wrong amount given in the payment dialog): the keys
// after it are not the message's answer. They are dropped with a sound, and the message says so.
// (The amount is two characters: more, ended by Enter at once, would be a scan the box takes out.)
TEST_F(TypedWhilePrinting, AMessageRaisedByAKeptKeyDropsTheKeysAfterIt)
{
    OpenBoxes boxes;
    open(boxes);
    const int beeps = BeepsSoFar();
    QString shown;
    bool stayed = false;
    int beepsThen = 0;
    whenMessageUp(w.get(), [&](QMessageBox* box) {
        shown = box->text();
        beepsThen = BeepsSoFar();
        QTimer::singleShot(500, box, [&, box] {
            stayed = messageUp() == box;
            box->done(0);
            // The payment dialog is still there, as the wrong amount left it.
            QTimer::singleShot(100, w.get(), [] {
                if (auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        });
    });
    whilePrinting = {scan("5201") + f10 + typed("aa") + enter + enter + scan("5203")};
    issueFirstReceipt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stayed && !QApplication::activeModalWidget(); }, 8000));
    QTest::qWait(100);
    EXPECT_EQ(shown.toStdString(), std::string("Δεν έχουν δωθεί σωστές τιμές\r") + kTypedMeanwhileNotKept);
    EXPECT_TRUE(stayed);
    EXPECT_GT(beepsThen, beeps);
    EXPECT_EQ(receipts().size(), 1u);
    EXPECT_EQ(gridCodes(), std::vector<std::string>{"A1"});
}

// The register does not answer: a scan typed while its message is up answers nothing and is
// dropped with a sound, and the message says so; the cashier's own Enter a moment later answers it.
TEST_F(TypedWhilePrinting, AScanTypedOverAMessageLeavesItUpAndADeliberateEnterAnswersIt)
{
    OpenBoxes boxes;
    open(boxes);
    w->registerTiming.sp300CloseMs = 1000;
    closeAnswered = false;
    bool stayed = false, soundOfTheScan = false, toldInIt = false;
    qint64 answeredAfterEnterMs = -1;
    QElapsedTimer sinceEnter;
    whenMessageUp(w.get(), [&](QMessageBox* box) {
        QObject::connect(box, &QDialog::finished, [&] {
            if (sinceEnter.isValid())
                answeredAfterEnterMs = sinceEnter.elapsed();
            // The register's further messages, answered as the cashier reads them.
            auto* others = new QTimer(w.get());
            QObject::connect(others, &QTimer::timeout, [others] {
                if (QMessageBox* next = messageUp())
                    next->done(0);
                else if (!QApplication::activeModalWidget())
                    others->deleteLater();
            });
            others->start(400);
        });
        QTimer::singleShot(100, box, [&, box] {
            const int beeps = BeepsSoFar();
            typeInto(box, scan("5201"));
            QTimer::singleShot(300, box, [&, box, beeps] {
                stayed = messageUp() == box;
                soundOfTheScan = BeepsSoFar() > beeps;
                toldInIt = box->text().endsWith(QString::fromUtf8(kTypedMeanwhileNotKept));
                QTimer::singleShot(700, box, [&, box] {
                    sinceEnter.start();
                    typeInto(box, enter);
                });
            });
        });
    });
    issueFirstReceipt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->issueRunning() && !QApplication::activeModalWidget(); }, 8000));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(soundOfTheScan);
    EXPECT_TRUE(toldInIt) << "the message did not say that the scan was not taken";
    EXPECT_GE(answeredAfterEnterMs, 0);
    EXPECT_LT(answeredAfterEnterMs, 1000);
    EXPECT_TRUE(gridCodes().empty());
    EXPECT_EQ(receipts().size(), 1u);
}

// At the idle window the payment dialog F10 opens blocks the sales window at once, yet the
// window system hands the keys typed right after F10 to the sales window until the window
// manager gives the dialog the keyboard: they are the dialog's. Alt+2 and Enter pay by card.
TEST_F(TypedWhilePrinting, KeysTypedRightAfterF10ReachThePaymentDialogBeforeItHasTheKeyboard)
{
    open(messages);
    typeInto(w.get(), scan("E5"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return cell(1, 2) == "ΒΙΒΛΙΟ"; }, 2000));
    prompts = 1; // the real payment dialog
    // Handed to the sales window as the dialog shows, before anything else runs.
    const QueueAtShow atShow(w.get(), isPaymentDialog, alt2 + enter);
    // Left without its keys, the dialog would wait for ever.
    QTimer::singleShot(4000, w.get(), [] {
        if (auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    typeInto(w.get(), f10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == 1 && !w->issueRunning(); }, 5000));
    EXPECT_EQ(count("SELECT Ejoflhsh FROM Timologio WHERE AA = ?", {receipts().back()}), 2);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// The same through a real X server: F10, Alt+2 and Enter typed at once come to the sales window,
// and the window manager gives the payment dialog the keyboard only after them.
TEST_F(TypedWhilePrinting, ACardPaymentTypedRightAfterF10ThroughTheXServer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    open(messages);
    typeInto(w.get(), scan("E5"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return cell(1, 2) == "ΒΙΒΛΙΟ"; }, 2000));
    prompts = 1; // the real payment dialog
    QTimer::singleShot(8000, w.get(), [] {
        if (auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    int releases = 0;
    ASSERT_TRUE(typeThroughX(w.get(), f10 + alt2 + enter, releases));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == 1 && !w->issueRunning(); }, 10000));
    EXPECT_EQ(count("SELECT Ejoflhsh FROM Timologio WHERE AA = ?", {receipts().back()}), 2);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// A scan kept while the register prints is the next receipt's, though the cashier brought another
// window forward before the print ended: the keys stay the window's they were typed into.
TEST_F(TypedWhilePrinting, AScanKeptWhileAnotherWindowIsBroughtForwardIsTheNextReceiptsLine)
{
    const bool x = QGuiApplication::platformName() == QLatin1String("xcb");
    throughX = x;
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.resize(300, 200);
    open(messages);
    if (x)
        w->registerTiming.sp300CloseMs = kKeysThroughXMs + 10000;
    whilePrinting = {scan("5201")};
    afterTyping = [&other] {
        other.show();
        other.activateWindow();
    };
    keysIn = !x;
    issueFirstReceipt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 5000)) << "the other window never came forward";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gridCodes().empty(); }, 3000)) << "the scan was lost";
    QTest::qWait(100);
    EXPECT_EQ(gridCodes(), std::vector<std::string>{"A1"});
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
    // Issued in turn, the next receipt holds it.
    prompts = 0;
    w->issueAction();
    ASSERT_EQ(receipts().size(), 2u);
    EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"A1"});
}

// Keys handed to a window one by one, each `gapMs` after the one before (a pause of `thenMs` before
// the keys after `pauseAt`), pressed and released, or held down (the window system's repeats).
class PacedKeys : public QObject {
public:
    PacedKeys(QWidget* window, Keys keys, int gapMs, bool held = false, size_t pauseAt = 0, int thenMs = 0)
            : window_(window), keys_(std::move(keys)), gapMs_(gapMs), held_(held), pauseAt_(pauseAt), thenMs_(thenMs)
    {
        next();
    }
    bool done() const { return next_ >= keys_.size(); }

private:
    void next()
    {
        if (done() || !window_)
            return;
        const Key& k = keys_[next_];
        QWindow* handle = window_->windowHandle();
        qt_handleKeyEvent(handle, QEvent::KeyPress, k.code, k.modifiers, k.text, held_);
        qt_handleKeyEvent(handle, QEvent::KeyRelease, k.code, k.modifiers, k.text, held_);
        ++next_;
        QTimer::singleShot(next_ == pauseAt_ ? thenMs_ : gapMs_, this, [this] { next(); });
    }
    QPointer<QWidget> window_;
    Keys keys_;
    int gapMs_;
    bool held_;
    size_t pauseAt_;
    int thenMs_;
    size_t next_ = 0;
};

Keys times(const Keys& keys, int n)
{
    Keys out;
    for (int i = 0; i < n; ++i)
        out = out + keys;
    return out;
}

// Over a message, once it could be read: a code typed at a slow scanner's or a hand's pace, a held
// Enter, two scans in a row. None answers it; each run of keys is heard; a deliberate Enter then
// answers it at once.
TEST_F(TypedWhilePrinting, KeysNotPressedForAMessageLeaveItUpAndEachDroppedRunIsHeard)
{
    struct Case {
        const char* name;
        Keys keys;
        int gapMs;
        bool held;
        size_t pauseAt; // two runs: the second after a pause
        int sounds;
    };
    const Case cases[] = {
        {"a code at 50 ms a key", scan("5201"), 50, false, 0, 1},
        {"a code at 80 ms a key", scan("5201"), 80, false, 0, 1},
        {"a held Enter", times(enter, 40), 33, true, 0, 1},
        {"two scans in a row", scan("5201") + scan("5203"), 5, false, 5, 2},
    };
    open(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayed = false;
        int sounds = -1;
        qint64 answeredAfterEnterMs = -1;
        QElapsedTimer sinceEnter;
        std::unique_ptr<PacedKeys> typing;
        whenMessageUp(w.get(), [&](QMessageBox* box) {
            QObject::connect(box, &QDialog::finished, [&] {
                if (sinceEnter.isValid())
                    answeredAfterEnterMs = sinceEnter.elapsed();
            });
            // Read first: a key within the first moments would be dropped whatever it is.
            QTimer::singleShot(600, box, [&, box] {
                const int beeps = BeepsSoFar();
                typing = std::make_unique<PacedKeys>(box, c.keys, c.gapMs, c.held, c.pauseAt, 300);
                auto* watch = new QTimer(box);
                QObject::connect(watch, &QTimer::timeout, [&, box, watch, beeps] {
                    if (!typing->done())
                        return;
                    watch->stop();
                    QTimer::singleShot(300, box, [&, box, beeps] {
                        stayed = messageUp() == box;
                        sounds = BeepsSoFar() - beeps;
                        QTimer::singleShot(1100, box, [&, box] {
                            sinceEnter.start();
                            typeInto(box, enter);
                        });
                    });
                });
                watch->start(20);
            });
        });
        QObject watchdog; // a box left up is closed; the timer goes with the case
        QTimer::singleShot(15000, &watchdog, [] {
            if (QMessageBox* box = messageUp())
                box->done(0);
        });
        QtMessages().show("Σφάλμα κατά την  επικοινωνία με την ταμειακή", "Προσοχή", MsgIcon::Critical);
        EXPECT_TRUE(stayed) << "a key not pressed for the message answered it";
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_GE(answeredAfterEnterMs, 0);
        EXPECT_LT(answeredAfterEnterMs, 1000);
        EXPECT_TRUE(gridCodes().empty());
        typing.reset();
    }
}

// A mistyped key opens a window with no place for a code: the scan typed right after it is dropped
// with a sound, nothing of it typed there, and the window stays for the cashier.
TEST_F(TypedWhilePrinting, AScanIntoAWindowWithNoPlaceForItIsDroppedWithASound)
{
    struct Case {
        const char* name;
        Keys opens;
        const char* window;  // its object name
        const char* dateBox; // the box the scan would land in, if any
    };
    const Case cases[] = {
        {"the drawer", alt8, "Xrhma", nullptr},
        {"the search of old documents", {}, nullptr, "Text1_0"},
    };
    open(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int beeps = BeepsSoFar();
        QWidget* shown = nullptr; // gone once closed: only its name is read then
        QString shownName, dateBefore, dateAfter;
        bool stillUp = false;
        auto* poll = new QTimer(w.get());
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (!shown) {
                shown = modal;
                shownName = modal->objectName();
                if (c.dateBox)
                    if (auto* box = modal->findChild<QLineEdit*>(c.dateBox))
                        dateBefore = box->text();
                // The cashier, not looking, scans the next item once the window is up.
                QTimer::singleShot(600, modal, [modal] { queueFor(modal, scan("5201")); });
                // Checked once the scan has long been handed over.
                QTimer::singleShot(1500, modal, [&, modal] {
                    stillUp = modal->isVisible();
                    if (c.dateBox)
                        if (auto* box = modal->findChild<QLineEdit*>(c.dateBox))
                            dateAfter = box->text();
                    modal->hide();
                    poll->deleteLater();
                });
            }
        });
        poll->start(10);
        if (c.opens.empty()) {
            // The search's own mnemonic is a Greek letter's neighbour: its button, as a click opens it.
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->text().startsWith(QStringLiteral("&A")))
                    QTimer::singleShot(0, b, [b] { b->click(); });
        } else {
            queueFor(w.get(), c.opens);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 8000));
        if (c.window) {
            EXPECT_EQ(shownName.toStdString(), c.window);
        }
        EXPECT_TRUE(stillUp) << "the scan's Enter closed the window";
        EXPECT_EQ(dateAfter, dateBefore);
        EXPECT_EQ(BeepsSoFar(), beeps + 1);
        EXPECT_TRUE(gridCodes().empty());
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
    }
}

// Esc typed to leave the payment prompt as it shows, then a scan: the prompt goes, and the scan is
// the receipt's next line, whole.
TEST_F(TypedWhilePrinting, EscapeThenAScanAsThePaymentPromptShowsLandsTheLineWhole)
{
    open(messages);
    typeInto(w.get(), scan("E5"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return cell(1, 2) == "ΒΙΒΛΙΟ"; }, 2000));
    prompts = 1; // the real payment dialog
    const QueueAtShow atShow(w.get(), isPaymentDialog, escape + scan("5201"));
    QTimer::singleShot(4000, w.get(), [] {
        if (auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    typeInto(w.get(), f10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridCodes().size() == 2; }, 5000)) << gridCodes().size() << " lines";
    QTest::qWait(100);
    EXPECT_EQ(gridCodes(), (std::vector<std::string>{"E5", "A1"}));
    EXPECT_EQ(cell(2, 2).toStdString(), "ΤΕΤΡΑΔΙΟ") << "the line was not looked up";
    EXPECT_TRUE(receipts().empty());
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// Esc typed to leave the code finder as it shows, then a scan: the finder goes, and the scan is the
// line the finder was opened for, whole.
TEST_F(TypedWhilePrinting, EscapeThenAScanAsTheCodeFinderShowsLandsTheLineWhole)
{
    realFinders = true;
    open(messages);
    const QueueAtShow atShow(
        w.get(), [](QObject* o) { return o->objectName() == QLatin1String("EyrethrioEidvnTimologioy"); },
        escape + scan("5203"));
    QTimer::singleShot(4000, w.get(), [] {
        if (QWidget* finder = QApplication::activeModalWidget())
            finder->hide();
    });
    typeInto(w.get(), scan("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gridCodes().empty(); }, 5000)) << "the scan was lost";
    QTest::qWait(100);
    EXPECT_EQ(gridCodes(), std::vector<std::string>{"C3"});
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// The code finder closed by Enter: until the window manager gives the sales window the keyboard
// back, the window system hands the next scan to the finder's window, now hidden. The scan is the
// receipt's next line, not a key of the closed finder's list.
TEST_F(TypedWhilePrinting, AScanHandedToTheClosedCodeFinderIsTheReceiptsNextLine)
{
    realFinders = true;
    open(messages);
    bool chosen = false;
    auto* poll = new QTimer(w.get());
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        QWidget* finder = QApplication::activeModalWidget();
        if (!finder || !finder->isVisible() || !finder->isActiveWindow())
            return;
        poll->stop();
        QTimer::singleShot(300, finder, [&, finder] {
            typeInto(finder, enter); // the highlighted line, chosen by the cashier
            chosen = !finder->isVisible();
            queueFor(finder, scan("5203")); // in the window system's queue, as the finder goes
        });
    });
    poll->start(10);
    typeInto(w.get(), scan("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridCodes().size() == 2; }, 5000)) << gridCodes().size() << " lines";
    QTest::qWait(100);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(gridCodes(), (std::vector<std::string>{"A1", "C3"}));
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// How a key held down reaches the program once the window system repeats it: as Qt flags the
// repeats, or as the X server sends them when Qt misses the flag (presses alone, or each repeat a
// release and a press at one time, read apart), or through a real X server, held by xdotool.
enum class Repeats { Flagged, PressesAlone, ReleaseAndPressAtOnce, ThroughX };

// Once started, closes a message no key answered when its time is up, and the check fails.
class MessageWatchdog : public QTimer {
public:
    MessageWatchdog()
    {
        setSingleShot(true);
        connect(this, &QTimer::timeout, [] {
            if (QMessageBox* box = messageUp())
                box->done(0);
        });
    }
};

class HeldKey : public QObject {
public:
    HeldKey(const Key& key, Repeats repeats) : key_(key), repeats_(repeats)
    {
        since_.start();
        if (repeats_ == Repeats::ThroughX)
            down = XdoTool({"keydown", xName()});
        else
            send(QEvent::KeyPress, false, pressed_ = now());
        nextRepeat_ = pressed_ + kDelayMs;
        connect(&tick_, &QTimer::timeout, this, [this] { next(); });
        tick_.start(kRateMs);
    }
    ~HeldKey() override
    {
        if (!released_ && repeats_ == Repeats::ThroughX)
            XdoTool({"keyup", xName()});
    }
    bool released() const { return released_; }
    ::testing::AssertionResult down = ::testing::AssertionSuccess();

private:
    // The X server's first repeat after its delay (its default: no X server to ask offscreen), then
    // one at its rate, until the key goes up.
    static constexpr int kDelayMs = int(KeyJudge::kDefaultRepeatDelayMs) + 10, kRateMs = 40, kHeldMs = 1600;

    QString xName() const { return key_.code == Qt::Key_Space ? QStringLiteral("space") : QStringLiteral("Return"); }
    static ulong now() { return ulong(QWindowSystemInterfacePrivate::eventTime.elapsed()); }
    // To the window that has the keyboard now.
    void send(QEvent::Type type, bool flagged, ulong time)
    {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (window && window->windowHandle())
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle(), time, type, key_.code, key_.modifiers, key_.text, flagged);
    }
    void next()
    {
        if (released_)
            return;
        if (since_.elapsed() >= kHeldMs) {
            tick_.stop();
            released_ = true;
            if (repeats_ == Repeats::ThroughX)
                XdoTool({"keyup", xName()});
            else
                send(QEvent::KeyRelease, false, now());
            return;
        }
        if (repeats_ == Repeats::ThroughX)
            return;
        // Stamped when the server makes them, on its schedule, however late the program reads them.
        for (; nextRepeat_ <= now(); nextRepeat_ += kRateMs)
            repeat(nextRepeat_);
    }
    void repeat(ulong time)
    {
        switch (repeats_) {
        case Repeats::Flagged:
            send(QEvent::KeyRelease, true, time);
            send(QEvent::KeyPress, true, time);
            break;
        case Repeats::PressesAlone: send(QEvent::KeyPress, false, time); break;
        case Repeats::ReleaseAndPressAtOnce:
            send(QEvent::KeyRelease, false, time);
            send(QEvent::KeyPress, false, time);
            break;
        case Repeats::ThroughX: break;
        }
    }

    Key key_;
    Repeats repeats_;
    QElapsedTimer since_;
    QTimer tick_;
    ulong pressed_ = 0, nextRepeat_ = 0;
    bool released_ = false;
};

// A key held down answers the message it was pressed for as one press of it does, and nothing of
// it answers the message that comes right after (the register refused the receipt's close): that
// one takes the cashier's next press.
TEST_F(TypedWhilePrinting, AHeldKeyAnswersTheMessageItWasPressedForAndNoneAfterIt)
{
    struct Case {
        const char* name;
        Key key;
        Repeats repeats;
    };
    const Key space{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
    std::vector<Case> cases = {
        {"Enter, its repeats flagged", enter.front(), Repeats::Flagged},
        {"Enter, its repeats presses alone", enter.front(), Repeats::PressesAlone},
        {"Enter, each repeat a release and a press at once", enter.front(), Repeats::ReleaseAndPressAtOnce},
        {"Space, its repeats flagged", space, Repeats::Flagged},
        {"Space, its repeats presses alone", space, Repeats::PressesAlone},
    };
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        cases.push_back({"Enter held on a real X server", enter.front(), Repeats::ThroughX});
        cases.push_back({"Space held on a real X server", space, Repeats::ThroughX});
    }
    open(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<HeldKey> held;
        bool pressed = false, firstByTheKey = false, secondStayed = false;
        qint64 secondAfterEnterMs = -1;
        QElapsedTimer sinceEnter;
        MessageWatchdog watchdog;
        whenMessageUp(w.get(), [&](QMessageBox* box) {
            QObject::connect(box, &QDialog::finished, [&] { firstByTheKey = pressed && watchdog.isActive(); });
            // Read first, then the key goes down and stays down.
            QTimer::singleShot(600, box, [&] {
                pressed = true;
                held = std::make_unique<HeldKey>(c.key, c.repeats);
            });
        });
        watchdog.start(6000);
        QtMessages().show("Σφάλμα κατά το κλείσιμο της απόδειξης", "Προσοχή", MsgIcon::Critical);
        ASSERT_TRUE(held && held->down) << (held ? held->down.message() : "the key never went down");
        whenMessageUp(w.get(), [&](QMessageBox* box) {
            QObject::connect(box, &QDialog::finished, [&] {
                if (sinceEnter.isValid())
                    secondAfterEnterMs = sinceEnter.elapsed();
            });
            auto* up = new QTimer(box);
            QObject::connect(up, &QTimer::timeout, [&, box, up] {
                if (!held->released())
                    return;
                up->stop();
                QTimer::singleShot(1100, box, [&, box] {
                    secondStayed = messageUp() == box;
                    sinceEnter.start();
                    typeInto(box, enter);
                });
            });
            up->start(20);
        });
        watchdog.start(8000);
        QtMessages().show("Μην το εκδώσετε ξανά", "Προσοχή", MsgIcon::Exclamation);
        EXPECT_TRUE(firstByTheKey) << "the held key did not answer the message it was pressed for";
        EXPECT_TRUE(secondStayed) << "the held key answered the next message";
        EXPECT_GE(secondAfterEnterMs, 0);
        EXPECT_LT(secondAfterEnterMs, 1000);
        held.reset();
    }
}

// The cashier answers a message with Enter; the message closes on its press, and the release goes
// with it. A deliberate Enter half a second later answers the message that came next: a key
// pressed again is no repeat of a release that never came, whether or not Qt flags it (its own
// repeat state keeps the lost release too).
TEST_F(TypedWhilePrinting, TwoMessagesAnsweredByTwoEntersHalfASecondApartTheFirstsReleaseLost)
{
    open(messages);
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "the second Enter flagged a repeat" : "the second Enter not flagged");
        const auto now = [] { return ulong(QWindowSystemInterfacePrivate::eventTime.elapsed()); };
        const auto send = [](QWidget* box, QEvent::Type type, ulong time, bool repeat) {
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                box->windowHandle(), time, type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        };
        ulong firstPressed = 0;
        bool firstByEnter = false, secondByEnter = false;
        MessageWatchdog watchdog;
        whenMessageUp(w.get(), [&](QMessageBox* box) {
            QObject::connect(box, &QDialog::finished, [&] { firstByEnter = firstPressed > 0 && watchdog.isActive(); });
            QTimer::singleShot(600, box, [&, box] {
                firstPressed = now();
                send(box, QEvent::KeyPress, firstPressed, false); // its release goes nowhere
            });
        });
        watchdog.start(5000);
        QtMessages().show("Σφάλμα κατά το κλείσιμο της απόδειξης", "Προσοχή", MsgIcon::Critical);
        whenMessageUp(w.get(), [&](QMessageBox* box) {
            QObject::connect(box, &QDialog::finished, [&] { secondByEnter = watchdog.isActive(); });
            const int wait = std::max(0, 500 - int(now() - firstPressed));
            QTimer::singleShot(wait, box, [&, box] {
                // Stamped as typed, 0,5 s after the first, however late a busy program reads it.
                const ulong time = firstPressed + 500;
                send(box, QEvent::KeyPress, time, flagged);
                // Let go where the keyboard is now.
                send(messageUp() == box ? static_cast<QWidget*>(box) : w.get(), QEvent::KeyRelease, time + 80, false);
            });
        });
        watchdog.start(5000);
        QtMessages().show("Μην το εκδώσετε ξανά", "Προσοχή", MsgIcon::Exclamation);
        EXPECT_TRUE(firstByEnter) << "the first Enter did not answer its message";
        EXPECT_TRUE(secondByEnter) << "the second Enter, 0,5 s later, was taken for a repeat";
    }
}

// What the first date box of the search of old documents held before and after `type` typed
// into it. The search opens from the sales window `w` and is closed after.
struct DateBoxTyping {
    QString before, after;
};
DateBoxTyping typedIntoTheSearchsDate(QWidget* w, const std::function<void(QWidget* search)>& type)
{
    DateBoxTyping result;
    bool done = false;
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->isActiveWindow())
            return;
        poll->deleteLater();
        auto* box = modal->findChild<QLineEdit*>("Text1_0");
        if (box) {
            box->setFocus();
            box->selectAll();
            result.before = box->text();
            type(modal);
            QTest::qWait(300);
            result.after = box->text();
        } else {
            ADD_FAILURE() << "the search has no date box";
        }
        done = true;
        modal->hide();
    });
    poll->start(10);
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("&A")))
            QTimer::singleShot(0, b, [b] { b->click(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, 10000));
    return result;
}

// A date typed by hand into the search of old documents stays as typed, though two of its keys
// rolled over (the second 30 ms after the first, at a scanner's pace); a scan there is still
// taken back out whole.
TEST_F(TypedWhilePrinting, ADateTypedByHandWithARolledOverPairStaysInTheBox)
{
    struct Case {
        const char* name;
        Keys keys;
        std::vector<int> gapsMs; // before each key but the first
        bool scan;
    };
    const Keys date = typed("01-03-2025");
    const Case cases[] = {
        {"typed by hand", date, {150, 150, 150, 150, 150, 150, 150, 150, 150}, false},
        {"typed by hand, one pair rolled over", date, {150, 30, 150, 150, 150, 150, 150, 150, 150}, false},
        {"typed by hand, two pairs rolled over", date, {30, 150, 150, 150, 150, 30, 150, 150, 150}, false},
        {"a scan, read in one go", scan("5201"), {0, 0, 0, 0}, true},
    };
    open(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int beeps = BeepsSoFar();
        const DateBoxTyping typing = typedIntoTheSearchsDate(w.get(), [&c](QWidget* search) {
            for (size_t i = 0; i < c.keys.size(); ++i) {
                if (i > 0 && c.gapsMs[i - 1] > 0)
                    QTest::qWait(c.gapsMs[i - 1]);
                typeInto(search, {c.keys[i]});
            }
        });
        if (c.scan) {
            EXPECT_EQ(typing.after, typing.before);
            EXPECT_EQ(BeepsSoFar(), beeps + 1);
        } else {
            EXPECT_EQ(typing.after.toStdString(), "01-03-2025");
            EXPECT_EQ(BeepsSoFar(), beeps);
        }
        EXPECT_TRUE(gridCodes().empty());
    }
}

// A date typed into the search's date box faster than a scanner (35 ms a key, keys rolled over,
// a pace about a scanner's, an Enter rolled over the last key) stays whole as typed, or is taken
// back out whole and the box says so: the box never keeps a part of it, and no error follows.
TEST_F(TypedWhilePrinting, ADateTypedAsFastAsAScanIsTypedWholeOrTakenOutAndTold)
{
    const PacedTyping cases[] = {
        {"35 ms a key, no Enter", "01-12-2026", std::vector<int>(9, 35), true},
        {"35 ms a key, Enter after the last", "01-12-2026\r", std::vector<int>(10, 35), false},
        {"keys and Enter rolled over", "01-12-2026\r", {15, 35, 15, 35, 15, 35, 15, 35, 15, 15}, false},
        {"about a scanner's pace", "01-12-2026\r", {35, 45, 35, 45, 35, 45, 35, 45, 35, 15}, false},
    };
    open(messages);
    for (const PacedTyping& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the typing was taken out: what the box then said and held, and the date typed again
        // by hand, which replaces what the box holds.
        bool takenOut = false, told = false;
        QString typedAgain;
        const DateBoxTyping typing = typedIntoTheSearchsDate(w.get(), [&](QWidget* search) {
            auto* box = search->findChild<QLineEdit*>("Text1_0");
            const QString before = box->text();
            QToolTip::hideText();
            HandOverAtPace(search, TypedKeys(c.typed), c.gapsMs);
            QTest::qWait(300);
            if (box->text() != before)
                return;
            takenOut = true;
            told = QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(kTypedAsScanNotKept);
            HandOverAtPace(search, TypedKeys("01-12-2026"), std::vector<int>(9, 150));
            typedAgain = box->text();
        });
        if (takenOut) {
            EXPECT_FALSE(c.typedStays) << "typing with no scan's shape was taken out";
            EXPECT_TRUE(told) << "the date was taken back out without a word";
            EXPECT_EQ(typedAgain.toStdString(), "01-12-2026") << "typed again, the date does not replace what is there";
        } else {
            // Entered, the box writes the date its own way; never a part of it.
            EXPECT_EQ(QString(typing.after).replace(u'/', u'-').toStdString(), "01-12-2026");
        }
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        messages.shown.clear();
        EXPECT_TRUE(gridCodes().empty());
    }
}

// Another window takes the keyboard between a scan's characters (a message the till shows,
// another window brought forward): the characters typed so far are no code of their own and the
// rest answers nothing; nothing is charged and the cashier hears it.
// Keys typed one by one at a scanner's or a hand's pace, each handed over as the window system
// hands it, with the program running its events between them.
void typeAtPace(QWidget* window, const Keys& keys, int gapMs)
{
    for (const Key& k : keys) {
        queueFor(window, {k});
        QTest::qWait(gapMs);
    }
}

// The cell being typed into, with the keyboard: its editor.
QLineEdit* cellTypedInto(QTableWidget* grid)
{
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && grid->isAncestorOf(editor) ? editor : nullptr;
}

// Every code in the grid's code column, whatever row it is in.
std::vector<std::string> codesAnywhere(const QTableWidget* grid)
{
    std::vector<std::string> codes;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (const QString c = GridCell(grid, r, 1); !c.isEmpty())
            codes.push_back(c.toStdString());
    return codes;
}

// Another window takes the keyboard in the middle of a scan, at a scanner's pace or a wedge
// scanner's, after any number of its characters: what the cell held is dropped whole, uncommitted,
// and heard (a message of the program says so instead); the rest of the scan is dropped where it
// landed. No key the cashier presses next (F10, Down, a click, Tab, Escape) charges the head, even
// where the head is an item's code of its own, and the rescan is charged once.
TEST_F(TypedWhilePrinting, AScanCutByAnotherWindowIsDroppedWholeAndNoKeyChargesItsHead)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.resize(300, 200);
    // The rest of the scan typed into the window that took the keyboard.
    using Rest = std::function<void(QWidget*)>;
    struct Taker {
        const char* name;
        bool message;
        std::function<void(const Rest&)> takeTheKeyboard;
    };
    QString messageText;
    const Taker takers[] = {
        {"a message shown by the till", true,
         [&](const Rest& rest) {
             whenMessageUp(w.get(), [&, rest](QMessageBox* box) {
                 messageText = box->text();
                 rest(box);
                 QTimer::singleShot(150, box, [box] { box->done(0); });
             });
             QtMessages().show("Δεν υπάρχει απόθεμα", "Προσοχή", MsgIcon::Exclamation);
         }},
        {"another window brought forward", false,
         [&other](const Rest& rest) {
             other.show();
             other.activateWindow();
             if (QTest::qWaitFor([&other] { return other.isActiveWindow(); }, 2000))
                 rest(&other);
             QTest::qWait(150);
             other.hide();
         }},
    };
    // What the cashier does once the keyboard is back, before scanning again.
    struct Next {
        const char* name;
        std::function<void()> press;
    };
    const Next nexts[] = {
        {"the rescan at once", [] {}},
        {"F10 and pay",
         [this] {
             prompts = 0; // paid in cash at once
             typeInto(w.get(), f10);
         }},
        {"Down",
         [this] {
             typeInto(w.get(), {{Qt::Key_Down, Qt::NoModifier, {}}});
         }},
        {"a click on the next row's code cell",
         [this] {
             const QRect cellBox = grid->visualRect(grid->model()->index(2, 1));
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellBox.center());
         }},
        {"Tab, then back with F5",
         [this] {
             typeInto(w.get(), {{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")}});
             QTest::qWait(50);
             typeInto(w.get(), {{Qt::Key_F5, Qt::NoModifier, {}}});
         }},
        {"Escape", [this] { typeInto(w.get(), escape); }},
    };
    const std::string code = "520000000017";
    open(messages);
    StoreBuilder(*db).purchase(
        {"G7", "ΜΠΛΟΚ", "ΧΑΡΤΙΚΑ", 3, 2, 2.5, 1.2, 10, ids.supplier, "3", QDate(2025, 3, 2), code});
    // Heads of the scan that are items of their own.
    const std::vector<std::string> heads = {"5", "520", "520000", "52000000001"};
    for (const std::string& head : heads)
        StoreBuilder(*db).purchase(
            {head, "ΚΕΦΑΛΗ " + head, "ΧΑΡΤΙΚΑ", 3, 2, 0.8, 0.4, 10, ids.supplier, "4", QDate(2025, 3, 2), ""});
    struct Split {
        const Taker* taker;
        int gapMs;
        size_t typedBefore;
        const Next* next;
    };
    std::vector<Split> splits;
    for (const Taker& taker : takers)
        for (const size_t typedBefore : {1, 3, 6, 11, 12}) {
            for (const Next& next : nexts)
                splits.push_back({&taker, 5, typedBefore, &next});
            splits.push_back({&taker, 80, typedBefore, &nexts[0]});
        }
    for (const Split& split : splits) {
        SCOPED_TRACE(std::string(split.taker->name) + ", " + std::to_string(split.gapMs) + " ms a key, cut after " +
                     std::to_string(split.typedBefore) + ", then " + split.next->name);
        const std::string before = code.substr(0, split.typedBefore);
        const int beeps = BeepsSoFar();
        messageText.clear();
        messages.shown.clear();
        bool restTyped = false;
        typeAtPace(w.get(), typed(before.c_str()), split.gapMs);
        split.taker->takeTheKeyboard([&](QWidget* to) {
            restTyped = true;
            typeAtPace(to, typed(code.substr(split.typedBefore).c_str()) + enter, split.gapMs);
        });
        EXPECT_TRUE(restTyped);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }, 2000));
        QTest::qWait(30);
        EXPECT_TRUE(codesAnywhere(grid).empty()) << codesAnywhere(grid).front();
        EXPECT_GT(BeepsSoFar(), beeps) << "the cut went in silence";
        if (split.taker->message) {
            EXPECT_TRUE(messageText.contains(QString::fromUtf8(kTypedMeanwhileNotKept)))
                << "the message does not say the code was dropped: " << messageText.toStdString();
        }
        QLineEdit* editor = cellTypedInto(grid);
        EXPECT_TRUE(!editor || editor->text().isEmpty()) << "the cell still holds " << editor->text().toStdString();
        split.next->press();
        QTest::qWait(80);
        EXPECT_TRUE(codesAnywhere(grid).empty()) << "the head was charged: " << codesAnywhere(grid).front();
        EXPECT_TRUE(receipts().empty());
        typeAtPace(w.get(), scan(code.c_str()), split.gapMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !codesAnywhere(grid).empty(); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(codesAnywhere(grid), std::vector<std::string>{"G7"});
        EXPECT_EQ(cell(1, 5), "1");
        EXPECT_TRUE(receipts().empty());
        w->clearAction();
    }
}

// Two scans back to back, the first refused with the till's message while the second is typed:
// nothing of the second is charged, and the rescan is charged once.
TEST_F(TypedWhilePrinting, AScanTypedAsTheScanBeforeItIsRefusedIsChargedOnlyWhenScannedAgain)
{
    Boxes boxes; // the till's own message, answered a while after it shows
    open(boxes);
    StoreBuilder(*db).purchase(
        {"G7", "ΜΠΛΟΚ", "ΧΑΡΤΙΚΑ", 3, 2, 2.5, 1.2, 10, ids.supplier, "3", QDate(2025, 3, 2), "520000000017"});
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 0 WHERE Kvdikos_eidoys = 'D4'");
    for (const int gapMs : {0, 5, 80}) {
        SCOPED_TRACE(std::to_string(gapMs) + " ms a key");
        const int beeps = BeepsSoFar();
        if (gapMs == 0) {
            queueFor(w.get(), scan("5204") + scan("520000000017"));
        } else {
            // The second scan's keys come to the sales window while the message is up.
            whenMessageUp(w.get(), [&](QMessageBox*) { typeAtPace(w.get(), scan("520000000017"), gapMs); });
            typeAtPace(w.get(), scan("5204"), gapMs);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.recorded.shown.empty() && !messageUp(); }, 5000));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(boxes.recorded.last().text, sales::text::NoStockToSell);
        EXPECT_TRUE(gridCodes().empty()) << gridCodes().front();
        EXPECT_GT(BeepsSoFar(), beeps);
        typeAtPace(w.get(), scan("520000000017"), 5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gridCodes().empty(); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(gridCodes(), std::vector<std::string>{"G7"});
        boxes.recorded.shown.clear();
        w->clearAction();
    }
}

// Runs `act` once the payment dialog is up and has the keyboard.
void whenPaymentUp(QObject* owner, std::function<void(QDialog*)> act)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isActiveWindow()) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}

// F10 with a code typed and not ended ends the cell first, as Enter would: the payment asks for
// the total that is stored, and the change is counted from it. A code not found opens its
// finder and F10 goes no further.
TEST_F(TypedWhilePrinting, F10EndsTheCodeBeingTypedBeforeThePaymentAsksForTheTotal)
{
    open(messages);
    StoreBuilder(*db).purchase(
        {"300017", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 3, 2, 1.17, 0.5, 10, ids.supplier, "3", QDate(2025, 3, 2), ""});
    prompts = 1; // the real payment dialog
    QString asked, change;
    whenPaymentUp(w.get(), [&](QDialog* dialog) {
        asked = dialog->findChild<QLineEdit*>("Text1_3")->text();
        typeInto(dialog, typed("5"));
        typeInto(dialog, {{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")}});
        change = dialog->findChild<QLineEdit*>("Text1_5")->text();
        dialog->findChild<QPushButton*>("Command1_0")->click();
    });
    ModalWatch unanswered(5000);
    typeAtPace(w.get(), typed("300017"), 5);
    typeInto(w.get(), f10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == 1 && !w->issueRunning(); }, 5000));
    EXPECT_EQ(asked, "1,17");
    EXPECT_EQ(change, "3,83");
    EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"300017"});

    // A code not found: its finder, and no payment.
    int findersOpened = 0;
    w->session().finder = [&findersOpened](sales::FinderKind, int) { ++findersOpened; };
    typeAtPace(w.get(), typed("777"), 5);
    typeInto(w.get(), f10);
    QTest::qWait(200);
    EXPECT_EQ(findersOpened, 1);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(receipts().size(), 1u);
}

// A scan whose first keys reach the sales window before it has the keyboard back (the window
// manager late, the keys queued ahead of the activation): the window's activation selects nothing,
// so the rest of the scan follows its head and the code is charged whole.
TEST_F(TypedWhilePrinting, AScanWhoseHeadComesBeforeTheWindowsActivationIsChargedWhole)
{
    QWidget other;
    other.resize(300, 200);
    open(messages);
    StoreBuilder(*db).purchase(
        {"G7", "ΜΠΛΟΚ", "ΧΑΡΤΙΚΑ", 3, 2, 2.5, 1.2, 10, ids.supplier, "3", QDate(2025, 3, 2), "5201234567890"});
    for (const size_t head : {1, 2, 6}) {
        SCOPED_TRACE(std::to_string(head) + " keys before the activation");
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 2000));
        const std::string code = "5201234567890";
        queueFor(w.get(), typed(code.substr(0, head).c_str()));
        QCoreApplication::processEvents();
        w->activateWindow();
        queueFor(w.get(), typed(code.substr(head).c_str()) + enter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gridCodes().empty(); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(gridCodes(), std::vector<std::string>{"G7"});
        other.hide();
        w->clearAction();
    }
}

// The next item's scan typed into the payment prompt is no money given: it is taken back out
// whole, heard and told at the box, and the prompt waits for the cashier.
TEST_F(TypedWhilePrinting, AScanIntoThePaymentPromptIsTakenOutAndThePromptWaits)
{
    open(messages);
    prompts = 1; // the real payment dialog
    typeInto(w.get(), scan("5201"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return cell(1, 1) == "A1"; }, 2000));
    for (const int gapMs : {0, 5, 20}) {
        SCOPED_TRACE(std::to_string(gapMs) + " ms a key");
        QString given, tip;
        bool waiting = false;
        int beeps = 0;
        whenPaymentUp(w.get(), [&](QDialog* dialog) {
            auto* paid = dialog->findChild<QLineEdit*>("Text1_4");
            QToolTip::hideText();
            beeps = BeepsSoFar();
            HandOverAtPace(dialog, TypedKeys("1003\r"), std::vector<int>(4, gapMs));
            // The box's word shows at once; on a real screen it may be gone again by the check.
            const bool told =
                QTest::qWaitFor([&] { return QToolTip::isVisible() && !(tip = QToolTip::text()).isEmpty(); }, 300);
            EXPECT_TRUE(told) << "the box did not say why";
            QTest::qWait(100);
            given = paid->text();
            beeps = BeepsSoFar() - beeps;
            waiting = QApplication::activeModalWidget() == dialog;
            dialog->findChild<QPushButton*>("Command1_1")->click();
        });
        ModalWatch unanswered(5000);
        typeInto(w.get(), f10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && !given.isNull(); }, 5000));
        EXPECT_EQ(given.toStdString(), "0,00");
        EXPECT_EQ(tip.toStdString(), kTypedAsScanNotKept);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(waiting) << "the scan's Enter answered the prompt";
        EXPECT_TRUE(receipts().empty());
        EXPECT_EQ(gridCodes(), std::vector<std::string>{"A1"});
    }
}

// As a programmed key sends them, with no gap between keys: every key in one read of the window
// system, at one time, and a character typed again right after its release (300015's zeros)
// flagged as Qt flags a repeat of it.
void queueWithNoGap(QWidget* window, const Keys& keys)
{
    QWindow* handle = window->windowHandle();
    const ulong time = ulong(QWindowSystemInterfacePrivate::eventTime.elapsed());
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        const bool again = i > 0 && keys[i - 1].code == k.code;
        const bool followed = i + 1 < keys.size() && keys[i + 1].code == k.code;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, time, QEvent::KeyPress, k.code, k.modifiers, k.text, again);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            handle, time, QEvent::KeyRelease, k.code, k.modifiers, k.text, followed);
    }
}

// After a receipt whose scan was typed while the one before printed, the payment and the next scan
// sent with no gap between keys: the receipt is paid and issued, and the scan is the next one's.
TEST_F(TypedWhilePrinting, APaymentAndAScanSentWithNoGapLandAsMeant)
{
    struct Case {
        const char* name;
        Keys keys;
        int payment; // as the register closes the receipt: 0 cash, 5 card
    };
    const Case cases[] = {
        {"F10 Enter Enter", f10 + enter + enter + scan("300015"), 0},
        {"F10 Alt+2 Enter", f10 + alt2 + enter + scan("300015"), 5},
    };
    ModalWatch unanswered(8000); // the payment dialog, should its keys never reach it
    open(messages);
    StoreBuilder(*db).purchase(
        {"300015", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 3, 2, 1.0, 0.5, 10, ids.supplier, "3", QDate(2025, 3, 2), ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = receipts().size();
        whilePrinting = {scan("5201")};
        issueFirstReceipt();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gridCodes() == std::vector<std::string>{"A1"}; }, 3000));
        queueWithNoGap(w.get(), c.keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return receipts().size() == before + 2 && !w->issueRunning(); }, 10000))
            << receipts().size() - before << " receipts";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gridCodes().empty(); }, 3000)) << "the scan was lost";
        QTest::qWait(100);
        EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"A1"});
        EXPECT_EQ(printed().back().payment, c.payment);
        EXPECT_EQ(gridCodes(), std::vector<std::string>{"300015"});
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        // The scanned line is issued: the next case starts from an empty receipt.
        prompts = 0;
        w->issueAction();
        ASSERT_TRUE(gridCodes().empty());
    }
}

// xdotool's names of the keys a scanner sends for `code` and its Enter.
QStringList scanNames(const char* code)
{
    QStringList names;
    for (const char* c = code; *c; ++c)
        names << QString(QChar(*c));
    return names << QStringLiteral("Return");
}

// Through a real X server, as a programmed payment key sends them: F10 Alt+2 Enter or F10 Enter
// Enter with no gap, and the next scan at once or 0,3 s later, receipt after receipt. Each receipt
// is paid as meant with the line scanned before it, and each scan is the next receipt's line,
// whole, however late the window manager gives the sales window the keyboard back.
TEST_F(TypedWhilePrinting, PaymentKeysAndTheNextScanThroughTheXServerLandAsMeant)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    // A short print: a scan typed 0,3 s after the payment comes during it or right after it.
    reg.script = [](const std::string& request, int) -> std::optional<Answer> {
        if (Sp300Emulator::command(request) == sp300::Close)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return std::nullopt;
    };
    ModalWatch unanswered(8000);
    open(messages);
    StoreBuilder(*db).purchase(
        {"2015", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 3, 2, 1.0, 0.5, 100, ids.supplier, "3", QDate(2025, 3, 2), ""});
    typeInto(w.get(), scan("2015"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridCodes() == std::vector<std::string>{"2015"}; }, 2000));
    prompts = 1; // the real payment dialog
    const int beeps = BeepsSoFar();
    for (int i = 0; i < 30; ++i) {
        const bool card = i % 2 == 0, later = (i / 2) % 2 == 1;
        SCOPED_TRACE("receipt " + std::to_string(i + 1) + (card ? ": F10 Alt+2 Enter" : ": F10 Enter Enter") +
                     (later ? ", the scan 0,3 s later" : ", the scan at once"));
        const size_t before = receipts().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }, 5000));
        QStringList keys{"key", "--delay", "1", "F10"};
        keys << (card ? QStringLiteral("alt+2") : QStringLiteral("Return")) << QStringLiteral("Return");
        if (!later)
            keys << scanNames("2015");
        ASSERT_TRUE(XdoTool(keys));
        if (later) {
            QTest::qWait(300);
            ASSERT_TRUE(XdoTool(QStringList{"key", "--delay", "1"} << scanNames("2015")));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return receipts().size() == before + 1 && !w->issueRunning() && !gridCodes().empty(); }, 10000))
            << receipts().size() - before << " receipts, " << gridCodes().size() << " lines";
        QTest::qWait(150);
        EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"2015"});
        EXPECT_EQ(printed().back().payment, card ? 5 : 0);
        EXPECT_EQ(gridCodes(), std::vector<std::string>{"2015"});
        EXPECT_EQ(cell(1, 5), "1");
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        if (HasFailure())
            break;
    }
    EXPECT_EQ(BeepsSoFar(), beeps);
}

// Through a real X server: a code not found opens its finder; the cashier leaves it with Escape
// while the window manager is held up (stopped, as a loaded machine holds it) and scans twice, the
// window manager going on during the first scan. Each scan is charged whole or dropped with a
// sound, never as a shorter code, and no finder opens for a part of one.
TEST_F(TypedWhilePrinting, ScansTypedAsTheFinderClosesUnderAHeldUpWindowManagerAreWholeOrHeard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    const qint64 wm = qEnvironmentVariableIntValue("KIOSTRA_TEST_WM_PID");
    if (wm <= 0)
        GTEST_SKIP() << "the window manager's process is not known (tests/ui/under-window-manager.sh tells it)";
    realFinders = true;
    open(messages);
    // A box that says keys were not kept would wait for the cashier: told, and closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (QMessageBox* box = messageUp()) {
            ADD_FAILURE() << "a box showed: " << box->text().toStdString();
            box->done(0);
        }
    });
    boxes.start(500);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        w->clearAction();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }, 5000));
        const int beeps = BeepsSoFar();
        // Once the finder has the keyboard, from its own loop: Escape and the two scans.
        QPointer<QWidget> finder;
        ::testing::AssertionResult typed = ::testing::AssertionFailure() << "the code finder never had the keyboard";
        auto* poll = new QTimer(w.get());
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow())
                return;
            poll->deleteLater();
            finder = modal;
            ::kill(pid_t(wm), SIGSTOP);
            // The window manager goes on a moment after the first scan began.
            QProcess::startDetached("sh", {"-c", QString("sleep 0.03; kill -CONT %1").arg(wm)});
            typed = XdoTool(QStringList{"key", "--delay", "5", "Escape"} << scanNames("5201") << scanNames("5203"));
            ::kill(pid_t(wm), SIGCONT);
        });
        poll->start(10);
        ASSERT_TRUE(XdoTool(QStringList{"key", "--delay", "5"} << scanNames("777")));
        QTest::qWait(3000);
        ASSERT_TRUE(typed);
        ASSERT_TRUE(finder);
        EXPECT_FALSE(finder->isVisible()) << "the finder stayed";
        EXPECT_FALSE(QApplication::activeModalWidget()) << "a window opened for a part of a scan";
        const auto codes = gridCodes();
        const int charged =
            int(std::count(codes.begin(), codes.end(), "A1") + std::count(codes.begin(), codes.end(), "C3"));
        EXPECT_EQ(size_t(charged), codes.size()) << "a shorter code was charged";
        EXPECT_LE(std::count(codes.begin(), codes.end(), "A1"), 1);
        EXPECT_LE(std::count(codes.begin(), codes.end(), "C3"), 1);
        // The finder's own sound, and the drop's.
        if (charged < 2) {
            EXPECT_GT(BeepsSoFar(), beeps + 1) << "a scan went in silence";
        }
        while (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->hide();
    }
}

} // namespace
} // namespace kiostra::test
