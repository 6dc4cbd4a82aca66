// A 20-line receipt through each register emulator, the emulator pacing its line at 9600
// baud. Prints the host's overhead: total time minus the line time of the bytes exchanged,
// minus the pauses the protocols mandate and the register's own think time.
#include "RegisterEmulators.h"

#include "fiscal/EpsonDriver.h"
#include "fiscal/SerenaDriver.h"
#include "fiscal/Sp300Driver.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "platform/Settings.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace kiostra;
using namespace kiostra::test;

namespace {

// Prints one fixed receipt of 20 lines through three fiscal drivers, each talking to its own
// emulated register over a pseudo-terminal, and works out how much time the host itself adds. Each
// run yields one row with the total time and the parts that are not the host's doing. The main
// function subtracts those parts, divides the rest by the number of exchanges and compares it with
// a limit. The settings folder has to be redirected before the first setting is saved, and both
// come before the runs.
Receipt twentyLines()
{
    Receipt r;
    for (int i = 1; i <= 20; ++i) {
        char total[16];
        // Varies the amounts with a decimal comma: i = 20 gives 1 + 6 and 260 % 100, so "7,60".
        std::snprintf(total, sizeof total, "%d,%02d", 1 + i % 7, (i * 13) % 100);
        r.grid.push_back(ReceiptLine{std::to_string(i), "ΕΙΔΟΣ " + std::to_string(i), std::to_string(1 + i % 3), "18",
                                     "1,00", "0,18", std::to_string(1 + i % 5), total});
    }
    return r;
}

struct Row {
    const char* model;
    double totalMs, lineMs, pausesMs, registerMs;
    size_t exchanges;
    size_t messages;
};

// Both port variables name the same emulator device, and pacing is on before the clock starts. The
// total is taken right after the driver returns, before the byte counters are read, so the
// bookkeeping is not timed.
template <class Driver> Row run(const char* model, PtyRegister& reg, double mandatedPausesMs, Driver&& driver)
{
    setenv("KIOSTRA_COM1", reg.devicePath().c_str(), 1);
    setenv("KIOSTRA_COM2", reg.devicePath().c_str(), 1);
    reg.setPacing(true);
    ScriptedMessages messages;
    SerialPort port;
    RegisterLink link(port, messages);
    const auto t0 = std::chrono::steady_clock::now();
    driver(link, twentyLines());
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double line = double(reg.bytesIn() + reg.bytesOut()) * PtyRegister::kByteMs;
    return {model, total, line, mandatedPausesMs, reg.registerDelayMs(), reg.requests().size(), messages.shown.size()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / ("bench_fiscal_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Points the settings at the temporary folder, so the two saves below do not touch the user's
    // own settings.
    setenv("KIOSTRA_SETTINGS_DIR", dir.c_str(), 1);
    setenv("KIOSTRA_PROGRAM_DIR", dir.c_str(), 1);
    settings::save("Zentara", "Stoixeia", "IDnodeNumber", "1");
    settings::save("Zentara", "Stoixeia", "SP300_Delay", "10");

    std::vector<Row> rows;
    {
        Sp300Emulator reg;
        // The allowance for pauses is 20 * 500 + 10 = 10,010 ms; the other two models are given 0.
        rows.push_back(
            run("Star SP300", reg, 20 * 500 + 10, [](RegisterLink& l, const Receipt& r) { SP300PrintReceipt(l, r); }));
    }
    {
        SerenaEmulator reg;
        rows.push_back(run("SerenaC", reg, 0, [](RegisterLink& l, const Receipt& r) { SerenaPrintReceipt(l, r); }));
    }
    {
        EpsonEmulator reg;
        reg.replyGapMs = 5;
        rows.push_back(run("Epson 210", reg, 0, [](RegisterLink& l, const Receipt& r) { EpsonPrintReceipt(l, r); }));
    }

    std::printf("20-line receipt, emulator paced at 9600 baud (%.2f ms a byte)\n", PtyRegister::kByteMs);
    std::printf("%-11s %10s %10s %10s %10s %10s %10s %12s %6s\n", "model", "total ms", "line ms", "pauses ms",
                "register", "overhead", "exchanges", "ms/exchange", "boxes");
    bool ok = true;
    for (const Row& r : rows) {
        const double overhead = r.totalMs - r.lineMs - r.pausesMs - r.registerMs;
        // The divisor is at least 1, so a run without any request does not divide by zero.
        const double per = overhead / double(std::max<size_t>(1, r.exchanges));
        // One slow model or one message box is enough to fail the whole benchmark, and ok never
        // turns true again. The result becomes the exit code.
        ok = ok && per <= 15.0 && r.messages == 0;
        std::printf("%-11s %10.1f %10.1f %10.1f %10.1f %10.1f %10zu %12.2f %6zu\n", r.model, r.totalMs, r.lineMs,
                    r.pausesMs, r.registerMs, overhead, r.exchanges, per, r.messages);
    }
    std::printf("target: <= 15 ms of overhead per exchange: %s\n", ok ? "met" : "NOT met");
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
