#pragma once
// The one place that opens a database file (a store, the users file, the template, or their
// -wal, -shm and -journal) other than through a connection of the engine; nothing else in the
// program may. See DatabaseFile.cpp for why.
#include <sys/types.h>

#include <filesystem>
#include <system_error>

namespace kiostra::dbfile {

// Creates `file` empty with the permissions `mode`, never over an existing file: the error
// (file_exists when there was one) or nothing.
std::error_code createEmpty(const std::filesystem::path& file, mode_t mode);

// A descriptor of `file` for the process's own locks beside the engine's, opened while no
// connection of the process holds the file, for writing when the process may write it. The
// caller keeps it open until none does. -1 when it cannot be opened.
int openForLocks(const std::filesystem::path& file);

// Forces what was written to `file` onto the disk. Throws filesystem_error when the system
// refuses, and DbError FileInUse when a connection of this process has the file open.
void flushToDisk(const std::filesystem::path& file);

// Forces the folder's entries (a file just named or renamed in it) onto the disk. Throws
// filesystem_error when the system refuses.
void syncFolder(const std::filesystem::path& folder);

} // namespace kiostra::dbfile
