// The program folder both kinds of shared-file test start from: store 0001 named ΠΡΩΤΟ and
// current, the users file and the template.
#pragma once

#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace kiostra::test {

// Yields bare names in sorted order, so two listings compare equal whatever order the directory is
// read in; subfolders are not entered, and a folder that can't be read throws.
inline std::set<std::string> folderListing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ProgramFolderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        resetSharedState();
        settings::save("Kiostra", "Installation", "CredentialKey", "12345");
        {
            // The block closes this connection before any test body runs; a test that expects no
            // log beside the store depends on that.
            auto db = Database::open(store(), Database::OpenMode::Create);
            CreateStoreSchema(*db);
            // An UPDATE adds no row, so the schema step must already have put the identity row in.
            db->execute("UPDATE taytothta SET ariummos_katasthmatos = '0001', Onomasia_katasthmatos = 'ΠΡΩΤΟ'");
        }
        createUserDatabase(users());
        WriteStoreTemplate(programDir() / kTemplateFile);
        // Code and name repeat what the store's own row and its file name 0001.mdb say; change
        // them together.
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
        settings::save("Zentara", "Stoixeia", "Epvnymia", "ΠΡΩΤΟ");
    }
    // Runs before the members are destroyed, so shared state is dropped while install still
    // exists.
    void TearDown() override { resetSharedState(); }

    std::filesystem::path programDir() const { return install.programDir(); }
    std::filesystem::path store() const { return programDir() / "0001.mdb"; }
    std::filesystem::path users() const { return programDir() / kUserDatabaseFile; }

    TempInstall install;
};

} // namespace kiostra::test
