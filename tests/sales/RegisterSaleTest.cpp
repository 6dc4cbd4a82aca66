// A receipt sold through the window and printed on the register emulators over a pty.
#include "SalesFixture.h"

#include "tests/fiscal/RegisterEmulators.h"
#include "fiscal/EpsonDriver.h"
#include "fiscal/ReceiptHandOver.h"
#include "fiscal/Sp300Driver.h"
#include "sales/SalesWindow.h"

#include <QAbstractButton>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <functional>
#include <memory>

namespace kiostra::test {
namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Every wait an answer ends is long: on a loaded machine an emulator's answer can come hundreds
// of milliseconds late, and a short wait takes it for silence. Only the waits named run out
// soon.
RegisterTiming patientTiming(std::initializer_list<int RegisterTiming::*> silent = {}, int silentMs = 300)
{
    RegisterTiming t;
    for (auto w : {&RegisterTiming::sp300StatusMs, &RegisterTiming::sp300OpenMs, &RegisterTiming::sp300PrinterStatusMs,
                   &RegisterTiming::sp300SellMs, &RegisterTiming::sp300CloseMs, &RegisterTiming::serenaProbeMs,
                   &RegisterTiming::serenaSellMs, &RegisterTiming::serenaCloseMs, &RegisterTiming::serenaReplyGraceMs,
                   &RegisterTiming::epsonStepMs, &RegisterTiming::epsonGatherMs})
        t.*w = std::max(t.*w, 5000);
    t.sp300LinePauseMs = 5;
    for (auto w : silent)
        t.*w = silentMs;
    return t;
}

TEST_F(SalesTest, TwoLineReceiptReachesTheRegister)
{
    Sp300Emulator reg;
    useSp300On(reg.devicePath());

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
    // The load's probe is answered; the register falls silent once the receipt opens.
    w.registerTiming = patientTiming({&RegisterTiming::sp300OpenMs, &RegisterTiming::sp300PrinterStatusMs,
                                      &RegisterTiming::sp300SellMs, &RegisterTiming::sp300CloseMs},
                                     150);
    w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
    ASSERT_TRUE(w.load());
    ASSERT_FALSE(w.session().storeWithoutPrinting);
    reg.script = [](const std::string& f, int) {
        return Sp300Emulator::command(f) == sp300::Status ? std::nullopt : std::optional<Answer>(silence());
    };
    w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
    w.issueAction();
    EXPECT_FALSE(messages.shown.empty()); // the driver told the cashier
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(stockOf("A1"), 9);
    EXPECT_EQ(w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->text(), "");
    unsetenv("KIOSTRA_COM1");
}

// The register does not confirm the receipt's close, on each model: the document is stored once,
// and after the driver's own messages one more names it as stored (type, series and number), so
// that the cashier does not ring it up again. A confirmed receipt shows nothing.
TEST_F(SalesTest, AReceiptTheRegisterDidNotConfirmIsNamedAsStored)
{
    struct Model {
        const char* setting; // TyPosTameiakhsMhxanhs
        std::function<std::unique_ptr<PtyRegister>()> make;
        std::function<bool(const std::string& request)> isClose;
        std::function<Answer(const std::string& close)> refusal;
    };
    const Model sp300{"1", [] { return std::make_unique<Sp300Emulator>(); },
                      [](const std::string& f) { return Sp300Emulator::command(f) == sp300::Close; },
                      [](const std::string&) {
                          return reply(bytes({0x15, 0x2A}));
                      }};
    const Model serena{
        "2", [] { return std::make_unique<SerenaEmulator>(); },
        [](const std::string& f) { return f.size() == 10 && f[6] == 'A'; }, // the payment key alone
        [](const std::string& f) { return reply(SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), 'E', 3)); }};
    const Model epson{
        "3", [] { return std::make_unique<EpsonEmulator>(); },
        [](const std::string& f) { return !EpsonEmulator::isEnq(f) && EpsonEmulator::text(f).rfind("5/", 0) == 0; },
        [](const std::string&) {
            return Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("08", "00")}};
        }};
    enum class Close { Confirmed, Silent, Refused };
    const std::string comm = "Σφάλμα κατά την  επικοινωνία με την ταμειακή";
    const auto closeError = [](int code) {
        return "Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = " + std::to_string(code) +
            ") \n Κλείστε την απόδειξη χειροκίνητα";
    };
    const auto epsonCloseError = [](int code) {
        return "Σφάλμα κατά το κλείσιμο της απόδειξης (Αριθμός σφάλματος = " + std::to_string(code) +
            ")  \r Κλείστε την απόδειξη χειροκίνητα";
    };
    struct Case {
        const char* name;
        const Model& model;
        Close close;
        std::vector<std::string> driverTexts; // what the driver itself says, before the issue's word
    };
    const Case cases[] = {
        {"SP300 confirms", sp300, Close::Confirmed, {}},
        {"SP300 never answers the close", sp300, Close::Silent, {comm, closeError(203)}},
        {"SP300 refuses the close", sp300, Close::Refused, {closeError(42)}},
        {"SerenaC confirms", serena, Close::Confirmed, {}},
        {"SerenaC never answers the close", serena, Close::Silent, {comm, closeError(203)}},
        {"SerenaC answers the close with an error",
         serena,
         Close::Refused,
         {"Λάθος στη ταμειακή μηχανή\nΔεν έχει ενεργοποιηθεί το πληκτρολόγιο", closeError(3)}},
        {"Epson confirms", epson, Close::Confirmed, {}},
        {"Epson never answers the close", epson, Close::Silent, {epsonCloseError(255)}},
        {"Epson answers the close with an error", epson, Close::Refused, {epsonCloseError(8)}},
    };
    set("YparxeiTameiakh", "0");
    set("EinaiToKentriko", "False");
    set("UyraTameiakhs", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reg = c.model.make();
        setenv("KIOSTRA_COM1", reg->devicePath().c_str(), 1);
        set("TyPosTameiakhsMhxanhs", c.model.setting);
        reg->script = [&c](const std::string& f, int) -> std::optional<Answer> {
            if (c.close == Close::Confirmed || !c.model.isClose(f))
                return std::nullopt;
            return c.close == Close::Silent ? silence() : c.model.refusal(f);
        };
        sales::SalesWindow w(context, messages);
        // A silent close runs out its wait (Epson's step also waits for the answered ENQ).
        w.registerTiming = c.close == Close::Silent
            ? patientTiming({&RegisterTiming::sp300CloseMs, &RegisterTiming::serenaCloseMs,
                             &RegisterTiming::serenaReplyGraceMs, &RegisterTiming::epsonStepMs},
                            1500)
            : patientTiming();
        w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
        ASSERT_TRUE(w.load());
        ASSERT_FALSE(w.session().storeWithoutPrinting);
        const int64_t documents = count("SELECT COUNT(*) FROM Timologio");
        const int64_t stock = stockOf("A1");
        const std::string number = w.session().boxes[sales::box::Number];
        messages.shown.clear();

        w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
        w.issueAction();

        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), documents + 1);
        EXPECT_EQ(stockOf("A1"), stock - 1);
        EXPECT_EQ(count("SELECT Ariumos FROM Timologio ORDER BY AA DESC LIMIT 1"), std::stoll(number));
        std::vector<std::string> expected = c.driverTexts;
        if (c.close != Close::Confirmed)
            expected.push_back("Το παραστατικό ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ, σειρά Α, αριθμός " + number +
                               ", καταχωρήθηκε. Η ταμειακή δεν επιβεβαίωσε την εκτύπωση: μην το εκδώσετε ξανά.");
        std::vector<std::string> shown;
        for (const auto& m : messages.shown)
            shown.push_back(m.text);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->text(), "");
    }
    unsetenv("KIOSTRA_COM1");
}

// The register refuses the receipt before anything of it is on its paper (an SP300 still
// holding an open receipt above all): the cashier reads one message, the register's words and
// then the stored document's name with the one way to get it on the register, by hand; never
// a driver's word to print it again beside another not to issue it again.
TEST_F(SalesTest, AReceiptNothingOfWhichPrintedIsToldOnce)
{
    struct Case {
        const char* name;
        const char* setting; // TyPosTameiakhsMhxanhs
        std::function<std::unique_ptr<PtyRegister>()> make;
        std::function<std::optional<Answer>(const std::string& request)> refusal;
        std::string registerText;
    };
    const Case cases[] = {
        {"SP300 holding an open receipt", "1", [] { return std::make_unique<Sp300Emulator>(); },
         [](const std::string& f) {
             return Sp300Emulator::command(f) == sp300::Open ? std::optional(reply(bytes({0x15, 35}))) : std::nullopt;
         },
         "Υπάρχει ανοικτή απόδειξη. Πατήστε το πλήκτρο ΜΕΤΡΗΤΑ για να κλείσει."},
        {"SP300 refusing its probe", "1", [] { return std::make_unique<Sp300Emulator>(); },
         [](const std::string&) {
             return std::optional(reply(bytes({0x15, 0x09})));
         },
         "Σφάλμα κατά την  επικοινωνία με την ταμειακή\rΛάθος κατα την έναρξη της απόδειξης Κωδικός λάθους 9"},
        {"SerenaC reporting a bad status", "2", [] { return std::make_unique<SerenaEmulator>(); },
         [](const std::string& f) {
             return std::optional(reply(SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), 'S', 0x43)));
         },
         "Σφάλμα κατά την  επικοινωνία με την ταμειακή\nΤα είδη καταχωρήθηκαν, κτυπήστε χειροκίνητα την απόδειξη."},
        {"Epson refusing the only line", "3", [] { return std::make_unique<EpsonEmulator>(); },
         [](const std::string& f) {
             if (EpsonEmulator::isEnq(f) || EpsonEmulator::text(f).rfind("3/S/", 0) != 0)
                 return std::optional<Answer>();
             return std::optional(Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("11", "00")}});
         },
         "Το τμήμα και το ΦΠΑ δεν συμφωνούν στη  ταμειακή για το προίόν"},
    };
    set("YparxeiTameiakh", "0");
    set("EinaiToKentriko", "False");
    set("UyraTameiakhs", "1");
    set("IDnodeNumber", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reg = c.make();
        setenv("KIOSTRA_COM1", reg->devicePath().c_str(), 1);
        set("TyPosTameiakhsMhxanhs", c.setting);
        sales::SalesWindow w(context, messages);
        w.registerTiming = patientTiming();
        w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
        ASSERT_TRUE(w.load());
        ASSERT_FALSE(w.session().storeWithoutPrinting);
        reg->script = [&c](const std::string& f, int) { return c.refusal(f); };
        const int64_t documents = count("SELECT COUNT(*) FROM Timologio");
        const std::string number = w.session().boxes[sales::box::Number];
        messages.shown.clear();

        w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
        w.issueAction();

        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), documents + 1);
        std::vector<std::string> shown;
        for (const auto& m : messages.shown)
            shown.push_back(m.text);
        EXPECT_EQ(shown,
                  std::vector<std::string>{c.registerText + "\rΤο παραστατικό ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ, σειρά Α, αριθμός " +
                                           number +
                                           ", καταχωρήθηκε αλλά δεν τυπώθηκε στην ταμειακή. Κτυπήστε το "
                                           "χειροκίνητα στην ταμειακή και μην το εκδώσετε ξανά."});
        EXPECT_EQ(w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->text(), "");
    }
    unsetenv("KIOSTRA_COM1");
}

// A till that reads a moment late finds the Epson's ACK and its reply in one read, with or without
// a byte of noise on the line between them: the load's probe, each line and the payment are read
// whole from the reply's STX, the receipt is printed and nothing is told.
TEST_F(SalesTest, AnEpsonReplyThatComesWithItsAckIsRead)
{
    const struct {
        const char* name;
        int noise;
    } cases[] = {{"the ACK and the reply", -1},
                 {"a NUL between them", 0x00},
                 {"a 0xFF between them", 0xFF},
                 {"a digit between them", '0'},
                 {"an ETX between them", 0x03}};
    set("YparxeiTameiakh", "0");
    set("EinaiToKentriko", "False");
    set("TyPosTameiakhsMhxanhs", "3");
    set("UyraTameiakhs", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EpsonEmulator reg;
        reg.replyWithAck = true;
        reg.noiseAfterAck = c.noise;
        setenv("KIOSTRA_COM1", reg.devicePath().c_str(), 1);
        messages.shown.clear();
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100"); // each case sells the same items
        const int64_t before = count("SELECT COUNT(*) FROM Timologio");
        sales::SalesWindow w(context, messages);
        w.registerTiming = patientTiming();
        w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
        ASSERT_TRUE(w.load());
        EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
        EXPECT_FALSE(w.session().storeWithoutPrinting);

        auto* grid = w.findChild<QTableWidget*>("Grid1_0");
        grid->item(1, 1)->setText("A1");
        grid->item(2, 1)->setText("5202");
        grid->item(2, 5)->setText("1");
        w.issueAction();
        EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), before + 1);
        // Every frame as the register takes it, each after its ENQ: the load's probe, the entry's,
        // the two lines and the cash payment.
        std::vector<std::string> expected;
        for (const std::string& text :
             {std::string("?/"), std::string("?/"), EpsonSellCommand("ΤΕΤΡΑΔΙΟ", 1, 11.8, 18, 2),
              EpsonSellCommand("ΣΤΥΛΟ", 1, 2.0, 4, 1), EpsonPaymentCommand(13.8, 0)}) {
            expected.push_back("\x05");
            expected.push_back(EpsonFrame(text));
        }
        EXPECT_EQ(reg.requests(), expected);
    }
    unsetenv("KIOSTRA_COM1");
}

// A probe at the load that leaves the window storing without printing tells the cashier so in one
// box, whether or not the driver showed a box of its own: the driver's words, where it said any,
// then that documents are stored without printing until the window is opened again; where it said
// nothing, that the register did not answer and that sentence. Each receipt issued after it,
// the register answering again, is stored, nothing reaches the register, and one box names it
// as stored without printing until the window opens again; a window whose probe was answered
// and whose cashier ticked the box names its receipt so too.
TEST_F(SalesTest, AProbeThatLeavesTheWindowStoringWithoutPrintingSaysSoInOneBoxAndAtEachIssue)
{
    struct Case {
        const char* name;
        const char* setting; // TyPosTameiakhsMhxanhs
        std::function<std::unique_ptr<PtyRegister>()> make;
        std::optional<Answer> answer; // to every request but an Epson's ENQ; nullopt: the register's own
        RegisterTiming timing;
        std::string driverSaid; // the driver's own box; "" none
        bool told = true;
    };
    const auto epson = [] { return std::make_unique<EpsonEmulator>(); };
    const auto serena = [] { return std::make_unique<SerenaEmulator>(); };
    const auto sp300 = [] { return std::make_unique<Sp300Emulator>(); };
    const std::string timeout = "Σφάλμα κατά την  επικοινωνία με την ταμειακή";
    const Case cases[] = {
        {"Epson ready", "3", epson, std::nullopt, patientTiming(), "", false},
        {"Epson silent", "3", epson, silence(), patientTiming({&RegisterTiming::epsonStepMs}), ""},
        {"Epson refusing the probe", "3", epson, reply("\x15"), patientTiming(), ""},
        {"Epson out of paper", "3", epson, Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "04")}},
         patientTiming(), "Η ταμειακή δεν έχει χαρτί "},
        {"Epson busy", "3", epson, Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "01")}}, patientTiming(),
         "Η ταμειακή είναι απασχολημένη "},
        {"Epson in error", "3", epson, Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("08", "00")}},
         patientTiming(), "Πρόβλημα με τη ταμειακη αριθμός 08"},
        {"SerenaC ready", "2", serena, std::nullopt, patientTiming(), "", false},
        {"SerenaC refusing the probe", "2", serena, reply("\x15"), patientTiming(), ""},
        {"SerenaC silent", "2", serena, silence(), patientTiming({&RegisterTiming::serenaProbeMs}), timeout},
        {"SP300 ready", "1", sp300, std::nullopt, patientTiming(), "", false},
        {"SP300 silent", "1", sp300, silence(), patientTiming({&RegisterTiming::sp300StatusMs}), timeout},
        {"SP300 refusing the probe", "1", sp300, reply(std::string("\x15\x23", 2)), patientTiming(), timeout},
    };
    set("YparxeiTameiakh", "0");
    set("EinaiToKentriko", "False");
    set("UyraTameiakhs", "1");
    set("IDnodeNumber", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reg = c.make();
        setenv("KIOSTRA_COM1", reg->devicePath().c_str(), 1);
        set("TyPosTameiakhsMhxanhs", c.setting);
        reg->script = [&c](const std::string& f, int) {
            return EpsonEmulator::isEnq(f) && c.setting == std::string("3") ? std::nullopt : c.answer;
        };
        messages.shown.clear();
        sales::SalesWindow w(context, messages);
        w.registerTiming = c.timing;
        ASSERT_TRUE(w.load());
        std::vector<std::string> shown;
        for (const auto& m : messages.shown)
            shown.push_back(m.text);
        std::vector<std::string> expected;
        if (c.told)
            expected.push_back(c.driverSaid.empty() ? std::string(kProbeStoresWithoutPrinting)
                                                    : c.driverSaid + "\r" + kStoredWithoutPrinting);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(w.session().storeWithoutPrinting, c.told);
        EXPECT_EQ(w.session().storeWithoutPrintingLocked, c.told);

        // Paper in, the register answering: the receipt still goes to the store alone.
        reg->script = nullptr;
        if (!c.told)
            w.findChild<QAbstractButton*>("SSCheck1_0")->click();
        ASSERT_TRUE(w.session().storeWithoutPrinting);
        w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
        const size_t requests = reg->requests().size();
        const int64_t documents = count("SELECT COUNT(*) FROM Timologio");
        const std::string number = w.session().boxes[sales::box::Number];
        messages.shown.clear();
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 10 WHERE Kvdikos_eidoys = 'A1'");
        w.findChild<QTableWidget*>("Grid1_0")->item(1, 1)->setText("A1");
        w.issueAction();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), documents + 1);
        EXPECT_EQ(reg->requests().size(), requests);
        shown.clear();
        for (const auto& m : messages.shown)
            shown.push_back(m.text);
        EXPECT_EQ(shown,
                  std::vector<std::string>{
                      "Το παραστατικό ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ, σειρά Α, αριθμός " + number +
                      ", καταχωρήθηκε χωρίς εκτύπωση στην ταμειακή." +
                      (c.told ? " Τα παραστατικά καταχωρούνται χωρίς εκτύπωση μέχρι να ανοίξετε ξανά την "
                                "οθόνη πωλήσεων."
                              : "")});
    }
    unsetenv("KIOSTRA_COM1");
}

} // namespace
} // namespace kiostra::test
