// The item finders' prefix search on the generated store (50,000 items and their purchase
// rows): the finder's search including filling its result list, against the bare statement
// stepped through on a raw connection. Prints milliseconds (median) and the ratio.
//
//   bench_sales_finders [runs]     (default 15)
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/GreekText.h"
#include "tests/support/ScriptedMessages.h"
#include "sales/ItemFinder.h"
#include "sales/ItemFinderWindows.h"
#include "tests/support/StoreGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kiostra;

namespace {

// Sorts the times and takes index n / 2: the eighth of 15, or the upper of the two middle ones for
// an even count. It needs at least one run; main passes three or more.
double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        t.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The finder's statements as they run, with the typed prefix bound.
const char* kCodeSql =
    "SELECT DISTINCT"
    " substr('               ', 1, max(0, 15 - length(coalesce(e.Kvdikos, '')))) || coalesce(e.Kvdikos, '')"
    " || ' ' || substr(coalesce(e.Perigrafh, '') || '               ', 1, 15) || ' '"
    " || coalesce(e.Perigrafh_teyxoys, '') AS shown, e.Kvdikos"
    " FROM Eidos e INNER JOIN Posothta_eidvn p ON e.Kvdikos = p.Kvdikos_eidoys"
    " WHERE p.synolo_posothtas > 0 AND e.Exei_epistraffei = 0"
    " AND ((e.Kvdikos >= ?1 AND e.Kvdikos < ?2 AND e.Kvdikos LIKE ?3 ESCAPE '\\')"
    " OR (e.barcode >= ?1 AND e.barcode < ?2 AND e.barcode LIKE ?3 ESCAPE '\\'))"
    " AND e.einaiDiagrameno = 0 ORDER BY shown COLLATE GREEK_NOCASE";
// Appending spaces and cutting at 25 gives a fixed width: a description of 10 characters is
// followed by 15 spaces, a longer one is cut. The full description is selected as well, so
// DISTINCT does not merge two that differ only after the cut.
const char* kDescriptionSql = "SELECT DISTINCT substr(coalesce(e.Perigrafh, '') || '                         ', 1, 25),"
                              " e.EinaiTyposOrZentara <> 0, e.Perigrafh"
                              " FROM Eidos e INNER JOIN Posothta_eidvn p ON e.Kvdikos = p.Kvdikos_eidoys"
                              " WHERE e.Exei_epistraffei = 0 AND p.synolo_posothtas > 0 "
                              " AND (e.Perigrafh >= ?1 AND e.Perigrafh < ?2 AND e.Perigrafh LIKE ?3 ESCAPE '\\')"
                              " AND e.einaiDiagrameno = 0 ORDER BY e.Perigrafh";

struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const std::string& file)
    {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // kCodeSql sorts with GREEK_NOCASE, which SQLite does not have built in. A statement
        // naming an unknown collation fails to prepare, so this must come before the first run.
        greek::registerOn(db);
    }
    ~Bare() { sqlite3_close(db); }
    // Steps through every row reading its columns as text; returns the row count.
    int run(const char* sql, const std::string& typed)
    {
        // Prepared anew on each run, so the bare time covers parsing and planning as well as
        // reading the rows.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        // The bytes are U+10FFFF, the last Unicode code point. For E0 the statement gets the lower
        // bound E0, the upper bound E0 plus that character, and the pattern E0%. Escaping makes a
        // typed % or _ match only itself.
        const std::string upper = typed + "\xF4\x8F\xBF\xBF", pattern = escapeLike(typed) + "%";
        sqlite3_bind_text(st, 1, typed.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, upper.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, pattern.c_str(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c)
                sqlite3_column_text(st, c);
            ++rows;
        }
        // Finalized on every run, because sqlite3_close refuses to close a connection that still
        // has statements.
        sqlite3_finalize(st);
        return rows;
    }
};

// Alternates handling events with five pauses of 60 ms, so at least 300 ms pass. A timer that
// comes due during a pause fires in the next round, and the last call catches those of the final
// pause.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(60);
    }
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes 3, like any count below 3.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    qputenv("KIOSTRA_PROGRAM_DIR", dir.path().toUtf8());
    qputenv("KIOSTRA_SETTINGS_DIR", (dir.path() + "/settings").toUtf8());
    const std::string file = (dir.path() + "/7777.mdb").toStdString();
    {
        auto db = Database::open(file, Database::OpenMode::Create);
        CreateStoreSchema(*db);
        test::StoreSizes sizes = test::DesignSizes();
        sizes.documents = 2000; // the finders read the catalogue and the stock only
        sizes.lines = 6000;
        const auto made = test::GenerateStore(*db, sizes, 42);
        std::printf("store: %lld items, %lld purchase rows\n", (long long)made.items, (long long)made.purchases);
    }
    auto db = Database::open(file);
    Bare bare(file);
    ScriptedMessages messages;

    struct Case {
        const char* what;
        sales::FinderKind kind;
        std::string typed;
    };
    // Pairs a broad and a narrow prefix for each finder. With codes of E and seven digits, E0
    // matches all numbers up to 999,999, while E0001 matches the thousand from 1000 to 1999.
    const Case cases[] = {
        {"code finder, 2-character prefix", sales::FinderKind::ByCode, "E0"},
        {"code finder, 5-character prefix", sales::FinderKind::ByCode, "E0001"},
        {"description finder, 2-character prefix", sales::FinderKind::ByDescription, "ΕΙ"},
        {"description finder, 10-character prefix", sales::FinderKind::ByDescription, "ΕΙΔΟΣ 0001"},
    };
    sales::CodeFinderWindow code(*db, messages);
    sales::DescriptionFinderWindow description(*db, messages);
    code.show();
    description.show();
    for (const auto& c : cases) {
        const bool byCode = c.kind == sales::FinderKind::ByCode;
        const QString typed = QString::fromStdString(c.typed);
        // Puts the prefix in the box first; the timed calls below pass only an index and no text.
        if (byCode)
            code.box(0)->setText(typed);
        else
            description.box()->setText(typed);
        settle(); // the delayed search of the typing has run
        int rows = 0;
        const double bareMs = medianMs(runs, [&] { rows = bare.run(byCode ? kCodeSql : kDescriptionSql, c.typed); });
        // Calls the search directly, so the typing delay is not part of the time.
        const double finderMs = medianMs(runs, [&] {
            if (byCode)
                code.search(0);
            else
                description.search(0);
            QApplication::processEvents(); // the list lays out its new rows
        });
        // Printed beside the bare row count, so a difference in the work done by the two sides can
        // be seen. There is no limit here and the exit code is 0 whatever the ratio.
        const size_t listed = byCode ? code.entries().size() : description.entries().size();
        std::printf("%-42s rows %6d (listed %6zu)  bare %8.2f ms  finder+list %8.2f ms  ratio %5.2f\n", c.what, rows,
                    listed, bareMs, finderMs, finderMs / bareMs);
    }
    return 0;
}
