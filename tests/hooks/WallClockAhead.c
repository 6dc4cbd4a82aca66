// Loaded into a program before the C library (LD_PRELOAD), it sets the program's wall clock
// ahead as a machine that is set right does (a virtual machine resumed, the time service
// stepping it): once the file that WALL_CLOCK_AHEAD_FILE names holds a number of seconds,
// every reading of the wall clock is that much later. The clocks that move only with time spent
// (monotonic, since boot) are left as they are.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// Read anew on every reading, so that the clock steps while the program runs. Plain system calls
// only: a program may read the clock in a signal handler.
static long secondsAhead(void)
{
    const int saved = errno;
    const char* name = getenv("WALL_CLOCK_AHEAD_FILE");
    long seconds = 0;
    const int fd = name ? open(name, O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        char text[24];
        const ssize_t size = read(fd, text, sizeof text - 1);
        close(fd);
        for (ssize_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
            seconds = seconds * 10 + (text[i] - '0');
    }
    errno = saved;
    return seconds;
}

static int realClock(clockid_t clock, struct timespec* time)
{
    return (int)syscall(SYS_clock_gettime, clock, time);
}

int clock_gettime(clockid_t clock, struct timespec* time)
{
    const int result = realClock(clock, time);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        time->tv_sec += secondsAhead();
    return result;
}

int gettimeofday(struct timeval* restrict now, void* restrict zone)
{
    (void)zone;
    struct timespec time;
    if (clock_gettime(CLOCK_REALTIME, &time) != 0)
        return -1;
    now->tv_sec = time.tv_sec;
    now->tv_usec = time.tv_nsec / 1000;
    return 0;
}

time_t time(time_t* out)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return (time_t)-1;
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}
