/*
 * Times a callable with the steady clock, which a change of the system time does not move, and
 * picks the middle of several measurements.
 */
#pragma once
// Timing helpers shared by the benchmarks.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace kiostra::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double ms(const std::function<void()>& work)
{
    return seconds(work) * 1000.0;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle value: {1, 2, 3, 4} gives 3.
    return v[v.size() / 2];
}

} // namespace kiostra::bench
