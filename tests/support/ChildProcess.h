#pragma once
// A case run in a process of its own (its own mounts, user, process space or hooks), and what
// it said back.
#include <functional>
#include <string>

namespace kiostra::test {

// Runs `body` in a forked process and returns the text it gave back; "ended by signal N" when it
// did not end by itself.
std::string inChildProcess(const std::function<std::string()>& body);

// Everything that can be read from `fd` until its other end is closed.
std::string readAll(int fd);

} // namespace kiostra::test
