#pragma once
// What a window opened from the main window works with: the user logged in and the rights the
// login gave. The program's start makes it from the login and keeps it for the whole run; the
// main window hands it to every window it opens. Windows keep a reference and read it at the
// moment of use, so whoever makes a context keeps it alive longer than the windows it is
// handed to. A window hands on to its logic what that needs, as parameters.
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
};

} // namespace kiostra
