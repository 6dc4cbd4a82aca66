#pragma once
#include "platform/Messages.h"

namespace kiostra {

// Real message boxes (QMessageBox); without a QApplication, as LoggedMessages.
class QtMessages : public Messages {
public:
    MsgResult show(const MessageRequest& request) override;
    using Messages::show;
};

} // namespace kiostra
