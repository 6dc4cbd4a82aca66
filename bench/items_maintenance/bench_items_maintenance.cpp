// Measures the stock rebuild and the item code change on a generated store against the bare
// statements that do the same work, and prints the ratios.
//
//   bench_items_maintenance [lines]   sale lines of the generated store (default 1,000,000)
#include "bench/support/BenchTiming.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "items/CodeChange.h"
#include "items/StockRebuild.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "tests/support/StoreGenerator.h"
#include "tests/support/TempInstall.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::seconds;

// Builds one generated store, puts its stock partly out of line, and times two maintenance
// operations against plain SQL doing comparable work. The stock rebuild runs on the first file and
// bareRebuild on a copy taken beforehand, so both start from the same rows. The code change and
// its floors share a second copy, where each pass renames the codes the pass before it left.
// stillOutOfLine counts mismatches before and after the rebuild, which shows that the timed call
// did its work. The ratios printed at the end divide the library's time by the bare time.
constexpr const char* kBoughtFrom = "1980-01-01 00:00:00";

// Stock equal to purchases less sales for every code, then a quarter of the items pushed out
// of line, half of them each way.
void arrangeStock(Database& db)
{
    // The first update sets every row to the balance computed from the history, and the second
    // shifts some of them, so their order matters: run the other way round, the shifts would be
    // overwritten.
    Transaction tx(db);
    db.execute(
        "UPDATE Posothta_eidvn SET synolo_posothtas ="
        " IFNULL((SELECT SUM(posothta) FROM Eidos WHERE Eidos.Kvdikos = Posothta_eidvn.Kvdikos_eidoys"
        "   AND Hmeromhnia_Deltioy > '1980-01-01 00:00:00' AND einaiDiagrameno = 0 AND Exei_epistraffei = 0), 0)"
        " - IFNULL((SELECT SUM(l.Posothta) FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy"
        "   JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy WHERE l.Kvdjios = Posothta_eidvn.Kvdikos_eidoys"
        "   AND l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
        "   AND p.Eisagei_sthn_apouhkh = 0), 0)");
    // An AA of 8 gets 3 too many, so purchases less sales less stock is -3 and the correction is a
    // purchase of 3. An AA of 4 gets 2 too few, the difference is 2, and the correction is a sale
    // of 2. Both branches of the rebuild are exercised this way.
    db.execute(
        "UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas + (CASE WHEN AA % 8 = 0 THEN 3 ELSE -2 END)"
        " WHERE AA % 4 = 0");
    tx.commit();
}

// The floor of the rebuild: the same aggregate queries and the same inserts, one transaction.
int64_t bareRebuild(Database& db, const std::string& day, int64_t supplier)
{
    // One purchased code with p, the sum of its counted purchases; the sales and the stock are
    // looked up by code later.
    struct Entry {
        std::string code;
        int64_t p;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, int64_t> sales, stock;
    std::unordered_map<std::string, std::pair<int64_t, int64_t>> catalogue; // rowid, AA
    // Opened before the reads, so the sums, the highest numbers and the inserts all belong to one
    // transaction.
    Transaction tx(db);
    {
        // MAX over the comparison gives 1 as soon as one counted row of the code has
        // EinaiTyposOrZentara zero or null. Codes where it gives 0 are read but not kept.
        Statement s =
            db.prepare("SELECT Kvdikos, SUM(posothta), MAX(IFNULL(EinaiTyposOrZentara, 0) = 0) FROM Eidos"
                       " WHERE Hmeromhnia_Deltioy > ? AND einaiDiagrameno = 0 AND IFNULL(Exei_epistraffei, 0) = 0"
                       " GROUP BY Kvdikos");
        // Dates are text written year first, so comparing them as strings follows the calendar.
        // The catalogue rows dated 1800-01-01 fall before this bound and stay out of the purchase
        // sum.
        s.bind(1, kBoughtFrom);
        while (s.step())
            if (s.column(2).toInt64())
                entries.push_back({s.column(0).toText(), s.column(1).toInt64()});
    }
    {
        // Finds the row that stands for the code itself, apart from its purchases. Its rowid
        // serves later as the template of a purchase correction and its AA goes into a sale line.
        Statement s = db.prepare("SELECT rowid, AA, Kvdikos FROM Eidos WHERE Hmeromhnia_Deltioy = '1800-01-01 00:00:00'"
                                 " AND einaiDiagrameno = 0 AND IFNULL(Exei_epistraffei, 0) = 0"
                                 " AND IFNULL(EinaiTyposOrZentara, 0) = 0 ORDER BY rowid");
        // try_emplace keeps the first row when a code comes twice, so with the ORDER BY the lowest
        // rowid wins.
        while (s.step())
            catalogue.try_emplace(s.column(2).toText(), s.column(0).toInt64(), s.column(1).toInt64());
    }
    {
        Statement s = db.prepare("SELECT l.Kvdjios, SUM(l.Posothta) FROM Eidh_timologioy AS l"
                                 " INNER JOIN Timologio AS t ON t.AA = l.AA_timologioy"
                                 " INNER JOIN Parastatika AS p ON p.AA = t.AA_eisoys_parastatikoy"
                                 " WHERE l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
                                 " AND IFNULL(p.Eisagei_sthn_apouhkh, 0) = 0 GROUP BY l.Kvdjios");
        // The query groups by code, so each code arrives once and plain assignment loses nothing.
        while (s.step())
            sales[s.column(0).toText()] = s.column(1).toInt64();
    }
    {
        Statement s = db.prepare("SELECT Kvdikos_eidoys, synolo_posothtas FROM Posothta_eidvn ORDER BY rowid");
        // Here a code may repeat, and again the row with the lowest rowid is the one kept.
        while (s.step())
            stock.try_emplace(s.column(0).toText(), s.column(1).toInt64());
    }
    // The highest numbers in use are read once and then counted up in memory, which spares a query
    // for each insert. It relies on nobody else adding rows to these tables before the commit.
    int64_t doc = db.scalar("SELECT MAX(AA) FROM Timologio")->toInt64();
    int64_t line = db.scalar("SELECT MAX(AA) FROM Eidh_timologioy")->toInt64();
    int64_t item = db.scalar("SELECT MAX(AA) FROM Eidos")->toInt64();
    Statement addDoc = db.prepare("INSERT INTO Timologio (einaiDiagrameno, AA, AA_katasthmatos, AA_eisoys_parastatikoy,"
                                  " Shra, Ariumos, Hmeromhnia, Vra, AA_pelath, Epvnymia, Isothmia, Xhrhsths)"
                                  " VALUES (0, ?, 1, 1, '0', 0, ?, '09:00', 1, 'Διορθ. κίνηση', 340.75, 'Απογραφή')");
    Statement addLine =
        db.prepare("INSERT INTO Eidh_timologioy (AA_katasthmatos, AA_timologioy, AA, AA_eidoys, Kvdjios,"
                   " MonadaMetrhshs, Posothta) VALUES (1, ?, ?, ?, ?, 'Τεμ', ?)");
    // The new purchase is copied from the catalogue row inside SQLite, so its many columns never
    // pass through C++. Only the number, quantity, date and supplier are replaced; ?1 is used
    // twice, for AA and for Nr_Deltio_Apostolhs.
    Statement addPurchase = db.prepare(
        "INSERT INTO Eidos (einaiDiagrameno, AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia,"
        " timh_pvlhshs, posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos,"
        " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, Pedio19, Yposynolo, Ajia_ana_temaxio, Pedio22,"
        " aa_promhueyth, Pedio24, Pedio25, AjiaFPA, PosostoKerdoys, PosostoEkptvshs, Ajia_deltioy, AjiaEkptvshs,"
        " KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode) SELECT 0, ?1, 1, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa,"
        " promhueia, timh_pvlhshs, ?2, ?1, ?3, Kathgoria_tameiakhs, teyxos, Perigrafh_teyxoys, 0, EinaiTyposOrZentara,"
        " Pedio19, Yposynolo, Ajia_ana_temaxio, Pedio22, ?4, Pedio24, Pedio25, AjiaFPA, PosostoKerdoys,"
        " PosostoEkptvshs, Ajia_deltioy, AjiaEkptvshs, KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode FROM Eidos"
        " WHERE rowid = ?5");
    // Counts corrected codes, not table rows: a sale correction inserts a document and a line but
    // adds one here.
    int64_t written = 0;
    for (const Entry& e : entries) {
        auto s = sales.find(e.code);
        auto q = stock.find(e.code);
        auto c = catalogue.find(e.code);
        // A code needs counted sales, a stock row and a catalogue row to be corrected. One that
        // was bought but never sold is passed over, whatever its stock says.
        if (s == sales.end() || q == stock.end() || c == catalogue.end())
            continue;
        // What the history says should be there, less what the stock row says. With 10 bought, 4
        // sold and 8 in stock this is -2, so the history lacks a purchase of 2.
        const int64_t diff = e.p - s->second - q->second;
        if (diff == 0)
            continue;
        if (diff > 0) {
            // Each sale correction gets a document of its own. The number is raised here and used
            // again unchanged by the line below, so the document has to come first.
            addDoc.bindAll({++doc, day});
            addDoc.execute();
            addLine.bindAll({doc, ++line, c->second.second, e.code, diff});
            addLine.execute();
        } else {
            ++item;
            // The difference is negative in this branch, so its sign is turned to store a positive
            // quantity. The last value is the rowid of the row to copy.
            addPurchase.bindAll({item, -diff, day, supplier, c->second.first});
            addPurchase.execute();
        }
        ++written;
    }
    tx.commit();
    return written;
}

// Codes whose history still disagrees with their stock, among the items the rebuild corrects.
int64_t stillOutOfLine(Database& db)
{
    // The inner joins leave out codes without counted sales or without a stock row, as bareRebuild
    // does, so such codes don't show up as mismatches.
    return db
        .scalar(
            "WITH p AS (SELECT Kvdikos AS k, SUM(posothta) AS n FROM Eidos WHERE Hmeromhnia_Deltioy > '1980-01-01 00:00:00'"
            "   AND einaiDiagrameno = 0 AND Exei_epistraffei = 0 GROUP BY Kvdikos HAVING MAX(EinaiTyposOrZentara = 0)),"
            " s AS (SELECT l.Kvdjios AS k, SUM(l.Posothta) AS n FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy"
            "   JOIN Parastatika x ON x.AA = t.AA_eisoys_parastatikoy WHERE l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0"
            "   AND x.einaiDiagrameno = 0 AND x.Eisagei_sthn_apouhkh = 0 GROUP BY l.Kvdjios)"
            " SELECT count(*) FROM p JOIN s ON s.k = p.k JOIN Posothta_eidvn q ON q.Kvdikos_eidoys = p.k"
            " WHERE p.n - s.n <> q.synolo_posothtas")
        ->toInt64();
}

// Answers message requests at once, so that a question can't hold up a timed call. The using
// declaration keeps the base class's other show overloads visible, which the override would
// otherwise hide.
class YesMessages : public Messages {
public:
    MsgResult show(const MessageRequest& r) override
    {
        return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    using Messages::show;
};

} // namespace

// The order of the sections matters: the copies are taken before anything is corrected, and the
// library's rebuild comes before the bare one, which needs the supplier from its summary.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    test::TempInstall install;
    const fs::path dir = install.programDir();
    const fs::path file = dir / "0001.mdb";
    test::StoreSizes sizes = test::DesignSizes();
    sizes.lines = lines;
    // Multiplying first keeps the integer division exact enough: 1,000,000 lines give 300,000
    // documents, while 3 / 10 on its own would be 0.
    sizes.documents = lines * 3 / 10;
    sizes.purchases = 100000;
    {
        // The inner block closes the database before the file is copied below.
        WriteStoreTemplate(file);
        auto db = Database::open(file);
        const double gen = seconds([&] { test::GenerateStore(*db, sizes, 20261213); });
        arrangeStock(*db);
        std::printf("generated store: %d items, %d purchase rows, %d documents, %d lines (%.1f s)\n", sizes.items,
                    sizes.purchases, sizes.documents, sizes.lines, gen);
        std::printf("items out of line before the rebuild: %lld\n", (long long)stillOutOfLine(*db));
    }
    // Separate copies are needed because the rebuild changes its store. On an already corrected
    // file the bare version would find no differences and time hardly any inserts.
    fs::copy_file(file, dir / "bare.mdb");
    fs::copy_file(file, dir / "codes.mdb");
    CurrentMinuteStamp = 14016065;
    settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "1");
    settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", "1");
    YesMessages messages;

    // --- Stock rebuild ---------------------------------------------------------------------
    items::StockRebuildSummary sum;
    double rebuild = 0;
    {
        auto db = Database::open(file);
        // The date is given day first here and as a full year-first timestamp to bareRebuild; both
        // mean the same day.
        rebuild = seconds([&] { items::RebuildStockOn(*db, messages, "31/12/2025", &sum); });
        std::printf("rebuild: %d sale and %d purchase corrections, codes still out of line afterwards: %lld\n",
                    sum.saleCorrections, sum.purchaseCorrections, (long long)stillOutOfLine(*db));
    }
    double bare = 0;
    int64_t bareRows = 0;
    {
        auto db = Database::open(dir / "bare.mdb");
        // Passes the supplier reported by the rebuild, so both versions book their purchase
        // corrections under the same one.
        bare = seconds([&] { bareRows = bareRebuild(*db, "2025-12-31 00:00:00", sum.inventorySupplier); });
    }
    std::printf("stock rebuild: %.3f s, bare aggregates + inserts (%lld rows): %.3f s, ratio %.2fx (target <= 3x)\n",
                rebuild, (long long)bareRows, bare, rebuild / bare);

    // --- Code change ------------------------------------------------------------------------
    {
        auto db = Database::open(dir / "codes.mdb");
        constexpr int kChanges = 200;
        std::vector<std::string> codes;
        for (int i = 1; i <= kChanges; ++i) {
            char code[16];
            // Steps of 97 spread the changes over the item range, from E0000097 to E0019400, with
            // no code repeated.
            std::snprintf(code, sizeof code, "E%07d", i * 97);
            codes.push_back(code);
        }
        // The passes form a chain: E0000097 becomes E0000097N here, the first floor turns it back,
        // and the second makes it E0000097M. Reordering or dropping one would leave the next
        // updating codes that don't exist.
        const double ours = seconds([&] {
            for (const std::string& c : codes) {
                items::ChangeItemCode(*db, messages, {c, "x", "x"}, c + "N");
            }
        });
        // The floor as the statements stand: three UPDATEs, each committed on its own.
        auto bareUpdates = [&](const std::string& from, const std::string& to) {
            db->execute("UPDATE Eidos SET Kvdikos = ?, AA_katasthmatos = ? WHERE Kvdikos = ?", {to, 1, from});
            db->execute("UPDATE Eidh_timologioy SET Kvdjios = ?, AA_katasthmatos = ? WHERE Kvdjios = ?", {to, 1, from});
            db->execute("UPDATE Posothta_eidvn SET Kvdikos_eidoys = ?, AA_katasthmatos = ? WHERE Kvdikos_eidoys = ?",
                        {to, 1, from});
        };
        const double floor = seconds([&] {
            for (const std::string& c : codes)
                bareUpdates(c + "N", c);
        });
        // A stricter floor: the same three in one transaction (one commit).
        const double floorOneCommit = seconds([&] {
            for (const std::string& c : codes) {
                Transaction tx(*db);
                // Starts from the original codes, which the previous pass has just restored.
                bareUpdates(c, c + "M");
                tx.commit();
            }
        });
        // What the copy permit flag costs on its own: two durable registry writes a change.
        const double permit = seconds([&] {
            // Repeats the pair once for each change, 400 writes in all, so the total compares
            // directly with the time of the 200 changes.
            for (int i = 0; i < kChanges; ++i) {
                settings::save("Zentara", "Stoixeia", "FileCopyPermit", "0");
                settings::save("Zentara", "Stoixeia", "FileCopyPermit", "1");
            }
        });
        std::printf("code change floors: three autocommitted UPDATEs %.3f s (ratio %.2fx, target <= 2x);"
                    " in one transaction %.3f s (ratio %.2fx); the copy permit flag's two writes alone %.3f s\n",
                    floor, ours / floor, floorOneCommit, ours / floorOneCommit, permit);
        // Confirms that the chain of renames held: a zero would mean the last pass had timed
        // updates that matched no row.
        const int64_t renamed = db->scalar("SELECT count(*) FROM Eidos WHERE Kvdikos LIKE '%M'")->toInt64();
        std::printf("code change: %d changes %.3f s (%.2f ms each); item rows renamed by the last floor pass: %lld\n",
                    kChanges, ours, ours * 1000 / kChanges, (long long)renamed);
    }
    return 0;
}
