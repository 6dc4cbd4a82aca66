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

// Another program acting at a moment the test chooses: a process of its own that runs `act` each
// time it is told, and answers once it is done, until this object goes. Made before any thread of
// the test starts (a fork beside a thread may leave a lock of the allocator held in the child); a
// process forked after it may tell it too.
class AnsweringProcess {
public:
    explicit AnsweringProcess(const std::function<void(char)>& act);
    ~AnsweringProcess();
    AnsweringProcess(const AnsweringProcess&) = delete;
    AnsweringProcess& operator=(const AnsweringProcess&) = delete;

    bool started() const { return pid_ > 0; }
    bool tell(char what) const;
    bool answered() const; // waits for the answer to what it was told
    bool ask(char what) const { return tell(what) && answered(); }

private:
    int pid_ = -1;
    int tell_ = -1;
    int answer_ = -1;
};

} // namespace kiostra::test
