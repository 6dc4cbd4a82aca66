#pragma once
// Brings a store database of schema version 1 to 8 forward to version 9, one step at a time,
// in place. Each step runs with its version bump in one transaction: an interrupted step
// leaves the file at the version before it, and the next opening runs the step again whole.
#include <functional>
#include <string>

namespace kiostra {

class Database;
class Messages;

struct UpgradeResult {
    enum class Outcome {
        Current, // at version 9 (or no version recorded): nothing to do or all steps done
        Failed   // the conversion-error message was shown; the caller ends the program
    };
    Outcome outcome = Outcome::Current;
    int startVersion = 0; // as read before the first step (0 when none is recorded)
    int version = 0;      // as the file holds it now
    int errorNumber = 0;  // of the failure
    bool ok() const { return outcome == Outcome::Current; }
};

// Called before each statement of a step, with the version the step starts from and the
// statement's place in the step (0, 1, ...). Whatever it throws is handled like an engine
// error at that point; tests use it to break a step in the middle.
using UpgradeStepHook = std::function<void(int fromVersion, int statement)>;

// Runs the ladder on an open store database whose `taytothta` has its row. Errors 3010 and
// 3191 (table / field already there) are skipped; any other error rolls the step back and
// shows "Συνέβει λάθος κατά τη μετατροπή ..." with its number, description and the version.
// A version outside 1 to 9 shows the same message and leaves the file untouched. Errors
// before the version can be read (no `taytothta`, no row) are thrown to the caller.
UpgradeResult UpgradeSchema(Database& db, Messages& messages, const UpgradeStepHook& hook = {});

// The text of the conversion-error message.
std::string UpgradeErrorText(int errorNumber, const std::string& description, int version);

} // namespace kiostra
