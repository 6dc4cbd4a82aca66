#pragma once
// The store-details window below the screen: what the window shows (one state record), the
// load from the store's `taytothta` row and the registry, the registry save, the close that
// writes the row back (or deletes every setting without a store), leaving the code box, the
// number boxes, and the creation of a new store from the template.
#include "common/WindowContext.h"
#include "database/FileCheck.h"
#include "masters/MasterLogic.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kiostra::masters {

// Boxes Text1(0) .. Text1(13) of the store-details window.
namespace storeBox {
inline constexpr int Code = 0, Name = 1, DotMatrixPrinter = 2, LaserPrinter = 3, ReturnNote = 4, DispatchPlace = 5,
                     Destination = 6, Purpose = 7, InitialFeed = 8, FinalFeed = 9, PageLength = 10, Commission = 11,
                     Node = 12, Sp300Delay = 13;
inline constexpr int Count = 14;
} // namespace storeBox

struct StoreDetailsList {
    std::vector<ListEntry> entries;
    int chosen = -1; // position in entries, -1 = nothing chosen
    std::optional<int64_t> chosenId() const;
};

// What the window showed of the store's row when it last showed a store (the load, a code left
// in the code box, a creation), and the row's fields as they were read then.
struct StoreRowShown {
    std::array<std::string, storeBox::Count> text; // the boxes the row holds
    int department = -1, documentType = -1, customer = -1;
    bool salesWithoutStock = false, com1 = false, com2 = false;
    int model = 0;
    std::vector<Value> row; // empty when no row was read
};

struct StoreDetailsState {
    std::array<std::string, storeBox::Count> text;
    StoreDetailsList departments;   // Combo1(0), id = tmhma_mhxanhs
    StoreDetailsList documentTypes; // Combo1(1), id = AA
    StoreDetailsList customers;     // Combo1(3), id = AA
    bool salesWithoutStock = false; // SSCheck1(0)
    bool com1 = false;              // SSOption1(0)
    bool com2 = false;              // SSOption1(1)
    int model = 0;                  // SSOption1(2..4) as 1..3, 0 = none set
    bool centralStore = false;      // SSCheck2(0)
    bool fourDecimals = false;      // SSCheck2(1)
    bool noRegister = false;        // SSCheck2(2)
    bool autoPick = false;          // Check2(0)
    bool createEnabled = false;     // Command1(3)
    bool identityEnabled = true;    // Frame1(1) .. Frame1(4)
    // The code of the store shown (or of the code without a store): what the code box goes back
    // to when a code typed there names a file that cannot be taken.
    std::string shownCode;
    // Other tills share the row: the close writes what the window changed since it showed the
    // store, and a box left as shown keeps what another till stored meanwhile.
    StoreRowShown shown;
    // The file the store shown was under its code when the window showed it: the close writes
    // only into that file, and only while the store check still takes it as the store.
    std::optional<FileIdentity> shownFile;
    // The window's context, never null: the user's rights, the store file the code box and a
    // new store set, and the code and euro mode a save sets.
    WindowContext* context = nullptr;
};

// The three lists of a store database, in their query order.
std::vector<ListEntry> departmentChoices(Database& db);
std::vector<ListEntry> documentTypeChoices(Database& db);
std::vector<ListEntry> customerChoices(Database& db);

// Fills the state from the context's store (its storeFile) and the registry, then writes the
// registry from it and chooses the list entries the registry names. The register's model, port
// and node are the till's own: the row's are taken only where the till has none.
void LoadStoreDetails(StoreDetailsState& s);
// The registry save of the window (menu `kinh` disabled when a list is left without a choice).
void WriteStoreSettings(StoreDetailsState& s);
// The close: with a store database, the `taytothta` row and the registry, then the menu groups
// enabled; without one, every Zentara setting deleted and the groups disabled. A part of the row
// the window left as it showed it, which another till wrote since, keeps what that till wrote,
// and the registry then takes it from the row as stored (the till's own register excepted). A store whose file is no longer the
// one shown under its code (renamed, replaced, a second name now) is said so: nothing is
// written into any file or the settings, and the window leaves no store current.
void CloseStoreDetails(StoreDetailsState& s, Messages& m);
// Leaving the code box: four digits, then the store of that code or no store. A file under the
// code that the store check refuses (not writable, busy, damaged, not a store) is said so and
// not taken: the window goes on showing what it showed.
void LeaveCodeBox(StoreDetailsState& s, Messages& m);
// Leaving a feed, page-length or commission box or the SP300 delay box.
void LeaveNumberBox(StoreDetailsState& s, int index);
// The database of a new store from the template; false (after its message) when it failed.
bool CreateStoreDatabase(StoreDetailsState& s, Messages& m);

// Called as each step of a new store's making is done: 0 the copy begun beside its place, 1 the
// template copied, 2 the copy on the disk, 3 the names under the code looked at (under the
// folder's creation lock), 4 the copy under the store's name, 5 the other name gone. A test ends
// or holds the process there to see what a cut or a slow creator leaves.
std::function<void(int step)>& storeCreationStepDone();

// The store file of a code in the program folder (names compared in lower case), or an empty
// path. Only a code of exactly four digits names a file; an empty file names no store.
std::filesystem::path findStoreFile(const std::string& code);
bool isStoreCode(const std::string& code);

} // namespace kiostra::masters
