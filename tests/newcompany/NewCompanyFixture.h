#pragma once
// A program folder with stores made in code, and table-by-table comparison of a new period's
// store with the store it was made from.
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kiostra::test {

class NewCompanyTest : public ::testing::Test {
protected:
    // Every file of the folder with its size and a hash of its bytes (folders as "<dir>").
    using Snapshot = std::map<std::string, std::string>;

    std::filesystem::path folder() const { return install.programDir(); }
    std::filesystem::path makeStore(const std::string& code, const std::string& name);
    // A row or more in every table: movements, masters, catalogue, stock.
    void fillStore(const std::filesystem::path& store);
    // Store 0001.mdb, filled, and beside it what a file manager, an old disk or a link leaves,
    // all of which the store check refuses: kOtherNames.
    std::filesystem::path storeWithOtherNames();
    // A copy, the code in capitals, a symbolic and a hard link to 0001.mdb, a damaged file.
    static inline const std::vector<std::string> kOtherNames = {"0001 - Copy.mdb", "0001.MDB", "0002.mdb", "0003.mdb",
                                                                "0005.mdb"};
    void writeFile(const std::string& name, const std::string& bytes);
    static std::string readFile(const std::filesystem::path& file);
    Snapshot snapshot() const;
    // The empty -wal/-shm files that a read-only reader of a store leaves beside it (the next
    // till to open the store removes them) left out.
    static Snapshot withoutReaderFiles(Snapshot s);
    int scratchFolders() const;
    // Movements gone, catalogue and masters kept, stock zeroed or kept, number and name set.
    void expectNewPeriod(const std::filesystem::path& source, const std::filesystem::path& made,
                         const std::string& number, const std::string& name, bool zeroed);

    TempInstall install;
};

} // namespace kiostra::test
