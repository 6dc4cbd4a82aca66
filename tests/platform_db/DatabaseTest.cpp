/*
 * Checks the Database layer over SQLite: error numbers, opening modes, transactions, cached
 * statements and copying to a new file. The fixture creates a database with one table, Eidos,
 * whose AA and Kvdikos are both unique, so tests can provoke duplicates through either. Failures
 * arrive as DbError, and errorOf turns one into its number for comparison. Tests about locking
 * open a second connection to the same file and play the two against each other. The last test
 * stands apart and runs a child process with mounts of its own.
 */
#include "platform/Database.h"
#include "platform/Schema.h"
#include "tests/support/TempInstall.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace kiostra;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = tmp.root() / "0001.mdb";
        db = Database::open(file, Database::OpenMode::Create);
        createTable(*db,
                    {"Eidos",
                     {{"einaiDiagrameno", FieldType::Long, 0, false, "0"},
                      {"AA", FieldType::Long},
                      {"Kvdikos", FieldType::Text, 20, true},
                      {"Timh", FieldType::Single, 0, false, "0"}},
                     {{"Kvdikos", {"Kvdikos"}, true}, {"PrimaryKey", {"AA"}, true}}});
    }
    int count() { return int(db->scalar("SELECT count(*) FROM Eidos")->toInt64()); }

    // Members are destroyed in reverse order, so the connection closes before the folder object
    // goes.
    test::TempInstall tmp;
    std::filesystem::path file;
    std::unique_ptr<Database> db;
};

// Gives 0 when nothing was thrown. Exceptions other than DbError pass through and fail the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

TEST_F(DatabaseTest, EngineErrorsMapToTheNumbersWindowsTest)
{
    // This row is what the first two cases collide with.
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'abc')");
    struct Case {
        const char* what;
        std::function<void()> action;
        int number;
    };
    // The actions run in order on one database, and what they change stays for the later ones.
    // Names are matched without case, so "eidos" and "kvdikos" hit what SetUp made.
    const Case cases[] = {
        {"duplicate in a unique text index (other case)",
         [&] {
             db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (?, ?)", {2, "ABC"});
         },
         dberr::DuplicateKey},
        {"duplicate primary key", [&] { db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'x')"); },
         dberr::DuplicateKey},
        {"existing table",
         [&] {
             createTable(*db, {"eidos", {{"AA", FieldType::Long}}, {}});
         },
         dberr::TableExists},
        {"existing view",
         [&] {
             // The first view must succeed for the second to clash; an error from either would
             // look the same to errorOf.
             createView(*db, "V", "SELECT 1");
             createView(*db, "v", "SELECT 2");
         },
         dberr::TableExists},
        {"existing index",
         [&] {
             createIndex(*db, "Eidos", {"kvdikos", {"Timh"}, false});
         },
         dberr::IndexExists},
        {"missing index", [&] { dropIndex(*db, "Eidos", "Missing"); }, dberr::ItemNotFound},
        {"existing field (other case)",
         [&] {
             addField(*db, "Eidos", {"kvdikos", FieldType::Text});
         },
         dberr::FieldExists},
        {"unknown table", [&] { db->execute("SELECT * FROM Missing"); }, dberr::ItemNotFound},
        {"unknown column", [&] { db->execute("SELECT Missing FROM Eidos"); }, dberr::ItemNotFound},
        {"syntax error", [&] { db->execute("SELEC 1"); }, dberr::General},
        {"missing file", [&] { Database::open(tmp.root() / "none.mdb"); }, dberr::PathFileAccess},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.action), c.number) << c.what;
    // Just the first row is left, so no failing insert got through.
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp.root() / "none.mdb"));
}

// Opening for writing never turns a file that is not a database into one, and a read-only
// connection writes nothing at all.
TEST_F(DatabaseTest, OpeningNeverMakesADatabaseOfAnotherFile)
{
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // SQLite itself takes a file of zero bytes for an empty database, so refusing this one needs a
    // check beyond the engine's own.
    const auto empty = tmp.root() / "empty.mdb";
    std::ofstream(empty).flush();
    const auto text = tmp.root() / "text.mdb";
    std::ofstream(text) << std::string(4096, 'x');
    for (const auto& p : {empty, text}) {
        SCOPED_TRACE(p.filename().string());
        EXPECT_THROW(Database::open(p), DbError);
        // The read is part of the expectation because SQLite may look at the file's content only
        // at the first statement, not when it opens.
        if (p == text) {
            EXPECT_THROW(Database::open(p, Database::OpenMode::ReadOnly)->scalar("SELECT 1 FROM sqlite_schema"),
                         DbError);
        }
        EXPECT_EQ(std::filesystem::file_size(p), p == empty ? 0u : 4096u);
    }
    // Leaving write-ahead logging moves the log's content into the main file, so the bytes
    // compared below hold the whole database.
    db->execute("PRAGMA journal_mode=DELETE");
    // The connection must be closed before the snapshot is read. From here on db is null and
    // count() cannot be used.
    db.reset();
    const std::string before = read(file);
    {
        auto ro = Database::open(file, Database::OpenMode::ReadOnly);
        EXPECT_EQ(ro->scalar("SELECT count(*) FROM Eidos")->toInt64(), 0);
        EXPECT_THROW(ro->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'A')"), DbError);
    }
    // Compared inside EXPECT_TRUE so that a failure does not print the binary content.
    EXPECT_TRUE(read(file) == before);
}

TEST_F(DatabaseTest, AddFieldAppendsWithDefault)
{
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'abc')");
    addField(*db, "Eidos", {"Energo", FieldType::Boolean, 0, false, "-1"});
    EXPECT_TRUE(db->fieldExists("EIDOS", "energo"));
    EXPECT_EQ(db->fieldNames("Eidos").back(), "Energo");
    // The row was there before the field, so it has to take the default; -1 reads as true.
    EXPECT_TRUE(db->scalar("SELECT Energo FROM Eidos")->toBool());
    // The index must outlive the change. SQLite index names are shared by the whole database,
    // hence a name made from both table and index.
    EXPECT_EQ(db->indexColumns(engineIndexName("Eidos", "Kvdikos")), std::vector<std::string>{"Kvdikos"});
}

TEST_F(DatabaseTest, WriteLockedBySecondConnectionGives70)
{
    auto other = Database::open(file);
    // A Transaction takes the write lock as it starts. That is why the second one below fails in
    // its constructor, before any write.
    Transaction holding(*other);
    other->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (5, 'x')");
    EXPECT_EQ(errorOf([&] { Transaction t(*db); }), dberr::FileInUse);
    EXPECT_EQ(errorOf([&] { db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (6, 'y')"); }), dberr::FileInUse);
    // The insert of 5 is uncommitted and stays invisible here; it is rolled back when holding goes
    // out of scope.
    EXPECT_EQ(count(), 0); // readers still see the last committed state
}

TEST_F(DatabaseTest, TransactionRollsBackOnExceptionAndCommitsOnRequest)
{
    // The second insert throws before commit is reached, so the destructor of t has to undo the
    // first insert too: the count is 0, not 1.
    EXPECT_THROW(
        {
            Transaction t(*db);
            db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'a')");
            db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (2, 'A')"); // duplicate code
            t.commit();
        },
        DbError);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db->inTransaction());
    {
        Transaction t(*db);
        db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'a')");
        // The refused inner transaction must not disturb the outer one, whose commit still counts.
        EXPECT_EQ(errorOf([&] { Transaction nested(*db); }), dberr::General);
        t.commit();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(db->inTransaction());
}

// A reader's moment: what it reads agrees from its first statement to its end while a
// writer commits, the writer never waits for it, and the next moment sees the commits.
TEST_F(DatabaseTest, ReadTransactionSeesOneMomentAndHoldsUpNoWriter)
{
    auto reader = Database::open(file);
    // The reader may not write at all, so a read transaction has to start without taking a write
    // lock.
    reader->execute("PRAGMA query_only = ON");
    db->execute("PRAGMA busy_timeout = 0"); // a writer made to wait fails at once
    const auto seen = [&] { return reader->scalar("SELECT count(*) FROM Eidos")->toInt64(); };
    {
        // A plain BEGIN in SQLite fixes its view at the first read, not at BEGIN. The insert below
        // comes before that read and must stay unseen, so the constructor itself has to fix the
        // view.
        ReadTransaction moment(*reader);
        db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'a')"); // before its first read
        EXPECT_EQ(seen(), 0);
        {
            Transaction t(*db);
            db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (2, 'b')");
            t.commit();
        }
        EXPECT_EQ(seen(), 0);
        EXPECT_EQ(errorOf([&] { ReadTransaction nested(*reader); }), dberr::General);
        moment.end();
        EXPECT_FALSE(reader->inTransaction());
        // The same connection goes from 0 to 2 once the moment has ended.
        EXPECT_EQ(seen(), 2);
    }
    {
        ReadTransaction moment(*reader);
        EXPECT_EQ(seen(), 2);
        db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (3, 'c')");
        EXPECT_EQ(seen(), 2);
    } // ends with its scope
    EXPECT_FALSE(reader->inTransaction());
    EXPECT_EQ(seen(), 3);
}

TEST_F(DatabaseTest, CachedStatementsAreResetAndScalarHandlesNoRow)
{
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'a'), (2, 'b')");
    Statement& first = db->cached("SELECT AA FROM Eidos WHERE AA >= ? ORDER BY AA");
    first.bind(1, 1);
    ASSERT_TRUE(first.step()); // left mid-way on purpose
    Statement& again = db->cached("SELECT AA FROM Eidos WHERE AA >= ? ORDER BY AA");
    EXPECT_EQ(&first, &again);
    // SQLite refuses to bind to a statement that is still running, so cached must reset it before
    // handing it out again. With 2 bound, the first row is 2.
    again.bind(1, 2);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.column(0).toInt(), 2);
    EXPECT_FALSE(db->scalar("SELECT AA FROM Eidos WHERE AA = ?", {99}).has_value());
    // The result adds up both statements: 2 rows from the first and 1 from the second.
    EXPECT_EQ(db->execute("UPDATE Eidos SET Timh = 1.5; UPDATE Eidos SET Timh = 2 WHERE AA = 1"), 3);
    // One placeholder with two values is an error; the spare value is not dropped.
    EXPECT_THROW(db->execute("SELECT ?", {1, 2}), DbError);
}

TEST_F(DatabaseTest, VacuumIntoCopiesAndRefusesAnExistingTarget)
{
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (1, 'a')");
    const auto target = tmp.root() / "tm.mdb";
    db->vacuumInto(target);
    EXPECT_EQ(Database::open(target)->scalar("SELECT Kvdikos FROM Eidos")->toText(), "a");

    const auto before = std::filesystem::file_size(target);
    db->execute("INSERT INTO Eidos (AA, Kvdikos) VALUES (2, 'b')");
    // The source has two rows by now. An unchanged size and a count of 1 show that the refusal
    // left the earlier copy as it was.
    EXPECT_EQ(errorOf([&] { db->vacuumInto(target); }), dberr::DatabaseExists);
    EXPECT_EQ(std::filesystem::file_size(target), before);
    EXPECT_EQ(Database::open(target)->scalar("SELECT count(*) FROM Eidos")->toInt(), 1);
}

// The engine tells files apart by their number alone: a file of another disk with the same
// number, mounted under the name of a file a connection has open, is another file all the same.
TEST(MovedFileTest, AFileOfAnotherDiskWithTheSameNumberIsNeverWritten)
{
    test::TempInstall tmp;
    QProcess child;
    // The private mount namespace keeps the child's mounts away from the rest of the system. The
    // child gets the folder as its argument and answers on standard output.
    child.start("unshare",
                {"--mount", "--propagation", "private", OTHER_DISK_CHILD, QString::fromStdString(tmp.root().string())});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // No output means the child could not set up its disks, so the test is skipped; any answer
    // other than "refused" fails it.
    if (said.isEmpty())
        GTEST_SKIP() << "no mount namespace with disks in memory here: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(said.toStdString(), "refused");
}

} // namespace
