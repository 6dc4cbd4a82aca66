// Measures the id counters and the schema upgrade against the bare SQLite statements that do
// the same work, and prints the ratios.
//
//   bench_store [lines]      lines of the generated version-1 store (default 1,000,000)
#include "bench/support/BenchTiming.h"
#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/SchemaUpgrade.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreGenerator.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::seconds;

// Serves prepare, exec and step alike, so SQLITE_ROW and SQLITE_DONE count as success beside
// SQLITE_OK. On another code it prints the connection's last message and ends the process, so
// callers need no error path of their own.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The floor: one prepared UPDATE ... RETURNING on a raw connection set up as ours are.
struct BareCounter {
    sqlite3* db = nullptr;
    // st is the single UPDATE ... RETURNING that draw() runs; update and select are the pair that
    // drawPlain() runs. All three are prepared once, so the timings hold no compile cost.
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* select = nullptr;
    explicit BareCounter(const fs::path& file)
    {
        // Without SQLITE_OPEN_CREATE the file must exist already, so benchCounters builds the
        // store first.
        check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        sqlite3_busy_timeout(db, 2000);
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
        check(sqlite3_prepare_v3(db, "UPDATE aa_auto SET eidos = eidos + 1 RETURNING eidos", -1,
                                 SQLITE_PREPARE_PERSISTENT, &st, nullptr),
              db);
        check(sqlite3_prepare_v3(db, "UPDATE aa_auto SET eidos = eidos + 1", -1, SQLITE_PREPARE_PERSISTENT, &update,
                                 nullptr),
              db);
        check(sqlite3_prepare_v3(db, "SELECT eidos FROM aa_auto", -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr), db);
    }
    ~BareCounter()
    {
        // The statements go before the connection they belong to; finalizing a null statement does
        // nothing.
        sqlite3_finalize(st);
        sqlite3_finalize(update);
        sqlite3_finalize(select);
        sqlite3_close_v2(db);
    }
    int draw()
    {
        check(sqlite3_step(st), db);
        // The value has to be read while the statement stands on its row. The loop below then runs
        // it to SQLITE_DONE, which in autocommit mode is where the commit takes place.
        const int v = sqlite3_column_int(st, 0);
        while (sqlite3_step(st) == SQLITE_ROW) {}
        sqlite3_reset(st);
        return v;
    }
    // The same draw as two plain statements (inside a transaction the caller holds).
    int drawPlain()
    {
        check(sqlite3_step(update), db);
        sqlite3_reset(update);
        // The SELECT runs on the same connection, so it sees the new value before the caller's
        // COMMIT.
        check(sqlite3_step(select), db);
        const int v = sqlite3_column_int(select, 0);
        sqlite3_reset(select);
        return v;
    }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
};

// Best of several alternating rounds, so that neither side profits from a warm cache alone.
std::pair<double, double> compare(int rounds, const std::function<double()>& ours, const std::function<double()>& bare)
{
    // Larger than any real timing, so the first round replaces both. The bare side runs first in a
    // round, but the pair returned holds ours first.
    double bestOurs = 1e300, bestBare = 1e300;
    for (int r = 0; r < rounds; ++r) {
        bestBare = std::min(bestBare, bare());
        bestOurs = std::min(bestOurs, ours());
    }
    return {bestOurs, bestBare};
}

// Both sides draw from one file over two connections. The rounds run one after another and end
// their transactions before the other side starts, so the timings hold no waiting for the other's
// lock.
void benchCounters(const fs::path& dir)
{
    const fs::path file = dir / "counters.mdb";
    {
        // The inner block drops the creating handle before the two measured connections are
        // opened.
        auto db = Database::open(file, Database::OpenMode::Create);
        CreateStoreSchema(*db);
    }
    // Set before OpenCounters, so that it is in place when that call stores the minute stamp
    // through settings::save.
    setenv("KIOSTRA_PROGRAM_DIR", dir.c_str(), 1);
    // Fills CounterDatabase, which both the Transaction below and the one-argument
    // NextCounterValue use.
    OpenCounters(true, file.string());
    BareCounter bare(file);

    // Inside one transaction: the draw itself, as an action that writes several rows makes it.
    const int inTx = 5000;
    // Wraps one draw into a callable that times 5000 of them plus the commit. draw is copied into
    // the inner lambda because the parameter may refer to a temporary that is gone by the time
    // compare() calls it.
    auto inTransaction = [&](const std::function<void()>& draw) {
        return [&, draw] {
            return seconds([&] {
                Transaction tx(*CounterDatabase);
                for (int i = 0; i < inTx; ++i)
                    draw();
                tx.commit();
            });
        };
    };
    auto bareInTransaction = [&](const std::function<void()>& draw) {
        return [&, draw] {
            return seconds([&] {
                // IMMEDIATE takes the write lock at the start instead of at the first UPDATE.
                bare.exec("BEGIN IMMEDIATE");
                for (int i = 0; i < inTx; ++i)
                    draw();
                bare.exec("COMMIT");
            });
        };
    };
    auto ours = inTransaction([] { NextCounterValue("eidos"); });
    // Ours is measured again beside each bare variant, three rounds each time. The smaller of the
    // two results then serves both ratios, so they share one numerator.
    auto [oursTx, returningTx] = compare(3, ours, bareInTransaction([&] { bare.draw(); }));
    auto [oursTx2, plainTx] = compare(3, ours, bareInTransaction([&] { bare.drawPlain(); }));
    oursTx = std::min(oursTx, oursTx2);
    // Each draw committed on its own, as a lone draw outside an action is.
    const int alone = 300;
    // Here NextCounterValue finds no open transaction and makes its own for each draw, while the
    // bare draw commits by autocommit. The commit is part of the cost being compared.
    auto [oursAlone, bareAlone] = compare(
        3,
        [&] {
            return seconds([&] {
                for (int i = 0; i < alone; ++i)
                    NextCounterValue("eidos");
            });
        },
        [&] {
            return seconds([&] {
                for (int i = 0; i < alone; ++i)
                    bare.draw();
            });
        });

    // Seconds for the whole run are divided by the number of draws and scaled to microseconds:
    // 0.05 s for 5000 draws prints as 10 us/draw. A ratio above 1 means that NextCounterValue is
    // the slower side.
    std::printf("NextCounterValue in a transaction: %.3f us/draw; bare UPDATE...RETURNING %.3f us/draw, ratio %.3f;"
                " bare UPDATE + SELECT %.3f us/draw, ratio %.2f\n",
                oursTx / inTx * 1e6, returningTx / inTx * 1e6, oursTx / returningTx, plainTx / inTx * 1e6,
                oursTx / plainTx);
    std::printf("NextCounterValue committed alone:  %.3f us/draw; bare UPDATE...RETURNING %.3f us/draw, ratio %.2f\n",
                oursAlone / alone * 1e6, bareAlone / alone * 1e6, oursAlone / bareAlone);
    // Lets go of the store before main deletes the directory.
    OpenCounters(false);
}

// The statements of the eight steps, as the engine runs them, without our ladder around them.
const char* const kBareSteps[] = {
    "update eidh_timologioy set ajiaSeEyro=((timh_xvris_fpa *(fpa/100.0))+timh_xvris_fpa)*posothta",
    "CREATE TABLE \"Ajies_timologioy\" (\"einaiDiagrameno\" INTEGER, \"Deytero\" INTEGER, \"Trito\" INTEGER,"
    " \"AA\" INTEGER, \"AA_katasthmatos\" INTEGER, \"Hmeromhnia\" TEXT, \"Ariumos\" INTEGER, \"Prohmueyths\" INTEGER,"
    " \"Synolo\" REAL, \"FPA\" REAL, \"Spare1\" REAL)",
    "ALTER TABLE Timologio ADD COLUMN \"Xhrhsths\" TEXT COLLATE GREEK_NOCASE DEFAULT ''",
    "ALTER TABLE Timologio ADD COLUMN \"Ejoflhsh\" INTEGER DEFAULT 0",
    " update timologio set ejoflhsh=0 ",
    "ALTER TABLE Eidh_parastatikoy ADD COLUMN \"DF\" INTEGER DEFAULT 0",
    " update Eidh_parastatikoy set df=0 ",
    "ALTER TABLE Entypa ADD COLUMN timhtmp REAL DEFAULT 0",
    "update entypa set timhtmp=timh",
    "ALTER TABLE Entypa DROP COLUMN timh",
    "ALTER TABLE Entypa RENAME COLUMN timhtmp TO timh",
    "ALTER TABLE Ajies_timologioy RENAME COLUMN Spare1 TO Posothta",
    "DROP INDEX kathgories_eidvn_KATHGORIA_mhxanhs",
    "CREATE INDEX kathgories_eidvn_KATHGORIA_mhxanhs ON kathgories_eidvn (tmhma_mhxanhs)",
};

// Builds one version-1 store and upgrades a fresh copy of it in each run, because an upgrade
// changes the file and could not be timed twice on the same one.
void benchUpgrade(const fs::path& dir, int lines)
{
    const fs::path seed = dir / "v1.mdb";
    test::StoreSizes sizes;
    sizes.lines = lines;
    // Three documents for ten lines: 1,000,000 lines give 300,000. The product is formed in 64
    // bits so that a large line count does not overflow, and 2 lines, which would give 0, still
    // get one document.
    sizes.documents = std::max(1, int(int64_t(lines) * 3 / 10));
    {
        auto db = Database::open(seed, Database::OpenMode::Create);
        test::CreateStoreAtVersion(*db, StoreTables(), StoreViews(), 1);
        const double made = seconds([&] { test::GenerateStore(*db, sizes, 20261213); });
        // Moves what is still in the write-ahead log into the main file. copyOf copies that file
        // alone, so rows left in the log would be missing from the copies.
        db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        std::printf("generated a version-1 store: %d items, %d documents, %d lines in %.1f s\n", sizes.items,
                    sizes.documents, lines, made);
    }

    ScriptedMessages messages;
    auto copyOf = [&](const char* name) {
        const fs::path p = dir / name;
        // The copy of an earlier round has to go, as copy_file refuses an existing target. Its
        // -wal and -shm go with it, so that an old log is not paired with the new file.
        for (const char* s : {"", "-wal", "-shm"})
            fs::remove(p.string() + s);
        fs::copy_file(seed, p);
        return p;
    };
    auto [ours, bare] = compare(
        3,
        [&] {
            // Copying and opening happen before seconds() starts, here and on the bare side, so
            // only the schema work is timed.
            auto db = Database::open(copyOf("ours.mdb"));
            return seconds([&] {
                // A failed upgrade would yield a time for work not done, so the run stops instead
                // of printing a ratio.
                if (!UpgradeSchema(*db, messages).ok())
                    std::exit(1);
            });
        },
        [&] {
            auto db = Database::open(copyOf("bare.mdb"));
            return seconds([&] {
                for (const char* sql : kBareSteps)
                    db->execute(sql);
            });
        });
    std::printf("upgrade 1 -> 9 of %d lines: ladder %.3f s, bare statements %.3f s, ratio %.2f\n", lines, ours, bare,
                ours / bare);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number makes atoi return 0, which gives a store asked to hold no lines.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::random_device rd;
    // The random suffix keeps runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("kiostra-bench-store-" + std::to_string(rd()));
    fs::create_directories(dir);
    benchCounters(dir);
    benchUpgrade(dir, lines);
    fs::remove_all(dir);
    return 0;
}
