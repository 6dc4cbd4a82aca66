// The purchase insert through the items window's logic against the bare statements of the
// same transaction, on the generated store (50,000 items, 20,000 purchase rows); and the
// catalogue search for a two-character prefix. Prints the measured figures and ratios.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "common/PagedListModel.h"
#include "database/SchemaUpgrade.h"
#include "items/ItemsCatalogue.h"
#include "items/PurchaseOperations.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreGenerator.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace kiostra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Measures purchase inserts and catalogue searches of the items code on a large generated store,
// each next to plain SQL doing comparable work. Insert pairs alternate between the two paths on
// one database, with codes that differ so that they do not meet, and medians are reported. The
// searches run on that store and again on one built in an old layout and upgraded. Last comes the
// search repeated after each of a few more saves. Each store must be generated and prepared before
// it is measured.
constexpr int kInserts = 300;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Builds the form of a new item that differs by i only in code, description, barcode and document
// number. The integer division gives ten consecutive lines one document: i = 20 to 29 all get
// 900002. The amounts agree with each other: 5 pieces at 2 make the line value 10.
items::PurchaseForm entry(int i)
{
    items::PurchaseForm f;
    f.box[items::box::Code] = "N" + std::to_string(100000 + i);
    f.box[items::box::Description] = "ΝΕΟ ΕΙΔΟΣ " + std::to_string(i);
    f.box[items::box::DiscountValue] = "0";
    f.box[items::box::RetailPrice] = "3";
    f.box[items::box::Pieces] = "5";
    f.box[items::box::DocumentNumber] = std::to_string(900000 + i / 10);
    f.box[items::box::DocumentDate] = "13/12/2026";
    f.box[items::box::Minimum] = "0";
    f.box[items::box::LineValue] = "10";
    f.box[items::box::Barcode] = "77" + std::to_string(100000 + i);
    f.box[items::box::NetworkBarcode] = "9";
    f.box[items::box::UnitValue] = "2";
    f.box[items::box::DiscountPercent] = "0";
    f.box[items::box::ProfitPercent] = "0";
    f.vatLabel = "1,8";
    f.vatPosition = 3; // 18 %: department 3 carries VAT code 3
    f.department = 3;
    f.supplier = 1;
    f.supplierName = "ΠΡΟΜΗΘΕΥΤΗΣ";
    f.category = "ΚΑΤΗΓΟΡΙΑ 1";
    return f;
}

// The same rows written by hand-made statements: three counter draws, catalogue row, purchase
// row, catalogue refresh, stock row, totals row found or made.
void bareInsert(Database& db, int i)
{
    // The prefix M, the barcode prefix 66 and documents from 800000 keep these rows apart from
    // those of entry, which use N, 77 and 900000.
    const std::string code = "M" + std::to_string(100000 + i);
    const std::string number = std::to_string(800000 + i / 10);
    Transaction tx(db);
    // Raises the counter first and then reads it back, inside the open transaction, so the new
    // number and the row that uses it are committed together. The column name is joined into the
    // text because SQL parameters can stand only for values.
    auto next = [&](const char* c) {
        db.execute(std::string("UPDATE aa_auto SET ") + c + " = " + c + " + 1");
        return db.scalar(std::string("SELECT ") + c + " FROM aa_auto")->toInt64();
    };
    // Run twice with six parameters: number, code, description, document, date and barcode. The
    // catalogue row carries the date 1800-01-01 and the purchase row the real one; the other
    // columns are the same in both.
    const char* insertEidos =
        "INSERT INTO Eidos (AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia, timh_pvlhshs,"
        " posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos, Perigrafh_teyxoys,"
        " Exei_epistraffei, EinaiTyposOrZentara, Yposynolo, Ajia_ana_temaxio, aa_promhueyth, Pedio25, AjiaFPA,"
        " PosostoKerdoys, PosostoEkptvshs, Ajia_deltioy, AjiaEkptvshs, KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode)"
        " VALUES (?, 1, ?, '', ?, 3, 0, 3, 5, ?, ?, 3, '', '0', 0, 0, 10, 1.69, 1, 0, 1.8, 0, 0, 2, 0, 'ΚΑΤΗΓΟΡΙΑ 1',"
        " '9', ?)";
    const std::string name = "ΝΕΟ ΕΙΔΟΣ " + std::to_string(i);
    const std::string barcode = "66" + std::to_string(100000 + i);
    // The results of these three lookups are not used; they only add their cost to the measured
    // time. The second one searches for the barcode text among the item codes.
    db.execute("SELECT 1 FROM Eidos WHERE barcode = ? LIMIT 1", {barcode});
    db.execute("SELECT 1 FROM Eidos WHERE Kvdikos = ? LIMIT 1", {barcode});
    db.execute("SELECT 1 FROM Eidos WHERE Perigrafh = ? LIMIT 1", {name});
    db.execute(insertEidos, {next("eidos"), code, name, number, "1800-01-01 00:00:00", barcode});
    // Kept in a variable because the stock row below refers to the purchase row by this number.
    const int64_t purchase = next("eidos");
    db.execute(insertEidos, {purchase, code, name, number, "2026-12-13 00:00:00", barcode});
    // The subquery picks one rowid by code and catalogue date, so the purchase row with the same
    // code is left alone. INDEXED BY makes SQLite refuse the statement if that index is missing or
    // cannot be used, instead of quietly scanning the table.
    db.execute(
        "UPDATE Eidos SET AA_katasthmatos = 1, promhueia = 0, timh_pvlhshs = 3, fpa = 3,"
        " Kathgoria_tameiakhs = 3, Ajia_ana_temaxio = 1.69, aa_promhueyth = 1, PosostoKerdoys = 0,"
        " PosostoEkptvshs = 0, Ajia_deltioy = 2, AjiaEkptvshs = 0"
        " WHERE rowid = (SELECT rowid FROM Eidos INDEXED BY Eidos_kvdikos WHERE Kvdikos = ? AND Hmeromhnia_Deltioy = ? LIMIT 1)",
        {code, "1800-01-01 00:00:00"});
    db.execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas,"
               " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (?, ?, 1, ?, 5, 0, 0)",
               {next("posothta_eidvn"), purchase, code});
    auto row = db.scalar("SELECT rowid FROM Ajies_timologioy WHERE einaiDiagrameno = 0 AND Hmeromhnia = ?"
                         " AND Ariumos = ? AND Prohmueyths = 1 LIMIT 1",
                         {"2026-12-13 00:00:00", std::stoi(number)});
    // An existing totals row grows by this line's amounts: value 10, VAT 1.8 (18 % of 10) and 5
    // pieces. Otherwise a new row starts with the same amounts and takes a fourth counter number.
    if (row)
        db.execute("UPDATE Ajies_timologioy SET AA_katasthmatos = 1, Synolo = Synolo + 10, FPA = FPA + 1.8,"
                   " Posothta = Posothta + 5 WHERE rowid = ?",
                   {row->toInt64()});
    else
        db.execute("INSERT INTO Ajies_timologioy (AA, AA_katasthmatos, Hmeromhnia, Ariumos, Prohmueyths, Synolo, FPA,"
                   " Posothta) VALUES (?, 1, ?, ?, 1, 10, 1.8, 5)",
                   {next("AA_sbhmeno"), "2026-12-13 00:00:00", std::stoi(number)});
    tx.commit();
}

// Takes a copy, so the caller's list keeps its order. With an even count it returns the upper of
// the two middle values: 300 runs give the element at index 150. The list must not be empty.
double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The list as the items window shows it after a search: the query and its first page of texts.
int firstPage(Database& db, const std::string& code, const std::string& description)
{
    PagedListModel model(nullptr);
    // One variable serves all the rows, and the callback holds it by reference, so rows can be
    // fetched only while this function is running.
    std::optional<items::CatalogueEntry> previous;
    const items::CatalogueQuery q = items::CatalogueSearchQuery(db, code, description);
    model.setQuery(db, q.sql, q.params, [&previous](Statement& st) -> std::optional<PagedListModel::Row> {
        auto e = items::ReadCatalogueRow(st, previous);
        if (!e)
            return std::nullopt;
        return PagedListModel::Row{QString::fromStdString(e->text), QString::fromStdString(e->code)};
    });
    return model.rowCount();
}

// The same first page read by the bare statement, without the list.
int barePage(Database& db, const std::string& code, const std::string& description)
{
    // The query is built here as well, so its cost is on both sides of the ratio.
    const items::CatalogueQuery q = items::CatalogueSearchQuery(db, code, description);
    Statement st = db.prepare(q.sql);
    st.bindAll(q.params);
    int n = 0;
    // The count is tested before the step, so no row beyond the page is fetched.
    while (n < PagedListModel::kDefaultPage && st.step()) {
        st.column(0);
        ++n;
    }
    return n;
}

// Searches for each prefix 15 times both ways and prints the two medians with their ratio. Each
// prefix fills either the code or the description and leaves the other empty; barcode digits go in
// as the code.
void searchBench(Database& db, const char* what)
{
    struct Prefix {
        const char* code;
        const char* description;
        const char* label;
    };
    std::printf("catalogue search, first page shown (%s):\n", what);
    for (const Prefix& p : {Prefix{"E0", "", "code \"E0\" (all 50,000)"}, Prefix{"E004", "", "code \"E004\" (10,000)"},
                            Prefix{"E0041", "", "code \"E0041\" (1,000)"}, Prefix{"", "ΕΙ", "description \"ΕΙ\" (all)"},
                            Prefix{"520000000", "", "barcode \"520000000\" (10,000)"},
                            Prefix{"52000000012", "", "barcode \"52000000012\" (10)"}}) {
        std::vector<double> shown, bare;
        int rows = 0;
        // The two ways alternate within each pass, so a busy spell of the machine tends to fall on
        // both. Fifteen passes give a true middle value, at index 7.
        for (int k = 0; k < 15; ++k) {
            auto a = Clock::now();
            rows = firstPage(db, p.code, p.description);
            auto b = Clock::now();
            barePage(db, p.code, p.description);
            shown.push_back(ms(b - a));
            bare.push_back(ms(Clock::now() - b));
        }
        const double s1 = medianMs(shown), b1 = medianMs(bare);
        std::printf("  %-28s %3d rows: %.2f ms, bare first page %.2f ms, ratio %.2fx (targets <= 50 ms, <= 3x)\n",
                    p.label, rows, s1, b1, s1 / b1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The process number in the name keeps runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("bench_items_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "0001.mdb";
    WriteStoreTemplate(file);
    auto db = Database::open(file);
    std::printf("generating the store (DesignSizes) ...\n");
    const auto t0 = Clock::now();
    test::GenerateStore(*db, test::DesignSizes(), 7);
    // Catalogue rows name their supplier so that the search's join finds them.
    db->execute("UPDATE Eidos SET aa_promhueyth = 1 + AA % 60 WHERE Hmeromhnia_Deltioy = '1800-01-01 00:00:00'");
    std::printf("  %.1f s\n", ms(Clock::now() - t0) / 1000);

    items::PrepareItemsConnection(*db);
    const int32_t storeCode = 1;
    CurrentMinuteStamp = ComputeMinuteStamp();
    UserRights rights;
    rights.maySeeHiddenKeys = true;
    ScriptedMessages messages;

    // Warm both paths once.
    items::PriceWork work;
    {
        // Using -1 gives code N99999, outside the timed range 0 to 299. Its document is still
        // 900000, because -1 / 10 is 0 in integer division.
        auto f = entry(-1);
        if (items::InsertPurchase(*db, storeCode, rights, false, f, work, messages) != Outcome::Done) {
            std::printf("insert failed: %s\n", messages.shown.empty() ? "?" : messages.last().text.c_str());
            return 1;
        }
        bareInsert(*db, -1);
    }
    std::vector<double> logic, bare;
    for (int i = 0; i < kInserts; ++i) {
        // The form is filled before the clock starts, so only the insert is timed. The work
        // object, in contrast, is shared by all the inserts.
        auto f = entry(i);
        auto a = Clock::now();
        if (items::InsertPurchase(*db, storeCode, rights, false, f, work, messages) != Outcome::Done) {
            std::printf("insert %d failed: %s\n", i, messages.last().text.c_str());
            return 1;
        }
        auto b = Clock::now();
        bareInsert(*db, i);
        auto c = Clock::now();
        logic.push_back(ms(b - a));
        bare.push_back(ms(c - b));
    }
    const double l = medianMs(logic), r = medianMs(bare);
    std::printf("purchase insert (new code, %d runs, median): logic %.3f ms, bare statements %.3f ms, ratio %.2fx"
                " (target <= 2x)\n",
                kInserts, l, r, l / r);

    searchBench(*db, "template store");

    // A store made before the search indexes existed (version 1 layout, upgraded when opened).
    {
        const fs::path old = dir / "0002.mdb";
        {
            // The inner block closes the new store, so that it is opened again below as an
            // existing file and then upgraded.
            auto odb = Database::open(old, Database::OpenMode::Create);
            test::CreateStoreAtVersion(*odb, StoreTables(), StoreViews(), 1);
            test::GenerateStore(*odb, test::DesignSizes(), 7);
            // Spreads the catalogue rows over suppliers 1 to 60, as in the first store: AA 60 gets
            // 1 and AA 119 gets 60.
            odb->execute(
                "UPDATE Eidos SET aa_promhueyth = 1 + AA % 60 WHERE Hmeromhnia_Deltioy = '1800-01-01 00:00:00'");
            // Removed so that the store goes into the upgrade without this index.
            odb->execute("DROP INDEX Eidos_Kvdikos_seira");
        }
        auto odb = Database::open(old);
        // The upgrade has to succeed before the connection is prepared and searched; otherwise the
        // figures would not describe an upgraded store.
        if (!UpgradeSchema(*odb, messages).ok()) {
            std::printf("upgrade failed\n");
            return 1;
        }
        items::PrepareItemsConnection(*odb);
        searchBench(*odb, "store upgraded from version 1");
    }

    // The refresh after saving a purchase line: the first page of a broad search again.
    {
        std::vector<double> saves, refreshes;
        for (int i = 0; i < 20; ++i) {
            // Starting at 1000 keeps these codes, N101000 to N101019, clear of the 300 already
            // inserted.
            auto f = entry(1000 + i);
            auto a = Clock::now();
            items::InsertPurchase(*db, storeCode, rights, false, f, work, messages);
            auto b = Clock::now();
            firstPage(*db, "E0", "");
            // The clock is read here before anything is stored for the save, so the bookkeeping is
            // not part of the refresh time.
            refreshes.push_back(ms(Clock::now() - b));
            saves.push_back(ms(b - a));
        }
        std::printf("refresh after saving a purchase line (\"E0\", first page): median %.1f ms (target <= 50 ms);"
                    " the save itself %.2f ms\n",
                    medianMs(refreshes), medianMs(saves));
    }
    // Closes the first store before its folder is deleted; the second one was closed at the end of
    // its block.
    db.reset();
    fs::remove_all(dir);
    // Missed targets do not change the exit code; only a failed insert in the warm-up or the timed
    // loop, or a failed upgrade, returns 1.
    return 0;
}
