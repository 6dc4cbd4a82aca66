#pragma once
// Cashiers' sequences written from a seed: scans whose heads or tails are other items' codes, each
// receipt paid by a programmed key's keys with little or no gap, the next scan at once, during the
// print or right as it ends, the register answering late or at once, the keyboard given to a
// window late. The same sequence can be handed over offscreen or typed through an X server.
#include "TypedWhilePrinting.h"

#include "shell/MainWindow.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kiostra::test {

// Codes whose heads or tails are other items' codes, and digits repeated: a key lost, doubled or
// moved charges another item, which the check sees.
inline const char* const kCodes[] = {"2015",   "015",   "15",           "1002",         "102",
                                     "300011", "30011", "520000300014", "520000000017", "520000"};

struct Stroke {
    qint64 at; // ms from its part's start
    QEvent::Type type;
    Key key;
};

// Keys that open or leave a window, as `scan` writes a scanner's.
const Keys altA{{Qt::Key_A, Qt::AltModifier, QStringLiteral("a")}};
const Keys ctrlE{{Qt::Key_E, Qt::ControlModifier, QStringLiteral("\x05")}};
const Keys f12{{Qt::Key_F12, Qt::NoModifier, {}}};

// Another till's window brought forward, and this till's back: the cashier's click, which only an
// X server carries out; offscreen the keys between them are not typed.
const Keys otherTill{{0, Qt::NoModifier, QStringLiteral("another till")}};
const Keys thisTill{{0, Qt::NoModifier, QStringLiteral("this till")}};

// Codes no item has, some the heads of items' codes: each opens the code finder, which the
// cashier leaves with Escape.
inline const char* const kUnknownCodes[] = {"10", "2016", "30012", "5200003"};

// One cashier's sequence: receipts of scans, each paid by a programmed key, the last left open.
struct Sequence {
    struct Receipt {
        std::vector<std::string> scans; // the codes of items, as charged
        bool card = false;
    };
    // Keys typed one after another; a part after the first is typed once the till is back at its
    // form (the register's failure answered), `afterSettledMs` after.
    struct Part {
        int afterSettledMs = 0;
        std::vector<Stroke> strokes;
    };
    std::vector<Receipt> receipts; // the last is not paid
    std::vector<Part> parts;
    std::vector<int> closeAnswerMs;    // how long the register takes to answer each close
    std::vector<bool> closeFails;      // each close unanswered: the register's failure, in boxes
    std::vector<std::string> lookedUp; // codes not found, each in its finder, in order
    int searches = 0;                  // Alt+A's searches, each left with Escape
    int otherTillKeys = 0;             // keys typed into another till's window
    bool leaves = false;               // F12 and the main window's Ctrl+E end it
    int focusLagMs = 0;                // how late the window system gives a window the keyboard
    int boxAnswerMs = 800;             // how long the cashier reads a box before Enter
    std::string told;                  // what the sequence is, for a failure
    bool fails() const { return std::find(closeFails.begin(), closeFails.end(), true) != closeFails.end(); }
};

inline Sequence Write(uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](auto const& options) {
        return options[std::uniform_int_distribution<size_t>(0, std::size(options) - 1)(random)];
    };
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    Sequence s;
    s.parts.emplace_back();
    std::ostringstream told;
    qint64 t = 0;
    const auto press = [&s, &t](const Key& k, int holdMs) {
        s.parts.back().strokes.push_back({t, QEvent::KeyPress, k});
        s.parts.back().strokes.push_back({t + holdMs, QEvent::KeyRelease, k});
    };
    const int paces[] = {1, 3, 5, 8, 12};
    const int scanGaps[] = {150, 400, 900};
    const int paymentGaps[] = {0, 1, 5, 12};
    const int afterPayment[] = {0, 5, 60, 250, 700, 1300};
    const int answers[] = {0, 100, 300, 700, 1200};
    const int lags[] = {0, 0, 20, 60, 150};
    const int looks[] = {0, 5, 60, 400};        // a window looked at before it is left
    const int afterSettled[] = {0, 5, 60, 300}; // the next keys after a failure's boxes
    const int boxReads[] = {650, 800, 1000};
    s.focusLagMs = pick(lags);
    s.boxAnswerMs = pick(boxReads);
    told << "focus lag " << s.focusLagMs << " ms;";
    const auto typeScan = [&](const std::string& code) {
        const int pace = pick(paces);
        told << " scan " << code << " at " << pace << " ms a key from " << t << ";";
        for (const Key& k : scan(code.c_str())) {
            press(k, std::max(1, pace / 2));
            t += pace;
        }
    };
    // A key that opens a window, and Escape, which leaves it, after a look.
    const auto openAndLeave = [&](const Keys& opens, const char* name) {
        const int look = pick(looks);
        told << " " << name << " from " << t << ", Escape " << look << " ms after;";
        press(opens.front(), 1);
        t += look;
        press(escape.front(), 1);
    };
    const int paid = std::uniform_int_distribution<int>(1, 3)(random);
    for (int r = 0; r <= paid; ++r) {
        Sequence::Receipt receipt;
        const int scans = std::uniform_int_distribution<int>(r == paid ? 0 : 1, 2)(random);
        for (int i = 0; i < scans; ++i) {
            if (i > 0)
                t += pick(scanGaps);
            if (chance(10)) {
                const std::string unknown = pick(kUnknownCodes);
                s.lookedUp.push_back(unknown);
                typeScan(unknown);
                t += pick(looks);
                told << " Escape at " << t << ";";
                press(escape.front(), 1);
                t += pick(scanGaps);
            }
            if (chance(8)) {
                // Leaving the search clears the form: the lines typed before it go.
                ++s.searches;
                receipt.scans.clear();
                openAndLeave(altA, "Alt+A");
                t += pick(scanGaps);
            }
            const std::string code = pick(kCodes);
            receipt.scans.push_back(code);
            typeScan(code);
        }
        if (r < paid) {
            receipt.card = random() % 2 == 0;
            t += pick(paymentGaps); // after the last scan's Enter
            const int gap = pick(paymentGaps);
            const int answer = pick(answers);
            const bool fails = chance(12);
            s.closeAnswerMs.push_back(answer);
            s.closeFails.push_back(fails);
            told << " F10 " << (receipt.card ? "Alt+2 Enter" : "Enter Enter") << " " << gap << " ms apart from " << t
                 << ", the register " << (fails ? "never answering" : "answering in " + std::to_string(answer) + " ms")
                 << ";";
            for (const Key& k : f10 + (receipt.card ? alt2 : enter) + enter) {
                press(k, gap == 0 ? 0 : 1);
                t += gap;
            }
            t += pick(afterPayment);
            if (!fails && chance(15)) {
                // While this till prints, the cashier turns to another till, sells there and comes
                // back.
                s.parts.back().strokes.push_back({t, QEvent::KeyPress, otherTill.front()});
                told << " another till from " << t << ":";
                t += 30;
                const std::string code = pick(kCodes);
                s.otherTillKeys += int(code.size()) + 1;
                typeScan(code);
                t += pick(scanGaps);
                told << " this till again at " << t << ";";
                s.parts.back().strokes.push_back({t, QEvent::KeyPress, thisTill.front()});
                t += 300;
            }
            if (fails) {
                // A scan typed while the register prints is dropped with its message; the cashier
                // answers the boxes and types on.
                if (chance(50) && t - s.parts.back().strokes.back().at < 700) {
                    told << " dropped:";
                    typeScan(pick(kCodes));
                }
                s.parts.push_back({pick(afterSettled), {}});
                told << " | boxes answered after " << s.boxAnswerMs << " ms, on " << s.parts.back().afterSettledMs
                     << " ms after;";
                t = 0;
            }
        }
        s.receipts.push_back(receipt);
    }
    if (s.receipts.back().scans.empty() && chance(30)) {
        s.leaves = true;
        const int gap = pick(paymentGaps);
        told << " F12 at " << t << ", Ctrl+E " << gap << " ms after;";
        press(f12.front(), 1);
        t += gap;
        press(ctrlE.front(), 1);
    }
    for (Sequence::Part& part : s.parts)
        std::stable_sort(part.strokes.begin(), part.strokes.end(),
                         [](const Stroke& a, const Stroke& b) { return a.at < b.at; });
    s.told = told.str();
    return s;
}

inline std::string Listed(const std::vector<std::string>& codes)
{
    std::string j;
    for (const std::string& c : codes)
        j += (j.empty() ? "" : " ") + c;
    return j;
}

// What the till did with a sequence.
struct Seen {
    std::vector<std::vector<std::string>> issued; // each receipt's codes, as stored
    std::vector<std::string> open;                // the receipt left open
    bool heard = false;                           // a sound, or a message saying keys were dropped
    std::vector<std::string> finders;             // the codes the code finder opened for
    int searches = 0;                             // the searches of old documents shown
    bool closed = false;                          // the sales window closed
    int ends = 0;                                 // the program's end asked
    std::vector<std::string> messages;
};

// What a sequence opens, as the till opens it: the code finder (for the code looked up) and the
// search of old documents.
class OpenedWindows : public QObject {
public:
    OpenedWindows() { qApp->installEventFilter(this); }
    // The till's own finder, told as it opens.
    void watch(sales::SalesWindow& w)
    {
        w.session().finder = [this, &w, real = w.session().finder](sales::FinderKind kind, int row) {
            finders.push_back(w.session().grid.cell(row, 1));
            real(kind, row);
        };
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("AnazhthsParastatikvn"))
            ++searches;
        return false;
    }
    std::vector<std::string> finders;
    int searches = 0;
};

// What the till did: its receipts, what it showed and whether it was heard since `beeps`.
inline Seen SeenOf(std::vector<std::vector<std::string>> issued, std::vector<std::string> open, int beeps,
                   const ScriptedMessages& recorded, const OpenedWindows& opened, bool closed, int ends)
{
    Seen seen{
        std::move(issued), std::move(open), BeepsSoFar() > beeps, opened.finders, opened.searches, closed, ends, {}};
    for (const MessageRequest& m : recorded.shown) {
        seen.messages.push_back(m.text);
        seen.heard = seen.heard || m.text.find(kTypedMeanwhileNotKept) != std::string::npos;
    }
    return seen;
}

// The messages shown, for a failure.
inline std::string Told(const ScriptedMessages& recorded)
{
    std::string told;
    for (const MessageRequest& m : recorded.shown)
        told += "\n  a message: " + m.text;
    return told;
}

// `got` is `typed` with some left out whole; `left` tells whether any was.
inline bool Holds(const std::vector<std::string>& typed, const std::vector<std::string>& got, bool& left)
{
    size_t i = 0;
    for (const std::string& code : got) {
        while (i < typed.size() && typed[i] != code)
            ++i;
        if (i == typed.size())
            return false;
        ++i;
    }
    left = left || got.size() < typed.size();
    return true;
}

// Where the till went wrong with a sequence, or nothing.
inline std::string WhatWentWrong(const Sequence& s, const Seen& seen)
{
    std::ostringstream wrong;
    // Every receipt the cashier paid is issued, holding its own scans in order; one whose scans
    // all went is no receipt.
    size_t r = 0;
    bool dropped = false;
    const auto& issued = seen.issued;
    for (size_t p = 0; p + 1 < s.receipts.size(); ++p) {
        if (r < issued.size() && Holds(s.receipts[p].scans, issued[r], dropped)) {
            ++r;
            continue;
        }
        wrong << "receipt " << p + 1 << " typed as [" << Listed(s.receipts[p].scans) << "] was issued as ["
              << (r < issued.size() ? Listed(issued[r]) : std::string("nothing")) << "]; ";
        dropped = true;
        if (r < issued.size())
            ++r;
    }
    for (; r < issued.size(); ++r)
        wrong << "a receipt never paid was issued: [" << Listed(issued[r]) << "]; ";
    if (!Holds(s.receipts.back().scans, seen.open, dropped))
        wrong << "the open receipt typed as [" << Listed(s.receipts.back().scans) << "] holds [" << Listed(seen.open)
              << "]; ";
    // A code not found opens its finder once, for the code typed.
    if (!Holds(s.lookedUp, seen.finders, dropped))
        wrong << "finders opened for [" << Listed(seen.finders) << "], codes not found typed: [" << Listed(s.lookedUp)
              << "]; ";
    if (seen.searches != s.searches)
        wrong << seen.searches << " searches of old documents shown for " << s.searches << " Alt+A; ";
    if (seen.closed != s.leaves || seen.ends != (s.leaves ? 1 : 0))
        wrong << "the sales window " << (seen.closed ? "closed" : "stayed") << " and the end was asked " << seen.ends
              << " times, for " << (s.leaves ? "F12 and Ctrl+E" : "neither") << "; ";
    if (dropped && !seen.heard && wrong.str().empty()) {
        wrong << "a scan was dropped in silence: issued";
        for (const auto& codes : issued)
            wrong << " [" << Listed(codes) << "]";
        wrong << ", open [" << Listed(seen.open) << "], finders [" << Listed(seen.finders) << "]; ";
    }
    // Messages come only of the register's failure.
    if (!s.fails() && !seen.messages.empty())
        wrong << "a message though the register never failed; ";
    return wrong.str();
}

// Cashiers' sequences on the program as a shop starts it: its main window and the till opened
// from it, the register answering as each sequence writes, its failure told in real boxes the
// cashier answers, and the till's own finders.
class CashierSequencesTest : public TypedWhilePrinting {
protected:
    void SetUp() override
    {
        TypedWhilePrinting::SetUp();
        answerClosesAsWritten();
        realFinders = true;
    }
    void TearDown() override
    {
        w.reset(); // before the window it opened from
        main.reset();
        TypedWhilePrinting::TearDown();
    }
    // Every code the sequences scan, in stock.
    void stockCodes()
    {
        for (const char* code : kCodes)
            StoreBuilder(*db).purchase({code, std::string("ΕΙΔΟΣ ") + code, "ΧΑΡΤΙΚΑ", 3, 2, 1.0, 0.5, 10000,
                                        ids.supplier, "3", QDate(2025, 3, 2), ""});
    }
    // The program started again: its main window, and the till opened from it.
    void openTill()
    {
        w.reset();
        main = std::make_unique<shell::MainWindow>(context, boxes);
        main->setEndProgram([this] { ++ends; });
        main->show();
        parentWindow = main.get();
        open(boxes);
        w->registerTiming.sp300CloseMs = 1500; // the register's failure told soon
        opened.watch(*w);
        prompts = 1; // the real payment dialog for every receipt
    }
    // `s` begins: the register answers as it writes, and nothing is seen yet.
    void begin(const Sequence& s)
    {
        closeAnswerMs = s.closeAnswerMs;
        closeFails = s.closeFails;
        closes = 0;
        opened.finders.clear();
        opened.searches = 0;
        ends = 0;
        boxes.recorded.shown.clear();
        receiptsBefore_ = receipts().size();
        beepsBefore_ = BeepsSoFar();
    }
    // What the till did since the sequence began.
    Seen seen()
    {
        return SeenOf(issuedSince(receiptsBefore_), gridCodes(), beepsBefore_, boxes.recorded, opened, !w->isVisible(),
                      ends);
    }

    OpenBoxes boxes;
    OpenedWindows opened;
    std::unique_ptr<shell::MainWindow> main;
    int ends = 0; // the program's end asked

private:
    size_t receiptsBefore_ = 0;
    int beepsBefore_ = 0;
};

} // namespace kiostra::test
