/*
 * Runs test code in forked children and carries results back over pipes, either one text from a
 * child that then exits or a byte echoed after each command. Each side closes the pipe ends it
 * does not use, since a reader sees the end only once every write end is closed. Separate helpers
 * set folder modes and the process's user.
 */
#include "tests/support/ChildProcess.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {

std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

std::string inChildProcess(const std::function<std::string()>& body, unsigned timeLimitSeconds)
{
    int said[2];
    if (::pipe(said) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no process";
    if (child == 0) {
        ::close(said[0]);
        if (timeLimitSeconds != 0)
            ::alarm(timeLimitSeconds);
        const std::string text = body();
        (void)!::write(said[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(said[1]);
    // Read before waiting: a child whose text overfills the pipe blocks in write until someone
    // reads, so waiting first would hang both.
    std::string text = readAll(said[0]);
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : text;
}

AnsweringProcess::AnsweringProcess(const std::function<void(char)>& act)
{
    int told[2], answers[2];
    if (::pipe(told) != 0)
        return;
    if (::pipe(answers) != 0) {
        ::close(told[0]);
        ::close(told[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(told[1]);
        ::close(answers[0]);
        for (char what = 0; ::read(told[0], &what, 1) == 1;) {
            act(what);
            (void)!::write(answers[1], &what, 1);
        }
        ::_exit(0);
    }
    ::close(told[0]);
    ::close(answers[1]);
    tell_ = told[1];
    answer_ = answers[0];
}

AnsweringProcess::~AnsweringProcess()
{
    // Closing the command pipe ends the child's read loop, so this must come before the wait.
    for (const int fd : {tell_, answer_})
        if (fd >= 0)
            ::close(fd);
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
}

bool AnsweringProcess::tell(char what) const
{
    return ::write(tell_, &what, 1) == 1;
}

bool AnsweringProcess::answered() const
{
    char what = 0;
    return ::read(answer_, &what, 1) == 1;
}

void shareFolder(const std::filesystem::path& folder, unsigned mode)
{
    ::chmod(folder.parent_path().c_str(), 0755);
    ::chmod(folder.c_str(), mode);
    // Links are skipped because chmod follows them and would change a target outside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            ::chmod(entry.path().c_str(), 0644);
}

std::string becomeUser(unsigned uid, unsigned mask)
{
    ::umask(mode_t(mask));
    // Groups go first and the user last: once root is given up, the process may no longer change
    // its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0)
        return "the test may not become another user";
    return "";
}

} // namespace kiostra::test
