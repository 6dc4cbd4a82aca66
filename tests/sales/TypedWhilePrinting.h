#pragma once
// The real sales window, offscreen or on a real X server, on the SP300 emulator over a pty, with
// keys handed over as the window system hands them (to the window, which passes them to its focus
// widget or takes them itself), typed while the register waits to answer the receipt's close.
#include "SalesFixture.h"

#include "fiscal/Sp300Driver.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesWindow.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/ShownWindow.h"
#include "widgets/QtMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiostra::test {

struct Key {
    int code;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
using Keys = std::vector<Key>;

// A scanner's code and its Enter.
inline Keys scan(const char* code)
{
    Keys keys;
    for (const char* c = code; *c; ++c)
        keys.push_back({QTest::asciiToKey(*c), Qt::NoModifier, QString(QChar(*c))});
    keys.push_back({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    return keys;
}
inline Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Keys f10{{Qt::Key_F10, Qt::NoModifier, {}}};
const Keys enter{{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")}};
const Keys alt2{{Qt::Key_2, Qt::AltModifier, QStringLiteral("2")}};
const Keys alt8{{Qt::Key_8, Qt::AltModifier, QStringLiteral("8")}};
const Keys escape{{Qt::Key_Escape, Qt::NoModifier, {}}};

// As the window system hands keys over: to the window, which gives them to its focus widget or,
// while it has none (switched off), takes them itself.
inline void typeInto(QWidget* window, const Keys& keys)
{
    QWindow* handle = window->windowHandle();
    for (const Key& k : keys) {
        qt_handleKeyEvent(handle, QEvent::KeyPress, k.code, k.modifiers, k.text);
        qt_handleKeyEvent(handle, QEvent::KeyRelease, k.code, k.modifiers, k.text);
    }
}

// As a real window system hands keys over: queued, for the program's next look at its events.
inline void queueFor(QWidget* window, const Keys& keys)
{
    QWindow* handle = window->windowHandle();
    for (const Key& k : keys)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(handle, type, k.code,
                                                                                                 k.modifiers, k.text);
}

// Keys queued for `window` as the window `isIt` picks shows, once it is up and blocks `window`:
// typed right after the key that opened it, before the window manager gave it the keyboard.
class QueueAtShow : public QObject {
public:
    QueueAtShow(QWidget* window, std::function<bool(QObject*)> isIt, Keys keys)
            : window_(window), isIt_(std::move(isIt)), keys_(std::move(keys))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && isIt_(watched)) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, window_, [w = window_, keys = keys_] { queueFor(w, keys); });
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<bool(QObject*)> isIt_;
    Keys keys_;
};
inline bool isPaymentDialog(QObject* o)
{
    return qobject_cast<sales::PaymentDialog*>(o) != nullptr;
}

// The same through a real X server, by xdotool, to the window that has the keyboard: `window`, or
// nothing is typed and the check fails saying so. Adds to `releases` the key releases the X server
// makes of them (a modifier's own among them).
inline ::testing::AssertionResult typeThroughX(QWidget* window, const Keys& keys, int& releases)
{
    if (!window->isActiveWindow())
        return ::testing::AssertionFailure() << "the window to type into does not have the keyboard";
    QString typed;
    const auto flush = [&typed, &releases] {
        const QString text = std::exchange(typed, QString());
        releases += int(text.size());
        return text.isEmpty() ? ::testing::AssertionSuccess() : XdoTool({"type", "--delay", "1", text});
    };
    for (const Key& k : keys) {
        if (k.code == Qt::Key_Return || k.code == Qt::Key_F10 || k.modifiers != Qt::NoModifier) {
            if (auto done = flush(); !done)
                return done;
            const QString name = k.code == Qt::Key_Return ? "Return" : k.code == Qt::Key_F10 ? "F10" : "alt+" + k.text;
            releases += k.modifiers != Qt::NoModifier ? 2 : 1;
            if (auto done = XdoTool({"key", name}); !done)
                return done;
        } else {
            typed += k.text;
        }
    }
    return flush();
}

// The messages of the register's failure as real boxes, each answered after a while by a click
// on its button unless a key answered it before.
class Boxes : public Messages {
public:
    MsgResult show(const MessageRequest& request) override
    {
        recorded.show(request);
        auto* watch = new QTimer;
        watch->setSingleShot(true);
        QObject::connect(watch, &QTimer::timeout, [this, watch] {
            watch->deleteLater();
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++leftOpen;
                box->buttons().front()->click();
            }
        });
        watch->start(400);
        return QtMessages().show(request);
    }
    using Messages::show;
    ScriptedMessages recorded;
    int leftOpen = 0; // boxes no key answered
};

inline QMessageBox* messageUp()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Real boxes, recorded, left for the keys (or the test) to answer; none outlives the test.
class OpenBoxes : public Messages {
public:
    OpenBoxes()
    {
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            if (QMessageBox* box = messageUp())
                box->done(0);
        });
        watchdog_.start(15000);
    }
    MsgResult show(const MessageRequest& request) override
    {
        recorded.show(request);
        return QtMessages().show(request);
    }
    using Messages::show;
    ScriptedMessages recorded;

private:
    QTimer watchdog_;
};

class TypedWhilePrinting : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        useSp300On(reg.devicePath());
        // The register prints for a while before it answers the receipt's close.
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) != sp300::Close)
                return std::nullopt;
            closing = true;
            if (!closeAnswered)
                return silence();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            // Keys typed through the X server go by way of other processes and the X server: the
            // close waits for them to reach the program, as a register still printing would.
            for (int waited = 0; !keysIn && waited < kKeysThroughXMs; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        w.reset();
        unsetenv("KIOSTRA_COM1");
        SalesTest::TearDown();
    }
    // A modal window left up by a try: closed, unanswered, for the next try.
    void closeModal()
    {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->hide();
            QTest::qWait(50);
        }
    }
    void open(Messages& m)
    {
        w = std::make_unique<sales::SalesWindow>(context, m, parentWindow);
        w->registerTiming.sp300LinePauseMs = 5;
        w->registerTiming.sp300CloseMs = 3000;
        // The first receipt is paid in cash at once; every later one in the real payment dialog.
        w->paymentPrompt = [this, &m](const std::string& total) {
            if (prompts++ == 0)
                return sales::PaymentAnswer{true, 0, 0};
            return sales::RunPaymentPrompt(total, m, w.get());
        };
        ASSERT_TRUE(w->load());
        // A code the keys garble is not found and would open a finder, which waits for the cashier.
        if (!realFinders)
            w->session().finder = [](sales::FinderKind, int row) {
                ADD_FAILURE() << "a finder opened for line " << row;
            };
        ASSERT_TRUE(ShownActive(w.get()));
        grid = w->findChild<QTableWidget*>("Grid1_0");
        // While it waits on the register, the cashier types `typed` for the first receipt.
        auto* poll = new QTimer(w.get());
        QObject::connect(poll, &QTimer::timeout, [this] {
            // A tick after the program read the last of them from the X server, it has handled
            // them all.
            if (awaitingKeys && keysRead.released >= keysTyped) {
                awaitingKeys = false;
                keysIn = true;
            }
            if (!closing.exchange(false) || whilePrinting.empty())
                return;
            if (throughX) {
                awaitingKeys = true;
                if (const auto typed = typeThroughX(w.get(), whilePrinting.front(), keysTyped); !typed) {
                    ADD_FAILURE() << typed.message();
                    keysIn = true;
                }
            } else {
                typeInto(w.get(), whilePrinting.front());
            }
            whilePrinting.pop_front();
            if (afterTyping)
                afterTyping();
        });
        poll->start(5);
    }
    // The first receipt: a line of E5, issued as F10 issues it.
    void issueFirstReceipt()
    {
        typeInto(w.get(), scan("E5"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return cell(1, 2) == "ΒΙΒΛΙΟ"; }, 2000));
        prompts = 0;
        w->issueAction();
    }
    // The register answers each receipt's close after the next of `closeAnswerMs`, at once after
    // the last, or never where `closeFails` says so.
    void answerClosesAsWritten()
    {
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) != sp300::Close)
                return std::nullopt;
            const size_t n = closes++;
            if (n < closeFails.size() && closeFails[n]) {
                // It printed and closed the receipt; its answer was lost on the line.
                reg.receiptOpen = false;
                return silence();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(n < closeAnswerMs.size() ? closeAnswerMs[n] : 0));
            return std::nullopt;
        };
    }
    // The codes stored on each receipt issued since the `from`th.
    std::vector<std::vector<std::string>> issuedSince(size_t from)
    {
        std::vector<std::vector<std::string>> issued;
        const auto all = receipts();
        for (size_t i = from; i < all.size(); ++i)
            issued.push_back(storedCodes(all[i]));
        return issued;
    }
    // The sales window is back at its form, with nothing kept or opened, and no key still queued by
    // the window system: the keys handed over last may not have been read yet.
    bool settled()
    {
        return QWindowSystemInterface::windowSystemEventsQueued() == 0 && !w->issueRunning() &&
            !QApplication::activeModalWidget() && w->isActiveWindow();
    }
    // What keeps the sales window from being settled, for a failure.
    std::string unsettledBy()
    {
        std::string by;
        if (QWindowSystemInterface::windowSystemEventsQueued() != 0)
            by += ", events still queued";
        if (w->issueRunning())
            by += ", an issue still running";
        if (QWidget* modal = QApplication::activeModalWidget())
            by += std::string(", a window up: ") + modal->metaObject()->className();
        if (!w->isActiveWindow()) {
            QWidget* active = QApplication::activeWindow();
            by += std::string(", the keyboard with ") + (active ? active->metaObject()->className() : "no window");
        }
        return by;
    }
    // Settled, and still so `pauseMs` later: the keys a key's answer held back have gone through.
    bool settledAWhile(int pauseMs)
    {
        for (int times = 0; times < 50; ++times) {
            if (!QTest::qWaitFor([&] { return settled(); }, 10000))
                return false;
            QTest::qWait(pauseMs);
            if (settled())
                return true;
        }
        return false;
    }
    QString cell(int r, int c) { return GridCell(grid, r, c); }
    std::vector<std::string> gridCodes() { return GridCodes(grid); }
    std::vector<std::string> storedCodes(int64_t receipt)
    {
        std::vector<std::string> codes;
        auto st = db->prepare("SELECT Kvdjios FROM Eidh_timologioy WHERE AA_timologioy = ? ORDER BY AA");
        st.bindAll({receipt});
        while (st.step())
            codes.push_back(st.column(0).toText());
        return codes;
    }
    std::vector<int64_t> receipts()
    {
        std::vector<int64_t> stored;
        auto st = db->prepare("SELECT AA FROM Timologio ORDER BY AA");
        while (st.step())
            stored.push_back(st.column(0).toInt64());
        return stored;
    }
    // The lines the register sold, receipt by receipt, and how each was paid (its close's last
    // data byte: 0 cash, 5 card).
    struct Printed {
        int lines = 0;
        int payment = -1;
    };
    std::vector<Printed> printed()
    {
        std::vector<Printed> out;
        for (const std::string& f : reg.requests()) {
            const uint8_t c = Sp300Emulator::command(f);
            if (c == sp300::Open)
                out.emplace_back();
            else if (c == sp300::Sell && !out.empty())
                ++out.back().lines;
            else if (c == sp300::Close && !out.empty() && f.size() >= 10)
                out.back().payment = uint8_t(f[8]);
        }
        return out;
    }

    Sp300Emulator reg;
    std::atomic<bool> closing{false};
    std::atomic<bool> closeAnswered{true};
    std::deque<Keys> whilePrinting;    // for each receipt in turn, what is typed as it prints
    std::function<void()> afterTyping; // what the cashier does then
    bool realFinders = false;          // a code not found opens the code finder
    std::vector<int> closeAnswerMs;    // how long the register takes to answer each close
    std::vector<bool> closeFails;      // each close the register never answers
    std::atomic<size_t> closes{0};     // the closes answered so far
    QWidget* parentWindow = nullptr;   // the window the sales window opens from (the main window)
    std::unique_ptr<sales::SalesWindow> w;
    QTableWidget* grid = nullptr;
    int prompts = 0;
    bool throughX = false; // typed by xdotool on a real X server
    // How long the register waits for the keys typed through the X server to reach the program.
    static constexpr int kKeysThroughXMs = 30000;
    KeysReadFromX keysRead;
    int keysTyped = 0;              // the key releases typed through the X server so far
    bool awaitingKeys = false;      // typed, and not all read yet
    std::atomic<bool> keysIn{true}; // the program has handled the keys typed for the receipt
};

} // namespace kiostra::test
