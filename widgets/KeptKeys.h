#pragma once
// Keys typed for a window while it is switched off for an action (a scan while the register
// prints the receipt, the next code while a purchase line is stored) are kept, in order, before
// any handler of the window sees them. When the action ends with the window ready for what comes
// next, they are delivered as if typed then: once the program next lets pending events run (after
// TakeInputAgain has given the focus to the control the user types into next), one at a time, each
// to the window it was typed into, whichever window is active then (a window a key opens, such as
// the payment dialog after F10, takes the keys after it; a key that closes its window, F12, hands
// the keys after it to the window it leaves to), and before any key typed from then on. Keys whose
// window has gone are dropped with a sound, and the till says so; the exit key of a window that
// closes as was asked before it is no key lost: that close carries it out. They never act on
// the document or message of the action: a message shown while keys are kept drops them, with a
// sound, and says so; an action that ends without the window ready drops them too.
//
// The keeper judges each key once (KeyJudge.h) and leaves a key with no place in its window to the
// guard (NoCodeGuard.h); what it keeps and hands over is its own rule, above.
#include "platform/Messages.h"
#include "widgets/NoCodeGuard.h"

#include <functional>

class QWidget;

namespace kiostra {

// Keeps the keys typed for `window` (its widgets, or the window itself when it has no focus
// widget) while the scope lives. Scopes of one window may nest; the outermost decides.
class KeptKeysScope {
public:
    explicit KeptKeysScope(QWidget* window);
    ~KeptKeysScope();
    KeptKeysScope(const KeptKeysScope&) = delete;
    KeptKeysScope& operator=(const KeptKeysScope&) = delete;
    // The action ends without the window ready: the keys kept, and those typed until the scope
    // ends, are dropped with a sound.
    void drop();
    // Not kept any more from here: unless dropped, the kept keys go with the next pending events.
    void end();

private:
    QWidget* window_; // as the keeper knows it, also once it is gone
    bool active_ = true;
};

// Every window's keys go through the keeper from now on: keys the window system addresses to a
// window that a modal window blocks (typed right after the key that opened it, before the window
// manager gave it the keyboard) go to the modal window; a message takes no key typed before it
// could be read, nor a scanner's keys, which are dropped with a sound. Called once the program
// has an application object (every window's SetUpControls, the message service); idempotent.
void KeepKeysForEveryWindow();

// True while the keeper hands over a key typed earlier: a handler tells a key pressed for what is
// on the screen from one typed ahead (a second F10 pressed while the receipt before printed).
bool DeliveringKeptKey();

// A message shows: the keys kept or waiting for delivery are not for it and are dropped, with a
// sound; true when there were any, for the message to say so.
bool DropKeptKeysForMessage();

// Drops the keys kept for `window` so far, with a sound; true when there were any. The keys typed
// from now until its scope ends are still kept.
bool DropKeptKeys(QWidget* window);
// The same where no message of the action says so (the window closed meanwhile): the till says
// it once the program runs its events again, unless the program ends then. `windowCloses`: the
// window closes as was asked before the keys; its exit key (F12) among them is carried out by
// that close, and is no key lost.
bool DropKeptKeysAndTell(QWidget* window, bool windowCloses = false);

// `window` has a box where a code is typed (the sales grid's cell): when a message of the program
// shows over it, `drop` drops what the box holds, uncommitted, and is true when it held any; the
// message then says that what was typed was not kept. The keyboard moving is no key: a code cut
// by another window is never left for a later key to end.
void DropsTypedCodeForMessages(QWidget* window, std::function<bool()> drop);

// The program ends (its main window's exit runs): while `mainWindow` lives, a key typed into any
// window but a message is dropped with a sound, and the keys kept are dropped.
void ProgramEndsWith(QWidget* mainWindow);

// The message service of a window whose actions keep keys: a message shown while keys are kept
// for the window drops them first, and tells the user so in a sentence of its own.
class KeptKeysMessages : public Messages {
public:
    KeptKeysMessages(QWidget* window, Messages& messages) : window_(window), messages_(messages) {}
    MsgResult show(const MessageRequest& request) override;
    using Messages::show;
    // Messages shown through it so far.
    int shownSoFar() const { return shown_; }

private:
    QWidget* window_;
    Messages& messages_;
    int shown_ = 0;
};

} // namespace kiostra
