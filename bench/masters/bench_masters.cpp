// Master-file costs against the bare SQLite statements doing the same work, on one store file:
//  - the customer list (20,000 customers): customerList vs a prepared SELECT that builds the
//    same entry texts;
//  - 1,000 customer inserts, each its own transaction with its id drawn from the counters, as
//    the window does: InsertCustomer vs BEGIN / UPDATE aa_auto ... RETURNING / INSERT / COMMIT.
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "masters/Customers.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;

namespace {

// Compares the customer functions of the masters layer with the same work written directly against
// the SQLite C API, on one temporary store and one connection. fill loads the customers and sets
// the counter, then main runs each pair of bare and layer functions in alternate rounds and keeps
// the fastest time of each. The insert passes keep adding to the table the lists read, so only
// times from the same round saw equal data. The directory is removed at the end.
constexpr int kListRows = 20000;
constexpr int kListRuns = 20;
constexpr int kInserts = 1000;
constexpr int kRounds = 5;
// Collects the list sizes and is printed at the end, so the compiler can't treat the lists as
// unused and drop the work of building them.
size_t g_sink = 0;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The first n characters of UTF-8 text.
std::string cut(const unsigned char* t, int n)
{
    // SQLite returns a null pointer for a NULL column, which becomes empty text here.
    if (!t)
        return {};
    const unsigned char* p = t;
    // Each pass steps over one lead byte and then its continuation bytes, those of the form
    // 10xxxxxx. A Greek letter takes two bytes, so n = 20 can return 40 bytes, and a character is
    // never split. The closing zero ends both loops.
    for (int chars = 0; *p && chars < n; ++chars) {
        ++p;
        while ((*p & 0xC0) == 0x80)
            ++p;
    }
    return std::string(reinterpret_cast<const char*>(t), size_t(p - t));
}

// The fixed part is 23 characters long, so names differ only beyond the 20 that cut keeps, and
// sorting has to compare past that shared beginning.
std::string name(int i)
{
    return "ΠΕΛΑΤΗΣ ΜΕ ΜΑΚΡΥ ΟΝΟΜΑ " + std::to_string(i);
}

void fill(const fs::path& file)
{
    auto db = Database::open(file);
    // One transaction for all the rows avoids a commit, and its disk sync, for each of the 20,000.
    Transaction tx(*db);
    Statement st = db->prepare(
        "INSERT INTO Pelatologio (einaiDiagrameno, AA, kvdikos, Epvnymia, dieyuhnsh, AFM) VALUES (0, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= kListRows; ++i) {
        st.bindAll({Value(i), Value(std::to_string(i)), Value(name(i)),
                    Value("ΟΔΟΣ ΕΡΜΟΥ ΚΑΙ ΚΟΡΝΑΡΟΥ " + std::to_string(i)), Value(std::to_string(100000000 + i))});
        st.execute();
    }
    // Brings the counter level with the ids just written, so the next draw gives 20001 and not an
    // id already in use.
    db->execute("UPDATE aa_auto SET pelatologio = ?", {Value(kListRows)});
    tx.commit();
}

// Prepares once outside the clock, so only stepping, cutting and collecting are timed.
double bareList(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT Epvnymia, dieyuhnsh, AA FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia", -1, &st,
            nullptr) != SQLITE_OK)
        std::fprintf(stderr, "list: %s\n", sqlite3_errmsg(db));
    auto t0 = std::chrono::steady_clock::now();
    for (int run = 0; run < kListRuns; ++run) {
        std::vector<std::pair<std::string, long long>> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(cut(sqlite3_column_text(st, 0), 20) + " " + cut(sqlite3_column_text(st, 1), 20),
                             sqlite3_column_int64(st, 2));
        // A finished statement has to be reset before the next run can step through it from the
        // first row.
        sqlite3_reset(st);
        g_sink += out.size();
    }
    auto t1 = std::chrono::steady_clock::now();
    sqlite3_finalize(st);
    return seconds(t0, t1);
}

double layerList(Database& db)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int run = 0; run < kListRuns; ++run)
        g_sink += masters::customerList(db).size();
    return seconds(t0, std::chrono::steady_clock::now());
}

// Both statements are prepared before the clock starts and reused by every transaction. The from
// argument shifts the names and AFM values so that rounds don't repeat them; the ids come from the
// counter.
double bareInserts(sqlite3* db, int from)
{
    sqlite3_stmt* draw = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "UPDATE aa_auto SET pelatologio = pelatologio + 1 RETURNING pelatologio", -1, &draw,
                       nullptr);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Pelatologio (AA, AA_katasthmatos, kvdikos, Epvnymia, Epaggelma, dieyuhnsh, Polh, TK, AFM, DOY) "
        "VALUES (?, ?, ?, ?, '', 'ΟΔΟΣ', '', '', ?, '')",
        -1, &ins, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kInserts; ++i) {
        // IMMEDIATE takes the write lock at the start, before the counter is read and raised.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // One step is enough: SQLite completes the update before it hands back the first RETURNING
        // row.
        sqlite3_step(draw);
        long long id = sqlite3_column_int64(draw, 0);
        // The id must be read before this reset, and the reset must come before COMMIT, which
        // fails while a writing statement is still in progress.
        sqlite3_reset(draw);
        std::string code = std::to_string(id), n = "ΓΥΜΝΟΣ " + std::to_string(from + i),
                    afm = std::to_string(200000000 + from + i);
        sqlite3_bind_int64(ins, 1, id);
        // The same number main stores in CurrentMinuteStamp.
        sqlite3_bind_int64(ins, 2, 14016065);
        sqlite3_bind_text(ins, 3, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, n.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, afm.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    auto t1 = std::chrono::steady_clock::now();
    sqlite3_finalize(draw);
    sqlite3_finalize(ins);
    return seconds(t0, t1);
}

double layerInserts(Database& db, Messages& m, int from)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kInserts; ++i) {
        masters::CustomerEntry e;
        // Names and numbers use other ranges than bareInserts, 300000000 against 200000000, so the
        // two sides never enter the same customer.
        e.text[1] = "ΠΑΡΑΘΥΡΟ " + std::to_string(from + i);
        e.text[3] = "ΟΔΟΣ";
        e.text[6] = std::to_string(300000000 + from + i);
        if (masters::InsertCustomer(db, 1, e, m) != Outcome::Done)
            std::fprintf(stderr, "insert %d failed\n", i);
    }
    return seconds(t0, std::chrono::steady_clock::now());
}

} // namespace

int main()
{
    // The process id keeps the directories of simultaneous runs apart.
    const fs::path dir = fs::temp_directory_path() / ("kiostra-bench-masters-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "0001.mdb";
    WriteStoreTemplate(file);
    fill(file);
    CurrentMinuteStamp = 14016065;
    ScriptedMessages messages;

    auto db = Database::open(file);
    // The floor runs on the same connection (same pragmas and the Greek collation the list's
    // ORDER BY needs), straight through the C API.
    sqlite3* bare = db->handle();

    // Warm both once, then alternate the two sides and keep each one's best round: the
    // machine's other work (and the disk's sync times) only ever add.
    bareList(bare);
    layerList(*db);
    // Start values far above any real time, so the first round always replaces them.
    double listBare = 1e9, listLayer = 1e9, insBare = 1e9, insLayer = 1e9;
    // Both lists are timed before the round's inserts, so they read the same rows. The offsets run
    // 0, 1000, up to 4000.
    for (int round = 0; round < kRounds; ++round) {
        listBare = std::min(listBare, bareList(bare));
        listLayer = std::min(listLayer, layerList(*db));
        insBare = std::min(insBare, bareInserts(bare, round * kInserts));
        insLayer = std::min(insLayer, layerInserts(*db, messages, round * kInserts));
    }
    std::printf("best of %d rounds\n", kRounds);
    std::printf("customer list, %d rows x %d: bare %.3f s, masters %.3f s, ratio %.2f\n", kListRows, kListRuns,
                listBare, listLayer, listLayer / listBare);
    std::printf("customer inserts, %d transactions: bare %.3f s, masters %.3f s, ratio %.2f\n", kInserts, insBare,
                insLayer, insLayer / insBare);
    std::printf("(sink %zu)\n", g_sink);

    // Closes the database before its directory is deleted. The raw handle belongs to it and must
    // not be used after this.
    db.reset();
    std::error_code ec;
    // The error code overload reports a failed removal without throwing, so leftovers don't spoil
    // a finished run.
    fs::remove_all(dir, ec);
    return 0;
}
