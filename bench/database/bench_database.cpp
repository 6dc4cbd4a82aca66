// Recordset costs against the bare SQLite statements doing the same work:
// 50,000 AddNew/Update in one transaction vs prepared INSERTs, and 50,000 Seeks on an indexed
// text code vs a prepared SELECT by that code. Each measurement runs on a fresh file.
#include "platform/Recordset.h"
#include "platform/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;

namespace {

// Times the same insert and lookup work twice, once through the recordset layer and once through
// plain SQLite calls on the same kind of table, and prints both times with their ratio. One set of
// generated rows feeds both sides, so they write and look up the same data. Inserts get a new file
// in each round, while the lookups reuse two files filled once. The lookups also add up a checksum
// on each side, and the two sums must agree for the comparison to mean anything. The exit code
// does not depend on the ratios.
constexpr int kRows = 50000;
// Must equal the number of fields in itemTable: it sets how many placeholders bareInserts writes
// and how many columns bareSeeks reads.
constexpr int kFields = 20;
long long g_sink = 0;

TableDef itemTable()
{
    auto f = [](const char* name, FieldType t, bool nocase = false, const char* def = "") {
        FieldDef d;
        d.name = name;
        d.type = t;
        d.nocase = nocase;
        d.defaultSql = def;
        return d;
    };
    TableDef t;
    t.name = "Eidos";
    // The order is a contract. The recordset functions address fields by position from 0 and the
    // bare insert binds from 1, so AA is field 3 there and parameter 4 here. Moving or adding a
    // field means changing both sides.
    t.fields = {f("einaiDiagrameno", FieldType::Long, false, "0"),
                f("Deytero", FieldType::Long),
                f("Trito", FieldType::Long),
                f("AA", FieldType::Long),
                f("AA_katasthmatos", FieldType::Long),
                f("Kvdikos", FieldType::Text, true),
                f("Perigrafh", FieldType::Text, true),
                f("Barcode", FieldType::Text, true),
                f("Ekdoths", FieldType::Long),
                f("Kathgoria", FieldType::Long),
                f("Timh", FieldType::Single, false, "0"),
                f("TimhAgoras", FieldType::Single, false, "0"),
                f("Fpa", FieldType::Byte, false, "1"),
                f("Posothta", FieldType::Single, false, "0"),
                f("Hmeromhnia_Deltioy", FieldType::Date, false, "'1800-01-01 00:00:00'"),
                f("Energo", FieldType::Boolean, false, "-1"),
                f("Pedio16", FieldType::Text),
                f("Pedio17", FieldType::Single),
                f("Pedio18", FieldType::Long),
                f("Pedio19", FieldType::Text)};
    // Kvdikos is unique, so makeRows may not repeat a code; it is also the index that both lookup
    // functions search by.
    t.indexes = {{"PrimaryKey", {"AA"}, true}, {"Kvdikos", {"Kvdikos"}, true}, {"Barcode", {"Barcode"}, false}};
    return t;
}

struct Row {
    std::string code, name, barcode, date;
    long long aa;
    double price;
};

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    char buf[64];
    for (int i = 0; i < kRows; ++i) {
        Row r;
        // 7919 shares no factor with 50,000, so the remainders visit each number below kRows once,
        // in scattered order: i = 1 gives K007919, and i = 7 gives 55433 % 50000, so K005433.
        // Codes stay unique but do not reach the index in sorted order. The largest product, about
        // 396 million, still fits an int.
        std::snprintf(buf, sizeof buf, "K%06d", (i * 7919) % kRows);
        r.code = buf;
        r.name = "ΕΦΗΜΕΡΙΔΑ ΑΡ. " + std::to_string(i);
        r.barcode = "520" + std::to_string(1000000000 + i);
        r.date = "2024-03-15 00:00:00";
        r.aa = i + 1;
        r.price = 1.2 + (i % 100) * 0.05;
        rows.push_back(std::move(r));
    }
    return rows;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Deletes the database together with its -wal and -shm companions before creating it, since SQLite
// could otherwise pair a leftover log with the new file. Removing a file that does not exist is
// not an error here, so the first round works too.
std::unique_ptr<Database> freshStore(const fs::path& file)
{
    fs::remove(file);
    fs::remove(fs::path(file.string() + "-wal"));
    fs::remove(fs::path(file.string() + "-shm"));
    auto db = Database::open(file, Database::OpenMode::Create);
    createTable(*db, itemTable());
    return db;
}

// Accepts the three codes that mean progress (OK, DONE, ROW) and ends the program on any other, so
// no timing is printed for work that failed.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Runs one prepared INSERT for each row inside a single transaction. Preparing happens before the
// clock starts and finalizing after it stops, while BEGIN and COMMIT are timed.
double bareInserts(Database& store, const std::vector<Row>& rows)
{
    sqlite3* db = store.handle();
    std::string sql = "INSERT INTO Eidos VALUES (?";
    for (int i = 1; i < kFields; ++i)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    const auto t0 = std::chrono::steady_clock::now();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (const Row& r : rows) {
        // Parameters 1, 13, 14 and 16 get the values that the table declares as defaults (0, 1, 0
        // and -1), because the statement names all the columns; recordsetInserts does not set
        // those fields.
        sqlite3_bind_int64(st, 1, 0);
        sqlite3_bind_null(st, 2);
        sqlite3_bind_null(st, 3);
        sqlite3_bind_int64(st, 4, r.aa);
        sqlite3_bind_int64(st, 5, 12345678);
        sqlite3_bind_text(st, 6, r.code.c_str(), int(r.code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, r.name.c_str(), int(r.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, r.barcode.c_str(), int(r.barcode.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 9, r.aa % 40);
        sqlite3_bind_int64(st, 10, r.aa % 12);
        sqlite3_bind_double(st, 11, r.price);
        sqlite3_bind_double(st, 12, r.price * 0.8);
        sqlite3_bind_int64(st, 13, 1);
        sqlite3_bind_double(st, 14, 0);
        sqlite3_bind_text(st, 15, r.date.c_str(), int(r.date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 16, -1);
        sqlite3_bind_null(st, 17);
        sqlite3_bind_null(st, 18);
        sqlite3_bind_null(st, 19);
        sqlite3_bind_null(st, 20);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double s = seconds(t0);
    sqlite3_finalize(st);
    return s;
}

// Writes the same rows through addNew, setField and update. The clock starts before the
// transaction and the table are opened, so both count, and it stops after the commit.
double recordsetInserts(Database& db, const std::vector<Row>& rows)
{
    const auto t0 = std::chrono::steady_clock::now();
    Transaction tx(db);
    auto rs = db.openTable("Eidos");
    for (const Row& r : rows) {
        rs->addNew();
        rs->setField(3, r.aa);
        rs->setField(4, 12345678);
        rs->setField(5, r.code);
        rs->setField(6, r.name);
        rs->setField(7, r.barcode);
        rs->setField(8, r.aa % 40);
        rs->setField(9, r.aa % 12);
        rs->setField(10, r.price);
        rs->setField(11, r.price * 0.8);
        rs->setField(14, r.date);
        rs->update();
    }
    tx.commit();
    return seconds(t0);
}

// The fixed seed gives the same sequence of codes on each run with the same library. Codes are
// drawn from existing rows, with repeats possible, so each lookup should find a row. The rows must
// not be empty, or size() - 1 would wrap around.
std::vector<std::string> seekCodes(const std::vector<Row>& rows)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, rows.size() - 1);
    std::vector<std::string> codes;
    codes.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        codes.push_back(rows[pick(rng)].code);
    return codes;
}

// Adds the AA of each row found to checksum, which the caller keeps across rounds. The other
// values go into a sum that ends up in g_sink, so that reading them has a visible use.
double bareSeeks(Database& store, const std::vector<std::string>& codes, long long& checksum)
{
    sqlite3* db = store.handle();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT rowid, * FROM Eidos WHERE Kvdikos = ?", -1, &st, nullptr), db);
    long long sink = 0; // every column is read, as the recordset does
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& code : codes) {
        sqlite3_bind_text(st, 1, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The bound is inclusive because rowid comes first in the SELECT: columns 0 to 20, 21
            // in all. This also puts AA at column 4 instead of 3.
            for (int i = 0; i <= kFields; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: sink += sqlite3_column_int64(st, i); break;
                case SQLITE_FLOAT: sink += (long long)sqlite3_column_double(st, i); break;
                case SQLITE_TEXT: sink += sqlite3_column_bytes(st, i); break;
                default: break;
                }
            }
            checksum += sqlite3_column_int64(st, 4); // AA
        }
        // A statement must be reset before it can be bound and stepped again for the next code.
        sqlite3_reset(st);
    }
    const double s = seconds(t0);
    g_sink += sink;
    sqlite3_finalize(st);
    return s;
}

// Opens the table and chooses the index before the clock starts, matching the untimed prepare in
// bareSeeks. Field 3 is AA, so both checksums add the same column.
double recordsetSeeks(Database& db, const std::vector<std::string>& codes, long long& checksum)
{
    auto rs = db.openTable("Eidos");
    rs->setIndex("Kvdikos");
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& code : codes) {
        rs->seek("=", {Value(code)});
        if (!rs->noMatch())
            checksum += rs->field(3).toInt64();
    }
    return seconds(t0);
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/kiostra-bench-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = tmpl;
    const auto rows = makeRows();

    // Best of several alternating rounds: the machine may be busy with other work.
    constexpr int kRounds = 3;
    // A start value far above any expected time, so the first round replaces it in std::min.
    double bareIns = 1e9, rsIns = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        {
            // The inner braces close this database before the next round deletes and recreates the
            // same file.
            auto db = freshStore(dir / "bare.mdb");
            bareIns = std::min(bareIns, bareInserts(*db, rows));
        }
        {
            auto db = freshStore(dir / "recordset.mdb");
            rsIns = std::min(rsIns, recordsetInserts(*db, rows));
            if (db->scalar("SELECT count(*) FROM Eidos")->toInt64() != kRows)
                std::fprintf(stderr, "recordset insert count mismatch\n");
        }
    }

    const auto codes = seekCodes(rows);
    long long bareSum = 0, rsSum = 0;
    double bareSeek = 1e9, rsSeek = 1e9;
    {
        // Both files are filled by the bare insert, so the two lookups search the same contents
        // and differ only in the way they read.
        auto bareDb = freshStore(dir / "seek-bare.mdb");
        bareInserts(*bareDb, rows);
        auto rsDb = freshStore(dir / "seek-recordset.mdb");
        bareInserts(*rsDb, rows);
        for (int round = 0; round < kRounds; ++round) {
            bareSeek = std::min(bareSeek, bareSeeks(*bareDb, codes, bareSum));
            rsSeek = std::min(rsSeek, recordsetSeeks(*rsDb, codes, rsSum));
        }
    }
    // Each side has added its sum once per round, so the totals are comparable only while both run
    // the same number of rounds.
    if (bareSum != rsSum)
        std::fprintf(stderr, "seek results differ: %lld vs %lld\n", bareSum, rsSum);
    fs::remove_all(dir);

    // Printing a digit of g_sink makes the column reads part of the program's output, so the
    // optimizer cannot drop them.
    std::printf("(sink %lld)\n", g_sink % 10);
    std::printf("inserts (%d rows, one transaction): bare %.3f s, recordset %.3f s, ratio %.2f (target <= 1.30)\n",
                kRows, bareIns, rsIns, rsIns / bareIns);
    std::printf("seeks   (%d by indexed code):        bare %.3f s, recordset %.3f s, ratio %.2f (target <= 2.00)\n",
                kRows, bareSeek, rsSeek, rsSeek / bareSeek);
    return 0;
}
