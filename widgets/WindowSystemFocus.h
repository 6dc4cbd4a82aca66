#pragma once
// The keyboard given to a window by the program itself, at once: on an X server the focus moves
// with the program's next request, before any window it unmaps after it, so that no key goes to a
// window gone or to none while the window manager is late to give the keyboard back. Elsewhere
// (the offscreen platform of the tests) the window system's own activation.
class QWindow;

namespace kiostra {

// Hands the keyboard on from one of this program's windows to `window`, only while the X server
// still has it with a window of this program: never taken back from another till or program.
// `time` is the window system's time of the key that closed the window giving it up (0: the
// program's last event): a request older than the X server's last focus change is refused by the
// server itself, so a window brought forward meanwhile keeps the keyboard.
void GiveKeyboardTo(QWindow* window, unsigned long time = 0);

// Whether the X server's keyboard focus is on a window of this program (true where there is no X
// server to ask).
bool KeyboardIsOurs();

// How long the window system waits before it repeats a held key, in ms: the X server's keyboard
// setting; elsewhere, or when it cannot say, the X server's default.
long KeyRepeatDelayMs();

} // namespace kiostra
