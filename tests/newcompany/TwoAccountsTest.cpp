// A new period made by an account that may read the store and not write it (a bookkeeper's),
// while the owner's tills sell on it: each account in processes of its own, as on a shop's
// machine with two logins.
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "platform/StoreFileSharing.h"
#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StoreBuilder.h"

#include <QDate>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first byte `fd` gives within `wait`, or 0.
char readSign(int fd, std::chrono::milliseconds wait)
{
    pollfd p{fd, POLLIN, 0};
    char sign = 0;
    if (::poll(&p, 1, int(wait.count())) == 1 && ::read(fd, &sign, 1) == 1)
        return sign;
    return 0;
}

// Whether `fd` gave the line `line` within `wait`; the lines before it are added to `before`.
bool awaitLine(int fd, const std::string& line, std::chrono::milliseconds wait, std::string& before)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    for (std::string heard;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const char sign = left > 0ms ? readSign(fd, left) : 0;
        if (sign == 0)
            return false;
        if (sign != '\n') {
            heard += sign;
        } else if (heard == line) {
            return true;
        } else {
            before += heard + "\n";
            heard.clear();
        }
    }
}

// A process of the user `uid` running `body`, talked to through two pipes.
struct AccountProcess {
    pid_t pid = -1;
    int from = -1; // what it says
    int to = -1;   // what it is told

    template <class Body> AccountProcess(unsigned uid, Body body)
    {
        int said[2], told[2];
        if (::pipe(said) != 0 || ::pipe(told) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(said[0]);
            ::close(told[1]);
            ::alarm(60);
            if (!becomeUser(uid, 022).empty()) {
                (void)!::write(said[1], "s", 1);
                ::_exit(0);
            }
            body(said[1], told[0]);
            ::_exit(0);
        }
        ::close(said[1]);
        ::close(told[0]);
        from = said[0];
        to = told[1];
    }
    ~AccountProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(from);
        ::close(to);
    }
    // Its exit code, or 128 + the signal that ended it.
    int end()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
};

// The owner's till: sells one document after another until SIGTERM, then prints how many; a
// refused one ends it with its reason. An idle one ("idle") sells nothing and keeps the store
// open, its event loop running, until SIGTERM.
struct OwnersTill {
    AccountProcess process;
    std::string warned; // what it said before "ready" (a warning on its way)

    OwnersTill(unsigned uid, const fs::path& store, const char* mode = nullptr)
            : process(uid, [&](int say, int) {
                  ::dup2(say, 1);
                  ::dup2(say, 2);
                  ::execl(SELLING_TILL, SELLING_TILL, store.c_str(), mode, static_cast<char*>(nullptr));
                  ::_exit(4);
              })
    {}
    // Whether its first sale was stored within `wait`.
    bool sold(std::chrono::milliseconds wait) { return awaitLine(process.from, "ready", wait, warned); }
    // Stops it: how many it sold, or what refused it.
    std::string stop(long& issued)
    {
        ::kill(process.pid, SIGTERM);
        return ended(issued);
    }
    // Waits for its end, once stopped: how many it sold, or what refused it.
    std::string ended(long& issued)
    {
        const int code = process.end();
        const std::string said = readAll(process.from);
        if (code != 0)
            return said.empty() ? "ended " + std::to_string(code) : said;
        issued = std::stol(said.substr(said.rfind('\n', said.size() - 2) + 1));
        return "";
    }
};

int64_t documents(const fs::path& store)
{
    auto db = Database::open(store, Database::OpenMode::Peek);
    return db->scalar("SELECT COUNT(*) FROM Timologio")->toInt64();
}

std::string integrityOf(const fs::path& store)
{
    return Database::open(store)->scalar("PRAGMA integrity_check")->toText();
}

// The documents a copy of the store's file alone holds, made as a file manager makes it.
int64_t documentsOfTheFileAlone(const fs::path& store, const fs::path& copy)
{
    fs::copy_file(store, copy, fs::copy_options::overwrite_existing);
    return documents(copy);
}

uintmax_t logBeside(const fs::path& store)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(store.string() + "-wal", ec);
    return ec ? 0 : size;
}

// The bookkeeper's Brelvo making new period 0002 from `store`, held inside its copy until told to
// go on ("g"): it says "c" once held there, "d" when the new period is made, "e" on a failure,
// and "s" when the test may not become its user.
struct HeldCopy : AccountProcess {
    HeldCopy(const fs::path& store, const fs::path& folder)
            : AccountProcess(kNobody, [&](int say, int hear) {
                  try {
                      bool held = false;
                      newcompany::createCompany({store, folder, "0002", "ΧΡΗΣΗ 2026"},
                                                [&](const newcompany::Progress& p) {
                                                    if (p.stage != newcompany::Stage::Copy || held)
                                                        return;
                                                    held = true;
                                                    (void)!::write(say, "c", 1);
                                                    char go = 0;
                                                    (void)!::read(hear, &go, 1);
                                                });
                      (void)!::write(say, "d", 1);
                  } catch (const std::exception&) {
                      (void)!::write(say, "e", 1);
                  }
              })
    {}
    void goOn() const { (void)!::write(to, "g", 1); }
};

// A filled store made the owner's (kAnotherUser's), which the bookkeeper (kNobody) may only read,
// in a folder every user may write (or a sticky one), with stock to sell for ever.
void makeOwners(const fs::path& store, const fs::path& settings, unsigned folderMode)
{
    Database::open(store)->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1000000"); // to sell for ever
    shareFolder(store.parent_path(), folderMode);
    shareFolder(settings, 0777); // the till's settings, which the store's builder wrote
    EXPECT_EQ(::chown(store.c_str(), kAnotherUser, kAnotherUser), 0);
    EXPECT_EQ(::chmod(store.c_str(), 0644), 0);
}

// The owner's tills start and sell while another account's Brelvo copies their store, and go on
// selling once it has ended or was killed in its copy, in a folder every user may write and in
// a sticky one: nothing of the other account is left beside the store, no sale is refused, and
// the store's file alone holds every sale once the tills close.
TEST_F(NewCompanyTest, AnotherAccountsNewPeriodNeverShutsTheOwnersTillsOut)
{
    const struct {
        const char* what;
        unsigned folderMode;
        bool killed;
    } cases[] = {
        {"the copy ends", 0777, false},
        {"the copy killed, a folder every user may write", 0777, true},
        {"the copy killed, a sticky folder", 01777, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        makeOwners(store, install.settingsDir(), c.folderMode);
        const int64_t before = documents(store);

        // The bookkeeper's Brelvo, held inside its copy until told to go on.
        HeldCopy brelvo(store, folder());
        const char first = readSign(brelvo.from, 30s);
        if (first == 's')
            GTEST_SKIP() << "the test may not become another user";
        ASSERT_EQ(first, 'c');
        const std::string copied = readFile(store);

        long issued = 0;
        std::string refused;
        {
            OwnersTill till(kAnotherUser, store);
            EXPECT_TRUE(till.sold(2500ms)) << "no sale during the copy";
            std::this_thread::sleep_for(300ms);
            // The sales wait in the till's log: nothing goes into the file under the copy.
            EXPECT_GT(fs::file_size(store.string() + "-wal"), 0u);
            EXPECT_EQ(readFile(store), copied) << "the file changed under the copy";
            if (c.killed) {
                ::kill(brelvo.pid, SIGKILL);
                EXPECT_EQ(brelvo.end(), 128 + SIGKILL);
            } else {
                brelvo.goOn();
                EXPECT_EQ(readSign(brelvo.from, 30s), 'd');
                EXPECT_EQ(brelvo.end(), 0);
                EXPECT_TRUE(fs::exists(folder() / "0002.mdb"));
            }
            std::this_thread::sleep_for(500ms);
            refused = till.stop(issued);
        }
        EXPECT_EQ(refused, "");
        { // A till started once Brelvo has ended sells at once.
            OwnersTill till(kAnotherUser, store);
            EXPECT_TRUE(till.sold(2500ms)) << "no sale after the copy";
            std::this_thread::sleep_for(200ms);
            long more = 0;
            EXPECT_EQ(till.stop(more), "");
            issued += more;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat st {};
            if (::lstat((store.string() + suffix).c_str(), &st) == 0) {
                EXPECT_EQ(st.st_uid, kAnotherUser) << suffix << " is another account's";
            }
        }
        struct stat st {};
        EXPECT_TRUE(::lstat((store.string() + "-wal").c_str(), &st) != 0 || st.st_size == 0)
            << "the log still holds sales after the tills closed";
        EXPECT_EQ(documents(store), before + issued);

        fs::remove_all(folder());
        fs::create_directories(folder());
    }
}

// The owner's till sells during the bookkeeper's copy and is closed, or killed, while the copy
// holds the fold back. Once the copy has ended, the store's file alone holds every sale within
// about a second: the closed till's process puts them in before it ends, and a killed till's are
// put in by a second till of the owner, open and idle all along. With every till closed, the file
// renamed and the owner's earlier backup put under the name, the renamed file holds every sale,
// and the file under the name takes none of them and is whole.
TEST_F(NewCompanyTest, ATillClosedDuringAnotherAccountsCopyLeavesEverySaleInTheStoresFile)
{
    const struct {
        const char* what;
        bool killed;
    } cases[] = {
        {"the till closed during the copy", false},
        {"the till killed during the copy, a second till idle beside it", true},
    };
    const fs::path aside = folder().parent_path() / "aside";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(aside);
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        makeOwners(store, install.settingsDir(), 0777);
        fs::copy_file(store, aside / "backup.mdb", fs::copy_options::overwrite_existing); // every till closed
        const int64_t before = documents(store);

        std::optional<OwnersTill> idle;
        if (c.killed) {
            idle.emplace(kAnotherUser, store, "idle");
            ASSERT_TRUE(idle->sold(10s)) << "the idle till did not open the store";
        }
        HeldCopy brelvo(store, folder());
        const char first = readSign(brelvo.from, 30s);
        if (first == 's')
            GTEST_SKIP() << "the test may not become another user";
        ASSERT_EQ(first, 'c');

        int64_t sold = 0;
        std::chrono::steady_clock::duration closing{};
        {
            OwnersTill till(kAnotherUser, store);
            ASSERT_TRUE(till.sold(2500ms)) << "no sale during the copy";
            std::this_thread::sleep_for(300ms);
            ASSERT_GT(logBeside(store), 0u) << "the copy held nothing back";
            if (c.killed) {
                ::kill(till.process.pid, SIGKILL);
                EXPECT_EQ(till.process.end(), 128 + SIGKILL);
            } else {
                // Closed, and the copy going on longer than a close ever waited for it.
                ::kill(till.process.pid, SIGTERM);
                std::this_thread::sleep_for(2500ms);
            }
            const auto copyEnds = std::chrono::steady_clock::now();
            brelvo.goOn();
            EXPECT_EQ(readSign(brelvo.from, 30s), 'd');
            EXPECT_EQ(brelvo.end(), 0);
            if (c.killed) {
                const auto until = std::chrono::steady_clock::now() + 1500ms;
                while (logBeside(store) > 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(20ms);
                EXPECT_EQ(logBeside(store), 0u) << "the idle till did not fold the killed till's sales";
                sold = documentsOfTheFileAlone(store, aside / "alone.mdb");
                EXPECT_GT(sold, before);
                EXPECT_EQ(documents(store), sold) << "the file alone misses sales the log holds";
                long none = 0;
                EXPECT_EQ(idle->stop(none), "");
                idle.reset();
            } else {
                const int code = till.process.end();
                closing = std::chrono::steady_clock::now() - copyEnds;
                const std::string said = readAll(till.process.from);
                ASSERT_EQ(code, 0) << said;
                sold = before + std::stol(said.substr(said.rfind('\n', said.size() - 2) + 1));
                std::cout << "the closed till's process ended "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(closing).count()
                          << " ms after the copy was let go on\n";
                EXPECT_LT(closing, 3s);
                EXPECT_EQ(documentsOfTheFileAlone(store, aside / "alone.mdb"), sold);
            }
        }

        // Every till closed: the owner renames the file and puts the earlier backup under the name.
        const fs::path renamed = folder() / "0003.mdb";
        fs::rename(store, renamed);
        fs::copy_file(aside / "backup.mdb", store);
        Database::open(store).reset(); // a till opens it
        EXPECT_EQ(integrityOf(renamed), "ok");
        EXPECT_EQ(documents(renamed), sold);
        EXPECT_EQ(integrityOf(store), "ok");
        EXPECT_EQ(documents(store), before);

        fs::remove_all(folder());
        fs::create_directories(folder());
        fs::remove_all(aside);
    }
}

// A till's close as its process ends that waits for another account's copy says why, in Greek,
// within half a second and until the copy ends, looking whether the copy let go at the note's pace
// (not in a spin), and then leaves every sale in the store's file and nothing beside it.
TEST_F(NewCompanyTest, ATillsCloseThatWaitsForAnotherAccountsCopySaysWhy)
{
    const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
    fillStore(store);
    makeOwners(store, install.settingsDir(), 0777);
    const int64_t before = documents(store);
    HeldCopy brelvo(store, folder());
    const char first = readSign(brelvo.from, 30s);
    if (first == 's')
        GTEST_SKIP() << "the test may not become another user";
    ASSERT_EQ(first, 'c');

    auto till = Database::open(store);
    {
        StoreBuilder shop(*till);
        for (int i = 0; i < 20; ++i)
            shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
    }
    ASSERT_GT(logBeside(store), 0u) << "the copy held nothing back";
    using Clock = std::chrono::steady_clock;
    const Clock::time_point closing = Clock::now();
    std::vector<std::pair<Clock::duration, std::string>> notes;
    storefile::closeWaitNote() = [&](const std::string& note) { notes.emplace_back(Clock::now() - closing, note); };
    int locks = 0; // the close's tries of the lock the copy holds
    storefile::foldByteLock() = [&locks](int fd, int command, struct flock* byte) {
        locks += byte->l_type == F_WRLCK;
        return ::fcntl(fd, command, byte);
    };
    std::thread copyEnds([&] {
        std::this_thread::sleep_for(2500ms);
        brelvo.goOn();
    });
    storefile::processEnding() = true; // the till's end
    till.reset();
    const Clock::duration closed = Clock::now() - closing;
    copyEnds.join();
    EXPECT_EQ(readSign(brelvo.from, 30s), 'd');

    ASSERT_GE(notes.size(), 2u) << "the close said nothing";
    EXPECT_LE(notes.front().first, 500ms);
    EXPECT_LE(locks, 60) << "the close looked " << locks << " times in 2.5 s whether the copy let go";
    EXPECT_EQ(notes.front().second,
              "Περιμένετε: άλλος χρήστης του υπολογιστή αντιγράφει αυτή τη στιγμή το αρχείο του καταστήματος «" +
                  store.string() +
                  "» (Brelvo). Οι τελευταίες εργασίες του ταμείου γράφονται στο αρχείο μόλις τελειώσει η αντιγραφή, "
                  "και τότε το ταμείο κλείνει μόνο του.\r"
                  "Μην κλείσετε τον υπολογιστή ως τότε. Αν η αντιγραφή δεν τελειώνει, ζητήστε από τον χρήστη του "
                  "Brelvo να την ολοκληρώσει ή να κλείσει το Brelvo.");
    EXPECT_EQ(notes.back().second, "") << "the note stayed after the wait";
    EXPECT_GE(closed, 2400ms) << "the close did not wait for the copy";
    EXPECT_LT(closed, 3500ms);
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(fs::exists(store.string() + suffix)) << suffix << " left beside the store";
    EXPECT_EQ(documentsOfTheFileAlone(store, folder().parent_path() / "alone.mdb"), before + 20);
}

// The owner's till started while the bookkeeper's copy holds the fold back, once another till of
// the owner sold during the copy and was then left idle, closed (its close waiting for the copy)
// or killed: it opens the store as the program's start does and sells within a few seconds, the
// copy held all along (a start takes under a second; the margin is for a loaded machine). Closed
// during the copy, it waits for it. With every till closed, the store's file alone holds every
// sale and nothing is left beside it.
TEST_F(NewCompanyTest, ATillStartedDuringAnotherAccountsCopySellsAtOnce)
{
    enum class Other { Idle, Closed, Killed };
    const struct {
        const char* what;
        Other other;
    } cases[] = {
        {"another till idle after selling during the copy", Other::Idle},
        {"another till closed after selling during the copy", Other::Closed},
        {"another till killed after selling during the copy", Other::Killed},
    };
    using Clock = std::chrono::steady_clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        ASSERT_TRUE(settings::save("Zentara", "Stoixeia", "Kvdikos", "0001")); // the store a till's start opens
        makeOwners(store, install.settingsDir(), 0777);
        const int64_t before = documents(store);
        HeldCopy brelvo(store, folder());
        const char first = readSign(brelvo.from, 30s);
        if (first == 's')
            GTEST_SKIP() << "the test may not become another user";
        ASSERT_EQ(first, 'c');
        const std::string copied = readFile(store);

        long otherSold = 0;
        OwnersTill other(kAnotherUser, store, c.other == Other::Idle ? "once" : nullptr);
        ASSERT_TRUE(other.sold(10s)) << "the other till sold nothing during the copy";
        if (c.other == Other::Closed) {
            ::kill(other.process.pid, SIGTERM); // its close begins at once, and waits for the copy
        } else if (c.other == Other::Killed) {
            ::kill(other.process.pid, SIGKILL);
            EXPECT_EQ(other.process.end(), 128 + SIGKILL);
            otherSold = documents(store) - before;
        }
        std::this_thread::sleep_for(300ms);
        ASSERT_GT(logBeside(store), 0u) << "the copy held nothing back";

        const Clock::time_point starting = Clock::now();
        OwnersTill till(kAnotherUser, store, "start");
        const bool sold = till.sold(5s);
        std::cout << "the till started during the copy sold "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - starting).count()
                  << " ms after its start\n";
        ASSERT_TRUE(sold) << "the till started during the copy did not sell; it said: " << till.warned;
        EXPECT_EQ(readFile(store), copied) << "the file changed under the copy";

        // Closed during the copy, it waits for it, however long.
        ::kill(till.process.pid, SIGTERM);
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(::waitpid(till.process.pid, nullptr, WNOHANG), 0) << "the till's close did not wait for the copy";
        brelvo.goOn();
        EXPECT_EQ(readSign(brelvo.from, 30s), 'd');
        EXPECT_EQ(brelvo.end(), 0);

        long tillSold = 0;
        EXPECT_EQ(till.ended(tillSold), "");
        if (c.other == Other::Idle) {
            EXPECT_EQ(other.stop(otherSold), "");
        } else if (c.other == Other::Closed) {
            EXPECT_EQ(other.ended(otherSold), "");
        }
        EXPECT_GT(otherSold, 0);
        EXPECT_GT(tillSold, 0);
        for (const char* suffix : {"-wal", "-shm"})
            EXPECT_FALSE(fs::exists(store.string() + suffix)) << suffix << " left beside the store";
        EXPECT_EQ(documentsOfTheFileAlone(store, folder().parent_path() / "alone.mdb"), before + otherSold + tillSold);

        fs::remove_all(folder());
        fs::create_directories(folder());
    }
}

// The owner's till of LeavingTill.cpp: started as the program starts, on the store the settings
// name, with `platform` and `display` as its screen; told on its input what to do.
struct LeavingTill {
    AccountProcess process;
    std::string said; // every line it said but the one waited for last

    LeavingTill(unsigned uid, const fs::path& store, const std::string& other, const char* platform,
                const std::string& display)
            : process(uid, [&](int say, int hear) {
                  ::dup2(hear, 0);
                  ::dup2(say, 1);
                  ::dup2(say, 2);
                  ::setenv("QT_QPA_PLATFORM", platform, 1);
                  if (!display.empty())
                      ::setenv("DISPLAY", display.c_str(), 1);
                  ::execl(LEAVING_TILL, LEAVING_TILL, store.c_str(), other.c_str(), static_cast<char*>(nullptr));
                  ::_exit(4);
              })
    {}
    // Whether it said `line` within `wait`.
    bool says(const std::string& line, std::chrono::milliseconds wait)
    {
        return awaitLine(process.from, line, wait, said);
    }
    void tell(char what) const { (void)!::write(process.to, &what, 1); }
    bool running() const { return ::waitpid(process.pid, nullptr, WNOHANG) == 0; }
};

// A private X server (Xvfb) on a display it chose itself, which any user may use. A server that
// does not come up within 30 s (a loaded machine) is started once more; what the last one said is
// kept for the failure's message.
struct PrivateScreen {
    pid_t pid = -1;
    std::string display;
    std::string said;

    PrivateScreen()
    {
        for (int start = 0; start < 2 && display.empty(); ++start) {
            kill();
            int told[2];
            if (::pipe(told) != 0)
                return;
            const std::string log = fs::temp_directory_path() / ("kiostra-xvfb-" + std::to_string(::getpid()));
            pid = ::fork();
            if (pid == 0) {
                ::close(told[0]);
                const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(out, 1);
                ::dup2(out, 2);
                const std::string fd = std::to_string(told[1]);
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-ac", "-screen", "0",
                         "640x480x24", static_cast<char*>(nullptr));
                ::_exit(4);
            }
            ::close(told[1]);
            for (char sign; (sign = readSign(told[0], 30s)) != 0 && sign != '\n';)
                display += sign;
            ::close(told[0]);
            said = readFile(log);
            fs::remove(log);
        }
        if (!display.empty())
            display = ":" + display;
    }
    ~PrivateScreen() { kill(); }
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The owner's till sells 40 documents during the bookkeeper's held copy and then leaves the store:
// it switches to another store and stays open there, or switches and ends there, gets SIGTERM or
// SIGHUP, loses its X server, or is closed by its menu and gets SIGTERM while its close waits. Its
// end waits for the copy. Once the copy has ended, the store's file alone holds every sale within a
// few seconds (about one; the margin is for a loaded machine) with the till open on the other
// store, and by the end of a till that ended, which waits for it; with every till gone nothing is left beside the store, and the file renamed, with the
// owner's earlier backup put under the name, holds every sale.
TEST_F(NewCompanyTest, HoweverATillLeavesTheStoreDuringAnotherAccountsCopyItsFileAloneHoldsEverySale)
{
    enum class Way { Switch, SwitchAndEnd, Term, Hangup, LostScreen, MenuThenTerm };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"a store switch, the till staying open on the other store", Way::Switch},
        {"a store switch, the till then ended by its menu", Way::SwitchAndEnd},
        {"SIGTERM (a shutdown)", Way::Term},
        {"SIGHUP (a logout)", Way::Hangup},
        {"its X server killed", Way::LostScreen},
        {"closed by its menu, SIGTERM while its close waits", Way::MenuThenTerm},
    };
    using Clock = std::chrono::steady_clock;
    const fs::path aside = folder().parent_path() / "aside";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PrivateScreen> screen;
        if (c.way == Way::LostScreen) {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
                if (qgetenv("KIOSTRA_SKIP_MISSING_TOOLS") == "1") {
                    std::cout << "skipped: Xvfb is not installed (KIOSTRA_SKIP_MISSING_TOOLS=1)\n";
                    continue;
                }
                FAIL() << "Xvfb is not installed: scripts/deps.sh installs it";
            }
            screen.emplace();
            ASSERT_FALSE(screen->display.empty()) << "the X server took no display; it said:\n" << screen->said;
        }
        fs::create_directories(aside);
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        const fs::path other = makeStore("0004", "ΑΛΛΟ ΚΑΤΑΣΤΗΜΑ");
        fillStore(other);
        ASSERT_TRUE(settings::save("Zentara", "Stoixeia", "Kvdikos", "0001")); // the store a till's start opens
        makeOwners(store, install.settingsDir(), 0777);
        EXPECT_EQ(::chown(other.c_str(), kAnotherUser, kAnotherUser), 0);
        fs::copy_file(store, aside / "backup.mdb", fs::copy_options::overwrite_existing); // every till closed
        const int64_t sold = documents(store) + 40;

        HeldCopy brelvo(store, folder());
        const char first = readSign(brelvo.from, 30s);
        if (first == 's')
            GTEST_SKIP() << "the test may not become another user";
        ASSERT_EQ(first, 'c');

        LeavingTill till(kAnotherUser, store, other.filename().string(), screen ? "xcb" : "offscreen",
                         screen ? screen->display : "");
        ASSERT_TRUE(till.says("ready", 20s)) << "the till did not sell during the copy; it said: " << till.said;
        ASSERT_GT(logBeside(store), 0u) << "the copy held nothing back";
        switch (c.way) {
        case Way::Switch:
        case Way::SwitchAndEnd:
            till.tell('s');
            ASSERT_TRUE(till.says("switched", 10s)) << "the switch made the till wait; it said: " << till.said;
            if (c.way == Way::SwitchAndEnd)
                till.tell('e');
            break;
        case Way::Term: ::kill(till.process.pid, SIGTERM); break;
        case Way::Hangup: ::kill(till.process.pid, SIGHUP); break;
        case Way::LostScreen: screen->kill(); break;
        case Way::MenuThenTerm:
            till.tell('e');
            std::this_thread::sleep_for(500ms);
            ::kill(till.process.pid, SIGTERM);
            break;
        }
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(till.running()) << "the till did not wait for the copy; it said: " << till.said;

        const Clock::time_point copyEnds = Clock::now();
        brelvo.goOn();
        EXPECT_EQ(readSign(brelvo.from, 30s), 'd');
        EXPECT_EQ(brelvo.end(), 0);
        if (c.way != Way::Switch) {
            const bool ended = c.way == Way::LostScreen || till.says("ended", 10s);
            const int code = till.process.end();
            if (c.way == Way::LostScreen)
                till.said += readAll(till.process.from);
            std::cout << "the till ended "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - copyEnds).count()
                      << " ms after the copy was let go on\n";
            EXPECT_TRUE(ended) << "it said: " << till.said;
            if (c.way != Way::LostScreen) {
                EXPECT_EQ(code, 0) << till.said;
            } else { // ended by Qt, as the display went away, its end run from exit() reading no freed memory
                EXPECT_NE(till.said.find("X11 connection broke"), std::string::npos) << till.said;
                EXPECT_EQ(till.said.find("ERROR: AddressSanitizer"), std::string::npos) << till.said;
                EXPECT_EQ(till.said.find("runtime error:"), std::string::npos) << till.said;
            }
        }
        // The fold is done once the log is gone or empty; the file alone is looked at only then.
        // A till that ended folded before its end, which waited for it: its log is gone now,
        // however slowly a loaded machine ran it. One that stays open folds from its event loop,
        // at its retry's pace.
        if (c.way == Way::Switch) {
            while (logBeside(store) > 0 && Clock::now() - copyEnds < 5s)
                std::this_thread::sleep_for(20ms);
            const auto folded = Clock::now() - copyEnds;
            std::cout << "the store's file held the sales "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(folded).count()
                      << " ms after the copy was let go on\n";
            EXPECT_LT(folded, 3s);
        } else {
            EXPECT_EQ(logBeside(store), 0u) << "the till ended before its writes were in the file";
        }
        EXPECT_EQ(documentsOfTheFileAlone(store, aside / "alone.mdb"), sold);
        if (c.way == Way::Switch) {
            till.tell('e');
            EXPECT_TRUE(till.says("ended", 10s)) << till.said;
            EXPECT_EQ(till.process.end(), 0) << till.said;
        }
        for (const char* suffix : {"-wal", "-shm"})
            EXPECT_FALSE(fs::exists(store.string() + suffix)) << suffix << " left beside the store";

        // Every till gone: the owner renames the file and puts the earlier backup under the name.
        const fs::path renamed = folder() / "0003.mdb";
        fs::rename(store, renamed);
        fs::copy_file(aside / "backup.mdb", store);
        Database::open(store).reset(); // a till opens it
        EXPECT_EQ(integrityOf(renamed), "ok");
        EXPECT_EQ(documents(renamed), sold);
        EXPECT_EQ(integrityOf(store), "ok");
        EXPECT_EQ(documents(store), sold - 40);

        fs::remove_all(folder());
        fs::create_directories(folder());
        fs::remove_all(aside);
    }
}

// Where the system refuses the lock a look of another account needs (a file system without open
// file description locks), Brelvo's copy of a store a till holds is refused at once, with the
// cause and what to do; one no till holds is copied. Neither makes anything beside the store.
TEST_F(NewCompanyTest, AnotherAccountsCopyWhereTheSystemRefusesItsLockMakesNothingBesideTheStore)
{
    for (const bool tillOpen : {true, false}) {
        SCOPED_TRACE(tillOpen ? "a till open on the store" : "every till closed");
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        makeOwners(store, install.settingsDir(), 0777);
        std::unique_ptr<Database> till;
        if (tillOpen) {
            till = Database::open(store);
            StoreBuilder(*till).sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
        }
        const auto beside = [&] {
            std::string found;
            for (const auto& entry : fs::directory_iterator(folder())) {
                const std::string name = entry.path().filename().string();
                struct stat st {};
                if (name.rfind("0001.mdb", 0) == 0 && ::lstat(entry.path().c_str(), &st) == 0)
                    found += name + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_ino) + "\n";
            }
            return found;
        };
        const std::string was = beside();

        AccountProcess brelvo(kNobody, [&](int say, int) {
            storefile::foldByteLock() = [](int fd, int command, struct flock* byte) {
                if (command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_OFD_GETLK) {
                    errno = EINVAL;
                    return -1;
                }
                return ::fcntl(fd, command, byte);
            };
            const auto start = std::chrono::steady_clock::now();
            std::string told = "made";
            try {
                newcompany::createCompany({store, folder(), "0002", "ΧΡΗΣΗ 2026"}, {});
            } catch (const std::exception& e) {
                told = e.what();
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            const std::string said = std::to_string(ms.count()) + "\n" + told;
            (void)!::write(say, said.data(), said.size());
        });
        EXPECT_EQ(brelvo.end(), 0);
        const std::string said = readAll(brelvo.from);
        if (said == "s")
            GTEST_SKIP() << "the test may not become another user";
        const size_t line = said.find('\n');
        ASSERT_NE(line, std::string::npos) << said;
        if (tillOpen) {
            EXPECT_EQ(said.substr(line + 1),
                      "Το αρχείο της βάσης εργασίας «" + store.string() +
                          "» δεν μπορεί να αντιγραφεί όσο είναι ανοιχτά τα ταμεία του: το σύστημα αρχείων όπου "
                          "βρίσκεται δεν το επιτρέπει.\r"
                          "Κλείστε τα ταμεία του καταστήματος και αντιγράψτε το ξανά.");
            EXPECT_LT(std::stol(said.substr(0, line)), 1000) << "not refused at once";
        } else {
            EXPECT_EQ(said.substr(line + 1), "made");
            EXPECT_TRUE(fs::exists(folder() / "0002.mdb"));
        }
        EXPECT_EQ(beside(), was) << "the copy made or changed a file beside the store";
        till.reset();
        fs::remove_all(folder());
        fs::create_directories(folder());
    }
}

} // namespace
} // namespace kiostra::test
