#include "tests/support/ChildProcess.h"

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

std::string inChildProcess(const std::function<std::string()>& body)
{
    int said[2];
    if (::pipe(said) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no process";
    if (child == 0) {
        ::close(said[0]);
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

} // namespace kiostra::test
