#pragma once
// A test installation, scripted message boxes and a port for the driver under test.
#include "RegisterEmulators.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "common/SharedState.h"
#include "fiscal/RegisterLink.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/SerialPort.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cstdlib>
#include <string>

namespace kiostra::test {

inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The waits of a test. An emulator's answer can come hundreds of milliseconds late on a loaded
// machine, and a short wait then takes it for silence and tells of it: every wait an answer
// ends keeps the register's own time-out, at least kAnswerMs, and a case shortens only the
// waits it expects to run out. Where one wait serves both in a case (the Epson step, the
// programming exchange), it takes kSharedMs: an answer's margin that silence still ends soon.
using Wait = int RegisterTiming::*;
inline constexpr int kAnswerMs = 5000;
inline constexpr int kSilenceMs = 300;
inline constexpr int kSharedMs = 1500;

inline RegisterTiming testTiming(std::initializer_list<Wait> runOut = {}, int ms = kSilenceMs)
{
    RegisterTiming t;
    for (Wait w : {&RegisterTiming::sp300StatusMs, &RegisterTiming::sp300OpenMs, &RegisterTiming::sp300PrinterStatusMs,
                   &RegisterTiming::sp300SellMs, &RegisterTiming::sp300CloseMs, &RegisterTiming::serenaProbeMs,
                   &RegisterTiming::serenaSellMs, &RegisterTiming::serenaCloseMs, &RegisterTiming::serenaReplyGraceMs,
                   &RegisterTiming::epsonStepMs, &RegisterTiming::epsonGatherMs, &RegisterTiming::programmingMs})
        t.*w = std::max(t.*w, kAnswerMs);
    t.sp300LinePauseMs = 5; // a pause between lines, not a wait for an answer
    for (Wait w : runOut)
        t.*w = ms;
    return t;
}

inline ReceiptLine line(std::string description, std::string quantity, std::string vat, std::string total,
                        std::string department, std::string net = "0", std::string vatAmount = "0")
{
    static int n = 0;
    return ReceiptLine{std::to_string(++n), std::move(description), std::move(quantity),   std::move(vat),
                       std::move(net),      std::move(vatAmount),   std::move(department), std::move(total)};
}

class FiscalTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    void TearDown() override
    {
        unsetenv("KIOSTRA_COM1");
        unsetenv("KIOSTRA_COM2");
    }
    void connect(const PtyRegister& r)
    {
        setenv("KIOSTRA_COM1", r.devicePath().c_str(), 1);
        setenv("KIOSTRA_COM2", r.devicePath().c_str(), 1);
    }
    static void set(const char* key, const char* value) { settings::save("Zentara", "Stoixeia", key, value); }
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.shown)
            out.push_back(m.text);
        return out;
    }
    template <class F> static double elapsedMs(F&& f)
    {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    TempInstall install;
    ScriptedMessages messages;
    SerialPort port;
};

} // namespace kiostra::test
