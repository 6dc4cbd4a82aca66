// The sales reports over one year of the generated store: every report to its first page
// shown and to the whole document (the window shown while it builds), in the one-year and the
// three-year store; report 7 against the bare grouping statement (and the three-year store over the same
// year); report 15 at the year's end against the bare stock-out statement (and with the
// catalogue doubled).
#include "bench/support/BenchTiming.h"
#include "bench/support/FirstPageShown.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Regional.h"
#include "reports/ReportPreviewWindow.h"
#include "salesreports/SalesReports.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreGenerator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kiostra;

namespace {

// Fixed answers to the questions a report may ask, so that the run needs nobody at the screen.
class Answers : public salesreports::SalesReportPrompts {
public:
    int contentChoice() override { return 2; }
    // The bare statement for report 9 has the same 0 to 10 written into its SQL. Change both
    // together, or the two sides read different rows.
    std::pair<int, int> quantityRange() override { return {0, 10}; }
    int daysBack() override { return 7; }
};

WindowContext store; // the store the report windows open, as the main window would hand it

// A folder named by KIOSTRA_BENCH_STORES keeps the stores for the next run (a profiler's runs of
// one report): a store found there is not made again, so empty it after a change to the schema
// or to the generator.
const char* const kKeptStores = std::getenv("KIOSTRA_BENCH_STORES");

// An existing file in the kept folder is returned by name alone; its contents are not compared
// with the sizes asked for. After changing the sizes, empty that folder too.
std::filesystem::path makeStore(const std::filesystem::path& dir, const char* name, test::StoreSizes sizes)
{
    const auto file = dir / name;
    if (kKeptStores && std::filesystem::exists(file))
        return file;
    WriteStoreTemplate(file);
    auto db = Database::open(file);
    test::GenerateStore(*db, sizes, 20261214);
    return file;
}

// The report built into a real preview control: the document is complete and its first page
// laid out when the window's constructor returns.
double reportSeconds(const salesreports::SalesReportInput& input, int* pages = nullptr)
{
    const std::string& number = input.number;
    ScriptedMessages messages;
    double s = 0;
    int count = 0;
    // The window lives inside the timed block, so the time includes destroying it. That is also
    // why the page count is copied out before the block ends.
    s = bench::seconds([&] {
        ReportPreviewWindow w(ReportWindowFor(salesreports::SalesReportCatalogue(), input), nullptr, store, messages);
        count = w.Tg().PageCount();
    });
    // A report that stops with a message may finish early and look fast, so the last message is
    // printed next to the figures.
    if (!messages.shown.empty())
        std::printf("  report %s said: %s\n", number.c_str(), messages.last().text.c_str());
    if (pages)
        *pages = count;
    return s;
}

// The same report as the user meets it: page 1 on the screen, then the whole document.
bench::ShownTimes reportShown(const salesreports::SalesReportInput& input)
{
    const std::string& number = input.number;
    ScriptedMessages messages;
    const bench::ShownTimes t =
        bench::timeShown([&] { return ReportWindowFor(salesreports::SalesReportCatalogue(), input); }, store, messages);
    if (!messages.shown.empty())
        std::printf("  report %s said: %s\n", number.c_str(), messages.last().text.c_str());
    return t;
}

// Keeps the file name and drops the folder: /tmp/x/0002.mdb becomes \0002.mdb. The change lasts
// until the next call and applies to every report window opened in between.
void useStore(const std::filesystem::path& file)
{
    store.storeFile = "\\" + file.filename().string();
}

// Every row of a statement, read as a report would read it.
double bareSeconds(const std::filesystem::path& file, const std::string& sql, const Params& params)
{
    auto db = Database::open(file);
    return bench::seconds([&] {
        Statement st = db->prepare(sql);
        st.bindAll(params);
        int64_t n = 0;
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                n += st.column(i).isNull() ? 0 : 1;
        }
        // n only counts up from 0, so nothing is printed; the test gives the count a use.
        if (n < 0)
            std::printf("?");
    });
}

const char* kGrouping =
    "SELECT e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, SUM(l.Posothta), t.Hmeromhnia, p.Eisagei_sthn_apouhkh,"
    " p.DenMetexeiStoTameio, l.ajiaSeEyro, l.Posothta"
    " FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy"
    " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy JOIN Eidos e ON e.AA = l.AA_eidoys"
    " WHERE t.Hmeromhnia >= ? AND t.Hmeromhnia < ? AND t.einaiDiagrameno = 0 AND l.einaiDiagrameno = 0"
    " GROUP BY e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, p.Eisagei_sthn_apouhkh,"
    " p.DenMetexeiStoTameio, l.ajiaSeEyro, l.Posothta";

// Takes one date, an exclusive upper bound, and has no lower one. It therefore sums the whole
// history before that date, not just one year.
const char* kStockOut =
    "SELECT l.Kvdjios, SUM(l.Posothta) FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy"
    " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
    " WHERE l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0 AND t.Hmeromhnia < ?"
    " AND p.Eisagei_sthn_apouhkh = 0 GROUP BY l.Kvdjios";

// Three separate combinations of the two flags: both zero, only the first set, only the second
// set. A row with both set belongs to none of them, and no row is read twice.
const char* const kKinds[3] = {"p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio = 0",
                               "p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio = 0",
                               "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio <> 0"};

// The parameters stand in the order of the question marks in the SQL, since they are bound by
// position.
struct Bare {
    std::string sql;
    Params params;
};

// The statements each report reads its rows with, bare: no grouping or order the report does
// in memory, every row read.
std::vector<Bare> bareStatements(int n, const QDate& from, const QDate& to)
{
    // The range is half open: for a year ending on 31 December the upper bound is 1 January of the
    // next one, exclusive. Rows with a time of day on the last date are still included.
    const Params year{Value(regional::toDbText(from)), Value(regional::toDbText(to.addDays(1)))};
    const Value purchasesAfter("1980-01-01 00:00:00");
    std::vector<Bare> out;
    // Gives reports 1 to 4 and 6 to 8 three statements each, one per flag combination. The other
    // numbers fall to the default here and get theirs from the second switch.
    for (const char* kind : kKinds) {
        switch (n) {
        case 1:
            out.push_back({std::string("SELECT t.Hmeromhnia, SUM(t.Synolikh_ajia), coalesce(t.Xhrhsths, '')"
                                       " FROM Timologio t JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
                                       " WHERE t.Hmeromhnia >= ? AND t.Hmeromhnia < ? AND ") +
                               kind +
                               " AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
                               " GROUP BY t.Hmeromhnia, t.Xhrhsths ORDER BY t.Hmeromhnia, t.Xhrhsths",
                           year});
            break;
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
            // In SQLite, CROSS JOIN fixes the order of the two tables: the documents in the date
            // range are the outer loop and their lines are looked up for each. Without it the
            // planner could start from the lines.
            out.push_back(
                {std::string("SELECT l.AA_eidoys, l.Kvdjios, l.Perigrafh, l.Posothta, l.ajiaSeEyro, l.AA,"
                             " t.Hmeromhnia FROM Timologio t CROSS JOIN Eidh_timologioy l"
                             " ON l.AA_timologioy = t.AA JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
                             " WHERE t.Hmeromhnia >= ? AND t.Hmeromhnia < ? AND t.einaiDiagrameno = 0"
                             " AND l.einaiDiagrameno = 0 AND ") +
                     kind,
                 year});
            break;
        default: break;
        }
    }
    // Holds three values in order: the fixed early date, the start of the year and its exclusive
    // end. Report 5 binds them in just this order; report 10 needs only the first.
    Params purchases{purchasesAfter};
    purchases.insert(purchases.end(), year.begin(), year.end());
    switch (n) {
    case 5:
        out.push_back(
            {"SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), e.Kvdikos, e.Perigrafh, SUM(e.posothta),"
             " round(e.timh_pvlhshs, 2), e.Ajia_ana_temaxio, e.fpa FROM Eidos e WHERE e.Hmeromhnia_Deltioy > ?"
             " AND e.Hmeromhnia_Deltioy >= ? AND e.Hmeromhnia_Deltioy < ? AND e.Exei_epistraffei = 0"
             " AND e.EinaiTyposOrZentara = 0 AND e.einaiDiagrameno = 0 GROUP BY e.KATHGORIA_PROIONTOS,"
             " e.Kvdikos, e.Perigrafh, round(e.timh_pvlhshs, 2), e.fpa, e.Ajia_ana_temaxio"
             " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, e.Kvdikos",
             purchases});
        break;
    case 9:
        out.push_back({"SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas, coalesce(e.KATHGORIA_PROIONTOS, ''),"
                       " e.timh_pvlhshs FROM Eidos e JOIN Posothta_eidvn s ON e.AA = s.aa_eidoys"
                       " WHERE e.einaiDiagrameno = 0 AND s.synolo_posothtas BETWEEN 0 AND 10"
                       " AND e.EinaiTyposOrZentara = 0 AND s.einaiDiagrameno = 0 AND e.Exei_epistraffei = 0"
                       " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, s.synolo_posothtas",
                       {}});
        break;
    // ORDER BY 2 and 3 refer to result columns by position: the summed quantity, largest first,
    // then the row count. Adding a column in front would silently change the order.
    case 10:
        out.push_back({"SELECT e.Perigrafh, SUM(e.posothta), COUNT(e.Perigrafh), e.Kvdikos, s.synolo_posothtas,"
                       " coalesce(e.KATHGORIA_PROIONTOS, '') FROM Eidos e JOIN Posothta_eidvn s"
                       " ON e.Kvdikos = s.Kvdikos_eidoys WHERE e.Hmeromhnia_Deltioy > ? AND e.Exei_epistraffei = 0"
                       " AND e.EinaiTyposOrZentara = 0 AND e.einaiDiagrameno = 0 AND s.einaiDiagrameno = 0"
                       " GROUP BY e.Perigrafh, e.Kvdikos, s.synolo_posothtas, e.KATHGORIA_PROIONTOS"
                       " ORDER BY 2 DESC, 3 ASC, e.Perigrafh ASC",
                       {purchasesAfter}});
        break;
    case 11:
        out.push_back({"SELECT coalesce(KATHGORIA_PROIONTOS, ''), Perigrafh, timh_pvlhshs FROM Eidos"
                       " WHERE einaiDiagrameno = 0 AND Hmeromhnia_Deltioy = ? ORDER BY KATHGORIA_PROIONTOS, Perigrafh",
                       {Value(kCatalogueDate)}});
        break;
    // The category is written into the SQL and must equal the one main puts in the criteria for
    // report 12. NOT EXISTS has no date condition, so an item with a line from any year is left
    // out.
    case 12:
        out.push_back({"SELECT Kvdikos, Perigrafh FROM Eidos e WHERE e.einaiDiagrameno = 0"
                       " AND e.KATHGORIA_PROIONTOS = 'ΚΑΤΗΓΟΡΙΑ 1' AND e.Hmeromhnia_Deltioy >= ?"
                       " AND e.Hmeromhnia_Deltioy < ? AND NOT EXISTS (SELECT 1 FROM Eidh_timologioy l"
                       " WHERE l.Kvdjios = e.Kvdikos) ORDER BY e.Perigrafh",
                       year});
        break;
    case 13:
        out.push_back(
            {"SELECT s.synolo_posothtas, e.Perigrafh, coalesce(e.KATHGORIA_PROIONTOS, '')"
             " FROM Posothta_eidvn s JOIN Eidos e ON s.aa_eidoys = e.AA"
             " WHERE s.synolo_posothtas < 0 AND e.einaiDiagrameno = 0 ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh",
             {}});
        break;
    case 14:
        out.push_back({"SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas, e.Ajia_ana_temaxio, e.fpa,"
                       " e.KATHGORIA_PROIONTOS FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
                       " WHERE e.Exei_epistraffei = 0 AND e.einaiDiagrameno = 0 AND e.Hmeromhnia_Deltioy = ?"
                       " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, e.fpa",
                       {Value(kCatalogueDate)}});
        break;
    // The same statement and date as the separate check of report 15 at the end of main.
    case 15: out.push_back({kStockOut, {Value(regional::toDbText(to.addDays(1)))}}); break;
    default: break;
    }
    return out;
}

// Adds up the times of the statements run one after another. Each opens its own connection,
// outside its measured time.
double bareSeconds(const std::filesystem::path& file, const std::vector<Bare>& statements)
{
    double s = 0;
    for (const Bare& b : statements)
        s += bareSeconds(file, b.sql, b.params);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // Both the platform and the folders are set before the application object and the first store.
    // The 0 leaves a platform chosen by the caller in place.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir dir;
    const std::filesystem::path root =
        kKeptStores ? std::filesystem::path(kKeptStores) : std::filesystem::path(dir.path().toStdString());
    std::filesystem::create_directories(root);
    setenv("KIOSTRA_PROGRAM_DIR", root.c_str(), 1);
    // Settings go to the temporary folder even when the stores are kept, so none carry over from
    // one run to the next.
    setenv("KIOSTRA_SETTINGS_DIR", dir.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);

    const test::StoreSizes one = test::DesignSizes();
    test::StoreSizes three = test::ThreeYearSizes();
    test::StoreSizes doubled = one;
    doubled.items *= 2;
    std::printf("generating the stores...\n");
    const auto oneYear = makeStore(root, "0001.mdb", one);
    const auto threeYears = makeStore(root, "0002.mdb", three);
    const auto twiceTheItems = makeStore(root, "0003.mdb", doubled);

    const QDate from(one.startYear, 1, 1), to(one.startYear, 12, 31);
    const std::string yearEnd = regional::formatDate(to);
    salesreports::SalesCriteria criteria;
    // The year itself travels in from and to of the input; these two boxes both hold its last day.
    criteria.fromBox = yearEnd;
    criteria.toBox = yearEnd;
    Answers answers;
    // Report `n` over the year.
    auto request = [&](int n, const salesreports::SalesCriteria& c) {
        salesreports::SalesReportInput input;
        input.number = std::to_string(n);
        input.from = from;
        input.to = to;
        input.criteria = c;
        // A borrowed pointer: answers is a local of main and outlives every report made from this
        // input.
        input.prompts = &answers;
        return input;
    };
    bool ok = true;

    // A number runs each report on the one-year store that many times (3 unless given); a second
    // number runs only that report (for a profiler).
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // 0, the value without a second argument, means all reports. A number outside 1 to 15 matches
    // none, and the table stays empty.
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    std::printf("\nevery report over %d: request to page 1 painted (least and median of %d runs, limit 0.500 s),"
                " to the whole document (median), the report's bare statements and page 1 against them;"
                " one-year and three-year store\n",
                one.startYear, runs);
    std::printf("  %-6s %9s %9s %9s %9s %8s %6s | %9s %9s %6s\n", "report", "first min", "first med", "whole s",
                "bare s", "1st/bare", "pages", "3y first", "3y whole", "pages");
    for (int n = 1; n <= 15; ++n) {
        if (only != 0 && n != only)
            continue;
        salesreports::SalesCriteria c = criteria;
        if (n == 12)
            c.categories = {"ΚΑΤΗΓΟΡΙΑ 1"};
        useStore(oneYear);
        std::vector<double> firsts, wholes;
        bench::ShownTimes a;
        for (int k = 0; k < runs; ++k) {
            a = reportShown(request(n, c));
            // A report without pages has no first page to wait for, so it counts as 0 here and
            // passes the limit below.
            firsts.push_back(a.pages == 0 ? 0 : a.firstMs);
            wholes.push_back(a.wholeMs);
        }
        // The limit is tested against the fastest run, which other load on the machine disturbs
        // least. Runs of 480, 530 and 610 ms print a median of 0.530 s and still pass, because 480
        // is within 500.
        const double firstMin = *std::min_element(firsts.begin(), firsts.end());
        const double firstMedian = bench::median(firsts);
        const double bare = bareSeconds(oneYear, bareStatements(n, from, to));
        useStore(threeYears);
        // Run once, with the same one-year dates, to show what the two further years of data cost.
        // These figures are printed only and do not affect the result.
        const bench::ShownTimes b = reportShown(request(n, c));
        const bool first = a.pages == 0 || firstMin <= 500;
        // The lower bound of 1e-6 avoids dividing by zero when a bare time is next to nothing. A
        // median of 120 ms against 0.040 s bare prints as 3.00x.
        std::printf("  %-6d %9.3f %9.3f %9.3f %9.3f %7.2fx %6d | %9.3f %9.3f %6d %s\n", n, firstMin / 1000,
                    firstMedian / 1000, bench::median(wholes) / 1000, bare, firstMedian / 1000 / std::max(1e-6, bare),
                    a.pages, b.firstMs / 1000, b.wholeMs / 1000, b.pages, first ? "OK" : "OVER");
        ok = ok && first;
    }
    useStore(oneYear);
    // A run of a single report ends here, so the comparisons for reports 7 and 15 are skipped and
    // the exit code rests on the first-page limit alone.
    if (only != 0)
        return ok ? 0 : 1;

    const Params year{Value(regional::toDbText(from)), Value(regional::toDbText(to.addDays(1)))};
    const double bare7 = bareSeconds(oneYear, kGrouping, year);
    const double report7 = reportSeconds(request(7, criteria));
    useStore(threeYears);
    const double report7three = reportSeconds(request(7, criteria));
    useStore(oneYear);
    // The fixed 150 ms covers costs that do not grow with the rows. A bare time of 0.200 s allows
    // 0.750 s.
    const double limit7 = 3 * bare7 + 0.150;
    std::printf("\nreport 7: %.3f s, bare GROUP BY %.3f s, limit 3x + 150 ms = %.3f s %s\n", report7, bare7, limit7,
                report7 <= limit7 ? "OK" : "OVER");
    // The dates are the same, so a report that reads only its period should take about as long in
    // the larger store. 1.50x is the allowance for the bigger tables.
    std::printf("report 7, 3-year store, same year: %.3f s = %.2fx the 1-year store (limit 1.50x) %s\n", report7three,
                report7three / report7, report7three <= 1.5 * report7 ? "OK" : "OVER");
    ok = ok && report7 <= limit7 && report7three <= 1.5 * report7;

    const double bare15 = bareSeconds(oneYear, kStockOut, {Value(regional::toDbText(to.addDays(1)))});
    const double report15 = reportSeconds(request(15, criteria));
    // This store keeps the documents and lines settings of the one-year store and has twice the
    // items, so the ratio shows how the report grows with the catalogue. Twice the time is linear,
    // and 2.20x leaves a tenth for noise.
    useStore(twiceTheItems);
    const double report15doubled = reportSeconds(request(15, criteria));
    const double limit15 = 3 * bare15 + 0.200;
    std::printf("\nreport 15 at %s: %.3f s, bare statement %.3f s, limit 3x + 200 ms = %.3f s %s\n", yearEnd.c_str(),
                report15, bare15, limit15, report15 <= limit15 ? "OK" : "OVER");
    std::printf("report 15, catalogue doubled: %.3f s = %.2fx (limit 2.20x) %s\n", report15doubled,
                report15doubled / report15, report15doubled <= 2.2 * report15 ? "OK" : "OVER");
    // ok only ever goes from true to false, so one missed limit anywhere makes the exit code 1
    // while the remaining figures are still printed.
    ok = ok && report15 <= limit15 && report15doubled <= 2.2 * report15;
    return ok ? 0 : 1;
}
