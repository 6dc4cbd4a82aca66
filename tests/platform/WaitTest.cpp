/*
 * Checks that waitUntil polls a condition until it holds or the time is up, and that it and
 * pauseMs let Qt events run meanwhile.
 */
#include "platform/Wait.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

using kiostra::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {
long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}
} // namespace

TEST(Wait, EndsAtItsTimeOut)
{
    for (int timeout : {0, 50, 200}) {
        int polls = 0;
        const auto start = Clock::now();
        EXPECT_FALSE(waitUntil(
            [&] {
                ++polls;
                return false;
            },
            timeout, 5));
        const auto took = msSince(start);
        EXPECT_GE(took, timeout);
        EXPECT_LT(took, timeout + 500);
        // Even a time-out of 0 tests the condition once.
        EXPECT_GE(polls, 1);
        if (timeout >= 50) {
            // At one poll per 5 ms, 200 ms allow 42 polls and 50 ms allow 12; the 2 spare ones
            // cover the first and last.
            EXPECT_LE(polls, timeout / 5 + 2); // polls at its pace, not in a busy loop
        }
    }
}

TEST(Wait, EventsRunWhileWaiting)
{
    // The condition becomes true only through a timer event: the wait must process events.
    bool fired = false;
    QTimer::singleShot(30, [&] { fired = true; });
    const auto start = Clock::now();
    EXPECT_TRUE(waitUntil([&] { return fired; }, 2000));
    EXPECT_LT(msSince(start), 1000);

    bool paused = false;
    // The timer is due well inside the 80 ms, so a pause that merely slept would leave the flag
    // false.
    QTimer::singleShot(10, [&] { paused = true; });
    kiostra::pauseMs(80);
    EXPECT_TRUE(paused);
}

TEST(Wait, ConditionAlreadyTrueReturnsAtOnce)
{
    const auto start = Clock::now();
    EXPECT_TRUE(waitUntil([] { return true; }, 5000));
    EXPECT_LT(msSince(start), 50);
}
