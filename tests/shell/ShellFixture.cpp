#include "tests/shell/ShellFixture.h"

#include "common/Counters.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Environment.h"
#include "platform/Settings.h"
#include "shell/Login.h"

namespace kiostra::test {

void ShellTest::SetUp()
{
    resetSharedState();
    Messages::setInstance(&messages);
    settings::save("Kiostra", "Installation", "CredentialKey", "12345");
}

void ShellTest::TearDown()
{
    Messages::setInstance(nullptr);
    SetMinuteClock({});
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
    db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?, Onomasia_katasthmatos = ?", {code, name});
    return path;
}

std::unique_ptr<Database> ShellTest::openStore(const std::string& code)
{
    return Database::open(install.programDir() / (code + ".mdb"));
}

void ShellTest::logIn(const std::string& name, const UserRights& rights)
{
    CurrentUserName = name;
    MayChangeStoreDetails = rights.mayChangeStoreDetails;
    MaySeeAllReports = rights.maySeeAllReports;
    MaySeeHiddenKeys = rights.maySeeHiddenKeys;
}

std::string ShellTest::setting(const std::string& name)
{
    return settings::get("Zentara", "Stoixeia", name, "<none>");
}

} // namespace kiostra::test
