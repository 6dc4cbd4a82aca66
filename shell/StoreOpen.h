#pragma once
// Opening the current store database at start (and after the store details were repaired):
// store code from the settings, the file check, the schema upgrade, the companion program,
// the counters and the first minute stamp.
#include <cstdint>
#include <string>
#include <string_view>

namespace kiostra {
class Messages;
struct WindowContext;
} // namespace kiostra

namespace kiostra::shell {

inline constexpr double kStartEuroRate = 340.75;
inline constexpr const char* kMissingStoreText =
    "Δεν βρέθηκε η βάση εργασίας για το κατάστημα. Ξεκινήστε ξανά το πρόγραμμα";

enum class StoreOpenOutcome {
    Opened,    // the store database is open at the current schema version
    NotOpened, // no store set
    Ended,     // the file is missing, busy, damaged or not a store, or the upgrade failed:
               // the program must end (the settings are cleared only for a missing file)
};

struct StoreOpenResult {
    StoreOpenOutcome outcome = StoreOpenOutcome::NotOpened;
    bool storeSet = false;    // a store code was set: kinh, pela and ektypo are usable
    int storeFileCount = 0;   // what the scan of the program folder found
    std::string caption;      // the main window's caption when opened
    int64_t companionPid = 0; // the companion program started, 0 when none
    std::string companionFile;
};

// Exactly four ASCII digits: the only store codes a path is ever built from.
bool isFourDigitCode(std::string_view code);

// "Πρακτορείο τύπου και περιοδικών με κωδικό " & code & " >>> " & NAME, from the settings.
std::string storeCaptionFromSettings();

// Which companion to start: "" when kelvadi.exe is not in the program folder or the program
// folder is not on the settings' file system; else morvani.exe for the central store and
// kelvadi.exe otherwise.
std::string chooseCompanion();

// The procedure itself; the rights step is the window's (MainMenu.h). Sets the context's
// storeCode and storeFile from the registry (0 and "" when the code is not four digits); an
// opened store sets its euroRate to kStartEuroRate.
StoreOpenResult OpenStoreDatabase(WindowContext& context, Messages& messages);

} // namespace kiostra::shell
