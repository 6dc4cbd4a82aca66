/*
 * Logs each box before answering it, and uses up one queued answer per box, oldest first.
 */
#include "tests/support/ScriptedMessages.h"

namespace kiostra {

MsgResult ScriptedMessages::show(const MessageRequest& request)
{
    shown.push_back(request);
    if (!answers.empty()) {
        const MsgResult a = answers.front();
        answers.pop_front();
        return a;
    }
    return defaultAnswer(request);
}

} // namespace kiostra
