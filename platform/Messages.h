#pragma once
// Every message box goes through this service, so that tests script the answers and check
// the exact texts (tests/support/ScriptedMessages.h).
#include <string>
#include <vector>

namespace kiostra {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

inline constexpr const char* kDefaultTitle = "Προσοχή";
inline constexpr const char* kProgramTitle = "Kiostra"; // title of a box that has none of its own

struct MessageRequest {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::Exclamation;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 1; // 1-based
};

class Messages {
public:
    virtual ~Messages() = default;
    virtual MsgResult show(const MessageRequest& request) = 0;
    MsgResult show(const std::string& text, const std::string& title = kDefaultTitle,
                   MsgIcon icon = MsgIcon::Exclamation, MsgButtons buttons = MsgButtons::Ok, int defaultButton = 1);
};

// The answers of a box's buttons, left to right, and the one its default button gives.
std::vector<MsgResult> answersOf(MsgButtons buttons);
MsgResult defaultAnswer(const MessageRequest& request);

// Where there is no screen to ask on: logs the text and takes the default button.
class LoggedMessages : public Messages {
public:
    MsgResult show(const MessageRequest& request) override;
    using Messages::show;
};

} // namespace kiostra
