#pragma once
// The keyboard given to a window by the program itself, at once: on an X server the focus moves
// with the program's next request, before any window it unmaps after it, so that no key goes to a
// window gone or to none while the window manager is late to give the keyboard back. Elsewhere
// (the offscreen platform of the tests) the window system's own activation.
#include <QtGlobal>

#include <functional>

class QWindow;

namespace kiostra {

// Hands the keyboard on from one of this program's windows to `window`, only while the X server
// still has it with a window of this program: never taken back from another till or program.
// `time` is the window system's time of the key that closed the window giving it up (0: the
// program's last event): a request older than the X server's last focus change is refused by the
// server itself, so a window brought forward meanwhile keeps the keyboard.
void GiveKeyboardTo(QWindow* window, unsigned long time = 0);

// The user clicked `window` at `time` (the window system's time of the click): it takes the
// keyboard at once, as a click asks, whichever window had it; the window manager is not waited on.
void TakeKeyboardForClick(QWindow* window, unsigned long time);

// Whether the X server's keyboard focus is on a window of this program (true where there is no X
// server to ask).
bool KeyboardIsOurs();

// Whether another program's window (another till's) has the X server's keyboard: one the window
// manager keeps for it, not its own (false where there is no X server).
bool KeyboardWithAnotherProgram();

// From now on `heard` hears every key the X server's keyboard presses or lets go (its code and
// time), whatever window the key is sent to: one the program no longer has (a message gone on the
// key's press), the window manager's own while it hands the keyboard on, or another program's.
// Once per application; nothing where there is no X server or it cannot tell (no XInput 2).
void HearKeysAnywhere(std::function<void(bool press, quint32 scanCode, qint64 time)> heard);

// From now on `got` hears every key the X server sends to a window of this program, as it comes
// and before Qt reads it: also one Qt takes no further (an accent's key, composed with the next).
// Nothing where there is no X server.
void HearKeysDelivered(std::function<void(bool press, quint32 scanCode, qint64 time)> got);

// From now on a key the X server sends to a window of this program that is gone (a dialog closed
// and destroyed before the window manager gave the keyboard on) goes to the window `taker` names,
// as if sent there: the X server sends it on, the program would drop it unseen. Nothing where
// there is no X server.
void TakeKeysOfWindowsGone(std::function<QWindow*()> taker);

// How long the window system waits before it repeats a held key, in ms: the X server's keyboard
// setting; elsewhere, or when it cannot say, the X server's default.
long KeyRepeatDelayMs();

} // namespace kiostra
