#pragma once
// What the five master-file windows share below the screen: list entries, the first-failure
// check, the guarded run of an insert/modify/delete (one transaction, errors 70/75 retried
// where the window retries, 3022 turned into the window's own message) and the counter draw.
#include "common/ListEntry.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Recordset.h"
#include "common/Outcome.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::masters {

// Runs a list query whose column 0 is the display text and column 1 the row id.
std::vector<ListEntry> readList(Database& db, std::string_view sql, const Params& params = {});

// One check of a window: when `failed`, `box` is shown and the action stops.
struct CheckStep {
    bool failed;
    MessageRequest box;
};
// Shows the box of the first failing step; true when none fails.
bool firstFailure(Messages& messages, std::initializer_list<CheckStep> steps);

MessageRequest box(std::string text, std::string title, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);

// How one action reports the errors of the engine and of conversions.
struct ActionErrors {
    bool retryLocks = false;                  // 70 and 75 repeat the step
    std::optional<MessageRequest> duplicate;  // shown for 3022
    std::function<MessageRequest(int)> other; // any other error, by its number
};

// Runs `body` (which opens its own transaction) and turns a failure into the window's message.
// 70/75 are retried a bounded number of times with a short pause when the action retries.
Outcome runGuarded(Messages& messages, const ActionErrors& errors, const std::function<void()>& body);

// The next value of an id counter of the store, drawn on `db` (inside the caller's transaction
// when one is open, so that a failed action gives the number back with everything else).
int32_t drawCounter(Database& db, std::string_view counter);

// A table-type recordset of `table` standing on the row whose id is `id` (seek "=" on the id
// index); throws DbError 3021 when there is none.
std::unique_ptr<Recordset> seekRow(Database& db, std::string_view table, std::string_view index, int64_t id);

// A whole number from a setting or box that may be absent, blank or not a number.
std::optional<int64_t> settingAsNumber(std::string_view text);

} // namespace kiostra::masters
