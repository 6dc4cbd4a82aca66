/*
 * Exercises the environment functions against real files, locks and processes, using a fresh
 * TempInstall wherever a test needs folders. Environment variables and the free-space override
 * belong to the whole process, so the order of steps inside a test matters. The companion tests
 * write small shell scripts and follow them from the checks before starting, through recognition
 * by process id and name, to closing.
 */
#include "platform/Environment.h"
#include "platform/Wait.h"
#include "tests/support/TempInstall.h"

#include <QLockFile>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kiostra;

TEST(Environment, FoldersComeFromTheOverrides)
{
    test::TempInstall install;
    EXPECT_EQ(env::programDir(), install.programDir());
    EXPECT_EQ(env::settingsDir(), install.settingsDir());

    // A settings folder that does not exist yet is created.
    const auto nested = install.root() / "a" / "b";
    // settingsDir has to look at the variable again on this call; a result kept from the first
    // call would still name the install's folder. Two levels are missing here, so parents must be
    // created too.
    setenv("KIOSTRA_SETTINGS_DIR", nested.c_str(), 1);
    EXPECT_EQ(env::settingsDir(), nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST(Environment, FreeBytesAndFileSystems)
{
    test::TempInstall install;
    EXPECT_GT(env::freeBytes(install.programDir()), 0u);
    EXPECT_GT(env::freeBytes(install.programDir() / "not" / "yet"), 0u); // nearest existing folder
    env::setFreeBytesOverride([](const std::filesystem::path&) { return uintmax_t(4096); });
    EXPECT_EQ(env::freeBytes(install.programDir()), 4096u);
    // The override outlives the call that set it; left in place it would feed 4096 to later
    // callers in this process.
    env::setFreeBytesOverride(nullptr);
    EXPECT_NE(env::freeBytes(install.programDir()), 4096u);

    EXPECT_TRUE(env::sameFileSystem(install.programDir(), install.settingsDir()));
    EXPECT_FALSE(env::sameFileSystem(install.programDir(), "/proc"));
}

TEST(Environment, SecondInstanceDoesNotGetTheLock)
{
    test::TempInstall install;
    {
        env::InstanceLock first("Kiostra");
        ASSERT_TRUE(first.acquired());
        // Both objects live in one process, so the lock must hold even against its own process.
        // The closing brace below releases it before the next attempt.
        env::InstanceLock second("Kiostra");
        EXPECT_FALSE(second.acquired());
        env::InstanceLock other("Brelvo");
        EXPECT_TRUE(other.acquired());
    }
    env::InstanceLock again("Kiostra");
    EXPECT_TRUE(again.acquired());
}

TEST(Environment, LockOfADeadInstanceIsTakenOver)
{
    test::TempInstall install;
    const QString path = QString::fromStdString((install.settingsDir() / "Kiostra.lock").string());
    // A child takes the lock and dies without releasing it, as a crashed instance would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        // _exit skips the QLockFile destructor, which would remove the lock file. The exit code
        // tells the parent whether the lock was really taken.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Reaping the child matters: until then it remains a zombie whose process id still exists, and
    // the owner of the lock could pass for alive.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(path.toStdString()));

    env::InstanceLock lock("Kiostra");
    EXPECT_TRUE(lock.acquired());
}

TEST(Environment, WorkAreaWithTheOffscreenScreen)
{
    const env::WorkArea a = env::workArea();
    EXPECT_GT(a.right - a.left, 0);
    EXPECT_GT(a.bottom - a.top, 0);
    EXPECT_GE(env::screenHeight(), a.bottom - a.top);
    env::requestDisplayMode(1024, 768); // only logged
}

namespace {

std::filesystem::path writeCompanion(const std::filesystem::path& dir, const std::string& name, mode_t mode)
{
    const auto file = dir / name;
    {
        std::ofstream out(file);
        out << "#!/bin/sh\nsleep 30\n";
    }
    // chmod sets the mode exactly, whereas a mode given at creation is reduced by the umask, which
    // could strip the write bits the tests depend on.
    chmod(file.c_str(), mode);
    return file;
}

// Splits the stat line at blanks into id, name and state, which holds only for process names
// without blanks. If there is no stat file, the first read fails and the process counts as gone.
bool processGone(int64_t pid)
{
    // Not our child (started detached): it is gone or a zombie awaiting its new parent.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, comm, state;
    if (!(stat >> pidText >> comm >> state))
        return true;
    return state == "Z" || state == "X";
}

} // namespace

TEST(Environment, CompanionMustBeATrustedFileOfTheProgramFolder)
{
    test::TempInstall install;
    const auto dir = install.programDir();
    writeCompanion(dir, "world.sh", 0757);
    writeCompanion(dir, "group.sh", 0775);
    writeCompanion(install.root(), "outside.sh", 0755);
    std::filesystem::create_symlink(install.root() / "outside.sh", dir / "link.sh");
    std::filesystem::create_directory(dir / "folder.sh");

    // outside.sh has mode 0755, so its place and not its mode must rule it out, whether reached by
    // the link or by "..". The empty name and "." lead to the folder itself. A refusal is reported
    // as 0.
    for (const char* name : {"world.sh", "group.sh", "link.sh", "folder.sh", "missing.sh", "../outside.sh", "", "."})
        EXPECT_EQ(env::startCompanion(name), 0) << name;
}

TEST(Environment, CompanionIsStartedCheckedAndClosed)
{
    test::TempInstall install;
    writeCompanion(install.programDir(), "kelvadi.sh", 0755);
    writeCompanion(install.programDir(), "morvani.sh", 0755);

    const int64_t pid = env::startCompanion("kelvadi.sh");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitUntil([&] { return env::isCompanionProcess(pid, "kelvadi.sh"); }, 2000));
    EXPECT_FALSE(env::isCompanionProcess(pid, "morvani.sh"));
    EXPECT_FALSE(env::isCompanionProcess(getpid(), "kelvadi.sh"));
    EXPECT_FALSE(env::isCompanionProcess(0, "kelvadi.sh"));

    // A recorded id that now belongs to another process is left alone.
    EXPECT_FALSE(env::closeCompanion(getpid(), "kelvadi.sh"));
    EXPECT_FALSE(env::closeCompanion(pid, "morvani.sh"));
    // Returning false is not enough: the two refused calls must also have left the script running.
    EXPECT_FALSE(processGone(pid));

    EXPECT_TRUE(env::closeCompanion(pid, "kelvadi.sh"));
    // The end of the process is polled, since a successful close need not mean that it has already
    // gone.
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 3000));
    EXPECT_FALSE(env::isCompanionProcess(pid, "kelvadi.sh"));
}
