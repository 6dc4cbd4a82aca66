#pragma once
// Bounded waiting with event processing: the one-shot timer + DoEvents loop of the register
// drivers. Every wait ends at its time-out.
#include <functional>

namespace kiostra {

// Polls `done` (and processes pending events when an application object exists) until it
// returns true or timeoutMs milliseconds have passed. Returns whether `done` became true.
bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 1);

// Lets events run for ms milliseconds.
void pauseMs(int ms);

} // namespace kiostra
