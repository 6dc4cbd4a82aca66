// The store layout against the documented field order, the indexes the windows seek by, the
// unique keys, the saved queries and the template's rows.
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace kiostra {
namespace {

// Field order as documented: "name type", type L = whole number or Yes/No (INTEGER),
// S = Single (REAL), T = text or date (TEXT). PedioNN marks a position without a name.
const std::map<std::string, std::string> kExpectedLayout = {
    {"Eidos",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|Kvdikos T|Kvdikos_ekdoshs T|Perigrafh T|fpa L|"
     "promhueia S|timh_pvlhshs S|posothta L|Nr_Deltio_Apostolhs T|Hmeromhnia_Deltioy T|Kathgoria_tameiakhs L|"
     "teyxos T|Perigrafh_teyxoys T|Exei_epistraffei L|EinaiTyposOrZentara L|Pedio19 L|Yposynolo S|"
     "Ajia_ana_temaxio S|Pedio22 L|aa_promhueyth L|Pedio24 L|Pedio25 L|AjiaFPA S|PosostoKerdoys S|"
     "PosostoEkptvshs S|Ajia_deltioy S|AjiaEkptvshs S|KATHGORIA_PROIONTOS T|BarcodeSthnArgos T|barcode T"},
    {"Posothta_eidvn",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|aa_eidoys L|AA_katasthmatos L|Kvdikos_eidoys T|synolo_posothtas L|"
     "Na_exei_elaxisth_posothta L|Elaxisth_posothta L"},
    {"Timologio",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|AA_eisoys_parastatikoy L|Shra T|Ariumos L|"
     "Hmeromhnia T|Vra T|AA_pelath L|Fpa0_olikh_ajia S|Fpa0_fpa S|Fpa4_olikh_ajia S|FPa4_Fpa S|Fpa8_Olikh_ajia S|"
     "Fpa8_Fpa S|Fpa16_Olikh_ajia S|Fpa16_Fpa S|FPa36_Olikh_ajia S|Fpa36_Fpa S|Synolikh_ajia S|Epvnymia T|"
     "Eisagei_sthn_apouhkh L|ToposApostolhs T|ToposProorismoy T|SkoposDiakhnhshs T|SynolikhAjiaSeDrx S|"
     "Isothmia S|Xhrhsths T|Ejoflhsh L"},
    {"Eidh_timologioy",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|AA_timologioy L|AA_eidoys L|Kvdjios T|"
     "Perigrafh T|Perigrafh_teyxoys T|MonadaMetrhshs T|Posothta L|fpa S|timh_xvris_fpa S|AjiaProThsEkptvshs S|"
     "PosostoEkptvshs S|AjiaEkptvshs S|Ajia_meta_thn_ekptvsh S|AjiaFPA S|Kathgoria_tameiakhs L|ajiaSeEyro S"},
    {"Parastatika",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|perigrafh T|Eisagei_sthn_apouhkh L|"
     "Shra T|Ariumos L|Pedio10 L|DenMetexeiStoTameio L"},
    {"Ekdotes",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|Perigrafh T|SyndeshStoysPromhueytes L"},
    {"Entypa",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|PerigrafhEidoys T|KvdikosSthnArgos T|timh S|"
     "Na_exei_elaxisth_posothta L|Elaxisth_posothta L|promhueia S|barcode T|BarcodeSthnArgos T"},
    {"Parastatiko_paralabhs",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|Ekdoths T|aa_ekdoth L|Hmeromhnia T|Ariumos L|"
     "eidos_parastatikoy L|AA_kinhshs L"},
    {"Eidh_parastatikoy",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|AA_parastatikoy L|AA_eidoys L|"
     "Pososthta_parastatikoy L|Fuora L|HmeromhniaEpistrofhs T|PosothtaEpistrofhs L|DF L"},
    {"taytothta",
     "Pedio0 L|Pedio1 L|Pedio2 L|Pedio3 L|ariummos_katasthmatos T|Onomasia_katasthmatos T|EktypvthsAkidos T|"
     "EktypvthsINKORlaser T|DeltioEpistrofhs L|ToposApostolhs T|ToposProorismoy T|SkoposDiakhnhshs T|"
     "ArxikhProouhsh L|TelikhProouhsh L|MhkosXartioy L|Promhueia S|Pedio16 L|Pedio17 L|kathgoria L|"
     "ParastatikoTameiakhs L|Pedio20 L|PelathsLianikhs L|Pedio22 L|NaGinetePolhsh L|UyraTameiakhs L|"
     "AriumosTeleytaiasEjagvghs L|TeleytaioArxeioEmail T|Pedio27 L|LeitoyrgiaSeEuro L|Pedio29 L|Pedio30 L|"
     "Pedio31 L|Pedio32 L|Pedio33 L|Pedio34 L|Pedio35 L|Pedio36 L|Pedio37 L|TyPosTameiakhsMhxanhs L|"
     "IDnodeNumber L|EkdoshBashs L"},
    {"IsothmiaEyro", "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|hmeromhnia T|Isothmia S"},
    {"Pelatologio",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|Epvnymia T|Epaggelma T|dieyuhnsh T|"
     "Polh T|TK T|AFM T|DOY T"},
    {"Promhueytes",
     "einaiSbhmeno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|epvnymia T|Epaggelma T|dieyuhnsh T|"
     "Polh T|TK T|Thlefvno T|Fax T|AFM T|DOY T|pistvsh S|xrevsh S|TeleytaiaHmearaSymfvnias T|EinaiEkdoths L"},
    {"kinhshs_promhueytvn",
     "einaisbhmeno L|Deytero L|Trito L|AA L|AA_katasthmatos L|aa_promhueyth L|hmeromhnia T|xrevsh S|pistvsh S|"
     "Sxolia T|Pedio10 S|Pedio11 L|Pedio12 L|Pedio13 L|Pedio14 L|Pedio15 L"},
    {"Ajies_timologioy",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|Hmeromhnia T|Ariumos L|Prohmueyths L|Synolo S|"
     "FPA S|Posothta S"},
    {"Kathgories_proiontvn", "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|Perigrafh T"},
    {"kathgories_eidvn",
     "einaiDiagrameno L|Deytero L|Trito L|AA L|AA_katasthmatos L|kvdikos T|perigrafh T|fpa_kathgorias L|"
     "fpa_kathgorias_text T|tmhma_mhxanhs L"},
};

// The counter test looks up each of these names and then compares the number of fields, so aa_auto
// may have neither fewer nor more than these. Letter case is free, as SQLite ignores it in field
// names.
const std::vector<std::string> kCounters = {
    "eidos",       "posothta_eidvn",        "timologio",         "Eidh_timologioy", "parastatika",
    "pelatologio", "Promhueytes",           "K_promhueytes",     "Ekdotes",         "kathgories_eidvn",
    "entypa",      "Parastatiko_paralabhs", "Eidh_parastatikoy", "AA_sbhmeno"};

// Used twice on a layout, first on '|' for the fields and then on ' ' for name and type: "AA
// L|timh S" gives "AA L" and "timh S", and the latter gives "timh" and "S". An empty string yields
// no parts, and a separator at the very end adds no empty one.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        out.push_back(part);
    return out;
}

// Gives each test a template file of its own, written by WriteStoreTemplate and then opened like
// any store. Tests can therefore insert rows freely without affecting one another.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = install.programDir() / kTemplateFile;
        // The file has to be written before it is opened, since the open below does not ask for
        // Create mode.
        WriteStoreTemplate(file);
        db = Database::open(file);
    }
    // Members are destroyed in reverse order, so db closes the file before install is destroyed.
    // Keep install first and db last.
    test::TempInstall install;
    std::filesystem::path file;
    std::unique_ptr<Database> db;
};

TEST_F(TemplateTest, EveryTableHasItsFieldsAtTheirPositionsWithTheirTypes)
{
    for (const auto& [table, layout] : kExpectedLayout) {
        SCOPED_TRACE(table);
        const auto expected = split(layout, '|');
        Statement st = db->prepare("SELECT cid, name, type, dflt_value FROM pragma_table_info(?1) ORDER BY cid");
        st.bind(1, Value(table));
        size_t pos = 0;
        while (st.step()) {
            // This must stop the test rather than only note a failure, because expected[pos] is
            // read next and would lie past the end for an extra field.
            ASSERT_LT(pos, expected.size()) << "extra field " << st.column(1).toText();
            const auto nameType = split(expected[pos], ' ');
            // cid counts from 0 without gaps, so this ties a field's place in the documented list
            // to its position in the table.
            EXPECT_EQ(st.column(0).toInt(), int(pos));
            EXPECT_EQ(st.column(1).toText(), nameType[0]) << "position " << pos;
            const std::string type = st.column(2).toText();
            // For example "timh S" requires REAL and "Kvdikos T" requires TEXT; a letter other
            // than L or S counts as text.
            const std::string want = nameType[1] == "L" ? "INTEGER" : nameType[1] == "S" ? "REAL" : "TEXT";
            EXPECT_EQ(type, want) << nameType[0];
            // A new row is live without writing its deletion mark.
            if (pos == 0 && table != "taytothta") {
                EXPECT_EQ(st.column(3).toText(), "0") << nameType[0];
            }
            ++pos;
        }
        // The loop notices wrong and extra fields but not missing ones at the end; those show up
        // here as a lower count.
        EXPECT_EQ(pos, expected.size());
    }
}

TEST_F(TemplateTest, HoldsNoTableBeyondTheDocumentedOnes)
{
    // This goes the other way from the layout test, from the file to the list, so a table added to
    // the schema must be added to kExpectedLayout too. Tables that SQLite makes for itself count
    // as well: AUTOINCREMENT would add sqlite_sequence and fail here. Views are not looked at.
    Statement st = db->prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (st.step()) {
        const std::string name = st.column(0).toText();
        EXPECT_TRUE(name == "aa_auto" || kExpectedLayout.count(name)) << name;
    }
}

TEST_F(TemplateTest, CounterRowHasEveryCounterAtZeroAndIdentityRowIsVersionNine)
{
    EXPECT_EQ(db->scalar("SELECT count(*) FROM aa_auto")->toInt(), 1);
    for (const auto& c : kCounters) {
        SCOPED_TRACE(c);
        auto v = db->scalar("SELECT " + quoteIdentifier(c) + " FROM aa_auto");
        // Stops before the dereferences below if the query returned no row.
        ASSERT_TRUE(v);
        // Asked separately from the value, so that a counter has to be stored as an integer and
        // not as NULL or as text that happens to convert to 0.
        EXPECT_TRUE(v->isInteger());
        EXPECT_EQ(v->toInt(), 0);
    }
    // Together with the loop this pins the exact set of counters: every name is there, and the
    // equal count leaves no room for another field.
    EXPECT_EQ(db->fieldNames("aa_auto").size(), kCounters.size());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM taytothta")->toInt(), 1);
    EXPECT_EQ(db->scalar("SELECT ekdoshbashs FROM taytothta")->toInt(), 9);
    EXPECT_EQ(db->scalar("SELECT kathgoria FROM taytothta")->toInt(), -1);
    EXPECT_EQ(db->scalar("SELECT ParastatikoTameiakhs FROM taytothta")->toInt(), -1);
    EXPECT_EQ(db->scalar("SELECT PelathsLianikhs FROM taytothta")->toInt(), -1);
    for (const auto& [table, layout] : kExpectedLayout) {
        // taytothta is left out because the template ships its one identity row; aa_auto is not in
        // the map at all. Every other table must start empty.
        if (table != "taytothta") {
            EXPECT_EQ(db->scalar("SELECT count(*) FROM " + quoteIdentifier(table))->toInt(), 0) << table;
        }
    }
}

// index is the name as the program knows it, not the one in the file. columns lists the key fields
// in key order, joined by commas without spaces, since it is compared as plain text.
struct IndexCase {
    std::string table, index, columns;
    bool unique;
};

TEST_F(TemplateTest, NamedIndexesHaveTheirKeysAndUniqueness)
{
    // Uniqueness matters in both directions. Making the key on Eidos.Kvdikos or on tmhma_mhxanhs
    // unique would refuse rows that stores do hold: several rows for one item code, and several
    // deleted departments with 200.
    const std::vector<IndexCase> cases = {
        {"Eidos", "kvdikos", "Kvdikos", false},
        {"Eidos", "aa", "AA", true},
        {"Eidos", "barcode", "barcode", false},
        {"Eidos", "perigrafh", "Perigrafh", false},
        {"Eidos", "Kvdikos_ekdoshs", "Kvdikos_ekdoshs", false},
        {"Eidos", "TitlosMePerigrafh_teyxoys", "Perigrafh,Perigrafh_teyxoys", false},
        {"Eidos", "Kathgoria_tameiakhs", "Kathgoria_tameiakhs", false},
        {"Eidos", "aa_promhueyth", "aa_promhueyth", false},
        {"Posothta_eidvn", "kvdikos_eidoys", "Kvdikos_eidoys", false},
        {"Timologio", "aa", "AA", true},
        {"Timologio", "hmeromhnia", "Hmeromhnia", false},
        {"Timologio", "AA_eisoys_parastatikoy", "AA_eisoys_parastatikoy", false},
        {"Timologio", "aa_pelath", "AA_pelath", false},
        {"Timologio", "Parastatiko_epvnymia", "AA_eisoys_parastatikoy,Epvnymia,Hmeromhnia,AA", false},
        {"Eidh_timologioy", "AA_timologioy", "AA_timologioy", false},
        {"Eidh_timologioy", "Kvdjios", "Kvdjios", false},
        {"Parastatika", "aa", "AA", true},
        {"Parastatika", "Perigrafh", "perigrafh", true},
        {"Entypa", "kvdikosSthnArgos", "KvdikosSthnArgos", true},
        {"Parastatiko_paralabhs", "aa", "AA", true},
        {"Parastatiko_paralabhs", "aa_ekdoth", "aa_ekdoth", false},
        {"Parastatiko_paralabhs", "hmeromhnia", "Hmeromhnia,aa_ekdoth,Ariumos,eidos_parastatikoy,einaiDiagrameno",
         false},
        {"Eidh_parastatikoy", "AA_parastatikoy", "AA_parastatikoy", false},
        {"Eidh_parastatikoy", "AA_eidoys", "AA_eidoys", false},
        {"Pelatologio", "aa", "AA", true},
        {"Pelatologio", "Epvnymia", "Epvnymia", true},
        {"Pelatologio", "AFM", "AFM", true},
        {"Promhueytes", "AA", "AA", true},
        {"Promhueytes", "epvnymia", "epvnymia", true},
        {"Promhueytes", "AFM", "AFM", true},
        {"kinhshs_promhueytvn", "aa", "AA", true},
        {"kinhshs_promhueytvn", "aa_promhueyth", "aa_promhueyth", false},
        {"Kathgories_proiontvn", "aa", "AA", true},
        {"Kathgories_proiontvn", "Perigrafh", "Perigrafh", true},
        {"kathgories_eidvn", "aa", "AA", true},
        {"kathgories_eidvn", "KATHGORIA_mhxanhs", "tmhma_mhxanhs", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table + "." + c.index);
        // SQLite keeps index names unique across the whole database, while names such as aa recur
        // on many tables here. Each table and index pair is therefore translated to the name used
        // in the file.
        const std::string engineName = engineIndexName(c.table, c.index);
        // Joins the fields in key order, giving for example "Perigrafh,Perigrafh_teyxoys". The
        // order counts, because a search can use an index only from its first field onwards.
        std::string columns;
        for (const auto& col : db->indexColumns(engineName))
            columns += (columns.empty() ? "" : ",") + col;
        EXPECT_EQ(columns, c.columns);
        // The name is compared with = here, so the translated name must match the stored one
        // exactly. An index that is missing or sits on another table gives no row and stops the
        // test at the next check.
        auto unique = db->scalar("SELECT \"unique\" FROM pragma_index_list(?1) WHERE name = ?2",
                                 {Value(c.table), Value(engineName)});
        ASSERT_TRUE(unique);
        EXPECT_EQ(unique->toInt() != 0, c.unique);
    }
}

TEST_F(TemplateTest, UniqueKeysRefuseDuplicatesWithoutCaseAndDeletedDepartmentsShare200)
{
    db->execute("INSERT INTO Pelatologio (AA, Epvnymia, AFM) VALUES (1, 'Παπαδόπουλος', '100')");
    try {
        // The tax number differs from the first row's, so only the name key can refuse this row.
        // SQLite's built-in NOCASE folds only ASCII letters, so matching Greek capitals, including
        // a final ς with Σ, needs a collation that knows Greek.
        db->execute("INSERT INTO Pelatologio (AA, Epvnymia, AFM) VALUES (2, 'ΠΑΠΑΔΌΠΟΥΛΟΣ', '200')");
        // Reached only if the insert went through. FAIL records the failure and returns from the
        // test, so it does not end up in the catch below.
        FAIL() << "a name differing only in case was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), dberr::DuplicateKey);
    }
    try {
        // The reverse case: the name is new and the tax number repeats, so only the key on AFM can
        // refuse it.
        db->execute("INSERT INTO Pelatologio (AA, Epvnymia, AFM) VALUES (3, 'ΑΛΛΟΣ', '100')");
        FAIL() << "a second tax number was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), dberr::DuplicateKey);
    }
    // Deleted departments all carry 200; so may two suppliers with no code.
    db->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (1, '7', '7', 200)");
    db->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (2, '8', '8', 200)");
    db->execute("INSERT INTO Promhueytes (AA, kvdikos, epvnymia, AFM) VALUES (1, '', 'Α', '1')");
    db->execute("INSERT INTO Promhueytes (AA, kvdikos, epvnymia, AFM) VALUES (2, '', 'Β', '2')");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM kathgories_eidvn WHERE tmhma_mhxanhs = 200")->toInt(), 2);
    // An item code has its catalogue row and its purchase rows.
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'X1'), (2, 'X1'), (3, 'X1')");
    // Searching for 'x1' finds the rows stored as 'X1', so comparisons on the item code ignore
    // case as well, although its index allows duplicates.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Eidos WHERE Kvdikos = 'x1'")->toInt(), 3);
}

TEST_F(TemplateTest, NewRowsTakeTheTemplateDefaults)
{
    // Each insert names only AA, so whatever is read from the other fields below comes from the
    // defaults in the schema.
    db->execute("INSERT INTO Timologio (AA) VALUES (1)");
    db->execute("INSERT INTO Ajies_timologioy (AA) VALUES (1)");
    db->execute("INSERT INTO Eidh_parastatikoy (AA) VALUES (1)");
    EXPECT_EQ(db->scalar("SELECT einaiDiagrameno FROM Timologio")->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT Xhrhsths FROM Timologio")->toText(), "");
    EXPECT_EQ(db->scalar("SELECT Ejoflhsh FROM Timologio")->toInt(), 0);
    // Here it matters only that a value is present: NULL in a quantity would make every sum or
    // product it enters NULL.
    EXPECT_FALSE(db->scalar("SELECT Posothta FROM Ajies_timologioy")->isNull());
    EXPECT_FALSE(db->scalar("SELECT DF FROM Eidh_parastatikoy")->isNull());
}

TEST_F(TemplateTest, SavedQueriesListShortItemsAndDuplicateStock)
{
    // Item 1 short (watched, 3 <= 5), item 2 watched but above, item 3 short but not watched,
    // item 4 short but its stock row deleted; code D has two live stock rows, E one live.
    db->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Perigrafh_teyxoys, Kvdikos_ekdoshs) VALUES"
                " (1, 'A', 'ΑΛΦΑ', 'Τ1', 'K1'), (2, 'B', 'ΒΗΤΑ', '', ''), (3, 'C', 'ΓΑΜΑ', '', ''),"
                " (4, 'F', 'ΖΗΤΑ', '', '')");
    // The deletion marks 7 and 9 show that any nonzero value counts as deleted, not just one
    // particular number. 'D' and 'd' differ only in case and must be taken for the same code.
    db->execute("INSERT INTO Posothta_eidvn (einaiDiagrameno, AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas,"
                " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES"
                " (0, 11, 1, 'A', 3, -1, 5), (0, 12, 2, 'B', 9, -1, 5), (0, 13, 3, 'C', 0, 0, 5),"
                " (7, 14, 4, 'F', 0, -1, 5), (0, 15, 0, 'D', 4, 0, 0), (0, 16, 0, 'd', 0, 0, 0),"
                " (0, 17, 0, 'E', 1, 0, 0), (9, 18, 0, 'E', 0, 0, 0)");

    auto rs = db->prepare("SELECT * FROM alarmeidvn");
    ASSERT_TRUE(rs.step());
    ASSERT_EQ(rs.columnCount(), 7);
    // The last three values are the minimum of 5, the watch mark of -1 and the key 11, which is
    // that of the stock row and not of the item.
    const std::vector<std::string> row = {"ΑΛΦΑ", "Τ1", "K1", "3", "5", "-1", "11"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rs.column(i).toText(), row[size_t(i)]) << "column " << i;
    // A second row would mean that one of the conditions failed: item 2 has 9 against a minimum of
    // 5, item 3 has no watch mark, and the stock row of item 4 is deleted.
    EXPECT_FALSE(rs.step());

    auto names = db->prepare("SELECT * FROM AlarmEidvnMonoPerigrafh");
    ASSERT_TRUE(names.step());
    EXPECT_EQ(names.column(0).toText(), "ΑΛΦΑ");
    EXPECT_FALSE(names.step());

    // Rows 15 and 16 are listed whatever their quantities, 4 and 0. Code E also has two rows, but
    // 18 is deleted, so 17 stands alone and is not a duplicate.
    auto dup = db->prepare("SELECT AA, Kvdikos_eidoys, synolo_posothtas FROM dd2 ORDER BY AA");
    std::vector<int> ids;
    while (dup.step())
        ids.push_back(dup.column(0).toInt());
    EXPECT_EQ(ids, (std::vector<int>{15, 16}));
}

TEST(StoreTemplateFile, RewritingReplacesTheEarlierTemplateWholeAndLeavesNoLog)
{
    test::TempInstall install;
    const auto file = install.programDir() / kTemplateFile;
    WriteStoreTemplate(file);
    {
        // The inner block closes this connection before the template is written again, so the file
        // is not replaced while it is open.
        auto db = Database::open(file);
        db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'LEFTOVER')");
    }
    WriteStoreTemplate(file);
    auto db = Database::open(file);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Eidos")->toInt(), 0);
    // The log can be checked only after closing, because SQLite removes the -wal file when the
    // last connection to the database closes.
    db.reset();
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    // No file under the template's name with .new added may stay behind after a completed write.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
}

TEST(StoreTables, LookupIgnoresCaseAndRefusesUnknownNames)
{
    // The result carries the name as the schema spells it, not as the caller typed it.
    EXPECT_EQ(StoreTable("KATHGORIES_EIDVN").name, "kathgories_eidvn");
    // Eleven fields, as in kExpectedLayout, with Posothta as the last one at position 10.
    EXPECT_EQ(StoreTable("ajies_timologioy").fields.size(), 11u);
    try {
        // An unknown name has to end in an exception, not in an empty table description that a
        // caller could go on to use.
        StoreTable("Nothing");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), dberr::ItemNotFound);
    }
}

} // namespace
} // namespace kiostra
