#pragma once
// A window talking to the register (a receipt issued, a connection test, the departments sent)
// lets events run while it waits for each answer. A close asked then (the window manager's close
// box or Alt+F4, a key or button that closes, the program's exit) must not shut the serial link
// under the register: it would print and close the receipt while the till tells a failure, and a
// cashier who believed it would charge twice. So a close waits for the talk: the window stays as
// the talk keeps it, and closes once the talk is over, its outcome told.
#include <QPointer>

#include <functional>

class QWidget;

namespace kiostra {

// Held by a window for the whole of a talk with the register. The window's close asked meanwhile
// waits for the end of the window's talk, a step given to AfterRegisterTalk for the end of every
// talk; then they run, in the order asked, once the keys kept for the window that talked are
// dropped: the window or the program is ending, and they have nowhere to go.
class RegisterTalkScope {
public:
    explicit RegisterTalkScope(QWidget* window);
    ~RegisterTalkScope();
    RegisterTalkScope(const RegisterTalkScope&) = delete;
    RegisterTalkScope& operator=(const RegisterTalkScope&) = delete;

private:
    QWidget* window_;         // as the talks know it, also once it is gone
    QPointer<QWidget> alive_; // null once it is gone
};

// Whether a window talks to the register now.
bool RegisterTalkUnderWay();

// Runs `step` at once when no window talks to the register, else once the last talk is over.
// True when it ran at once.
bool AfterRegisterTalk(std::function<void()> step);

// The close of `window` by a step of its own (a dialog's hide()), at once or after its talk.
void CloseAfterRegisterTalk(QWidget* window, std::function<void()> close);

} // namespace kiostra
