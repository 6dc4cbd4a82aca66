/*
 * Finds the program and settings folders, measures free space, holds the one-instance lock, and
 * starts, recognises and ends companion programs. The two folder functions work out their answer
 * anew on each call, and the lock and the companion functions build their paths on them. Failed
 * system calls in the free-space and companion functions come back as plain values: 0 bytes, pid 0
 * or false. The injected free-space function is state shared by the whole process, guarded by
 * g_freeMutex.
 */
#include "platform/Environment.h"

#include "platform/ProcessHook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtDebug>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kiostra::env {

namespace {

std::filesystem::path fromEnv(const char* name)
{
    // A variable that is set but empty counts as unset, so the caller goes on to its next choice.
    const char* v = std::getenv(name);
    return (v && *v) ? std::filesystem::path(v) : std::filesystem::path();
}

} // namespace

std::filesystem::path programDir()
{
    if (auto p = fromEnv("KIOSTRA_PROGRAM_DIR"); !p.empty())
        return p;
    // applicationDirPath() needs the application object, so a call made before that exists reads
    // the /proc link instead.
    if (QCoreApplication::instance())
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path settingsDir()
{
    std::filesystem::path dir = fromEnv("KIOSTRA_SETTINGS_DIR");
    if (dir.empty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Without a config location from Qt the base is $HOME/.config, or ./.config when HOME is
        // unset. The subfolder is added to this base, but not to a folder named by the environment
        // variable.
        dir = base.isEmpty() ? std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : ".") / ".config"
                             : std::filesystem::path(base.toStdString());
        dir /= "Kiostra";
    }
    std::error_code ec;
    // A failure to create the folder is not reported here: the path is returned all the same.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

namespace {

std::mutex g_freeMutex;
ProcessHook<std::function<uintmax_t(const std::filesystem::path&)>> g_freeOverride;

// The nearest existing folder at or above `p`, so that a path still to be created has a
// file system.
std::filesystem::path existingAncestor(std::filesystem::path p)
{
    std::error_code ec;
    p = std::filesystem::absolute(p, ec);
    // With /data present and /data/new/x.db not, the walk passes /data/new and stops at /data. The
    // root is its own parent, which ends the loop.
    while (!p.empty() && !std::filesystem::exists(p, ec)) {
        const auto parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    return p;
}

// The companion's file when it may be started: a plain name of a regular file (not a link)
// in the program folder that neither the group nor others can write.
std::filesystem::path trustedCompanion(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
        return {};
    const std::filesystem::path file = programDir() / fileName;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails S_ISREG even when its target is a
    // regular file.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return {};
    return file;
}

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    // equivalent() compares the files, not the spelling of the paths. An error, such as both files
    // missing, counts as different.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

uintmax_t freeBytes(const std::filesystem::path& where)
{
    {
        std::lock_guard lock(g_freeMutex);
        // The injected function runs with the mutex held, so it must not call freeBytes or
        // setFreeBytesOverride: std::mutex is not recursive.
        if (*g_freeOverride)
            return (*g_freeOverride)(where);
    }
    std::error_code ec;
    const auto info = std::filesystem::space(existingAncestor(where), ec);
    // An error reads as a full disk (0), so a caller cannot tell the two apart.
    return ec ? 0 : info.available;
}

void setFreeBytesOverride(std::function<uintmax_t(const std::filesystem::path&)> f)
{
    std::lock_guard lock(g_freeMutex);
    *g_freeOverride = std::move(f);
}

struct InstanceLock::Impl {
    explicit Impl(const QString& path) : file(path) {}
    QLockFile file;
    bool held = false;
};

InstanceLock::InstanceLock(const std::string& name)
{
    const std::filesystem::path path = settingsDir() / (name + ".lock");
    d = std::make_unique<Impl>(QString::fromStdString(path.string()));
    // Never stale by age (an instance may run for weeks); a lock left by a process that has
    // died is taken over.
    d->file.setStaleLockTime(0);
    // The zero timeout makes a second instance fail at once instead of waiting; the result is kept
    // for acquired() and the destructor.
    d->held = d->file.tryLock(0);
}

InstanceLock::~InstanceLock()
{
    if (d && d->held)
        d->file.unlock();
}

bool InstanceLock::acquired() const
{
    return d && d->held;
}

WorkArea workArea()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            // The right and bottom edges lie one past the last pixel: left 0 and width 1920 give
            // 1920, where QRect::right() would give 1919.
            return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        }
    }
    return {0, 0, 1024, 768};
}

int screenHeight()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry().height();
    return 768;
}

int64_t startCompanion(const std::string& fileName)
{
    const std::filesystem::path file = trustedCompanion(fileName);
    if (file.empty()) {
        qWarning().noquote() << "companion not started:" << QString::fromStdString(fileName);
        return 0;
    }
    qint64 pid = 0;
    const bool ok = QProcess::startDetached(QString::fromStdString(file.string()), QStringList(),
                                            QString::fromStdString(programDir().string()), &pid);
    return ok ? static_cast<int64_t>(pid) : 0;
}

bool isCompanionProcess(int64_t pid, const std::string& fileName)
{
    if (pid <= 0 || fileName.empty() || fileName.find('/') != std::string::npos)
        return false;
    const std::filesystem::path file = programDir() / fileName;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    // The link can be read only for a live process this user may inspect; the pid alone proves
    // nothing, since the system reuses numbers.
    const auto exe = std::filesystem::read_symlink(proc / "exe", ec);
    if (!ec && samePath(exe, file))
        return true;
    if (ec)
        return false; // gone, a zombie, or not ours to inspect
    // A script runs under its interpreter: then the file is the interpreter's first argument.
    std::ifstream in(proc / "cmdline", std::ios::binary);
    const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end0 = cmd.find('\0');
    if (end0 == std::string::npos)
        return false;
    const auto end1 = cmd.find('\0', end0 + 1);
    // Arguments in cmdline end with a null byte. For "/bin/sh", null, "/opt/k/helper", null, end0
    // is 7 and end1 is 21, so 13 characters are taken from position 8.
    const std::string arg1 = cmd.substr(end0 + 1, end1 == std::string::npos ? std::string::npos : end1 - end0 - 1);
    // A relative argument would be resolved against this process's working folder, not the
    // other's, so it is refused.
    return std::filesystem::path(arg1).is_absolute() && samePath(arg1, file);
}

bool closeCompanion(int64_t pid, const std::string& fileName)
{
    if (!isCompanionProcess(pid, fileName))
        return false;
    // True means that the signal was sent, not that the process has ended.
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool sameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat sa {
    }, sb{};
    // Paths still to be created are judged by their nearest existing folder.
    if (::stat(existingAncestor(a).c_str(), &sa) != 0 || ::stat(existingAncestor(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

void requestDisplayMode(int width, int height)
{
    qInfo().noquote() << "display mode" << width << "x" << height << "requested; left as it is";
}

void pinNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace kiostra::env
