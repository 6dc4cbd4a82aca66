#pragma once
// Keys typed for a window while it is switched off for an action (a scan while the register
// prints the receipt, the next code while a purchase line is stored) are kept, in order, before
// any handler of the window sees them. When the action ends with the window ready for what comes
// next, they are delivered as if typed then: once the program next lets pending events run (after
// TakeInputAgain has given the focus to the control the user types into next), one at a time, each
// to whatever has the focus when its turn comes (a window a key opens, such as the payment dialog
// after F10, takes the keys after it), and before any key typed from then on. They never act on
// the document or message of the action: a message shown while keys are kept drops them, with a
// sound, and says so; an action that ends without the window ready drops them too.
#include "platform/Messages.h"

class QWidget;

namespace kiostra {

// What a message of the action adds when it dropped the keys typed meanwhile.
inline constexpr const char* kTypedMeanwhileNotKept = "Ό,τι πληκτρολογήθηκε στο μεταξύ δεν κρατήθηκε.";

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

// Drops the keys kept for `window` so far, with a sound; true when there were any. The keys typed
// from now until its scope ends are still kept.
bool DropKeptKeys(QWidget* window);

// The message service of a window whose actions keep keys: a message shown while keys are kept
// for the window drops them first, and tells the user so in a sentence of its own.
class KeptKeysMessages : public Messages {
public:
    KeptKeysMessages(QWidget* window, Messages& messages) : window_(window), messages_(messages) {}
    MsgResult show(const MessageRequest& request) override;
    using Messages::show;

private:
    QWidget* window_;
    Messages& messages_;
};

} // namespace kiostra
