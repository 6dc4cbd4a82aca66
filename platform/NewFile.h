#pragma once
// Giving a new file (a new store, a new period's store) its name in a folder that other
// processes, on this computer or on another one sharing the folder, may give names in at the
// same moment; and telling a copy that a creation left beside its place from one under way.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiostra::newfile {

// What stands under the creation lock's name. A plain file of more than one name is a second
// name of a file that is not the lock's own: its mode is never changed.
enum class LockEntry { File, Fifo, Folder, Link, Special, SecondName };

// The creation lock cannot be taken on what stands under its name: a plain file this user may
// not open (another user's, made under a umask that shut the others out), or no plain file at
// all. Nothing of ours removes it: a user or the administrator must.
class LockRefused : public std::system_error {
public:
    LockRefused(LockEntry entry, bool othersMustRemove, const std::filesystem::path& file);
    LockEntry entry() const { return entry_; }
    // Only its owner or the administrator may remove it (a sticky folder, or one shut to us).
    bool othersMustRemove() const { return othersMustRemove_; }

private:
    LockEntry entry_;
    bool othersMustRemove_;
};

// Held by every creator from its look at the names a new file may take to the step that gives
// it one, so that the look and the step are one step as the other creators see them. The lock
// lives in a file of the folder that the holder removes as it lets go; one a killed holder left
// is taken over. The file is made under a name of its maker's own, made readable and writable
// by every user of the folder whatever the umask, and only then given the lock's name, which
// never replaces anything; such a file a killed maker left under its own name goes when
// `certainlyAbandoned`, before each lock and look. Throws LockRefused when what stands under
// its name cannot serve, std::system_error when the folder refuses a new file or another
// creator holds the lock for longer than any creator does (EBUSY); every wait ends within
// that time.
class CreationLock {
public:
    explicit CreationLock(const std::filesystem::path& folder);
    ~CreationLock();
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

    // Throws as the constructor would if what stands under the lock's name cannot serve,
    // without taking the lock or waiting on its holder: a creation that would be refused at its
    // last step is refused before its long work.
    static void check(const std::filesystem::path& folder);

    static constexpr const char* kFileName = ".kiostra-creation.lock";

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

// Run, when set, as a creator has made the lock's file under its own name, before the file is
// opened to every user and named: a test holds or stops a creator there.
std::function<void()>& creationLockFileMade();

// This computer as a name records it (16 hex digits): its running system and the process space
// of the caller, so that a process number read from a name is looked up only where it means
// that process. Read anew at each call: a process may move into a space of its own.
std::string thisComputer();

// "<computer>-<pid>": who makes a file, for the names of copies and scratch folders.
std::string makerTag();

// The process of this computer that `tag` (as makerTag() gave it) names: nullopt when the tag
// names another computer or no maker, 0 when its number is one no process here can have.
std::optional<pid_t> makerHere(std::string_view tag);

// Whether a file or folder named after `tag` (as makerTag() gave it; anything else names no
// maker) and last changed at `changed` is certainly abandoned: its maker's computer is this
// one and its process is gone, or nothing changed it for longer than any creation takes.
bool certainlyAbandoned(std::string_view tag, std::filesystem::file_time_type changed);

// Longer than any creation takes: a copy or a folder unchanged for that long is nobody's.
inline constexpr std::chrono::hours kAbandonedAfter{24};

// The entries of `folder` named `name` in any letter case.
std::vector<std::filesystem::path> entriesNamed(const std::filesystem::path& folder, const std::string& name);

} // namespace kiostra::newfile
