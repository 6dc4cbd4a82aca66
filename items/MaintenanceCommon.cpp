/*
 * Turns errors thrown by a window's work into a critical message box and an Outcome, so callers
 * branch on a value instead of catching.
 */
#include "items/MaintenanceCommon.h"

#include "database/FileCheck.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace kiostra::items {

std::unique_ptr<Database> OpenStoreDatabase(const WindowContext& context)
{
    return openCurrentStore(context);
}

Outcome RunGuarded(Messages& messages, const std::function<void()>& body)
{
    // Handlers are tried in order, so the two whose errors carry their own number stand before
    // std::exception, which is shown under dberr::General.
    try {
        body();
        return Outcome::Done;
    } catch (const DbError& e) {
        messages.show(std::to_string(e.number()) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    } catch (const regional::VbError& e) {
        messages.show(std::to_string(e.number()) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    } catch (const std::exception& e) {
        messages.show(std::to_string(dberr::General) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
    return Outcome::Failed;
}

bool AskYesNo(Messages& messages, const std::string& text, const std::string& title)
{
    // Any result other than Yes counts as a refusal.
    return messages.show(text, title, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

} // namespace kiostra::items
