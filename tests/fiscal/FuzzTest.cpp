// Random, truncated and garbage replies: every driver ends, in bounded time, without a crash.
#include "FiscalFixture.h"

#include "fiscal/EpsonDriver.h"
#include "fiscal/SerenaDriver.h"
#include "fiscal/Sp300Driver.h"

#include <random>

namespace kiostra::test {
namespace {

// Starts from testTiming, so a wait not named here keeps its long value, and then cuts those of
// the three receipt drivers to 40 ms.
RegisterTiming fuzzTiming()
{
    // Answers are garbage or missing at random and only that each run ends is checked, so a wait
    // may run out before an answer: every wait is short.
    RegisterTiming t = testTiming();
    t.sp300StatusMs = t.sp300OpenMs = t.sp300PrinterStatusMs = t.sp300SellMs = t.sp300CloseMs = 40;
    t.sp300LinePauseMs = 0;
    t.serenaProbeMs = t.serenaSellMs = t.serenaCloseMs = t.serenaReplyGraceMs = 40;
    t.epsonStepMs = t.epsonGatherMs = 40;
    return t;
}

// Replaces the register's answer at random: garbage, a cut answer, the answer with garbage
// appended, silence, or the answer itself.
template <class Emulator>
void scramble(Emulator& reg, unsigned seed, std::function<std::string(const std::string&)> proper)
{
    // The copies of the script share one generator. Its seed comes from the caller, so a failing
    // seed makes the same choices again for the same sequence of requests.
    auto rng = std::make_shared<std::mt19937>(seed);
    reg.script = [rng, proper](const std::string& request, int) -> std::optional<Answer> {
        // The bounds are inclusive. Picks 4 and 5 both reach the default, so about one answer in
        // three is the emulator's own. The byte distribution runs over int because the standard
        // does not allow character types there.
        std::uniform_int_distribution<int> pick(0, 5), len(0, 14), byte(0, 255);
        const std::string good = proper(request);
        std::string out;
        switch (pick(*rng)) {
        case 0:
            for (int i = len(*rng); i > 0; --i)
                out += char(byte(*rng));
            return reply(out);
        // The modulo makes the cut shorter than the answer, down to nothing, and the check for an
        // empty answer avoids a division by zero.
        case 1: return reply(good.substr(0, good.empty() ? 0 : size_t(len(*rng)) % good.size()));
        case 2:
            out = good;
            for (int i = len(*rng); i > 0; --i)
                out += char(byte(*rng));
            return reply(out);
        case 3: return silence();
        default: return std::nullopt;
        }
    };
}

class FuzzTest : public FiscalTest {
protected:
    // The lines differ in VAT rate and department, and net plus VAT gives the total, as in 2,54 +
    // 0,46 = 3,00.
    Receipt receipt()
    {
        Receipt r;
        r.grid = {line("A", "2", "18", "3,00", "1", "2,54", "0,46"), line("B", "1", "4,5", "1,00", "2", "0,96", "0,04"),
                  line("C", "5", "19", "9,99", "3", "8,39", "1,60")};
        return r;
    }
    template <class F> void runMany(PtyRegister& reg, F&& run)
    {
        for (unsigned seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(seed);
            reg.requests();
            const double ms = elapsedMs([&] { run(seed); });
            // With waits of 40 ms, this bound has room for about 125 of them running out in a row.
            EXPECT_LT(ms, 5000.0);
            EXPECT_FALSE(port.isOpen());
        }
    }
};

TEST_F(FuzzTest, Sp300)
{
    Sp300Emulator reg;
    connect(reg);
    RegisterLink link(port, messages, fuzzTiming());
    runMany(reg, [&](unsigned seed) {
        scramble(reg, seed, [](const std::string& f) {
            // These are the lengths the emulator uses when it accepts a command: four bytes for
            // 0x32, two for the others.
            return Sp300Emulator::command(f) == 0x32 ? bytes({6, 0, 0, 0}) : bytes({6, 0});
        });
        // A run can end with the emulator's receipt still open, and the emulator would then refuse
        // the next opening with 0x15 0x23.
        reg.receiptOpen = false;
        SP300PrintReceipt(link, receipt());
        link.close();
    });
}

TEST_F(FuzzTest, Serena)
{
    SerenaEmulator reg;
    connect(reg);
    set("IDnodeNumber", "3");
    RegisterLink link(port, messages, fuzzTiming());
    runMany(reg, [&](unsigned seed) {
        scramble(reg, seed, [](const std::string& f) {
            // The reply must echo the request's sequence and node, bytes 2 and 3. The emulator
            // passes on requests of at least 9 bytes, so both indexes exist.
            return SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), 'S', 0x41);
        });
        SerenaPrintReceipt(link, receipt());
    });
}

TEST_F(FuzzTest, Epson)
{
    EpsonEmulator reg;
    connect(reg);
    RegisterLink link(port, messages, fuzzTiming());
    runMany(reg, [&](unsigned seed) {
        scramble(reg, seed, [](const std::string& f) {
            return EpsonEmulator::isEnq(f) ? std::string("\x06") : "\x06" + EpsonEmulator::statusReply("00", "00");
        });
        EpsonPrintReceipt(link, receipt());
    });
}

TEST(ReplyParsing, RandomBytesNeverReadOutOfBounds)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(0, 12), byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (int n = len(rng); n > 0; --n)
            s += char(byte(rng));
        EpsonReply r{s};
        if (auto st = r.status()) {
            // Two hexadecimal digits cannot exceed FF, which is 255.
            EXPECT_LE(*st, 255);
        }
        (void)r.state();
        (void)SP300ReplyCode(s);
        if (SerenaReplyComplete(s)) {
            EXPECT_GE(s.size(), 9u);
        }
    }
}

} // namespace
} // namespace kiostra::test
