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

CreationLock::CreationLock(const fs::path& folder) : file_(folder / kFileName)
{
    // Another creator holds the lock only while it looks at a few names and links one.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Another user of a shared folder may own the file: a descriptor for reading locks it too.
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno == EACCES)
            fd_ = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0)
            throw systemError(errno, "open " + file_.string());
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

bool certainlyAbandoned(std::string_view tag, fs::file_time_type changed)
{
    if (fs::file_time_type::clock::now() - changed > kAbandonedAfter)
        return true;
    const size_t dash = tag.find('-');
    if (dash != 16 || tag.substr(0, dash) != thisComputer())
        return false;
    const std::string_view number = tag.substr(dash + 1);
    long pid = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), pid);
    if (ec != std::errc() || end != number.data() + number.size() || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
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
