// The store's file as an owner handles it from a file manager while tills run: a copy of the
// file alone taken as a backup, and the file renamed, replaced or deleted under a selling till,
// also while another process reads it. The tills and the readers are processes of their own, as
// on a shop's machine.
#include "SalesFixture.h"

#include <QProcess>
#include <QTest>

#include <chrono>
#include <set>
#include <thread>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& file)
{
    return QString::fromStdString(file.string());
}

// A child process that prints a line for each step and ends when its input is closed.
class Child {
public:
    Child(const char* program, const QStringList& arguments) { process_.start(program, arguments); }
    virtual ~Child() { stop(); }

    // Reads what the child printed, until `done` holds of a line or the child ends.
    template <class Done> bool readUntil(Done done, int timeoutMs = 60000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().toStdString();
                const std::string text = line.substr(0, line.size() - 1);
                seen(text);
                if (done(text))
                    return true;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }
    bool waitFor(const std::string& line)
    {
        return readUntil([&](const std::string& text) { return text == line; });
    }
    void tell() { process_.write("go\n"); }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000))
            process_.kill();
        process_.waitForFinished();
        readUntil([](const std::string&) { return false; }, 0);
    }
    int exitCode() const { return process_.exitCode(); }

protected:
    virtual void seen(const std::string&) {}

private:
    QProcess process_;
};

// A till in a process of its own: sells `count` documents named "<tag>-<n>", then stays open
// and idle until stop().
class Till : public Child {
public:
    Till(const fs::path& store, const std::string& tag, int count, int pauseMs = 0)
            : Child(SALES_ISSUE_CHILD,
                    {qpath(store), "1", QString::number(count), QString::number(pauseMs), QString::fromStdString(tag)})
    {}
    ~Till() override { stop(); }
    bool waitIdle() { return waitFor("idle"); }

    std::set<std::string> acked;
    std::vector<std::string> refusals;

private:
    void seen(const std::string& text) override
    {
        if (text.rfind("acked ", 0) == 0)
            acked.insert(text.substr(6));
        else if (text.rfind("refused ", 0) == 0)
            refusals.push_back(text);
    }
};

// Another process holding one moment of the store until letGo(): a look of ours, Brelvo's copy
// or another program.
class Reader : public Child {
public:
    Reader(const char* mode, const fs::path& store, const fs::path& target)
            : Child(SALES_READER_CHILD, {mode, qpath(store), qpath(target)})
    {}
    ~Reader() override { stop(); }
    bool reading() { return waitFor("reading"); }
    bool letGo()
    {
        tell();
        return waitFor("done");
    }
};

std::set<std::string> documentsOf(const fs::path& store, const std::string& tag)
{
    std::set<std::string> names;
    auto db = Database::open(store);
    Statement st = db->prepare("SELECT Epvnymia FROM Timologio WHERE Epvnymia LIKE ?");
    st.bind(1, Value(tag + "-%"));
    while (st.step())
        names.insert(st.column(0).toText());
    return names;
}

std::string integrityOf(const fs::path& store)
{
    return Database::open(store)->scalar("PRAGMA integrity_check")->toText();
}

// What the log beside a store's name holds, in bytes.
uintmax_t logBeside(const fs::path& store)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(store.string() + "-wal", ec);
    return ec ? 0 : size;
}

// Whether the log beside the name is emptied within about a second, as the file takes it.
bool logEmptiedSoon(const fs::path& store)
{
    return QTest::qWaitFor([&] { return logBeside(store) == 0; }, 1500);
}

class StoreFileTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        set("NaGinetePolhsh", "True");
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");
        db.reset();
        // The owner's earlier backup, taken with every till closed.
        fs::create_directories(elsewhere());
        fs::copy_file(store(), elsewhere() / "backup.mdb");
    }
    fs::path store() const { return install.programDir() / "1234.mdb"; }
    fs::path elsewhere() const { return install.programDir().parent_path() / "elsewhere"; }
    // A copy of the store's file alone, as a file manager makes it, opened where no log is beside it.
    fs::path copyAlone(const std::string& name)
    {
        const fs::path copy = elsewhere() / name;
        fs::copy_file(store(), copy);
        return copy;
    }
};

// A copy of the file alone, made while the tills that sold stay open and idle, holds every
// document they were told was stored, and opens whole.
TEST_F(StoreFileTest, ACopyOfTheFileAloneBesideIdleTillsHoldsEverySale)
{
    struct Case {
        const char* name;
        bool secondTill;     // another till open beside the first
        int secondTillSales; // and what it sold before it went idle
    };
    for (const Case& c : {Case{"alone", false, 0}, Case{"beside an idle till", true, 0},
                          Case{"beside a till that sold too", true, 15}}) {
        SCOPED_TRACE(c.name);
        const std::string first = std::string("A") + c.name[0] + std::to_string(c.secondTillSales);
        const std::string second = "B" + first;
        std::optional<Till> other;
        if (c.secondTill) {
            other.emplace(store(), second, c.secondTillSales);
            ASSERT_TRUE(other->waitIdle());
        }
        Till till(store(), first, 60);
        ASSERT_TRUE(till.waitIdle());
        ASSERT_EQ(till.acked.size(), 60u);

        const fs::path copy = copyAlone(first + ".mdb");
        EXPECT_EQ(integrityOf(copy), "ok");
        EXPECT_EQ(documentsOf(copy, first), till.acked);
        if (other) {
            EXPECT_EQ(documentsOf(copy, second), other->acked);
            EXPECT_EQ(other->acked.size(), size_t(c.secondTillSales));
        }
    }
}

// A till selling while its file is renamed, or renamed and replaced by another copy on which a
// second till sells: everything the till was told was stored stays in the file it opened, whole;
// nothing of it reaches a file put under the name afterwards; every later document is refused
// with the reason in Greek.
TEST_F(StoreFileTest, ATillWhoseFileIsRenamedOrReplacedWritesNoMoreAndLosesNothing)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "renamed and replaced" : "renamed");
        const fs::path renamed = install.programDir() / (replaced ? "1234 - Copy.mdb" : "1234 - Old.mdb");
        const std::string tag = replaced ? "R" : "M";
        std::optional<Till> second;
        {
            Till till(store(), tag, 300, 10);
            ASSERT_TRUE(till.readUntil([&](const std::string& line) { return line == "acked " + tag + "-40"; }));
            fs::rename(store(), renamed);
            if (replaced) {
                fs::copy_file(elsewhere() / "backup.mdb", store());
                second.emplace(store(), "S" + tag, 100);
            }
            ASSERT_TRUE(till.waitIdle());
            EXPECT_GE(till.acked.size(), 41u);
            EXPECT_LE(till.acked.size(), 45u);
            ASSERT_EQ(till.acked.size() + till.refusals.size(), 300u);
            EXPECT_NE(till.refusals.front().find("Το αρχείο της βάσης εργασίας «" + store().string() +
                                                 "» μετακινήθηκε ή αντικαταστάθηκε ενώ το Kiostra ήταν ανοιχτό"),
                      std::string::npos)
                << till.refusals.front();
            EXPECT_NE(till.refusals.front().find("Κλείστε το Kiostra και ξεκινήστε το ξανά"), std::string::npos);
            if (second) {
                ASSERT_TRUE(second->waitIdle());
            }
            till.stop();
            EXPECT_EQ(till.exitCode(), 0);
            EXPECT_EQ(integrityOf(renamed), "ok");
            EXPECT_EQ(documentsOf(renamed, tag), till.acked);
        }
        if (!replaced) // an owner puts the backup back after the till has closed
            fs::copy_file(elsewhere() / "backup.mdb", store());
        EXPECT_EQ(integrityOf(store()), "ok");
        EXPECT_EQ(documentsOf(store(), tag), std::set<std::string>{});
        if (second) {
            EXPECT_EQ(second->acked.size(), 100u);
            second->stop();
            EXPECT_EQ(documentsOf(store(), "S" + tag), second->acked);
            EXPECT_EQ(integrityOf(store()), "ok");
        }
    }
}

// A till that sold while another process read the store, and then went idle: once the reader
// lets go, the file alone holds every sale, whoever the reader was.
TEST_F(StoreFileTest, ACopyOfTheFileAloneAfterAnotherProcessReadHoldsEverySale)
{
    for (const char* reader : {"look", "copy", "other"}) {
        SCOPED_TRACE(reader);
        const std::string tag = std::string("H") + reader;
        Reader read(reader, store(), elsewhere() / (tag + "-period.mdb"));
        ASSERT_TRUE(read.reading());
        Till till(store(), tag, 60);
        ASSERT_TRUE(till.waitIdle());
        ASSERT_EQ(till.acked.size(), 60u);
        EXPECT_GT(logBeside(store()), 0u) << "the reader held nothing back";

        ASSERT_TRUE(read.letGo());
        read.stop();
        EXPECT_TRUE(logEmptiedSoon(store())) << logBeside(store()) << " bytes still in the log";
        const fs::path copy = copyAlone(tag + ".mdb");
        EXPECT_EQ(integrityOf(copy), "ok");
        EXPECT_EQ(documentsOf(copy, tag), till.acked);
    }
}

// The same held read, and the store renamed before the reader lets go: what the till was told
// was stored goes into the renamed file, whether the till then closes at once or stays open
// while a fresh store is put under the name and a second till sells there; the fresh file holds
// only its own and opens whole.
TEST_F(StoreFileTest, AStoreRenamedWhileAReadHeldItsLogKeepsEverySaleAndPassesNoneOn)
{
    for (const bool freshStore : {false, true}) {
        SCOPED_TRACE(freshStore ? "a fresh store under the name, a second till selling there" : "the till closes");
        const std::string tag = freshStore ? "F" : "C";
        const fs::path renamed = install.programDir() / ("1234 - " + tag + ".mdb");
        Reader read("other", store(), {});
        ASSERT_TRUE(read.reading());
        std::optional<Till> second;
        std::set<std::string> acked;
        {
            Till till(store(), tag, 60);
            ASSERT_TRUE(till.waitIdle());
            ASSERT_EQ(till.acked.size(), 60u);
            fs::rename(store(), renamed);
            ASSERT_TRUE(read.letGo());
            if (freshStore) {
                EXPECT_TRUE(logEmptiedSoon(store())) << logBeside(store()) << " bytes still in the log";
                fs::copy_file(elsewhere() / "backup.mdb", store());
                second.emplace(store(), "S" + tag, 30);
                ASSERT_TRUE(second->waitIdle());
                EXPECT_EQ(second->acked.size(), 30u);
            }
            till.stop();
            EXPECT_EQ(till.exitCode(), 0);
            acked = till.acked;
        }
        read.stop();
        EXPECT_EQ(integrityOf(renamed), "ok");
        EXPECT_EQ(documentsOf(renamed, tag), acked);
        if (second) {
            second->stop();
            EXPECT_EQ(documentsOf(store(), "S" + tag), second->acked);
        } else {
            fs::copy_file(elsewhere() / "backup.mdb", store()); // the owner puts the backup back
        }
        EXPECT_EQ(integrityOf(store()), "ok");
        EXPECT_EQ(documentsOf(store(), tag), std::set<std::string>{});
    }
}

// A store deleted under a selling till: every later document is refused, told as deleted.
TEST_F(StoreFileTest, AStoreDeletedUnderASellingTillIsToldAsDeleted)
{
    Till till(store(), "D", 300, 10);
    ASSERT_TRUE(till.readUntil([&](const std::string& line) { return line == "acked D-40"; }));
    fs::remove(store());
    ASSERT_TRUE(till.waitIdle());
    EXPECT_LE(till.acked.size(), 45u);
    ASSERT_EQ(till.acked.size() + till.refusals.size(), 300u);
    const std::string& told = till.refusals.front();
    EXPECT_NE(told.find("Το αρχείο της βάσης εργασίας «" + store().string() +
                        "» διαγράφηκε ενώ το Kiostra ήταν ανοιχτό και η εργασία δεν αποθηκεύτηκε."),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("Κλείστε το Kiostra και ξεκινήστε το ξανά"), std::string::npos) << told;
    till.stop();
    EXPECT_EQ(till.exitCode(), 0);
}

} // namespace
} // namespace kiostra::test
