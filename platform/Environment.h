#pragma once
// Where things live and what the machine offers: program and settings folders, free space,
// the single-instance lock, screen work area, starting a companion program.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kiostra::env {

std::filesystem::path programDir();  // KIOSTRA_PROGRAM_DIR, else the executable's folder
std::filesystem::path settingsDir(); // KIOSTRA_SETTINGS_DIR, else the user's config folder/Kiostra

// Free bytes on the file system of `where`; tests may inject a value.
uintmax_t freeBytes(const std::filesystem::path& where);
void setFreeBytesOverride(std::function<uintmax_t(const std::filesystem::path&)> f);

// The previous-instance flag: holds a lock file in the settings folder for the process life.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    bool acquired() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct WorkArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};                   // pixels
WorkArea workArea(); // desktop without task bars (QScreen)
int screenHeight();

// Starts a companion program of the program folder without a shell, only when it is a
// regular file there that is not group- or world-writable. Returns its process id, 0 if not.
int64_t startCompanion(const std::string& fileName);
// Whether `pid` is still a running process started from that companion file.
bool isCompanionProcess(int64_t pid, const std::string& fileName);
// Ends the companion's window (process) only after checking it is that companion.
bool closeCompanion(int64_t pid, const std::string& fileName);
// Whether two paths are on one file system ("program folder on drive C:").
bool sameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

// The display-mode switch of the original: logged, changes nothing on this platform.
void requestDisplayMode(int width, int height);

// Sets LC_NUMERIC back to "C". The application object takes the whole locale from the
// environment, and a Greek desktop's decimal comma would then leak into every C conversion
// (strtod, printf, the Qt and SQLite paths that use them). Our own conversions never ask the
// locale; this is the second guard. Call it once the application object exists.
void pinNumericLocale();

} // namespace kiostra::env
