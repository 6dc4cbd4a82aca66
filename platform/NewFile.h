#pragma once
// Giving a new file (a new store, a new period's store) its name in a folder that other
// processes, on this computer or on another one sharing the folder, may give names in at the
// same moment; and telling a copy that a creation left beside its place from one under way.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::newfile {

// Held by every creator from its look at the names a new file may take to the step that gives
// it one, so that the look and the step are one step as the other creators see them. The lock
// lives in a file of the folder that the holder removes as it lets go; one a killed holder left
// is taken over. Throws std::system_error when the folder refuses it or another creator holds
// it for longer than any creator does.
class CreationLock {
public:
    explicit CreationLock(const std::filesystem::path& folder);
    ~CreationLock();
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

    static constexpr const char* kFileName = ".kiostra-creation.lock";

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

// This computer as a name records it (16 hex digits): its running system and the process space
// of the caller, so that a process number read from a name is looked up only where it means
// that process. Read anew at each call: a process may move into a space of its own.
std::string thisComputer();

// "<computer>-<pid>": who makes a file, for the names of copies and scratch folders.
std::string makerTag();

// Whether a file or folder named after `tag` (as makerTag() gave it; anything else names no
// maker) and last changed at `changed` is certainly abandoned: its maker's computer is this
// one and its process is gone, or nothing changed it for longer than any creation takes.
bool certainlyAbandoned(std::string_view tag, std::filesystem::file_time_type changed);

// Longer than any creation takes: a copy or a folder unchanged for that long is nobody's.
inline constexpr std::chrono::hours kAbandonedAfter{24};

// The entries of `folder` named `name` in any letter case.
std::vector<std::filesystem::path> entriesNamed(const std::filesystem::path& folder, const std::string& name);

} // namespace kiostra::newfile
