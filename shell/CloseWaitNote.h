#pragma once
// The note on screen while the close of the store waits for another account's copy of it.

namespace kiostra::shell {

// Has the close of the store show why it waits, in a small window of its own (the program's
// windows may be gone by then), and take the window away when the wait is over.
void showCloseWaits();

} // namespace kiostra::shell
