/*
 * Waits for a condition or a span of time while the calling thread's events go on being handled.
 * Both waits alternate between a short run of events and a sleep, measured on a steady clock that
 * changes of the system time do not move. Event handlers can run inside either call, so callers
 * must expect their state to change meanwhile.
 */
#include "platform/Wait.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

namespace kiostra {

namespace {

using Clock = std::chrono::steady_clock;

void letEventsRun(Clock::time_point until)
{
    if (QCoreApplication::instance()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // The run is asked to stop after at most 5 ms, and after 0 when `until` has already
        // passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 5))));
    }
}

} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const auto step = std::chrono::milliseconds(std::max(1, pollMs));
    for (;;) {
        // Asked before the clock is read, so a zero time-out still tests once, and the last sleep
        // is followed by one more test.
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        letEventsRun(std::min(deadline, now + step));
        // Counted from `now`, before the events ran, so their time is part of the step and not
        // added to it.
        const auto next = std::min(deadline, now + step);
        if (Clock::now() < next)
            std::this_thread::sleep_until(next);
    }
}

void pauseMs(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
    while (Clock::now() < deadline) {
        letEventsRun(deadline);
        const auto next = std::min(deadline, Clock::now() + std::chrono::milliseconds(1));
        std::this_thread::sleep_until(next);
    }
}

} // namespace kiostra
