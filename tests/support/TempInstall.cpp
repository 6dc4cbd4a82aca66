/*
 * Gives each object its own randomly named folder tree and repoints the process-wide environment
 * at it, so two alive together would share the later one's variables.
 */
#include "tests/support/TempInstall.h"

#include <cstdlib>
#include <random>
#include <string>

namespace kiostra::test {

TempInstall::TempInstall()
{
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("kiostra-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(programDir());
    std::filesystem::create_directories(settingsDir());
    setenv("KIOSTRA_PROGRAM_DIR", programDir().c_str(), 1);
    setenv("KIOSTRA_SETTINGS_DIR", settingsDir().c_str(), 1);
}

TempInstall::~TempInstall()
{
    // With an error code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

} // namespace kiostra::test
