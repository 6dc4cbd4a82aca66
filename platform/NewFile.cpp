#include "platform/NewFile.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kiostra::newfile {

namespace fs = std::filesystem;

namespace {

std::system_error systemError(int err, const std::string& what)
{
    return std::system_error(err, std::generic_category(), what);
}

} // namespace

LockRefused::LockRefused(LockEntry entry, bool othersMustRemove, const fs::path& file)
        : std::system_error(entry == LockEntry::File ? EACCES : EINVAL, std::generic_category(),
                            "lock " + file.string() + ": not a plain file this user may open"),
          entry_(entry), othersMustRemove_(othersMustRemove)
{}

namespace {

LockEntry entryKind(mode_t mode)
{
    if (S_ISREG(mode))
        return LockEntry::File;
    if (S_ISFIFO(mode))
        return LockEntry::Fifo;
    if (S_ISDIR(mode))
        return LockEntry::Folder;
    if (S_ISLNK(mode))
        return LockEntry::Link;
    return LockEntry::Special;
}

LockRefused refusal(const fs::path& file, const struct stat& named)
{
    // Removing an entry takes a folder we may write; a sticky one lets only the entry's owner,
    // the folder's or the administrator remove it.
    const fs::path folder = file.parent_path();
    struct stat dir {};
    const uid_t me = ::geteuid();
    const bool removable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 &&
        ::stat(folder.c_str(), &dir) == 0 &&
        ((dir.st_mode & S_ISVTX) == 0 || named.st_uid == me || dir.st_uid == me || me == 0);
    return LockRefused(entryKind(named.st_mode), !removable, file);
}

// The descriptor of the lock's file, made (when `create`) readable and writable by every user
// of the folder; -1 when nothing stands under the name and `create` is false. Nothing is waited
// on: a FIFO under the name would hold an open for ever.
int openLockFile(const fs::path& file, bool create)
{
    // A plain file another user has just made is ours to open once its maker's fchmod is done;
    // a name that is there and gone again is looked at anew.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        // Another user of a shared folder may own the file: a descriptor for reading locks it too.
        int fd = ::open(file.c_str(), O_RDWR | kFlags | (create ? O_CREAT : 0), 0666);
        if (fd < 0 && errno == EACCES)
            fd = ::open(file.c_str(), O_RDONLY | kFlags);
        const int err = errno;
        struct stat named {};
        if (fd >= 0) {
            if (::fstat(fd, &named) != 0) {
                const int statErr = errno;
                ::close(fd);
                throw systemError(statErr, "look at " + file.string());
            }
            if (!S_ISREG(named.st_mode)) {
                ::close(fd);
                throw refusal(file, named);
            }
            // The umask of whoever made it must not shut the folder's other users out.
            if ((named.st_mode & 0666) != 0666)
                (void)::fchmod(fd, (named.st_mode & 07777) | 0666);
            return fd;
        }
        const bool late = std::chrono::steady_clock::now() > settled;
        if (::lstat(file.c_str(), &named) == 0) {
            if (!S_ISREG(named.st_mode))
                throw refusal(file, named);
            if (err != EACCES && err != EPERM)
                throw systemError(err, "open " + file.string());
            if (late)
                throw refusal(file, named);
        } else if (errno != ENOENT) {
            throw systemError(errno, "look at " + file.string());
        } else if (!create) {
            return -1;
        } else if (late && err != ENOENT) {
            throw systemError(err, "open " + file.string()); // the folder refuses a new file
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

CreationLock::CreationLock(const fs::path& folder) : file_(folder / kFileName)
{
    // Another creator holds the lock only while it looks at a few names and links one.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        fd_ = openLockFile(file_, true);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() > giveUp) {
                ::close(fd_);
                throw systemError(err == EWOULDBLOCK ? EBUSY : err, "lock " + file_.string());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The holder before removed the file as it let go: the lock is on a file that is no
        // longer the folder's, so it is taken again on the file under the name.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::lstat(file_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return;
        ::close(fd_);
    }
}

void CreationLock::check(const fs::path& folder)
{
    // flock() locks belong to the open file: closing this descriptor lets go of no lock.
    const int fd = openLockFile(folder / kFileName, false);
    if (fd >= 0)
        ::close(fd);
}

CreationLock::~CreationLock()
{
    // Removed before it is let go, so that the next holder never locks a file of no name.
    ::unlink(file_.c_str());
    ::close(fd_);
}

std::string thisComputer()
{
    std::string system;
    std::ifstream bootId("/proc/sys/kernel/random/boot_id");
    std::getline(bootId, system);
    std::error_code ec;
    const std::string space = fs::read_symlink("/proc/self/ns/pid", ec).string();
    // FNV-1a: the same on every build, so that two versions of the program agree.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : system + "/" + space) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[i] = "0123456789abcdef"[hash & 0xF];
    text[16] = 0;
    return text;
}

std::string makerTag()
{
    return thisComputer() + "-" + std::to_string(::getpid());
}

std::optional<pid_t> makerHere(std::string_view tag)
{
    const size_t dash = tag.find('-');
    if (dash != 16 || tag.substr(0, dash) != thisComputer())
        return std::nullopt;
    const std::string_view number = tag.substr(dash + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // A number past the system's highest, or past what any type holds, is no process's: it must
    // not be cut down to one that is.
    long long highest = 4194304; // the kernel's limit, when the setting cannot be read
    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    pidMax >> highest;
    long long pid = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), pid);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && (pid <= 0 || pid >= highest)))
        return pid_t(0);
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return pid_t(pid);
}

bool certainlyAbandoned(std::string_view tag, fs::file_time_type changed)
{
    if (fs::file_time_type::clock::now() - changed > kAbandonedAfter)
        return true;
    const std::optional<pid_t> pid = makerHere(tag);
    if (!pid)
        return false;
    return *pid == 0 || (::kill(*pid, 0) != 0 && errno == ESRCH);
}

std::vector<fs::path> entriesNamed(const fs::path& folder, const std::string& name)
{
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(name);
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (lower(it->path().filename().string()) == wanted)
            found.push_back(it->path());
    if (ec)
        throw fs::filesystem_error("list", folder, ec);
    return found;
}

} // namespace kiostra::newfile
