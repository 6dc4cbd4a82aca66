/*
 * Makes stores in a temporary program folder and works out what a new period's store must hold. A
 * store is created with its schema, number and name and can then be filled; expectNewPeriod()
 * reads source and result table by table, applies the period's changes to the source's rows and
 * expects the result to equal them. Snapshots of the folder, by size and hash of its files, let a
 * test show that a step changed nothing. The helpers keep no connection open: each closes its own
 * before it returns.
 */
#include "tests/newcompany/NewCompanyFixture.h"

#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/StoreBuilder.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace kiostra::test {

namespace fs = std::filesystem;

namespace {

using Row = std::map<std::string, std::string>;

// Rows come in rowid order, so a comparison also sees a changed order. NULL becomes "<null>" to
// keep it apart from an empty text.
std::vector<Row> rows(Database& db, const std::string& table)
{
    std::vector<Row> out;
    Statement st = db.prepare("SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid");
    while (st.step()) {
        Row r;
        for (int i = 0; i < st.columnCount(); ++i)
            r[st.columnName(i)] = st.column(i).isNull() ? "<null>" : st.column(i).toText();
        out.push_back(std::move(r));
    }
    return out;
}

const std::set<std::string> kMovements = {"Ajies_timologioy", "Eidh_parastatikoy", "Eidh_timologioy",
                                          "Parastatiko_paralabhs", "Timologio"};

} // namespace

fs::path NewCompanyTest::makeStore(const std::string& code, const std::string& name)
{
    const fs::path path = folder() / (code + ".mdb");
    auto db = Database::open(path, Database::OpenMode::Create);
    CreateStoreSchema(*db);
    db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?, Onomasia_katasthmatos = ?", {code, name});
    return path;
}

void NewCompanyTest::fillStore(const fs::path& store)
{
    auto db = Database::open(store);
    {
        // What a shop keeps through a period: items bought (their catalogue rows and purchases),
        // a press item received, stock watched and stock below zero, and a till to sell on.
        StoreBuilder shop(*db);
        const int64_t supplier = shop.supplier("ΧΟΝΔΡΙΚΗ", "099999999");
        shop.category("ΡΟΦΗΜΑΤΑ");
        shop.department(1, "ΓΕΝΙΚΟ", 3);
        PurchaseLine bought;
        bought.category = "ΡΟΦΗΜΑΤΑ";
        bought.supplier = supplier;
        bought.date = QDate(2026, 3, 1);
        bought.code = "A1";
        bought.description = "Καφές";
        bought.retailPrice = 4;
        bought.unitValue = 2.5;
        bought.pieces = 7;
        bought.watchedMinimum = 3;
        shop.purchase(bought);
        bought.code = "B2";
        bought.description = "Τσάι";
        bought.retailPrice = 2;
        bought.unitValue = 1;
        bought.pieces = 1;
        // B2 reuses the line of A1 with other values; without the reset it would keep A1's minimum
        // of 3, and no item would be bought unwatched.
        bought.watchedMinimum.reset();
        shop.purchase(bought);
        shop.changeStock("B2", -2);
        const int64_t publisher = shop.publisher("ΑΡΓΟΣ");
        shop.publication("1234", "Εφημερίδα", 1.5, "12345");
        shop.pressDepartment(7);
        PressReceiptLine paper{"1234-05032005-1", "ΦΥΛΛΟ 1", 1.5, 40};
        paper.watchedMinimum = 5;
        shop.pressReceipt({publisher, QDate(2026, 5, 5), "1", {paper}});
        shop.tillSettings(shop.documentType("ΑΠΟΔΕΙΞΗ", "Α", DocumentKind::Sale),
                          shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000"));
    }
    Transaction tx(*db);
    // A row or more in every table, past the rows above, whatever a table holds.
    for (const TableDef& t : StoreTables()) {
        // These two get no extra rows; they are given their values with UPDATE further down.
        if (t.name == "taytothta" || t.name == "aa_auto")
            continue;
        for (int aa = 901; aa <= 902; ++aa) {
            if (db->fieldExists(t.name, "AA"))
                db->execute("INSERT INTO " + quoteIdentifier(t.name) + " (AA) VALUES (?)", {aa});
            else
                db->execute("INSERT INTO " + quoteIdentifier(t.name) + " DEFAULT VALUES");
        }
    }
    // A catalogue row without a date, as an older version left some.
    db->execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy) VALUES"
                " (0, 14, 'C3', 'Χωρίς ημερομηνία', NULL)");
    // Values of their own, so that a counter reset or lost in the new store shows in the
    // comparison.
    db->execute("UPDATE aa_auto SET AA_sbhmeno = 17");
    db->execute("UPDATE taytothta SET Promhueia = 10, DeltioEpistrofhs = 4");
    tx.commit();
}

fs::path NewCompanyTest::storeWithOtherNames()
{
    const fs::path store = makeStore("0001", "ΑΘΗΝΑ");
    fillStore(store);
    {
        auto db = Database::open(store, Database::OpenMode::Peek); // leaves no log beside it
        db->backupInto(folder() / "0001 - Copy.mdb");
        db->backupInto(folder() / "0001.MDB");
    }
    // The target is relative, so it is looked up in the folder that holds the link.
    fs::create_symlink("0001.mdb", folder() / "0002.mdb");
    fs::create_hard_link(store, folder() / "0003.mdb");
    writeFile("0005.mdb", "damaged bytes, no database");
    return store;
}

void NewCompanyTest::writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(folder() / name, std::ios::binary) << bytes;
}

// A missing file reads as an empty text, just as an empty file does.
std::string NewCompanyTest::readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Top level only: a folder counts as "<dir>", so a change inside one does not show.
NewCompanyTest::Snapshot NewCompanyTest::snapshot() const
{
    Snapshot s;
    for (const auto& e : fs::directory_iterator(folder()))
        s[e.path().filename().string()] = e.is_directory() ? std::string("<dir>")
                                                           : std::to_string(fs::file_size(e.path())) + " bytes, hash " +
                std::to_string(std::hash<std::string>{}(readFile(e.path())));
    return s;
}

NewCompanyTest::Snapshot NewCompanyTest::withoutReaderFiles(Snapshot s)
{
    for (auto it = s.begin(); it != s.end();) {
        const std::string& name = it->first;
        const bool side = name.ends_with(".mdb-wal") || name.ends_with(".mdb-shm");
        // A log with bytes in it may hold changes that are not yet in the store file, and dropping
        // it would hide them. The text is matched from its start, so "0 bytes, hash ..." passes
        // while "10 bytes, ..." and "4096 bytes, ..." fail.
        if (side && name.ends_with("-wal")) {
            EXPECT_EQ(it->second.rfind("0 bytes", 0), 0u) << name << " holds changes";
        }
        it = side ? s.erase(it) : std::next(it);
    }
    return s;
}

int NewCompanyTest::scratchFolders() const
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder()))
        n += e.path().filename().string().rfind(".brelvo-", 0) == 0;
    return n;
}

void NewCompanyTest::expectNewPeriod(const fs::path& source, const fs::path& made, const std::string& number,
                                     const std::string& name, bool zeroed)
{
    auto from = Database::open(source, Database::OpenMode::ReadOnly);
    auto to = Database::open(made, Database::OpenMode::ReadOnly);
    EXPECT_EQ(to->scalar("PRAGMA integrity_check")->toText(), "ok");
    for (const TableDef& t : StoreTables()) {
        SCOPED_TRACE(t.name);
        std::vector<Row> expected = rows(*from, t.name);
        const std::vector<Row> actual = rows(*to, t.name);
        if (kMovements.count(t.name)) {
            // Guards the comparison: with an empty source table, an empty result would prove
            // nothing.
            EXPECT_FALSE(expected.empty()) << "the fixture should fill it";
            expected.clear();
        } else if (t.name == "Eidos") {
            // Catalogue rows are expected to stay if undated or dated 1800-01-01; one dated
            // 2026-03-01 goes.
            std::erase_if(expected, [](const Row& r) {
                const std::string& date = r.at("Hmeromhnia_Deltioy");
                return date != "1800-01-01 00:00:00" && date != "<null>";
            });
            // Pins the count, so that a change in the fixture's data or in this filter does not
            // pass unseen.
            EXPECT_EQ(expected.size(), 5u);
        } else if (t.name == "Posothta_eidvn" && zeroed) {
            // Only for zeroed stock; otherwise the rows must match the source as they are.
            for (Row& r : expected) {
                r["synolo_posothtas"] = "0";
                r["Na_exei_elaxisth_posothta"] = "0";
            }
        } else if (t.name == "taytothta") {
            // at(0) throws on an empty table, which fails the test instead of passing it.
            expected.at(0)["ariummos_katasthmatos"] = number;
            expected.at(0)["Onomasia_katasthmatos"] = name;
        }
        EXPECT_EQ(actual, expected);
    }
}

} // namespace kiostra::test
