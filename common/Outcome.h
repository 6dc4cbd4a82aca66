#pragma once

namespace kiostra {

// How an action of a window (a master file's insert, a purchase line, a document issue...)
// ended. Whatever the outcome, the message that explains it has been shown.
enum class Outcome {
    Done,     // written and committed
    Refused,  // a check said no; nothing written
    Declined, // the user answered No / Cancel; nothing written
    Busy,     // another action of the window is still running; nothing done
    Failed    // the engine failed; rolled back, the error shown
};

} // namespace kiostra
