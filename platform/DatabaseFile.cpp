#include "platform/DatabaseFile.h"

#include "platform/Database.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kiostra::dbfile {

// Record locks belong to a process and a file, not to a descriptor: closing any descriptor of
// a database file drops every lock the process holds on it, the engine's for its open
// connections included. Another till closing its connection then finds the store unused, folds
// the write-ahead log into it and deletes the log this process still writes to, and the rows
// written after that are lost. So a database file is read through the engine (a connection
// sees it through the engine's own descriptor), and the only descriptors opened here are on a
// file that did not exist a moment ago or that no connection of this process holds.

std::error_code createEmpty(const std::filesystem::path& file, mode_t mode)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return {errno, std::generic_category()};
    ::close(fd);
    return {};
}

int openForLocks(const std::filesystem::path& file)
{
    return ::open(file.c_str(), (::access(file.c_str(), W_OK) == 0 ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

void flushToDisk(const std::filesystem::path& file)
{
    Database::withoutConnectionTo(file, [&file] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::filesystem::filesystem_error("open", file, std::error_code(errno, std::generic_category()));
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            throw std::filesystem::filesystem_error("fsync", file, std::error_code(err, std::generic_category()));
    });
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::filesystem::filesystem_error("open", folder, std::error_code(errno, std::generic_category()));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw std::filesystem::filesystem_error("fsync", folder, std::error_code(err, std::generic_category()));
}

} // namespace kiostra::dbfile
