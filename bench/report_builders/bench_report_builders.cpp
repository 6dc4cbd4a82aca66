// Every report of the two report windows over one year of the generated store, to its first
// page shown and to the whole document (the window shown while it builds), against the floor of
// the bare statements that read the same rows plus the layout of the same document; and the
// same year in the three-year store.
#include "bench/support/BenchTiming.h"
#include "bench/support/FirstPageShown.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "reports/PagePreview.h"
#include "tests/support/RecordingPreview.h"
#include "reports/ReportQueries.h"
#include "reports/StockReports.h"
#include "tests/support/StoreGenerator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <fstream>
#include <map>
#include <string>

using namespace kiostra;
namespace rd = kiostra::reportdata;

namespace {

const QDate kFrom(2025, 1, 1), kTo(2025, 12, 31);
WindowContext store; // the store the report windows open, as the main window would hand it

// What the shared generator leaves out: press issues with receipt and return notes, and
// supplier account movements.
void addPressAndAccounts(Database& db, int years)
{
    Transaction tx(db);
    const int64_t base = db.scalar("SELECT max(AA) FROM Eidos")->toInt64();
    Statement item =
        db.prepare("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Kvdikos_ekdoshs, Perigrafh_teyxoys, Hmeromhnia_Deltioy,"
                   " EinaiTyposOrZentara, Exei_epistraffei, timh_pvlhshs) VALUES (?, ?, ?, ?, ?, ?, -1, ?, 1.5)");
    Statement stock =
        db.prepare("INSERT INTO Posothta_eidvn (aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?)");
    Statement note = db.prepare("INSERT INTO Parastatiko_paralabhs (AA, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos,"
                                " eidos_parastatikoy) VALUES (?, ?, ?, ?, ?, ?)");
    Statement line = db.prepare("INSERT INTO Eidh_parastatikoy (AA, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy,"
                                " HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES (?, ?, ?, ?, ?, ?)");
    for (int p = 1; p <= 20; ++p)
        db.execute("INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (?, ?, ?)",
                   {p, std::to_string(p), "ΕΚΔΟΤΗΣ " + std::to_string(p)});
    int64_t lineAa = 0, noteAa = 0;
    const int days = 365 * years;
    for (int day = 0; day < days; ++day) {
        const QDate date = QDate(2025, 1, 1).addDays(day);
        const std::string when = date.toString("yyyy-MM-dd").toStdString() + " 00:00:00";
        for (int kind = 0; kind < 2; ++kind) {
            ++noteAa;
            const int publisher = 1 + day % 20;
            note.bind(1, noteAa)
                .bind(2, "ΕΚΔΟΤΗΣ " + std::to_string(publisher))
                .bind(3, publisher)
                .bind(4, when)
                .bind(5, noteAa)
                .bind(6, kind);
            note.execute();
            for (int k = 0; k < 8; ++k) {
                const int64_t aa = base + int64_t(day) * 8 + k + 1;
                if (kind == 0) {
                    const std::string code = "T" + std::to_string(aa);
                    item.bind(1, aa)
                        .bind(2, code)
                        .bind(3, "ΕΝΤΥΠΟ " + std::to_string(k))
                        .bind(4, "K" + std::to_string(aa))
                        .bind(5, "ΤΕΥΧΟΣ " + std::to_string(day))
                        .bind(6, when)
                        .bind(7, Value(true));
                    item.execute();
                    stock.bind(1, aa).bind(2, code).bind(3, int64_t(k % 4));
                    stock.execute();
                }
                line.bind(1, ++lineAa)
                    .bind(2, noteAa)
                    .bind(3, aa)
                    .bind(4, int64_t(10 + k))
                    .bind(5, kind ? Value(when) : Value())
                    .bind(6, int64_t(kind ? k : 0));
                line.execute();
            }
        }
    }
    Statement move =
        db.prepare("INSERT INTO kinhshs_promhueytvn (AA, aa_promhueyth, hmeromhnia, xrevsh, pistvsh, Sxolia)"
                   " VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= 6000 * years; ++i) {
        const QDate date = QDate(2025, 1, 1).addDays(i % days);
        move.bind(1, i)
            .bind(2, 1 + i % 60)
            .bind(3, date.toString("yyyy-MM-dd").toStdString() + " 00:00:00")
            .bind(4, double(i % 300))
            .bind(5, double(i % 170))
            .bind(6, "ΚΙΝΗΣΗ " + std::to_string(i));
        move.execute();
    }
    db.execute("UPDATE Promhueytes SET TeleytaiaHmearaSymfvnias = '2025-01-01 00:00:00'");
    tx.commit();
}

struct Store {
    QTemporaryDir dir;
    std::string file;
};

std::unique_ptr<Store> makeStore(const test::StoreSizes& sizes)
{
    auto s = std::make_unique<Store>();
    s->file = (s->dir.path() + "/0001.mdb").toStdString();
    auto db = Database::open(s->file, Database::OpenMode::Create);
    CreateStoreSchema(*db);
    test::GenerateStore(*db, sizes, 42);
    addPressAndAccounts(*db, sizes.years);
    db->execute("ANALYZE");
    return s;
}

void useStore(const Store& s)
{
    qputenv("KIOSTRA_PROGRAM_DIR", s.dir.path().toUtf8());
    store.storeFile = "/0001.mdb";
}

// Reads every column of every row, as the bare statement does.
rd::RowSink readAll(int64_t& rows)
{
    return [&rows](const Statement& st) {
        for (int i = 0; i < st.columnCount(); ++i)
            (void)st.column(i);
        ++rows;
    };
}

// The bare statements each report reads, with the criteria the bench uses.
double bareQueries(const std::string& number, bool supplier, Database& db)
{
    int64_t rows = 0;
    const rd::DocumentFilter all{kFrom, kTo, {}, {}};
    return bench::ms([&] {
        if (supplier) {
            if (number == "3")
                rd::SupplierBalances(db, [&](const rd::SupplierBalance&) { ++rows; });
            else {
                if (number == "1")
                    rd::SupplierMovements(db, 1, kFrom, kTo, readAll(rows));
                (void)rd::SupplierSums(db, 1, kFrom, kTo);
            }
            return;
        }
        const int n = std::stoi(number);
        switch (n) {
        case 1: rd::StockOfGoods(db, {}, readAll(rows)); break;
        case 2:
        case 3:
            (void)rd::CountNotes(db, n == 2 ? 1 : 0, kFrom, kTo, {});
            rd::NoteLines(db, n == 2 ? 1 : 0, kFrom, kTo, {}, readAll(rows));
            break;
        case 4:
            (void)rd::AnyDocument(db, all);
            rd::DocumentLines(db, all, readAll(rows));
            break;
        case 5: rows += int64_t(rd::VatByDocumentType(db, all).size()); break;
        case 6: rd::ShortItems(db, readAll(rows)); break;
        case 7: rd::Wastage(db, kFrom, kTo, readAll(rows)); break;
        case 8:
            rd::ItemNoteHistory(db, 0, {}, readAll(rows));
            rd::ItemNoteHistory(db, 1, {}, readAll(rows));
            break;
        case 9: rd::SupplierPurchases(db, kFrom, kTo, {}, readAll(rows)); break;
        case 10: rd::ReturnLines(db, true, all, readAll(rows)); break;
        case 11: rd::ReturnLines(db, false, all, readAll(rows)); break;
        case 12: rd::SupplierItems(db, {}, readAll(rows)); break;
        case 13: rd::ItemSuppliers(db, {}, readAll(rows)); break;
        }
    });
}

// Lays the recorded document out again on a fresh preview: the layout's own cost.
double replayLayout(const RecordingPreview& rec)
{
    PagePreview tg;
    tg.NewPage = [&] { tg.PageFooterText("Σελίδα %d "); };
    tg.BeforeFooter = [&] { tg.PageFooterText("Σελίδα %d"); };
    auto shade = [](const std::string& s) { return s.empty() ? Shade() : Shade(s); };
    return bench::ms([&] {
        for (const RecordedCall& c : rec.calls) {
            tg.Font() = c.font;
            const auto& a = c.args;
            if (c.member == "StartDocument")
                tg.StartDocument();
            else if (c.member == "EndDocument")
                tg.EndDocument();
            else if (c.member == "WriteParagraph")
                tg.WriteParagraph(a[0]);
            else if (c.member == "WriteText")
                tg.WriteText(a[0]);
            else if (c.member == "AddTable")
                tg.AddTable(a[0], a[1], a[2], shade(a[3]), shade(a[4]), a[5] == "true");
            else if (c.member == "TableBorderStyle")
                tg.TableBorderStyle(std::stoi(a[0]));
            else if (c.member == "TextColor")
                tg.TextColor(std::stoi(a[0]));
            else if (c.member == "PageOrientation")
                tg.PageOrientation(std::stoi(a[0]));
            else if (c.member == "PageHeaderText")
                tg.PageHeaderText(a[0]);
            else if (c.member == "MarginLeft")
                tg.MarginLeft(Measure(a[0]));
            else if (c.member == "MarginRight")
                tg.MarginRight(Measure(a[0]));
            else if (c.member == "MarginTop")
                tg.MarginTop(Measure(a[0]));
            else if (c.member == "MarginBottom")
                tg.MarginBottom(Measure(a[0]));
        }
    });
}

long rssKb()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        std::getline(in, key);
    }
    return 0;
}

struct Result {
    bench::ShownTimes shown;
    double floor = 0;
    double bare = 0; // the report's bare statements alone
};

// Goods for report 1; every other list untouched (the whole store).
PreviewWindowSpec windowOf(const std::string& number, bool supplier, const QDate& to = kTo)
{
    if (supplier) {
        SupplierReportInput input;
        input.number = number;
        input.from = kFrom;
        input.to = to;
        input.supplier = SupplierChoice{1, "ΠΡΟΜΗΘΕΥΤΗΣ 0001"};
        return ReportWindowFor(SupplierReportCatalogue(), input);
    }
    StockReportInput input;
    input.number = number;
    input.from = kFrom;
    input.to = to;
    input.criteria.onlyPress = false;
    return ReportWindowFor(StockReportCatalogue(), input);
}

Result measure(const std::string& number, bool supplier, Messages& messages, bool withFloor)
{
    Result r;
    // As the user meets it: the window shows page 1 and builds the rest.
    r.shown = bench::timeShown([&] { return windowOf(number, supplier); }, store, messages);
    if (!withFloor)
        return r;
    // Floor: the bare statements plus the layout of the same document.
    auto db = Database::open(currentStorePath(store));
    const double bare = bareQueries(number, supplier, *db);
    r.bare = bare;
    auto rec = std::make_unique<RecordingPreview>();
    RecordingPreview* recorded = rec.get();
    {
        ReportPreviewWindow w(windowOf(number, supplier), std::move(rec), store, messages);
        r.floor = bare + replayLayout(*recorded);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    qputenv("KIOSTRA_SETTINGS_DIR", settings.path().toUtf8());
    ScriptedMessages messages;
    // "memory" measures only the memory of the largest report; a number runs each report on
    // the one-year store that many times (3 unless given) and gives the least and the median.
    const bool memoryOnly = argc > 1 && std::string(argv[1]) == "memory";
    const int runs = argc > 1 && !memoryOnly ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("generating the stores...\n");
    auto oneYear = makeStore(test::DesignSizes());
    auto threeYears = memoryOnly ? nullptr : makeStore(test::ThreeYearSizes());

    struct Row {
        std::string label, number;
        bool supplier;
    };
    std::vector<Row> reports;
    for (int n = 1; n <= 13; ++n)
        reports.push_back({"stock " + std::to_string(n), std::to_string(n), false});
    for (int n = 1; n <= 3; ++n)
        reports.push_back({"supplier " + std::to_string(n), std::to_string(n), true});

    // first = request to page 1 painted (least and median of the runs); whole = to the complete
    // document; bare = the report's bare statements; first/bare = page 1 against them; floor =
    // bare statements + layout of the whole document; ratio = whole / floor; 3y = the same
    // year in the three-year store.
    std::printf("%d runs a report, page 1 limit 500 ms\n", runs);
    std::printf("%-12s %9s %9s %9s %9s %7s %9s %7s %6s | %9s %9s %7s\n", "report", "first min", "first med", "whole ms",
                "bare ms", "1st/bare", "floor ms", "ratio", "pages", "3y first", "3y whole", "3y/1y");
    int failures = 0;
    for (const Row& row : reports) {
        if (memoryOnly)
            break;
        // A cheap report is run once first to warm the caches; a long one is its own warm-up.
        auto run = [&](bool withFloor) {
            Result r = measure(row.number, row.supplier, messages, withFloor);
            return r.shown.wholeMs < 2000 ? measure(row.number, row.supplier, messages, withFloor) : r;
        };
        useStore(*oneYear);
        const Result one = run(true);
        std::vector<double> firsts{one.shown.firstMs}, wholes{one.shown.wholeMs};
        for (int k = 1; k < runs; ++k) {
            const Result again = measure(row.number, row.supplier, messages, false);
            firsts.push_back(again.shown.firstMs);
            wholes.push_back(again.shown.wholeMs);
        }
        const double firstMin = *std::min_element(firsts.begin(), firsts.end());
        const double firstMedian = bench::median(firsts);
        const double wholeMedian = bench::median(wholes);
        useStore(*threeYears);
        const Result three = run(false);
        const double ratio = wholeMedian / std::max(0.001, one.floor);
        const double growth = three.shown.firstMs / std::max(0.001, one.shown.firstMs);
        const bool ok = firstMin <= 500 && ratio <= 3.0 && (growth <= 1.5 || three.shown.firstMs < 50);
        failures += ok ? 0 : 1;
        std::printf("%-12s %9.1f %9.1f %9.1f %9.1f %6.2fx %9.1f %6.2fx %6d | %9.1f %9.1f %6.2fx %s\n",
                    row.label.c_str(), firstMin, firstMedian, wholeMedian, one.bare,
                    firstMedian / std::max(0.001, one.bare), one.floor, ratio, one.shown.pages, three.shown.firstMs,
                    three.shown.wholeMs, growth, ok ? "OK" : "OVER");
    }
    // Memory follows the pages: resident memory with the largest report's window open, beside
    // the time to page 1 painted and to the whole document.
    useStore(*oneYear);
    for (const QDate& to : {QDate(2025, 1, 31), QDate(2025, 3, 31), kTo}) {
        malloc_trim(0);
        const long before = rssKb();
        const auto start = bench::Clock::now();
        auto control = std::make_unique<PagePreview>();
        bench::FirstPaint watch(*control, start);
        PreviewWindowSpec spec = windowOf("4", false, to);
        spec.showWhileBuilding = true;
        ReportPreviewWindow w(std::move(spec), std::move(control), store, messages);
        const double wholeMs = std::chrono::duration<double, std::milli>(bench::Clock::now() - start).count();
        QApplication::processEvents();
        const long more = rssKb() - before;
        const int pages = w.Tg().PageCount();
        const double perPage = double(more) / std::max(1, pages);
        // The year's report: at most 4 KB a page and page 1 within a second.
        const bool year = to == kTo;
        const bool ok = !year || (perPage <= 4.0 && watch.firstMs <= 1000);
        failures += ok ? 0 : 1;
        std::printf("report 4 to %s: %d pages, %ld KB more resident memory (%.1f KB a page), first %.1f ms,"
                    " whole %.1f ms%s\n",
                    to.toString("dd/MM").toStdString().c_str(), pages, more, perPage, watch.firstMs, wholeMs,
                    year ? (ok ? " (limits 4 KB a page, 1000 ms) OK" : " (limits 4 KB a page, 1000 ms) OVER") : "");
    }
    return failures ? 1 : 0;
}
