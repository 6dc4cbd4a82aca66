#pragma once
// The keyboard given to a window by the program itself, at once: on an X server the focus moves
// with the program's next request, before any window it unmaps after it, so that no key goes to a
// window gone or to none while the window manager is late to give the keyboard back. Elsewhere
// (the offscreen platform of the tests) the window system's own activation.
class QWindow;

namespace kiostra {

void GiveKeyboardTo(QWindow* window);

// How long the window system waits before it repeats a held key, in ms: the X server's keyboard
// setting; elsewhere, or when it cannot say, the X server's default.
long KeyRepeatDelayMs();

} // namespace kiostra
