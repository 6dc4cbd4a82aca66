/*
 * Plays cash registers on a pseudo-terminal, so that a driver talks to them as to a serial port. A
 * thread collects the driver's bytes, lets the concrete register cut requests out of them, records
 * each request and sends the script's answer or, failing that, the register's own. The three
 * registers differ in how they frame a request and what they reply. Since the thread calls into
 * the concrete class, it has to be started once that class is constructed and stopped before it is
 * destroyed. The request record is shared with the test under a mutex.
 */
#include "RegisterEmulators.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kiostra::test {

using Clock = std::chrono::steady_clock;

// Opens both ends and keeps the driver's end open as well. Otherwise the terminal would count as
// hung up whenever the driver closed its port between two receipts.
PtyRegister::PtyRegister()
{
    termios raw{};
    // Raw mode passes bytes through unchanged. A terminal in its usual mode would echo input and
    // treat control bytes such as 0x03, the ETX of these protocols, as keys.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[256] = {};
    if (openpty(&master_, &slaveKeep_, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    // The thread reads until nothing is left; with a blocking descriptor that last read would hang
    // and stop() could not join.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyRegister::~PtyRegister()
{
    // The thread must end before its descriptors are closed. After a hang-up both are -1 and are
    // skipped.
    stop();
    if (master_ >= 0)
        ::close(master_);
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
}

void PtyRegister::start()
{
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

// An idle thread notices the flag after its 2 ms poll; one that is answering finishes its delays
// first. Calling this twice, or without a start, does no harm.
void PtyRegister::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

std::vector<std::string> PtyRegister::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void PtyRegister::sendPaced(const std::string& bytes)
{
    auto next = Clock::now();
    for (char c : bytes) {
        if (pacing_) {
            // Send times are counted from the start and not from the previous wake-up, so a late
            // wake-up does not add to the delay of later bytes.
            next += std::chrono::microseconds(static_cast<int>(kByteMs * 1000));
            std::this_thread::sleep_until(next);
        }
        for (;;) {
            const ssize_t n = ::write(master_, &c, 1);
            // A full buffer or an interrupted call is tried again; another error gives the byte
            // up, so the loop cannot spin on a dead line.
            if (n == 1 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    bytesOut_ += bytes.size();
}

// Keeps the parts of an answer from merging into one read when the driver is slow. The poll looks
// at the driver's input without taking from it, and after 10 s the next part goes out regardless.
void PtyRegister::waitForHostToRead()
{
    // The kernel hands bytes written here to the driver's side later, from a worker of its own;
    // a poll of that side first waits for the hand-over, so that what it reports is everything
    // written and not yet read.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (running_ && Clock::now() < giveUp) {
        pollfd p{slaveKeep_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyRegister::run()
{
    std::string buf;
    int index = 0;
    auto lineFreeAt = Clock::now(); // when the bytes received so far have crossed the line
    while (running_) {
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 2);
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buf.append(chunk, static_cast<size_t>(n));
            bytesIn_ += static_cast<size_t>(n);
            if (pacing_) {
                // Bytes cross a pseudo-terminal at once, so the time a real line needs is added up
                // here. Ten bytes on an idle line make it free after ten byte times; five more
                // arriving at once make that fifteen.
                lineFreeAt = std::max(lineFreeAt, Clock::now()) +
                    std::chrono::microseconds(static_cast<int>(n * kByteMs * 1000));
            }
        }
        for (;;) {
            std::string request;
            // A result of 0 means more bytes are needed. A positive result with an empty request
            // drops that many bytes as noise.
            const size_t used = take(buf, request);
            if (used == 0)
                break;
            buf.erase(0, used);
            if (request.empty())
                continue;
            {
                // Recording comes before answering, so a driver that has its answer can rely on
                // the request being in the record.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (pacing_)
                std::this_thread::sleep_until(lineFreeAt);
            // The index counts requests of each kind from 0. A scripted answer bypasses answer(),
            // so the register's own state, such as an open receipt, stays as it was.
            std::optional<Answer> scripted = script ? script(request, index) : std::nullopt;
            ++index;
            const Answer a = scripted ? *scripted : answer(request);
            for (size_t k = 0; k < a.size(); ++k) {
                const AnswerPart& part = a[k];
                if (k > 0)
                    waitForHostToRead();
                if (part.delayMs > 0) {
                    registerDelayMs_ = registerDelayMs_ + part.delayMs;
                    std::this_thread::sleep_for(std::chrono::milliseconds(part.delayMs));
                }
                // Closing both ends is what the driver sees as a hang-up. The -1 keeps the
                // destructor from closing them again, and the thread ends here for good.
                if (part.hangUp) {
                    hungUp_ = true;
                    ::close(master_);
                    master_ = -1;
                    ::close(slaveKeep_);
                    slaveKeep_ = -1;
                    running_ = false;
                    return;
                }
                sendPaced(part.bytes);
            }
        }
    }
}

// --- Star SP300 ---

namespace {
// Number of data bytes after the command byte, or -1 for an unknown command.
int sp300DataLength(uint8_t command)
{
    switch (command) {
    case 0x21:
    case 0x32: return 0;
    case 0x60: return 2;
    case 0x66: return 11;
    case 0x6F: return 5;
    case 0x46: return 5;
    case 0x47: return 28;
    default: return -1;
    }
}
} // namespace

// The last two bytes are the XOR and the low byte of the sum, both taken from the command byte up
// to them. For a lone command 0x32 both are 0x32.
bool Sp300Emulator::checksOk(const std::string& f)
{
    if (f.size() < 6)
        return false;
    uint8_t x = 0;
    unsigned sum = 0;
    for (size_t i = 3; i + 2 < f.size(); ++i) {
        x ^= uint8_t(f[i]);
        sum += uint8_t(f[i]);
    }
    return uint8_t(f[f.size() - 2]) == x && uint8_t(f.back()) == (sum & 0xFF);
}

size_t Sp300Emulator::take(const std::string& buf, std::string& request)
{
    const auto start = buf.find("\xE5\xF1\xFE");
    // The last two bytes stay, as they may be the beginning of a start mark.
    if (start == std::string::npos)
        return buf.size() > 2 ? buf.size() - 2 : 0; // noise before a frame
    if (start > 0)
        return start;
    if (buf.size() < 4)
        return 0;
    const int len = sp300DataLength(uint8_t(buf[3]));
    // Three start bytes, the command, its data and two check bytes: 8 for command 0x60. An unknown
    // command counts as having no data, so it is still cut out and then refused.
    const size_t whole = 4 + static_cast<size_t>(len < 0 ? 0 : len) + 2;
    if (buf.size() < whole)
        return 0;
    request = buf.substr(0, whole);
    return whole;
}

Answer Sp300Emulator::answer(const std::string& f)
{
    // The explicit length keeps the zero byte, at which a plain C string would end.
    const std::string ok("\x06\x00", 2);
    if (!checksOk(f) || sp300DataLength(command(f)) < 0)
        return reply(std::string("\x15\x01", 2));
    switch (command(f)) {
    case 0x32: {
        std::string r("\x06\x00\x00\x00", 4);
        // Off-line checks are used up before no-paper checks: with one of each, the replies are 6
        // 0 0 1, then 6 0 1 0, then 6 0 0 0.
        if (offLineChecks > 0) {
            --offLineChecks;
            r[3] = 1;
        } else if (noPaperChecks > 0) {
            --noPaperChecks;
            r[2] = 1;
        }
        return reply(r);
    }
    case 0x60:
        if (receiptOpen)
            return reply(std::string("\x15\x23", 2));
        receiptOpen = true;
        return reply(ok);
    case 0x6F: receiptOpen = false; return reply(ok);
    default: return reply(ok);
    }
}

// --- SerenaC ---

std::string SerenaEmulator::statusReply(uint8_t sequence, uint8_t node, char kind, uint8_t code)
{
    return std::string{'\x10', '\x02', char(sequence), char(node), '\0', '\0', '\0', kind, char(code), '\x10', '\x03'};
}

size_t SerenaEmulator::take(const std::string& buf, std::string& request)
{
    const auto start = buf.find("\x10\x02");
    if (start == std::string::npos)
        return buf.size() > 1 ? buf.size() - 1 : 0;
    if (start > 0)
        return start;
    if (buf.size() < 9)
        return 0;
    // The search starts at 7 so that a sequence of 0x10 followed by node 0x03 is not taken for the
    // end of the frame.
    const auto end = buf.find("\x10\x03", 7);
    if (end == std::string::npos)
        return 0;
    request = buf.substr(0, end + 2);
    return end + 2;
}

Answer SerenaEmulator::answer(const std::string& f)
{
    return reply(statusReply(uint8_t(f[2]), uint8_t(f[3]), 'S', status));
}

// --- Epson 210 ---

std::string EpsonEmulator::statusReply(const std::string& status, const std::string& state)
{
    return "\x02" + status + "/" + state + "/\x03";
}

std::string EpsonEmulator::text(const std::string& frame)
{
    // Drops STX in front and the two digits and ETX behind; an ENQ gives an empty text.
    return frame.size() >= 4 ? frame.substr(1, frame.size() - 4) : std::string();
}

size_t EpsonEmulator::take(const std::string& buf, std::string& request)
{
    if (buf.empty())
        return 0;
    if (buf[0] == '\x05') {
        request = "\x05";
        return 1;
    }
    if (buf[0] != '\x02')
        return 1; // the host's ACK, or noise
    const auto end = buf.find('\x03');
    if (end == std::string::npos)
        return 0;
    request = buf.substr(0, end + 1);
    return end + 1;
}

Answer EpsonEmulator::answer(const std::string& f)
{
    if (isEnq(f))
        return reply("\x06");
    // Check the two-digit sum of the text as sent.
    const std::string t = text(f);
    unsigned sum = 0;
    for (char c : t)
        sum += uint8_t(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02u", (sum % 256) % 100);
    // The length is checked first, because f.size() - 3 would wrap around on a shorter frame.
    if (f.size() < 4 || f.substr(f.size() - 3, 2) != digits)
        return reply("\x15");
    if (replyWithAck) {
        const int noise = noiseAfterAck;
        // A negative value means no extra byte, which leaves 0 to 255 free as noise between the
        // ACK and the reply.
        return reply("\x06" + (noise < 0 ? std::string() : std::string(1, char(noise))) + statusReply());
    }
    return {AnswerPart{0, "\x06", false}, AnswerPart{replyGapMs, statusReply(), false}};
}

} // namespace kiostra::test
