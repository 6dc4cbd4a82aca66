/*
 * Checks listing, validating, creating and deleting companies on store files in a temporary
 * folder. Creation reports its progress by stage to a callback, and the tests step in through it:
 * they throw from it, put a rival file in place, stop a copy that runs too long or start a sweep
 * in the middle. Failures are judged by the stage and text of the error and by the state of the
 * folder. What needs another user, a mount or a second process runs in child processes, so that
 * the test process keeps its own rights and mounts.
 */
#include "newcompany/NewCompany.h"
#include "platform/NewFile.h"

#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreBuilder.h"
#include "shell/StoreSelection.h"
#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ChildProcess.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using newcompany::CompanyEntry;
using newcompany::CreateError;
using newcompany::CreateRequest;
using newcompany::Stage;

// The stores are made out of order, so the sorted result cannot come from the order of creation.
// Three files are left out of the list: QORVEX.MDB, Vastora.mdb and notes.txt. Damaged and
// misnamed files are listed all the same, each with its reason in place of a company name.
TEST_F(NewCompanyTest, ListsStoreFilesByNameAndLeavesThemUntouched)
{
    makeStore("0002", "Δεύτερο");
    makeStore("0001", "Πρώτο");
    fs::rename(folder() / "0001.mdb", folder() / "0001.MDB");
    makeStore("0003", "");
    makeStore("0044", "Τρίτο");
    fs::rename(folder() / "0044.mdb", folder() / "Old.mdb"); // not named by a code: no store, whatever it holds
    writeFile("0005.mdb", "not a database at all");
    writeFile("0006.mdb", "");
    writeFile("QORVEX.MDB", "users");
    writeFile("Vastora.mdb", "template");
    writeFile("notes.txt", "x");
    const Snapshot before = snapshot();

    const auto entries = newcompany::listCompanies(folder());
    std::vector<std::string> shown;
    for (const CompanyEntry& e : entries)
        shown.push_back(e.display());
    const std::string notAStore =
        "  (δεν είναι όνομα καταστήματος: ένα κατάστημα έχει για όνομα τον κωδικό του, π.χ. 0001.mdb)";
    EXPECT_EQ(
        shown,
        (std::vector<std::string>{"0001.MDB" + notAStore, "0002  Δεύτερο", "0003  ", "0005.mdb  (κατεστραμμένο αρχείο)",
                                  "0006.mdb  (κατεστραμμένο αρχείο)", "Old.mdb" + notAStore}));
    EXPECT_EQ(entries[5].file.filename(), "Old.mdb"); // the file it was read from
    EXPECT_FALSE(entries[3].readable);
    EXPECT_EQ(snapshot(), before) << "listing must not change, add or convert any file";
}

// Each of the first six cases breaks one rule and keeps the others, so its message can come from
// that rule alone. The last has blanks before the name and is accepted.
TEST_F(NewCompanyTest, ChecksANewCompanyInOrder)
{
    makeStore("0001", "Πρώτο");
    // The number 0001 must count as taken although the file's ending is in capitals, even on a
    // file system that tells the two apart.
    fs::rename(folder() / "0001.mdb", folder() / "0001.MDB");
    struct Case {
        bool chosen;
        const char* number;
        const char* name;
        const char* message; // nullptr: accepted
        MsgIcon icon;
    } cases[] = {
        {false, "0002", "Νέα", "Δεν έχετε επιλέξει εταιρεία", MsgIcon::Critical},
        {true, "  ", "Νέα", "Δεν έχετε ορίσει τον αριθμό της νέας εταιρείας", MsgIcon::Critical},
        {true, "012", "Νέα", "Ο αριθμός της εταιρείας πρέπει να είναι με τέσσερεις αριθμούς π.χ 0123",
         MsgIcon::Information},
        {true, "01a3", "Νέα", "Ο αριθμός της εταιρείας πρέπει να είναι με τέσσερεις αριθμούς π.χ 0123",
         MsgIcon::Information},
        {true, "0123", "   ", "Δεν έχετε ορίσει τη περιγραφή της νέας εταιρείας", MsgIcon::Critical},
        {true, "0001", "Νέα", "Ο αριθμός της εταιρείας υπάρχει ξανά", MsgIcon::Critical},
        {true, "0123", "  Νέα", nullptr, MsgIcon::None},
    };
    for (const Case& c : cases) {
        const auto refusal = newcompany::checkNewCompany(c.chosen, c.number, c.name, folder());
        if (!c.message) {
            EXPECT_FALSE(refusal) << c.number << " '" << c.name << "'";
            continue;
        }
        ASSERT_TRUE(refusal) << c.number;
        EXPECT_EQ(refusal->text, c.message);
        EXPECT_EQ(refusal->icon, c.icon) << c.message;
    }
}

TEST_F(NewCompanyTest, CreatesANewPeriodTableByTable)
{
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "stock zeroed" : "stock kept");
        const fs::path source = makeStore("0001", "Πρώτο");
        fillStore(source);
        writeFile("tm.mdb", "left over"); // does not block, stays as it is
        const std::string sourceBytes = readFile(source);

        const fs::path made =
            newcompany::createCompany(CreateRequest{source, folder(), "0007", "Νέα χρήση 2027", zero});
        EXPECT_EQ(made, folder() / "0007.mdb");
        EXPECT_EQ(readFile(source), sourceBytes) << "the source is never written";
        EXPECT_EQ(readFile(folder() / "tm.mdb"), "left over");
        expectNewPeriod(source, made, "0007", "Νέα χρήση 2027", zero);
        EXPECT_EQ(scratchFolders(), 0);

        // The main program takes the new store.
        ScriptedMessages messages;
        WindowContext context;
        EXPECT_TRUE(shell::chooseStore(context, messages, "0007.mdb"));
        EXPECT_TRUE(messages.shown.empty());

        // The second pass makes 0001 and 0007 again, so the folder has to be empty before it.
        fs::remove_all(folder());
        fs::create_directories(folder());
    }
}

// The progress callback throws at the chosen stage, one stage per round. The creation must turn
// that into a CreateError of the same stage and clear up after itself. All rounds use one folder
// and the same number, so something left by one round would also disturb the next.
TEST_F(NewCompanyTest, AFailureAtAnyStageLeavesTheFolderAsItWas)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    fillStore(source);
    const Snapshot before = snapshot();
    for (const Stage stage : {Stage::Copy, Stage::Clear, Stage::Compact, Stage::Check, Stage::Install}) {
        SCOPED_TRACE(newcompany::stageText(stage));
        try {
            newcompany::createCompany(CreateRequest{source, folder(), "0008", "Νέα", true},
                                      [stage](const newcompany::Progress& p) {
                                          if (p.stage == stage)
                                              throw std::runtime_error("injected");
                                      });
            ADD_FAILURE() << "no failure reported";
        } catch (const CreateError& e) {
            EXPECT_EQ(e.stage(), stage);
            // A failed copy is told by the source's name, a later failure by the new file's.
            EXPECT_NE(std::string(e.what()).find(stage == Stage::Copy ? "0001.mdb" : "0008.mdb"), std::string::npos)
                << e.what();
        }
        // The snapshot before was taken whole, so this holds only if the filled store had no log
        // files beside it then.
        EXPECT_EQ(withoutReaderFiles(snapshot()), before);
    }
}

// The rival file comes when the install stage reports, after the earlier stages are done, so the
// last step has to notice it. Its ending is in capitals: a plain test for "0009.mdb" would not
// find it on a file system that tells case apart, and two stores would share one number.
TEST_F(NewCompanyTest, NeverReplacesAStoreThatAppearsMeanwhile)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    try {
        newcompany::createCompany(CreateRequest{source, folder(), "0009", "Νέα", false},
                                  [this](const newcompany::Progress& p) {
                                      if (p.stage == Stage::Install)
                                          writeFile("0009.MDB", "someone else's");
                                  });
        ADD_FAILURE() << "an existing store was replaced";
    } catch (const CreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Ο αριθμός της εταιρείας υπάρχει ξανά");
    }
    EXPECT_EQ(readFile(folder() / "0009.MDB"), "someone else's");
    EXPECT_FALSE(fs::exists(folder() / "0009.mdb"));
    EXPECT_EQ(scratchFolders(), 0);
}

// A copy, a name in capitals, another name of the store's file or a damaged file gives no new
// period, whatever list it was chosen from: the store check's words, and the folder as it was.
TEST_F(NewCompanyTest, ARefusedSourceGivesNoNewPeriod)
{
    storeWithOtherNames();
    const Snapshot before = snapshot();
    for (const std::string& name : kOtherNames) {
        SCOPED_TRACE(name);
        const fs::path source = folder() / name;
        // Asked before the creation, so the error is compared with the check's own words for this
        // very file.
        const std::string words = fileProblemText(checkDatabaseFile(source, FileRole::Store), source, FileRole::Store);
        try {
            newcompany::createCompany(CreateRequest{source, folder(), "0009", "Νέα", false});
            ADD_FAILURE() << "a new period was made";
        } catch (const CreateError& e) {
            EXPECT_TRUE(e.sourceRefused());
            EXPECT_EQ(e.stage(), Stage::Copy);
            EXPECT_FALSE(e.diskFull());
            EXPECT_FALSE(words.empty());
            EXPECT_EQ(std::string(e.what()), words);
        }
        EXPECT_EQ(withoutReaderFiles(snapshot()), before);
    }
    // The loop compares the error with the check's own answer; here the text is written out once,
    // so a change of wording in both shows too.
    const fs::path damaged = folder() / "0005.mdb";
    try {
        newcompany::createCompany(CreateRequest{damaged, folder(), "0009", "Νέα", false});
    } catch (const CreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Το αρχείο της βάσης εργασίας «" + damaged.string() +
                      "» είναι κατεστραμμένο και δεν μπορεί να ανοίξει.\r"
                      "Επαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.");
    }
}

// The till's connection stays open across the copy, so its sale may still be in the log and not in
// the store file. The new store must be whole and without sales, and the till must still find its
// own.
TEST_F(NewCompanyTest, CopiesAStoreThatATillHasOpenAndIsWriting)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    fillStore(source);
    auto till = Database::open(source); // the main program's connection
    const int64_t sale = StoreBuilder(*till).sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
    const fs::path made = newcompany::createCompany(CreateRequest{source, folder(), "0002", "Νέα", false});
    auto db = Database::open(made, Database::OpenMode::ReadOnly);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Timologio")->toInt(), 0);
    EXPECT_EQ(till->scalar("SELECT COUNT(*) FROM Timologio WHERE AA = ?", {sale})->toInt(), 1);
}

// A till of another process sells without pause while the new period is copied: the copy
// reads one moment of the store in one pass, so it ends within a few times the copy of the idle
// store, and the till sells all the while without a refusal.
TEST_F(NewCompanyTest, CopiesInOnePassBesideATillSellingWithoutPause)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    fillStore(source);
    {
        auto db = Database::open(source);
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1000000"); // enough to sell for ever
        // 12000 rows of 1500 random bytes make about 18 MB, so that the copy lasts long enough for
        // sales to fall into it. The table is not among the store's own, yet its rows must all
        // arrive in the copy.
        db->execute("CREATE TABLE filler (b BLOB)");
        db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                    "INSERT INTO filler SELECT randomblob(1500) FROM n");
    }
    using Clock = std::chrono::steady_clock;
    // Times one creation. The limit is looked at when progress is reported; passing it throws, so
    // a copy that starts over again and again ends as a failure and does not hang the test.
    const auto copyTime = [&](const std::string& number, Clock::duration limit) {
        const auto start = Clock::now();
        newcompany::createCompany(CreateRequest{source, folder(), number, "Νέα", false},
                                  [&](const newcompany::Progress&) {
                                      if (Clock::now() - start > limit)
                                          throw std::runtime_error("the copy never ended");
                                  });
        return Clock::now() - start;
    };
    const auto idle = copyTime("0002", std::chrono::minutes(1));
    const auto documents = [&] {
        auto db = Database::open(source, Database::OpenMode::Peek);
        return db->scalar("SELECT COUNT(*) FROM Timologio")->toInt64();
    };

    QProcess till;
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.start(SELLING_TILL, {QString::fromStdString(source.string())});
    ASSERT_TRUE(till.waitForStarted(10000));
    // The copy waits for a first line from the till, so that it does not run before the till is
    // up.
    while (!till.canReadLine())
        ASSERT_TRUE(till.waitForReadyRead(30000)) << till.readAllStandardError().toStdString();
    const int64_t before = documents();
    // With an idle copy of 0.4 s the bound is 4 s. The copy is broken off only at four times the
    // bound, here 16 s, so one that is merely too slow can still end and be reported with both
    // times.
    const auto bound = 5 * idle + std::chrono::seconds(2);
    Clock::duration busy{};
    EXPECT_NO_THROW(busy = copyTime("0003", 4 * bound));
    const int64_t after = documents();
    // The request to terminate has to lead to an ordinary end with code 0; dying from the signal
    // would count as a crash.
    till.terminate();
    ASSERT_TRUE(till.waitForFinished(30000));
    EXPECT_EQ(till.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(till.exitCode(), 0) << till.readAllStandardError().toStdString();
    EXPECT_GT(after, before) << "the till sold nothing during the copy";
    EXPECT_LT(busy, bound) << "idle " << std::chrono::duration<double>(idle).count() << " s, beside the till "
                           << std::chrono::duration<double>(busy).count() << " s";
    RecordProperty("idle_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(idle).count()));
    RecordProperty("busy_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(busy).count()));

    auto made = Database::open(folder() / "0003.mdb", Database::OpenMode::ReadOnly);
    EXPECT_EQ(made->scalar("PRAGMA integrity_check")->toText(), "ok");
    EXPECT_EQ(made->scalar("SELECT COUNT(*) FROM filler")->toInt(), 12000);
}

TEST_F(NewCompanyTest, DeletesAStoreWithItsLogFilesUnlessInUseOrReadOnly)
{
    const fs::path busy = makeStore("0001", "Πρώτο");
    const fs::path idle = makeStore("0002", "Δεύτερο");
    const fs::path locked = makeStore("0003", "Τρίτο");
    writeFile("junk.mdb", "garbage");
    // The tests below go by the order of names: 0 is the store in use, 1 the one with log files, 2
    // the read-only one and 3 junk.mdb. The count is asserted first because the indexes depend on
    // it.
    auto entries = newcompany::listCompanies(folder());
    ASSERT_EQ(entries.size(), 4u);

    {
        auto till = Database::open(busy);
        // SQLite takes its first lock on a file when it reads it; with a write-ahead log, a shared
        // lock then stays until the connection closes.
        till->scalar("SELECT COUNT(*) FROM taytothta");
        try {
            newcompany::deleteCompany(entries[0]);
            ADD_FAILURE() << "a store in use was deleted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("χρησιμοποιείται"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(fs::exists(busy));
    }

    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_THROW(newcompany::deleteCompany(entries[2]), std::runtime_error);
    EXPECT_TRUE(fs::exists(locked));

    { // leave log files beside it, as a till that was killed would
        auto db = Database::open(idle);
        // With no automatic checkpoint the new row stays in the log. The last connection to close
        // writes the log back and removes it, so a copy is taken while the store is open and put
        // beside it afterwards.
        db->execute("PRAGMA wal_autocheckpoint=0");
        StoreBuilder(*db).category("ΓΡΑΦΙΚΗ ΥΛΗ");
        fs::copy_file(idle.string() + "-wal", folder() / "keep-wal");
    }
    fs::copy_file(folder() / "keep-wal", idle.string() + "-wal");
    newcompany::deleteCompany(entries[1]);
    EXPECT_FALSE(fs::exists(idle));
    EXPECT_FALSE(fs::exists(idle.string() + "-wal"));
    EXPECT_FALSE(fs::exists(idle.string() + "-shm"));

    // A file that is no store is the user's to look at: Brelvo deletes stores only.
    EXPECT_THROW(newcompany::deleteCompany(entries[3]), std::runtime_error);
    EXPECT_EQ(readFile(folder() / "junk.mdb"), "garbage");
}

// Nothing is deleted through a name the store check refuses, as the list showed it or as it is
// when the deletion comes: neither the name, nor the store's file it leads to, nor a log beside
// either, which may hold rows of the store a till wrote through that name.
TEST_F(NewCompanyTest, NothingIsDeletedThroughAFileTheStoreCheckRefuses)
{
    const fs::path store = storeWithOtherNames();
    makeStore("0004", "Τέταρτο");
    // The list is read while 0004.mdb is still a store of its own, so its refusal below has to
    // come from a check made at deletion.
    const auto entries = newcompany::listCompanies(folder());
    const auto entry = [&](const std::string& name) {
        for (const CompanyEntry& e : entries)
            if (e.file.filename() == name)
                return e;
        ADD_FAILURE() << name << " not listed";
        return CompanyEntry{};
    };
    // Since the list was filled, 0004.mdb became another name of the store's file.
    fs::remove(folder() / "0004.mdb");
    fs::create_hard_link(store, folder() / "0004.mdb");
    // Logs a till left beside the store and beside a second name of its file.
    const auto leaveLog = [&](const fs::path& through) {
        {
            auto till = Database::open(through);
            till->execute("PRAGMA wal_autocheckpoint=0");
            StoreBuilder(*till).category("ΚΑΤΗΓΟΡΙΑ " + through.filename().string());
            fs::copy_file(through.string() + "-wal", folder() / "kept-log");
        }
        fs::rename(folder() / "kept-log", through.string() + "-wal");
    };
    leaveLog(store);
    leaveLog(folder() / "0003.mdb");
    const Snapshot before = snapshot();
    ASSERT_TRUE(before.count("0001.mdb-wal"));
    ASSERT_TRUE(before.count("0003.mdb-wal"));

    std::vector<std::string> names = kOtherNames;
    names.push_back("0004.mdb");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path file = folder() / name;
        const std::string words = fileProblemText(checkDatabaseFile(file, FileRole::Store), file, FileRole::Store);
        try {
            newcompany::deleteCompany(entry(name));
            ADD_FAILURE() << "deleted";
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(words.empty());
            EXPECT_EQ(std::string(e.what()), words);
        }
        // Compared whole, log files included, where other tests leave them out: here a log that
        // vanished is just what must not happen.
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_TRUE(fs::is_symlink(folder() / "0002.mdb"));
    // 0001.mdb, 0003.mdb and 0004.mdb are three names of one file; the symbolic link does not
    // count.
    EXPECT_EQ(fs::hard_link_count(store), 3u);
}

// A child process that waits until it is killed; or, with `exited`, one that has ended.
struct ChildProcess {
    // The constructor returns in the parent only; the child leaves through _exit, without running
    // the parent's tests or destructors.
    explicit ChildProcess(bool exited)
    {
        pid = ::fork();
        if (pid == 0) {
            if (!exited)
                ::pause();
            ::_exit(0);
        }
        // An ended child keeps its number until it is waited for. Reaping it here frees the
        // number, so that no process has it.
        if (exited) {
            ::waitpid(pid, nullptr, 0);
            reaped = true;
        }
    }
    // A reaped number may belong to a stranger by now, so only a child not yet waited for is
    // killed.
    ~ChildProcess()
    {
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    bool reaped = false;
};

// A program folder shared by several users that cannot take the new store refuses it before the
// copy, at once, and says why: what stands under the creation lock's name and cannot serve is
// named with who may remove it, and a folder that takes no new file is named with its cause,
// never the store that is only read.
TEST_F(NewCompanyTest, AFolderThatCannotTakeTheNewStoreIsNamedBeforeTheCopy)
{
    const fs::path source = makeStore("0001", "Πρώτο");
    const fs::path lock = folder() / newfile::CreationLock::kFileName;
    // Which ending applies follows from the folder's mode. With 0777 the user may remove what
    // stands there; with 01777 the sticky bit leaves that to the owner of the file or of the
    // folder and to root.
    const std::string removeIt =
        "\rΔιαγράψτε το .kiostra-creation.lock από το φάκελο του προγράμματος και δοκιμάστε ξανά.";
    const std::string ownerMust =
        "\rΜόνο ο κάτοχός του ή ο διαχειριστής του υπολογιστή μπορεί να διαγράψει το .kiostra-creation.lock.";
    const auto inPlaceOf = [](const std::string& what) {
        return "Στη θέση του αρχείου .kiostra-creation.lock του φακέλου του προγράμματος υπάρχει " + what +
            ", όχι αρχείο.";
    };
    // What another user left under the lock's name (0: made).
    const auto owned = [&](int made) { return made == 0 && ::lchown(lock.c_str(), kAnotherUser, kAnotherUser) == 0; };
    const auto asNobody = [] { return becomeUser(kNobody, 022); };
    struct Case {
        const char* what;
        unsigned folderMode;
        std::function<bool()> leave;
        std::function<std::string()> inChild; // "" or why the case cannot be made here
        std::string said;
    };
    const Case cases[] = {
        {"another user's lock file shut to the others", 01777,
         [&] { return owned(::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600))); }, asNobody,
         "Το αρχείο .kiostra-creation.lock του φακέλου του προγράμματος δεν μπορεί να ανοιχτεί: το έφτιαξε άλλος "
         "χρήστης χωρίς δικαιώματα για τους υπόλοιπους." +
             ownerMust},
        {"another user's FIFO", 01777, [&] { return owned(::mkfifo(lock.c_str(), 0644)); }, asNobody,
         inPlaceOf("σωλήνας (FIFO)") + ownerMust},
        {"a folder", 0777, [&] { return owned(::mkdir(lock.c_str(), 0755)); }, asNobody,
         inPlaceOf("φάκελος") + removeIt},
        {"a link", 0777, [&] { return owned(::symlink("0001.mdb", lock.c_str())); }, asNobody,
         inPlaceOf("σύνδεσμος") + removeIt},
        {"a folder the user may not write", 0755, [] { return true; }, asNobody,
         "Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτόν.\r"
         "Ελέγξτε τα δικαιώματα του φακέλου."},
        {"a folder on a read-only disk", 0755, [] { return true; },
         [&]() -> std::string {
             // The folder is bound onto itself to become a mount of its own, which can be made
             // read-only without touching the rest; the flag needs the second call, as the first
             // bind ignores it. The private namespace keeps all this from the test process. The
             // user is not changed here, so the refusal has to come from the read-only mount.
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(folder().c_str(), folder().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                 ::mount(nullptr, folder().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                 return "the test may not mount";
             return "";
         },
         "Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: ο δίσκος του είναι μόνο για ανάγνωση."},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shareFolder(folder(), c.folderMode);
        ASSERT_TRUE(c.leave());
        // The case runs in a child because a given-up user or a changed mount table could not be
        // put back in this process.
        const std::string said = inChildProcess(
            [&] {
                if (const std::string why = c.inChild(); !why.empty())
                    return "skip: " + why;
                // A report of the copy stage with a total of 0 does not count as copying; a total
                // above 0 or a later stage does.
                bool copied = false;
                try {
                    newcompany::createCompany(
                        CreateRequest{source, folder(), "0002", "Νέα", false},
                        [&](const newcompany::Progress& p) { copied |= p.stage != Stage::Copy || p.total > 0; });
                    return std::string("created");
                } catch (const CreateError& e) {
                    // The texts in the table bear neither prefix, so a refusal that comes after
                    // copying or at another stage fails the comparison and says which.
                    return std::string(copied ? "copied, then " : "") +
                        (e.stage() == Stage::Copy ? "" : newcompany::stageText(e.stage()) + ": ") + e.what();
                }
            },
            20);
        if (said.rfind("skip: ", 0) == 0)
            notTried += std::string(c.what) + ": " + said.substr(6) + "; ";
        else
            EXPECT_EQ(said, c.said);
        EXPECT_FALSE(fs::exists(folder() / "0002.mdb"));
        // Removes a link or an empty folder itself and does nothing if there is none, so the next
        // case finds the name free.
        fs::remove(lock);
    }
    shareFolder(folder(), 0755);
    EXPECT_EQ(scratchFolders(), 0);
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

// What an interrupted creation leaves goes before the next one; a folder whose maker still
// runs (another Brelvo, or this one's own creation under way) stays.
TEST_F(NewCompanyTest, RemovesScratchFoldersOfInterruptedRunsOnly)
{
    const ChildProcess ended(true);
    const ChildProcess running(false);
    const fs::path outside = install.settingsDir() / "kept";
    fs::create_directories(outside);
    std::ofstream(outside / "data") << "x";
    const auto mine = std::to_string(::getpid());
    const std::string here = ".brelvo-" + newfile::thisComputer() + "-";
    // An id that differs from this computer's, whichever that is: if the first happens to be its
    // own, the other is taken.
    const std::string elsewhere = std::string(".brelvo-") +
        (newfile::thisComputer() == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef") + "-";
    const std::string endedPid = std::to_string(ended.pid);
    const std::string runningPid = std::to_string(running.pid);
    // Past the system's range, though its low 32 bits are a running process's number.
    const std::string beyond = std::to_string((1ll << 32) + running.pid);
    struct Case {
        std::string name;
        enum { Folder, OldFolder, DayOld, File, Link } kind;
        bool stays;
    };
    const Case cases[] = {
        {here + endedPid + "-a1B2c3", Case::Folder, false},      // its maker is gone
        {".brelvo-Xy12Zq", Case::Folder, true},                  // names no maker: may be at work
        {".brelvo-Xy12Zw", Case::DayOld, false},                 // ... until long forgotten
        {here + mine + "-zZ9zZ9", Case::Folder, false},          // this process, not in use
        {here + runningPid + "-q1W2e3", Case::Folder, true},     // its maker runs
        {here + runningPid + "-r4T5y6", Case::OldFolder, false}, // number taken over
        {elsewhere + endedPid + "-g7H8i9", Case::Folder, true},  // another computer's
        {elsewhere + endedPid + "-j1K2l3", Case::DayOld, false}, // ... long forgotten
        {".brelvo-" + endedPid + "-m4N5o6", Case::Folder, true}, // an earlier version's
        {here + endedPid + "-f1l2e3", Case::File, true},         // not a folder
        {here + endedPid + "-l1n2k3", Case::Link, true},         // never followed
        {"brelvo-" + endedPid + "-n0d0t0", Case::Folder, true},  // not a scratch name
        {".brelvo-old-backup", Case::DayOld, true},              // ... a user's own, however old
        {here + beyond + "-b1G2n3", Case::Folder, false},        // a number no process has
    };
    // Can be called again, as remove_all clears what an earlier round left. Writing copy.mdb
    // renews the folder's time, so the ages are set after it: OldFolder puts back the folder alone
    // by an hour, DayOld the file as well, by 25 hours.
    const auto make = [&] {
        for (const Case& c : cases) {
            const fs::path p = folder() / c.name;
            fs::remove_all(p);
            if (c.kind == Case::File) {
                writeFile(c.name, "x");
            } else if (c.kind == Case::Link) {
                fs::create_directory_symlink(outside, p);
            } else {
                fs::create_directory(p);
                writeFile(c.name + "/copy.mdb", std::string(4096, 'c'));
                if (c.kind == Case::OldFolder) // last written an hour before its number's process began
                    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
                if (c.kind == Case::DayOld)
                    for (const fs::path& f : {p / "copy.mdb", p})
                        fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(25));
            }
        }
    };
    const auto expectSwept = [&](const char* when) {
        for (const Case& c : cases)
            EXPECT_EQ(fs::exists(fs::symlink_status(folder() / c.name)), c.stays) << when << ": " << c.name;
        EXPECT_TRUE(fs::exists(outside / "data")) << when;
    };

    make();
    // The six cases with `stays` false: an ended maker, two long forgotten folders, this process's
    // unused one, a number taken over and a number no process can have.
    EXPECT_EQ(newcompany::removeStaleScratchFolders(folder()), 6);
    expectSwept("sweep");

    // Before a creation; a sweep while it runs leaves its own folder alone.
    make();
    const fs::path source = makeStore("0001", "Πρώτο");
    // -1 means that no report of the copy stage has come yet. The first one sweeps and counts, and
    // later ones return at once.
    int ownDuringCopy = -1;
    newcompany::createCompany(
        CreateRequest{source, folder(), "0002", "Νέα", false}, [&](const newcompany::Progress& p) {
            if (p.stage != Stage::Copy || ownDuringCopy >= 0)
                return;
            newcompany::removeStaleScratchFolders(folder());
            ownDuringCopy = 0;
            for (const auto& e : fs::directory_iterator(folder()))
                ownDuringCopy += e.path().filename().string().rfind(".brelvo-" + newfile::makerTag() + "-", 0) == 0;
        });
    // One folder bears this process's tag, the creation's own: the sweep in the middle of the copy
    // has left it in place.
    EXPECT_EQ(ownDuringCopy, 1);
    expectSwept("creation");
    EXPECT_TRUE(fs::exists(folder() / "0002.mdb"));
}

} // namespace
} // namespace kiostra::test
