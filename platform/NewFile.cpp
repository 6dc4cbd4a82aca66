#include "platform/NewFile.h"

#include "platform/ProcessHook.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <regex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kiostra::newfile {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Another creator holds the lock only while it looks at a few names and links one.
constexpr auto kHeldAtMost = std::chrono::seconds(30);

// A file an earlier version of the program has just made under the lock's name is shut to the
// others until its maker's fchmod, and one of ours has a second name while a file system that
// cannot rename without replacing links it: both last no longer than this.
constexpr auto kSettling = std::chrono::milliseconds(200);

// The name a creator makes the lock's file under before giving it the lock's name:
// ".kiostra-creation.lock-<computer>-<pid>-<random>" (the maker is the first group).
const std::regex kMakingName(R"(\.kiostra-creation\.lock-([0-9a-f]{16}-\d+)-[a-z0-9]{6})");

std::system_error systemError(int err, const std::string& what)
{
    return std::system_error(err, std::generic_category(), what);
}

std::system_error busy(const fs::path& file)
{
    return systemError(EBUSY, "lock " + file.string());
}

} // namespace

std::function<void()>& creationLockFileMade()
{
    static ProcessHook<std::function<void()>> hook;
    return *hook;
}

LockRefused::LockRefused(LockEntry entry, bool othersMustRemove, const fs::path& file)
        : std::system_error(entry == LockEntry::File ? EACCES : EINVAL, std::generic_category(),
                            "lock " + file.string() +
                                (entry == LockEntry::SecondName ? ": a second name of another file"
                                                                : ": not a plain file this user may open")),
          entry_(entry), othersMustRemove_(othersMustRemove)
{}

namespace {

LockEntry entryKind(const struct stat& named)
{
    if (S_ISREG(named.st_mode))
        return named.st_nlink > 1 ? LockEntry::SecondName : LockEntry::File;
    if (S_ISFIFO(named.st_mode))
        return LockEntry::Fifo;
    if (S_ISDIR(named.st_mode))
        return LockEntry::Folder;
    if (S_ISLNK(named.st_mode))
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
    return LockRefused(entryKind(named), !removable, file);
}

// Lock files that a creator killed before it gave one the lock's name left under its own name.
// Only names of that exact shape are looked at; one whose maker may still be at work stays.
void removeAbandonedMakings(const fs::path& folder)
{
    std::vector<fs::path> abandoned;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string name = it->path().filename().string();
        std::error_code entry;
        if (!std::regex_match(name, m, kMakingName) || it->is_symlink(entry) || !it->is_regular_file(entry))
            continue;
        const auto changed = it->last_write_time(entry);
        if (!entry && certainlyAbandoned(m[1].str(), changed))
            abandoned.push_back(it->path());
    }
    for (const auto& file : abandoned)
        fs::remove(file, ec);
}

// Makes the lock's file under a name of this creator's own, opens it to every user of the
// folder whatever the umask, and only then gives it the lock's name, without replacing what may
// have come there meanwhile: no other creator ever sees it shut to the others. -1 when another
// creator gave the name first; throws the folder's refusal of a new file.
int makeLockFile(const fs::path& file)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    const fs::path making = file.string() + "-" + makerTag() + "-" + suffix;
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw systemError(errno, "create " + making.string());
    if (creationLockFileMade())
        creationLockFileMade()();
    // A file system that keeps no modes refuses it, and the file serves every user anyway.
    (void)::fchmod(fd, 0666);
    const bool renamed = ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
    int err = errno;
    bool named = renamed;
    if (!renamed && (err == EINVAL || err == ENOSYS)) {
        // A file system that cannot rename without replacing: link() never replaces either.
        named = ::link(making.c_str(), file.c_str()) == 0;
        err = errno;
    }
    if (!renamed)
        (void)::unlink(making.c_str()); // a linked file keeps the lock's name
    if (!named) {
        ::close(fd);
        if (err == EEXIST)
            return -1;
        throw systemError(err, "name " + file.string());
    }
    return fd;
}

// The descriptor of the lock's file, made (when `create`) as makeLockFile makes it; -1 when
// nothing stands under the name and `create` is false. Nothing is waited on but a file that is
// settling: a FIFO under the name would hold an open for ever.
int openLockFile(const fs::path& file, bool create, Clock::time_point giveUp)
{
    const auto settled = Clock::now() + kSettling;
    for (;;) {
        const bool late = Clock::now() > settled;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        // Another user of a shared folder may own the file: a descriptor for reading locks it too.
        int fd = ::open(file.c_str(), O_RDWR | kFlags);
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
            // Its mode is never changed: a file of a second name may be anyone's.
            if (S_ISREG(named.st_mode) && named.st_nlink == 1)
                return fd;
            ::close(fd);
            if (!S_ISREG(named.st_mode) || late)
                throw refusal(file, named);
        } else if (err == ENOENT) {
            if (!create)
                return -1;
            fd = makeLockFile(file);
            if (fd >= 0)
                return fd;
        } else if (::lstat(file.c_str(), &named) == 0) {
            if (!S_ISREG(named.st_mode))
                throw refusal(file, named);
            if (err != EACCES && err != EPERM)
                throw systemError(err, "open " + file.string());
            if (late)
                throw refusal(file, named);
        } else if (errno != ENOENT) {
            throw systemError(errno, "look at " + file.string());
        }
        // What stood under the name went, came, or settles: looked at anew.
        if (Clock::now() > giveUp)
            throw busy(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

CreationLock::CreationLock(const fs::path& folder) : file_(folder / kFileName)
{
    const auto giveUp = Clock::now() + kHeldAtMost;
    removeAbandonedMakings(folder);
    for (;;) {
        fd_ = openLockFile(file_, true, giveUp);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if ((err != EWOULDBLOCK && err != EINTR) || Clock::now() > giveUp) {
                ::close(fd_);
                throw err == EWOULDBLOCK ? busy(file_) : systemError(err, "lock " + file_.string());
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
        if (Clock::now() > giveUp)
            throw busy(file_);
    }
}

void CreationLock::check(const fs::path& folder)
{
    removeAbandonedMakings(folder);
    // flock() locks belong to the open file: closing this descriptor lets go of no lock.
    const int fd = openLockFile(folder / kFileName, false, Clock::now() + kHeldAtMost);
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
