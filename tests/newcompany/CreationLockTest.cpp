// The program folder's creation lock as the two creators of a store meet it (the store details'
// new store, Brelvo's new period): a folder that stops taking files while they work, two users
// of a shared folder creating at once (and copying one file at once), a second name of another
// file under the lock's name, a creator held as it makes the lock's file, and what a killed one
// leaves.
#include "common/Counters.h"
#include "database/StoreSchema.h"
#include "masters/StoreDetails.h"
#include "newcompany/NewCompany.h"
#include "platform/NewFile.h"
#include "tests/sharedfile/TwoUsers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest another creator may hold the lock; every creation answers within it.
constexpr auto kLockTime = std::chrono::seconds(30);
// A child's time limit: past the lock's time, so that a wait for ever fails the test.
constexpr unsigned kChildLimit = 40;

const std::string kCreated = "created";
const std::string kFolderShut = "Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε "
                                "αυτόν.\rΕλέγξτε τα δικαιώματα του φακέλου.";
const std::string kUnderWay = "Άλλο πρόγραμμα δημιουργεί αυτή τη στιγμή κατάστημα. Δοκιμάστε ξανά σε λίγο.";

// How the store details' message words a cause.
std::string storeMessage(const std::string& cause)
{
    return "Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό 75\rκαι περιγραφή " + cause;
}

// Blocks until the other end is closed.
void waitFor(int fd)
{
    char c;
    while (::read(fd, &c, 1) > 0) {}
}

// The two creators of a store.
enum class Creator { StoreDetails, Brelvo };

class CreationLockTest : public StoreTest {
protected:
    void SetUp() override
    {
        openStore(14016065, true);
        WriteStoreTemplate(folder() / "vastora.mdb");
        db().execute("UPDATE taytothta SET ariummos_katasthmatos = '0001', Onomasia_katasthmatos = 'ΠΡΑΚΤΟΡΕΙΟ'");
    }
    void TearDown() override
    {
        ::chmod(folder().c_str(), 0755);
        closeStore();
    }

    fs::path folder() const { return install_->programDir(); }
    fs::path lock() const { return folder() / newfile::CreationLock::kFileName; }
    // The folder shared by its users as `mode` says, and its store written by each user's till:
    // a new period is made from a store the store check takes, one its maker may write.
    void shareFolderAndStore(unsigned mode)
    {
        shareFolder(folder(), mode);
        for (const char* side : {"", "-wal", "-shm"})
            ::chmod((folder().string() + "/0001.mdb" + side).c_str(), 0666);
    }

    // The creation of store `code`: "created", or the store details' message, or Brelvo's stage
    // (when past the copy) and cause. `beforeLock` runs as the creator is about to take the lock
    // with its copy made.
    std::string create(Creator creator, const std::string& code, const std::function<void()>& beforeLock = {})
    {
        if (creator == Creator::StoreDetails) {
            masters::storeCreationStepDone() = [&](int step) {
                if (step == 2 && beforeLock)
                    beforeLock();
            };
            context_.storeFile.clear();
            masters::StoreDetailsState s;
            s.context = &context_;
            s.text[0] = code;
            messages_.shown.clear();
            const bool made = masters::CreateStoreDatabase(s, messages_);
            masters::storeCreationStepDone() = {};
            if (!messages_.shown.empty())
                return messages_.last().text;
            return made ? kCreated : "not made";
        }
        try {
            bool held = false;
            newcompany::createCompany(newcompany::CreateRequest{folder() / "0001.mdb", folder(), code, "Νέα", false},
                                      [&](const newcompany::Progress& p) {
                                          if (p.stage == newcompany::Stage::Install && !held && beforeLock) {
                                              held = true;
                                              beforeLock();
                                          }
                                      });
            return kCreated;
        } catch (const newcompany::CreateError& e) {
            return (e.stage() == newcompany::Stage::Copy ? "" : newcompany::stageText(e.stage()) + ": ") + e.what();
        }
    }

    // What the creator says when the folder refuses it at the lock.
    static std::string refused(Creator creator, const std::string& cause, bool pastTheCopy)
    {
        if (creator == Creator::StoreDetails)
            return storeMessage(cause);
        return (pastTheCopy ? newcompany::stageText(newcompany::Stage::Install) + ": " : "") + cause;
    }

    // The copies creators made and left: beside a store's place, or in a scratch folder.
    std::vector<std::string> copiesLeft() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && (name.rfind(".0", 0) == 0 || entry.path().parent_path() != folder()))
                left.push_back(fs::relative(entry.path(), folder()).string());
        }
        return left;
    }
};

const char* nameOf(Creator creator)
{
    return creator == Creator::StoreDetails ? "the store details" : "Brelvo";
}

// A folder that stops taking new files after the creator's look, with its copy made: the creator
// answers at once with the folder's cause and keeps no copy it may remove. The copy the folder
// refuses to let go of goes with the next creation once the folder takes files again.
TEST_F(CreationLockTest, AFolderTurnedReadOnlyAfterTheLookIsToldWithinTheLocksTime)
{
    std::string notTried;
    for (const Creator creator : {Creator::StoreDetails, Creator::Brelvo}) {
        SCOPED_TRACE(nameOf(creator));
        shareFolderAndStore(0777);
        // The folder is the other user's, who turns it read-only.
        if (::chown(folder().c_str(), kNobody, kNobody) != 0) {
            notTried += "the test may not give the folder to another user; ";
            continue;
        }
        const auto start = Clock::now();
        const std::string said = inChildProcess(
            [&] {
                if (const std::string why = becomeUser(kNobody, 022); !why.empty())
                    return "skip: " + why;
                return create(creator, "0002", [&] { ::chmod(folder().c_str(), 0555); });
            },
            kChildLimit);
        const auto took = Clock::now() - start;
        ::chmod(folder().c_str(), 0777);
        if (said.rfind("skip: ", 0) == 0) {
            notTried += said.substr(6) + "; ";
            continue;
        }
        EXPECT_EQ(said, refused(creator, kFolderShut, true));
        EXPECT_LT(took, kLockTime);
        EXPECT_FALSE(fs::exists(folder() / "0002.mdb"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock())));
        if (creator == Creator::Brelvo) {
            EXPECT_EQ(copiesLeft(), std::vector<std::string>{}) << "the copy in its scratch folder removed";
        }
        EXPECT_EQ(create(creator, "0003"), kCreated);
        EXPECT_EQ(copiesLeft(), std::vector<std::string>{});
        fs::remove(folder() / "0003.mdb");
        ASSERT_EQ(::chown(folder().c_str(), ::getuid(), ::getgid()), 0);
    }
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

// Two users of a sticky shared folder, each under a umask that shuts the others out, creating
// at the same moment round after round: every creation answers within the lock's time, and
// makes its store.
TEST_F(CreationLockTest, TwoUsersCreatingAtOnceInAStickyFolderEachGetTheirStore)
{
    shareFolderAndStore(01777);
    constexpr int kRounds = 20;
    const unsigned users[] = {kNobody, kAnotherUser};
    const char* codes[] = {"0002", "0003"};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        std::string said[2];
        int saidFd[2];
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::alarm(kChildLimit);
                ::close(pipeFds[0]);
                ::close(ready[0]);
                ::close(go[1]);
                bool arrived = false;
                std::string text = becomeUser(users[i], 077);
                if (text.empty()) {
                    // Both reach the lock with their copies made, at the same moment.
                    text = create(i == 0 ? Creator::StoreDetails : Creator::Brelvo, codes[i], [&] {
                        arrived = true;
                        (void)!::write(ready[1], "x", 1);
                        waitFor(go[0]);
                    });
                } else {
                    text = "skip: " + text;
                }
                if (!arrived) // stopped before the lock: the other is not kept waiting for it
                    (void)!::write(ready[1], "x", 1);
                (void)!::write(pipeFds[1], text.data(), text.size());
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            saidFd[i] = pipeFds[0];
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c;
        for (int i = 0; i < 2; ++i)
            (void)!::read(ready[0], &c, 1);
        const auto start = Clock::now();
        ::close(go[1]);
        for (int i = 0; i < 2; ++i) {
            said[i] = readAll(saidFd[i]);
            ::close(saidFd[i]);
            int status = 0;
            ::waitpid(children[i], &status, 0);
            if (WIFSIGNALED(status))
                said[i] = "ended by signal " + std::to_string(WTERMSIG(status));
        }
        const auto took = Clock::now() - start;
        ::close(ready[0]);
        if (said[0].rfind("skip: ", 0) == 0)
            GTEST_SKIP() << said[0].substr(6);
        EXPECT_EQ(said[0], kCreated);
        EXPECT_EQ(said[1], kCreated);
        EXPECT_LT(took, kLockTime);
        const bool stopped = said[0] != kCreated || said[1] != kCreated;
        for (const char* code : codes)
            fs::remove(folder() / (std::string(code) + ".mdb"));
        if (stopped)
            break;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock())));
}

// Two users of a sticky shared folder, each under a umask that shuts the others out, starting a
// creation at the same moment round after round: both new stores copy the template, both new
// periods store 0001, and the one user's copy meets the log and the index the other's has just
// made beside that file, not yet open to it. Each user's engine takes a millisecond to open the
// files it makes to the others, as on a machine busy with other work (without that hold the two
// meet that moment in only a few rounds of a hundred). Every creation makes its store; none is told
// that the folder both may write cannot be written, or that the file it copies cannot be read.
TEST_F(CreationLockTest, TwoUsersCopyingOneFileAtOnceEachGetTheirStore)
{
    constexpr int kRounds = 25;
    constexpr int kHeldMicros = 1000;
    db_.reset(); // no till holds either file: each round's copies are the first to open them
    shareFolder(folder(), 01777);
    ::chmod((folder() / "0001.mdb").c_str(), 0666);
    ::chmod((folder() / "vastora.mdb").c_str(), 0666);
    const char* codes[] = {"0002", "0003"};
    for (const Creator creator : {Creator::StoreDetails, Creator::Brelvo}) {
        SCOPED_TRACE(nameOf(creator));
        const TwoUsersRounds rounds = inRoundsOfTwoUsers(
            kRounds,
            [&](int user, int) {
                const std::string said = create(creator, codes[user]);
                OpenCounters(false); // the next round's store of the code is another file
                return said == kCreated ? "" : said;
            },
            [&] {
                for (const char* code : codes)
                    fs::remove(folder() / (std::string(code) + ".mdb"));
            },
            kHeldMicros);
        if (!rounds.skipped.empty())
            GTEST_SKIP() << rounds.skipped;
        EXPECT_EQ(rounds.refused, 0) << "of " << 2 * kRounds << " creations" << rounds.toldText();
    }
}

// A second name of a private file under the lock's name is no lock of the program's: each
// creator refuses it, naming it, and leaves the file as it was.
TEST_F(CreationLockTest, ASecondNameOfAnotherFileUnderTheLocksNameIsRefusedAndLeftAsItWas)
{
    const fs::path privateFile = install_->root() / "private";
    std::ofstream(privateFile) << "kept";
    ::chmod(privateFile.c_str(), 0600);
    ASSERT_EQ(::link(privateFile.c_str(), lock().c_str()), 0);
    const std::string cause = "Στη θέση του αρχείου .kiostra-creation.lock του φακέλου του προγράμματος υπάρχει "
                              "δεύτερο όνομα ενός άλλου αρχείου (σκληρός σύνδεσμος), όχι αρχείο.\rΔιαγράψτε το "
                              ".kiostra-creation.lock από το φάκελο του προγράμματος και δοκιμάστε ξανά.";
    for (const Creator creator : {Creator::StoreDetails, Creator::Brelvo}) {
        SCOPED_TRACE(nameOf(creator));
        // Brelvo looks at the lock before its copy.
        EXPECT_EQ(inChildProcess([&] { return create(creator, "0002"); }, kChildLimit), refused(creator, cause, false));
        EXPECT_FALSE(fs::exists(folder() / "0002.mdb"));
        struct stat kept {};
        ASSERT_EQ(::stat(privateFile.c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 07777, 0600u);
        EXPECT_EQ(kept.st_nlink, 2u);
        EXPECT_TRUE(fs::equivalent(privateFile, lock()));
    }
    std::ifstream in(privateFile);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "kept");
}

// A creator of another user, under a umask that shuts the others out, held as it has made the
// lock's file: the other user's creation is never told to remove a lock in use. It gets its
// store (or waits, or is told another creation is under way), and so does the creator held.
TEST_F(CreationLockTest, ACreatorHeldAsItMakesTheLockFileNeverRefusesAnotherUser)
{
    for (const Creator other : {Creator::StoreDetails, Creator::Brelvo}) {
        SCOPED_TRACE(std::string("the other user creating through ") + nameOf(other));
        for (const unsigned mode : {0777u, 01777u}) {
            SCOPED_TRACE(mode == 0777u ? "a shared folder" : "a sticky one");
            shareFolderAndStore(mode);
            int made[2], release[2], said[2];
            ASSERT_EQ(::pipe(made), 0);
            ASSERT_EQ(::pipe(release), 0);
            ASSERT_EQ(::pipe(said), 0);
            const pid_t held = ::fork();
            ASSERT_GE(held, 0);
            if (held == 0) {
                ::alarm(kChildLimit);
                ::close(made[0]);
                ::close(release[1]);
                ::close(said[0]);
                std::string text = becomeUser(kAnotherUser, 077);
                if (text.empty()) {
                    newfile::creationLockFileMade() = [&] {
                        (void)!::write(made[1], "x", 1);
                        waitFor(release[0]);
                    };
                    text = create(Creator::StoreDetails, "0002");
                } else {
                    text = "skip: " + text;
                }
                (void)!::write(said[1], text.data(), text.size());
                ::_exit(0);
            }
            ::close(made[1]);
            ::close(release[0]);
            ::close(said[1]);
            char c;
            const bool reached = ::read(made[0], &c, 1) == 1;
            std::string here;
            if (reached) {
                here = inChildProcess(
                    [&] {
                        const std::string why = becomeUser(kNobody, 022);
                        return why.empty() ? create(other, "0003") : "skip: " + why;
                    },
                    kChildLimit);
            }
            ::close(release[1]);
            const std::string there = readAll(said[0]);
            int status = 0;
            ::waitpid(held, &status, 0);
            ::close(made[0]);
            ::close(said[0]);
            if (there.rfind("skip: ", 0) == 0)
                GTEST_SKIP() << there.substr(6);
            ASSERT_TRUE(reached) << there;
            EXPECT_TRUE(here == kCreated || here == refused(other, kUnderWay, true)) << here;
            EXPECT_EQ(there, kCreated);
            EXPECT_FALSE(WIFSIGNALED(status));
            EXPECT_FALSE(fs::exists(fs::symlink_status(lock())));
            for (const char* code : {"0002", "0003"})
                fs::remove(folder() / (std::string(code) + ".mdb"));
        }
    }
}

// The name a creator makes the lock's file under is swept as the copies beside a store are: the
// file of a killed maker goes at the next creation, one whose maker may still be at work stays,
// and nothing of any other shape is touched.
TEST_F(CreationLockTest, ALockFileAKilledMakerLeftUnderItsOwnNameIsSwept)
{
    const std::string killed = inChildProcess(
        [&] {
            newfile::creationLockFileMade() = [] { ::raise(SIGKILL); };
            return create(Creator::StoreDetails, "0002");
        },
        kChildLimit);
    ASSERT_EQ(killed, "ended by signal 9");
    std::vector<std::string> leftByKilled;
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path().filename().string().rfind(std::string(newfile::CreationLock::kFileName) + "-", 0) == 0)
            leftByKilled.push_back(entry.path().filename().string());
    ASSERT_EQ(leftByKilled.size(), 1u) << "the killed maker left its lock file under its own name";
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock())));

    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string here = newfile::thisComputer();
    const std::string elsewhere = here == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
    const std::string g = std::to_string(gone);
    const std::string mine = std::to_string(::getpid());
    const std::string beyond = std::to_string((1ll << 32) + ::getpid());
    const std::string base = std::string(newfile::CreationLock::kFileName) + "-";
    struct Case {
        std::string name;
        int hoursOld;
        bool link;
        bool kept;
    };
    const Case cases[] = {
        {leftByKilled[0], 0, false, false},                         // the killed maker's
        {base + here + "-" + g + "-a1b2c3", 0, false, false},       // its maker is gone
        {base + here + "-" + mine + "-d4e5f6", 0, false, true},     // its maker runs
        {base + elsewhere + "-" + g + "-g7h8i9", 0, false, true},   // another computer's
        {base + elsewhere + "-" + g + "-j1k2l3", 25, false, false}, // ... long forgotten
        {base + here + "-" + beyond + "-m4n5o6", 0, false, false},  // a number no process has
        {base + here + "-" + g + "-p7q8r9", 0, true, true},         // a link of that shape
        {base + here + "-" + g + "-s1t2u3.bak", 48, false, true},   // the user's own files
        {base + "old", 48, false, true},                            //
    };
    for (const Case& c : cases) {
        if (c.link)
            fs::create_symlink("0001.mdb", folder() / c.name);
        else if (!fs::exists(folder() / c.name))
            std::ofstream(folder() / c.name) << "x";
        if (c.hoursOld)
            fs::last_write_time(folder() / c.name, fs::file_time_type::clock::now() - std::chrono::hours(c.hoursOld));
    }
    for (const Creator creator : {Creator::StoreDetails, Creator::Brelvo}) {
        SCOPED_TRACE(nameOf(creator));
        EXPECT_EQ(inChildProcess([&] { return create(creator, "0003"); }, kChildLimit), kCreated);
        for (const Case& c : cases)
            EXPECT_EQ(fs::exists(fs::symlink_status(folder() / c.name)), c.kept) << c.name;
        for (const Case& c : cases)
            if (!c.kept) {
                std::ofstream(folder() / c.name) << "x";
                if (c.hoursOld)
                    fs::last_write_time(folder() / c.name,
                                        fs::file_time_type::clock::now() - std::chrono::hours(c.hoursOld));
            }
        fs::remove(folder() / "0003.mdb");
    }
}

} // namespace
} // namespace kiostra::test
