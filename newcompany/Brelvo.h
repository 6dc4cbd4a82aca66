#pragma once
// The new-company program itself: its application object and its one window.
namespace kiostra {
class Messages;
}

namespace kiostra::newcompany {

// Runs Brelvo over the program folder's stores until its window closes. A failure that escapes
// an event handler is shown through `messages` and the program goes on, as in Kiostra.
int runBrelvo(int& argc, char** argv, Messages& messages);

} // namespace kiostra::newcompany
