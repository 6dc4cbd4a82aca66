#pragma once
// A case run in a process of its own (its own mounts, user, process space or hooks), and what
// it said back.
#include <filesystem>
#include <functional>
#include <string>

namespace kiostra::test {

// Runs `body` in a forked process and returns the text it gave back; "ended by signal N" when it
// did not end by itself. With a time limit, a body that hangs ends by SIGALRM (signal 14) after
// that many seconds.
std::string inChildProcess(const std::function<std::string()>& body, unsigned timeLimitSeconds = 0);

// Makes `folder` a program folder shared by several user accounts: its mode `mode` (0777, or
// 01777 for a sticky one), its files readable and the folders above it passable by all. Only the
// test's own temporary folders are changed.
void shareFolder(const std::filesystem::path& folder, unsigned mode);

// Turns this process into the user `uid` (a user of the shared folder other than the test's,
// which runs as root) with `mask` as its umask; "" or why it may not.
std::string becomeUser(unsigned uid, unsigned mask);

// Two users of a shared folder other than the test's own.
constexpr unsigned kNobody = 65534;
constexpr unsigned kAnotherUser = 65533;

// Everything that can be read from `fd` until its other end is closed.
std::string readAll(int fd);

} // namespace kiostra::test
