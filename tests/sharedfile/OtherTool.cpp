// Another program writing a store in rollback-journal mode (as a tool other than ours, or a
// restored copy, leaves it), through the engine alone.
//   half <file>: commits one row to lock_probe ("finished"), then dies in the middle of a
//                transaction that renamed the store and wrote enough to spill pages into the
//                file, leaving a hot journal.
//   hold <file>: locks the store in the middle of a write until it is killed; prints "ready".
//   loop <file>: rewrites the schema, the identity row and many pages in one transaction after
//                another, a moment apart, until it is killed; prints "ready" after its first.
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

sqlite3* db = nullptr;

void run(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 5000);
    run("PRAGMA journal_mode=DELETE");
    run("CREATE TABLE IF NOT EXISTS lock_probe (who TEXT)");
    if (mode == "half") {
        run("INSERT INTO lock_probe (who) VALUES ('finished')");
        run("PRAGMA cache_size=4"); // dirty pages go to the file before the commit
        run("BEGIN IMMEDIATE");
        run("UPDATE taytothta SET Onomasia_katasthmatos = 'ΜΙΣΟ'");
        run("CREATE TABLE half_done (b BLOB)");
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO half_done SELECT randomblob(900) FROM n");
        run("INSERT INTO lock_probe (who) VALUES ('unfinished')");
        std::raise(SIGKILL);
    }
    if (mode == "hold") {
        // A long write: the store stays locked until the process is killed.
        run("BEGIN EXCLUSIVE");
        run("UPDATE taytothta SET Onomasia_katasthmatos = Onomasia_katasthmatos");
        std::printf("ready\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(2));
        return 3;
    }
    if (mode == "loop") {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (long n = 0; std::chrono::steady_clock::now() < giveUp; ++n) {
            // A table of an earlier round goes and a new one takes its pages, and the identity row
            // is written again: the schema, the tree pages and the free list change in each commit.
            const std::string table = "churn" + std::to_string(n % 7);
            run("BEGIN IMMEDIATE");
            run("DROP TABLE IF EXISTS " + table);
            run("CREATE TABLE " + table + " (b BLOB)");
            run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                "INSERT INTO " +
                table + " SELECT randomblob(700) FROM n");
            run("UPDATE taytothta SET Onomasia_katasthmatos = Onomasia_katasthmatos, EkdoshBashs = EkdoshBashs");
            run("COMMIT");
            if (n == 0) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // as a till between two documents
        }
        return 3;
    }
    return 2;
}
