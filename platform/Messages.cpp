/*
 * Turns the convenience form of a message box into a request, and answers boxes without a screen
 * by picking the default button from the box's own list of answers.
 */
#include "platform/Messages.h"

#include <QString>
#include <QtDebug>
#include <utility>
#include <vector>

namespace kiostra {

std::vector<MsgResult> answersOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    }
    // Reached only by a value outside the enumeration. The list is thus never empty, which front()
    // in defaultAnswer relies on.
    return {MsgResult::Ok};
}

MsgResult defaultAnswer(const MessageRequest& r)
{
    const auto answers = answersOf(r.buttons);
    // From 1-based to index: with YesNoCancel, 2 gives index 1, No; 0 or 4 falls outside and gives
    // the first answer, Yes.
    const int i = r.defaultButton - 1;
    return (i >= 0 && i < static_cast<int>(answers.size())) ? answers[i] : answers.front();
}

MsgResult Messages::show(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons,
                         int defaultButton)
{
    MessageRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return show(r);
}

MsgResult LoggedMessages::show(const MessageRequest& request)
{
    qWarning().noquote() << "message box without a screen:" << QString::fromStdString(request.text);
    return defaultAnswer(request);
}

} // namespace kiostra
