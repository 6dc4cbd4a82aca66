#pragma once
// Store selection: the list of the program folder's stores by name, and the choice that makes
// one of them current.
#include "common/WindowContext.h"
#include "database/FileCheck.h"

#include <string>
#include <vector>

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::shell {

struct StoreEntry {
    std::string name;     // taytothta field 5
    std::string fileName; // the file as found in the program folder
};

// A store file of the folder that cannot be read as a store, and why.
struct UnreadableStore {
    std::string fileName;
    FileState state = FileState::Damaged;
    std::string sameFileAs; // a second name: the name the file is a store under
};

// Reads the name of each store file of the program folder (as ScanStoreFiles lists them),
// through read-only connections; a file that cannot be read as a store is left out of the list
// and named in `unreadable`.
std::vector<StoreEntry> loadStoreList(const std::vector<std::string>& files,
                                      std::vector<UnreadableStore>* unreadable = nullptr);
// "NNNN.mdb: ..." as the list shows such a file.
std::string unreadableStoreText(const UnreadableStore& store);

// Kvdikos & " >>> " & EPVNYMIA, from the settings.
std::string currentStoreLabel();

// Euro rate of the last IsothmiaEyro row by date; 0 with no row, an empty rate or an error.
double latestEuroRate(Database& db);

// Makes the chosen file the current store: its taytothta settings into the registry, the
// schema upgrade, the context's store file, code, euro mode and rate, the counters. False (nothing applied) when
// the file cannot be read as a store or its code is not four digits.
// A store whose schema upgrade fails is not chosen either: the conversion message, then
// kStoreNotChosen with the label of the store that stays current.
bool chooseStore(WindowContext& context, Messages& messages, const std::string& fileName);

// The store details closed: when they leave a store current (the one shown at their close),
// the id counters and the minute stamp work on it, as after a choice. False when they leave
// none.
bool followStoreDetails(WindowContext& context, Messages& messages);

inline constexpr const char* kStoreNotChosen =
    "Το κατάστημα δεν επιλέχθηκε γιατί η βάση του δεν μετατράπηκε. Παραμένει το κατάστημα ";

} // namespace kiostra::shell
