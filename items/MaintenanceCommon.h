#pragma once
// What the item and stock maintenance windows share: the database-error box, the store
// connection and the date boxes.
#include "items/ItemsForm.h" // kCatalogueDate
#include "platform/Database.h"
#include "platform/Messages.h"
#include "widgets/BusyGuard.h"     // Hourglass, HourglassScope
#include "widgets/WindowHelpers.h" // MakeDateBox, SelectOnFocus
#include "common/Outcome.h"
#include "common/WindowContext.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

namespace kiostra::items {

inline constexpr const char* kBadDate = "Η ημερομηνία δεν είναι σωστή";

// The context's current store on a connection of the caller's own.
std::unique_ptr<Database> OpenStoreDatabase(const WindowContext& context);

// Runs `body` (which opens its own Transaction) and turns an engine or conversion error into
// the usual box: the error number and its description, critical icon. Done or Failed.
Outcome RunGuarded(Messages& messages, const std::function<void()>& body);

// Shows a yes/no question with the question icon; true on Yes.
bool AskYesNo(Messages& messages, const std::string& text, const std::string& title);

} // namespace kiostra::items
