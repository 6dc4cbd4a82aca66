#pragma once
// The store file's sharing rules: the fold byte that looks and folds lock, and another account's
// log and index beside a store, for the platform layer (Database.cpp and StoreFileSharing.cpp);
// and the two hooks at the end, for the program and the tests. See StoreFileSharing.cpp.
#include "platform/Database.h"

#include <QTimer>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace kiostra {

namespace storefile {

constexpr int kBusyTimeoutMs = 2000;

// A look by an account that may not write a store reads the file alone, without the engine's
// locks, log or index, which it would have to make as its own beside the store and which the
// store's tills could then not write. It holds a read lock on this byte of the file meanwhile,
// and every fold into the file, the engine's own at a close included, holds a write lock on it:
// the file does not change under the look. The byte lies in the engine's lock page, past the
// bytes the engine itself locks. The locks are the descriptor's own (not the process's, as the
// engine's are), and the system drops them when their process ends, however it ends.
constexpr off_t kFoldByte = 0x40000000 + 512;

using FileId = std::pair<uint64_t, uint64_t>;

enum class Hold {
    Held,    // this process holds the fold byte's lock
    Busy,    // another process holds it the other way: for a fold, another account's look reads the file
    Folding, // for a fold: another process folds into the file (a till of the same account), for a moment
    None,    // no descriptor to lock with: none is waited for
    Refused, // the system refuses such locks on the file (a file system without them): none is waited for
};

// Takes this process's hold of the fold byte, F_WRLCK for a fold, F_RDLCK for a look, waiting up
// to `waitMs` for another process to let go. The lock's kind tells a look (a read lock) from
// another till's fold (a write lock).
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

// Whether a look that read the file without the fold byte (its file system refuses the lock)
// read it whole: no till came beside it meanwhile. Throws DbError LockRefused, told in Greek,
// when one may have.
void checkUnguardedLook(const FileId& id, const std::filesystem::path& file);

// Whether the process is ending: the program says so as it ends, before the store's last
// connection closes. Only then does the close of a till's last connection to a store wait for a
// look of another account that holds the fold back, however long: once the process is gone nothing
// of it would fold its writes, and a copy of the file alone would miss them. While the process
// goes on (its start's upgrade, a report, a store switch, Brelvo) a close leaves the log to the
// connections that remain, or, where none of the process remains, keeps the connection open
// until it has folded (keepUntilFolded).
bool& processEnding();

// A connection a close left open, the process's last to its store, while a look of another account
// (or a fold of another till that goes on past a moment) holds back the fold of writes in the
// store's log: it folds from its thread's event loop once the look (or fold) lets go and then
// closes (closeKept), or is closed by the program's end, which waits for it
// (Database::closeLeftStores).
void keepUntilFolded(std::unique_ptr<Database> connection);
void closeKept(const Database* connection);

// What the program shows while such a close waits: the note's text, within half a second of the
// close, then "" once the wait is over. Called again every 100 ms while it waits, as it looks
// whether the look has let go, so that the note can be painted; unset, the close waits without a
// word.
std::function<void(const std::string& note)>& closeWaitNote();

// The system call that locks the fold byte (fcntl with F_OFD_SETLK), through which a test plays a
// file system that refuses such locks.
std::function<int(int fd, int command, struct flock* byte)>& foldByteLock();

} // namespace storefile

// Tries a held-back fold again from the event loop of the connection's thread, so that an idle
// till's file takes its writes once a reader of any process lets go.
struct Database::FoldRetry {
    QTimer timer;
};

} // namespace kiostra
