#include "platform/Database.h"

#include "platform/GreekText.h"
#include "platform/Log.h"
#include "platform/Recordset.h"
#include "platform/StoreFileSharing.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <unordered_map>

namespace kiostra {

using storefile::anotherUsers;
using storefile::Companions;
using storefile::companionsOf;
using storefile::Hold;
using storefile::holdFoldByte;
using storefile::kBusyTimeoutMs;
using storefile::refusedBeside;
using storefile::releaseFoldByte;
using storefile::writesRefusedBeside;

namespace {

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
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

Database::Database() : cache_(std::make_unique<Cache>()) {}

Database::~Database()
{
    close();
}

void Database::close()
{
    foldRetry_.reset();
    cache_.reset(); // finalize the cached statements before closing
    bool foldHeld = false;
    if (db_) {
        const AtClose how = mode_ != OpenMode::ReadOnly && !looksAlone_ ? foldBeforeClose() : AtClose::Close;
        if (how == AtClose::Keep)
            storefile::keepUntilFolded(handOver());
        else
            sqlite3_close_v2(db_);
        foldHeld = how == AtClose::CloseHoldingFold;
        db_ = nullptr;
    }
    letGoOfFile(foldHeld);
    heldFile_.reset();
    looksAlone_ = false;
}
// Its owner never returns to it: the statements it still holds go with it.
void Database::closeForGood()
{
    foldRetry_.reset();
    cache_.reset();
    if (db_)
        while (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr))
            sqlite3_finalize(st);
    close();
}

void Database::fail() const
{
    throw makeDbError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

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
            if (hold != Hold::Busy && hold != Hold::Folding)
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
    if (looksAlone_ && heldFile_)
        storefile::checkUnguardedLook(*heldFile_, path_);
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
