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

#include "widgets/KeptKeys.h"

#include <QElapsedTimer>
#include <QPointer>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace kiostra::test {
namespace {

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
// due while the program was busy go together, in order, as the window system queued them.
class Keyboard : public QObject {
public:
    Keyboard(const Sequence& s, QWidget* fallback) : strokes_(s.strokes), lag_(s.focusLagMs), fallback_(fallback)
    {
        base_ = QWindowSystemInterfacePrivate::eventTime.elapsed();
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { handOver(); });
        timer_.start(1);
    }
    bool done() const { return next_ == strokes_.size(); }

private:
    void handOver()
    {
        const qint64 now = clock_.elapsed();
        while (next_ < strokes_.size() && strokes_[next_].at <= now) {
            const Stroke& s = strokes_[next_++];
            QWindow* to = focus_.at(lag_);
            if (!to && fallback_)
                to = fallback_->windowHandle();
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                to, ulong(base_ + s.at), s.type, s.key.code, s.key.modifiers, s.key.text);
        }
        if (done())
            timer_.stop();
    }
    std::vector<Stroke> strokes_;
    size_t next_ = 0;
    int lag_;
    QPointer<QWidget> fallback_;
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

class KeyStream : public TypedWhilePrinting, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        TypedWhilePrinting::SetUp();
        answerClosesAsWritten();
    }
};

// Many cashiers' sequences: each receipt holds exactly its scans, or a scan is dropped whole with a
// sound; nothing else is ever charged, and the till comes back to its form.
TEST_P(KeyStream, EveryScanIsChargedWholeOnItsReceiptOrDroppedWithASound)
{
    open(messages);
    for (const char* code : kCodes)
        StoreBuilder(*db).purchase({code, std::string("ΕΙΔΟΣ ") + code, "ΧΑΡΤΙΚΑ", 3, 2, 1.0, 0.5, 10000, ids.supplier,
                                    "3", QDate(2025, 3, 2), ""});
    std::vector<std::string> finders;
    w->session().finder = [&finders](sales::FinderKind, int row) {
        finders.push_back("a finder opened for line " + std::to_string(row));
    };
    prompts = 1; // the real payment dialog for every receipt
    std::vector<uint32_t> failed;
    for (const uint32_t seed : Seeds(GetParam())) {
        const Sequence s = Write(seed);
        closeAnswerMs = s.closeAnswerMs;
        closes = 0;
        finders.clear();
        messages.shown.clear();
        const size_t before = receipts().size();
        const int beeps = BeepsSoFar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000))
            << "seed " << seed << ": not back at the form" << unsettledBy();
        {
            Keyboard keyboard(s, w.get());
            const bool typed = QTest::qWaitFor([&] { return keyboard.done(); }, 20000);
            const bool back = settledAWhile(60);
            std::string wrong = WhatWentWrong(s, issuedSince(before), gridCodes(), BeepsSoFar() > beeps);
            if (!typed)
                wrong += "the keys were never all typed; ";
            if (!back)
                wrong += "the till did not come back to its form" + unsettledBy() + "; ";
            for (const std::string& f : finders)
                wrong += f + "; ";
            if (!wrong.empty()) {
                for (const MessageRequest& m : messages.shown)
                    wrong += "a message: " + m.text + "; ";
                failed.push_back(seed);
                ADD_FAILURE() << "seed " << seed << ": " << wrong << "\n  the sequence: " << s.told;
            }
        }
        // Out of whatever the sequence left, back to an empty form.
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            QApplication::activeModalWidget()->hide();
            QTest::qWait(50);
        }
        (void)QTest::qWaitFor([&] { return !w->issueRunning(); }, 5000);
        w->clearAction();
        if (failed.size() >= 10)
            break;
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " seeds failed";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStream, ::testing::Range(0, kParts));

} // namespace
} // namespace kiostra::test
