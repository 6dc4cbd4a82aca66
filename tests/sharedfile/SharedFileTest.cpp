// Two tills on one store file. A till holds its connection while it looks at the program
// folder's database files (the store list, the checks before a store or the users file is
// opened, a copy); another till opens the same file, writes and closes meanwhile. Nothing the
// first till does may make the second think it was alone: that one would fold and delete the
// write-ahead log the first is still writing to, and the first till's next rows would be lost.
#include "common/SharedState.h"
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "masters/StoreDetails.h"
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "platform/DatabaseFile.h"
#include "platform/Settings.h"
#include "platform/StoreFileSharing.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "tests/sharedfile/ProgramFolder.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempInstall.h"

#include <QProcess>
#include <QTest>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;

// Which file a path names now: the same name may be a new file after a delete.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

fs::path sideFile(const fs::path& file, const char* suffix)
{
    return file.string() + suffix;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SharedFile : public ProgramFolderTest {
public:
    fs::path storeTemplate() const { return programDir() / kTemplateFile; }

    // The other till, in a process of its own: opens `file`, adds its row, closes.
    static void otherTillWrites(const fs::path& file, const char* who)
    {
        QProcess till;
        till.start(OTHER_TILL, {QString::fromStdString(file.string()), who});
        ASSERT_TRUE(till.waitForFinished(30000));
        ASSERT_EQ(till.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(till.exitCode(), 0) << till.readAllStandardError().toStdString();
    }

    static std::vector<std::string> probeRows(const fs::path& file)
    {
        auto db = Database::open(file);
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
        std::vector<std::string> rows;
        Statement s = db->prepare("SELECT who FROM lock_probe ORDER BY who");
        while (s.step())
            rows.push_back(s.column(0).toText());
        return rows;
    }

    // The till with a row in the file and one in the log, which the other till, folding for `ms`
    // milliseconds from a process of its own, holds back.
    void meetAFold(std::unique_ptr<Database>& till, QProcess& other, const char* ms)
    {
        till = Database::open(store());
        till->execute("DELETE FROM lock_probe");
        till->execute("INSERT INTO lock_probe (who) VALUES ('A1')");
        other.start(OTHER_TILL, {QString::fromStdString(store().string()), "B1", ms});
        ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
        ASSERT_EQ(other.readAllStandardOutput().trimmed().toStdString(), "folding");
        till->execute("INSERT INTO lock_probe (who) VALUES ('A2')");
        ASSERT_GT(fs::file_size(sideFile(store(), "-wal")), 0u);
    }

    ScriptedMessages messages;
    WindowContext context;
};

// What the program does that looks at a database file of the folder, and the file it looks at.
struct Look {
    const char* name;
    fs::path (SharedFile::*file)() const;
    std::function<void(SharedFile&, const fs::path& folder, Messages&, WindowContext&)> run;
};

const Look kLooks[] = {
    {"StoreList", &SharedFile::store,
     [](SharedFile&, const fs::path&, Messages&, WindowContext&) {
         const auto entries = shell::loadStoreList({"0001.mdb"});
         ASSERT_EQ(entries.size(), 1u);
         EXPECT_EQ(entries[0].name, "ΠΡΩΤΟ");
     }},
    {"StoreChoice", &SharedFile::store,
     [](SharedFile&, const fs::path&, Messages& m, WindowContext& c) {
         EXPECT_TRUE(shell::chooseStore(c, m, "0001.mdb"));
     }},
    {"StoreOpenedAtStart", &SharedFile::store,
     [](SharedFile&, const fs::path&, Messages& m, WindowContext& c) {
         EXPECT_EQ(shell::OpenStoreDatabase(c, m).outcome, shell::StoreOpenOutcome::Opened);
     }},
    {"UsersFileAtLogin", &SharedFile::users,
     [](SharedFile&, const fs::path& folder, Messages&, WindowContext&) {
         EXPECT_NE(openUserDatabase(folder / kUserDatabaseFile), nullptr);
     }},
    {"NewStoreFromTheTemplate", &SharedFile::storeTemplate,
     [](SharedFile&, const fs::path& folder, Messages& m, WindowContext& c) {
         masters::StoreDetailsState s;
         s.context = &c;
         s.text[0] = "0002";
         s.text[1] = "ΔΕΥΤΕΡΟ";
         EXPECT_TRUE(masters::CreateStoreDatabase(s, m));
         EXPECT_TRUE(fs::exists(folder / "0002.mdb"));
     }},
    {"CompanyList", &SharedFile::store,
     [](SharedFile&, const fs::path& folder, Messages&, WindowContext&) {
         const auto companies = newcompany::listCompanies(folder);
         ASSERT_EQ(companies.size(), 1u);
         EXPECT_TRUE(companies[0].readable);
     }},
    {"NewCompanyFromAStore", &SharedFile::store,
     [](SharedFile&, const fs::path& folder, Messages&, WindowContext&) {
         newcompany::CreateRequest request{folder / "0001.mdb", folder, "0003", "ΤΡΙΤΟ"};
         EXPECT_EQ(newcompany::createCompany(request, {}), folder / "0003.mdb");
     }},
};

void PrintTo(const Look& look, std::ostream* out)
{
    *out << look.name;
}

class WhileATillHoldsTheFile : public SharedFile, public ::testing::WithParamInterface<Look> {};

// The till writes and looks; the other till writes and closes; the till writes again and the
// other till once more. Every row of both is in the file, and the log the till writes to was
// never taken from under it (with the log gone, the other till's second row is written over
// when the till closes).
TEST_P(WhileATillHoldsTheFile, AnotherTillClosingLeavesItsLogAndEveryRowStays)
{
    const Look& look = GetParam();
    const fs::path file = (this->*look.file)();
    {
        auto till = Database::open(file);
        till->execute("CREATE TABLE lock_probe (who TEXT)");
        till->execute("INSERT INTO lock_probe (who) VALUES ('A1')");
        const auto log = fileIdentity(sideFile(file, "-wal"));
        ASSERT_TRUE(log);

        look.run(*this, programDir(), messages, context);
        otherTillWrites(file, "B1");
        EXPECT_EQ(fileIdentity(sideFile(file, "-wal")), log) << "the other till deleted the log the till holds";

        till->execute("INSERT INTO lock_probe (who) VALUES ('A2')");
        otherTillWrites(file, "B2");
        resetSharedState(); // the counters' connection a look may have left open
    }
    EXPECT_EQ(probeRows(file), (std::vector<std::string>{"A1", "A2", "B1", "B2"}));
}

INSTANTIATE_TEST_SUITE_P(Looks, WhileATillHoldsTheFile, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& look) { return std::string(look.param.name); });

// A look at a file no till holds leaves it as it lay: no byte of it changes and no log or
// index file is left beside it (a later till would find a log nobody wrote).
TEST_F(SharedFile, LookingAtAFileNobodyHoldsLeavesTheFolderAsItWas)
{
    struct Case {
        const char* name;
        fs::path file;
        std::function<void()> look;
    };
    const Case cases[] = {
        {"store check", store(), [&] { EXPECT_TRUE(checkDatabaseFile(store(), FileRole::Store).ok()); }},
        {"users file check", users(), [&] { EXPECT_TRUE(checkDatabaseFile(users(), FileRole::Users).ok()); }},
        {"store list", store(), [] { EXPECT_EQ(shell::loadStoreList({"0001.mdb"}).size(), 1u); }},
        {"company list", store(), [&] { EXPECT_EQ(newcompany::listCompanies(programDir()).size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(fs::exists(sideFile(c.file, "-wal")));
        const auto listing = folderListing(programDir());
        const std::string bytes = bytesOf(c.file);
        c.look();
        EXPECT_EQ(folderListing(programDir()), listing);
        EXPECT_TRUE(bytesOf(c.file) == bytes);
    }
}

// The one place that opens a database file outside the engine refuses a file a connection of
// this process holds, however its path is spelt, and creates only a file that is not there.
TEST_F(SharedFile, OutsideTheEngineOnlyAFileNoConnectionHoldsIsOpened)
{
    {
        auto till = Database::open(store());
        for (const fs::path& spelling : {store(), programDir() / "." / "0001.mdb"}) {
            SCOPED_TRACE(spelling.string());
            try {
                dbfile::flushToDisk(spelling);
                ADD_FAILURE() << "flushed a file a connection holds";
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), dberr::FileInUse);
            }
        }
    }
    EXPECT_NO_THROW(dbfile::flushToDisk(store()));

    EXPECT_EQ(dbfile::createEmpty(store(), 0600), std::make_error_code(std::errc::file_exists));
    EXPECT_TRUE(checkDatabaseFile(store(), FileRole::Store).ok());
    const fs::path fresh = programDir() / "0009.mdb";
    EXPECT_FALSE(dbfile::createEmpty(fresh, 0640));
    EXPECT_EQ(fs::file_size(fresh), 0u);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The warnings the process gives while it lives, kept.
std::string& warned()
{
    static std::string text;
    return text;
}

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warned() += text.toStdString() + "\n";
}

// A till whose close meets another till of the same account folding the log into the file (the
// fold byte held by a write lock, as a long log takes a while) takes it for no look of another
// account, as the program ends and while the process goes on: it waits for the fold, shows no note,
// keeps no connection open and folds its own writes; with both closed, the file alone holds every
// row and nothing is left beside it.
TEST_F(SharedFile, ATillClosingWhileAnotherTillFoldsNeitherShowsTheNoteNorStaysOpen)
{
    {
        auto db = Database::open(store());
        db->execute("CREATE TABLE lock_probe (who TEXT)");
    }
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "the program's end" : "a close while the process goes on");
        std::unique_ptr<Database> till;
        QProcess other;
        meetAFold(till, other, "700");
        ASSERT_FALSE(HasFatalFailure());

        std::vector<std::string> notes;
        storefile::closeWaitNote() = [&notes](const std::string& note) { notes.push_back(note); };
        storefile::processEnding() = ending;
        warned().clear();
        const QtMessageHandler before = qInstallMessageHandler(keepWarning);
        till.reset();
        qInstallMessageHandler(before);
        storefile::processEnding() = false;
        storefile::closeWaitNote() = nullptr;
        EXPECT_EQ(notes, std::vector<std::string>{}) << "the close took the other till's fold for a look";
        EXPECT_EQ(warned(), "");

        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        for (const char* suffix : {"-wal", "-shm"})
            EXPECT_FALSE(fs::exists(sideFile(store(), suffix))) << suffix << " left beside the store";
        EXPECT_EQ(probeRows(store()), (std::vector<std::string>{"A1", "A2", "B1"}));
    }
}

// A till whose close meets another till's fold that goes on past any wait (hung in it, 15 s) and
// whose holder is then killed (at 12 s): the close never leaves its writes to that till. As the
// program ends it waits, saying why after a moment, and folds once the holder is gone; while the
// process goes on it keeps its connection and folds from its event loop then. With every till
// closed, a copy of the file alone holds every row.
TEST_F(SharedFile, ATillClosingDuringAnotherTillsLongFoldHasItsRowsInTheFileAloneWhenThatTillDies)
{
    {
        auto db = Database::open(store());
        db->execute("CREATE TABLE lock_probe (who TEXT)");
    }
    using Clock = std::chrono::steady_clock;
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "the program's end" : "a close while the process goes on");
        std::unique_ptr<Database> till;
        QProcess other;
        meetAFold(till, other, "15000");
        ASSERT_FALSE(HasFatalFailure());
        const Clock::time_point folding = Clock::now();
        const qint64 holder = other.processId();
        std::thread killer([&] {
            std::this_thread::sleep_until(folding + std::chrono::seconds(12));
            ::kill(pid_t(holder), SIGKILL);
        });

        std::vector<std::string> notes;
        storefile::closeWaitNote() = [&notes](const std::string& note) {
            if (notes.empty() || notes.back() != note)
                notes.push_back(note);
        };
        storefile::processEnding() = ending;
        till.reset();
        if (!ending) {
            EXPECT_LT(Clock::now() - folding, std::chrono::seconds(5)) << "the close made the process wait";
            while (fs::exists(sideFile(store(), "-wal")) && Clock::now() - folding < std::chrono::seconds(30))
                QTest::qWait(50);
        }
        const auto closed = Clock::now() - folding;
        storefile::processEnding() = false;
        storefile::closeWaitNote() = nullptr;
        killer.join();
        ASSERT_TRUE(other.state() == QProcess::NotRunning || other.waitForFinished(30000));
        EXPECT_GE(closed, std::chrono::seconds(12)) << "the close did not wait for the fold";
        EXPECT_LT(closed, std::chrono::seconds(14)) << "the close folded long after the holder died";
        if (ending) {
            ASSERT_EQ(notes.size(), 2u);
            EXPECT_NE(notes[0].find("άλλο ταμείο γράφει αυτή τη στιγμή"), std::string::npos) << notes[0];
            EXPECT_EQ(notes[1], "");
        } else {
            EXPECT_EQ(notes, std::vector<std::string>{});
        }
        for (const char* suffix : {"-wal", "-shm"})
            EXPECT_FALSE(fs::exists(sideFile(store(), suffix))) << suffix << " left beside the store";
        const fs::path alone = programDir().parent_path() / "alone.mdb";
        fs::copy_file(store(), alone, fs::copy_options::overwrite_existing);
        EXPECT_EQ(probeRows(alone), (std::vector<std::string>{"A1", "A2", "B1"}));
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(alone.string() + suffix);
    }
}

} // namespace
} // namespace kiostra::test
