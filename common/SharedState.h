#pragma once
// The state the windows share, one variable per meaning, live for the whole process and
// touched only from the GUI thread. Every procedure keeps its working values to itself.
#include "platform/Database.h"
#include "platform/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiostra {

// The store's counters and stamp.
inline int32_t CurrentMinuteStamp = 0;
inline std::unique_ptr<Database> CounterDatabase;
inline std::unique_ptr<Recordset> CounterTable;

// Windows and their hand-overs.
inline bool EventsLive = false; // the boxes' change handlers may run; see QuietEvents

// Cash-register conversation: the SerenaC frame counter runs on across receipts.
inline uint8_t SerenaSequence = 0; // advanced before every frame; 255 wraps to 0

// Back to the values of a process start, with every ProcessHook (tests).
void resetSharedState();

// A window filling its own boxes keeps their change handlers (and its finders' searches)
// quiet: EventsLive is off for the scope's life and on again when it ends, however it ends.
// Switching it on as a step of its own (a window's load ending, a box entered) is no toggle and
// stays a plain assignment.
class QuietEvents {
public:
    QuietEvents() { EventsLive = false; }
    ~QuietEvents() { EventsLive = true; }
    QuietEvents(const QuietEvents&) = delete;
    QuietEvents& operator=(const QuietEvents&) = delete;
};

// The other way round, for a finder that searches as it is typed in while it shows over a
// quiet window: EventsLive on for the scope's life, back as it was when it ends.
class LiveEvents {
public:
    LiveEvents() : previous_(EventsLive) { EventsLive = true; }
    ~LiveEvents() { EventsLive = previous_; }
    LiveEvents(const LiveEvents&) = delete;
    LiveEvents& operator=(const LiveEvents&) = delete;

private:
    bool previous_;
};

} // namespace kiostra
