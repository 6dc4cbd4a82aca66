// Two user accounts of a shared program folder doing one thing at the same moment, round after
// round, each in a process of its own under a umask that shuts the others out. The engine makes
// the log and the index beside a database file under its opener's umask and opens them to the
// others a moment later; rounds that start both users within microseconds of each other meet
// that moment.
#pragma once

#include "tests/support/ChildProcess.h"

#include <sqlite3.h>

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace kiostra::test {

struct TwoUsersRounds {
    std::string skipped;           // why the test could not become the two users, else ""
    int refused = 0;               // of both users' acts, those that were refused
    std::vector<std::string> told; // what the first refused acts said, with their user and round

    std::string toldText() const
    {
        std::string text;
        for (const auto& t : told)
            text += "\n  " + t;
        return text;
    }
};

namespace twousers {

constexpr unsigned kUsers[] = {kNobody, kAnotherUser};

// Where the two users and the test meet between the rounds, in memory the three processes share.
struct Meeting {
    std::atomic<int> arrived{0};
    std::atomic<int> generation{0};
    std::atomic<int> stop{0};
    std::atomic<int> skipped{0};

    // Waits until all three have come; false when that takes longer than any round may.
    bool meet()
    {
        const int generationHere = generation.load();
        if (arrived.fetch_add(1) == 2) {
            arrived.store(0);
            generation.fetch_add(1);
            return true;
        }
        // Spinning keeps the two users' starts microseconds apart; a yield now and then lets a
        // slow round run on a busy machine.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (unsigned spins = 0; generation.load() == generationHere; ++spins)
            if (spins % 256 == 255) {
                if (std::chrono::steady_clock::now() > limit)
                    return false;
                ::sched_yield();
            }
        return true;
    }
};

// How long the engine of this process waits between making a file and giving it its mode.
inline int& modeChangeHeld()
{
    static int micros = 0;
    return micros;
}

inline int heldModeChange(int fd, mode_t mode)
{
    ::usleep(useconds_t(modeChangeHeld()));
    return ::fchmod(fd, mode);
}

// Holds this process's engine `micros` microseconds between making a log, an index or a journal
// under its user's umask and opening it to the others, as a busy machine may; "" or why not.
inline std::string holdModeChanges(int micros)
{
    modeChangeHeld() = micros;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 ||
        vfs->xSetSystemCall(vfs, "fchmod", reinterpret_cast<sqlite3_syscall_ptr>(&heldModeChange)) != SQLITE_OK)
        return "the engine's mode change may not be held";
    return "";
}

// A busy wait of `micros` microseconds: a sleep would end far later than asked.
inline void holdOff(int micros)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < until) {}
}

} // namespace twousers

// Runs `act` (user 0 or 1, round; "" when done, else what the user was told) `rounds` times in
// two processes, of the users kNobody and kAnotherUser. Each round starts both at once, one of
// them held off by a few microseconds more each round so that the rounds sweep over the moments
// one may meet the other in; `between` runs in the test's process while neither acts. With
// `heldMicros`, each user's engine takes that long to open the files it makes to the others.
inline TwoUsersRounds inRoundsOfTwoUsers(int rounds, const std::function<std::string(int, int)>& act,
                                         const std::function<void()>& between = {}, int heldMicros = 0)
{
    using twousers::Meeting;
    void* shared = ::mmap(nullptr, sizeof(Meeting), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return {"no shared memory", 0, {}};
    Meeting& meeting = *new (shared) Meeting;
    int said[2][2];
    pid_t users[2];
    for (int user = 0; user < 2; ++user) {
        if (::pipe(said[user]) != 0)
            return {"no pipe", 0, {}};
        users[user] = ::fork();
        if (users[user] < 0)
            return {"no process", 0, {}};
        if (users[user] == 0) {
            ::alarm(unsigned(60 + rounds));
            ::close(said[user][0]);
            if (!becomeUser(twousers::kUsers[user], 077).empty())
                meeting.skipped.store(1);
            else if (heldMicros != 0 && !twousers::holdModeChanges(heldMicros).empty())
                meeting.skipped.store(2);
            int refused = 0;
            std::string told;
            if (meeting.meet())
                for (int round = 0; meeting.meet() && !meeting.stop.load(); ++round) {
                    if (user == round % 2)
                        twousers::holdOff(round / 2 % 24);
                    const std::string text = act(user, round);
                    if (!text.empty() && ++refused <= 3)
                        told +=
                            "user " + std::to_string(user) + ", round " + std::to_string(round) + ": " + text + '\0';
                    if (!meeting.meet())
                        break;
                }
            const std::string report = std::to_string(refused) + '\0' + told;
            (void)!::write(said[user][1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(said[user][1]);
    }
    TwoUsersRounds result;
    bool met = meeting.meet();
    if (meeting.skipped.load()) {
        result.skipped = meeting.skipped.load() == 1 ? "the test may not become another user"
                                                     : "the engine's mode change may not be held";
        meeting.stop.store(1);
    }
    for (int round = 0; met && round < rounds && !meeting.stop.load(); ++round) {
        if (between)
            between();
        met = meeting.meet() && meeting.meet();
    }
    meeting.stop.store(1);
    if (met)
        meeting.meet();
    for (int user = 0; user < 2; ++user) {
        const std::string report = readAll(said[user][0]);
        ::close(said[user][0]);
        int status = 0;
        ::waitpid(users[user], &status, 0);
        if (WIFSIGNALED(status) || report.empty()) {
            ++result.refused;
            result.told.push_back("user " + std::to_string(user) + " ended by signal " +
                                  std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
            continue;
        }
        size_t at = report.find('\0');
        result.refused += std::stoi(report.substr(0, at));
        for (size_t next; at + 1 < report.size(); at = next) {
            next = report.find('\0', at + 1);
            result.told.push_back(report.substr(at + 1, next - at - 1));
        }
    }
    ::munmap(shared, sizeof(Meeting));
    return result;
}

} // namespace kiostra::test
