#pragma once
// The message service of the tests: records every box and answers from a queue (the default
// button's answer when the queue is empty).
#include "platform/Messages.h"

#include <deque>
#include <vector>

namespace kiostra {

class ScriptedMessages : public Messages {
public:
    MsgResult show(const MessageRequest& request) override;
    using Messages::show;
    std::deque<MsgResult> answers;
    std::vector<MessageRequest> shown;
    const MessageRequest& last() const { return shown.back(); }
};

} // namespace kiostra
