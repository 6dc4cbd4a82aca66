// Star SP300 driver against its emulator.
#include "FiscalFixture.h"

#include "fiscal/Sp300Driver.h"

#include <algorithm>
#include <deque>

namespace kiostra::test {
namespace {

// Exercises the driver at two levels: frames built by hand are compared byte for byte, then whole
// receipts go through SP300PrintReceipt to an emulated register. A complete receipt runs as probe,
// status, open, then a printer check and a sale for each line, then one close. The tests read two
// records afterwards, the frames the emulator received and the messages shown to the cashier, so
// they cover both what was sent and where the driver stopped. The result depends on whether a sale
// may already be on paper: before that the error text comes back in the report, after it the
// driver shows the boxes itself.
const std::string kStatus = bytes({0xE5, 0xF1, 0xFE, 0x21, 0x21, 0x21});
const std::string kPrinterStatus = bytes({0xE5, 0xF1, 0xFE, 0x32, 0x32, 0x32});
// The last two bytes of a frame are check bytes over the command and its data, without the E5 F1
// FE header: first their XOR, then the low byte of their sum. Here 0x60 ^ 1 ^ 1 = 0x60 and 0x60 +
// 1 + 1 = 0x62.
const std::string kOpen = bytes({0xE5, 0xF1, 0xFE, 0x60, 0x01, 0x01, 0x60, 0x62});

TEST(Sp300Frames, ExamplesByteForByte)
{
    struct Case {
        const char* what;
        std::string built;
        std::string expected;
    };
    // Quantities travel in hundredths of a piece and amounts in cents, both as four bytes with the
    // lowest first. Two pieces are 200, or C8 00 00 00, and a total of 3,00 is sent as the unit
    // price 150, or 96 00 00 00. In that sale the bytes from 0x66 on add up to 0x1DA, of which
    // only DA is kept as the last check byte.
    const Case cases[] = {
        {"status", SP300Frame(0x21, {}), kStatus},
        {"open", SP300Frame(0x60, bytes({1, 1})), kOpen},
        {"sale 2 pcs dept 3 total 3,00 VAT 18",
         SP300Frame(0x66, SP300QuantityBytes(200) + bytes({3}) + SP300AmountBytes(150) + bytes({18, 1})),
         bytes({0xE5, 0xF1, 0xFE, 0x66, 0xC8, 0, 0, 0, 3, 0x96, 0, 0, 0, 0x12, 1, 0x28, 0xDA})},
        {"close 3,00 cash", SP300Frame(0x6F, SP300AmountBytes(300) + bytes({0})),
         bytes({0xE5, 0xF1, 0xFE, 0x6F, 0x2C, 0x01, 0, 0, 0, 0x42, 0x9C})},
        {"close 12,50 card", SP300Frame(0x6F, SP300AmountBytes(1250) + bytes({5})),
         bytes({0xE5, 0xF1, 0xFE, 0x6F, 0xE2, 0x04, 0, 0, 5, 0x8C, 0x5A})},
        {"largest total", SP300AmountBytes(16777215), bytes({0xFF, 0xFF, 0xFF, 0})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.what;
}

class Sp300Receipt : public FiscalTest {
protected:
    // The base set-up comes first, since the emulator is connected and the setting written on top
    // of what it prepares.
    void SetUp() override
    {
        FiscalTest::SetUp();
        connect(reg);
        set("UyraTameiakhs", "1");
    }
    std::vector<std::string> commandsOf(const std::vector<std::string>& frames)
    {
        std::vector<std::string> out;
        for (const auto& f : frames)
            out.push_back(f.substr(0, 4));
        return out;
    }
    // One emulator serves the whole test, so its frame list and its receiptOpen flag carry over
    // from one receipt to the next within that test.
    Sp300Emulator reg;
};

TEST_F(Sp300Receipt, SendsProbeOpenSalesAndCloseWithTheLineTotals)
{
    RegisterLink link(port, messages);
    Receipt r;
    // Payment mode 2 must reach the register as byte 5 at the end of the close frame, the same
    // byte as in the card example above.
    r.paymentMode = 2;
    r.grid = {line("A", "2", "18", "3,00", "3"),
              line("B", "3", "4,5", "1,00", "2"), // 33 cents a piece, 100 cents to the total
              line("C", "0", "18", "0,50", "1")}; // quantity 0 is one piece
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::Confirmed);

    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    const auto frames = reg.requests();
    // Ten frames are the probe, the open's own status, the open, three pairs of printer check and
    // sale, and the close. The indexes below rely on this order, with sales at 4, 6 and 8.
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames[0], kStatus);
    EXPECT_EQ(frames[1], kStatus);
    EXPECT_EQ(frames[2], kOpen);
    EXPECT_EQ(frames[3], kPrinterStatus);
    EXPECT_EQ(frames[4], bytes({0xE5, 0xF1, 0xFE, 0x66, 0xC8, 0, 0, 0, 3, 0x96, 0, 0, 0, 0x12, 1, 0x28, 0xDA}));
    // The unit price is the line total divided by the quantity, cut to whole cents: 100 / 3 gives
    // 33. The VAT rate 4,5 goes out as the whole number 4.
    EXPECT_EQ(frames[6], SP300Frame(0x66, SP300QuantityBytes(300) + bytes({2}) + SP300AmountBytes(33) + bytes({4, 1})));
    EXPECT_EQ(frames[8],
              SP300Frame(0x66, SP300QuantityBytes(100) + bytes({1}) + SP300AmountBytes(50) + bytes({18, 1})));
    // The close carries the sum of the line totals, 300 + 100 + 50 = 450. Adding up the unit
    // prices sent would give 449, because three pieces at 33 make only 99.
    EXPECT_EQ(frames[9], SP300Frame(0x6F, SP300AmountBytes(450) + bytes({5})));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(reg.receiptOpen);
}

// A receipt with nothing to sell must be recognised before the probe, so not even a status frame
// may reach the register and the cashier sees no message.
TEST_F(Sp300Receipt, NoPrintableLineSendsNothing)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.skipVatZeroLines = true;
    r.grid = {line("A", "1", "0", "1,00", "1"), line("B", "1", "0", "2,00", "1")};
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::NothingToPrint);
    r.skipVatZeroLines = false;
    // An empty first row ends the grid, so the valid line in the second row does not count.
    r.grid = {ReceiptLine{}, line("A", "1", "18", "1,00", "1")}; // row 1 empty: no lines
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::NothingToPrint);
    EXPECT_TRUE(reg.requests().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Sp300Receipt, PrinterOffLineAndOutOfPaperAreToldUntilReady)
{
    // The emulator reports off line for one check and then no paper for two, which gives three
    // questions in that order before the printer is ready.
    reg.offLineChecks = 1;
    reg.noPaperChecks = 2;
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("A", "1", "18", "1,00", "1")};
    // Questions the cashier answered once the printer was ready: the receipt went through.
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::Confirmed);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text,
              "Ο εκτυπωτής είναι OFF Line , πατήστε το ON line πάνω στη ταμειακή μηχανή\n και πατήστε το ΟΚ");
    EXPECT_EQ(messages.shown[1].text,
              "Η ταμειακή μηχανή δεν έχει χαρτί. Μη την κλήσετε. Βάλτε χαρτί \n και πατήστε το ΟΚ");
    EXPECT_EQ(messages.shown[2].title, "Προσοχή");
    EXPECT_EQ(messages.shown[2].icon, MsgIcon::Information);
    const auto frames = reg.requests();
    EXPECT_EQ(Sp300Emulator::command(frames.back()), 0x6F);
    // Three checks found the printer not ready and the fourth found it ready. The check is sent
    // again after each answer, while the sale itself goes out only once.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), kPrinterStatus), 4);
}

// A printer that never gets ready: after the third question the cashier may give up on it;
// the receipt then ends as an item error and nothing more is sent. OK keeps asking.
TEST_F(Sp300Receipt, UnreadyPrinterOffersAWayOutAfterTheThirdQuestion)
{
    struct Case {
        const char* name;
        bool offLine;
        std::deque<MsgResult> answers;
        bool sold;
    };
    const Case cases[] = {
        {"off line, given up", true, {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Cancel}, false},
        {"no paper, given up", false, {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Cancel}, false},
        {"off line, waited for",
         true,
         {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Ok},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        messages.answers = c.answers;
        (c.offLine ? reg.offLineChecks : reg.noPaperChecks) = 5;
        // The emulator keeps the frames of the earlier cases, so this count marks where the
        // current case begins.
        const size_t before = reg.requests().size();
        RegisterLink link(port, messages);
        Receipt r;
        r.grid = {line("A", "1", "18", "1,00", "1")};
        // Given up before the first sale went out: nothing of the receipt is on the paper, and
        // what went wrong comes back for the one message of the issue.
        const PrintReport report = SP300PrintReceipt(link, r);
        EXPECT_EQ(report.result, c.sold ? PrintResult::Confirmed : PrintResult::NothingPrinted);
        const auto all = reg.requests();
        const std::vector<std::string> frames(all.begin() + long(before), all.end());
        // Each unready check leads to one question. When the line is sold there is one check more,
        // the one that found the printer ready, so six checks mean five questions; when given up,
        // all four checks led to a question.
        const auto questions = size_t(std::count(frames.begin(), frames.end(), kPrinterStatus)) - (c.sold ? 1 : 0);
        ASSERT_EQ(questions, c.sold ? 5u : 4u);
        for (size_t i = 0; i < questions; ++i)
            EXPECT_EQ(messages.shown[i].buttons, i < 3 ? MsgButtons::Ok : MsgButtons::OkCancel) << i;
        // Index 3 is the fourth question, the first with a Cancel button, and its text must also
        // tell the cashier about that way out.
        EXPECT_NE(messages.shown[3].text.find(kPrinterWayOut), std::string::npos);
        const bool sold = std::any_of(frames.begin(), frames.end(),
                                      [](const std::string& f) { return Sp300Emulator::command(f) == 0x66; });
        EXPECT_EQ(sold, c.sold);
        if (!c.sold) {
            EXPECT_EQ(messages.shown.size(), 4u);
            EXPECT_EQ(report.registerText, itemErrorText(regcode::PrinterNotReady, "\n"));
            EXPECT_FALSE(port.isOpen());
        }
        // Giving up after four questions leaves one unready check unused and the receipt open in
        // the emulator. Both are cleared so that the next case starts from a ready register.
        reg.offLineChecks = 0;
        reg.noPaperChecks = 0;
        reg.receiptOpen = false;
    }
}

// One failure to inject and all that must follow from it. Either boxes or handedUp is filled, not
// both: the driver reports a failure on screen or returns its text, so the cashier is not told
// twice.
struct FailureCase {
    const char* name;
    uint8_t command;
    // Counted from 1 among the frames with this command only. For 0x21 the first is the probe and
    // the second is the status sent by the open; for 0x32 and 0x66 it is the number of the receipt
    // line.
    int nth;
    Answer answer;
    RegisterTiming timing;
    PrintResult result;
    std::vector<std::pair<std::string, std::string>> boxes; // text, title
    std::string handedUp; // what went wrong, for the one message of a receipt nothing of which printed
    // The last frame the register may have seen. It equals the failing command in each case, which
    // proves that the driver neither goes on to the next step nor tries to close the receipt by
    // itself.
    uint8_t lastCommandSent;
};

// Two lines; the nth frame of a command gets the answer. Before the first sale goes out (or
// when the register refuses it) nothing of the receipt is on the paper: the driver shows
// nothing and hands up what went wrong. From a sale the register may have printed on, it tells
// the cashier itself.
TEST_F(Sp300Receipt, FailuresTellTheCashierAndStop)
{
    // The texts are compared exactly, including the double space here, so a change of wording in
    // the driver must be made here as well.
    const std::string comm = "Σφάλμα κατά την  επικοινωνία με την ταμειακή";
    const std::string item7 =
        "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 7) \n  Κλείστε την απόδειξη χειροκίνητα";
    // 203 is the number the driver uses when no complete answer arrives, be it silence, a lost
    // connection or an answer cut short. Other numbers, such as the 7 above, come from the
    // register's own reply after the NAK byte 0x15.
    const std::string item203 =
        "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 203) \n  Κλείστε την απόδειξη χειροκίνητα";
    const std::string refused7 = "Σφάλμα κατά την επικοινωνία με την ταμειακή μηχανή με αριθμό 7";
    const std::string itemTitle = "Σφάλμα κατα την εκτύπωση";
    const RegisterTiming answered = testTiming();
    // Names the one wait that the case is going to run out, so that a silent register does not
    // cost the test the full time-out.
    const auto silentAt = [](Wait w) { return testTiming({w}); };
    // Two cases differ in a single byte but not in outcome class by chance: a first sale answered
    // 15 07 is a clear refusal, so nothing was printed, while 7F 06 is neither ACK nor NAK and may
    // follow a printed line. The driver then takes the second byte as the error number, hence 6 in
    // the texts. Where several texts are handed up, they are joined by a carriage return in the
    // order they arose.
    const FailureCase cases[] = {
        {"probe silent",
         0x21,
         1,
         silence(),
         silentAt(&RegisterTiming::sp300StatusMs),
         PrintResult::NothingPrinted,
         {},
         comm,
         0x21},
        {"probe refused",
         0x21,
         1,
         reply(bytes({0x15, 0x09})),
         answered,
         PrintResult::NothingPrinted,
         {},
         comm + "\rΛάθος κατα την έναρξη της απόδειξης Κωδικός λάθους 9",
         0x21},
        {"open status refused",
         0x21,
         2,
         reply(bytes({0x15, 0x0B})),
         answered,
         PrintResult::NothingPrinted,
         {},
         "Λάθος κατα την έναρξη της απόδειξης Κωδικός λάθους 11",
         0x21},
        {"receipt already open",
         0x60,
         1,
         reply(bytes({0x15, 35})),
         answered,
         PrintResult::NothingPrinted,
         {},
         "Υπάρχει ανοικτή απόδειξη. Πατήστε το πλήκτρο ΜΕΤΡΗΤΑ για να κλείσει.",
         0x60},
        {"open silent",
         0x60,
         1,
         silence(),
         silentAt(&RegisterTiming::sp300OpenMs),
         PrintResult::NothingPrinted,
         {},
         comm,
         0x60},
        {"printer status NAK at the first line",
         0x32,
         1,
         reply(bytes({0x15, 0x07})),
         answered,
         PrintResult::NothingPrinted,
         {},
         item7,
         0x32},
        {"printer status short at the first line",
         0x32,
         1,
         reply(bytes({0x06, 0x00})),
         silentAt(&RegisterTiming::sp300PrinterStatusMs),
         PrintResult::NothingPrinted,
         {},
         comm + "\r" + item203,
         0x32},
        {"first sale refused",
         0x66,
         1,
         reply(bytes({0x15, 0x07})),
         answered,
         PrintResult::NothingPrinted,
         {},
         refused7 + "\r" + item7,
         0x66},
        {"printer status NAK at the second line",
         0x32,
         2,
         reply(bytes({0x15, 0x07})),
         answered,
         PrintResult::NotConfirmed,
         {{item7, itemTitle}},
         "",
         0x32},
        {"first sale answered with a stray byte before its ACK: it may have printed",
         0x66,
         1,
         reply(bytes({0x7F, 0x06})),
         answered,
         PrintResult::NotConfirmed,
         {{"Σφάλμα κατά την επικοινωνία με την ταμειακή μηχανή με αριθμό 6", "Προσοχή"},
          {"Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 6) \n  Κλείστε την απόδειξη χειροκίνητα",
           itemTitle}},
         "",
         0x66},
        {"second sale refused",
         0x66,
         2,
         reply(bytes({0x15, 0x07})),
         answered,
         PrintResult::NotConfirmed,
         {{refused7, "Προσοχή"}, {item7, itemTitle}},
         "",
         0x66},
        {"first sale silent: it may have printed",
         0x66,
         1,
         silence(),
         silentAt(&RegisterTiming::sp300SellMs),
         PrintResult::NotConfirmed,
         {{comm, "Προσοχή"}, {item203, itemTitle}},
         "",
         0x66},
        {"peer hangs up mid-receipt",
         0x66,
         2,
         hangUp(),
         answered,
         PrintResult::NotConfirmed,
         {{comm, "Προσοχή"}, {item203, itemTitle}},
         "",
         0x66},
        {"close refused",
         0x6F,
         1,
         reply(bytes({0x15, 0x2A})),
         answered,
         PrintResult::NotConfirmed,
         {{"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 42) \n Κλείστε την απόδειξη χειροκίνητα",
           itemTitle}},
         "",
         0x6F},
        {"close silent",
         0x6F,
         1,
         silence(),
         silentAt(&RegisterTiming::sp300CloseMs),
         PrintResult::NotConfirmed,
         {{comm, "Προσοχή"},
          {"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 203) \n Κλείστε την απόδειξη χειροκίνητα",
           itemTitle}},
         "",
         0x6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sp300Emulator emulator;
        connect(emulator);
        // The counter is held through a shared pointer because the lambda is stored in a
        // std::function: copies of it then go on counting together, and its const call operator
        // can still change the number.
        auto count = std::make_shared<int>(0);
        emulator.script = [&, count](const std::string& f, int) -> std::optional<Answer> {
            // The command is tested first, so that only frames of that command advance the
            // counter. Returning nullopt leaves the frame to the emulator's normal answer, which
            // carries the receipt up to the chosen point.
            if (Sp300Emulator::command(f) == c.command && ++*count == c.nth)
                return c.answer;
            return std::nullopt;
        };
        messages.shown.clear();
        // Each case has its own port and emulator, so a connection broken by one case, as when the
        // peer hangs up, cannot affect the next.
        SerialPort p;
        RegisterLink link(p, messages, c.timing);
        Receipt r;
        r.grid = {line("A", "1", "18", "1,00", "1"), line("B", "2", "18", "2,00", "1")};
        PrintReport report;
        const double ms = elapsedMs([&] { report = SP300PrintReceipt(link, r); });
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.registerText, c.handedUp);
        // An assertion that stops the test, since the loop below indexes the shown messages by the
        // expected count.
        ASSERT_EQ(messages.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(messages.shown[i].text, c.boxes[i].first);
            EXPECT_EQ(messages.shown[i].title, c.boxes[i].second);
        }
        const auto frames = emulator.requests();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(Sp300Emulator::command(frames.back()), c.lastCommandSent);
        EXPECT_FALSE(p.isOpen());
        EXPECT_LT(ms, 4000.0); // a wait left at an answer's length would take 5 s
    }
}

TEST_F(Sp300Receipt, MoreThanAHundredPiecesIsRefusedAfterThePrinterCheck)
{
    RegisterLink link(port, messages);
    Receipt r;
    // The limit itself is allowed: 100 pieces are sold and 101 are refused. As the first line may
    // already be on paper, the result is NotConfirmed and the cashier gets the messages directly.
    r.grid = {line("A", "100", "18", "100,00", "1"), line("B", "101", "18", "101,00", "1")};
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::NotConfirmed);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "H ποσότητα είναι μεγαλύτερη από 100 τεμάχια");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(messages.shown[1].text,
              "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 200) \n  Κλείστε την απόδειξη χειροκίνητα");
    const auto frames = reg.requests();
    EXPECT_EQ(frames.back(), kPrinterStatus); // the 101-piece sale never went out
    EXPECT_TRUE(reg.receiptOpen);             // left open for the cashier
}

TEST_F(Sp300Receipt, UnreadableCellIsNotSentWithTheLineBeforeIt)
{
    RegisterLink link(port, messages, testTiming());
    Receipt r;
    // The second line has an empty total. It must be rejected with number 13 instead of being sold
    // with the figures of line A, so exactly one sale goes out and no close follows.
    r.grid = {line("A", "1", "18", "1,00", "1"), line("B", "1", "18", "", "1")};
    EXPECT_EQ(SP300PrintReceipt(link, r).result, PrintResult::NotConfirmed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 13) \n  Κλείστε την απόδειξη χειροκίνητα");
    const auto frames = reg.requests();
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](auto& f) { return Sp300Emulator::command(f) == 0x66; }),
              1);
    EXPECT_NE(Sp300Emulator::command(frames.back()), 0x6F);
}

TEST_F(Sp300Receipt, PortThatDoesNotOpenEndsInTheTimeOutMessage)
{
    setenv("KIOSTRA_COM1", "/nonexistent/tty", 1);
    // With the default time-outs, finishing within a second shows that a port that fails to open
    // is reported at once and no answer is waited for.
    RegisterLink link(port, messages); // the register's own time-outs: ends at once anyway
    Receipt r;
    r.grid = {line("A", "1", "18", "1,00", "1")};
    PrintReport report;
    const double ms = elapsedMs([&] { report = SP300PrintReceipt(link, r); });
    EXPECT_EQ(report.result, PrintResult::NothingPrinted);
    EXPECT_EQ(report.registerText, "Σφάλμα κατά την  επικοινωνία με την ταμειακή");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_LT(ms, 1000.0);
}

TEST_F(Sp300Receipt, ProbeTimesOutAfterItsFiveSeconds)
{
    // Silence for every frame, combined with the default timing of the link below, measures the
    // real wait of the probe. The upper bound of 6500 ms leaves no room for a second full wait.
    reg.script = [](const std::string&, int) -> std::optional<Answer> { return silence(); };
    RegisterLink link(port, messages);
    uint8_t r = 0;
    const double ms = elapsedMs([&] { r = SP300Probe(link); });
    EXPECT_EQ(r, 203);
    EXPECT_GE(ms, 4900.0);
    EXPECT_LT(ms, 6500.0);
    EXPECT_TRUE(port.isOpen()); // the probe leaves the port open
}

} // namespace
} // namespace kiostra::test
