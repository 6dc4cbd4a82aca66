#pragma once
// A throw-away installation with a user database, stores made in code and scripted messages.
#include "database/UserDatabase.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kiostra::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // qorvex.mdb in the program folder.
    std::unique_ptr<Database> makeUserDatabase();
    // A user added cheaply (fixtures only).
    int64_t addTestUser(Database& users, const std::string& name, const std::string& password,
                        const UserRights& rights);
    void setAdministrator(const std::string& name, const std::string& password);

    // NNNN.mdb in the program folder with the whole schema and its identity row.
    std::filesystem::path makeStore(const std::string& code, const std::string& name);
    std::unique_ptr<Database> openStore(const std::string& code);

    // Files that exist but cannot serve as a database of ours.
    enum class BadFile { Empty, RandomBytes, CutShort, ForeignSchema };
    static const char* badFileName(BadFile kind);
    // Replaces `path` (a store made by makeStore for CutShort) with a file of that kind.
    static void spoil(const std::filesystem::path& path, BadFile kind);
    static std::string bytesOf(const std::filesystem::path& path);

    // The logged-in user and rights as the login leaves them, in the context the main window
    // is made with.
    void logIn(const std::string& name, const UserRights& rights);

    std::string setting(const std::string& name);

    TempInstall install;
    ScriptedMessages messages;
    WindowContext context;
};

} // namespace kiostra::test
