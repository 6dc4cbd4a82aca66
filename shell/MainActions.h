#pragma once
// The procedures behind the main window's own menu entries and its timers, free of widgets.
#include <cstdint>
#include <functional>
#include <string>

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::shell {

inline constexpr const char* kNoShortages = "Δεν υπάρχουν ελλείψεις";
inline constexpr const char* kShortageSeparator = " -- ";

// The sales entry needs the register document and the retail customer set; "-1" (what the
// store details write for "nothing chosen") counts as unset. Shows the refusal itself.
bool salesSettingsReady(Messages& messages);

// The shortage ticker's text from the saved query AlarmEidvnMonoPerigrafh: every description
// followed by " -- ", or "Δεν υπάρχουν ελλείψεις". `eachRow` runs before each row (events).
std::string shortageText(Database& db, const std::function<void()>& eachRow = {});

// The last-export message (menu stoix(15)) on the store at `storePath` (currentStorePath of
// the context at the click; "" = no store set).
void showLastExport(const std::string& storePath, Messages& messages);

// Deletes the returned press items of the store at `storePath` after asking; returns the rows
// removed, -1 when the user said No or the statement failed.
int64_t DeleteReturnedPressItems(const std::string& storePath, Messages& messages);

// What the exit does before the program ends: the updater started at open is closed (only
// when the process is still that program), the counters closed, the last-use date written.
void runExitSteps(int64_t companionPid, const std::string& companionFile);

inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionRevision = 111;
// "\r   'Εκδοση 2.2.111 €": the line printed at the foot of the logo.
std::string versionLine();
// "Έκδοση προγράμματος 2.2.111": the About window's label.
std::string aboutVersionText();

} // namespace kiostra::shell
