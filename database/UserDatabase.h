#pragma once
// The user database qorvex.mdb: table `codes`, one row per user with the enciphered name,
// the password hash and three rights. The program itself never creates the file; the build
// and the installation do (createUserDatabase).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/WindowContext.h"
#include "database/PasswordHash.h"

namespace kiostra {

class Database;

inline constexpr const char* kUserDatabaseFile = "qorvex.mdb";

struct UserRow {
    int64_t aa = 0;
    std::string name; // deciphered, as stored (capitals)
    UserRights rights;
};

// Writes a new, empty user database at `path`; refuses (throws) when the file exists.
void createUserDatabase(const std::filesystem::path& path);

// Opens an existing user database; throws DbError when it is missing or unreadable.
std::unique_ptr<Database> openUserDatabase(const std::filesystem::path& path);

// Trimmed and upper-cased (Greek letters too), as names and passwords are kept.
std::string normaliseCredential(std::string_view text);

// The user whose name and password match (both normalised first); nullopt when none.
std::optional<UserRow> findUser(Database& db, std::string_view name, std::string_view password);

// Every user in table order; a row whose name cannot be read is left out.
std::vector<UserRow> listUsers(Database& db);
std::optional<UserRow> userById(Database& db, int64_t aa);

// Adds a user; the password is stored as a hash. Returns the new row's aa.
// Throws DbError 3022 when the name is taken.
int64_t addUser(Database& db, std::string_view name, std::string_view password, const UserRights& rights,
                HashCost cost = HashCost::Interactive);
// Rewrites name and rights; an empty (or blank) password keeps the stored one.
void changeUser(Database& db, int64_t aa, std::string_view name, std::string_view password, const UserRights& rights,
                HashCost cost = HashCost::Interactive);
void deleteUser(Database& db, int64_t aa);

} // namespace kiostra
