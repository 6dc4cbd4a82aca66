// The receipt of press on a generated store with 250,000 Eidos rows:
//  - a 300-line delivery note keyed line by line (AddReceiptLine: checks, duplicate look-up,
//    item, stock row and note line in one transaction), p95 per line, against the bare
//    statements doing the same work on a raw connection;
//  - the receipt item finder and the title finder per keystroke: the search run by a change of
//    the box until the first page of the list is read.
//
//   bench_press
#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/GreekText.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "press/PressFinders.h"
#include "press/Receipt.h"
#include "tests/support/StoreGenerator.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kiostra;

namespace {

// pubCode numbers the publications from 1000, so their codes run from 1000 to 1399 and stay four
// characters long. Bare::line depends on that width when it cuts the publication out of an issue
// code.
constexpr int kPublications = 400;
constexpr int kPressItems = 20000;
constexpr int kLines = 300;

// Sorts its own copy, so the caller's samples keep their order, and picks a real sample without
// interpolating: 300 samples at 0.95 give index 285, the 286th smallest. The vector must hold at
// least one sample.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // The cap matters at p = 1, where the product equals the size and would point one past the
    // last sample.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

std::string pubCode(int i)
{
    return QString::number(1000 + i).toStdString();
}

// Issue code of line i of the note: publications in turn, issue dates in 2005.
std::string issueCode(int i)
{
    const QDate d = QDate(2005, 1, 1).addDays(i / kPublications + 200);
    return pubCode(i % kPublications) + "-" + d.toString("ddMMyyyy").toStdString() + "-1";
}

// The same work as one line's insertion, as bare statements on a raw connection.
struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const std::string& file)
    {
        sqlite3_open(file.c_str(), &db);
        greek::registerOn(db);
        // Other connections to the same file stay open during the bare run, so a held lock is
        // waited for up to two seconds instead of failing the statement at once.
        sqlite3_busy_timeout(db, 2000);
        exec("PRAGMA journal_mode=WAL");
        // The setting belongs to this connection alone. With FULL in WAL mode each commit syncs
        // the log, so that cost is part of every bare line's time.
        exec("PRAGMA synchronous=FULL");
    }
    ~Bare() { sqlite3_close(db); }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // The caller owns the statement: counter finalizes its own after one use, while line keeps its
    // statements for reuse.
    sqlite3_stmt* prep(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as
    // code.substr(0, 4) may die before the statement runs.
    static void text(sqlite3_stmt* st, int i, const std::string& s)
    {
        sqlite3_bind_text(st, i, s.c_str(), -1, SQLITE_TRANSIENT);
    }
    // Runs the statement to its end and resets it, which makes it ready for new bindings and ends
    // its read. Rows are fetched but not looked at; only the work counts here.
    static void step(sqlite3_stmt* st)
    {
        while (sqlite3_step(st) == SQLITE_ROW) {}
        sqlite3_reset(st);
    }
    // Raises one counter column of aa_auto and returns the value after the increment, so 41
    // becomes 42 and 42 is returned. A column name cannot be a bound parameter, hence the joined
    // SQL; pass only names fixed in the code.
    int64_t counter(const char* name)
    {
        const std::string sql = std::string("UPDATE aa_auto SET ") + name + " = " + name + " + 1 RETURNING " + name;
        sqlite3_stmt* st = prep(sql.c_str());
        sqlite3_step(st);
        // The value has to be read before the finalize, which destroys the row.
        const int64_t v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    void line(int64_t note, const std::string& code, const std::string& itemCode)
    {
        // The static statements are prepared during the first call, whose time includes that, and
        // are tied to the connection of the Bare that made it. This works for the single Bare that
        // main creates.
        static sqlite3_stmt* pub = prep("SELECT * FROM Entypa WHERE KvdikosSthnArgos = ? LIMIT 1");
        static sqlite3_stmt* dup = prep("SELECT einaiDiagrameno FROM Eidos WHERE Kvdikos = ? LIMIT 1");
        // Four values vary: the AA, the item code, the issue code and, last, the barcode, which
        // gets the item code again. The other columns are literals.
        static sqlite3_stmt* item = prep(
            "INSERT INTO Eidos (AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia, timh_pvlhshs,"
            " posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos, Perigrafh_teyxoys,"
            " Exei_epistraffei, EinaiTyposOrZentara, KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode)"
            " VALUES (?, 1, ?, ?, 'ΤΙΤΛΟΣ', 5, 10, 1.5, 10, '55', '2026-12-14 00:00:00', 7, '', 'Α', 0, -1, 'ΤΥΠΟΣ',"
            " 'N', ?)");
        static sqlite3_stmt* stock = prep("SELECT AA FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? LIMIT 1");
        static sqlite3_stmt* addStock =
            prep("INSERT INTO Posothta_eidvn (AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas,"
                 " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (?, ?, 1, ?, 10, 0, 0)");
        static sqlite3_stmt* addLine = prep(
            "INSERT INTO Eidh_parastatikoy (AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy,"
            " HmeromhniaEpistrofhs, DF) VALUES (?, 1, ?, ?, 10, '1980-01-01 00:00:00', 0)");
        // The first four characters are the publication, for example 1300 out of 1300-23072005-1.
        text(pub, 1, code.substr(0, 4));
        step(pub);
        text(dup, 1, itemCode);
        step(dup);
        // IMMEDIATE takes the write lock at the start, so the statements that follow never have to
        // upgrade from a read lock halfway through.
        exec("BEGIN IMMEDIATE");
        // Drawn first because the item, its stock row and the note line all refer to this AA.
        const int64_t itemAa = counter("eidos");
        sqlite3_bind_int64(item, 1, itemAa);
        text(item, 2, itemCode);
        text(item, 3, code);
        text(item, 4, itemCode);
        step(item);
        text(stock, 1, itemCode);
        step(stock);
        sqlite3_bind_int64(addStock, 1, counter("posothta_eidvn"));
        sqlite3_bind_int64(addStock, 2, itemAa);
        text(addStock, 3, itemCode);
        step(addStock);
        sqlite3_bind_int64(addLine, 1, counter("Eidh_parastatikoy"));
        sqlite3_bind_int64(addLine, 2, note);
        sqlite3_bind_int64(addLine, 3, itemAa);
        step(addLine);
        exec("COMMIT");
    }
};

// Nanoseconds are divided as a double, so parts of a millisecond survive: 2,500,000 ns gives 2.5.
template <typename F> double timeMs(F&& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform the user has already chosen. It must come before
    // QApplication, which loads the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("KIOSTRA_PROGRAM_DIR", dir.path().toUtf8());
    qputenv("KIOSTRA_SETTINGS_DIR", (dir.path() + "/settings").toUtf8());
    settings::save("Zentara", "Stoixeia", "kathgoria", "7");
    const std::string file = (dir.path() + "/7777.mdb").toStdString();
    {
        auto db = Database::open(file, Database::OpenMode::Create);
        CreateStoreSchema(*db);
        test::StoreSizes sizes = test::DesignSizes();
        sizes.items = 200000;
        sizes.purchases = 30000;
        sizes.documents = 2000;
        sizes.lines = 6000;
        test::GenerateStore(*db, sizes, 42);
        // One transaction covers all the inserts below; without it every statement would commit by
        // itself.
        Transaction tx(*db);
        db->execute("INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (1, '1', 'ΑΡΓΟΣ')");
        for (int i = 0; i < kPublications; ++i)
            db->execute("INSERT INTO Entypa (AA, PerigrafhEidoys, KvdikosSthnArgos, timh, promhueia, barcode,"
                        " BarcodeSthnArgos) VALUES (?, ?, ?, 1.5, 10, ?, ?)",
                        {i + 1, "ΕΝΤΥΠΟ " + std::to_string(100000 + i), pubCode(i), "52" + std::to_string(1000000 + i),
                         "N" + pubCode(i)});
        // Press items received earlier, each with its stock row.
        const int64_t firstAa = db->scalar("SELECT eidos FROM aa_auto")->toInt64() + 1;
        for (int i = 0; i < kPressItems; ++i) {
            // The running number at the end keeps codes unique while the front part groups them by
            // publication: i = 123 gives 52100012310123. Fifty items share each front part, and
            // 521000123 is what the code finder types below.
            const std::string code = "52" + std::to_string(1000000 + i % kPublications) + std::to_string(10000 + i);
            // The 2004 date keeps these issue codes apart from the 2005 ones keyed later. As 400
            // is a multiple of 10, all items of a publication get the same last digit: 123 and 523
            // both give 1123-01012004-3.
            db->execute("INSERT INTO Eidos (AA, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, Hmeromhnia_Deltioy,"
                        " EinaiTyposOrZentara, Exei_epistraffei, barcode) VALUES (?, ?, ?, ?, 5, '2026-01-01 00:00:00',"
                        " -1, 0, ?)",
                        {firstAa + i, code, pubCode(i % kPublications) + "-01012004-" + std::to_string(i % 10),
                         "ΕΝΤΥΠΟ " + std::to_string(100000 + i % kPublications), code});
            // Quantities cycle through 0, 1 and 2, so about a third of the press items have no
            // stock and the in-stock search has something to leave out.
            db->execute("INSERT INTO Posothta_eidvn (aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?)",
                        {firstAa + i, code, i % 3});
        }
        // The rows above were given their AAs directly, so the counter is moved past the last one,
        // firstAa + 19999; otherwise later draws would hand out numbers already used.
        db->execute("UPDATE aa_auto SET eidos = ?", {firstAa + kPressItems});
        tx.commit();
        std::printf("store: %lld Eidos rows (%d press items), %d publications\n",
                    (long long)db->scalar("SELECT count(*) FROM Eidos")->toInt64(), kPressItems, kPublications);
    }
    auto db = Database::open(file);
    CounterDatabase = Database::open(file);
    CurrentMinuteStamp = ComputeMinuteStamp();
    ScriptedMessages messages;

    // Keying: one note of 300 lines.
    press::NoteHeader header{1, "ΑΡΓΟΣ", "55", QDate(2026, 12, 14)};
    // Made once, outside the timed part, so the samples hold line work only. The store code is the
    // number in the file name.
    const int64_t noteAa = *press::FindOrCreateReceiptNote(*db, 7777, header, messages);
    const press::OpenNote note{noteAa, "55", QDate(2026, 12, 14)};
    std::vector<double> keyed;
    for (int i = 0; i < kLines; ++i) {
        press::LineBoxes b;
        b.title = "ΕΝΤΥΠΟ";
        b.issueCode = issueCode(i);
        b.issueDescription = "ΦΥΛΛΟ";
        b.price = "1,50";
        b.quantity = "10";
        b.minimum = "0";
        b.commission = "10";
        b.df = "0";
        // The boxes are filled before the clock starts. A refused line is printed but its time
        // still enters the samples.
        keyed.push_back(timeMs([&] {
            if (!press::AddReceiptLine(*db, note, b, messages))
                std::printf("line %d refused: %s\n", i, messages.last().text.c_str());
        }));
    }
    // The same 300 lines, a week later, as bare statements.
    Bare bare(file);
    std::vector<double> bareMs;
    for (int i = 0; i < kLines; ++i) {
        const std::string code = issueCode(i + kLines * 5);
        const std::string itemCode = "BARE" + std::to_string(100000 + i);
        bareMs.push_back(timeMs([&] { bare.line(noteAa, code, itemCode); }));
    }
    const double p95 = percentile(keyed, 0.95), bareP95 = percentile(bareMs, 0.95);
    std::printf("300-line delivery note: p95 per line %.2f ms (median %.2f), bare statements p95 %.2f ms (median %.2f),"
                " ratio %.2f\n",
                p95, percentile(keyed, 0.5), bareP95, percentile(bareMs, 0.5), p95 / bareP95);

    // Finders: every keystroke of a typed text, to the first page read.
    press::ReceiptItemFinderWindow items(*db, messages);
    press::TitleFinderWindow titles(*db, messages);
    items.show();
    struct Typing {
        const char* what;
        QLineEdit* box;
        QString text;
    };
    // The titles aim at generated publications: 100123 is one among the 400 and 100399 is the
    // last.
    const Typing typings[] = {
        {"item finder, description", items.descriptionBox(), "ΕΝΤΥΠΟ 100123"},
        {"item finder, code", items.codeBox(), "521000123"},
        {"title finder, title", titles.searchBox(), "ΕΝΤΥΠΟ 100399"},
    };
    for (const auto& t : typings) {
        std::vector<double> perKey;
        t.box->clear();
        // Each pass sets a prefix one character longer, so the text changes every time and the box
        // signals it. The 13 characters of a title give 13 samples.
        for (int n = 1; n <= t.text.size(); ++n)
            perKey.push_back(timeMs([&] { t.box->setText(t.text.left(n)); }));
        std::printf("%s: %d keystrokes, worst %.2f ms, median %.2f ms to the first page\n", t.what, int(perKey.size()),
                    *std::max_element(perKey.begin(), perKey.end()), percentile(perKey, 0.5));
        t.box->clear();
    }
    // Ticked before the clock starts, so only the explicit search below is timed.
    items.inStockTick()->setChecked(true);
    const double all = timeMs([&] { items.search(); });
    std::printf("item finder, empty boxes, in stock only: %.2f ms to the first page\n", all);
    // The global would otherwise outlive main's locals, among them the temporary directory that
    // holds the file.
    CounterDatabase.reset();
    return 0;
}
