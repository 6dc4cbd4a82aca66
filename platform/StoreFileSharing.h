#pragma once
// The store file's sharing rules, for the platform layer only (Database.cpp and
// StoreFileSharing.cpp): the fold byte that looks and folds lock, and another account's log and
// index beside a store. See StoreFileSharing.cpp.
#include "platform/Database.h"

#include <QTimer>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <utility>

namespace kiostra {

namespace storefile {

constexpr int kBusyTimeoutMs = 2000;

using FileId = std::pair<uint64_t, uint64_t>;

enum class Hold {
    Held, // this process holds the fold byte's lock
    Busy, // another process holds it the other way
    None, // no lock to be had (no descriptor, or a file system without such locks): none is waited for
};

// Takes this process's hold of the fold byte, F_WRLCK for a fold, F_RDLCK for a look, waiting up
// to `waitMs` for another process to let go.
Hold holdFoldByte(const FileId& id, short type, int waitMs);
void releaseFoldByte(const FileId& id);

// What lies under the names the engine gives a database file's log and index.
struct Companion {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
    bool operator==(const Companion&) const = default;
};
struct Companions {
    Companion log, index;
    bool operator==(const Companions&) const = default;
};
Companions companionsOf(const std::filesystem::path& file);

// A log or an index beside the file that another user made: its engine makes them under its
// user's umask and gives them the file's mode a moment later, and a look at them then may be
// refused or take them for reading only.
bool anotherUsers(const Companions& c);

// Whether the connection took the log or the index beside its file for reading only, as the engine
// does when it may not write one, and would refuse every write for its life. The engine tells that
// before anything else when a write begins; the write ends at once, and never waits for another
// writer (one holding the log means the engine found it writable).
bool writesRefusedBeside(sqlite3* db);

// Refusals the engine gives when it may not open, or only read, a file beside the database.
bool refusedBeside(const DbError& e);

} // namespace storefile

// Tries a held-back fold again from the event loop of the connection's thread, so that an idle
// till's file takes its writes once a reader of any process lets go.
struct Database::FoldRetry {
    QTimer timer;
};

} // namespace kiostra
