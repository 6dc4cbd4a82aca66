/*
 * Checks SerialPort against a pseudo-terminal instead of hardware: the port opens the slave by its
 * path while the test reads and writes the master as the device would. The fixture holds both ends
 * and the port, and its helpers move bytes on the master. SetUp leaves the port closed, so a test
 * on the fixture has to open it first. The last two tests need no terminal: they cover devices
 * that cannot be opened and the mapping from COM numbers to paths through environment variables.
 */
#include "platform/SerialPort.h"
#include "platform/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using kiostra::SerialPort;

namespace {

// A pseudo-terminal: the port opens the slave side, the test plays the device on the master.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slaveName_ = name;
        // Without O_NONBLOCK the read loop in readMaster would block on an empty master, and its
        // one-second limit would never be checked.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override
    {
        port_.close();
        closeMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    void closeMaster()
    {
        // The guard and the reset to -1 let a test close the master early and TearDown call this
        // again without closing a descriptor twice.
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // Reads from the master until `count` bytes came or a second passed.
    std::string readMaster(size_t count)
    {
        std::string got;
        kiostra::waitUntil(
            [&] {
                char buf[512];
                ssize_t n;
                // The loop ends when the master is drained, as read then returns -1. It takes
                // whatever is there, so the result may be longer than count, and after a time-out
                // it is shorter.
                while ((n = ::read(master_, buf, sizeof buf)) > 0)
                    got.append(buf, static_cast<size_t>(n));
                return got.size() >= count;
            },
            1000);
        return got;
    }
    void writeMaster(const std::string& bytes)
    {
        // A short write counts as a failure too. ASSERT leaves just this helper, so the calling
        // test runs on.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    SerialPort port_;
};

std::string allBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

} // namespace

TEST_F(PtyPair, EveryByteValuePassesUnchangedBothWays)
{
    ASSERT_TRUE(port_.open(slaveName_)) << port_.lastError();
    // Line endings, XON/XOFF, interrupt and end-of-file characters must not be interpreted.
    const std::string bytes = allBytes() + "\r\n\n\r\x11\x13\x03\x04\x7F";

    ASSERT_TRUE(port_.write(bytes));
    EXPECT_EQ(readMaster(bytes.size()), bytes);

    EXPECT_EQ(port_.bytesWaiting(), 0);
    writeMaster(bytes);
    ASSERT_TRUE(kiostra::waitUntil([&] { return port_.bytesWaiting() >= static_cast<int>(bytes.size()); }, 1000));
    // The wait above accepts more than the expected 265 bytes (256 values plus 9), so this line is
    // what catches extra ones.
    EXPECT_EQ(port_.bytesWaiting(), static_cast<int>(bytes.size()));
    EXPECT_EQ(port_.readAll(), bytes);
    EXPECT_EQ(port_.bytesWaiting(), 0);
    EXPECT_EQ(port_.readAll(), "");
    EXPECT_FALSE(port_.hungUp());
}

TEST_F(PtyPair, LineIsRaw9600EightNoParityOneStop)
{
    ASSERT_TRUE(port_.open(slaveName_));
    termios tio{};
    // Terminal settings belong to the terminal and not to a descriptor, so the test's own slave
    // descriptor shows what the port has set.
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(PtyPair, LargeWriteCompletesThroughPartialWrites)
{
    ASSERT_TRUE(port_.open(slaveName_));
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>(i * 7);
    std::string got;
    // The text is larger than the terminal's buffer, so write can finish only while somebody reads
    // the master. Until join returns, got belongs to this thread.
    std::thread drain([&] {
        // The deadline makes the thread end even when write fails and the full size never arrives;
        // otherwise join would hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buf[4096];
        while (got.size() < big.size() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
            }
        }
    });
    EXPECT_TRUE(port_.write(big)) << port_.lastError();
    drain.join();
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
}

TEST_F(PtyPair, HangUpIsSeenWhenTheFarSideCloses)
{
    ASSERT_TRUE(port_.open(slaveName_));
    EXPECT_FALSE(port_.hungUp());
    ::close(slave_); // only the port holds the slave now
    slave_ = -1;
    closeMaster();
    EXPECT_TRUE(port_.hungUp());
    EXPECT_EQ(port_.readAll(), "");
    EXPECT_FALSE(port_.write("x"));
}

TEST_F(PtyPair, DtrOnAPseudoTerminalIsIgnoredAndRecorded)
{
    ASSERT_TRUE(port_.open(slaveName_));
    EXPECT_FALSE(port_.dtrFailed());
    port_.setDtr(true);
    EXPECT_TRUE(port_.dtrFailed());
    // The port keeps working.
    ASSERT_TRUE(port_.write("ok"));
    EXPECT_EQ(readMaster(2), "ok");
    // Reopening starts with a clean record.
    ASSERT_TRUE(port_.open(slaveName_));
    EXPECT_FALSE(port_.dtrFailed());
}

TEST(SerialPort, OpenFailuresAreReported)
{
    // mkstemp replaces the X's in place, hence a writable array. The file it makes exists but is
    // no terminal, which is a different failure from a missing path.
    char file[] = "/tmp/kiostra-notatty-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    for (const std::string& device : {std::string("/nonexistent/ttyS9"), std::string(file)}) {
        SerialPort port;
        EXPECT_FALSE(port.open(device)) << device;
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.lastError().empty());
        EXPECT_FALSE(port.write("x"));
        EXPECT_EQ(port.bytesWaiting(), 0);
    }
    ::unlink(file);
}

TEST(SerialPort, ComPortsMapToDevicePaths)
{
    unsetenv("KIOSTRA_COM1");
    unsetenv("KIOSTRA_COM2");
    EXPECT_EQ(SerialPort::devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPort::devicePath(2), "/dev/ttyS1");
    // The defaults were already asked for in this process, so devicePath has to look at the
    // environment again on a later call.
    setenv("KIOSTRA_COM1", "/dev/ttyUSB0", 1);
    setenv("KIOSTRA_COM2", "/dev/pts/7", 1);
    EXPECT_EQ(SerialPort::devicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPort::devicePath(2), "/dev/pts/7");
    unsetenv("KIOSTRA_COM1");
    unsetenv("KIOSTRA_COM2");
}
