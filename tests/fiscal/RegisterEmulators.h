#pragma once
// Emulators of the three cash registers, each on the far side of a pseudo-terminal: the
// driver opens the slave device, the emulator answers on the master side from its own
// thread. A script may replace any answer with silence, garbage, short replies, NAK or a
// hang-up.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiostra::test {

// One piece of an answer: sent after `delayMs`; `hangUp` closes the line instead. A piece
// after the first waits until the host has read what came before it, as the answer of a
// register that prints before it answers comes in a later read however late the host reads.
struct AnswerPart {
    int delayMs = 0;
    std::string bytes;
    bool hangUp = false;
};
using Answer = std::vector<AnswerPart>; // empty: silence

inline Answer reply(std::string bytes)
{
    return {AnswerPart{0, std::move(bytes), false}};
}
inline Answer silence()
{
    return {};
}
inline Answer hangUp()
{
    return {AnswerPart{0, {}, true}};
}

class PtyRegister {
public:
    PtyRegister();
    virtual ~PtyRegister();
    PtyRegister(const PtyRegister&) = delete;
    PtyRegister& operator=(const PtyRegister&) = delete;

    const std::string& devicePath() const { return path_; }
    void start();
    void stop();

    // 9600 baud: 1.04 ms a byte in both directions.
    void setPacing(bool on) { pacing_ = on; }
    static constexpr double kByteMs = 10.0 / 9.6;

    // Called with every request and its 0-based number; nullopt keeps the register's answer.
    std::function<std::optional<Answer>(const std::string& request, int index)> script;

    std::vector<std::string> requests() const; // every frame (or ENQ) taken, in order
    size_t bytesIn() const { return bytesIn_; }
    size_t bytesOut() const { return bytesOut_; }
    double registerDelayMs() const { return registerDelayMs_; } // delays the answers carried
    bool hungUp() const { return hungUp_; }

protected:
    // Takes the next request off the front of buf: bytes used (0: more are needed) and the
    // request (empty: bytes skipped, such as the host's ACK).
    virtual size_t take(const std::string& buf, std::string& request) = 0;
    virtual Answer answer(const std::string& request) = 0;

private:
    void run();
    void sendPaced(const std::string& bytes);
    void waitForHostToRead(); // the line's bytes still unread by the driver are gone, or 10 s

    int master_ = -1;
    int slaveKeep_ = -1; // keeps the line up while the driver has the port closed
    std::string path_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> pacing_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<size_t> bytesIn_{0};
    std::atomic<size_t> bytesOut_{0};
    std::atomic<double> registerDelayMs_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// Star SP300. Every answer is 2 bytes: 06 00 accepted, 15 code refused; the printer status
// answers 06 00 paper offline.
class Sp300Emulator : public PtyRegister {
public:
    Sp300Emulator() { start(); }
    ~Sp300Emulator() override { stop(); }
    std::atomic<bool> receiptOpen{false};
    std::atomic<int> noPaperChecks{0}; // printer-status checks that report no paper
    std::atomic<int> offLineChecks{0}; // printer-status checks that report off line
    static uint8_t command(const std::string& frame) { return frame.size() > 3 ? uint8_t(frame[3]) : 0; }
    static bool checksOk(const std::string& frame);

protected:
    size_t take(const std::string& buf, std::string& request) override;
    Answer answer(const std::string& request) override;
};

// SerenaC. Answers DLE STX seq node 00 00 00 'S' status DLE ETX (11 bytes).
class SerenaEmulator : public PtyRegister {
public:
    SerenaEmulator() { start(); }
    ~SerenaEmulator() override { stop(); }
    std::atomic<uint8_t> status{0x41}; // good: (status AND 3) is 1 or 2
    static std::string statusReply(uint8_t sequence, uint8_t node, char kind, uint8_t code);

protected:
    size_t take(const std::string& buf, std::string& request) override;
    Answer answer(const std::string& request) override;
};

// Epson 210. ENQ → ACK; a frame → ACK, then (after a short gap) STX status "/" state "/" ETX.
class EpsonEmulator : public PtyRegister {
public:
    EpsonEmulator() { start(); }
    ~EpsonEmulator() override { stop(); }
    std::string status = "00"; // set before the exchange that reads them
    std::string state = "00";
    int replyGapMs = 60; // the register prints before it answers; the host reads its ACK alone
    // The ACK and the reply in one write: what a till that reads a moment late finds in one read.
    std::atomic<bool> replyWithAck{false};
    // With replyWithAck: a byte of noise on the line between the ACK and the reply; -1 none.
    std::atomic<int> noiseAfterAck{-1};
    std::string statusReply() const { return statusReply(status, state); }
    static std::string statusReply(const std::string& status, const std::string& state);
    static bool isEnq(const std::string& r) { return r == "\x05"; }
    // The command text of a frame (without STX, checksum and ETX).
    static std::string text(const std::string& frame);

protected:
    size_t take(const std::string& buf, std::string& request) override;
    Answer answer(const std::string& request) override;
};

} // namespace kiostra::test
