#pragma once
// What a window opened from the main window works with: the user logged in with the rights the
// login gave, and the current store: its file, code and euro settings. The program's start
// makes it from the login and keeps it for the whole run; the main window sets the store's
// values as it opens or changes the store and hands the context to every window it opens.
// Windows keep a reference and read it at the moment of use (a store chosen meanwhile shows in
// an open window as it did when these were shared variables), so whoever makes a context keeps
// it alive longer than the windows it is handed to. A window hands on to its logic what that
// needs, as parameters: a connection or the store's path rather than the whole context.
#include <cstdint>
#include <string>

namespace kiostra {

struct UserRights {
    bool mayChangeStoreDetails = false; // field 6 DikaivmaStoixeivn
    bool maySeeAllReports = false;      // field 7 DikaivmaEktypvsevn
    bool maySeeHiddenKeys = false;      // field 8 DikaivmaKryfvn: the privileged user
    bool operator==(const UserRights&) const = default;
};

struct WindowContext {
    std::string userName; // as stored: capitals, trimmed; "1" is the sales-only user
    UserRights rights;
    // The current store's file relative to the program folder, "\NNNN.mdb", "" = no store set:
    // from the registry's code when the store opens, the chosen file on a store selection, the
    // file the code box names (or the store just made) in the store-details window. Every
    // window opens currentStorePath(context). (The braces let `WindowContext{name, rights}`
    // leave it empty without a missing-initializer warning.)
    std::string storeFile{};
    // The current store's code, 0 = no store set: from the registry when the store opens, from
    // the chosen store's row on a store selection, from the code box on the store-details save.
    int32_t storeCode = 0;
    // 2 = the store works in euro, 0 = drachma (the register then gets prices as whole units).
    // Set to 2 by the main window's load and the store-details save, from the store's row by
    // a store selection.
    int16_t euroMode = 0;
    // Drachmas per euro, for the drachma equivalent of a sale's total: 340.75 when the store
    // opens, the store's latest rate on a store selection, and the rate stored with an old
    // document the sales window loads for a change (kept for the documents after it).
    double euroRate = 0.0;
    // Prices and amounts cut to 4 decimals instead of 2 (the store setting " MeTesseraDekadika"):
    // read when the store opens, set by the store-details save and its check box.
    bool fourDecimalPrices = false;
};

// The full path of the context's store (program folder + storeFile); "" when no store is set.
std::string currentStorePath(const WindowContext& context);

} // namespace kiostra
