// A new period made by an account that may read the store and not write it (a bookkeeper's),
// while the owner's tills sell on it: each account in processes of its own, as on a shop's
// machine with two logins.
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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
// refused one ends it with its reason.
struct OwnersTill {
    AccountProcess process;

    OwnersTill(unsigned uid, const fs::path& store)
            : process(uid, [&](int say, int) {
                  ::dup2(say, 1);
                  ::dup2(say, 2);
                  ::execl(SELLING_TILL, SELLING_TILL, store.c_str(), static_cast<char*>(nullptr));
                  ::_exit(4);
              })
    {}
    // Whether its first sale was stored within `wait`.
    bool sold(std::chrono::milliseconds wait) { return readSign(process.from, wait) == 'r'; }
    // Stops it: how many it sold, or what refused it.
    std::string stop(long& issued)
    {
        ::kill(process.pid, SIGTERM);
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
        Database::open(store)->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1000000"); // to sell for ever
        shareFolder(folder(), c.folderMode);
        shareFolder(install.settingsDir(), 0777); // the till's settings, which the store's builder wrote
        ASSERT_EQ(::chown(store.c_str(), kAnotherUser, kAnotherUser), 0);
        ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
        const int64_t before = documents(store);

        // The bookkeeper's Brelvo, held inside its copy until told to go on.
        AccountProcess brelvo(kNobody, [&](int say, int hear) {
            try {
                bool held = false;
                newcompany::createCompany({store, folder(), "0002", "ΧΡΗΣΗ 2026"}, [&](const newcompany::Progress& p) {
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
        });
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
                (void)!::write(brelvo.to, "g", 1);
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

} // namespace
} // namespace kiostra::test
