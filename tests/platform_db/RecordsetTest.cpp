/*
 * Checks a recordset against a five-row table: seeking and walking by index, adding, editing and
 * deleting rows, searching, and the same work on the result of a query. The fixture builds its
 * table before each test, so a test may change rows without spoiling the next. Expected rows are
 * named by their AA, and several checks also read the table directly through the database, which
 * tells what was stored from what the recordset shows. Refusals are compared as error numbers
 * through errorOf.
 */
#include "platform/Recordset.h"
#include "platform/Schema.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiostra;

namespace {

// Turns a refusal into a number that can be compared; 0 means that nothing was thrown. An
// exception of another kind passes through and fails the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

// Five items; two have no description, so the description index holds nulls.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(tmp.root() / "0001.mdb", Database::OpenMode::Create);
        createTable(
            *db,
            {"Eidos",
             {{"einaiDiagrameno", FieldType::Long, 0, false, "0"},
              {"AA", FieldType::Long},
              {"Kvdikos", FieldType::Text, 20, true},
              {"Perigrafh", FieldType::Text, 50, true},
              {"Timh", FieldType::Single, 0, false, "1.5"},
              {"Hmeromhnia", FieldType::Date, 0, false, "'1800-01-01 00:00:00'"}},
             {{"PrimaryKey", {"AA"}, true}, {"Kvdikos", {"Kvdikos"}, true}, {"Perigrafh", {"Perigrafh"}, false}}});
        // Timh repeats AA as a number, so a condition on Timh picks predictable rows. Rows 1 and 4
        // hold the same word in different case, which makes them equal keys in the description
        // index.
        const Params rows[] = {
            {1, "A100", "Εφημερίδα", 1.0}, {2, "B200", "Περιοδικό", 2.0}, {3, "C300", Value(), 3.0},
            {4, "D400", "ΕΦΗΜΕΡΊΔΑ", 4.0}, {5, "E500", Value(), 5.0},
        };
        for (const auto& r : rows)
            db->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Timh) VALUES (?, ?, ?, ?)", r);
    }

    // Starts at the current record without rewinding and runs off the end, so the caller must
    // position the recordset first and finds it at eof or bof afterwards.
    static std::vector<int> walk(Recordset& rs, bool forward)
    {
        std::vector<int> out;
        while (forward ? !rs.eof() : !rs.bof()) {
            out.push_back(rs.field("AA").toInt());
            forward ? rs.moveNext() : rs.movePrevious();
        }
        return out;
    }

    // Declared before db because members are destroyed in reverse order: the database object goes
    // first, then the owner of the folder its file lies in.
    test::TempInstall tmp;
    std::unique_ptr<Database> db;
};

TEST_F(RecordsetTest, SeekFindsByIndexAndOperator)
{
    struct Case {
        const char* index;
        const char* op;
        Params key;
        int expected; // 0: no match
    };
    // Forward operators and "=" stop at the first match, "<" and "<=" at the last. Nulls sort
    // before text, so "<" with "Εφημερίδα" gives 5, the later of the null rows 3 and 5, while ">"
    // passes both equal rows 1 and 4 and gives 2.
    const Case cases[] = {
        {"Kvdikos", "=", {"b200"}, 2},        {"Kvdikos", ">=", {"B250"}, 3},       {"Kvdikos", ">", {"C300"}, 4},
        {"Kvdikos", "<", {"C300"}, 2},        {"Kvdikos", "<=", {"c300"}, 3},       {"Kvdikos", "=", {"Z"}, 0},
        {"Kvdikos", "<", {"A100"}, 0},        {"Kvdikos", ">", {"E500"}, 0},        {"PrimaryKey", ">", {3}, 4},
        {"PrimaryKey", "=", {5}, 5},          {"Perigrafh", "=", {"ΕΦΗΜΕΡΊΔΑ"}, 1}, {"Perigrafh", "=", {Value()}, 3},
        {"Perigrafh", "<", {"Εφημερίδα"}, 5}, {"Perigrafh", ">", {"εφημερίδα"}, 2}, {"Perigrafh", ">=", {Value()}, 3},
        {"Perigrafh", "<=", {"Ω"}, 2},
    };
    auto rs = db->openTable("Eidos");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.op + " " + c.key[0].toText());
        rs->setIndex(c.index);
        rs->seek(c.op, c.key);
        EXPECT_EQ(rs->noMatch(), c.expected == 0);
        if (c.expected) {
            EXPECT_EQ(rs->field("aa").toInt(), c.expected);
        } else {
            // A failed seek leaves no current record, unlike a failed find, which stays where it
            // was.
            EXPECT_TRUE(rs->eof());
            EXPECT_EQ(errorOf([&] { rs->field(0); }), dberr::NoCurrentRecord);
        }
    }
}

TEST_F(RecordsetTest, MovesFollowIndexOrderWithNullsFirst)
{
    auto rs = db->openTable("Eidos");
    EXPECT_EQ(walk(*rs, true), (std::vector<int>{1, 2, 3, 4, 5})); // rowid order without an index
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), dberr::NoCurrentRecord);

    // The walk above ended past the last row, so the full walk that follows also shows that
    // choosing an index goes back to its first record. Equal keys keep rowid order: nulls 3 and 5,
    // then 1 and 4, then 2.
    rs->setIndex("Perigrafh");
    EXPECT_EQ(walk(*rs, true), (std::vector<int>{3, 5, 1, 4, 2}));
    rs->moveLast();
    EXPECT_EQ(walk(*rs, false), (std::vector<int>{2, 4, 1, 5, 3}));

    rs->seek("=", {"εφημερίδα"}); // the walk goes on from the row found
    EXPECT_EQ(walk(*rs, true), (std::vector<int>{1, 4, 2}));
    // Seeks row 3, steps to 5 and back to 3: moves must tell apart rows whose keys are both null.
    rs->seek("=", {Value()});
    rs->moveNext();
    rs->movePrevious();
    EXPECT_EQ(rs->field("AA").toInt(), 3);
    EXPECT_EQ(rs->recordCount(), 5);

    // With no rows, both ends are reported at once.
    auto empty = db->openQuery("SELECT * FROM Eidos WHERE AA < 0");
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
    EXPECT_EQ(empty->recordCount(), 0);
}

TEST_F(RecordsetTest, AddNewFillsDefaultsAndUpdateInserts)
{
    auto rs = db->openTable("Eidos");
    rs->setIndex("Kvdikos");
    // Gives the recordset a current row before addNew, so that the check after update can show
    // that inserting does not move it.
    rs->seek("=", {"B200"});
    rs->addNew();
    EXPECT_EQ(rs->field("einaiDiagrameno").toInt(), 0);
    EXPECT_DOUBLE_EQ(rs->field("Timh").toDouble(), 1.5);
    EXPECT_EQ(rs->field("Hmeromhnia").toText(), "1800-01-01 00:00:00");
    EXPECT_TRUE(rs->field("Perigrafh").isNull());
    rs->setField("AA", 6);
    rs->setField("KVDIKOS", "F600");
    rs->update();
    EXPECT_EQ(rs->field("AA").toInt(), 2); // the current row stays
    EXPECT_EQ(db->scalar("SELECT Timh FROM Eidos WHERE AA = 6")->toDouble(), 1.5);

    rs->addNew();
    // Fields count from 0 in table order, so 1 is AA and 2 is Kvdikos.
    rs->setField(1, 7);
    rs->setField(2, "f600"); // same code in another case
    EXPECT_EQ(errorOf([&] { rs->update(); }), dberr::DuplicateKey);
    EXPECT_EQ(rs->field(2).toText(), "f600"); // the pending row is kept for a correction
    rs->setField(2, "G700");
    rs->update();
    EXPECT_EQ(rs->recordCount(), 7);
}

TEST_F(RecordsetTest, EditUpdatesOnlyChangedFieldsAndDeleteKeepsTheWalk)
{
    auto rs = db->openTable("Eidos");
    rs->setIndex("PrimaryKey");
    rs->seek("=", {3});
    rs->edit();
    rs->setField("Timh", 33.0);
    // Changes another column of the same row between edit and update. Writing back the whole row
    // as read by edit would put the old null over this text; the check on Perigrafh also shows
    // that the row is read again after update.
    db->execute("UPDATE Eidos SET Perigrafh = 'other writer' WHERE AA = 3"); // meanwhile
    rs->update();
    EXPECT_DOUBLE_EQ(rs->field("Timh").toDouble(), 33.0);
    EXPECT_EQ(rs->field("Perigrafh").toText(), "other writer");

    struct Case {
        const char* what;
        std::function<void()> action;
        int number;
    };
    // The update above ended the edit, so the first two cases run with nothing pending. The table
    // has six fields, numbered 0 to 5, which makes 6 the first number out of range.
    const Case cases[] = {
        {"update without edit", [&] { rs->update(); }, dberr::UpdateWithoutEdit},
        {"set without edit", [&] { rs->setField(0, 1); }, dberr::UpdateWithoutEdit},
        {"unknown field", [&] { rs->field("Nothing"); }, dberr::ItemNotFound},
        {"unknown index", [&] { rs->setIndex("Nothing"); }, dberr::ItemNotFound},
        {"field past the end", [&] { rs->field(6); }, dberr::ItemNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.action), c.number) << c.what;

    rs->edit();
    rs->setField("Timh", 99.0);
    rs->cancelUpdate();
    EXPECT_DOUBLE_EQ(db->scalar("SELECT Timh FROM Eidos WHERE AA = 3")->toDouble(), 33.0);

    // The deleted row keeps its place in the walk: reading it is an error, yet moveNext goes from
    // there to 4, and movePrevious then skips it and reaches 2.
    rs->deleteCurrent();
    EXPECT_EQ(errorOf([&] { rs->field(0); }), dberr::RecordDeleted);
    rs->moveNext();
    EXPECT_EQ(rs->field("AA").toInt(), 4);
    rs->movePrevious();
    EXPECT_EQ(rs->field("AA").toInt(), 2);
    EXPECT_EQ(rs->recordCount(), 4);
}

TEST_F(RecordsetTest, FindFirstAndNextOnTableAndDynaset)
{
    auto table = db->openTable("Eidos");
    table->findFirst("Perigrafh = ?", {"εφημερίδα"});
    EXPECT_EQ(table->field("AA").toInt(), 1);
    table->findNext("Perigrafh = ?", {"εφημερίδα"});
    EXPECT_EQ(table->field("AA").toInt(), 4);
    table->findNext("Perigrafh = ?", {"εφημερίδα"});
    EXPECT_TRUE(table->noMatch());
    EXPECT_EQ(table->field("AA").toInt(), 4); // unchanged by a failed find

    // Timh > 1.5 leaves rows 2 to 5, and the descending order makes them 5, 4, 3, 2. After the
    // find stops at 3, only row 2 is left, with Diplh 4, so the second findNext has nowhere to go.
    auto set = db->openQuery("SELECT AA, Kvdikos AS Code, Perigrafh, Timh * 2 AS Diplh FROM Eidos "
                             "WHERE Timh > ? ORDER BY Kvdikos DESC",
                             {1.5});
    EXPECT_EQ(set->recordCount(), 4);
    EXPECT_EQ(set->field("code").toText(), "E500");
    set->findFirst("Code = ?", {"c300"}); // the column's Greek collation applies
    EXPECT_FALSE(set->noMatch());
    EXPECT_EQ(set->field("AA").toInt(), 3);
    set->findNext("Diplh > ?", {3.0});
    EXPECT_EQ(set->field("AA").toInt(), 2);
    set->findNext("Diplh > ?", {3.0});
    EXPECT_TRUE(set->noMatch());
    EXPECT_EQ(set->field("AA").toInt(), 2);
}

TEST_F(RecordsetTest, DynasetEditsItsTableAndRefusesWhatItCannotWrite)
{
    auto set = db->openQuery("SELECT AA, Kvdikos, Timh * 2 AS Diplh FROM Eidos WHERE AA >= ? ORDER BY AA", {4});
    ASSERT_EQ(set->recordCount(), 2);
    set->edit();
    set->setField("Kvdikos", "D401");
    // Refusing the computed column does not end the edit: the Kvdikos set before it is still
    // stored by update.
    EXPECT_EQ(errorOf([&] { set->setField("Diplh", 1); }), dberr::NotUpdatable);
    set->update();
    EXPECT_EQ(db->scalar("SELECT Kvdikos FROM Eidos WHERE AA = 4")->toText(), "D401");

    // The new row joins the open set at its end without a requery. Timh is not a plain column of
    // the query, yet the stored row still gets the table's default for it.
    set->addNew();
    set->setField("AA", 8);
    set->setField("Kvdikos", "H800");
    set->update();
    EXPECT_EQ(set->recordCount(), 3);
    EXPECT_EQ(db->scalar("SELECT Timh FROM Eidos WHERE AA = 8")->toDouble(), 1.5); // table default
    set->moveLast();
    EXPECT_EQ(set->field("Kvdikos").toText(), "H800");
    set->deleteCurrent();
    set->moveFirst();
    EXPECT_EQ(set->recordCount(), 2);
    EXPECT_FALSE(db->scalar("SELECT 1 FROM Eidos WHERE AA = 8").has_value());

    set->requery();
    EXPECT_EQ(set->recordCount(), 2);

    // In these queries a result row does not stand for one row of one table, so they can be read
    // but not edited or added to.
    const char* readOnly[] = {
        "SELECT a.AA FROM Eidos a JOIN Eidos b ON a.AA = b.AA",
        "SELECT Perigrafh, count(*) FROM Eidos GROUP BY Perigrafh",
        "SELECT DISTINCT Perigrafh FROM Eidos",
        "SELECT AA FROM Eidos UNION SELECT AA FROM Eidos",
    };
    for (const char* sql : readOnly) {
        auto ro = db->openQuery(sql);
        EXPECT_GT(ro->recordCount(), 0) << sql;
        EXPECT_EQ(errorOf([&] { ro->addNew(); }), dberr::NotUpdatable) << sql;
        EXPECT_EQ(errorOf([&] { ro->edit(); }), dberr::NotUpdatable) << sql;
    }
}

} // namespace
