// scripts/deps.sh while another installation (or a desktop's automatic update) holds the package
// manager's lock: it waits, says so once, and installs once the lock is let go; held past its
// bound, it fails saying why. The script runs as it is, on a stand-in lock file held with flock,
// with stand-ins of dpkg-query (every package missing) and of apt-get, which refuses as the real
// one does while the lock is held and otherwise writes down what it was asked.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void write(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

std::string read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class PackageLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        fs::create_directory(root_ / "tools");
        write(lock_, "");
        write(root_ / "tools/dpkg-query", "#!/bin/sh\nexit 1\n");
        write(root_ / "tools/sudo", "#!/bin/sh\nexec \"$@\"\n");
        write(root_ / "tools/apt-get",
              "#!/bin/sh\n"
              "if ! flock -n \"" +
                  lock_.string() +
                  "\" true; then\n"
                  "  echo 'E: Could not get lock " +
                  lock_.string() +
                  ". It is held by another process' >&2\n"
                  "  exit 100\n"
                  "fi\n"
                  "echo \"$*\" >>\"" +
                  (root_ / "apt.log").string() + "\"\n");
    }

    // Holds the lock for `seconds`, as another installation would; returns once it is held.
    void holdTheLock(int seconds)
    {
        holder_.start(
            "flock",
            {QString::fromStdString(lock_.string()), "-c",
             "touch '" + QString::fromStdString((root_ / "held").string()) + "'; sleep " + QString::number(seconds)});
        ASSERT_TRUE(holder_.waitForStarted(10000));
        const auto end = Clock::now() + 10s;
        while (!fs::exists(root_ / "held") && Clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(root_ / "held")) << "the lock was never taken";
    }

    void startTheSetUp(const QString& boundSeconds, const fs::path& lock = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH",
                           QString::fromStdString((root_ / "tools").string()) + ":" + environment.value("PATH"));
        environment.insert("KIOSTRA_PACKAGE_LOCKS", QString::fromStdString((lock.empty() ? lock_ : lock).string()));
        if (!boundSeconds.isEmpty())
            environment.insert("KIOSTRA_PACKAGE_LOCK_WAIT", boundSeconds);
        setUp_.setProcessEnvironment(environment);
        setUp_.setProcessChannelMode(QProcess::MergedChannels);
        setUp_.start("bash", {QString::fromUtf8(KIOSTRA_SOURCE_DIR "/scripts/deps.sh")});
        ASSERT_TRUE(setUp_.waitForStarted(10000));
    }

    std::string said() { return said_ += setUp_.readAll().toStdString(); }
    std::string asked() const { return read(root_ / "apt.log"); }

    void TearDown() override
    {
        for (QProcess* p : {&setUp_, &holder_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QTemporaryDir folder_;
    fs::path root_ = folder_.path().toStdString();
    fs::path lock_ = root_ / "lock-frontend";
    QProcess holder_, setUp_;
    std::string said_;
};

// Held for 20 s: the set-up says once that it waits, asks apt nothing meanwhile, and installs once
// the lock is let go.
TEST_F(PackageLock, TheSetUpWaitsForTheLockAndGoesOn)
{
    holdTheLock(20);
    const auto held = Clock::now();
    startTheSetUp({});
    ASSERT_FALSE(setUp_.waitForFinished(10000)) << "the set-up did not wait; it said:\n" << said();
    EXPECT_EQ(asked(), "") << "apt was run while the lock was held";
    ASSERT_TRUE(holder_.waitForFinished(30000));
    const auto letGo = Clock::now();
    ASSERT_TRUE(setUp_.waitForFinished(30000)) << said();
    EXPECT_EQ(setUp_.exitCode(), 0) << said();
    EXPECT_LT(Clock::now() - letGo, 10s) << "the set-up went on long after the lock was let go";
    EXPECT_GE(letGo - held, 19s);
    EXPECT_EQ(occurrences(said(), "waiting for it to finish"), 1u) << said();
    const std::string apt = asked();
    EXPECT_NE(apt.find("update"), std::string::npos) << apt;
    EXPECT_NE(apt.find("install -y -qq --no-install-recommends build-essential"), std::string::npos) << apt;
    EXPECT_NE(apt.find("DPkg::Lock::Timeout="), std::string::npos) << apt;
}

// Held past the bound: the set-up fails saying that the package manager was not let go, and asks
// apt nothing.
TEST_F(PackageLock, ALockNeverLetGoFailsTheSetUpSayingWhy)
{
    holdTheLock(30);
    const auto started = Clock::now();
    startTheSetUp("3");
    ASSERT_TRUE(setUp_.waitForFinished(20000)) << said();
    EXPECT_LT(Clock::now() - started, 15s);
    EXPECT_NE(setUp_.exitCode(), 0) << said();
    EXPECT_NE(said().find("was not let go within 3 seconds"), std::string::npos) << said();
    EXPECT_EQ(asked(), "");
}

// A bound that is no whole number of seconds is refused at once, saying so, while the lock is
// held: never a wait without end, and apt is asked nothing.
TEST_F(PackageLock, ABoundThatIsNoNumberIsRefusedAtOnce)
{
    holdTheLock(60);
    for (const char* bound : {"5s", "ten", "-3", "1.5"}) {
        SCOPED_TRACE(bound);
        said_.clear();
        startTheSetUp(bound);
        ASSERT_TRUE(setUp_.waitForFinished(10000)) << "the set-up went on waiting; it said:\n" << said();
        EXPECT_NE(setUp_.exitCode(), 0) << said();
        EXPECT_NE(said().find("must be a whole number of seconds, not \"" + std::string(bound) + "\""),
                  std::string::npos)
            << said();
        EXPECT_EQ(said().find("integer expression expected"), std::string::npos) << said();
        EXPECT_EQ(asked(), "");
    }
}

// A lock file that is there but cannot be examined (here a loop of links, which no user can
// follow) may be held for all the set-up can tell: it stops, naming the file and why, and never
// runs apt past it.
TEST_F(PackageLock, ALockFileThatCannotBeExaminedStopsTheSetUpSayingWhy)
{
    const fs::path loop = root_ / "lock-loop";
    fs::create_symlink(loop, loop);
    startTheSetUp("3", loop);
    ASSERT_TRUE(setUp_.waitForFinished(20000)) << said();
    EXPECT_NE(setUp_.exitCode(), 0) << said();
    EXPECT_NE(said().find("lock file " + loop.string() + " cannot be examined"), std::string::npos) << said();
    EXPECT_EQ(asked(), "") << "apt was run past a lock file it could not examine";
}

} // namespace
} // namespace kiostra::test
