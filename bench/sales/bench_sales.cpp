// Measures issuing a 20-line document (register off) and the barcode lookup of a line with its
// stock read against the bare SQLite statements that do the same work, and prints the ratios.
//
//   bench_sales [items documents lines]   sizes of the generated store (default: the design sizes)
#include "bench/support/BenchTiming.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"
#include "tests/support/StoreGenerator.h"

#include <sqlite3.h>

#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::median;
using bench::ms;

// Takes the results of prepare, exec and step alike, so the two codes a successful step returns,
// ROW and DONE, count as success beside OK. Anything else ends the program.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// itemCode(42) gives "E0000042". The format has to match the codes in the generated store, or the
// typed lines and the stock updates find no item.
std::string itemCode(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "E%07d", i);
    return buf;
}
// barcode(42) gives "5200000000042": the three fixed digits and ten padded ones make 13.
std::string barcode(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "520%010d", i);
    return buf;
}

// The same transaction as an issue, as bare prepared statements on a raw connection.
struct BareIssue {
    std::unique_ptr<Database> conn; // opened by our layer only for the collation; used raw
    // Borrowed from conn, which is declared first and so is open before the initialiser asks it
    // for the handle. Keep that order.
    sqlite3* db = nullptr;
    sqlite3_stmt *counterHead = nullptr, *counterLine = nullptr, *head = nullptr, *line = nullptr, *stock = nullptr,
                 *number = nullptr;
    // `plain`: the engine's own commit, without our fold after it nor the moved-file check.
    explicit BareIssue(const fs::path& file, bool plain = false) : conn(Database::open(file)), db(conn->handle())
    {
        // A null callback removes the commit hook. SQLite keeps a single write-ahead log hook per
        // connection, and setting the automatic checkpoint takes that slot, so the second call
        // replaces whatever was installed there.
        if (plain) {
            sqlite3_commit_hook(db, nullptr, nullptr);
            sqlite3_wal_autocheckpoint(db, 1000); // the engine's default, in place of our log hook
        }
        // The persistent flag tells SQLite that the statement will be kept and run many times.
        // Preparing happens once here, so the timed runs pay only for binding and stepping.
        auto prep = [this](const char* sql, sqlite3_stmt** st) {
            check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr), db);
        };
        // Raises the counter and hands back the new value in one statement, so no separate read is
        // needed.
        prep("UPDATE aa_auto SET timologio = timologio + 1 RETURNING timologio", &counterHead);
        prep("UPDATE aa_auto SET Eidh_timologioy = Eidh_timologioy + 1 RETURNING Eidh_timologioy", &counterLine);
        prep("INSERT INTO Timologio (AA, AA_katasthmatos, AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra,"
             " AA_pelath, Synolikh_ajia, Epvnymia, Xhrhsths, Ejoflhsh) VALUES (?,1,1,'Α',?,?,'10:00',1,10.5,'Χ','Τ',0)",
             &head);
        prep("INSERT INTO Eidh_timologioy (AA, AA_katasthmatos, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
             " Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa, AjiaProThsEkptvshs, PosostoEkptvshs,"
             " AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, Kathgoria_tameiakhs, ajiaSeEyro)"
             " VALUES (?,1,?,?,?,'ΕΙΔΟΣ',' ','Τεμ.',1,18,1,1,0,0,1,0.18,1,1.18)",
             &line);
        // The subquery picks the first row of the code, so a code with several stock rows loses
        // one unit in total. For an unknown code it yields NULL, no row changes and the step still
        // reports success.
        prep("UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas - 1 WHERE rowid ="
             " (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1)",
             &stock);
        // max() keeps the stored number from going down. After plainFloor has written 5000,
        // floor's 1001 in the next round leaves it at 5000.
        prep("UPDATE Parastatika SET Ariumos = max(Ariumos, ?) WHERE AA = 1", &number);
    }
    // Runs a counter statement once. The first step yields the RETURNING row, which must be read
    // before the second step finishes the statement; the reset makes it ready for the next draw.
    int64_t draw(sqlite3_stmt* st)
    {
        check(sqlite3_step(st), db);
        const int64_t v = sqlite3_column_int64(st, 0);
        sqlite3_step(st);
        sqlite3_reset(st);
        return v;
    }
    void run(const std::vector<int>& items, int docNumber, const std::string& day)
    {
        // IMMEDIATE takes the write lock at the start. The session and the other bare connection
        // have the same file open, so a lock conflict shows up here and not halfway through the
        // document.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        const int64_t id = draw(counterHead);
        sqlite3_bind_int64(head, 1, id);
        sqlite3_bind_int(head, 2, docNumber);
        sqlite3_bind_text(head, 3, day.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(head), db);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
        // one is reset straight after its step.
        sqlite3_reset(head);
        for (int i : items) {
            const std::string code = itemCode(i);
            sqlite3_bind_int64(line, 1, draw(counterLine));
            sqlite3_bind_int64(line, 2, id);
            sqlite3_bind_int(line, 3, i);
            sqlite3_bind_text(line, 4, code.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(line), db);
            sqlite3_reset(line);
            sqlite3_bind_text(stock, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(stock), db);
            sqlite3_reset(stock);
        }
        sqlite3_bind_int(number, 1, docNumber);
        check(sqlite3_step(number), db);
        sqlite3_reset(number);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    ~BareIssue()
    {
        // The destructor body runs before conn is destroyed, so the statements are finalized while
        // their connection is still open.
        for (auto* st : {counterHead, counterLine, head, line, stock, number})
            sqlite3_finalize(st);
    }
};

// The bare reads of a barcode lookup: the barcode's row, the code's catalogue row, its stock.
struct BareLookup {
    std::unique_ptr<Database> conn;
    sqlite3* db = nullptr;
    sqlite3_stmt *byBarcode = nullptr, *byCode = nullptr, *stock = nullptr;
    explicit BareLookup(const fs::path& file) : conn(Database::open(file)), db(conn->handle())
    {
        auto prep = [this](const char* sql, sqlite3_stmt** st) {
            check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr), db);
        };
        prep("SELECT AA, Kvdikos FROM Eidos WHERE barcode = ? LIMIT 1", &byBarcode);
        // The unary + keeps SQLite from using an index on the date column, which leaves the search
        // to the item code.
        prep("SELECT AA, Perigrafh, fpa, timh_pvlhshs, Kathgoria_tameiakhs FROM Eidos WHERE Kvdikos = ?"
             " AND +Hmeromhnia_Deltioy = '1800-01-01 00:00:00' LIMIT 1",
             &byCode);
        prep("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? LIMIT 1", &stock);
    }
    double run(const std::string& code)
    {
        sqlite3_bind_text(byBarcode, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(byBarcode), db);
        // Copied into a string before the reset, because the text pointer belongs to the statement
        // and is no longer valid after it.
        const std::string item = reinterpret_cast<const char*>(sqlite3_column_text(byBarcode, 1));
        sqlite3_reset(byBarcode);
        sqlite3_bind_text(byCode, 1, item.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(byCode), db);
        const double price = sqlite3_column_double(byCode, 3);
        sqlite3_reset(byCode);
        sqlite3_bind_text(stock, 1, item.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(stock), db);
        const double v = price + double(sqlite3_column_int64(stock, 0));
        sqlite3_reset(stock);
        return v;
    }
    ~BareLookup()
    {
        for (auto* st : {byBarcode, byCode, stock})
            sqlite3_finalize(st);
    }
};

} // namespace

int main(int argc, char** argv)
{
    test::StoreSizes sizes = test::DesignSizes();
    if (argc >= 4) {
        sizes.items = std::atoi(argv[1]);
        sizes.documents = std::atoi(argv[2]);
        sizes.lines = std::atoi(argv[3]);
    }
    const fs::path root = fs::temp_directory_path() / ("bench_sales_" + std::to_string(::getpid()));
    fs::create_directories(root / "settings");
    setenv("KIOSTRA_PROGRAM_DIR", root.c_str(), 1);
    setenv("KIOSTRA_SETTINGS_DIR", (root / "settings").c_str(), 1);
    const fs::path file = root / "1234.mdb";
    {
        auto db = Database::open(file, Database::OpenMode::Create);
        CreateStoreSchema(*db);
        const double genMs = ms([&] { test::GenerateStore(*db, sizes, 42); });
        // Each of the two bare runs takes one unit per line, 2 x 100 x 20 = 4,000 in all, so even
        // one item drawn every time stays far above zero.
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1000000");
        std::printf("store: %d items, %d documents, %d lines (generated in %.1f s)\n", sizes.items, sizes.documents,
                    sizes.lines, genMs / 1000);
    }
    settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", "1");
    settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "1");
    settings::save("Zentara", "Stoixeia", "NaGinetePolhsh", "False");
    CurrentMinuteStamp = 13654321;
    WindowContext context;
    context.storeCode = 1234;
    context.userName = "ΤΑΜΙΑΣ";
    context.euroRate = 340.75;

    auto db = Database::open(file);
    ScriptedMessages messages;
    sales::SalesSession s(*db, context, messages);
    s.loadLists();
    // A fixed seed: the same store size gives the same sequence of items on every run.
    std::mt19937 rng(7);
    // Gives 1 to sizes.items inclusive: with 50,000 items a draw of 100,003 leaves 3 and picks
    // item 4. The item count must be above zero.
    auto pick = [&] { return 1 + int(rng() % uint32_t(sizes.items)); };
    const std::string today = regional::toDbText(QDate::currentDate());

    // ---- Issue of a 20-line document ----
    constexpr int kRounds = 100;
    std::vector<double> ours, bare, plain;
    BareIssue floor(file);
    BareIssue plainFloor(file, true);
    for (int round = 0; round < kRounds; ++round) {
        s.reset();
        for (int i = 0; i < 20; ++i)
            s.cellEdited(s.firstEmptyRow(), sales::col::Code, itemCode(pick()));
        // The bare runs write 20 lines each, so a document with fewer would make the comparison
        // meaningless.
        if (s.grid.lineRows().size() != 20) {
            std::fprintf(stderr, "the document holds %zu lines\n", s.grid.lineRows().size());
            return 1;
        }
        // Only the issue is timed; clearing the form and typing the lines happen before the clock
        // starts.
        ours.push_back(ms([&] {
            if (s.issue() != Outcome::Done) {
                std::fprintf(stderr, "issue refused: %s\n", messages.shown.empty() ? "" : messages.last().text.c_str());
                std::exit(1);
            }
        }));
        // Both bare runs get this same list, so they differ only in how they commit. All three
        // variants run in every round, which spreads the growth of the store evenly over them.
        std::vector<int> items;
        for (int i = 0; i < 20; ++i)
            items.push_back(pick());
        bare.push_back(ms([&] { floor.run(items, 1000 + round, today); }));
        plain.push_back(ms([&] { plainFloor.run(items, 5000 + round, today); }));
    }
    std::vector<double> clears, checks;
    // Times two parts separately. The first clear follows an issued document, the later ones a
    // form with one typed line, and the validation sees that single line, not 20.
    for (int round = 0; round < 20; ++round) {
        clears.push_back(ms([&] { s.reset(); }));
        s.cellEdited(1, sales::col::Code, itemCode(pick()));
        checks.push_back(ms([&] { s.validate(); }));
    }
    std::printf("  of which: the clear after the issue %.3f ms, the validation %.3f ms\n", median(clears),
                median(checks));
    const double o = median(ours), b = median(bare);
    // With a bare median of 4 ms the target is 1.5 x 4 + 2 = 8 ms, so 7.5 ms is met although the
    // ratio prints as 1.88.
    std::printf("issue 20 lines: ours %.3f ms, bare %.3f ms, ratio %.2f (target <= 1.5x + 2 ms: %s)\n", o, b, o / b,
                o <= 1.5 * b + 2.0 ? "met" : "MISSED");
    const double p = median(plain);
    std::printf("issue 20 lines against the engine's plain commit (no fold, no moved-file check): ours %.3f ms, plain "
                "%.3f ms, ratio %.2f\n",
                o, p, o / p);

    // ---- Barcode lookup with its stock read ----
    constexpr int kLookups = 5000;
    std::vector<std::string> codes;
    for (int i = 0; i < kLookups; ++i)
        codes.push_back(barcode(pick()));
    BareLookup reads(file);
    s.reset();
    double sink = 0;
    // One total over all 5,000 lookups, since a single one is too short to time well. 250 ms in
    // total prints as 50 us each.
    const double lookOurs = ms([&] {
        for (const auto& c : codes) {
            if (!s.lookupItemByCode(1, c) || !s.fillRowFromItem(1)) {
                std::fprintf(stderr, "lookup of %s failed\n", c.c_str());
                std::exit(1);
            }
        }
    });
    const double lookBare = ms([&] {
        for (const auto& c : codes)
            sink += reads.run(c);
    });
    std::printf("barcode lookup + stock: ours %.2f us, bare %.2f us, ratio %.2f (target <= 3x: %s)\n",
                lookOurs * 1000 / kLookups, lookBare * 1000 / kLookups, lookOurs / lookBare,
                lookOurs <= 3 * lookBare ? "met" : "MISSED");
    db.reset();
    fs::remove_all(root);
    // Using sink here gives the bare reads a visible result. Missed targets are printed but do not
    // change the exit code.
    return sink < 0 ? 1 : 0;
}
