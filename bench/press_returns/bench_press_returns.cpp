// A return note of 300 lines keyed line by line in the returns window (issue code, copies,
// add) on the generated store, against the bare SQLite statements of the same lookups and
// writes; and the note of 300 lines laid out and printed to PDF.
//
//   bench_press_returns [items documents lines]   sizes of the generated store (default: design sizes)
#include "bench/support/BenchTiming.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "press/ReturnNotePrint.h"
#include "press/ReturnsWindow.h"
#include "reports/PagePreview.h"
#include "tests/support/StoreGenerator.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::ms;

constexpr int kLines = 300;
// Serves as the first AA for the items, their stock rows and their delivery lines alike, so it
// must lie clear of the numbers the generator gives out.
constexpr int kFirstItem = 9000000;

// Ten issues share a publication number: 57 gives 1005-05032005-7 and 299 gives 1029-05032005-9.
// Quotient and remainder together keep every code different.
std::string issueCode(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-05032005-%d", 1000 + i / 10, i % 10);
    return buf;
}
// Starting at 100000 keeps the running part six digits wide, so item 57 is 97700100057.
std::string itemCode(int i)
{
    return "97700" + std::to_string(100000 + i);
}

// 300 received issues as the receipt stores them, on one delivery note.
void receiveIssues(Database& db)
{
    Transaction tx(db);
    // main picks this publisher by its name in the returns window, so the two texts must stay
    // equal.
    db.execute("INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (900, '900', 'ΑΡΓΟΣ')");
    db.execute("INSERT INTO Parastatiko_paralabhs (AA, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos, eidos_parastatikoy)"
               " VALUES (900000, 'ΑΡΓΟΣ', 900, '2024-04-30 00:00:00', 1, 0)");
    for (int i = 0; i < kLines; ++i) {
        const int aa = kFirstItem + i;
        db.execute(
            "INSERT INTO Eidos (AA, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia, timh_pvlhshs, posothta,"
            " Hmeromhnia_Deltioy, teyxos, Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara,"
            " KATHGORIA_PROIONTOS) VALUES (?, ?, ?, ?, 5, 10, 1.5, 20, '2024-04-30 00:00:00', '', 'ΤΕΥΧΟΣ', 0, -1,"
            " 'ΤΥΠΟΣ')",
            {aa, itemCode(i), issueCode(i), "ΕΦΗΜΕΡΙΔΑ " + std::to_string(i)});
        // The 12 copies in stock leave room for the 3 returned per line, and the bare insert in
        // main repeats both figures.
        db.execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?, 12)",
                   {aa, aa, itemCode(i)});
        db.execute("INSERT INTO Eidh_parastatikoy (AA, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy,"
                   " HmeromhniaEpistrofhs, DF) VALUES (?, 900000, ?, 20, '1980-01-01 00:00:00', 0)",
                   {aa, aa});
    }
    // max only ever raises a counter. The lines used AAs up to 9000299, so the counter becomes at
    // least 9000300 and the next draw cannot meet one of them.
    db.execute("UPDATE aa_auto SET Eidh_parastatikoy = max(Eidh_parastatikoy, ?),"
               " Parastatiko_paralabhs = max(Parastatiko_paralabhs, 900000)",
               {kFirstItem + kLines});
    tx.commit();
}

// Delivers a focus-out event straight to the box, whether or not it holds the real focus.
// sendEvent returns after the handlers have run, so their work falls inside the caller's timing
// and the event can live on the stack.
void leave(QLineEdit* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Call it directly after the failing SQLite call, since sqlite3_errmsg describes the latest one on
// that connection. It does not return, so callers carry on only with a good result.
void fail(const char* what, sqlite3* db)
{
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

// The statements one keyed line runs, bare: the issue lookup, the item, its stock, then the
// mark, the counter and the line in one transaction.
double bareLine(sqlite3* db, const std::vector<sqlite3_stmt*>& st, int i, int64_t note)
{
    // The indexes follow the order of the sql array in main: 0 issue lookup, 1 item, 2 stock, 3
    // mark, 4 counter, 5 new line. A change in one place needs the same change in the other.
    return ms([&] {
        const std::string code = issueCode(i);
        sqlite3_bind_text(st[0], 1, code.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st[0]) != SQLITE_ROW)
            fail("lookup", db);
        const int64_t aa = sqlite3_column_int64(st[0], 0);
        sqlite3_reset(st[0]);
        sqlite3_bind_int64(st[1], 1, aa);
        if (sqlite3_step(st[1]) != SQLITE_ROW)
            fail("item", db);
        // Copied into a string because the pointer from SQLite is no longer valid once the
        // statement is reset.
        const std::string item = reinterpret_cast<const char*>(sqlite3_column_text(st[1], 0));
        sqlite3_reset(st[1]);
        sqlite3_bind_text(st[2], 1, item.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st[2]) != SQLITE_ROW)
            fail("stock", db);
        // With this reset all three lookups are closed, so no read is still open when the
        // transaction begins.
        sqlite3_reset(st[2]);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(st[3], 1, aa);
        sqlite3_step(st[3]);
        sqlite3_reset(st[3]);
        if (sqlite3_step(st[4]) != SQLITE_ROW)
            fail("counter", db);
        const int64_t id = sqlite3_column_int64(st[4], 0);
        // The statement is still standing on its returned row. An unfinished write would make the
        // COMMIT below fail, so it is reset here.
        sqlite3_reset(st[4]);
        sqlite3_bind_int64(st[5], 1, id);
        sqlite3_bind_int64(st[5], 2, note);
        sqlite3_bind_int64(st[5], 3, aa);
        if (sqlite3_step(st[5]) != SQLITE_DONE)
            fail("line", db);
        sqlite3_reset(st[5]);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // Returns 0 for no samples; the test also keeps size() - 1 from wrapping round. With 300
    // samples, 0.95 selects index 285.
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    test::StoreSizes sizes = test::DesignSizes();
    // The sizes are taken only when all three are given; with fewer the design sizes stay.
    if (argc >= 4) {
        sizes.items = std::atoi(argv[1]);
        sizes.documents = std::atoi(argv[2]);
        sizes.lines = std::atoi(argv[3]);
    }
    // The process id gives each running bench its own folder, so two at once do not share a store.
    const fs::path root = fs::temp_directory_path() / ("bench_press_returns_" + std::to_string(::getpid()));
    fs::create_directories(root / "settings");
    // The last argument 1 replaces any value already set, so the bench works in its own folder.
    setenv("KIOSTRA_PROGRAM_DIR", root.c_str(), 1);
    setenv("KIOSTRA_SETTINGS_DIR", (root / "settings").c_str(), 1);
    const fs::path file = root / "1234.mdb";
    {
        auto db = Database::open(file, Database::OpenMode::Create);
        CreateStoreSchema(*db);
        const double genMs = ms([&] { test::GenerateStore(*db, sizes, 42); });
        receiveIssues(*db);
        std::printf("store: %d items, %d documents, %d lines (generated in %.1f s), %d received issues\n", sizes.items,
                    sizes.documents, sizes.lines, genMs / 1000, kLines);
    }
    CurrentMinuteStamp = 13654321;
    EventsLive = true;
    ScriptedMessages messages;
    WindowContext context;
    // Code and file name must agree with the store created above, as the windows are given only
    // this context and not an open database.
    context.storeCode = 1234;
    context.storeFile = "\\1234.mdb";

    // Keyed line by line in the window.
    std::vector<double> ours;
    int64_t note = 0;
    {
        press::ReturnsWindow w(context, messages);
        w.show();
        w.publisher()->setCurrentIndex(w.publisher()->findText(QString::fromUtf8("ΑΡΓΟΣ")));
        w.text1(press::box::Number)->setText("57");
        w.text1(press::box::Date)->setText("03/05/2024");
        w.command(press::button::Start)->click();
        // Read after Start and kept outside the block, because the bare run and the printing both
        // need the number once the window is gone.
        note = w.currentNote();
        for (int i = 0; i < kLines; ++i) {
            // Each sample covers the whole entry of a line. Setting a box's text does not move the
            // focus, so each box is left explicitly, the issue code before the copies, and then
            // Add is clicked.
            ours.push_back(ms([&] {
                w.text1(press::box::IssueCode)->setText(QString::fromStdString(issueCode(i)));
                leave(w.text1(press::box::IssueCode));
                w.text1(press::box::Copies)->setText("3");
                leave(w.text1(press::box::Copies));
                w.command(press::button::Add)->click();
            }));
        }
        // Row 300 must carry the number 300 and no message may have appeared; otherwise the
        // timings would describe lines that were not added.
        if (w.cell(kLines, press::col::Number) != std::to_string(kLines) || !messages.shown.empty()) {
            std::fprintf(stderr, "keying failed: %s\n", messages.shown.empty() ? "" : messages.last().text.c_str());
            return 1;
        }
    }

    // The same statements, bare, on a second note.
    std::vector<double> bare;
    {
        auto conn = Database::open(file);
        // The handle still belongs to conn, so the statements prepared on it are finalized before
        // the block ends and conn closes.
        sqlite3* db = conn->handle();
        // The literals in the last insert match the window's case: 12 in stock, 3 returned, 9
        // left.
        const char* sql[] = {
            "SELECT AA FROM Eidos WHERE Kvdikos_ekdoshs = ? LIMIT 1",
            "SELECT Kvdikos, Perigrafh, Kvdikos_ekdoshs, Perigrafh_teyxoys, timh_pvlhshs, teyxos FROM Eidos WHERE AA = ?",
            "SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? LIMIT 1",
            "UPDATE Eidos SET AA_katasthmatos = 1, Exei_epistraffei = -1 WHERE AA = ?",
            "UPDATE aa_auto SET Eidh_parastatikoy = Eidh_parastatikoy + 1 RETURNING Eidh_parastatikoy",
            "INSERT INTO Eidh_parastatikoy (AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy, Fuora,"
            " HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES (?, 1, ?, ?, 12, 9, '2024-05-04 00:00:00', 3)",
        };
        std::vector<sqlite3_stmt*> st;
        for (const char* s : sql) {
            sqlite3_stmt* p = nullptr;
            // The persistent flag tells SQLite that the statement will be kept and run many times,
            // here once per line.
            if (sqlite3_prepare_v3(db, s, -1, SQLITE_PREPARE_PERSISTENT, &p, nullptr) != SQLITE_OK)
                fail("prepare", db);
            st.push_back(p);
        }
        // The issues are the ones the window has just marked; the lookup does not filter on the
        // mark, so they are found again. Using note + 1 keeps these lines off the note printed
        // below.
        for (int i = 0; i < kLines; ++i)
            bare.push_back(bareLine(db, st, i, note + 1));
        for (sqlite3_stmt* p : st)
            sqlite3_finalize(p);
    }
    const double p95 = percentile(ours, 0.95), bareP95 = percentile(bare, 0.95);
    // A missed target is only reported in the text; it does not change the exit code.
    std::printf("key one return line (of %d): ours median %.2f ms, p95 %.2f ms; bare median %.3f ms, p95 %.3f ms;"
                " p95 ratio %.1f (target p95 <= 30 ms: %s)\n",
                kLines, median(ours), p95, median(bare), bareP95, p95 / bareP95, p95 <= 30 ? "met" : "MISSED");

    // The note of 300 lines laid out and printed to PDF.
    const fs::path pdf = root / "note.pdf";
    int pages = 0;
    // Covers building the window, the layout and writing the PDF together.
    const double printMs = ms([&] {
        auto w = press::MakeReturnNoteWindow({"ΑΡΓΟΣ", "57", "03/05/2024", note}, nullptr, context, messages, nullptr);
        // The cast gives null if the window holds another kind of preview, which is treated like a
        // failed print.
        auto* preview = dynamic_cast<PagePreview*>(&w->Tg());
        if (!preview || !preview->printToPdf(pdf)) {
            std::fprintf(stderr, "printing failed\n");
            std::exit(1);
        }
        // Taken inside the timed block because the preview goes away with the window at its end.
        pages = preview->PageCount();
    });
    std::printf("return note of %d lines laid out and printed to PDF: %.0f ms, %d pages, %ju bytes (target <= 1000 ms:"
                " %s)\n",
                kLines, printMs, pages, uintmax_t(fs::file_size(pdf)), printMs <= 1000 ? "met" : "MISSED");
    // By now the windows and connections were closed at the ends of their blocks, and the PDF's
    // size has been read.
    fs::remove_all(root);
    return 0;
}
