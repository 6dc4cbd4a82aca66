// Two user accounts of a shared program folder, each under a umask that shuts the others out,
// opening one store or the template at the same moment. The engine makes the log and the index
// beside the file under its opener's umask and opens them to the others a moment later: the other
// user meeting them in that moment waits for them as for a lock and opens the file. What stays
// shut is told with its own cause, and a store the user may not use at all is told at once.
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/sharedfile/ProgramFolder.h"
#include "tests/sharedfile/TwoUsers.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A till's start on `store`: the store check, the open, and a write as a sale's. "" when the till
// could sell, else what its user was told (with the engine's words after it).
std::string tillStart(const fs::path& store)
{
    const FileCheck check = checkDatabaseFile(store, FileRole::Store);
    if (!check.ok())
        return fileProblemText(check, store, FileRole::Store) + " / " + check.detail;
    std::unique_ptr<Database> db;
    try {
        db = Database::open(store);
    } catch (const DbError& e) {
        const FileCheck failed{stateAfterError(e, store), e.what()};
        return fileProblemText(failed, store, FileRole::Store) + " / " + e.what();
    }
    try {
        db->execute("UPDATE taytothta SET Onomasia_katasthmatos = ?", {Value("ΠΡΩΤΟ")});
    } catch (const DbError& e) {
        return databaseErrorText(e, store) + " / " + e.what();
    }
    return "";
}

// A look at the template as a new store's copy takes it: "" when it could read it.
std::string templateLook(const fs::path& file)
{
    try {
        auto db = Database::open(file, Database::OpenMode::Peek);
        ReadTransaction moment(*db);
        return db->scalar("SELECT count(*) FROM taytothta") ? "" : "no row";
    } catch (const DbError& e) {
        return e.what();
    }
}

class TwoUsers : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        shareFolder(programDir(), 01777);
        ::chmod(store().c_str(), 0666);
        ::chmod(templateFile().c_str(), 0666);
    }
    fs::path templateFile() const { return programDir() / kTemplateFile; }
};

// Whether the system lets a user write another user's file in a sticky folder every user may
// write: with fs.protected_regular it does not, and a till's engine there takes another user's log
// for reading only whenever it opens the store.
bool stickyFoldersShareFiles()
{
    std::ifstream setting("/proc/sys/fs/protected_regular");
    int level = 0;
    return !(setting >> level) || level == 0;
}

// Each user's engine takes this long to open the files it makes to the others, as on a machine
// busy with other work: on an idle one the two users meet that moment in a few rounds of a hundred
// at the most, and in some runs of hundreds of rounds in none.
constexpr int kHeldMicros = 200;

// How the rounds of two users go: in which folder, and whether their engines are held.
struct RoundsCase {
    const char* what;
    unsigned folderMode;
    int heldMicros;
    int rounds;
};

// Tills of two users starting on one store that both may write, in a sticky folder and in one
// every user may write, round after round: every start opens the store and sells.
TEST_F(TwoUsers, TwoUsersStartingTillsOnOneStoreAtOnceBothSell)
{
    const RoundsCase cases[] = {
        {"a sticky folder", 01777, 0, 250},
        {"a folder every user may write", 0777, 0, 250},
        {"... the engines held", 0777, kHeldMicros, 50},
    };
    std::string notTried;
    for (const RoundsCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folderMode == 01777 && !stickyFoldersShareFiles()) {
            notTried += std::string(c.what) + ": the system keeps each user's files there to that user; ";
            continue;
        }
        ::chmod(programDir().c_str(), c.folderMode);
        const TwoUsersRounds rounds = inRoundsOfTwoUsers(
            c.rounds, [&](int, int) { return tillStart(store()); }, {}, c.heldMicros);
        if (!rounds.skipped.empty())
            GTEST_SKIP() << rounds.skipped;
        EXPECT_EQ(rounds.refused, 0) << "of " << 2 * c.rounds << " starts" << rounds.toldText();
    }
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

// Two users' new stores copy the template at the same moment, round after round: every look at
// it reads it.
TEST_F(TwoUsers, TwoUsersLookingAtTheTemplateAtOnceBothReadIt)
{
    const RoundsCase cases[] = {
        {"the engines as they are", 01777, 0, 400},
        {"the engines held", 01777, kHeldMicros, 50},
    };
    for (const RoundsCase& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(programDir().c_str(), c.folderMode);
        const TwoUsersRounds rounds = inRoundsOfTwoUsers(
            c.rounds, [&](int, int) { return templateLook(templateFile()); }, {}, c.heldMicros);
        if (!rounds.skipped.empty())
            GTEST_SKIP() << rounds.skipped;
        EXPECT_EQ(rounds.refused, 0) << "of " << 2 * c.rounds << " looks" << rounds.toldText();
    }
}

// Another user's opener of the store or the template, held in the moment between making the log
// and the index beside it and opening them to the others: a till of this user starting then, or a
// new store's look at the template, waits for them as for a lock and goes on once they are open to
// it. What stays shut is told: the opener killed in that moment as the other user's file beside
// the store, the store itself the other user's and shut to the others at once, as the store check
// tells a file it may not use.
TEST_F(TwoUsers, AnotherUsersLogAndIndexAreWaitedForUntilOpenToAllAndWhatStaysShutIsTold)
{
    ::chmod(programDir().c_str(), 0777); // each user may write what the other made there
    constexpr int kHeldMs = 300;
    enum class Then { OpenedToAll, LeftShut, StoreShut };
    struct Case {
        const char* what;
        bool onTemplate;
        bool logToo;   // the other user's opener made the log as well as the index
        unsigned mask; // ... under this umask
        Then then;
        bool goesOn;  // this user's till sells, or its look reads the template
        int withinMs; // it is done or told within this time
    };
    const Case cases[] = {
        {"the log and the index not yet open to the others", false, true, 077, Then::OpenedToAll, true, 2000},
        {"the index alone not yet open to the others", false, false, 077, Then::OpenedToAll, true, 2000},
        {"the log and the index readable by the others, not writable", false, true, 022, Then::OpenedToAll, true, 2000},
        {"the template's log and index not yet open to the others", true, true, 077, Then::OpenedToAll, true, 2000},
        {"an index left shut to the others", false, false, 077, Then::LeftShut, false, 4000},
        {"the store itself the other user's and shut to the others", false, true, 077, Then::StoreShut, false, 200},
    };
    const auto permissionRefused = [&](const fs::path& file, const std::string& text) {
        const std::string words = text.substr(0, text.find(" / "));
        const std::string start = "Το αρχείο της βάσης εργασίας «" + file.string() + "» δεν μπορεί να ";
        const std::string end = ": δεν επιτρέπεται η πρόσβαση σε αυτό.\rΕλέγξτε τα δικαιώματα του αρχείου.";
        return words == start + "διαβαστεί" + end || words == start + "γραφτεί" + end;
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = c.onTemplate ? templateFile() : store();
        if (c.then == Then::StoreShut &&
            (::chown(file.c_str(), kAnotherUser, kAnotherUser) != 0 || ::chmod(file.c_str(), 0600) != 0)) {
            notTried += std::string(c.what) + ": the test may not give the store to another user; ";
            continue;
        }
        int made[2];
        ASSERT_EQ(::pipe(made), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::close(made[0]);
            bool ready = becomeUser(kAnotherUser, c.mask).empty();
            // As the engine makes them: under its user's umask, given the file's mode a moment later.
            std::vector<int> files;
            for (const char* suffix : {"-shm", "-wal"})
                if (ready && (c.logToo || std::string(suffix) == "-shm")) {
                    files.push_back(::open((file.string() + suffix).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
                    ready = files.back() >= 0;
                }
            (void)!::write(made[1], ready ? "x" : "s", 1);
            ::close(made[1]);
            ::usleep(kHeldMs * 1000);
            if (c.then == Then::OpenedToAll)
                for (const int fd : files)
                    (void)!::fchmod(fd, 0666);
            ::_exit(0);
        }
        ::close(made[1]);
        char sign = 0;
        const bool ready = ::read(made[0], &sign, 1) == 1 && sign == 'x';
        ::close(made[0]);
        std::string said;
        if (ready)
            said = inChildProcess(
                [&] {
                    if (const std::string why = becomeUser(kNobody, 077); !why.empty())
                        return "skip: " + why;
                    const auto start = Clock::now();
                    const std::string text = c.onTemplate ? templateLook(file) : tillStart(file);
                    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                    return std::to_string(took.count()) + " " + text;
                },
                20);
        ::waitpid(other, nullptr, 0);
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(file.string() + suffix);
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        if (!ready || said.rfind("skip: ", 0) == 0) {
            notTried += std::string(c.what) + ": the test may not become another user; ";
            continue;
        }
        const size_t space = said.find(' ');
        ASSERT_NE(space, std::string::npos) << said;
        const std::string text = said.substr(space + 1);
        if (c.goesOn) {
            EXPECT_EQ(text, "");
        } else if (c.then == Then::LeftShut) {
            const std::string told = "Δίπλα στο αρχείο της βάσης εργασίας «" + file.string() +
                "» βρίσκεται το αρχείο «0001.mdb-shm» του χρήστη";
            EXPECT_EQ(text.rfind(told, 0), 0u) << text;
        } else {
            EXPECT_TRUE(permissionRefused(file, text)) << text;
        }
        EXPECT_LT(std::stoi(said.substr(0, space)), c.withinMs) << text;
    }
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

// What the engine of a till's process meets when it opens the store's log: the other user's
// engine makes it anew (removed at its close and made again under the number it had) and gives it
// the file's mode just after this engine's try to open it for writing, which then takes it for
// reading only. Another process of the test plays that user.
namespace madeanew {
const AnsweringProcess* otherUser = nullptr;
int times = 0; // openings of the log still met so
sqlite3_syscall_ptr engineOpen = nullptr;

void tell(char what)
{
    if (!otherUser->ask(what))
        ::_exit(3);
}

int open(const char* name, int flags, int mode)
{
    const bool met = std::string_view(name).ends_with("-wal") && (flags & O_ACCMODE) == O_RDWR && times > 0;
    if (met) {
        --times;
        tell('n');
    }
    const int fd = reinterpret_cast<int (*)(const char*, int, int)>(engineOpen)(name, flags, mode);
    const int error = errno;
    if (met)
        tell('o');
    errno = error;
    return fd;
}
} // namespace madeanew

// Another user's engine makes the log anew, under its old number, owner and mode, each time this
// user's till opens it, and gives it the file's mode only after the till's try to open it for
// writing: the till takes it for reading only each time, and looks at it twice in one state. It
// waits on as for a lock until it may write the log, and sells; before, it gave up at the second
// look and its first sale was refused as if the store could not be written.
TEST_F(TwoUsers, ALogMadeAnewUnderItsOldNumberIsWaitedForAsANewOne)
{
    ::chmod(programDir().c_str(), 0777);
    const std::string log = store().string() + "-wal";
    {
        const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::chown(log.c_str(), kAnotherUser, kAnotherUser), 0);
    // As the other user's engine: the log made anew under its umask, then given the file's mode.
    const AnsweringProcess otherUser([&](char what) { (void)::chmod(log.c_str(), what == 'n' ? 0600 : 0666); });
    ASSERT_TRUE(otherUser.started());
    const std::string said = inChildProcess(
        [&]() -> std::string {
            if (const std::string why = becomeUser(kNobody, 077); !why.empty())
                return "skip: " + why;
            madeanew::otherUser = &otherUser;
            madeanew::times = 6;
            sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
            if (!vfs || vfs->iVersion < 3)
                return "skip: the engine's openings may not be watched";
            madeanew::engineOpen = vfs->xGetSystemCall(vfs, "open");
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&madeanew::open));
            const std::string text = tillStart(store());
            return madeanew::times == 0
                ? text
                : "the log was met only " + std::to_string(6 - madeanew::times) + " times: " + text;
        },
        20);
    if (said.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << said;
    EXPECT_EQ(said, "");
}

// Another program of another user read the store in WAL mode when no till had it open, and left
// the log and the index it made beside it, its user's and closed to the owner. The owner's till is
// told whose files stand in its way, beside which store, and what to do, not that the store
// cannot be read or written.
TEST_F(TwoUsers, AnotherUsersLogAndIndexBesideAStoreAreToldAsTheirs)
{
    ::chmod(programDir().c_str(), 0777);
    ASSERT_EQ(::chown(store().c_str(), kAnotherUser, kAnotherUser), 0);
    ASSERT_EQ(::chmod(store().c_str(), 0644), 0);
    const std::string left = inChildProcess([&]() -> std::string {
        if (const std::string why = becomeUser(kNobody, 022); !why.empty())
            return "skip: " + why;
        sqlite3* db = nullptr;
        sqlite3_open_v2(store().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM taytothta", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return rc == SQLITE_OK ? "" : "not read";
    });
    if (left.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << left;
    ASSERT_EQ(left, "");
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((store().string() + suffix).c_str(), &st), 0) << suffix;
        ASSERT_EQ(st.st_uid, kNobody) << suffix;
    }
    const std::string said = inChildProcess(
        [&]() -> std::string {
            if (const std::string why = becomeUser(kAnotherUser, 022); !why.empty())
                return "skip: " + why;
            return tillStart(store());
        },
        20);
    if (said.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << said;
    const passwd* user = ::getpwuid(kNobody);
    const std::string nobody = user ? user->pw_name : std::to_string(kNobody);
    EXPECT_EQ(said.substr(0, said.find(" / ")),
              "Δίπλα στο αρχείο της βάσης εργασίας «" + store().string() +
                  "» βρίσκονται τα αρχεία «0001.mdb-wal» και «0001.mdb-shm» του χρήστη «" + nobody +
                  "». Το Kiostra δεν "
                  "μπορεί να γράψει σε αυτά και γι' αυτό δεν μπορεί να γράψει στη βάση.\r"
                  "Κλείστε το Kiostra και το Brelvo σε όλους τους χρήστες και ζητήστε από τον χρήστη «" +
                  nobody + "» ή από τον διαχειριστή του υπολογιστή να τα διαγράψει.");
}

} // namespace
} // namespace kiostra::test
