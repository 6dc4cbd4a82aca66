#pragma once
// A throw-away installation for one test: program and settings folders in a temporary
// directory, pointed to by KIOSTRA_PROGRAM_DIR and KIOSTRA_SETTINGS_DIR.
#include <filesystem>

namespace kiostra::test {

class TempInstall {
public:
    TempInstall();
    ~TempInstall();
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path programDir() const { return root_ / "program"; }
    std::filesystem::path settingsDir() const { return root_ / "settings"; }

private:
    std::filesystem::path root_;
};

} // namespace kiostra::test
