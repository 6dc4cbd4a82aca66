/*
 * Drives a serial line through one non-blocking descriptor, held from a successful open until
 * close, the next open or the destructor. Reading takes what has arrived without waiting; write
 * alone waits, in short polls up to a deadline. A noticed hang-up and the last error text stay set
 * until the next open, so an error text may be older than the latest call.
 */
#include "platform/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kiostra {

namespace {

// Reads errno, so it must run before any call that may change it; open builds the text before
// closing the descriptor for that reason.
std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

SerialPort::~SerialPort()
{
    close();
}

std::string SerialPort::devicePath(int comPort)
{
    const std::string var = "KIOSTRA_COM" + std::to_string(comPort);
    // A variable that is set but empty counts as unset. Otherwise COM3 gives /dev/ttyS2, and zero
    // or a negative number gives /dev/ttyS0.
    if (const char* v = std::getenv(var.c_str()); v && *v)
        return v;
    return "/dev/ttyS" + std::to_string(comPort > 0 ? comPort - 1 : 0);
}

bool SerialPort::open(const std::string& device)
{
    // The old port is released first, so a failed open leaves the object closed rather than on the
    // former device.
    close();
    error_.clear();
    dtrFailed_ = false;
    hungUp_ = false;

    // O_NONBLOCK keeps open from waiting for a carrier and makes later reads and writes return at
    // once; O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errnoText(device.c_str());
        return false;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error_ = errnoText(device.c_str());
        ::close(fd);
        return false;
    }
    // Raw 9600 8N1: every byte passes unchanged in both directions.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    // CSIZE is a mask of several bits, so it is cleared before CS8 is set.
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error_ = errnoText(device.c_str());
        ::close(fd);
        return false;
    }
    // Drops bytes queued before these settings took effect.
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return true;
}

void SerialPort::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SerialPort::setDtr(bool on)
{
    if (fd_ < 0)
        return;
    int bits = TIOCM_DTR;
    // TIOCMBIS and TIOCMBIC touch only the bits given, so RTS keeps its state.
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        dtrFailed_ = true; // no modem lines (pseudo-terminal): nothing to drive
}

int SerialPort::bytesWaiting()
{
    if (fd_ < 0)
        return 0;
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) {
        error_ = errnoText("FIONREAD");
        return 0;
    }
    return n;
}

std::string SerialPort::readAll()
{
    std::string out;
    if (fd_ < 0)
        return out;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            // VMIN=0 gives 0 for "nothing now" too; only a hang-up shows in poll.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)))
                hungUp_ = true;
            break;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN just means the input is drained. On a real error the bytes gathered so far are
        // still returned.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO)
                hungUp_ = true;
            error_ = errnoText("read");
        }
        break;
    }
    return out;
}

bool SerialPort::write(std::string_view bytes)
{
    if (fd_ < 0) {
        error_ = "port not open";
        return false;
    }
    // Bounded: the line's own time for these bytes at 9600 baud, plus two seconds.
    using Clock = std::chrono::steady_clock;
    // Ten bits a byte take about 1.04 ms at 9600 baud; 2 ms are allowed, so 500 bytes get 3
    // seconds.
    const auto deadline = Clock::now() + std::chrono::milliseconds(2000 + bytes.size() * 2);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO)
                hungUp_ = true;
            error_ = errnoText("write");
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            error_ = "write timed out";
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        // Waiting at most 100 ms a turn brings the loop back to retry the write and check the
        // deadline.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
            hungUp_ = true;
            error_ = "line hung up";
            return false;
        }
    }
    // The kernel has accepted every byte, though some may still be on their way out.
    return true;
}

bool SerialPort::hungUp()
{
    // A port that is not open counts as hung up.
    if (fd_ < 0)
        return true;
    if (hungUp_)
        return true;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        hungUp_ = true;
    return hungUp_;
}

} // namespace kiostra
