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

#include <chrono>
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

// Short waits for the tests of silence; the protocol values themselves are the defaults.
inline RegisterTiming quickTiming()
{
    RegisterTiming t;
    t.sp300StatusMs = t.sp300OpenMs = t.sp300PrinterStatusMs = t.sp300SellMs = t.sp300CloseMs = 300;
    t.sp300LinePauseMs = 5;
    t.serenaProbeMs = 300;
    t.serenaSellMs = t.serenaCloseMs = 250;
    t.serenaReplyGraceMs = 100;
    t.epsonStepMs = 300;
    t.epsonGatherMs = 300;
    t.programmingMs = 300;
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
