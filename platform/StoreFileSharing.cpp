// The store file's sharing rules: which process folds the log into the file and when (the fold
// byte, looks that read the file alone, the fold after readers, the fold at a close), the
// moved-file check, and another account's log and index beside the store. Database.cpp keeps
// the connection and its statements.
#include "platform/StoreFileSharing.h"

#include "platform/DatabaseFile.h"
#include "platform/GreekText.h"
#include "platform/Log.h"
#include "platform/ProcessHook.h"

#include <QAbstractEventDispatcher>
#include <QtGlobal>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <mutex>
#include <thread>

namespace kiostra {

namespace storefile {

// How often a writing connection looks whether a fold that a reader held back, its own or another
// till's, may go in: the file holds every write within about this long after the last reader lets go.
constexpr int kFoldRetryMs = 200;
// How long a close waits for another account's look without a word (a look about to end is not
// worth a window), and how often it looks again meanwhile, giving its note again: a lock that
// nobody says is let go is looked for at the note's pace, not in a spin, for however long the look
// lasts.
constexpr auto kCloseNoteAfter = std::chrono::milliseconds(200);
constexpr auto kCloseWaitEvery = std::chrono::milliseconds(100);
// How long a close spins on another till's fold before it waits as for a look: a fold takes a
// moment, not worth a note. One that goes on for longer (a till hung in it, or killed there) may
// never fold this till's writes, so the close never leaves them to it: it keeps its connection,
// or as the process ends waits with a note, and folds them itself once that fold ends.
constexpr auto kFoldsSpunAtMost = std::chrono::seconds(1);

// The files the connections of this process hold, by device and inode: the same file reached
// by another spelling of its path is the same file. Each has one descriptor of the process for
// the fold byte's lock, closed only with the last connection to the file: closing a descriptor
// drops every lock the process holds on the file, the engine's included. Never destroyed: a
// connection kept in a static may close after the other statics are gone.
struct HeldFile {
    int connections = 0;
    int fd = -1;
    int holds = 0;  // of the fold byte's lock, by this process's folds or looks
    int spare = -1; // a second descriptor of it, closed with the first
    // A look of this process reading the file without the fold byte: the file's stamp before it.
    std::optional<std::array<int64_t, 4>> unguardedSince;
};
struct HeldFiles {
    std::mutex mutex;
    std::map<FileId, HeldFile> files;
    std::set<Database*> open; // every connection of the process, until it is closed
};
HeldFiles& heldFiles()
{
    static auto* const files = new HeldFiles;
    return *files;
}

// The connections a close left open to fold their store once a look lets go, each with a number
// of its own, by which its fold retry asks for its close. Never destroyed, as the held files.
struct LeftStores {
    std::mutex mutex;
    uint64_t next = 0;
    std::map<uint64_t, std::unique_ptr<Database>> kept;
};
LeftStores& leftStores()
{
    static auto* const left = new LeftStores;
    return *left;
}

// The hooks a close uses are never destroyed either, for the same reason.
bool& processEnding()
{
    static auto* const ending = new ProcessHook<bool>(false);
    return **ending;
}

std::function<void(const std::string&)>& closeWaitNote()
{
    static auto* const note = new ProcessHook<std::function<void(const std::string&)>>;
    return **note;
}

std::function<int(int, int, struct flock*)>& foldByteLock()
{
    static auto* const lock = new ProcessHook<std::function<int(int, int, struct flock*)>>(
        [](int fd, int command, struct flock* byte) { return ::fcntl(fd, command, byte); });
    return **lock;
}

std::optional<FileId> fileIdOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

Hold holdFoldByte(const FileId& id, short type, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    HeldFiles& held = heldFiles();
    bool folding = false;
    int letGo = 0; // times the lock was let go between the try and the look at its holder
    for (int attempt = 1;; ++attempt) {
        {
            const std::lock_guard lock(held.mutex);
            const auto it = held.files.find(id);
            if (it == held.files.end() || it->second.fd < 0)
                return Hold::None;
            HeldFile& f = it->second;
            if (f.holds > 0) {
                ++f.holds;
                return Hold::Held;
            }
            struct flock byte {};
            byte.l_type = type;
            byte.l_whence = SEEK_SET;
            byte.l_start = kFoldByte;
            byte.l_len = 1;
            if (foldByteLock()(f.fd, F_OFD_SETLK, &byte) == 0) {
                f.holds = 1;
                return Hold::Held;
            }
            if (errno != EAGAIN && errno != EACCES)
                return Hold::Refused;
            if (type == F_WRLCK) {
                // Who holds it: a look reads with a read lock, a fold writes with a write lock. One
                // let go meanwhile is tried again at once.
                struct flock holder = byte;
                if (foldByteLock()(f.fd, F_OFD_GETLK, &holder) == 0) {
                    if (holder.l_type == F_UNLCK && ++letGo <= 3)
                        continue;
                    folding = holder.l_type != F_RDLCK;
                } else {
                    folding = false;
                }
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return folding ? Hold::Folding : Hold::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 5)));
    }
}

void releaseFoldByte(const FileId& id)
{
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    const auto it = held.files.find(id);
    if (it == held.files.end() || it->second.holds == 0 || --it->second.holds > 0)
        return;
    struct flock byte {};
    byte.l_type = F_UNLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = kFoldByte;
    byte.l_len = 1;
    foldByteLock()(it->second.fd, F_OFD_SETLK, &byte);
}

off_t sizeOf(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_size : -1;
}

// Whether the connection closing is the last one of the process to the file.
bool lastOfProcess(const FileId& id)
{
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    const auto it = held.files.find(id);
    return it == held.files.end() || it->second.connections <= 1;
}

// Waits while another till folds into the file (a write lock on the fold byte, held for a moment),
// within a bound: the hold then, or Folding when its folds went on past it.
Hold holdAfterFolds(const FileId& id)
{
    const auto until = std::chrono::steady_clock::now() + kFoldsSpunAtMost;
    for (;;) {
        const Hold hold = holdFoldByte(id, F_WRLCK, 0);
        if (hold != Hold::Folding || std::chrono::steady_clock::now() >= until)
            return hold;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string closeWaitText(const std::filesystem::path& file)
{
    return "Περιμένετε: άλλος χρήστης του υπολογιστή αντιγράφει αυτή τη στιγμή το αρχείο του καταστήματος «" +
        file.string() +
        "» (Brelvo). Οι τελευταίες εργασίες του ταμείου γράφονται στο αρχείο μόλις τελειώσει η αντιγραφή, "
        "και τότε το ταμείο κλείνει μόνο του.\r"
        "Μην κλείσετε τον υπολογιστή ως τότε. Αν η αντιγραφή δεν τελειώνει, ζητήστε από τον χρήστη του Brelvo "
        "να την ολοκληρώσει ή να κλείσει το Brelvo.";
}

std::string foldWaitText(const std::filesystem::path& file)
{
    return "Περιμένετε: άλλο ταμείο γράφει αυτή τη στιγμή τις εργασίες του στο αρχείο του καταστήματος «" +
        file.string() +
        "». Οι τελευταίες εργασίες αυτού του ταμείου γράφονται στο αρχείο μόλις τελειώσει, και τότε το ταμείο "
        "κλείνει μόνο του.\r"
        "Μην κλείσετε τον υπολογιστή ως τότε. Αν δεν τελειώνει, κλείστε το άλλο ταμείο.";
}

// Waits, however long, until neither a look nor another till's fold holds the fold back, giving
// the program its note once the wait is long enough to be seen.
Hold waitForLooks(const FileId& id, const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    const auto tell = [&](const std::string& note) {
        try {
            if (closeWaitNote())
                closeWaitNote()(note);
        } catch (...) {
            logCaught("the note of a close that waits");
        }
    };
    for (auto tick = start;;) {
        // A till killed in its fold lets go with its process: the close then folds at once.
        const Hold hold = holdFoldByte(id, F_WRLCK, 0);
        if (hold != Hold::Busy && hold != Hold::Folding) {
            if (told)
                tell("");
            return hold;
        }
        if (std::chrono::steady_clock::now() - start >= kCloseNoteAfter) {
            if (!told)
                qWarning("the close of %s waits for %s", file.c_str(),
                         hold == Hold::Busy ? "another account's look at it" : "another till's fold into it");
            told = true;
            tell(hold == Hold::Busy ? closeWaitText(file) : foldWaitText(file));
        }
        // At the note's pace, however long the note took to paint.
        tick = std::max(tick + kCloseWaitEvery, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(tick);
    }
}

std::array<int64_t, 4> stampOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {-1, -1, -1, -1};
    return {int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

DbError lookRefused(const std::filesystem::path& file)
{
    return DbError(dberr::LockRefused,
                   "Το αρχείο «" + file.string() +
                       "» δεν μπορεί να αντιγραφεί όσο είναι ανοιχτά τα ταμεία του: το σύστημα αρχείων όπου "
                       "βρίσκεται δεν το επιτρέπει.\rΚλείστε τα ταμεία του καταστήματος και αντιγράψτε το ξανά.");
}

bool besideFile(const std::filesystem::path& file)
{
    return sizeOf(file.string() + "-wal") >= 0 || sizeOf(file.string() + "-shm") >= 0;
}

// The first bytes of a held file, read through the process's own descriptor of it.
std::string headerOf(const FileId& id)
{
    char header[100] = {};
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    const auto it = held.files.find(id);
    if (it == held.files.end() || it->second.fd < 0)
        return {};
    const ssize_t n = ::pread(it->second.fd, header, sizeof header, 0);
    return std::string(header, size_t(std::max<ssize_t>(n, 0)));
}

// "file:" URI of a path, as the engine reads one: the characters it gives a meaning escaped, and
// an empty authority before the path, so that a path spelt with a leading "//" stays a path.
std::string fileUri(const std::filesystem::path& file, std::string_view parameters)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    std::string uri = "file://";
    for (const char c : (ec ? file : full).string()) {
        if (c == '%' || c == '?' || c == '#') {
            constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(unsigned char)c >> 4];
            uri += kHex[(unsigned char)c & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?" + std::string(parameters);
}

// Whether a statement of the connection is part-way through its rows: it holds the connection's
// own moment of the file, and no fold may run from inside it.
bool anyStatementBusy(sqlite3* db)
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            return true;
    return false;
}

// Whether the file the process holds open under `id` still has a name on its disk: its link count,
// read from a descriptor the process already has, so that no descriptor of it is opened or closed.
bool namedAnywhere(const FileId& id)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        int fd = -1;
        const std::string name = it->path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && uint64_t(st.st_dev) == id.first && uint64_t(st.st_ino) == id.second)
            return st.st_nlink > 0;
    }
    return true;
}

Companion companionAt(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_uid, st.st_mode};
}

Companions companionsOf(const std::filesystem::path& file)
{
    return {companionAt(file.string() + "-wal"), companionAt(file.string() + "-shm")};
}

bool anotherUsers(const Companions& c)
{
    const uid_t self = ::geteuid();
    return (c.log.present && c.log.owner != self) || (c.index.present && c.index.owner != self);
}

bool writesRefusedBeside(sqlite3* db)
{
    if (sqlite3_db_readonly(db, "main") != 0)
        return false; // the file itself: nothing beside it to wait for
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_BUSY_SNAPSHOT;
}

bool refusedBeside(const DbError& e)
{
    switch (e.engineCode() & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

void keepUntilFolded(std::unique_ptr<Database> connection)
{
    qWarning("%s stays open until another account's look or another till's fold lets go, to fold its log",
             connection->path().c_str());
    LeftStores& left = leftStores();
    const std::lock_guard lock(left.mutex);
    left.kept.emplace(++left.next, std::move(connection));
}

void closeKept(const Database* connection)
{
    LeftStores& left = leftStores();
    const std::lock_guard lock(left.mutex);
    for (auto& [number, kept] : left.kept) {
        if (kept.get() != connection)
            continue;
        QTimer::singleShot(0, [number = number] {
            std::unique_ptr<Database> closing;
            {
                LeftStores& stores = leftStores();
                const std::lock_guard held(stores.mutex);
                const auto it = stores.kept.find(number);
                if (it == stores.kept.end())
                    return;
                closing = std::move(it->second);
                stores.kept.erase(it);
            }
        });
        return;
    }
}

} // namespace storefile

using namespace storefile;

// The fold the engine makes at the close of the last connection, and what it must not fold;
// whether the close holds the fold byte meanwhile, or keeps the connection open to fold later.
Database::AtClose Database::foldBeforeClose()
{
    // The engine folds the log into the file at the close of the last connection, past the fold
    // byte. While a look that reads the file alone holds it, a log that holds writes is left by
    // every close but a writer's last one of the process: the connections that remain, of this
    // process or another till's, fold it once the look lets go. The last one of the process would
    // leave nothing to fold the writes until the store is opened again, and a copy or a rename of
    // the file alone would miss them. While the process goes on (a store switch, a window's close,
    // a start whose counters failed) it is kept open on its own, never making anybody wait, and
    // folds and closes once the look lets go; as the process ends it waits for the look, however
    // long, with a note on screen. An empty log puts nothing into the file and goes as ever.
    // Another till of the account folding holds the byte too, for a moment: it is no look, and the
    // last writer of the process waits it out and folds what is left, as nobody of this process would.
    // A fold that lasts is waited for as a look is: that till may never get to this one's writes.
    const bool writer = mode_ == OpenMode::ReadWrite || mode_ == OpenMode::Create;
    Hold hold = heldFile_ ? holdFoldByte(*heldFile_, F_WRLCK, 0) : Hold::None;
    const bool lastWriter = writer && heldFile_ && lastOfProcess(*heldFile_);
    if (hold == Hold::Folding && lastWriter)
        hold = holdAfterFolds(*heldFile_);
    const bool heldBack = hold == Hold::Busy || hold == Hold::Folding;
    if (heldBack && !foldPending_ && sizeOf(path_.string() + "-wal") <= 0) {
        hold = Hold::None;
    } else if (heldBack && lastWriter) {
        if (!processEnding())
            return AtClose::Keep;
        hold = waitForLooks(*heldFile_, path_);
    }
    const bool moved = fileMoved();
    if (hold == Hold::Busy || hold == Hold::Folding) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    } else if (writer && foldPending_ && moved) {
        // Nobody else folds this file's writes any more: the engine skips its own fold at
        // the close of a moved file, and every other connection leaves a log it no longer
        // finds under its file's name. They go into this file now, waiting a moment for
        // a reader still on them, before a file later put under the name meets them.
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    } else if (!moved) {
        foldLog(); // what a reader held back of anyone's writes, if it may go in now
    }
    // Another file now under the name may have its tills on the log of that name: the
    // close must neither fold that log into this file nor delete it. With nothing under
    // the name the log is this file's alone.
    std::error_code ec;
    if (moved && std::filesystem::exists(path_, ec))
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return hold == Hold::Held ? AtClose::CloseHoldingFold : AtClose::Close;
}

// The connection and its hold of the file move to a connection of their own, which folds from the
// event loop of this thread once the look lets go (or at the program's end), then closes.
std::unique_ptr<Database> Database::handOver()
{
    std::unique_ptr<Database> kept(new Database());
    std::swap(kept->db_, db_);
    std::swap(kept->heldFile_, heldFile_);
    kept->path_ = path_;
    kept->mode_ = mode_;
    kept->foldPending_ = true;
    kept->kept_ = true;
    sqlite3_progress_handler(kept->db_, 0, nullptr, nullptr);
    {
        HeldFiles& held = heldFiles();
        const std::lock_guard lock(held.mutex);
        held.open.insert(kept.get());
    }
    kept->armWrites();
    return kept;
}

void Database::closeLeftStores()
{
    LeftStores& left = leftStores();
    std::map<uint64_t, std::unique_ptr<Database>> closing;
    {
        const std::lock_guard lock(left.mutex);
        closing.swap(left.kept);
    }
    closing.clear(); // one by one, each waiting for its look as the program ends
}

void Database::closeEveryConnection()
{
    processEnding() = true; // no close keeps a connection open any more
    closeLeftStores();
    for (;;) {
        Database* d = nullptr;
        {
            HeldFiles& held = heldFiles();
            const std::lock_guard lock(held.mutex);
            if (held.open.empty())
                return;
            d = *held.open.begin();
        }
        d->closeForGood();
    }
}

// After the close: the fold byte, and the process's descriptor of the file with its last connection.
void Database::letGoOfFile(bool foldHeld)
{
    if (foldHeld)
        releaseFoldByte(*heldFile_);
    if (looksAlone_ && heldFile_)
        releaseFoldByte(*heldFile_);
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    held.open.erase(this);
    if (heldFile_) {
        const auto it = held.files.find(*heldFile_);
        if (it != held.files.end() && --it->second.connections <= 0) {
            // The last connection of the process to the file is closed: nothing of it is locked.
            for (const int fd : {it->second.fd, it->second.spare})
                if (fd >= 0)
                    ::close(fd);
            held.files.erase(it);
        }
    }
}

// Before the connection's first read, which takes its first lock.
void Database::noteHeld()
{
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    held.open.insert(this);
    heldFile_ = fileIdOf(path_);
    if (heldFile_ && held.files.count(*heldFile_)) {
        ++held.files[*heldFile_].connections;
        return;
    }
    // The process's descriptor of the file, opened before any connection of the process locks it.
    const int fd = dbfile::openForLocks(path_);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        heldFile_ = FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    if (!heldFile_) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    HeldFile& f = held.files[*heldFile_];
    ++f.connections;
    // Another file came under the name meanwhile, one the process holds already: its descriptor
    // stays open with the first, as closing it would drop the process's locks on the file.
    (f.fd < 0 ? f.fd : f.spare) = fd;
}

void Database::withoutConnectionTo(const std::filesystem::path& file, const std::function<void()>& work)
{
    HeldFiles& held = heldFiles();
    const std::lock_guard lock(held.mutex);
    if (const auto id = fileIdOf(file); id && held.files.count(*id))
        throw DbError(dberr::FileInUse, "A connection of this process has " + file.string() + " open");
    work();
}

bool Database::fileMoved() const
{
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
        return true;
    // The engine compares the file's number alone: the same number on another disk mounted under
    // the name is another file.
    if (!heldFile_)
        return false;
    const auto now = fileIdOf(path_);
    return !now || now->first != heldFile_->first;
}

void Database::failMoved()
{
    // What this connection wrote before goes into its own file before anything else can meet it.
    if (foldPending_ && !inTransaction())
        foldPending_ = !foldLog();
    std::error_code ec;
    const bool deleted =
        !std::filesystem::exists(std::filesystem::symlink_status(path_, ec)) && heldFile_ && !namedAnywhere(*heldFile_);
    qWarning("not written: %s was %s since it was opened", path_.c_str(), deleted ? "deleted" : "moved or replaced");
    throw DbError(deleted ? dberr::FileDeleted : dberr::FileMoved,
                  "Το αρχείο «" + path_.string() + (deleted ? "» διαγράφηκε" : "» μετακινήθηκε ή αντικαταστάθηκε") +
                      " ενώ το Kiostra ήταν ανοιχτό και η εργασία δεν αποθηκεύτηκε.\r"
                      "Κλείστε το Kiostra και ξεκινήστε το ξανά.");
}

// A copy of the file alone (an owner's backup) must hold every completed write, and nothing of
// this file may stay in a log that a file later put under its name would take for its own. So
// the log is folded in and emptied as soon as nobody reads an older moment of it. Whether it
// was emptied.
bool Database::foldLog()
{
    // A look that reads the file alone holds the fold back as a reader of the log does.
    const Hold hold = heldFile_ ? holdFoldByte(*heldFile_, F_WRLCK, 0) : Hold::None;
    if (hold == Hold::Busy || hold == Hold::Folding)
        return false;
    sqlite3_busy_timeout(db_, 0);
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (hold == Hold::Held)
        releaseFoldByte(*heldFile_);
    return rc == SQLITE_OK;
}

// A reader of any process that holds the fold back tells nobody when it lets go: a writing
// connection keeps trying from its thread's event loop until the log is empty. A thread without
// one (a tool, a test) tries again at its next commit, read or close.
void Database::settleLog()
{
    foldPending_ = !foldLog();
}

void Database::retryFold()
{
    // A transaction or a list part-way read on this connection holds its own moment: not yet.
    if (inTransaction() || anyStatementBusy(db_))
        return;
    if (kept_) {
        // Kept open only for this: once folded it closes, from the event loop, not from inside
        // its own timer.
        settleLog();
        if (!foldPending_) {
            foldRetry_->timer.stop();
            storefile::closeKept(this);
        }
        return;
    }
    // What this connection still owes goes into the file it opened, whatever its name now. A log
    // that holds another till's writes (one closed or killed while a reader held the fold back)
    // goes into the file still under the name: the log under the name of a moved file may be
    // another file's.
    if (!foldPending_ && (sizeOf(path_.string() + "-wal") <= 0 || fileMoved()))
        return;
    settleLog();
}

// Writes only into the file still under the name, and folds the log after each commit. A reader
// of any process that holds the fold back tells nobody when it lets go: a writing connection
// looks from its thread's event loop, every kFoldRetryMs, whether the log holds writes that may
// go in now, its own or another till's. A thread without an event loop (a tool, a test) folds at
// its next commit, read or close.
void Database::armWrites()
{
    if (!foldRetry_ && QAbstractEventDispatcher::instance()) {
        foldRetry_ = std::make_unique<FoldRetry>();
        foldRetry_->timer.setInterval(kFoldRetryMs);
        QObject::connect(&foldRetry_->timer, &QTimer::timeout, [this] { retryFold(); });
        foldRetry_->timer.start();
    }
    sqlite3_commit_hook(
        db_, [](void* self) -> int { return static_cast<Database*>(self)->fileMoved() ? 1 : 0; }, this);
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int frames) -> int {
            if (frames > 0)
                static_cast<Database*>(self)->settleLog();
            return SQLITE_OK;
        },
        this);
}

std::unique_ptr<Database> Database::lookAtUnwritable(const std::filesystem::path& file)
{
    std::unique_ptr<Database> d(new Database());
    d->path_ = file;
    d->mode_ = OpenMode::Peek;
    d->noteHeld();
    if (!d->heldFile_)
        return nullptr; // nothing there: the engine tells
    switch (holdFoldByte(*d->heldFile_, F_RDLCK, kBusyTimeoutMs)) {
    case Hold::None: return nullptr;
    case Hold::Busy:
    case Hold::Folding: // a look's read lock is kept out by folds alone
        throw DbError(dberr::FileInUse, "Cannot open " + file.string() + ": a fold into it goes on", SQLITE_BUSY);
    case Hold::Refused: {
        // A till could fold under the look, and the engine's own reading would make the log and
        // the index as this user's. With a till's log or index beside the file the look is
        // refused at once; with none, no till holds the file: it is read alone, and a copy is
        // refused after all if a till came meanwhile.
        if (besideFile(file))
            throw lookRefused(file);
        HeldFiles& held = heldFiles();
        const std::lock_guard lock(held.mutex);
        held.files[*d->heldFile_].unguardedSince = stampOf(file);
        break;
    }
    case Hold::Held: break;
    }
    d->looksAlone_ = true;
    // From here on nothing is folded into the file. In WAL mode with its log empty or gone, the
    // file alone holds every write: read alone, without locks, log or index, it never changes
    // meanwhile, whatever the tills commit into their log. A log that holds writes (a till's fold
    // held back, or a till killed) is read through with the index beside it, which are there as
    // the owner's and are read as they are; without the index that would be made: refused. A file
    // in rollback mode is read with the engine's locks, which make nothing, and stays in that
    // mode meanwhile (the switch to WAL waits for the fold byte).
    const std::string header = headerOf(*d->heldFile_);
    const bool wal = header.size() >= 20 && header[18] == 2 && header[19] == 2;
    std::string name = file.string();
    int flags = SQLITE_OPEN_READONLY;
    if (wal && sizeOf(name + "-wal") <= 0) {
        name = fileUri(file, "immutable=1");
        flags |= SQLITE_OPEN_URI;
    } else if (wal && sizeOf(name + "-shm") < 0) {
        throw DbError(dberr::PathFileAccess,
                      "Cannot open " + file.string() +
                          ": its log has no index beside it, and this user may not make one",
                      SQLITE_CANTOPEN);
    }
    const int rc = sqlite3_open_v2(name.c_str(), &d->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = d->db_ ? sqlite3_errmsg(d->db_) : "out of memory";
        const int code = d->db_ ? sqlite3_extended_errcode(d->db_) : rc;
        throw makeDbError(code, "Cannot open " + file.string() + ": " + msg);
    }
    sqlite3_extended_result_codes(d->db_, 1);
    sqlite3_busy_timeout(d->db_, kBusyTimeoutMs);
    if (greek::registerOn(d->db_) != SQLITE_OK)
        d->fail();
    d->execute("PRAGMA query_only = ON");
    return d;
}

namespace storefile {

void checkUnguardedLook(const FileId& id, const std::filesystem::path& file)
{
    std::optional<std::array<int64_t, 4>> since;
    {
        HeldFiles& held = heldFiles();
        const std::lock_guard lock(held.mutex);
        if (const auto it = held.files.find(id); it != held.files.end())
            since = it->second.unguardedSince;
    }
    if (since && (besideFile(file) || stampOf(file) != *since))
        throw lookRefused(file);
}

} // namespace storefile

} // namespace kiostra
