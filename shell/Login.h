#pragma once
// The login check and the user maintenance behind the login window.
#include "common/WindowContext.h"
#include "database/UserDatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::shell {

// Installation settings (application "Kiostra", section "Installation").
inline constexpr const char* kInstallationApp = "Kiostra";
inline constexpr const char* kInstallationSection = "Installation";
inline constexpr const char* kAdministratorName = "AdministratorName";
inline constexpr const char* kAdministratorPassword = "AdministratorPassword"; // a password hash
inline constexpr const char* kCredentialKey = "CredentialKey";

inline constexpr int kMaxLoginFailures = 3; // the fourth failure ends the program

// The administrator credential opens user maintenance: the name box upper-cased (not
// trimmed) equals the stored name and the password box, exactly as typed, matches the stored
// hash. With either setting missing nothing opens maintenance.
bool isAdministrator(std::string_view nameText, std::string_view passwordText);

enum class LoginResult { LoggedIn, Administrator, Failed, EndProgram };

// Failed logins are also kept per user name in the settings (application "Kiostra", section
// below, keyed by a one-way tag of the name), so that ending the program does not reset them.
// Once a name has failed four times, each attempt with it waits this long after its last
// failure, doubling with every further failure; a successful login clears the name's record.
inline constexpr const char* kLoginFailuresSection = "LoginFailures";
int64_t loginDelaySeconds(int failures); // 0 below four failures; 30 s, 60 s, ... up to an hour

// One load of the login window: counts the failed attempts.
class LoginSession {
public:
    explicit LoginSession(Database& users) : users_(users) {}
    // On LoggedIn the user's name and three rights are kept in loggedIn().
    LoginResult attempt(Messages& messages, std::string_view nameText, std::string_view passwordText);
    int failures() const { return failures_; }
    // The user of the last successful attempt; empty before one.
    const WindowContext& loggedIn() const { return loggedIn_; }
    // Seconds since the epoch; tests set their own clock.
    std::function<int64_t()> clock;

private:
    int64_t now() const;
    Database& users_;
    int failures_ = 0;
    WindowContext loggedIn_;
};

// Maintenance; each shows its own messages and returns whether the table changed.
bool maintenanceAdd(Database& users, Messages& messages, std::string_view name, std::string_view password,
                    const UserRights& rights);
// An empty password keeps the stored one.
bool maintenanceChange(Database& users, Messages& messages, int64_t aa, std::string_view name,
                       std::string_view password, const UserRights& rights);
// Asks first; false when the user cancels.
bool maintenanceDelete(Database& users, Messages& messages, int64_t aa);

} // namespace kiostra::shell
