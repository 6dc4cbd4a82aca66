// Build tool: writes the empty databases the program folder ships with, from the schema code,
// into the folder given as the first argument.
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        kiostra::WriteStoreTemplate(folder / kiostra::kTemplateFile);
        std::filesystem::remove(folder / kiostra::kUserDatabaseFile);
        kiostra::createUserDatabase(folder / kiostra::kUserDatabaseFile);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
