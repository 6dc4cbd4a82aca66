#pragma once
// Program start: the checks before the login, the scan of the store files, the display check.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kiostra {
class Messages;
namespace env {
class InstanceLock;
}
} // namespace kiostra

namespace kiostra::shell {

inline constexpr uintmax_t kMinimumFreeKilobytes = 1000;

// False (after the message) when the file system of `where` has less than 1000 KB free.
bool enoughFreeSpace(Messages& messages, const std::filesystem::path& where);

enum class StartCheck { Continue, SecondInstance, LowDiskSpace };

// Steps 1-3 of the start: a second copy ends silently, a nearly full disk after a message.
// On Continue `lock` holds the single-instance lock for the life of the process.
StartCheck checkStart(Messages& messages, std::unique_ptr<env::InstanceLock>& lock);

// Whether a file name counts as a store database: its last three characters are "mdb"
// (any case) and it is neither the user database nor the template.
bool isStoreFileName(const std::string& fileName);

// The bare file names of the program folder's store databases, sorted by name: what the main
// window counts for its store menu and the store selection lists.
std::vector<std::string> ScanStoreFiles();

// The store-selection menu is usable with more than one store and the hidden-keys right.
bool storeMenuEnabled(int storeCount, bool maySeeHiddenKeys);

// Switching the display is not possible here; a low screen is only logged.
void EnsureDisplayMode(int width, int height, int bitsPerPixel);

// From now on a setting that cannot be written is reported through `messages`, naming the
// file, once until writing to it works again.
void tellWhenSettingsCannotBeSaved(Messages& messages);

// The program's end: the store's connections close from here on as the process's end, the
// counters' now, and the last of them waits for another account's copy of the store (Brelvo), its
// note on screen (showCloseWaits), so that the store's file alone holds every sale once the
// program is gone; so do the stores the process left meanwhile with writes a copy held back (a
// store switch's). Every close before this one leaves the store's log to the connections that
// remain, or keeps the last one open on its own until the copy lets go.
void closeStoreAsTheProgramEnds();

// Every ordinary end is the program's end. SIGTERM, SIGHUP and SIGINT (a shutdown, a logout, a
// closed terminal, Ctrl+C) end it as its menu's exit does, from the event loop; a signal while the
// end is under way (its close waiting for another account's copy) leaves it to go on. An exit()
// from inside the event loop (Qt's own when the display goes away) still closes the stores as the
// program's end does, waiting for such a copy without a window. Needs the application object.
void endAsTheProgramHoweverAsked();

// The whole start: checks, login, display, main window, event loop. Returns the exit code.
// Every window of the program reports through `messages`.
int runKiostra(Messages& messages);

} // namespace kiostra::shell
