#pragma once
// The store-file engine: a thin layer over the SQLite C API standing in for Jet/DAO.
// Callers never see sqlite3*; SQL text only ever carries bound parameters.
#include "platform/Value.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kiostra {

// Engine error numbers the windows test for.
namespace dberr {
constexpr int DuplicateKey = 3022;    // unique index violated
constexpr int FileInUse = 70;         // locked / busy: "permission denied"
constexpr int PathFileAccess = 75;    // cannot open / read-only / I/O
constexpr int TableExists = 3010;     // CREATE TABLE of an existing table
constexpr int FieldExists = 3191;     // ADD COLUMN of an existing field
constexpr int NoCurrentRecord = 3021; // field access or edit at EOF/BOF
constexpr int ItemNotFound = 3265;    // unknown field, index or table name
constexpr int UpdateWithoutEdit = 3020;
constexpr int General = 3000;
constexpr int RecordDeleted = 3167;  // field access on a row this recordset deleted
constexpr int NotUpdatable = 3027;   // editing a read-only recordset or field
constexpr int DatabaseExists = 3204; // compaction onto an existing file
constexpr int IndexExists = 3375;    // CREATE INDEX of an existing index name
constexpr int FileMoved = 3024;      // the open file is no longer the one under its name: not written
constexpr int FileDeleted = 3011;    // the open file was deleted, nothing is under its name: not written
constexpr int LockRefused = 3050;    // a look the file system refuses the lock it needs: told in Greek
} // namespace dberr

class DbError : public std::runtime_error {
public:
    DbError(int number, std::string message, int engineCode = 0)
            : std::runtime_error(std::move(message)), number_(number), engineCode_(engineCode)
    {}
    int number() const { return number_; }         // the error number windows test (3022, 70, ...)
    int engineCode() const { return engineCode_; } // the raw SQLite extended code, 0 if none
private:
    int number_;
    int engineCode_;
};

using Params = std::vector<Value>;

class Database;

// A prepared statement. Parameters are bound by position (1-based, as SQLite).
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    Statement& bind(int index, const Value& v);
    Statement& bindAll(const Params& params); // binds 1..n, clears the rest
    bool step();                              // true while a row is available
    void reset();                             // ready to run again; bindings are kept
    int columnCount() const;
    std::string columnName(int i) const;
    Value column(int i) const;
    // A text column's bytes without a copy, valid until the next step or reset; nothing for
    // any other type (read those with column()).
    std::optional<std::string_view> columnText(int i) const;
    void execute(); // step to completion, then reset

private:
    friend class Database;
    Statement(Database* db, sqlite3_stmt* s) : db_(db), stmt_(s) {}
    Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Recordset;

class Database {
public:
    // ReadOnly never writes the file (no WAL switch). Peek looks at a file whether another
    // till holds it or not: it reads with the engine's locks, never switches the journal mode,
    // refuses any statement that writes, and leaves no file behind when nobody else holds the
    // file (the log and index it read through go at its close, as at a till's). Its only writes
    // are the engine's own: a journal a killed writer left rolled back, a log nobody holds any
    // more folded in at its close. A file this user may not write it looks at making nothing
    // beside it, however it ends: the tills' folds into the file wait for it meanwhile.
    enum class OpenMode { ReadWrite, Create, ReadOnly, Peek };

    // Opens a store file shared: WAL, synchronous=FULL, busy_timeout 2000 ms,
    // the Greek collation and LIKE registered. A missing file with ReadWrite throws 3024-like
    // DbError (number PathFileAccess). ReadWrite never turns a file that is not a database
    // (empty, or not SQLite) into one; ReadOnly writes nothing to the file at all.
    static std::unique_ptr<Database> open(const std::filesystem::path& file, OpenMode mode = OpenMode::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Whether the file this connection opened is no longer the one under its name: renamed,
    // deleted or replaced since (a file of another disk with the same number is another file).
    // Such a file is never written: every commit on it fails with DbError FileMoved (FileDeleted
    // when it has no name left and none is under its own), whose text tells the user in Greek.
    bool fileMoved() const;

    // Runs one statement (or a script of several when params is empty) to completion.
    // Returns the number of rows changed.
    int64_t execute(std::string_view sql, const Params& params = {});
    // First column of the first row, or nullopt when there is no row.
    std::optional<Value> scalar(std::string_view sql, const Params& params = {});
    // A cached prepared statement: preparing the same text again returns the same compiled
    // statement, reset and with its bindings cleared.
    Statement& cached(std::string_view sql);
    Statement prepare(std::string_view sql);

    int64_t lastInsertRowId() const;
    int64_t changes() const;
    bool inTransaction() const;

    // Recordsets (see Recordset.h).
    std::unique_ptr<Recordset> openTable(std::string_view table);                          // table-type
    std::unique_ptr<Recordset> openQuery(std::string_view sql, const Params& params = {}); // dynaset

    // Schema queries.
    bool tableExists(std::string_view table);
    bool fieldExists(std::string_view table, std::string_view field);
    std::vector<std::string> fieldNames(std::string_view table);
    // Index columns of a named index, in order.
    std::vector<std::string> indexColumns(std::string_view index);

    // Compacted copy of the whole file into a new file (never overwrites).
    void vacuumInto(const std::filesystem::path& target);
    // A consistent page-by-page copy into `target`, which must not exist or be empty. Reports
    // (pages copied, pages in all) after each step; a throw from `progress` abandons the copy.
    void backupInto(const std::filesystem::path& target, const std::function<void(int done, int total)>& progress = {});

    // While a statement runs, `keepGoing` is asked about every `steps` engine steps; false
    // interrupts the statement, which then fails. Nothing (an empty function) stops asking.
    void whileRunning(std::function<bool()> keepGoing, int steps = 1000);

    // Opens `file` holding it exclusively: no other connection may have it open meanwhile.
    // Throws DbError FileInUse when another process has the store open.
    static std::unique_ptr<Database> openExclusive(const std::filesystem::path& file);

    // Runs `work` while no connection of this process has `file` open, and none can open it
    // until `work` ends; throws DbError FileInUse (without running it) when one has.
    static void withoutConnectionTo(const std::filesystem::path& file, const std::function<void()>& work);

    // The program's end (storefile::processEnding set): the connections a close left open to fold
    // a store once another account's look lets go (see foldBeforeClose) are closed, each waiting
    // for that look as the store's last close does. Before the end, those a look still holds are
    // kept again.
    static void closeLeftStores();
    // The process ends by an exit() that no owner of a connection returns from (Qt's own, on a
    // lost display): every connection still open is closed now as at the program's end, its
    // statements finalized, so that nothing of the process stays in a store's log or beside it.
    // Nothing may use those connections afterwards.
    static void closeEveryConnection();

    sqlite3* handle() const { return db_; } // for the platform layer only

private:
    Database();
    static std::unique_ptr<Database> lookAtUnwritable(const std::filesystem::path& file);
    [[noreturn]] void fail() const; // throws the connection's last error
    [[noreturn]] void failMoved();
    enum class AtClose { Close, CloseHoldingFold, Keep };
    AtClose foldBeforeClose();
    void close();
    void closeForGood();                  // the process ends by exit(): statements held elsewhere included
    std::unique_ptr<Database> handOver(); // the open connection and its file, kept to fold later
    void letGoOfFile(bool foldHeld);      // after the close
    bool foldLog();                       // copies the committed log into the file and empties it, waiting for nobody
    void settleLog(); // after a read or a write: folds, or keeps trying while a reader holds it back
    void retryFold();
    void armWrites();
    void noteHeld(); // counts the file as held by this process until the close
    friend class Statement;
    friend class Transaction;
    friend class ReadTransaction;
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    std::function<bool()> keepGoing_;
    std::optional<std::pair<uint64_t, uint64_t>> heldFile_; // device and inode
    OpenMode mode_ = OpenMode::ReadWrite;
    bool foldPending_ = false;
    bool looksAlone_ = false; // a look holding the fold byte, which folds nothing
    bool kept_ = false;       // left open by a close only to fold once a look lets go
    struct FoldRetry;
    std::unique_ptr<FoldRetry> foldRetry_;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

// A read transaction: every statement on the connection sees the store as it was when this
// began, whatever other connections commit meanwhile, so that what is read in several steps
// agrees. It never holds up a writer (WAL). Ends at end() or destruction.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    void end();
    // The connection went away with the transaction (its owner closed it): nothing is left to end.
    void forget() { db_ = nullptr; }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database* db_;
};

// Maps a SQLite result code and message to the DbError the windows expect.
DbError makeDbError(int sqliteCode, const std::string& message);

// Escapes %, _ and \ in a user's text for `LIKE ? ESCAPE '\'`.
std::string escapeLike(std::string_view text);

// "name" with embedded quotes doubled, for table, field and index names built into SQL.
std::string quoteIdentifier(std::string_view name);

} // namespace kiostra
