// The purchase insert through the items window's logic against the bare statements of the
// same transaction, on the generated store (50,000 items, 20,000 purchase rows); and the
// catalogue search for a two-character prefix. Prints the measured figures and ratios.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "items/ItemsCatalogue.h"
#include "items/PurchaseOperations.h"
#include "platform/Messages.h"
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

constexpr int kInserts = 300;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

items::PurchaseForm entry(int i)
{
    items::PurchaseForm f;
    f.box[2] = "N" + std::to_string(100000 + i);
    f.box[4] = "ΝΕΟ ΕΙΔΟΣ " + std::to_string(i);
    f.box[5] = "0";
    f.box[6] = "3";
    f.box[7] = "5";
    f.box[8] = std::to_string(900000 + i / 10);
    f.box[9] = "13/12/2026";
    f.box[13] = "0";
    f.box[15] = "10";
    f.box[16] = "77" + std::to_string(100000 + i);
    f.box[17] = "9";
    f.box[18] = "2";
    f.box[19] = "0";
    f.box[20] = "0";
    f.vatLabel = "1,8";
    f.vatPosition = 3;   // 18 %: department 3 carries VAT code 3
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
    const std::string code = "M" + std::to_string(100000 + i);
    const std::string number = std::to_string(800000 + i / 10);
    Transaction tx(db);
    auto next = [&](const char* c) {
        db.execute(std::string("UPDATE aa_auto SET ") + c + " = " + c + " + 1");
        return db.scalar(std::string("SELECT ") + c + " FROM aa_auto")->toInt64();
    };
    const char* insertEidos =
        "INSERT INTO Eidos (AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia, timh_pvlhshs,"
        " posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos, Perigrafh_teyxoys,"
        " Exei_epistraffei, EinaiTyposOrZentara, Yposynolo, Ajia_ana_temaxio, aa_promhueyth, Pedio25, AjiaFPA,"
        " PosostoKerdoys, PosostoEkptvshs, Ajia_deltioy, AjiaEkptvshs, KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode)"
        " VALUES (?, 1, ?, '', ?, 3, 0, 3, 5, ?, ?, 3, '', '0', 0, 0, 10, 1.69, 1, 0, 1.8, 0, 0, 2, 0, 'ΚΑΤΗΓΟΡΙΑ 1',"
        " '9', ?)";
    const std::string name = "ΝΕΟ ΕΙΔΟΣ " + std::to_string(i);
    const std::string barcode = "66" + std::to_string(100000 + i);
    db.execute("SELECT 1 FROM Eidos WHERE barcode = ? LIMIT 1", {barcode});
    db.execute("SELECT 1 FROM Eidos WHERE Kvdikos = ? LIMIT 1", {barcode});
    db.execute("SELECT 1 FROM Eidos WHERE Perigrafh = ? LIMIT 1", {name});
    db.execute(insertEidos, {next("eidos"), code, name, number, "1800-01-01 00:00:00", barcode});
    const int64_t purchase = next("eidos");
    db.execute(insertEidos, {purchase, code, name, number, "2026-12-13 00:00:00", barcode});
    db.execute("UPDATE Eidos SET AA_katasthmatos = 1, promhueia = 0, timh_pvlhshs = 3, fpa = 3,"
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

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    CurrentStoreCode = 1;
    CurrentMinuteStamp = ComputeMinuteStamp();
    MaySeeHiddenKeys = true;
    ScriptedMessages messages;
    Messages::setInstance(&messages);

    // Warm both paths once.
    items::PriceWork work;
    {
        auto f = entry(-1);
        if (items::InsertPurchase(*db, f, work, messages) != Outcome::Done) {
            std::printf("insert failed: %s\n", messages.shown.empty() ? "?" : messages.last().text.c_str());
            return 1;
        }
        bareInsert(*db, -1);
    }
    std::vector<double> logic, bare;
    for (int i = 0; i < kInserts; ++i) {
        auto f = entry(i);
        auto a = Clock::now();
        if (items::InsertPurchase(*db, f, work, messages) != Outcome::Done) {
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

    struct Prefix {
        const char* code;
        const char* description;
        const char* what;
    };
    for (const Prefix& p : {Prefix{"E0", "", "code prefix \"E0\" (every item)"},
                            Prefix{"", "ΕΙ", "description prefix \"ΕΙ\" (every item)"},
                            Prefix{"E004", "", "code prefix \"E004\""}}) {
        std::vector<double> times;
        size_t found = 0;
        for (int k = 0; k < 15; ++k) {
            auto a = Clock::now();
            found = items::SearchCatalogue(*db, p.code, p.description).size();
            times.push_back(ms(Clock::now() - a));
        }
        std::printf("catalogue search, %s: %zu rows, median %.1f ms (target <= 50 ms)\n", p.what, found,
                    medianMs(times));
        // The query alone, for where the time goes.
        std::vector<double> query;
        for (int k = 0; k < 5; ++k) {
            auto a = Clock::now();
            auto st = db->prepare(
                "SELECT e.Kvdikos, e.barcode, e.Perigrafh FROM Eidos e JOIN Promhueytes p ON p.AA = e.aa_promhueyth"
                " WHERE e.Hmeromhnia_Deltioy = '1800-01-01 00:00:00' AND e.einaiDiagrameno = 0"
                " AND e.EinaiTyposOrZentara = 0 AND EXISTS (SELECT 1 FROM Posothta_eidvn s"
                " WHERE s.Kvdikos_eidoys = e.Kvdikos) AND (e.barcode LIKE ? ESCAPE '\\' OR e.Kvdikos LIKE ?"
                " ESCAPE '\\') AND e.Perigrafh LIKE ? ESCAPE '\\'");
            st.bindAll({std::string(p.code) + "%", std::string(p.code) + "%", std::string(p.description) + "%"});
            while (st.step()) {}
            query.push_back(ms(Clock::now() - a));
        }
        std::printf("  of which the query alone: %.1f ms\n", medianMs(query));
    }
    Messages::setInstance(nullptr);
    db.reset();
    fs::remove_all(dir);
    return 0;
}
