// A two-line receipt sold through the window and printed on the SP300 emulator over a pty.
#include "SalesFixture.h"

#include "tests/fiscal/RegisterEmulators.h"
#include "fiscal/Sp300Driver.h"
#include "sales/SalesWindow.h"

#include <QTableWidget>

#include <cstdlib>

namespace kiostra::test {
namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

TEST_F(SalesTest, TwoLineReceiptReachesTheRegister)
{
    Sp300Emulator reg;
    setenv("KIOSTRA_COM1", reg.devicePath().c_str(), 1);
    set("YparxeiTameiakh", "0");
    set("EinaiToKentriko", "False");
    set("TyPosTameiakhsMhxanhs", "1");
    set("UyraTameiakhs", "1");

    sales::SalesWindow w(context, messages);
    w.registerTiming.sp300LinePauseMs = 5;
    w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 2, 0}; };
    ASSERT_TRUE(w.load());
    const auto status = SP300Frame(0x21, {});
    ASSERT_EQ(reg.requests(), std::vector<std::string>{status}); // the probe of the load
    EXPECT_FALSE(w.session().storeWithoutPrinting);

    auto* grid = w.findChild<QTableWidget*>("Grid1_0");
    grid->item(1, 1)->setText("A1");
    grid->item(2, 1)->setText("5202");
    grid->item(2, 5)->setText("1");
    w.issueAction();
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Eidh_timologioy"), 2);

    const auto frames = reg.requests();
    const std::vector<std::string> expected = {
        SP300Frame(0x60, bytes({1, 1})), // open the receipt
        SP300Frame(0x66, SP300QuantityBytes(100) + bytes({2}) + SP300AmountBytes(1180) + bytes({18, 1})),
        SP300Frame(0x66, SP300QuantityBytes(100) + bytes({1}) + SP300AmountBytes(200) + bytes({4, 1})),
        SP300Frame(0x6F, SP300AmountBytes(1380) + bytes({5})), // card close with the total
    };
    // The expected frames arrive in this order among the status checks.
    size_t at = 0;
    for (const auto& f : frames)
        if (at < expected.size() && f == expected[at])
            ++at;
    EXPECT_EQ(at, expected.size());
    EXPECT_EQ(frames.back(), expected.back());
    EXPECT_FALSE(reg.receiptOpen);
    unsetenv("KIOSTRA_COM1");
}

TEST_F(SalesTest, RegisterFailureKeepsTheStoredDocument)
{
    Sp300Emulator reg;
    setenv("KIOSTRA_COM1", reg.devicePath().c_str(), 1);
    set("YparxeiTameiakh", "0");
    set("TyPosTameiakhsMhxanhs", "1");
    set("UyraTameiakhs", "1");
    sales::SalesWindow w(context, messages);
    w.registerTiming.sp300LinePauseMs = 5;
    w.registerTiming.sp300StatusMs = w.registerTiming.sp300OpenMs = w.registerTiming.sp300SellMs = 150;
    w.registerTiming.sp300CloseMs = w.registerTiming.sp300PrinterStatusMs = 150;
    w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
    ASSERT_TRUE(w.load());
    // From now on the register is silent.
    reg.script = [](const std::string&, int) { return std::optional<Answer>(silence()); };
    w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
    w.issueAction();
    EXPECT_FALSE(messages.shown.empty()); // the driver told the cashier
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(stockOf("A1"), 9);
    EXPECT_EQ(w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->text(), "");
    unsetenv("KIOSTRA_COM1");
}

} // namespace
} // namespace kiostra::test
