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
    std::string text = readAll(said[0]);
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : text;
}

void shareFolder(const std::filesystem::path& folder, unsigned mode)
{
    ::chmod(folder.parent_path().c_str(), 0755);
    ::chmod(folder.c_str(), mode);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            ::chmod(entry.path().c_str(), 0644);
}

std::string becomeUser(unsigned uid, unsigned mask)
{
    ::umask(mode_t(mask));
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0)
        return "the test may not become another user";
    return "";
}

} // namespace kiostra::test
