#pragma once
// Cashiers' sequences written from a seed: scans whose heads or tails are other items' codes, each
// receipt paid by a programmed key's keys with little or no gap, the next scan at once, during the
// print or right as it ends, the register answering late or at once, the keyboard given to a
// window late. The same sequence can be handed over offscreen or typed through an X server.
#include "TypedWhilePrinting.h"

#include <algorithm>
#include <cstdint>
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

inline Sequence Write(uint32_t seed)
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

inline std::string Listed(const std::vector<std::string>& codes)
{
    std::string j;
    for (const std::string& c : codes)
        j += (j.empty() ? "" : " ") + c;
    return j;
}

// Where the till went wrong with a sequence, or nothing.
inline std::string WhatWentWrong(const Sequence& s, const std::vector<std::vector<std::string>>& issued,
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
        wrong << "receipt " << p + 1 << " typed as [" << Listed(s.receipts[p].scans) << "] was issued as ["
              << (r < issued.size() ? Listed(issued[r]) : std::string("nothing")) << "]; ";
        dropped = true;
        if (r < issued.size())
            ++r;
    }
    for (; r < issued.size(); ++r)
        wrong << "a receipt never paid was issued: [" << Listed(issued[r]) << "]; ";
    if (!holds(s.receipts.back().scans, open))
        wrong << "the open receipt typed as [" << Listed(s.receipts.back().scans) << "] holds [" << Listed(open)
              << "]; ";
    if (dropped && !heard && wrong.str().empty())
        wrong << "a scan was dropped in silence; ";
    return wrong.str();
}

} // namespace kiostra::test
