#include "platform/Database.h"

#include "platform/DatabaseFile.h"
#include "platform/GreekText.h"
#include "platform/Log.h"
#include "platform/Recordset.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kiostra {

namespace {

constexpr int kBusyTimeoutMs = 2000;
// How often a fold that a reader held back is tried again: the file holds every write within
// about this long after the last reader lets go.
constexpr int kFoldRetryMs = 200;

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// A look by an account that may not write a store reads the file alone, without the engine's
// locks, log or index, which it would have to make as its own beside the store and which the
// store's tills could then not write. It holds a read lock on this byte of the file meanwhile,
// and every fold into the file, the engine's own at a close included, holds a write lock on it:
// the file does not change under the look. The byte lies in the engine's lock page, past the
// bytes the engine itself locks. The locks are the descriptor's own (not the process's, as the
// engine's are), and the system drops them when their process ends, however it ends.
constexpr off_t kFoldByte = 0x40000000 + 512;

// The files the connections of this process hold, by device and inode: the same file reached
// by another spelling of its path is the same file. Each has one descriptor of the process for
// the fold byte's lock, closed only with the last connection to the file: closing a descriptor
// drops every lock the process holds on the file, the engine's included. Never destroyed: a
// connection kept in a static may close after the other statics are gone.
using FileId = std::pair<uint64_t, uint64_t>;
struct HeldFile {
    int connections = 0;
    int fd = -1;
    int holds = 0;  // of the fold byte's lock, by this process's folds or looks
    int spare = -1; // a second descriptor of it, closed with the first
};
struct HeldFiles {
    std::mutex mutex;
    std::map<FileId, HeldFile> files;
};
HeldFiles& heldFiles()
{
    static auto* const files = new HeldFiles;
    return *files;
}

std::optional<FileId> fileIdOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

enum class Hold {
    Held, // this process holds the fold byte's lock
    Busy, // another process holds it the other way
    None, // no lock to be had (no descriptor, or a file system without such locks): none is waited for
};

// Takes this process's hold of the fold byte, F_WRLCK for a fold, F_RDLCK for a look, waiting up
// to `waitMs` for another process to let go.
Hold holdFoldByte(const FileId& id, short type, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    HeldFiles& held = heldFiles();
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
            if (::fcntl(f.fd, F_OFD_SETLK, &byte) == 0) {
                f.holds = 1;
                return Hold::Held;
            }
            if (errno != EAGAIN && errno != EACCES)
                return Hold::None;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Hold::Busy;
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
    ::fcntl(it->second.fd, F_OFD_SETLK, &byte);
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

off_t sizeOf(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_size : -1;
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

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

DbError makeDbError(int sqliteCode, const std::string& message)
{
    const int primary = sqliteCode & 0xFF;
    switch (sqliteCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID: return DbError(dberr::DuplicateKey, message, sqliteCode);
    default: break;
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbError(dberr::FileInUse, message, sqliteCode);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_PERM: return DbError(dberr::PathFileAccess, message, sqliteCode);
    default: break;
    }
    if (contains(message, "already exists") && (message.rfind("table ", 0) == 0 || message.rfind("view ", 0) == 0))
        return DbError(dberr::TableExists, message, sqliteCode);
    if (contains(message, "already exists") && message.rfind("index ", 0) == 0)
        return DbError(dberr::IndexExists, message, sqliteCode);
    if (contains(message, "duplicate column name"))
        return DbError(dberr::FieldExists, message, sqliteCode);
    if (contains(message, "no such table") || contains(message, "no such column") ||
        contains(message, "no such index") || contains(message, "no such view"))
        return DbError(dberr::ItemNotFound, message, sqliteCode);
    return DbError(dberr::General, message, sqliteCode);
}

std::string escapeLike(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_)
{
    o.db_ = nullptr;
    o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        o.db_ = nullptr;
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const Value& v)
{
    int rc = SQLITE_OK;
    const auto& raw = v.raw();
    switch (raw.index()) {
    case 0: rc = sqlite3_bind_null(stmt_, index); break;
    case 1: rc = sqlite3_bind_int64(stmt_, index, std::get<1>(raw)); break;
    case 2: rc = sqlite3_bind_double(stmt_, index, std::get<2>(raw)); break;
    case 3: {
        const std::string& s = std::get<3>(raw);
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_RANGE)
            throw DbError(dberr::General,
                          "Parameter " + std::to_string(index) + " out of range in: " + std::string(sqlite3_sql(stmt_)),
                          rc);
        db_->fail();
    }
    return *this;
}

Statement& Statement::bindAll(const Params& params)
{
    sqlite3_clear_bindings(stmt_);
    const int n = sqlite3_bind_parameter_count(stmt_);
    if (int(params.size()) > n)
        throw DbError(dberr::General,
                      "Too many parameters (" + std::to_string(params.size()) +
                          ") for: " + std::string(sqlite3_sql(stmt_)));
    for (size_t i = 0; i < params.size(); ++i)
        bind(int(i) + 1, params[i]);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Keep the connection's message before the reset, then leave the statement reusable.
    const int code = sqlite3_extended_errcode(db_->db_);
    const std::string msg = sqlite3_errmsg(db_->db_);
    sqlite3_reset(stmt_);
    if (code == SQLITE_CONSTRAINT_COMMITHOOK)
        db_->failMoved();
    throw makeDbError(code, msg);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int i) const
{
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

Value Statement::column(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return Value(std::string_view(t ? t : "", size_t(sqlite3_column_bytes(stmt_, i))));
    }
    default: return Value();
    }
}

std::optional<std::string_view> Statement::columnText(int i) const
{
    if (sqlite3_column_type(stmt_, i) != SQLITE_TEXT)
        return std::nullopt;
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return std::string_view(t ? t : "", size_t(sqlite3_column_bytes(stmt_, i)));
}

void Statement::execute()
{
    try {
        while (step()) {}
    } catch (...) {
        sqlite3_reset(stmt_);
        throw;
    }
    sqlite3_reset(stmt_);
}

// ---------------------------------------------------------------- Database

struct Database::Cache {
    std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>> statements;
};

// Tries a held-back fold again from the event loop of the connection's thread, so that an idle
// till's file takes its writes once a reader of any process lets go.
struct Database::FoldRetry {
    QTimer timer;
};

Database::Database() : cache_(std::make_unique<Cache>()) {}

Database::~Database()
{
    foldRetry_.reset();
    cache_.reset(); // finalize the cached statements before closing
    std::optional<FileId> foldHeld;
    if (db_) {
        if (mode_ != OpenMode::ReadOnly && !looksAlone_) {
            // The engine folds the log into the file at the close of the last connection, past
            // the fold byte: while a look that reads the file alone holds it, a log that holds
            // writes is waited for as a lock is, then left for the next fold. An empty one puts
            // nothing into the file and goes as ever.
            Hold hold = heldFile_ ? holdFoldByte(*heldFile_, F_WRLCK, 0) : Hold::None;
            if (hold == Hold::Busy)
                hold = foldPending_ || sizeOf(path_.string() + "-wal") > 0
                    ? holdFoldByte(*heldFile_, F_WRLCK, kBusyTimeoutMs)
                    : Hold::None;
            if (hold == Hold::Held)
                foldHeld = heldFile_;
            const bool moved = fileMoved();
            const bool writer = mode_ == OpenMode::ReadWrite || mode_ == OpenMode::Create;
            if (hold == Hold::Busy) {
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
        }
        sqlite3_close_v2(db_);
    }
    if (foldHeld)
        releaseFoldByte(*foldHeld);
    if (looksAlone_ && heldFile_)
        releaseFoldByte(*heldFile_);
    if (heldFile_) {
        HeldFiles& held = heldFiles();
        const std::lock_guard lock(held.mutex);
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

void Database::fail() const
{
    throw makeDbError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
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
    if (hold == Hold::Busy)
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
    if (foldRetry_ && foldRetry_->timer.thread() != QThread::currentThread())
        return; // a timer is started and stopped only from its own thread
    if (!foldPending_) {
        if (foldRetry_)
            foldRetry_->timer.stop();
        return;
    }
    if (mode_ != OpenMode::ReadWrite && mode_ != OpenMode::Create)
        return;
    if (!foldRetry_) {
        if (!QAbstractEventDispatcher::instance())
            return;
        foldRetry_ = std::make_unique<FoldRetry>();
        foldRetry_->timer.setInterval(kFoldRetryMs);
        QObject::connect(&foldRetry_->timer, &QTimer::timeout, [this] { retryFold(); });
    }
    if (!foldRetry_->timer.isActive())
        foldRetry_->timer.start();
}

void Database::retryFold()
{
    // A transaction or a list part-way read on this connection holds its own moment: not yet.
    if (inTransaction() || anyStatementBusy(db_))
        return;
    // Into the file this connection opened, whatever its name now: the writes it still owes are
    // that file's.
    settleLog();
}

// Writes only into the file still under the name, and folds the log after each commit.
void Database::armWrites()
{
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

namespace {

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

// A log or an index beside the file that another user made: its engine makes them under its
// user's umask and gives them the file's mode a moment later, and a look at them then may be
// refused or take them for reading only.
bool anotherUsers(const Companions& c)
{
    const uid_t self = ::geteuid();
    return (c.log.present && c.log.owner != self) || (c.index.present && c.index.owner != self);
}

// Whether the connection took the log or the index beside its file for reading only, as the engine
// does when it may not write one, and would refuse every write for its life. The engine tells that
// before anything else when a write begins; the write ends at once, and never waits for another
// writer (one holding the log means the engine found it writable).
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

// Refusals the engine gives when it may not open, or only read, a file beside the database.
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

} // namespace

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, OpenMode mode)
{
    const bool readOnly = mode == OpenMode::ReadOnly || mode == OpenMode::Peek;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    if (mode == OpenMode::ReadWrite) {
        // The engine would take an empty file for a new database and make it one.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
            throw DbError(dberr::General, "Cannot open " + file.string() + ": file is empty, not a database",
                          SQLITE_NOTADB);
    }
    if (mode == OpenMode::Peek) {
        // A look goes through the engine as a till does: it takes the engine's locks (a writer in
        // the middle of a commit is waited for, never read half-written), rolls back a journal a
        // killed writer left, and, when it is the last connection, folds and removes the log and
        // index it read through. So it opens for writing whatever file the program may write,
        // and refuses every write itself (query_only below). A file it may not write is looked
        // at without making anything beside it, where the fold byte can be locked.
        const bool writable = ::access(file.c_str(), W_OK) == 0;
        if (!writable)
            if (std::unique_ptr<Database> d = lookAtUnwritable(file))
                return d;
        flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    }
    const auto connect = [&] {
        std::unique_ptr<Database> d(new Database());
        d->path_ = file;
        d->mode_ = mode;
        const int rc = sqlite3_open_v2(file.c_str(), &d->db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const std::string msg = d->db_ ? sqlite3_errmsg(d->db_) : "out of memory";
            const int code = d->db_ ? sqlite3_extended_errcode(d->db_) : rc;
            throw makeDbError(code, "Cannot open " + file.string() + ": " + msg);
        }
        d->noteHeld();
        sqlite3_extended_result_codes(d->db_, 1);
        sqlite3_busy_timeout(d->db_, kBusyTimeoutMs);
        if (greek::registerOn(d->db_) != SQLITE_OK)
            d->fail();
        if (mode == OpenMode::Peek)
            d->execute("PRAGMA query_only = ON");
        return d;
    };
    // The first read opens the log and the index beside the file (a look's too, so that the wait
    // below covers it); reading the schema first fails on a file that is not a database before
    // anything is written to it, and a file already in WAL mode is not switched again.
    const auto firstRead = [&](Database& d) {
        if (mode == OpenMode::ReadOnly)
            return;
        d.scalar("SELECT count(*) FROM sqlite_schema");
        if (readOnly)
            return;
        const auto journal = d.scalar("PRAGMA journal_mode");
        if (!journal || !greek::equal(journal->toText(), "wal")) {
            // A look reading the file alone took it for one in rollback mode, read with the
            // engine's locks: the switch waits for it as for a lock, or is left for another opening.
            const Hold hold = d.heldFile_ ? holdFoldByte(*d.heldFile_, F_WRLCK, kBusyTimeoutMs) : Hold::None;
            if (hold != Hold::Busy)
                d.execute("PRAGMA journal_mode=WAL");
            if (hold == Hold::Held)
                releaseFoldByte(*d.heldFile_);
        }
        d.execute("PRAGMA synchronous=FULL");
        d.armWrites();
    };
    // Another user's opener makes the log and the index under its umask and opens them to the
    // others a moment later. Met in that moment they are waited for as a lock is, polling, on a
    // connection opened anew each time (the engine keeps what it took for reading only for the
    // connection's life); a refusal that stays is the engine's own after the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    std::optional<Companions> seen;
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<Database> d = connect();
        std::optional<DbError> refused;
        try {
            firstRead(*d);
        } catch (const DbError& e) {
            refused = e;
        }
        // The file itself opened (one this user may not read is told at once): what refused is
        // beside it, and is waited for while another user's log or index is there, or while it
        // came or went meanwhile. The first refusal is tried again whatever is seen after it, as
        // its cause may be gone before it is looked at. Only another user's log or index can
        // have been taken for reading only. What is seen of another user's cannot tell that it
        // stays: the engine removes the log and the index at its last close and makes them again
        // at the next opening, under its user's umask a moment, and the system may give them
        // their old numbers; so they are waited for until the time is up, however they look.
        bool again = false;
        if (std::chrono::steady_clock::now() < deadline && (refused ? refusedBeside(*refused) : !readOnly)) {
            const Companions now = companionsOf(file);
            if (refused || (anotherUsers(now) && writesRefusedBeside(d->db_))) {
                again = attempt == 0 || seen != now || anotherUsers(now);
                seen = now;
            }
        }
        if (!again) {
            // A look meets a refusal that stays at its own first read, as it always has; only a
            // lock it has waited its time for is told here, not waited for once more.
            const int cause = refused ? refused->engineCode() & 0xFF : SQLITE_OK;
            if (!refused || (mode == OpenMode::Peek && cause != SQLITE_BUSY && cause != SQLITE_LOCKED))
                return d;
            throw *refused;
        }
        d.reset();
        if (attempt > 0)
            sqlite3_sleep(std::min(attempt, 5));
    }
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
        throw DbError(dberr::FileInUse, "Cannot open " + file.string() + ": a fold into it goes on", SQLITE_BUSY);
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

std::unique_ptr<Database> Database::openExclusive(const std::filesystem::path& file)
{
    std::unique_ptr<Database> d(new Database());
    d->path_ = file;
    const int rc = sqlite3_open_v2(file.c_str(), &d->db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = d->db_ ? sqlite3_errmsg(d->db_) : "out of memory";
        const int code = d->db_ ? sqlite3_extended_errcode(d->db_) : rc;
        throw makeDbError(code, "Cannot open " + file.string() + ": " + msg);
    }
    d->noteHeld();
    sqlite3_extended_result_codes(d->db_, 1);
    // In exclusive locking mode the first transaction takes the file lock and keeps it; with a
    // write-ahead log that lock is refused while any other connection has the file open.
    d->execute("PRAGMA locking_mode=EXCLUSIVE");
    d->execute("BEGIN EXCLUSIVE");
    d->execute("COMMIT");
    return d;
}

void Database::whileRunning(std::function<bool()> keepGoing, int steps)
{
    keepGoing_ = std::move(keepGoing);
    if (!keepGoing_) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        db_, std::max(1, steps),
        [](void* self) -> int {
            // Nothing may be thrown through the engine: a failure to answer stops the statement.
            try {
                return static_cast<Database*>(self)->keepGoing_() ? 0 : 1;
            } catch (...) {
                logCaught("a running statement's check");
                return 1;
            }
        },
        this);
}

namespace {
// The engine's words for a failed copy step, with the destination's message when it has one.
std::string backupFailure(int rc, sqlite3* destination)
{
    std::string text = std::string("Copy failed: ") + sqlite3_errstr(rc);
    if (sqlite3_errcode(destination) != SQLITE_OK)
        text += std::string(" (") + sqlite3_errmsg(destination) + ")";
    return text;
}
} // namespace

void Database::backupInto(const std::filesystem::path& target, const std::function<void(int, int)>& progress)
{
    // One read transaction over the whole copy: every step reads the same moment of the source,
    // so a till's commit between two steps neither tears the copy nor starts it over (the engine
    // restarts a copy whose source changed between steps, which a till selling without pause
    // would do for ever). Under a write-ahead log the tills go on writing meanwhile.
    std::optional<ReadTransaction> moment;
    if (!inTransaction())
        moment.emplace(*this);
    sqlite3* out = nullptr;
    if (sqlite3_open_v2(target.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string msg = out ? sqlite3_errmsg(out) : "out of memory";
        const int code = out ? sqlite3_extended_errcode(out) : SQLITE_NOMEM;
        sqlite3_close_v2(out);
        throw makeDbError(code, "Cannot create " + target.string() + ": " + msg);
    }
    struct Closer {
        sqlite3* db;
        sqlite3_backup* b = nullptr;
        ~Closer()
        {
            if (b)
                sqlite3_backup_finish(b);
            sqlite3_close_v2(db);
        }
    } guard{out};
    guard.b = sqlite3_backup_init(out, "main", db_, "main");
    if (!guard.b)
        throw makeDbError(sqlite3_extended_errcode(out), sqlite3_errmsg(out));
    int busyRounds = 0;
    for (;;) {
        const int rc = sqlite3_backup_step(guard.b, 256);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyRounds > 200) // about 10 s of a writer holding the file
                throw makeDbError(rc, "The store file is busy: " + path_.string());
            sqlite3_sleep(50);
            continue;
        }
        // The step's own code tells why (a full disk is SQLITE_FULL); the destination handle
        // may hold no error at all.
        if (rc != SQLITE_OK)
            throw makeDbError(rc, backupFailure(rc, out));
        if (progress)
            progress(sqlite3_backup_pagecount(guard.b) - sqlite3_backup_remaining(guard.b),
                     sqlite3_backup_pagecount(guard.b));
    }
    const int rc = sqlite3_backup_finish(guard.b);
    guard.b = nullptr;
    if (rc != SQLITE_OK)
        throw makeDbError(rc, backupFailure(rc, out));
}

int64_t Database::execute(std::string_view sql, const Params& params)
{
    if (!params.empty()) {
        Statement& st = cached(sql);
        st.bindAll(params);
        st.execute();
        return sqlite3_changes64(db_);
    }
    // A script: run each statement in turn.
    int64_t changed = 0;
    const char* tail = sql.data();
    const char* end = sql.data() + sql.size();
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db_, tail, int(end - tail), &raw, &next) != SQLITE_OK)
            fail();
        tail = next;
        if (!raw)
            continue; // whitespace or a comment
        Statement st(this, raw);
        const bool writes = !sqlite3_stmt_readonly(raw);
        st.execute();
        if (writes)
            changed += sqlite3_changes64(db_);
    }
    return changed;
}

std::optional<Value> Database::scalar(std::string_view sql, const Params& params)
{
    Statement& st = cached(sql);
    st.bindAll(params);
    std::optional<Value> out;
    if (st.step())
        out = st.column(0);
    st.reset();
    return out;
}

Statement& Database::cached(std::string_view sql)
{
    auto it = cache_->statements.find(sql);
    if (it == cache_->statements.end()) {
        auto st = std::make_unique<Statement>(prepare(sql));
        it = cache_->statements.emplace(std::string(sql), std::move(st)).first;
    } else {
        sqlite3_reset(it->second->stmt_);
        sqlite3_clear_bindings(it->second->stmt_);
    }
    return *it->second;
}

Statement Database::prepare(std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail) != SQLITE_OK)
        fail();
    if (!raw)
        throw DbError(dberr::General, "Empty SQL statement");
    return Statement(this, raw);
}

int64_t Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int64_t Database::changes() const
{
    return sqlite3_changes64(db_);
}

bool Database::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

bool Database::tableExists(std::string_view table)
{
    return scalar("SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE",
                  {Value(table)})
        .has_value();
}

bool Database::fieldExists(std::string_view table, std::string_view field)
{
    return scalar("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", {Value(table), Value(field)})
        .has_value();
}

std::vector<std::string> Database::fieldNames(std::string_view table)
{
    std::vector<std::string> out;
    Statement& st = cached("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    st.bindAll({Value(table)});
    while (st.step())
        out.push_back(st.column(0).toText());
    st.reset();
    return out;
}

std::vector<std::string> Database::indexColumns(std::string_view index)
{
    std::vector<std::string> out;
    Statement& st = cached("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
    st.bindAll({Value(index)});
    while (st.step())
        out.push_back(st.column(0).toText());
    st.reset();
    return out;
}

void Database::vacuumInto(const std::filesystem::path& target)
{
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        throw DbError(dberr::DatabaseExists, "The file " + target.string() + " already exists");
    // The engine itself also refuses a non-empty existing target, closing the gap after the check.
    Statement st = prepare("VACUUM INTO ?1");
    st.bind(1, Value(target.string()));
    st.execute();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(db)
{
    if (db.inTransaction())
        throw DbError(dberr::General, "A transaction is already active on this database; transactions do not nest");
    db.cached("BEGIN IMMEDIATE").execute();
    // Fail before any work rather than at the commit.
    if (db.fileMoved()) {
        sqlite3_exec(db.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        db.failMoved();
    }
}

Transaction::~Transaction()
{
    if (!done_ && db_.inTransaction())
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (done_)
        throw DbError(dberr::General, "The transaction has already been committed");
    db_.cached("COMMIT").execute();
    done_ = true;
}

// ---------------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Database& db) : db_(&db)
{
    if (db.inTransaction())
        throw DbError(dberr::General, "A transaction is already active on this database; transactions do not nest");
    db.cached("BEGIN DEFERRED").execute();
    try {
        // A deferred transaction takes its moment at its first read: take it now.
        db.cached("SELECT count(*) FROM sqlite_schema").execute();
    } catch (...) {
        sqlite3_exec(db.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    end();
}

void ReadTransaction::end()
{
    if (!db_)
        return;
    Database* db = db_;
    db_ = nullptr;
    // Nothing was written: ending it only lets go of the moment.
    if (db->inTransaction() && sqlite3_exec(db->db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db->db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // The moment may have held back the fold of anyone's commits, a look's as a till's. Into a
    // moved file only what this connection still owes it: the log under the name may be another's.
    if (db->mode_ == Database::OpenMode::ReadWrite
            ? db->foldPending_ || !db->fileMoved()
            : db->mode_ == Database::OpenMode::Peek && !db->looksAlone_ && !db->fileMoved())
        db->settleLog();
}

} // namespace kiostra
