// Looking at a store another process writes, or left half-written: every look (the checks
// before a store or the users file is opened, the store lists, the copies) reads it through
// the engine with its locks and its recovery, so a sound store is never called damaged and a
// store whose writer was killed opens with every finished transaction.
#include "common/SharedState.h"
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "masters/StoreDetails.h"
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Settings.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/sharedfile/ProgramFolder.h"
#include "tests/support/TempInstall.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;

class StoreLook : public ProgramFolderTest {
public:
    // The store as another program leaves it: in rollback-journal mode, not in WAL mode.
    void toRollbackMode()
    {
        auto db = Database::open(store());
        db->execute("PRAGMA journal_mode=DELETE");
    }

    // The other program, in a process of its own.
    static void startTool(QProcess& tool, const char* mode, const fs::path& file)
    {
        tool.setProcessChannelMode(QProcess::SeparateChannels);
        tool.start(OTHER_TOOL, {mode, QString::fromStdString(file.string())});
        ASSERT_TRUE(tool.waitForStarted(10000));
    }
};

// A look at the program folder's store 0001.mdb: "" when it found the store sound and named
// ΠΡΩΤΟ, else what it said.
struct Look {
    const char* name;
    std::function<std::string(const fs::path& folder)> run;
};

std::string checkText(const fs::path& file)
{
    const FileCheck check = checkDatabaseFile(file, FileRole::Store);
    return check.ok() ? "" : fileProblemText(check, file, FileRole::Store) + " / " + check.detail;
}

const Look kCheapLooks[] = {
    {"store check", [](const fs::path& folder) { return checkText(folder / "0001.mdb"); }},
    {"store list",
     [](const fs::path&) -> std::string {
         std::vector<shell::UnreadableStore> unreadable;
         const auto entries = shell::loadStoreList({"0001.mdb"}, &unreadable);
         if (!unreadable.empty())
             return shell::unreadableStoreText(unreadable.front());
         return entries.size() == 1 && entries[0].name == "ΠΡΩΤΟ" ? "" : "listed as " + entries.at(0).name;
     }},
    {"company list",
     [](const fs::path& folder) -> std::string {
         const auto companies = newcompany::listCompanies(folder);
         if (companies.size() != 1)
             return "listed " + std::to_string(companies.size());
         if (!companies[0].readable)
             return companies[0].display();
         return companies[0].name == "ΠΡΩΤΟ" ? "" : "listed as " + companies[0].name;
     }},
};

const Look kOpeningLooks[] = {
    {"store opened at start",
     [](const fs::path&) -> std::string {
         ScriptedMessages messages;
         WindowContext context;
         const auto outcome = shell::OpenStoreDatabase(context, messages).outcome;
         resetSharedState();
         if (!messages.shown.empty())
             return messages.last().text;
         return outcome == shell::StoreOpenOutcome::Opened ? "" : "not opened";
     }},
    {"store choice",
     [](const fs::path&) -> std::string {
         ScriptedMessages messages;
         WindowContext context;
         const bool chosen = shell::chooseStore(context, messages, "0001.mdb");
         resetSharedState();
         if (!messages.shown.empty())
             return messages.last().text;
         return chosen && settings::get("Zentara", "Stoixeia", "Epvnymia", "") == "ΠΡΩΤΟ" ? "" : "not chosen";
     }},
    {"new company from it",
     [](const fs::path& folder) -> std::string {
         try {
             const fs::path made =
                 newcompany::createCompany(newcompany::CreateRequest{folder / "0001.mdb", folder, "0002", "ΝΕΟ"}, {});
             auto db = Database::open(made, Database::OpenMode::ReadOnly);
             return !db->tableExists("lock_probe") ||
                     db->scalar("SELECT group_concat(who) FROM lock_probe")->toText() == "finished"
                 ? ""
                 : "the copy holds an unfinished transaction";
         } catch (const std::exception& e) {
             return e.what();
         }
     }},
};

// A writer of another program killed in the middle of a transaction left pages of it in the
// file and their old contents in its journal. Every look lets the engine put the old pages
// back, and the store then holds the rows of every finished transaction and nothing else.
TEST_F(StoreLook, AStoreWhoseWriterWasKilledMidWriteIsRecoveredAndOpens)
{
    std::vector<Look> looks(std::begin(kCheapLooks), std::end(kCheapLooks));
    looks.insert(looks.end(), std::begin(kOpeningLooks), std::end(kOpeningLooks));
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        toRollbackMode();
        QProcess tool;
        startTool(tool, "half", store());
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitStatus(), QProcess::CrashExit) << tool.readAllStandardError().toStdString();
        ASSERT_TRUE(fs::exists(store().string() + "-journal")) << "no hot journal to recover";

        EXPECT_EQ(look.run(programDir()), "");

        {
            auto db = Database::open(store());
            EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
            EXPECT_EQ(db->scalar("SELECT group_concat(who) FROM lock_probe")->toText(), "finished");
            EXPECT_FALSE(db->tableExists("half_done"));
            EXPECT_EQ(db->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "ΠΡΩΤΟ");
            db->execute("DROP TABLE lock_probe");
        }
        EXPECT_FALSE(fs::exists(store().string() + "-journal"));
        std::error_code ec;
        fs::remove(programDir() / "0002.mdb", ec);
    }
}

// Another program writes the store in rollback mode, one transaction after another, while this
// one looks at it a few hundred times: each look waits for a commit under way instead of
// reading its pages half-written, so none calls the store damaged.
TEST_F(StoreLook, ASoundStoreInRollbackModeIsNeverCalledDamagedWhileAnotherProgramWritesIt)
{
    toRollbackMode();
    QProcess tool;
    startTool(tool, "loop", store());
    while (!tool.canReadLine())
        ASSERT_TRUE(tool.waitForReadyRead(10000)) << tool.readAllStandardError().toStdString();

    constexpr int kLooks = 300;
    std::map<std::string, int> said; // what a look said instead of naming the store, and how often
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int looked = 0;
    for (; looked < kLooks && std::chrono::steady_clock::now() < giveUp; ++looked) {
        const Look& look = kCheapLooks[size_t(looked) % std::size(kCheapLooks)];
        if (const std::string text = look.run(programDir()); !text.empty())
            ++said[std::string(look.name) + ": " + text];
    }
    ASSERT_EQ(tool.state(), QProcess::Running) << tool.readAllStandardError().toStdString();
    tool.kill();
    tool.waitForFinished(5000);
    EXPECT_EQ(looked, kLooks);
    std::string all;
    for (const auto& [text, times] : said)
        all += std::to_string(times) + " × " + text + "\n";
    EXPECT_TRUE(said.empty()) << all;
    auto db = Database::open(store());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

// A program folder spelt with a leading "//" (the same folder as "/" on this system) is a
// folder like any other to every look and copy.
TEST_F(StoreLook, AProgramFolderSpeltWithALeadingDoubleSlashIsAnOrdinaryFolder)
{
    const fs::path spelt = "/" + programDir().string();
    ASSERT_EQ(spelt.string().rfind("//", 0), 0u);
    setenv("KIOSTRA_PROGRAM_DIR", spelt.c_str(), 1);
    ASSERT_EQ(env::programDir(), spelt);
    std::vector<Look> looks(std::begin(kCheapLooks), std::end(kCheapLooks));
    looks.insert(looks.end(), std::begin(kOpeningLooks), std::end(kOpeningLooks));
    looks.push_back({"users file at login", [](const fs::path& folder) -> std::string {
                         try {
                             return openUserDatabase(folder / kUserDatabaseFile) ? "" : "not opened";
                         } catch (const std::exception& e) {
                             return e.what();
                         }
                     }});
    looks.push_back({"new store from the template", [](const fs::path& folder) -> std::string {
                         ScriptedMessages messages;
                         WindowContext context;
                         masters::StoreDetailsState s;
                         s.context = &context;
                         s.text[0] = "0003";
                         const bool made = masters::CreateStoreDatabase(s, messages);
                         resetSharedState();
                         if (!messages.shown.empty())
                             return messages.last().text;
                         return made && fs::exists(folder / "0003.mdb") ? "" : "not made";
                     }});
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        EXPECT_EQ(look.run(spelt), "");
    }
}

// A look or a copy of a store nobody holds leaves no file beside it, even where a till that
// was killed left its log: the look reads through the log and, as the last to close, folds
// and removes it, as the next till would.
TEST_F(StoreLook, ALookOrACopyLeavesNoFileBesideAStoreNobodyHolds)
{
    std::vector<Look> looks(std::begin(kCheapLooks), std::end(kCheapLooks));
    looks.insert(looks.end(), std::begin(kOpeningLooks), std::end(kOpeningLooks));
    for (const bool killedTillsLog : {false, true}) {
        for (const Look& look : looks) {
            SCOPED_TRACE(std::string(look.name) + (killedTillsLog ? ", a killed till's log beside" : ""));
            if (killedTillsLog) {
                // The log of a till that never closed: the engine's own files, copied aside
                // while the till held them.
                auto till = Database::open(store());
                till->execute("PRAGMA wal_autocheckpoint=0");
                till->execute("CREATE TABLE IF NOT EXISTS lock_probe (who TEXT)");
                till->execute("INSERT INTO lock_probe (who) VALUES ('finished')");
                fs::copy_file(store().string() + "-wal", programDir() / "kept-wal");
                till.reset();
                fs::rename(programDir() / "kept-wal", store().string() + "-wal");
            }
            std::set<std::string> expected = folderListing(programDir());
            expected.erase("0001.mdb-wal");
            if (std::string(look.name) == "new company from it")
                expected.insert("0002.mdb");
            EXPECT_EQ(look.run(programDir()), "");
            EXPECT_EQ(folderListing(programDir()), expected);
            if (killedTillsLog) {
                auto db = Database::open(store(), Database::OpenMode::ReadOnly);
                EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM lock_probe")->toInt(), 1) << "a finished row lost";
                db.reset();
                auto clean = Database::open(store());
                clean->execute("DROP TABLE lock_probe");
            }
            std::error_code ec;
            fs::remove(programDir() / "0002.mdb", ec);
        }
    }
}

// A look opened while no till held the store, before a till's log appeared beside it, reads
// through that log like any reader: it never reads the store a commit behind.
TEST_F(StoreLook, ALookOpenedBeforeATillsLogAppearedReadsTheLatestCommit)
{
    ASSERT_FALSE(fs::exists(store().string() + "-wal"));
    auto look = Database::open(store(), Database::OpenMode::Peek);
    auto till = Database::open(store());
    till->execute("UPDATE taytothta SET Onomasia_katasthmatos = 'ΜΕΤΑ'");
    ASSERT_TRUE(fs::exists(store().string() + "-wal"));
    EXPECT_EQ(look->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "ΜΕΤΑ");
}

// What a look says of store 0001.mdb in a process of its own where `prepare` made the program
// folder what the case needs ("" when it could, else why not), and the files beside the store
// after it.
struct LookReply {
    std::string said;
    std::string skipped;
};

LookReply lookInProcess(const std::function<std::string()>& prepare, const Look& look, const fs::path& folder)
{
    const std::string reply = inChildProcess([&] {
        const std::string why = prepare();
        return why.empty() ? look.run(folder) : "skip: " + why;
    });
    if (reply.rfind("skip: ", 0) == 0)
        return {"", reply.substr(6)};
    return {reply, ""};
}

// A store the program may not write, in a folder it may not write, is said to be so, in the
// words used for a file it may not read, never called damaged. Brelvo's list, which only reads
// it, offers it in either mode: in WAL mode it reads the file alone, making nothing beside it,
// as its log is gone. Each case runs in a
// process of its own that sees the folder read-only: mounted so for everybody when the test may
// mount, else through its permissions.
TEST_F(StoreLook, AStoreThatMayNotBeWrittenIsSaidToBeSoNotDamaged)
{
    const std::string notWritable = "Το αρχείο της βάσης εργασίας «" + store().string() +
        "» δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\r"
        "Ελέγξτε τα δικαιώματα του αρχείου.";
    std::vector<Look> looks(std::begin(kOpeningLooks), std::end(kOpeningLooks));
    for (const Look& look : kCheapLooks)
        if (std::string(look.name) == "company list")
            looks.push_back(look);
    for (const bool rollbackMode : {false, true}) {
        if (rollbackMode)
            toRollbackMode();
        for (const Look& look : looks) {
            if (std::string(look.name) == "new company from it")
                continue; // the folder takes no new store
            std::string expected = notWritable;
            if (std::string(look.name) == "company list")
                expected = "";
            SCOPED_TRACE(std::string(look.name) + (rollbackMode ? ", rollback mode" : ", WAL mode"));
            const fs::path folder = programDir();
            const fs::path file = store();
            const LookReply reply = lookInProcess(
                [&]() -> std::string {
                    const bool mounted = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
                    if (!mounted) {
                        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
                        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                    }
                    return ::access(folder.c_str(), W_OK) == 0 ? "the folder stays writable" : "";
                },
                look, folder);
            fs::permissions(folder, fs::perms::owner_all);
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            if (!reply.skipped.empty())
                GTEST_SKIP() << reply.skipped;
            EXPECT_EQ(reply.said, expected);
            EXPECT_EQ(folderListing(programDir()),
                      (std::set<std::string>{"0001.mdb", kUserDatabaseFile, kTemplateFile}));
        }
    }
}

// A store file the program may only read, in a folder it may write, is said to be one it may
// not write, in the words used for a read-only folder, by every look that would sell on it; none
// opens it. Brelvo only reads it to copy it: its list offers it and a new period is made from it.
// No look leaves a log or an index beside it that the program could not remove.
TEST_F(StoreLook, AStoreFileThatMayOnlyBeReadInAWritableFolderIsSaidToBeSo)
{
    const std::string notWritable = "Το αρχείο της βάσης εργασίας «" + store().string() +
        "» δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\r"
        "Ελέγξτε τα δικαιώματα του αρχείου.";
    const std::map<std::string, std::string> expected = {
        {"store check", notWritable},
        {"store list", "0001.mdb: δεν μπορεί να γραφτεί"},
        {"company list", ""},
        {"new company from it", ""},
        {"store opened at start", notWritable},
        {"store choice", notWritable},
    };
    // Read-only for everybody when the test may mount, else through its permissions.
    const fs::path file = store();
    const auto readOnlyFile = [file]() -> std::string {
        const bool mounted = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, file.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!mounted)
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        if (::access(file.c_str(), W_OK) == 0)
            return "the file stays writable";
        return ::access(file.parent_path().c_str(), W_OK) == 0 ? "" : "the folder is not writable";
    };
    std::vector<Look> looks(std::begin(kCheapLooks), std::end(kCheapLooks));
    looks.insert(looks.end(), std::begin(kOpeningLooks), std::end(kOpeningLooks));
    const std::set<std::string> before = folderListing(programDir());
    ASSERT_EQ(before.count("0001.mdb-wal") + before.count("0001.mdb-shm"), 0u);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const LookReply reply = lookInProcess(readOnlyFile, look, programDir());
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        if (!reply.skipped.empty())
            GTEST_SKIP() << reply.skipped;
        std::string said = reply.said;
        if (std::string(look.name) == "store check")
            said = said.substr(0, said.find(" / "));
        EXPECT_EQ(said, expected.at(look.name));
        std::set<std::string> after = folderListing(programDir());
        if (std::string(look.name) == "new company from it" && after.erase("0002.mdb"))
            fs::remove(programDir() / "0002.mdb");
        EXPECT_EQ(after, before);
    }
}

// Another program holds the store in the middle of a long write, or writes it without pause:
// the company list waits as the store check does and then says the store is busy; it never
// calls a sound store unreadable.
TEST_F(StoreLook, TheCompanyListCallsABusyStoreBusyNeverUnreadable)
{
    toRollbackMode();
    const Look& companyList = kCheapLooks[2];
    ASSERT_EQ(std::string(companyList.name), "company list");
    {
        QProcess holder;
        startTool(holder, "hold", store());
        while (!holder.canReadLine())
            ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
        EXPECT_EQ(companyList.run(programDir()), "0001.mdb  (σε χρήση από άλλο πρόγραμμα)");
        holder.kill();
        holder.waitForFinished(5000);
    }
    QProcess writer;
    startTool(writer, "loop", store());
    while (!writer.canReadLine())
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    std::map<std::string, int> said;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int looked = 0;
    for (; looked < 300 && std::chrono::steady_clock::now() < giveUp; ++looked)
        if (const std::string text = companyList.run(programDir()); !text.empty())
            ++said[text];
    ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
    writer.kill();
    writer.waitForFinished(5000);
    EXPECT_GE(looked, 100);
    said.erase("0001.mdb  (σε χρήση από άλλο πρόγραμμα)");
    std::string all;
    for (const auto& [text, times] : said)
        all += std::to_string(times) + " × " + text + "\n";
    EXPECT_TRUE(said.empty()) << all;
}

// Another process moves the store away at a moment of a look, once a round: each look finds the
// store, or says it is missing; never that the program may not write it.
TEST_F(StoreLook, AStoreMovedAwayDuringALookIsMissingNotForbidden)
{
    const fs::path away = programDir().parent_path() / "0001.away";
    std::minstd_rand random(12345);
    const AnsweringProcess mover([&](char) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 300);
        while (std::chrono::steady_clock::now() < until) {}
        ::rename(store().c_str(), away.c_str());
    });
    ASSERT_TRUE(mover.started());
    std::map<std::string, int> said;
    for (int round = 0; round < 1500; ++round) {
        ASSERT_TRUE(mover.tell('x'));
        const FileCheck check = checkDatabaseFile(store(), FileRole::Store);
        ASSERT_TRUE(mover.answered());
        if (!check.ok() && check.state != FileState::Missing)
            ++said[fileProblemText(check, store(), FileRole::Store) + " / " + check.detail];
        for (const char* side : {"-wal", "-shm"})
            fs::remove(store().string() + side);
        fs::rename(away, store());
    }
    std::string all;
    for (const auto& [text, times] : said)
        all += std::to_string(times) + " × " + text + "\n";
    EXPECT_TRUE(said.empty()) << all;
}

} // namespace
} // namespace kiostra::test
