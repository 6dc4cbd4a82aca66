/*
 * Builds what the shell tests run on: a user database and store files in the temporary program
 * folder, settings, spoiled files and a logged-in context. SetUp and TearDown both reset the
 * shared state, so a test neither inherits it nor passes it on. makeStore closes the file it
 * makes, and openStore or spoil then reaches it again by its path.
 */
#include "tests/shell/ShellFixture.h"

#include "common/Counters.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Environment.h"
#include "platform/Settings.h"
#include "shell/Login.h"

#include <fstream>
#include <iterator>
#include <random>

namespace kiostra::test {

void ShellTest::SetUp()
{
    resetSharedState();
    settings::save("Kiostra", "Installation", "CredentialKey", "12345");
}

void ShellTest::TearDown()
{
    setMinuteClock({});
    // An override may refer to a test's own local variables, as the one in the free-space test
    // does, so it must not outlive the test.
    env::setFreeBytesOverride({});
    resetSharedState();
}

std::unique_ptr<Database> ShellTest::makeUserDatabase()
{
    const auto path = install.programDir() / kUserDatabaseFile;
    createUserDatabase(path);
    return openUserDatabase(path);
}

int64_t ShellTest::addTestUser(Database& users, const std::string& name, const std::string& password,
                               const UserRights& rights)
{
    return addUser(users, name, password, rights, HashCost::Minimum);
}

void ShellTest::setAdministrator(const std::string& name, const std::string& password)
{
    settings::save("Kiostra", "Installation", "AdministratorName", name);
    settings::save("Kiostra", "Installation", "AdministratorPassword", HashPassword(password, HashCost::Minimum));
}

std::filesystem::path ShellTest::makeStore(const std::string& code, const std::string& name)
{
    const auto path = install.programDir() / (code + ".mdb");
    auto db = Database::open(path, Database::OpenMode::Create);
    CreateStoreSchema(*db);
    // The UPDATE fills in a row that must exist already, so CreateStoreSchema has to run first.
    db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?, Onomasia_katasthmatos = ?", {code, name});
    return path;
}

std::unique_ptr<Database> ShellTest::openStore(const std::string& code)
{
    return Database::open(install.programDir() / (code + ".mdb"));
}

const char* ShellTest::badFileName(BadFile kind)
{
    switch (kind) {
    case BadFile::Empty: return "empty";
    case BadFile::RandomBytes: return "random bytes";
    case BadFile::CutShort: return "cut short";
    case BadFile::ForeignSchema: return "foreign schema";
    }
    return "";
}

void ShellTest::spoil(const std::filesystem::path& path, BadFile kind)
{
    switch (kind) {
    case BadFile::Empty:
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary).flush();
        break;
    case BadFile::RandomBytes: {
        std::filesystem::remove(path);
        // A fixed seed gives the same 8192 bytes on every run.
        std::mt19937 rng(15);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 8192; ++i)
            out.put(char(rng() & 0xFF));
        break;
    }
    // Half of the present file is kept, so this kind alone needs a file at the path: 40960 bytes
    // would become 20480.
    case BadFile::CutShort: std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); break;
    case BadFile::ForeignSchema: {
        std::filesystem::remove(path);
        auto db = Database::open(path, Database::OpenMode::Create);
        db->execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'x')");
        // Keeps the content in the one file and not partly in a -wal file beside it, so the path
        // alone holds a whole database.
        db->execute("PRAGMA journal_mode=DELETE");
        break;
    }
    }
}

std::string ShellTest::bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ShellTest::logIn(const std::string& name, const UserRights& rights)
{
    context = WindowContext{name, rights};
}

std::string ShellTest::setting(const std::string& name)
{
    // The fallback tells a missing setting from one stored empty.
    return settings::get("Zentara", "Stoixeia", name, "<none>");
}

} // namespace kiostra::test
