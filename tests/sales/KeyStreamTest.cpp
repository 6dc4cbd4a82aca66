// A till's keys as one stream, tried with many cashiers' sequences written from a seed: scans whose
// heads or tails are other items' codes, a programmed payment key's keys with little or no gap,
// the next scan at once, during the print or right as it ends, the register answering the close
// late or at once, and the window system giving the keyboard to a window late. The real sales
// window, offscreen, on the SP300 emulator; each key handed over, queued, at the time it was
// typed, to the window the window system had the keyboard at then.
//
// After each sequence: every receipt holds the scans typed for it, in order, unless a scan was
// dropped whole with a sound; no shorter, longer or reordered code is ever charged; no finder
// opens for a scan; every window that showed took its keys and the till is back at its form.
//
// KIOSTRA_STREAM_SEEDS sets how many seeds run (from KIOSTRA_STREAM_FIRST_SEED); a failure prints
// its seed, and a seed that once failed stays in the list below.
#include "CashierSequences.h"

#include "shell/MainWindow.h"
#include "widgets/KeptKeys.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace kiostra::test {
namespace {

// How long the form is back before the cashier types on after the register's failure.
constexpr int kSeenSettledMs = 150;

// The window system's keyboard: which window had it when, as the program was told.
class FocusHistory : public QObject {
public:
    FocusHistory()
    {
        clock_.start();
        changes_.push_back({0, QGuiApplication::focusWindow()});
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            changes_.push_back({clock_.elapsed(), w});
        });
    }
    // The window that had the keyboard `lagMs` ago: the window system gives it on late.
    QWindow* at(int lagMs) const
    {
        const qint64 when = clock_.elapsed() - lagMs;
        QPointer<QWindow> found = changes_.front().window;
        for (const Change& c : changes_)
            if (c.at <= when)
                found = c.window;
        return found ? found.data() : QGuiApplication::focusWindow();
    }

private:
    struct Change {
        qint64 at;
        QPointer<QWindow> window;
    };
    QElapsedTimer clock_;
    std::vector<Change> changes_;
};

// Hands the strokes over at their times, queued, whatever loop the program runs then; strokes
// due while the program was busy go together, in order, as the window system queued them. A part
// after the first is typed once the till is `settled`; a message box is answered with Enter once
// the cashier has read it.
class Keyboard : public QObject {
public:
    Keyboard(const Sequence& s, QWidget* fallback, std::function<bool()> settled)
            : s_(s), fallback_(fallback), settled_(std::move(settled))
    {
        base_ = QWindowSystemInterfacePrivate::eventTime.elapsed();
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { handOver(); });
        timer_.start(1);
    }
    bool done() const { return part_ == s_.parts.size(); }

private:
    void handOver()
    {
        giveKeyboardOn();
        answerBox();
        while (!done()) {
            const std::vector<Stroke>& strokes = s_.parts[part_].strokes;
            if (!started_) {
                // The cashier sees the form back, with no message coming after the last.
                if (!settled_()) {
                    settledSince_ = -1;
                    return;
                }
                if (settledSince_ < 0)
                    settledSince_ = clock_.elapsed();
                if (clock_.elapsed() - settledSince_ < kSeenSettledMs)
                    return;
                started_ = true;
                partAt_ = clock_.elapsed() + s_.parts[part_].afterSettledMs;
            }
            const qint64 now = clock_.elapsed() - partAt_;
            while (next_ < strokes.size() && strokes[next_].at <= now) {
                const Stroke& s = strokes[next_++];
                if (s.key.text == otherTill.front().text || s.key.text == thisTill.front().text)
                    atOtherTill_ = s.key.text == otherTill.front().text;
                else if (!atOtherTill_)
                    send(s.type, s.key, partAt_ + s.at);
            }
            if (next_ < strokes.size())
                return;
            ++part_;
            next_ = 0;
            started_ = part_ == 0;
        }
        timer_.setInterval(10); // boxes still answered
    }
    void send(QEvent::Type type, const Key& k, qint64 at)
    {
        QWindow* to = focus_.at(s_.focusLagMs);
        if (!to && fallback_)
            to = fallback_->windowHandle();
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            to, ulong(base_ + at), type, k.code, k.modifiers, k.text);
    }
    // As a window manager gives the keyboard on, late, once the window that had it went (a box
    // of no window's): to the window in front.
    void giveKeyboardOn()
    {
        if (QApplication::activeWindow()) {
            noneSince_ = -1;
            return;
        }
        if (noneSince_ < 0)
            noneSince_ = clock_.elapsed();
        if (clock_.elapsed() - noneSince_ < s_.focusLagMs)
            return;
        QWidget* front = QApplication::activeModalWidget();
        if (!front && fallback_ && fallback_->isVisible())
            front = fallback_;
        if (front)
            front->activateWindow();
    }
    // The cashier reads a message box a while, then answers it with Enter.
    void answerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != box_) {
            box_ = box;
            boxShown_ = clock_.elapsed();
        }
        if (box_ && box_->isVisible() && clock_.elapsed() - boxShown_ >= s_.boxAnswerMs) {
            send(QEvent::KeyPress, enter.front(), clock_.elapsed());
            send(QEvent::KeyRelease, enter.front(), clock_.elapsed());
            boxShown_ = clock_.elapsed(); // once more, if it stays
        }
    }
    const Sequence& s_;
    size_t part_ = 0, next_ = 0;
    bool started_ = true;
    bool atOtherTill_ = false;
    qint64 partAt_ = 0;
    QPointer<QWidget> fallback_;
    std::function<bool()> settled_;
    QPointer<QMessageBox> box_;
    qint64 boxShown_ = 0;
    qint64 noneSince_ = -1;
    qint64 settledSince_ = -1;
    FocusHistory focus_;
    QElapsedTimer clock_;
    qint64 base_ = 0;
    QTimer timer_;
};

// The seeds run in parallel, in this many parts.
constexpr int kParts = 4;

// The seeds of part `part`: KIOSTRA_STREAM_SEEDS in all (200 unless set), from
// KIOSTRA_STREAM_FIRST_SEED; the first part also runs the seeds that once failed.
std::vector<uint32_t> Seeds(int part)
{
    std::vector<uint32_t> seeds;
    if (part == 0)
        seeds = {29, 230, 288, 298, 1229, 3148};
    const uint32_t first = uint32_t(qEnvironmentVariableIntValue("KIOSTRA_STREAM_FIRST_SEED"));
    bool set = false;
    const int count = qEnvironmentVariableIntValue("KIOSTRA_STREAM_SEEDS", &set);
    const uint32_t all = uint32_t(set ? count : 200);
    for (uint32_t i = uint32_t(part); i < all; i += kParts)
        seeds.push_back(first + i);
    return seeds;
}

class KeyStream : public CashierSequencesTest, public ::testing::WithParamInterface<int> {};

// Many cashiers' sequences: each receipt holds exactly its scans, or a scan is dropped whole with a
// sound; nothing else is ever charged, and the till comes back to its form.
TEST_P(KeyStream, EveryScanIsChargedWholeOnItsReceiptOrDroppedWithASound)
{
    ASSERT_NO_FATAL_FAILURE(openTill());
    stockCodes();
    std::vector<uint32_t> failed;
    for (const uint32_t seed : Seeds(GetParam())) {
        const Sequence s = Write(seed);
        begin(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000))
            << "seed " << seed << ": not back at the form" << unsettledBy();
        {
            Keyboard keyboard(s, w.get(), [this] { return settled(); });
            const bool typed = QTest::qWaitFor([&] { return keyboard.done(); }, 30000);
            const bool back =
                s.leaves ? QTest::qWaitFor([&] { return !w->isVisible() && ends > 0; }, 10000) : settledAWhile(60);
            const std::string wrong = WhatWentWrong(s, seen()) + (typed ? "" : "the keys were never all typed; ") +
                (back ? "" : "the till did not come back to its form" + unsettledBy() + "; ");
            if (!wrong.empty()) {
                failed.push_back(seed);
                ADD_FAILURE() << "seed " << seed << ": " << wrong << Told(boxes.recorded)
                              << "\n  the sequence: " << s.told;
            }
        }
        // Out of whatever the sequence left, back to an empty form.
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            QApplication::activeModalWidget()->hide();
            QTest::qWait(50);
        }
        (void)QTest::qWaitFor([&] { return !w->issueRunning(); }, 5000);
        if (!w->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(openTill());
        }
        w->clearAction();
        w->activateWindow();
        if (failed.size() >= 10)
            break;
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " seeds failed";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStream, ::testing::Range(0, kParts));

} // namespace
} // namespace kiostra::test
