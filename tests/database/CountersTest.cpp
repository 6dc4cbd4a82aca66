// Id counters, the minute stamp and its text, the last-export floor, the same-day rule and
// soft deletion, on a store made from the schema code.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

namespace kiostra {
namespace {

QDateTime at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Gives each test a new store file, a clock that stands still at `now`, and two ways into the
// data: the shared counter connection, which a test opens itself with OpenCounters, and `store`.
// `install` is declared before `store`, so it is destroyed after it and the folder outlives the
// connection.
class StoreWithCounters : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        auto db = Database::open(install.programDir() / "0001.mdb", Database::OpenMode::Create);
        CreateStoreSchema(*db);
        context.storeFile = "\\0001.mdb";
        // The clock reads the member `now` at each call, so a test moves time by assigning to it.
        setMinuteClock([this] { return now; });
        store = Database::open(install.programDir() / "0001.mdb");
    }
    void TearDown() override
    {
        // The clock function holds a pointer to this fixture and must be dropped before the
        // fixture is destroyed.
        setMinuteClock({});
        store.reset();
        resetSharedState();
    }
    // Reads through `store`, so a value drawn on the counter connection shows here only once it is
    // committed.
    int counter(const std::string& name)
    {
        return store->scalar("SELECT " + quoteIdentifier(name) + " FROM aa_auto")->toInt();
    }
    test::TempInstall install;
    QDateTime now = at(2026, 12, 13, 9, 5);
    std::unique_ptr<Database> store; // a second connection, as a window has
    WindowContext context;           // the store the counters open, as the main window sets it
};

// A stamp is (year - 2000) * 518400 + month * 43200 + day * 1440 + minutes of the day for the
// years listed here. For 13/12/2026 09:05 that is 13478400 + 518400 + 18720 + 545 = 14016065.
// Month and day count from 1, so the smallest stamp of a year already includes 43200 + 1440.
TEST(MinuteStamp, CountsMinutesOnTwelveThirtyDayMonths)
{
    struct Case {
        QDateTime when;
        int32_t stamp;
    };
    const Case cases[] = {
        {at(2026, 12, 13, 9, 5), 14016065},
        {at(2026, 4, 30, 18, 0), 13695480},
        {at(2026, 1, 31, 10, 0), 13566840}, // the 31st is the 1st of the next month
        {at(2026, 2, 1, 10, 0), 13566840},
        {at(2025, 12, 31, 0, 0), 13478400 + 43200 + 1440}, // = 1 January 2026 00:00
        {at(2026, 1, 1, 0, 0), 13478400 + 43200 + 1440},
        {at(2099, 12, 31, 23, 59), 51886079}, // the largest stamp
        {at(2000, 1, 1, 0, 0), 43200 + 1440},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeMinuteStamp(c.when), c.stamp) << c.when.toString().toStdString();
}

// Reading back has to undo the overlap of day 30 with day 0 of the next month. 13479000 is 26 *
// 518400 + 600, which leaves month 0 and day 0: the day becomes 30, the month goes back to 11 and
// the year to 2025, with 600 minutes giving 10:00.
TEST(MinuteStamp, TextOfDocumentedStamps)
{
    struct Case {
        int32_t stamp;
        const char* text;
    };
    const Case cases[] = {
        {14016065, " = 13/12/2026 τη: 09:05"},
        {13695480, " = 30/04/2026 τη: 18:00"},
        {13566840, " = 01/02/2026 τη: 10:00"},
        {ComputeMinuteStamp(at(2025, 12, 30, 8, 1)), " = 30/12/2025 τη: 08:01"},
        {ComputeMinuteStamp(at(2025, 12, 31, 8, 1)), " = 01/01/2026 τη: 08:01"},
        {13479000, " = 30/11/2025 τη: 10:00"}, // 30 November: day and month both borrow
        {ComputeMinuteStamp(at(2007, 3, 5, 9, 7)), " = 05/03/2007 τη: 09:07"},
        {ComputeMinuteStamp(at(1999, 6, 30, 23, 59)), " = 30/06/1999 τη: 23:59"},
        {ComputeMinuteStamp(at(2029, 12, 1, 0, 0)), " = 01/12/2029 τη: 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StampToText(c.stamp), c.text) << c.stamp;
}

TEST(MinuteStamp, EveryDayButThe31stReadsBackAsItself)
{
    for (QDate d(2024, 1, 1); d <= QDate(2026, 12, 31); d = d.addDays(1)) {
        // A 31st has the same stamp as the 1st of the following month, so its own date cannot be
        // recovered.
        if (d.day() == 31)
            continue;
        // Hour and minute vary with the date to catch a time that spills into the day. Both stay
        // in range: the hour is at most 23 and the minute at most 12 * 4 = 48.
        const QDateTime when(d, QTime(d.day() % 24, d.month() * 4));
        const std::string expected = " = " + regional::formatDate(d) + " τη: " + regional::formatTime(when.time());
        ASSERT_EQ(StampToText(ComputeMinuteStamp(when)), expected) << d.toString().toStdString();
    }
}

TEST(MinuteStamp, NumbersNoClockGivesAreATypeMismatch)
{
    // Month 3 day 0 reads as 30 February; negative and zero stamps read as no year.
    for (int32_t stamp : {26 * 518400 + 3 * 43200, 0, -5}) {
        try {
            StampToText(stamp);
            FAIL() << stamp;
        } catch (const regional::VbError& e) {
            // 13 is Visual Basic's "Type mismatch", which callers can tell apart by its number.
            EXPECT_EQ(e.number(), 13);
        }
        // The day test answers false where the text conversion throws. 30 February is an invalid
        // QDate, and even that must not match the stamp that reads as 30 February.
        EXPECT_FALSE(StampIsOnDay(stamp, QDate(2026, 2, 30)));
    }
}

// The clock stands at 14016065. A last export later than that pushes the stamp to the export plus
// 2, so 14100000 gives 14100002; an equal, earlier or absent one leaves the clock's value. The
// result goes both to the shared CurrentMinuteStamp and to the settings.
TEST_F(StoreWithCounters, RenewalFloorsTheStampAtTheLastExportWhileOpeningKeepsTheClock)
{
    struct Case {
        std::optional<int64_t> lastExport;
        int32_t renewed;
    };
    const Case cases[] = {
        {14100000, 14100002},
        {14016065, 14016065}, // equal is left alone
        {14016064, 14016065},
        {std::nullopt, 14016065},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenewMinuteStamp(c.lastExport), c.renewed);
        EXPECT_EQ(CurrentMinuteStamp, c.renewed);
        EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kelvadi"), std::to_string(c.renewed));
    }

    // This overload takes the last export from the store itself.
    store->execute("UPDATE taytothta SET AriumosTeleytaiasEjagvghs = 14100000");
    EXPECT_EQ(RenewMinuteStamp(*store), 14100002);
    // The last export is still ahead of the clock here, yet opening puts the plain clock value
    // over the floored stamp, in memory and in the settings.
    OpenCounters(true, currentStorePath(context));
    EXPECT_EQ(CurrentMinuteStamp, 14016065);
    EXPECT_EQ(settings::get("zentara", "STOIXEIA", "kelvadi"), "14016065");
    store->execute("UPDATE taytothta SET AriumosTeleytaiasEjagvghs = NULL");
    EXPECT_EQ(RenewMinuteStamp(*store), 14016065);
}

TEST_F(StoreWithCounters, NextValueIsTheCounterPlusOneSavedAtOnceWhateverTheCase)
{
    OpenCounters(true, currentStorePath(context));
    ASSERT_TRUE(CounterDatabase);
    ASSERT_TRUE(CounterTable);
    // The counter is changed on the other connection after opening, so the draw of 42 shows that
    // the value comes from the row and not from a copy taken at opening.
    store->execute("UPDATE aa_auto SET eidos = 41");
    EXPECT_EQ(NextCounterValue("eidos"), 42);
    EXPECT_EQ(counter("eidos"), 42); // seen by another connection: committed
    EXPECT_EQ(NextCounterValue("EIDOS"), 43);
    EXPECT_EQ(NextCounterValue(*store, "Eidos"), 44);
    EXPECT_EQ(counter("timologio"), 0); // no other counter moves
}

TEST_F(StoreWithCounters, UnknownCountersAndAMissingRowReachTheCaller)
{
    OpenCounters(true, currentStorePath(context));
    // The name must be that of an existing counter column. Text such as "eidos = 0, timologio" has
    // to fail as an unknown item instead of becoming part of a statement, which is why both
    // counters are checked afterwards.
    for (const char* name : {"nosuch", "eidos = 0, timologio", "", "eidos\"--"}) {
        try {
            NextCounterValue(name);
            FAIL() << name;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), dberr::ItemNotFound) << name;
        }
    }
    EXPECT_EQ(counter("eidos"), 0);
    EXPECT_EQ(counter("timologio"), 0);

    store->execute("DELETE FROM aa_auto");
    try {
        NextCounterValue("eidos");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), dberr::NoCurrentRecord);
    }
    // Opening a store whose counter row is missing fails and keeps the counters held.
    Database* held = CounterDatabase.get();
    try {
        OpenCounters(true, currentStorePath(context));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), dberr::NoCurrentRecord);
    }
    EXPECT_EQ(CounterDatabase.get(), held);
    OpenCounters(false);
    EXPECT_FALSE(CounterDatabase);
    EXPECT_FALSE(CounterTable);
    // With the counters closed, a draw by name alone has no connection to work on and reports this
    // as a DbError.
    EXPECT_THROW(NextCounterValue("eidos"), DbError);
}

// A draw belongs to the transaction of the connection it is made on. Ids and the rows that use
// them therefore have to go through one connection, or a rollback would take back only one of the
// two.
TEST_F(StoreWithCounters, DrawsJoinTheConnectionsTransaction)
{
    OpenCounters(true, currentStorePath(context));
    {
        Transaction tx(*CounterDatabase);
        EXPECT_EQ(NextCounterValue("eidos"), 1);
        EXPECT_EQ(NextCounterValue("eidos"), 2);
        CounterDatabase->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (2, 'A')");
        // not committed: rolled back with the row
    }
    EXPECT_EQ(counter("eidos"), 0);
    EXPECT_EQ(store->scalar("SELECT count(*) FROM Eidos")->toInt(), 0);
    {
        Transaction tx(*store);
        // The rolled-back draws of 1 and 2 left no gap, so the numbering starts at 1 again, this
        // time on the other connection.
        EXPECT_EQ(NextCounterValue(*store, "eidos"), 1);
        tx.commit();
    }
    EXPECT_EQ(NextCounterValue("eidos"), 2);
}

// The three fields named here share one serial: the counter goes from 99 to 100, the deletion mark
// becomes 100 and each field becomes ";100". The row stays in the table with its id, and a field
// that is not named, such as Polh, keeps its value. `secondSerial` stays 0 when no field asks for
// one.
TEST_F(StoreWithCounters, SoftDeleteDrawsOneSerialAndOverwritesTheNamedFields)
{
    OpenCounters(true, currentStorePath(context));
    CurrentMinuteStamp = 14016065;
    store->execute("UPDATE aa_auto SET AA_sbhmeno = 99");
    store->execute(
        "INSERT INTO Promhueytes (AA, kvdikos, epvnymia, AFM, Polh) VALUES (5, 'K', 'ΟΝΟΜΑ', '123', 'ΑΘΗΝΑ')");
    const auto r = SoftDeleteRow(*CounterDatabase, "Promhueytes", 5,
                                 {{"kvdikos", DeleteOverwrite::Kind::SemicolonSerial},
                                  {"epvnymia", DeleteOverwrite::Kind::SemicolonSerial},
                                  {"AFM", DeleteOverwrite::Kind::SemicolonSerial}});
    EXPECT_EQ(r.serial, 100);
    EXPECT_EQ(r.secondSerial, 0);
    EXPECT_EQ(counter("AA_sbhmeno"), 100);
    auto row =
        store->openQuery("SELECT einaiSbhmeno, AA_katasthmatos, kvdikos, epvnymia, AFM, Polh, AA FROM Promhueytes");
    EXPECT_EQ(row->field(0).toInt(), 100);
    EXPECT_EQ(row->field(1).toInt(), 14016065);
    EXPECT_EQ(row->field(2).toText(), ";100");
    EXPECT_EQ(row->field(3).toText(), ";100");
    EXPECT_EQ(row->field(4).toText(), ";100");
    EXPECT_EQ(row->field(5).toText(), "ΑΘΗΝΑ");
    EXPECT_EQ(row->field(6).toInt(), 5);
    // The old name and tax number are free again.
    store->execute("INSERT INTO Promhueytes (AA, kvdikos, epvnymia, AFM) VALUES (6, 'K', 'ΟΝΟΜΑ', '123')");
}

TEST_F(StoreWithCounters, DeletionSerialEqualToALiveDepartmentCodeIsAccepted)
{
    // A department's code is the text of its id; a deleted one gets a second serial there,
    // drawn from another counter, so the two can be equal.
    OpenCounters(true, currentStorePath(context));
    store->execute(
        "INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (1, '1', 'ΕΦΗΜΕΡΙΔΕΣ', 1)");
    store->execute(
        "INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (2, '2', 'ΠΕΡΙΟΔΙΚΑ', 2)");
    const auto r = SoftDeleteRow(
        *CounterDatabase, "kathgories_eidvn", 1,
        {{"kvdikos", DeleteOverwrite::Kind::SecondSerial}, {"perigrafh", DeleteOverwrite::Kind::SecondSerial}});
    // The serials start from an empty counter: 1 marks the row as deleted and 2 goes into its
    // code, which is now the code of the live department 2.
    EXPECT_EQ(r.secondSerial, 2);
    EXPECT_EQ(store->scalar("SELECT count(*) FROM kathgories_eidvn WHERE kvdikos = '2'")->toInt(), 2);
    // Descriptions stay unique.
    EXPECT_THROW(store->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh) VALUES (3, '3', 'ΠΕΡΙΟΔΙΚΑ')"),
                 DbError);
}

// Runs the overwrite kinds against four tables. Serial writes the deletion serial, SemicolonSerial
// the same after a semicolon, SecondSerial a further number drawn once per deletion, and Fixed the
// given value. An empty list still marks and stamps the row.
TEST_F(StoreWithCounters, SoftDeleteFormsOfTheWindows)
{
    OpenCounters(true, currentStorePath(context));
    // Has to follow OpenCounters, which sets the stamp from the clock.
    CurrentMinuteStamp = 777;
    struct Case {
        std::string table, insert;
        std::vector<DeleteOverwrite> overwrites;
        std::string check, expected;
        int serials;
    };
    using K = DeleteOverwrite::Kind;
    // The cases share one store and one counter, so the expected numbers depend on their order.
    // The first draws 1 and 2, the second 3 and 4, the third 5 and the fourth 6; a case put in
    // between shifts those after it.
    const std::vector<Case> cases = {
        {"kathgories_eidvn",
         "INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, tmhma_mhxanhs) VALUES (1, '1', 'Α', 3)",
         {{"kvdikos", K::SecondSerial}, {"perigrafh", K::SemicolonSerial}, {"tmhma_mhxanhs", K::Fixed, 200}},
         "SELECT einaiDiagrameno || '|' || kvdikos || '|' || perigrafh || '|' || tmhma_mhxanhs FROM kathgories_eidvn",
         "1|2|;1|200",
         2},
        {"Kathgories_proiontvn",
         "INSERT INTO Kathgories_proiontvn (AA, kvdikos, Perigrafh) VALUES (1, '9', 'ΧΑΡΤΙΚΑ')",
         {{"kvdikos", K::SecondSerial}},
         "SELECT einaiDiagrameno || '|' || kvdikos || '|' || Perigrafh FROM Kathgories_proiontvn",
         "3|4|ΧΑΡΤΙΚΑ",
         2},
        {"Parastatika",
         "INSERT INTO Parastatika (AA, kvdikos, perigrafh, Shra) VALUES (1, '1', 'ΑΠΟΔΕΙΞΗ', 'Α')",
         {{"kvdikos", K::Serial}, {"perigrafh", K::SemicolonSerial}, {"Shra", K::Serial}},
         "SELECT einaiDiagrameno || '|' || kvdikos || '|' || perigrafh || '|' || Shra FROM Parastatika",
         "5|5|;5|5",
         1},
        {"Eidos",
         "INSERT INTO Eidos (AA, Kvdikos, Perigrafh) VALUES (1, 'X', 'ΑΓΟΡΑ')",
         {},
         "SELECT einaiDiagrameno || '|' || Kvdikos || '|' || Perigrafh || '|' || AA_katasthmatos FROM Eidos",
         "6|X|ΑΓΟΡΑ|777",
         1},
    };
    int drawn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        store->execute(c.insert);
        SoftDeleteRow(*CounterDatabase, c.table, 1, c.overwrites);
        drawn += c.serials;
        EXPECT_EQ(counter("AA_sbhmeno"), drawn);
        EXPECT_EQ(store->scalar(c.check)->toText(), c.expected);
    }
}

// A failed deletion must not use up a serial, whether the row, the field or the table is missing.
// A missing row is reported as no current record, an unknown name as an item not found.
TEST_F(StoreWithCounters, SoftDeleteOfAMissingRowOrFieldWritesNothing)
{
    OpenCounters(true, currentStorePath(context));
    store->execute("INSERT INTO Pelatologio (AA, Epvnymia, AFM) VALUES (1, 'Α', '1')");
    struct Case {
        std::string table;
        int64_t aa;
        std::vector<DeleteOverwrite> overwrites;
        int error;
    };
    const std::vector<Case> cases = {
        {"Pelatologio", 2, {}, dberr::NoCurrentRecord},
        {"Pelatologio", 1, {{"Nothing", DeleteOverwrite::Kind::Serial}}, dberr::ItemNotFound},
        {"Pelatologio", 1, {{"AFM = 0, Epvnymia", DeleteOverwrite::Kind::Serial}}, dberr::ItemNotFound},
        {"NoTable", 1, {}, dberr::ItemNotFound},
    };
    for (const auto& c : cases) {
        try {
            SoftDeleteRow(*CounterDatabase, c.table, c.aa, c.overwrites);
            FAIL() << c.table << " " << c.aa;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
        EXPECT_EQ(counter("AA_sbhmeno"), 0);
        EXPECT_EQ(store->scalar("SELECT einaiDiagrameno FROM Pelatologio")->toInt(), 0);
    }
    // Inside a caller's transaction the delete and its serial go back with the caller.
    {
        Transaction tx(*CounterDatabase);
        SoftDeleteRow(*CounterDatabase, "Pelatologio", 1, {{"Epvnymia", DeleteOverwrite::Kind::SemicolonSerial}});
        // The deletion must leave the caller's transaction open, since only the caller may decide
        // whether it is kept.
        EXPECT_TRUE(CounterDatabase->inTransaction());
    }
    EXPECT_EQ(counter("AA_sbhmeno"), 0);
    EXPECT_EQ(store->scalar("SELECT Epvnymia FROM Pelatologio")->toText(), "Α");
}

// The date read back from the stamp must equal today's date in full, so the same day a year
// earlier is refused. For 30 November the stamp holds month 12, day 0 and has to be read back as
// the 30th. The privileged case passes with a row from 2020 because the right skips the date
// comparison.
TEST_F(StoreWithCounters, SameDayRuleLetsOnlyTodaysRowsChangeUnlessPrivileged)
{
    struct Case {
        QDateTime today;
        QDateTime stamped;
        bool privileged;
        bool allowed;
    };
    const Case cases[] = {
        {at(2026, 12, 13, 18, 0), at(2026, 12, 13, 9, 5), false, true},
        {at(2026, 12, 13, 18, 0), at(2026, 12, 12, 23, 59), false, false},
        {at(2026, 12, 13, 18, 0), at(2025, 12, 13, 9, 5), false, false},
        {at(2026, 1, 31, 18, 0), at(2026, 1, 31, 9, 0), false, false}, // stamped as 1 February
        {at(2026, 2, 1, 18, 0), at(2026, 1, 31, 9, 0), false, true},
        {at(2026, 12, 13, 18, 0), at(2020, 5, 1, 9, 5), true, true},
        {at(2026, 11, 30, 18, 0), at(2026, 11, 30, 7, 0), false, true},
    };
    for (const auto& c : cases) {
        // Must come before the rule is asked, because the rule takes today from the clock that
        // reads `now`.
        now = c.today;
        UserRights rights;
        rights.maySeeHiddenKeys = c.privileged;
        EXPECT_EQ(SameDayRuleAllows(ComputeMinuteStamp(c.stamped), rights), c.allowed)
            << c.today.toString().toStdString() << " / " << c.stamped.toString().toStdString();
    }
}

} // namespace
} // namespace kiostra
