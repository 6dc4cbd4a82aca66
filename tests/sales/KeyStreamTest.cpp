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
#include "TypedWhilePrinting.h"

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

// Codes whose heads or tails are other items' codes, and digits repeated: a key lost, doubled or
// moved charges another item, which the check sees.
const char* const kCodes[] = {"2015",   "015",   "15",           "1002",         "102",
                              "300011", "30011", "520000300014", "520000000017", "520000"};

struct Stroke {
    qint64 at; // ms from the sequence's start
    QEvent::Type type;
    Key key;
};

// One cashier's sequence: receipts of scans, each paid by a programmed key, the last left open.
struct Sequence {
    struct Receipt {
        std::vector<std::string> scans;
        bool card = false;
    };
    std::vector<Receipt> receipts; // the last is not paid
    std::vector<Stroke> strokes;
    std::vector<int> closeAnswerMs; // how long the register takes to answer each close
    int focusLagMs = 0;             // how late the window system gives a window the keyboard
    std::string told;               // what the sequence is, for a failure
};

Sequence Write(uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](auto const& options) {
        return options[std::uniform_int_distribution<size_t>(0, std::size(options) - 1)(random)];
    };
    Sequence s;
    std::ostringstream told;
    qint64 t = 0;
    const auto press = [&s, &t](const Key& k, int holdMs) {
        s.strokes.push_back({t, QEvent::KeyPress, k});
        s.strokes.push_back({t + holdMs, QEvent::KeyRelease, k});
    };
    const int paces[] = {1, 3, 5, 8, 12};
    const int scanGaps[] = {150, 400, 900};
    const int paymentGaps[] = {0, 1, 5, 12};
    const int afterPayment[] = {0, 5, 60, 250, 700, 1300};
    const int answers[] = {0, 100, 300, 700, 1200};
    const int lags[] = {0, 0, 20, 60, 150};
    s.focusLagMs = pick(lags);
    told << "focus lag " << s.focusLagMs << " ms;";
    const int paid = std::uniform_int_distribution<int>(1, 3)(random);
    for (int r = 0; r <= paid; ++r) {
        Sequence::Receipt receipt;
        const int scans = std::uniform_int_distribution<int>(r == paid ? 0 : 1, 2)(random);
        for (int i = 0; i < scans; ++i) {
            if (i > 0)
                t += pick(scanGaps);
            const std::string code = pick(kCodes);
            const int pace = pick(paces);
            receipt.scans.push_back(code);
            told << " scan " << code << " at " << pace << " ms a key from " << t << ";";
            for (const Key& k : scan(code.c_str())) {
                press(k, std::max(1, pace / 2));
                t += pace;
            }
        }
        if (r < paid) {
            receipt.card = random() % 2 == 0;
            t += pick(paymentGaps); // after the last scan's Enter
            const int gap = pick(paymentGaps);
            const int answer = pick(answers);
            s.closeAnswerMs.push_back(answer);
            told << " F10 " << (receipt.card ? "Alt+2 Enter" : "Enter Enter") << " " << gap << " ms apart from " << t
                 << ", the register answering in " << answer << " ms;";
            for (const Key& k : f10 + (receipt.card ? alt2 : enter) + enter) {
                press(k, gap == 0 ? 0 : 1);
                t += gap;
            }
            t += pick(afterPayment);
        }
        s.receipts.push_back(receipt);
    }
    std::stable_sort(s.strokes.begin(), s.strokes.end(), [](const Stroke& a, const Stroke& b) { return a.at < b.at; });
    s.told = told.str();
    return s;
}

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

std::vector<uint32_t> Seeds()
{
    // Seeds that once failed stay.
    std::vector<uint32_t> seeds = {};
    const uint32_t first = uint32_t(qEnvironmentVariableIntValue("KIOSTRA_STREAM_FIRST_SEED"));
    bool set = false;
    const int count = qEnvironmentVariableIntValue("KIOSTRA_STREAM_SEEDS", &set);
    for (uint32_t i = 0; i < uint32_t(set ? count : 200); ++i)
        seeds.push_back(first + i);
    return seeds;
}

class KeyStream : public TypedWhilePrinting {
protected:
    void SetUp() override
    {
        TypedWhilePrinting::SetUp();
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) != sp300::Close)
                return std::nullopt;
            const size_t n = closes++;
            std::this_thread::sleep_for(std::chrono::milliseconds(n < closeAnswerMs.size() ? closeAnswerMs[n] : 0));
            return std::nullopt;
        };
    }
    // The codes stored on each receipt issued since `from`.
    std::vector<std::vector<std::string>> issuedSince(size_t from)
    {
        std::vector<std::vector<std::string>> issued;
        const auto all = receipts();
        for (size_t i = from; i < all.size(); ++i)
            issued.push_back(storedCodes(all[i]));
        return issued;
    }
    // The window is back at its form, with nothing kept or opened.
    bool settled() { return !w->issueRunning() && !QApplication::activeModalWidget() && w->isActiveWindow(); }

    std::vector<int> closeAnswerMs;
    std::atomic<size_t> closes{0};
};

std::string Joined(const std::vector<std::string>& codes)
{
    std::string j;
    for (const std::string& c : codes)
        j += (j.empty() ? "" : " ") + c;
    return j;
}

// Where the till went wrong with a sequence, or nothing.
std::string Judge(const Sequence& s, const std::vector<std::vector<std::string>>& issued,
                  const std::vector<std::string>& open, bool heard)
{
    std::ostringstream wrong;
    // Every receipt the cashier paid is issued, holding its own scans in order; one whose scans
    // all went is no receipt.
    size_t r = 0;
    bool dropped = false;
    const auto holds = [&dropped](const std::vector<std::string>& typed, const std::vector<std::string>& got) {
        // `got` is `typed` with some scans left out whole.
        size_t i = 0;
        for (const std::string& code : got) {
            while (i < typed.size() && typed[i] != code)
                ++i;
            if (i == typed.size())
                return false;
            ++i;
        }
        dropped = dropped || got.size() < typed.size();
        return true;
    };
    for (size_t p = 0; p + 1 < s.receipts.size(); ++p) {
        if (r < issued.size() && holds(s.receipts[p].scans, issued[r])) {
            ++r;
            continue;
        }
        wrong << "receipt " << p + 1 << " typed as [" << Joined(s.receipts[p].scans) << "] was issued as ["
              << (r < issued.size() ? Joined(issued[r]) : std::string("nothing")) << "]; ";
        dropped = true;
        if (r < issued.size())
            ++r;
    }
    for (; r < issued.size(); ++r)
        wrong << "a receipt never paid was issued: [" << Joined(issued[r]) << "]; ";
    if (!holds(s.receipts.back().scans, open))
        wrong << "the open receipt typed as [" << Joined(s.receipts.back().scans) << "] holds [" << Joined(open)
              << "]; ";
    if (dropped && !heard && wrong.str().empty())
        wrong << "a scan was dropped in silence; ";
    return wrong.str();
}

// Many cashiers' sequences: each receipt holds exactly its scans, or a scan is dropped whole with a
// sound; nothing else is ever charged, and the till comes back to its form.
TEST_F(KeyStream, EveryScanIsChargedWholeOnItsReceiptOrDroppedWithASound)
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
    for (const uint32_t seed : Seeds()) {
        const Sequence s = Write(seed);
        closeAnswerMs = s.closeAnswerMs;
        closes = 0;
        finders.clear();
        messages.shown.clear();
        const size_t before = receipts().size();
        const int beeps = BeepsSoFar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5000)) << "seed " << seed << ": not back at the form";
        {
            Keyboard keyboard(s, w.get());
            const bool typed = QTest::qWaitFor([&] { return keyboard.done(); }, 20000);
            const bool back = QTest::qWaitFor([&] { return settled(); }, 10000);
            QTest::qWait(60);
            std::string wrong = Judge(s, issuedSince(before), gridCodes(), BeepsSoFar() > beeps);
            if (!typed)
                wrong += "the keys were never all typed; ";
            if (!back || !settled())
                wrong += "the till did not come back to its form; ";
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

} // namespace
} // namespace kiostra::test
