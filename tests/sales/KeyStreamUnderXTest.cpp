// The till's keys as one stream through a real X server under a window manager, typed by xdotool
// while the program goes on reading its events: each key reaches the program when the X server
// sends it, not in one batch after the typing ended. Keys that open or close a window (the payment
// dialog, the search of old documents, the sales window itself) and the keys right after them.
#include "CashierSequences.h"
#include "TypedWhilePrinting.h"

#include "fiscal/Sp300Driver.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesWindow.h"
#include "shell/MainWindow.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/OtherClientsWindow.h"
#include "tests/support/ScreenChecks.h"
#include "widgets/NoCodeGuard.h"
#include "widgets/WindowSystemFocus.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kiostra::test {
namespace {

using Clock = std::chrono::steady_clock;

// xdotool with `arguments`, from any thread; true when it typed them all.
bool Xdo(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Types in a thread of its own while the program runs its events, as a cashier at the keyboard.
class Typist {
public:
    ~Typist() { wait(); }
    void type(std::function<bool()> keys)
    {
        wait();
        done_ = false;
        typed_ = false;
        thread_ = std::thread([this, keys = std::move(keys)] {
            typed_ = keys();
            done_ = true;
        });
    }
    bool done() const { return done_; }
    bool typed() const { return typed_; }
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> done_{true}, typed_{false};
};

void SleepUntil(Clock::time_point t)
{
    std::this_thread::sleep_until(t);
}

// The cell being typed into in `grid`, with what it holds.
QString TypedInCell(const QTableWidget* grid)
{
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && grid->isAncestorOf(editor) ? editor->text() : QString();
}

std::string Joined(const std::vector<std::string>& codes)
{
    std::string out;
    for (const std::string& c : codes)
        out += (out.empty() ? "" : " ") + c;
    return "[" + out + "]";
}

// How the tries of a case ended, for the failure's message.
class Tally {
public:
    void add(const std::string& outcome) { ++counts_[outcome]; }
    std::string told() const
    {
        std::ostringstream out;
        for (const auto& [outcome, n] : counts_)
            out << "\n  " << n << "× " << outcome;
        return out.str();
    }

private:
    std::map<std::string, int> counts_;
};

class KeyStreamUnderX : public TypedWhilePrinting {
protected:
    void SetUp() override
    {
        TypedWhilePrinting::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
        // The register prints for a second before it answers a receipt's close.
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) != sp300::Close)
                return std::nullopt;
            const Clock::time_point got = Clock::now();
            if (atClose)
                atClose(got + std::chrono::milliseconds(kPrintMs));
            SleepUntil(got + std::chrono::milliseconds(kPrintMs));
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        typist.wait();
        TypedWhilePrinting::TearDown();
    }
    void stock(const std::string& code, double price)
    {
        StoreBuilder(*db).purchase(
            {code, "ΕΙΔΟΣ " + code, "ΧΑΡΤΙΚΑ", 3, 2, price, price / 2, 1000, ids.supplier, "3", QDate(2025, 3, 2), ""});
    }
    // The codes a finder was opened for, instead of the finder.
    void recordFinders()
    {
        w->session().finder = [this](sales::FinderKind, int row) {
            findersFor.push_back(w->session().grid.cell(row, 1));
        };
    }
    // The sales window's grid holds the one line `code`, and the window has the keyboard.
    ::testing::AssertionResult oneLine(const char* code)
    {
        if (gridCodes() != std::vector<std::string>{code} || !TypedInCell(grid).isEmpty()) {
            if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                editor && grid->isAncestorOf(editor))
                emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            w->clearAction();
            typeInto(w.get(), scan(code));
            if (!QTest::qWaitFor([&] { return gridCodes() == std::vector<std::string>{code}; }, 2000))
                return ::testing::AssertionFailure() << "the line " << code << " was not charged";
        }
        if (!QTest::qWaitFor([&] { return w->isActiveWindow() && !QApplication::activeModalWidget(); }, 5000))
            return ::testing::AssertionFailure() << "the sales window did not get the keyboard back";
        return ::testing::AssertionSuccess();
    }
    static constexpr int kPrintMs = 1000;
    // Runs on the register's thread as it gets a receipt's close, with the time it will answer.
    std::function<void(Clock::time_point answer)> atClose;
    Typist typist;
    std::vector<std::string> findersFor;
};

// A payment typed by a programmed key, its keys with no gap, and the next scan typed at once at a
// scanner's pace: the receipt is paid as meant, and the scan is the next receipt's line, whole, or
// dropped whole with a sound; never a shorter code (015 and 15 are items too), another order of
// its digits, or a finder for a part of it.
TEST_F(KeyStreamUnderX, APaymentsKeysWithNoGapLeaveTheNextScanWholeOrHeard)
{
    struct Case {
        const char* name;
        std::vector<std::string> payment; // xdotool's key names
        int paidBy;                       // as the register closes the receipt: 0 cash, 5 card
    };
    const Case cases[] = {
        {"F10 Alt+2 Enter", {"F10", "alt+2", "Return"}, 5},
        {"F10 Enter Enter", {"F10", "Return", "Return"}, 0},
    };
    constexpr int kTries = 8;
    ModalWatch unanswered(8000);
    ASSERT_NO_FATAL_FAILURE(open(messages));
    recordFinders();
    stock("2015", 2.0);
    stock("015", 0.8);
    stock("15", 0.9);
    prompts = 1; // the real payment dialog
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally;
        for (int i = 0; i < kTries; ++i) {
            ASSERT_TRUE(oneLine("2015"));
            const size_t before = receipts().size();
            const int beeps = BeepsSoFar();
            findersFor.clear();
            messages.shown.clear();
            typist.type([&c] {
                std::vector<std::string> payment{"key", "--delay", "0"};
                payment.insert(payment.end(), c.payment.begin(), c.payment.end());
                return Xdo(payment) && Xdo({"type", "--delay", "5", "2015\r"});
            });
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return typist.done() && receipts().size() >= before + 1 && !w->issueRunning(); }, 10000))
                << "try " << i + 1 << ": " << receipts().size() - before << " receipts";
            ASSERT_TRUE(typist.typed());
            QTest::qWait(400); // the keys kept during the print are delivered
            EXPECT_EQ(receipts().size(), before + 1);
            EXPECT_EQ(storedCodes(receipts().back()), std::vector<std::string>{"2015"});
            EXPECT_EQ(printed().back().payment, c.paidBy);
            const std::vector<std::string> codes = gridCodes();
            const QString typedInCell = TypedInCell(grid);
            const bool whole = codes == std::vector<std::string>{"2015"} && cell(1, 5) == "1";
            const bool heard = codes.empty() && typedInCell.isEmpty() && BeepsSoFar() > beeps;
            std::string outcome = whole ? "whole" : heard ? "dropped with a sound" : "lines " + Joined(codes);
            if (!typedInCell.isEmpty())
                outcome += ", the cell holding " + typedInCell.toStdString();
            if (!findersFor.empty())
                outcome += ", a finder for " + Joined(findersFor);
            if (!whole && BeepsSoFar() == beeps)
                outcome += ", no sound";
            tally.add(outcome);
            EXPECT_TRUE((whole || heard) && findersFor.empty()) << "try " << i + 1 << ": " << outcome;
            closeModal();
        }
        std::printf("%s: %s\n", c.name, tally.told().c_str());
    }
}

// The payment dialog a kept F10 opens, for a receipt whose lines were scanned while the one before
// printed, its keys typed as the register answers that one's close: the dialog takes its keys and
// the receipt is paid in cash; no dialog is left up taking no key.
TEST_F(KeyStreamUnderX, APaymentTypedAsTheRegisterAnswersIsTakenByItsDialog)
{
    const int offsetsMs[] = {60, 45, 30, 20, 10, 0}; // the payment's F10 before the register answers
    ASSERT_NO_FATAL_FAILURE(open(messages));
    recordFinders();
    stock("2015", 2.0);
    stock("015", 0.8);
    prompts = 1; // the real payment dialog
    for (int round = 0; round < 2; ++round)
        for (const int offsetMs : offsetsMs) {
            SCOPED_TRACE("F10 " + std::to_string(offsetMs) + " ms before the register answers, round " +
                         std::to_string(round + 1));
            ASSERT_TRUE(oneLine("2015"));
            const size_t before = receipts().size();
            const int beeps = BeepsSoFar();
            findersFor.clear();
            messages.shown.clear();
            std::atomic<bool> armed{true};
            atClose = [&](Clock::time_point answer) {
                if (!armed.exchange(false))
                    return;
                typist.type([answer, offsetMs] {
                    SleepUntil(answer - std::chrono::milliseconds(700));
                    const bool scanned = Xdo({"type", "--delay", "5", "2015\r015\r"});
                    SleepUntil(answer - std::chrono::milliseconds(offsetMs));
                    return scanned && Xdo({"key", "--delay", "12", "F10", "Return", "Return"});
                });
            };
            // A payment dialog up a while: does it take a key? Escape is typed, and then it is closed.
            std::string left;
            QElapsedTimer up;
            Typist probe;
            QTimer watch;
            std::vector<std::string> boxes;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // The till's word that keys were not kept: read, and closed.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxes.push_back(box->text().toStdString());
                    box->done(0);
                    return;
                }
                auto* dialog = qobject_cast<sales::PaymentDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    up.invalidate();
                    return;
                }
                if (!up.isValid())
                    up.start();
                if (up.elapsed() > 2500 && left.empty()) {
                    left = std::string("the payment dialog stayed") +
                        (dialog->isActiveWindow() ? ", with the keyboard" : ", without the keyboard");
                    probe.type([] { return Xdo({"key", "Escape"}); });
                } else if (up.elapsed() > 4000 && probe.done()) {
                    left += ", Escape did nothing";
                    if (BeepsSoFar() == beeps)
                        left += ", in silence";
                    dialog->reject();
                }
            });
            watch.start(50);
            // The receipt paid by card.
            ASSERT_TRUE(XdoTool({"key", "--delay", "12", "F10", "alt+2", "Return"}));
            const bool issued = QTest::qWaitFor(
                [&] { return typist.done() && receipts().size() >= before + 2 && !w->issueRunning(); }, 10000);
            if (!left.empty() && left.find("did nothing") == std::string::npos)
                left += ", and Escape closed it";
            watch.stop();
            atClose = nullptr;
            typist.wait();
            probe.wait();
            const bool dialog = QApplication::activeModalWidget() != nullptr || !left.empty();
            for (const std::string& text : boxes)
                left += ", a box: " + text;
            EXPECT_TRUE(issued && !dialog && boxes.empty()) << receipts().size() - before << " receipts; " << left;
            ASSERT_TRUE(typist.typed());
            if (issued && !dialog) {
                EXPECT_EQ(printed().back().payment, 0);
                EXPECT_EQ(printed()[printed().size() - 2].payment, 5);
                EXPECT_EQ(storedCodes(receipts().back()), (std::vector<std::string>{"2015", "015"}));
            }
            EXPECT_TRUE(findersFor.empty()) << "a finder for " << Joined(findersFor);
            closeModal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w->issueRunning(); }, 5000));
        }
}

// A whole sale typed at a fast typist's pace, then F12 and the main window's Ctrl+E (its exit):
// the receipt is printed once, the sales window closes after it, and the exit runs on the main
// window; a key that cannot be carried out is heard.
TEST_F(KeyStreamUnderX, F12AndCtrlETypedAfterAPaymentCloseTheTillAndEndTheProgram)
{
    const int delaysMs[] = {12, 14, 16, 18, 20};
    stock("1001", 1.0);
    for (int round = 0; round < 2; ++round)
        for (const int delayMs : delaysMs) {
            SCOPED_TRACE(std::to_string(delayMs) + " ms a key, round " + std::to_string(round + 1));
            int ends = 0;
            auto main = std::make_unique<shell::MainWindow>(context, messages);
            main->setEndProgram([&ends] { ++ends; });
            main->show();
            parentWindow = main.get();
            ASSERT_NO_FATAL_FAILURE(open(messages));
            prompts = 1; // the real payment dialog
            const size_t before = receipts().size();
            const int beeps = BeepsSoFar();
            typist.type([delayMs] {
                return Xdo({"key", "--delay", std::to_string(delayMs), "1", "0", "0", "1", "F10", "Return", "Return",
                            "F12", "ctrl+e"});
            });
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return typist.done() && receipts().size() >= before + 1 && !w->issueRunning(); }, 8000))
                << receipts().size() - before << " receipts";
            ASSERT_TRUE(typist.typed());
            const bool closed = QTest::qWaitFor([&] { return !w->isVisible(); }, 3000);
            const bool ended = QTest::qWaitFor([&] { return ends == 1; }, 2000);
            const bool heard = BeepsSoFar() > beeps;
            EXPECT_EQ(receipts().size(), before + 1);
            EXPECT_EQ(printed().size(), receipts().size());
            EXPECT_TRUE(closed || heard) << "the sales window stayed open, in silence";
            EXPECT_TRUE(ended || heard) << "the exit never ran, in silence";
            EXPECT_FALSE(QApplication::activeModalWidget())
                << "a window waits: " << QApplication::activeModalWidget()->windowTitle().toStdString();
            closeModal();
            w.reset();
            main.reset();
            QTest::qWait(100);
        }
}

// Alt+A opens the search of old documents over the sales window; a scan typed right after it goes
// whole to the search, whose date box takes a scan back out with a sound, or is dropped whole with
// a sound: never its head to the sales grid under the search and its tail to the date box.
TEST_F(KeyStreamUnderX, AScanRightAfterTheKeyThatOpensTheSearchGoesWholeToOneWindowOrIsHeard)
{
    const int gapsMs[] = {20, 40, 60, 80};
    // A store of many customers, as a press agency's: the search lists them all as it opens, which
    // takes a while.
    db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                " INSERT INTO Pelatologio (AA, kvdikos, Epvnymia, AFM, einaiDiagrameno)"
                " SELECT 100000 + i, 'K' || i, 'ΠΕΛΑΤΗΣ ' || i, printf('%09d', 500000000 + i), 0 FROM n");
    ASSERT_NO_FATAL_FAILURE(open(messages));
    recordFinders();
    stock("1002", 1.0);
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    for (int round = 0; round < 3; ++round)
        for (const int gapMs : gapsMs) {
            SCOPED_TRACE("the scan " + std::to_string(gapMs) + " ms after Alt+A, round " + std::to_string(round + 1));
            w->clearAction();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return w->isActiveWindow() && !QApplication::activeModalWidget(); }, 5000));
            const int beeps = BeepsSoFar();
            findersFor.clear();
            messages.shown.clear();
            // What the search and the grid under it hold once the keys are in, and the search closed.
            bool looked = false;
            QStringList dates;
            QString cellUnder;
            std::vector<std::string> linesUnder;
            auto* poll = new QTimer(w.get());
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                QWidget* search = QApplication::activeModalWidget();
                if (!search || search->objectName() != "AnazhthsParastatikvn" || !typist.done())
                    return;
                poll->deleteLater();
                QTest::qWait(400);
                for (auto* box : search->findChildren<QLineEdit*>(QRegularExpression("^Text1_[01]$")))
                    dates << box->text();
                cellUnder = grid->findChild<QLineEdit*>() ? grid->findChild<QLineEdit*>()->text() : QString();
                linesUnder = gridCodes();
                looked = true;
                search->hide();
            });
            poll->start(10);
            typist.type([gapMs] {
                return Xdo({"key", "alt+a", "sleep", std::to_string(gapMs / 1000.0), "type", "--delay", "5", "1002\r"});
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return looked && !QApplication::activeModalWidget(); }, 10000))
                << "the search never opened";
            ASSERT_TRUE(typist.typed());
            EXPECT_EQ(dates, (QStringList{today, today})) << "the scan went into the search's dates";
            EXPECT_TRUE(cellUnder.isEmpty()) << "the grid under the search holds " << cellUnder.toStdString();
            EXPECT_TRUE(linesUnder.empty()) << "the grid under the search holds the line " << Joined(linesUnder);
            EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
            EXPECT_TRUE(findersFor.empty()) << "a finder for " << Joined(findersFor);
            EXPECT_GT(BeepsSoFar(), beeps) << "the scan went in silence";
        }
}

// The cashier pays a receipt, scans the next and pays it while the register prints, and turns to
// another till at once; later this till has a message to show. Neither the payment dialog the kept
// keys open nor the message takes the other till's keyboard: every key typed there goes there.
// Back at this till, the kept keys are carried out in turn, and the message has the keyboard.
TEST_F(KeyStreamUnderX, WindowsThisTillOpensWhileAnotherTillHasTheKeyboardWaitForTheCashier)
{
    answerClosesAsWritten();
    closeAnswerMs = {1200, 0};
    OtherClientsWindow other("another till", 600, 400);
    OpenBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(open(boxes));
    prompts = 1; // the real payment dialog
    stock("1002", 1.0);
    stock("102", 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && KeyboardIsOurs(); }, 5000));
    const size_t before = receipts().size();
    const int pressed = other.keysPressed();
    const std::string otherTill = std::to_string(other.id());
    const std::string self = std::to_string(w->winId());
    typist.type([&otherTill] {
        return Xdo({"key", "--delay", "12", "1", "0", "0", "2", "Return", "F10", "Return", "Return", "1", "0", "2",
                    "Return", "F10", "Return", "Return"}) &&
            Xdo({"windowactivate", "--sync", otherTill}) && Xdo({"type", "--delay", "5", "15\r"});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typist.done() && receipts().size() > before; }, 10000));
    ASSERT_TRUE(typist.typed());
    QTest::qWait(1500); // the print over, and the kept keys' turn come
    EXPECT_EQ(other.keysPressed() - pressed, 3) << "keys typed at the other till";
    EXPECT_TRUE(other.hasTheKeyboard()) << "the payment dialog took the other till's keyboard";
    EXPECT_EQ(receipts().size(), before + 1) << "the next receipt was paid with the cashier away";
    // Back at this till: the kept keys pay the next receipt.
    typist.type([&self] { return Xdo({"windowactivate", self}); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return receipts().size() >= before + 2 && !w->issueRunning(); }, 10000));
    EXPECT_EQ(issuedSince(before), (std::vector<std::vector<std::string>>{{"1002"}, {"102"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && KeyboardIsOurs(); }, 5000));

    // A message of this till's, while the cashier is at the other till again.
    typist.type([&otherTill] { return Xdo({"windowactivate", "--sync", otherTill}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typist.done() && other.hasTheKeyboard(); }, 5000));
    bool shownAway = true;
    bool stayed = false;
    bool looked = false;
    bool answerable = false;
    int typedThere = 0;
    // The cashier reads the message a while, then answers it.
    QTimer answer;
    QElapsedTimer read;
    QElapsedTimer sinceEnter;
    qint64 closedAfterEnterMs = -1;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!messageUp() || !messageUp()->isActiveWindow())
            return;
        answerable = true;
        if (!read.isValid())
            read.start();
        if (read.elapsed() < 700)
            return;
        answer.stop();
        sinceEnter.start();
        typist.type([] { return Xdo({"key", "Return"}); });
    });
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(600, [&] {
            shownAway = messageUp() != nullptr;
            stayed = other.hasTheKeyboard();
            const int there = other.keysPressed();
            typist.type([] { return Xdo({"type", "--delay", "5", "15\r"}); });
            (void)QTest::qWaitFor([&] { return typist.done(); }, 5000);
            QTest::qWait(300);
            typedThere = other.keysPressed() - there;
            // Back at this till: the message comes up, with the keyboard, and Enter answers it.
            typist.type([&self] { return Xdo({"windowactivate", self}); });
            (void)QTest::qWaitFor([&] { return typist.done(); }, 5000);
            answer.start(20);
            looked = true;
        });
        boxes.show("Η ταμειακή δεν απαντά.", "Προσοχή", MsgIcon::Exclamation);
        closedAfterEnterMs = sinceEnter.isValid() ? sinceEnter.elapsed() : -1;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked && !messageUp(); }, 20000));
    EXPECT_FALSE(shownAway) << "the message showed over the other till";
    EXPECT_TRUE(stayed) << "the message took the other till's keyboard";
    EXPECT_EQ(typedThere, 3) << "keys typed at the other till while the message waited";
    EXPECT_TRUE(answerable) << "back at this till, the message never got the keyboard";
    EXPECT_TRUE(closedAfterEnterMs >= 0 && closedAfterEnterMs < 3000) << "Enter did not answer the message";
}

// The cashiers' sequences through a real X server under a window manager.
class CashierSequencesUnderX : public CashierSequencesTest {
protected:
    void SetUp() override
    {
        CashierSequencesTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (tests/ui/under-window-manager.sh)";
    }
    void TearDown() override
    {
        typist.wait();
        CashierSequencesTest::TearDown();
    }
    Typist typist;
};

// The register's failure told in three boxes in a row, each shown as the one before is answered,
// with another till on the screen: the keyboard comes back to the sales window after the last,
// never to the other till, and each box is the dialog of the sales window, not of a box gone.
TEST_F(KeyStreamUnderX, BoxesInARowGiveTheKeyboardBackToTheTillNotToAnother)
{
    OtherClientsWindow other("another till", 600, 400);
    OpenBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(open(boxes));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && KeyboardIsOurs(); }, 5000));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        std::vector<QWindow*> dialogOf;
        QTimer answer;
        QPointer<QMessageBox> reading;
        QElapsedTimer read;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QMessageBox* box = messageUp();
            if (!box || !box->isActiveWindow())
                return;
            if (box != reading) {
                reading = box;
                dialogOf.push_back(box->windowHandle()->transientParent());
                read.start();
            }
            if (read.elapsed() >= 300) {
                QProcess::startDetached("xdotool", {"key", "Return"});
                read.start();
            }
        });
        answer.start(10);
        for (const char* text : {"Σφάλμα κατά την επικοινωνία με την ταμειακή", "Σφάλμα κατά το κλείσιμο της απόδειξης",
                                 "Η ταμειακή δεν επιβεβαίωσε την εκτύπωση"})
            boxes.show(text, "Προσοχή", MsgIcon::Exclamation);
        answer.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow() && KeyboardIsOurs(); }, 3000))
            << "the keyboard did not come back to the till" << unsettledBy();
        EXPECT_FALSE(other.hasTheKeyboard()) << "the other till got the keyboard";
        ASSERT_EQ(dialogOf.size(), 3u);
        for (QWindow* parent : dialogOf)
            EXPECT_EQ(parent, w->windowHandle()) << "a box was the dialog of another window";
    }
}

// xdotool's name of `key`.
std::string XName(const Key& key)
{
    if (key.code == Qt::Key_Return)
        return "Return";
    if (key.code == Qt::Key_Escape)
        return "Escape";
    if (key.code >= Qt::Key_F1 && key.code <= Qt::Key_F35)
        return "F" + std::to_string(key.code - Qt::Key_F1 + 1);
    if (key.code >= Qt::Key_A && key.code <= Qt::Key_Z)
        return std::string(1, char('a' + key.code - Qt::Key_A));
    return key.text.toStdString();
}

// xdotool commands typing the strokes at their times, Alt or Control held around a key typed with
// it; another till's window (`other`) brought forward as the cashier turns to it, once the window
// manager has given it the keyboard, and this till's (`self`) back, which ends a command: the
// cashier types on once this till has the keyboard again.
std::vector<std::vector<std::string>> XStrokes(const std::vector<Stroke>& strokes, unsigned long self,
                                               unsigned long other)
{
    std::vector<std::vector<std::string>> commands(1);
    qint64 at = 0;
    for (const Stroke& s : strokes) {
        std::vector<std::string>& command = commands.back();
        if (s.at > at) {
            command.insert(command.end(), {"sleep", std::to_string(double(s.at - at) / 1000.0)});
            at = s.at;
        }
        if (s.key.text == otherTill.front().text) {
            command.insert(command.end(), {"windowactivate", "--sync", std::to_string(other)});
            continue;
        }
        if (s.key.text == thisTill.front().text) {
            // This till may show a window of its own then: it, not the window asked for, gets the
            // keyboard.
            command.insert(command.end(), {"windowactivate", std::to_string(self)});
            commands.emplace_back();
            continue;
        }
        const char* modifier = s.key.modifiers & Qt::AltModifier ? "Alt_L"
            : s.key.modifiers & Qt::ControlModifier              ? "Control_L"
                                                                 : nullptr;
        if (s.type == QEvent::KeyPress) {
            if (modifier)
                command.insert(command.end(), {"keydown", modifier});
            command.insert(command.end(), {"keydown", XName(s.key)});
        } else {
            command.insert(command.end(), {"keyup", XName(s.key)});
            if (modifier)
                command.insert(command.end(), {"keyup", modifier});
        }
    }
    return commands;
}

// Cashiers' sequences written from seeds, typed through the X server under the window manager while
// the program reads its events: scans at a scanner's pace, each receipt paid by a programmed key's
// keys with little or no gap, the next scan at once, during the print or right as it ends. Every
// receipt holds its scans in order, a scan dropped whole with a sound at most; nothing else is
// charged, no finder opens, and the till comes back to its form.
TEST_F(CashierSequencesUnderX, CashiersSequencesThroughTheXServerChargeEveryScanWholeOrHeard)
{
    bool set = false;
    const int count = qEnvironmentVariableIntValue("KIOSTRA_STREAM_X_SEEDS", &set);
    const uint32_t first = uint32_t(qEnvironmentVariableIntValue("KIOSTRA_STREAM_X_FIRST_SEED"));
    // Another till on the same screen, there before this one.
    OtherClientsWindow other("another till", 600, 400);
    ASSERT_NO_FATAL_FAILURE(openTill());
    stockCodes();
    // The cashier reads a message box a while, then answers it with Enter.
    int readMs = 800;
    QPointer<QMessageBox> reading;
    QElapsedTimer read;
    QTimer cashier;
    QObject::connect(&cashier, &QTimer::timeout, [&] {
        QMessageBox* box = messageUp();
        if (!box || !box->isActiveWindow()) {
            reading = nullptr;
            return;
        }
        if (box != reading) {
            reading = box;
            read.start();
        }
        if (read.elapsed() >= readMs) {
            QProcess::startDetached("xdotool", {"key", "Return"});
            read.start(); // once more, if it stays
        }
    });
    cashier.start(10);
    // Seeds that failed once, on a loaded machine (another till's keys taken by a window this till
    // opened meanwhile; the keyboard with no window of the till's after the register's failure),
    // and the run's own.
    std::vector<uint32_t> seeds{5126, 6047, 7124, 40114};
    for (uint32_t seed = first; seed < first + uint32_t(set ? count : 24); ++seed)
        seeds.push_back(seed);
    std::vector<uint32_t> failed;
    for (const uint32_t seed : seeds) {
        const Sequence s = Write(seed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && KeyboardIsOurs(); }, 5000))
            << "seed " << seed << ": not back at the form" << unsettledBy()
            << (KeyboardIsOurs() ? "" : ", the X server's keyboard elsewhere");
        begin(s);
        readMs = s.boxAnswerMs;
        const int otherKeys = other.keysPressed();
        bool typed = true;
        for (size_t part = 0; part < s.parts.size() && typed; ++part) {
            if (part > 0) {
                // Through the X server the keys reach the program later than they are typed; the
                // cashier sees the form back, with no message coming after the last.
                QTest::qWait(150);
                typed = settledAWhile(150);
                QTest::qWait(s.parts[part].afterSettledMs);
            }
            const auto commands = XStrokes(s.parts[part].strokes, w->winId(), other.id());
            for (size_t c = 0; c < commands.size() && typed; ++c) {
                // Back at this till, the cashier looks until it has the keyboard.
                if (c > 0)
                    typed = QTest::qWaitFor([] { return KeyboardIsOurs(); }, 5000);
                typist.type([command = commands[c]] { return command.empty() || Xdo(command); });
                typed = typed && QTest::qWaitFor([&] { return typist.done(); }, 30000) && typist.typed();
            }
        }
        const bool back =
            s.leaves ? QTest::qWaitFor([&] { return !w->isVisible() && ends > 0; }, 10000) : settledAWhile(300);
        const std::string wrong = WhatWentWrong(s, seen()) + (typed ? "" : "the keys were not all typed; ") +
            (other.keysPressed() - otherKeys == s.otherTillKeys
                 ? ""
                 : "another till got " + std::to_string(other.keysPressed() - otherKeys) + " keys of " +
                     std::to_string(s.otherTillKeys) + " typed for it; ") +
            (back ? "" : "the till did not come back to its form" + unsettledBy() + "; ");
        if (!wrong.empty()) {
            failed.push_back(seed);
            ADD_FAILURE() << "seed " << seed << ": " << wrong << Told(boxes.recorded) << "\n  the sequence: " << s.told;
        }
        typist.wait();
        closeModal();
        (void)QTest::qWaitFor([&] { return !w->issueRunning(); }, 5000);
        if (!w->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(openTill());
        }
        w->clearAction();
        if (failed.size() >= 5)
            break;
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " seeds failed";
}

// A code not found (10) opens its finder, listing the items it begins; the cashier leaves it (chooses the line shown with Enter, or
// Escape) and scans 1002 twice at once, while the window manager is held up (stopped, as a loaded
// machine holds it) and goes on during the first scan. Each scan is charged whole or dropped with a
// sound: never as 102, a code of the store too, and no finder opens for a part of one.
TEST_F(KeyStreamUnderX, ScansRightAfterAFinderIsLeftUnderAHeldUpWindowManagerAreWholeOrHeard)
{
    const qint64 wm = qEnvironmentVariableIntValue("KIOSTRA_TEST_WM_PID");
    if (wm <= 0)
        GTEST_SKIP() << "the window manager's process is not known (tests/ui/under-window-manager.sh tells it)";
    struct Case {
        const char* name;
        const char* leave;  // xdotool's name of the key that leaves the finder
        int keyMs;          // the scanner's pace
        double resumeIntoS; // when the window manager goes on, into the first scan
    };
    const Case cases[] = {
        {"chosen with Enter, 17 ms a key, on after 0,03 s", "Return", 17, 0.03},
        {"chosen with Enter, 24 ms a key, on after 0,08 s", "Return", 24, 0.08},
        {"chosen with Enter, 31 ms a key, on after 0,15 s", "Return", 31, 0.15},
        {"left with Escape, 17 ms a key, on after 0,05 s", "Escape", 17, 0.05},
    };
    constexpr int kRounds = 3;
    realFinders = true;
    ModalWatch unanswered(8000);
    ASSERT_NO_FATAL_FAILURE(open(messages));
    stock("1002", 1.0);
    stock("102", 1.5);
    // Whatever a try leaves, the window manager goes on.
    const auto resume = qScopeGuard([wm] { ::kill(pid_t(wm), SIGCONT); });
    for (const Case& c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round + 1));
            w->clearAction();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return w->isActiveWindow() && !QApplication::activeModalWidget(); }, 5000));
            int beeps = BeepsSoFar();
            messages.shown.clear();
            // Once the finder has the keyboard: the key that leaves it and the two scans, typed
            // while the program reads its events.
            QPointer<QWidget> finder;
            bool left = false;                    // the finder went from the screen
            std::vector<std::string> findersMore; // windows opened after it, or it again
            auto* poll = new QTimer(w.get());
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                QWidget* modal = QApplication::activeModalWidget();
                if (finder) {
                    if (!modal)
                        left = true;
                    else if (left || modal != finder.data()) {
                        findersMore.push_back(modal->objectName().toStdString());
                        left = false;
                    }
                    return;
                }
                if (!modal || !modal->isActiveWindow() || !typist.done())
                    return;
                finder = modal;
                beeps = BeepsSoFar(); // the code not found is heard as the finder opens
                typist.type([&c, wm] {
                    // The cashier looks at the list a moment before leaving it.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::kill(pid_t(wm), SIGSTOP);
                    const auto start = Clock::now();
                    std::thread on([&c, wm, start] {
                        SleepUntil(start + std::chrono::milliseconds(c.keyMs) +
                                   std::chrono::microseconds(int(c.resumeIntoS * 1e6)));
                        ::kill(pid_t(wm), SIGCONT);
                    });
                    const bool typed = Xdo({"key", "--delay", std::to_string(c.keyMs), c.leave, "1", "0", "0", "2",
                                            "Return", "1", "0", "0", "2", "Return"});
                    on.join();
                    return typed;
                });
                poll->setInterval(5);
            });
            poll->start(10);
            typist.type([] { return Xdo({"key", "--delay", "5", "1", "0", "Return"}); });
            const bool settled = QTest::qWaitFor(
                [&] { return finder && typist.done() && !QApplication::activeModalWidget() && w->isActiveWindow(); },
                10000);
            QTest::qWait(400); // the keys the finder's close held back are delivered
            delete poll;
            ASSERT_TRUE(finder) << "the code finder never had the keyboard";
            ASSERT_TRUE(typist.typed());
            EXPECT_TRUE(settled) << "the finder or a window after it stayed";
            EXPECT_TRUE(findersMore.empty()) << "a window opened for a part of a scan: " << Joined(findersMore);
            std::vector<std::string> codes = gridCodes();
            // The line the finder chose is the first; the scans come after it.
            if (std::string(c.leave) == "Return") {
                ASSERT_FALSE(codes.empty()) << "the finder chose nothing";
                codes.erase(codes.begin());
            }
            const auto scans = std::count(codes.begin(), codes.end(), "1002");
            EXPECT_EQ(size_t(scans), codes.size()) << "another code was charged: " << Joined(codes);
            EXPECT_LE(scans, 2);
            if (scans < 2) {
                EXPECT_GT(BeepsSoFar(), beeps) << "a scan went in silence: " << Joined(gridCodes());
            }
            EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
            closeModal();
        }
}

// On a Greek keyboard a word is typed with its accent: the accent's key and the letter after it
// reach the program, which composes them into one letter and makes no key event of either. The
// word is taken whole, in silence: neither key is a key of a code that never came.
TEST_F(KeyStreamUnderX, AWordTypedWithAnAccentOnAGreekKeyboardIsTakenWhole)
{
    ASSERT_NO_FATAL_FAILURE(open(messages));
    ASSERT_EQ(QProcess::execute("setxkbmap", {"gr"}), 0);
    const auto latin = qScopeGuard([] { QProcess::execute("setxkbmap", {"us"}); });
    QLineEdit box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    for (const int delayMs : {40, 80, 150}) {
        SCOPED_TRACE(std::to_string(delayMs) + " ms a key");
        box.clear();
        const int beeps = BeepsSoFar();
        typist.type([delayMs] {
            return Xdo({"key", "--delay", std::to_string(delayMs), "Greek_kappa", "Greek_alpha", "Greek_phi",
                        "dead_acute", "Greek_epsilon", "Greek_finalsmallsigma", "space", "Greek_tau", "Greek_omicron",
                        "Greek_upsilon"});
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return typist.done(); }, 10000));
        ASSERT_TRUE(typist.typed());
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.text() == QString::fromUtf8("καφές του"); }, 2000))
            << box.text().toStdString();
        EXPECT_EQ(BeepsSoFar(), beeps) << "a key of the word was heard as dropped";
    }
}

} // namespace
} // namespace kiostra::test
