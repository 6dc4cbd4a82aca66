// The upgrade ladder on stores of every older version, with rows, interruptions and versions
// it does not know.
#include "database/SchemaUpgrade.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreGenerator.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

namespace kiostra {
namespace {

// Builds store files at chosen versions, runs UpgradeSchema on them and compares the result with a
// store made new by CreateStoreSchema. The fixture turns a file's tables, views, fields and
// indexes into one string, so two layouts agree when their strings do. Tests put rows in before
// the upgrade and read them back after it. ScriptedMessages collects the boxes shown, so a run
// without trouble must leave that list empty. The stores of one test share a temporary program
// folder, so a test that makes several gives each its own file name. The last two tests check the
// row generator without any upgrade.
class UpgradeTest : public ::testing::Test {
protected:
    std::unique_ptr<Database> storeAt(int version, const std::string& name = "0001.mdb")
    {
        auto db = Database::open(install.programDir() / name, Database::OpenMode::Create);
        test::CreateStoreAtVersion(*db, StoreTables(), StoreViews(), version);
        return db;
    }
    // The result is dereferenced unchecked, so taytothta must still hold its row when this is
    // called.
    int version(Database& db) { return db.scalar("SELECT EkdoshBashs FROM taytothta")->toInt(); }
    // Field names of every table, and index names with their uniqueness: what a store's
    // layout is, for comparing an upgraded file with a new one.
    std::string layout(Database& db)
    {
        std::string out;
        // Sorting by lower-case name makes the order of creation irrelevant: a table that a step
        // dropped and made again still lands in the same place in the string.
        Statement tables =
            db.prepare("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY lower(name)");
        while (tables.step()) {
            const std::string t = tables.column(0).toText();
            out += "\n" + t + ":";
            // Fields stay in cid order, so a field that moved to another position counts as a
            // difference. The ifnull is needed because joining a NULL default with || would make
            // the whole field's text NULL.
            Statement cols = db.prepare(
                "SELECT name || ' ' || type || ' ' || ifnull(dflt_value, '-') FROM pragma_table_info(?1) ORDER BY cid");
            cols.bind(1, Value(t));
            while (cols.step())
                out += " " + cols.column(0).toText();
            // "unique" is quoted because it is an SQL keyword. An entry holds only the index name
            // and its uniqueness, such as [name:1]; the key columns are not part of the
            // comparison.
            Statement idx =
                db.prepare("SELECT lower(name) || ':' || \"unique\" FROM pragma_index_list(?1) ORDER BY lower(name)");
            idx.bind(1, Value(t));
            while (idx.step())
                out += " [" + idx.column(0).toText() + "]";
        }
        return out;
    }
    std::string currentLayout()
    {
        // An empty string means not built yet, which cannot be confused with a real layout because
        // each table adds at least its name. The cache lets loops call this repeatedly while
        // fresh.mdb is created once per test.
        if (freshLayout.empty()) {
            auto fresh = Database::open(install.programDir() / "fresh.mdb", Database::OpenMode::Create);
            CreateStoreSchema(*fresh);
            freshLayout = layout(*fresh);
        }
        return freshLayout;
    }

    // The fixture outlives the locals of a test body, so stores opened there are closed before
    // this folder object is destroyed.
    test::TempInstall install;
    ScriptedMessages messages;
    std::string freshLayout;
};

TEST_F(UpgradeTest, EveryOlderVersionEndsInTheCurrentLayout)
{
    const std::string expected = currentLayout();
    // 9 is the current version, so the last round covers a store that is already up to date:
    // startVersion and version are then both 9.
    for (int from = 1; from <= 9; ++from) {
        SCOPED_TRACE(from);
        auto db = storeAt(from, "v" + std::to_string(from) + ".mdb");
        const auto r = UpgradeSchema(*db, messages);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.startVersion, from);
        EXPECT_EQ(r.version, 9);
        EXPECT_EQ(version(*db), 9);
        EXPECT_EQ(layout(*db), expected);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UpgradeTest, IndexesAddedSinceAStoreWasMadeAppearWhenItIsOpened)
{
    // A version 1 store and a current one, both made before the code added its search indexes.
    for (const int from : {1, 9}) {
        SCOPED_TRACE(from);
        auto db = storeAt(from, "old" + std::to_string(from) + ".mdb");
        // Only the indexes go and the version number stays. The store at 9 has no version step
        // left to take, so their return shows that making indexes does not depend on the stored
        // version.
        db->execute("DROP INDEX Eidos_Kvdikos_seira; DROP INDEX Eidos_barcode");
        ASSERT_TRUE(UpgradeSchema(*db, messages).ok());
        EXPECT_EQ(layout(*db), currentLayout());
        EXPECT_EQ(EnsureStoreIndexes(*db), 0) << "nothing left to make";
        // SQLite can take the order from an index on an expression only if the query repeats that
        // expression. Ordering by length first puts '9' before '10'; codes of 15 characters or
        // more share one rank and fall back to text order.
        Statement plan = db->prepare("EXPLAIN QUERY PLAN SELECT Kvdikos FROM Eidos"
                                     " ORDER BY min(length(Kvdikos), 15), Kvdikos");
        ASSERT_TRUE(plan.step());
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail. COVERING means the codes are read
        // from the index alone, without visiting the table.
        EXPECT_NE(plan.column(3).toText().find("USING COVERING INDEX Eidos_Kvdikos_seira"), std::string::npos)
            << plan.column(3).toText();
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UpgradeTest, VersionOneStoreKeepsItsRowsAndGainsTheComputedValues)
{
    auto db = storeAt(1);
    // The four rows differ in what the upgrade must do with ajiaSeEyro: fill a zero, work with a
    // fractional rate, replace a wrong 99, and turn an 8 into NULL where the rate is missing.
    db->execute("INSERT INTO Eidh_timologioy (AA, Posothta, fpa, timh_xvris_fpa, ajiaSeEyro) VALUES"
                " (1, 3, 24, 10, 0), (2, 2, 4.5, 2, 0), (3, 1, 0, 7.25, 99), (4, 5, NULL, 1, 8)");
    db->execute("INSERT INTO Timologio (AA, Synolikh_ajia) VALUES (1, 10), (2, 20)");
    db->execute("INSERT INTO Eidh_parastatikoy (AA, PosothtaEpistrofhs) VALUES (1, 4)");
    db->execute("INSERT INTO Entypa (AA, PerigrafhEidoys, KvdikosSthnArgos, timh, promhueia) VALUES"
                " (1, 'ΚΑΘΗΜΕΡΙΝΗ', '0001', 2, 20), (2, 'ΒΗΜΑ', '0002', 3, 25)");
    db->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (1, '1', 'Α', 200)");

    ASSERT_TRUE(UpgradeSchema(*db, messages).ok());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(version(*db), 9);

    struct Line {
        int aa;
        std::optional<double> value;
    };
    for (const Line& l : {Line{1, 37.2}, Line{2, 4.18}, Line{3, 7.25}, Line{4, std::nullopt}}) {
        auto v = db->scalar("SELECT ajiaSeEyro FROM Eidh_timologioy WHERE AA = ?", {l.aa});
        if (l.value)
            EXPECT_NEAR(v->toDouble(), *l.value, 1e-9) << l.aa;
        else
            EXPECT_TRUE(v->isNull()) << l.aa;
    }
    // Rows older than these two fields must hold the defaults too. A NULL in either would satisfy
    // neither comparison and the count would fall below 2.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Timologio WHERE Ejoflhsh = 0 AND Xhrhsths = ''")->toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT DF FROM Eidh_parastatikoy")->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT PosothtaEpistrofhs FROM Eidh_parastatikoy")->toInt(), 4);
    // `timh` is a real number, at position 7, with the rows and the lookup index kept.
    EXPECT_EQ(db->fieldNames("Entypa")[7], "timh");
    EXPECT_EQ(db->scalar("SELECT typeof(timh) FROM Entypa WHERE AA = 1")->toText(), "real");
    // Joining with || writes a REAL with its decimal point, so the 2 inserted above reads back as
    // 2.0. The string checks values, row count and row order at once.
    EXPECT_EQ(db->scalar("SELECT group_concat(PerigrafhEidoys || '=' || timh || '/' || promhueia, ';') FROM Entypa")
                  ->toText(),
              "ΚΑΘΗΜΕΡΙΝΗ=2.0/20.0;ΒΗΜΑ=3.0/25.0");
    EXPECT_EQ(db->indexColumns(engineIndexName("Entypa", "kvdikosSthnArgos")),
              (std::vector<std::string>{"KvdikosSthnArgos"}));
    // A second deleted department with 200 is accepted now.
    db->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (2, '2', 'Β', 200)");
    EXPECT_EQ(db->fieldNames("Ajies_timologioy")[10], "Posothta");
}

TEST_F(UpgradeTest, TotalsTableFieldTenBecomesPosothtaKeepingItsValues)
{
    auto db = storeAt(7);
    db->execute(
        "INSERT INTO Ajies_timologioy (AA, Ariumos, Synolo, Spare1) VALUES (1, 117, 10.5, 12), (2, 118, 1, NULL)");
    ASSERT_TRUE(UpgradeSchema(*db, messages).ok());
    const auto fields = db->fieldNames("Ajies_timologioy");
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[10], "Posothta");
    // Row 1 carries its 12 over from Spare1 as 12.0. Row 2 must stay NULL: the field's default of
    // 0 is for new rows and may not overwrite an empty value that was already there.
    EXPECT_EQ(
        db->scalar("SELECT group_concat(AA || ':' || Ariumos || ':' || Synolo || ':' || ifnull(Posothta, 'null'), ';')"
                   " FROM Ajies_timologioy")
            ->toText(),
        "1:117:10.5:12.0;2:118:1.0:null");
    db->execute("INSERT INTO Ajies_timologioy (AA) VALUES (3)"); // a new row takes the default 0
    EXPECT_EQ(db->scalar("SELECT Posothta FROM Ajies_timologioy WHERE AA = 3")->toDouble(), 0.0);
    EXPECT_EQ(db->scalar("SELECT einaiDiagrameno FROM Ajies_timologioy WHERE AA = 3")->toInt(), 0);
}

TEST_F(UpgradeTest, StepsMeetingWhatAnEarlierRunMadeGoOn)
{
    // Version 2 whose totals table exists already (3010 skipped).
    auto v2 = storeAt(3, "a.mdb");
    // Lowering only the number leaves a layout that is ahead of its version, so the step meets its
    // own result already in place.
    v2->execute("UPDATE taytothta SET EkdoshBashs = 2");
    // Version 7 whose field 10 is already `Posothta`: nothing to change there.
    auto v7 = storeAt(8, "b.mdb");
    v7->execute("INSERT INTO Ajies_timologioy (AA, Posothta) VALUES (1, 5)");
    v7->execute("UPDATE taytothta SET EkdoshBashs = 7");
    // Version 3 that already has `Xhrhsths` (3191 skipped).
    auto v3 = storeAt(4, "c.mdb");
    v3->execute("UPDATE taytothta SET EkdoshBashs = 3");

    const std::string expected = currentLayout();
    for (Database* db : {v2.get(), v7.get(), v3.get()}) {
        EXPECT_TRUE(UpgradeSchema(*db, messages).ok());
        EXPECT_EQ(version(*db), 9);
        EXPECT_EQ(layout(*db), expected);
    }
    EXPECT_EQ(v7->scalar("SELECT Posothta FROM Ajies_timologioy")->toDouble(), 5.0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UpgradeTest, AnInterruptedStepLeavesThePreviousVersionWholeAndTheNextOpenCompletesIt)
{
    struct Case {
        int from;
        int statement;
    };
    // Each store starts at the very version whose step is made to fail, so no earlier step
    // succeeds first and the version reported must equal c.from.
    for (const Case c : {Case{4, 1}, Case{5, 1}, Case{8, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.from);
        auto db = storeAt(c.from, "i" + std::to_string(c.from) + ".mdb");
        db->execute("INSERT INTO Timologio (AA) VALUES (1)");
        const std::string before = layout(*db);
        // The message list belongs to the fixture and would otherwise carry the box of the
        // previous round into the count of one below.
        messages.shown.clear();

        // The callback receives the version being upgraded and a statement number within that
        // step; throwing from it stands for a database error at that point.
        const auto r = UpgradeSchema(*db, messages, [&c](int from, int statement) {
            if (from == c.from && statement == c.statement)
                throw DbError(dberr::FileInUse, "Permission denied");
        });
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.errorNumber, 70);
        EXPECT_EQ(r.version, c.from);
        EXPECT_EQ(version(*db), c.from);
        EXPECT_EQ(layout(*db), before); // nothing of the step stays, the dropped index included
        // A transaction left open here would still be pending when UpgradeSchema runs again on the
        // same connection below.
        EXPECT_FALSE(db->inTransaction());
        ASSERT_EQ(messages.shown.size(), 1u);
        const auto& box = messages.shown.front();
        EXPECT_EQ(box.text,
                  "Συνέβει λάθος κατά τη μετατροπή της βάσης σε νεώτερη έκδοση. Αριθμός λάθους 70 και "
                  "περιγραφή\rPermission denied\r Τρέχουσα έκδοση " +
                      std::to_string(c.from));
        EXPECT_EQ(box.title, kProgramTitle);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);

        // The second run has no callback, so it starts from the version left behind and goes
        // through to 9. The row inserted before the failure must survive both runs.
        const auto again = UpgradeSchema(*db, messages);
        EXPECT_TRUE(again.ok());
        EXPECT_EQ(version(*db), 9);
        EXPECT_EQ(layout(*db), currentLayout());
        EXPECT_EQ(db->scalar("SELECT count(*) FROM Timologio")->toInt(), 1);
    }
}

TEST_F(UpgradeTest, QueriesOfTheFileOverARebuiltTableStillWork)
{
    // A store may carry saved queries of its own that read a table a step rebuilds.
    auto db = storeAt(6);
    db->execute("CREATE VIEW TimesEntypvn AS SELECT PerigrafhEidoys, timh FROM Entypa WHERE einaiDiagrameno = 0");
    // This view names Spare1, which becomes Posothta between versions 7 and 8, so the upgrade has
    // to finish even when a saved query refers to the old field name.
    db->execute(
        "CREATE VIEW SynolaPromhueytvn AS SELECT Prohmueyths, sum(Spare1) AS s FROM Ajies_timologioy GROUP BY Prohmueyths");
    db->execute("INSERT INTO Entypa (AA, KvdikosSthnArgos, PerigrafhEidoys, timh) VALUES (1, '1', 'Α', 2)");
    ASSERT_TRUE(UpgradeSchema(*db, messages).ok());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(db->scalar("SELECT typeof(timh) || ' ' || timh FROM TimesEntypvn")->toText(), "real 2.0");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Entypa")->toInt(), 1);
}

TEST_F(UpgradeTest, VersionsOutsideTheLadderAreReportedAndLeaveTheFileUntouched)
{
    // The values lie just below and just above the ladder, far above it, and below zero.
    for (int bad : {0, 10, 42, -1}) {
        SCOPED_TRACE(bad);
        messages.shown.clear();
        // Adding 10 keeps the minus sign out of the file name and the names distinct: -1 gives
        // bad9.mdb and 42 gives bad52.mdb.
        auto db = storeAt(1, "bad" + std::to_string(bad + 10) + ".mdb");
        // The computing step would turn this row's ajiaSeEyro into (0 + 5) * 1 = 5, so the 0 read
        // back later shows that it did not run.
        db->execute(
            "INSERT INTO Eidh_timologioy (AA, Posothta, fpa, timh_xvris_fpa, ajiaSeEyro) VALUES (1, 1, 0, 5, 0)");
        db->execute("UPDATE taytothta SET EkdoshBashs = ?", {bad});
        const std::string before = layout(*db);
        const auto r = UpgradeSchema(*db, messages);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.version, bad);
        EXPECT_EQ(version(*db), bad);
        EXPECT_EQ(layout(*db), before);
        EXPECT_EQ(db->scalar("SELECT ajiaSeEyro FROM Eidh_timologioy")->toDouble(), 0.0);
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.shown[0].text;
        // rfind with position 0 can match only at the start, so this is a prefix test. The error
        // number and description that follow are left open, and the end of the text is compared
        // separately.
        EXPECT_EQ(text.rfind("Συνέβει λάθος κατά τη μετατροπή της βάσης σε νεώτερη έκδοση. Αριθμός λάθους ", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - (std::string(" Τρέχουσα έκδοση ") + std::to_string(bad)).size()),
                  " Τρέχουσα έκδοση " + std::to_string(bad));
    }
}

TEST_F(UpgradeTest, AnEmptyVersionCountsAsCurrentAndAMissingRowReachesTheCaller)
{
    auto db = storeAt(1);
    db->execute("UPDATE taytothta SET EkdoshBashs = NULL");
    const std::string before = layout(*db);
    // The file still has the version 1 layout, so an unchanged layout proves that no step ran, not
    // merely that the result was reported as ok.
    EXPECT_TRUE(UpgradeSchema(*db, messages).ok());
    EXPECT_EQ(layout(*db), before);
    EXPECT_TRUE(messages.shown.empty());

    db->execute("DELETE FROM taytothta");
    // Without a row there is no version to put in the message, so the error leaves UpgradeSchema
    // as an exception and no box is shown.
    EXPECT_THROW(UpgradeSchema(*db, messages), DbError);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UpgradeTest, GeneratedStoreUpgradesWithEveryRow)
{
    test::StoreSizes sizes;
    sizes.items = 300;
    sizes.documents = 400;
    sizes.lines = 1500;
    sizes.purchases = 95;
    auto db = storeAt(1);
    const auto made = test::GenerateStore(*db, sizes, 7);
    EXPECT_EQ(made.lines, 1500);
    EXPECT_EQ(made.documents, 400);
    // The generated values are wiped so that the check below can pass only on what the upgrade
    // computed.
    db->execute("UPDATE Eidh_timologioy SET ajiaSeEyro = 0");
    ASSERT_TRUE(UpgradeSchema(*db, messages).ok());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Eidh_timologioy WHERE abs(ajiaSeEyro -"
                         " ((timh_xvris_fpa * (fpa / 100.0)) + timh_xvris_fpa) * Posothta) > 1e-9")
                  ->toInt(),
              0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Eidh_timologioy")->toInt(), 1500);
    // The item counter covers catalogue rows and purchase rows together: 300 + 95 = 395.
    EXPECT_EQ(db->scalar("SELECT eidos FROM aa_auto")->toInt(), 395);
}

TEST(StoreGenerator, SameSeedSameRowsOtherSeedOtherRows)
{
    test::TempInstall install;
    test::StoreSizes sizes;
    sizes.items = 50;
    sizes.documents = 40;
    sizes.lines = 130;
    sizes.purchases = 20;
    auto digest = [&](const char* name, uint32_t seed) {
        auto db = Database::open(install.programDir() / name, Database::OpenMode::Create);
        CreateStoreSchema(*db);
        test::GenerateStore(*db, sizes, seed);
        // The inner ORDER BY fixes the order in which group_concat joins the lines, so equal rows
        // give equal text. The stock totals are appended so that they are compared as well.
        return db->scalar("SELECT group_concat(Kvdjios || Posothta || AA_timologioy, ',') FROM"
                          " (SELECT * FROM Eidh_timologioy ORDER BY AA)")
                   ->toText() +
            db->scalar("SELECT group_concat(synolo_posothtas, ',') FROM Posothta_eidvn")->toText();
    };
    const std::string a = digest("a.mdb", 1), b = digest("b.mdb", 1), c = digest("c.mdb", 2);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// Reports of documents read a head's net value and VAT per rate, not its lines: a generated
// head carries its lines' sums at each rate it has a place for.
TEST(StoreGenerator, DocumentHeadsCarryTheirLinesNetAndVatPerRate)
{
    test::TempInstall install;
    test::StoreSizes sizes;
    sizes.items = 80;
    sizes.documents = 60;
    sizes.lines = 240;
    sizes.purchases = 10;
    auto db = Database::open(install.programDir() / "a.mdb", Database::OpenMode::Create);
    CreateStoreSchema(*db);
    test::GenerateStore(*db, sizes, 3);
    // The number in a field name is not always its rate: the Fpa16 pair collects the lines at 18.
    const struct {
        const char *net, *vat;
        int rate;
    } pairs[] = {{"Fpa0_olikh_ajia", "Fpa0_fpa", 0},
                 {"Fpa4_olikh_ajia", "FPa4_Fpa", 4},
                 {"Fpa8_Olikh_ajia", "Fpa8_Fpa", 8},
                 {"Fpa16_Olikh_ajia", "Fpa16_Fpa", 18},
                 {"FPa36_Olikh_ajia", "Fpa36_Fpa", 36}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.net);
        // The fragment ends with the bracket that closes the "(SELECT total(" opened where it is
        // used. total() gives 0.0 when a head has no line at the rate, where sum() would give NULL
        // and the comparison would skip that head.
        const std::string lines =
            " FROM Eidh_timologioy l WHERE l.AA_timologioy = t.AA AND l.fpa = " + std::to_string(p.rate) + ")";
        EXPECT_EQ(db->scalar(std::string("SELECT count(*) FROM Timologio t WHERE abs(t.") + p.net +
                             " - (SELECT total(l.Ajia_meta_thn_ekptvsh)" + lines + ") > 0.01 OR abs(t." + p.vat +
                             " - (SELECT total(l.AjiaFPA)" + lines + ") > 0.01")
                      ->toInt(),
                  0);
        // If no generated line had this rate, zeros would equal zeros above and prove nothing, so
        // at least one head must carry a positive net value.
        EXPECT_GT(db->scalar(std::string("SELECT count(*) FROM Timologio WHERE ") + p.net + " > 0")->toInt(), 0);
    }
}

} // namespace
} // namespace kiostra
