// Epson 210 driver against its emulator.
#include "FiscalFixture.h"

#include "fiscal/EpsonDriver.h"
#include "platform/CodePage.h"

#include <deque>

namespace kiostra::test {
namespace {

// A frame is STX, the text, two checksum digits and ETX. The bytes of "?/" add up to 63 + 47 =
// 110, which leaves 10, sent as the characters 0x31 0x30.
TEST(EpsonFrames, StatusFrameAndSellCommand)
{
    EXPECT_EQ(EpsonFrame("?/"), bytes({0x02, 0x3F, 0x2F, 0x31, 0x30, 0x03}));
    // The arguments after the description are quantity, line total, VAT and department. The
    // command carries the unit price instead of the total, 3.0 / 2 = 1.5, and puts the department
    // ahead of the VAT.
    const std::string pen = EpsonSellCommand("PEN", 2, 3.0, 19, 1);
    EXPECT_EQ(pen, "3/S/PEN" + std::string(16, ' ') + "//2/1.5/1/19/");
    EXPECT_EQ(pen.size(), 36u);
    // The 36 bytes add up to 1602; 1602 mod 256 is 66, and 66 mod 100 stays 66.
    EXPECT_EQ(EpsonChecksum(pen), "66");
}

// Whole amounts keep two decimals while others drop a trailing zero: 3 becomes 3.00, but 1.5 stays
// 1.5. The case 12345.67 shows that no thousands separator or exponent comes in.
TEST(EpsonFrames, NumberTexts)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{3, "3.00"}, {1.5, "1.5"},       {2.35, "2.35"},         {roundHalfEven(10.0 / 3, 2), "3.33"},
                          {0, "0.00"}, {249.99, "249.99"}, {12345.67, "12345.67"}, {0.05, "0.05"}};
    for (const auto& c : cases)
        EXPECT_EQ(EpsonNumberText(c.value), c.text) << c.value;
}

// The length counts after conversion to code page 737, where a Greek letter takes one byte. In
// UTF-8 it takes two, so a cut at 19 bytes there would lose about half the text and could split a
// letter. The part kept here is 9 letters, a space and 9 letters.
TEST(EpsonFrames, DescriptionIsCutOrPaddedToNineteenInTheOemPage)
{
    const std::string longText = EpsonSellCommand("ΕΦΗΜΕΡΙΔΑ ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗ", 1, 5.0, 4, 2);
    EXPECT_EQ(longText, "3/S/" + codepage::utf8To737("ΕΦΗΜΕΡΙΔΑ ΚΑΘΗΜΕΡΙΝ") + "//1/5.00/2/4/");
    // One letter and 18 spaces make up the 19, and 10.0 / 4 gives the unit price 2.5.
    EXPECT_EQ(EpsonSellCommand("A", 4, 10.0, 19, 3), "3/S/A" + std::string(18, ' ') + "//4/2.5/3/19/");
}

// Payment mode 0 goes out as 33 with the word for cash, mode 2 as 11 with the word for card. The
// words are sent in code page 737 too, so the expected text has to be converted before it is
// compared.
TEST(EpsonFrames, PaymentCommands)
{
    EXPECT_EQ(EpsonPaymentCommand(12.5, 0), "5/33/12.5//1.000000/" + codepage::utf8To737("Μετρητα") + "/");
    EXPECT_EQ(EpsonPaymentCommand(3, 2), "5/11/3.00//1.000000/" + codepage::utf8To737("Καρτα") + "/");
}

// Status and state are read independently, and one can be there without the other: "00" followed
// by ETX gives status 0 and no state, while "zz/00/" gives state 00 and no status, because zz is
// not hexadecimal.
TEST(EpsonFrames, ReplyPositionsAreBoundsChecked)
{
    struct Case {
        std::string reply;
        std::optional<int> status;
        std::optional<std::string> state;
    };
    // STX stands in a literal of its own because a hex escape swallows the hex digits that follow
    // it: "\x0200" would be one oversized escape. The status is hexadecimal, so 1A is expected as
    // 26.
    const Case cases[] = {
        {"\x02"
         "00/04/\x03",
         0, "04"},
        {"\x02"
         "1A/00/\x03",
         26, "00"},
        {"\x02"
         "0",
         std::nullopt, std::nullopt},
        {"\x02"
         "zz/00/\x03",
         std::nullopt, "00"},
        {"\x02"
         "00\x03",
         0, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EpsonReply r{c.reply};
        EXPECT_EQ(r.status(), c.status) << c.reply;
        EXPECT_EQ(r.state(), c.state) << c.reply;
    }
}

// Runs the driver against an emulator behind a pseudo-terminal. SetUp points both COM settings at
// it; a test that needs another emulator calls connect again before it prints.
class EpsonReceipt : public FiscalTest {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        connect(reg);
    }
    // The texts of the frames received since the emulator was created, without the ENQs. The
    // record is not emptied between receipts, so after a second receipt it is the last entry that
    // tells what happened.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const auto& f : reg.requests())
            if (!EpsonEmulator::isEnq(f))
                out.push_back(EpsonEmulator::text(f));
        return out;
    }
    // Answers the n-th frame whose text begins with `prefix` (counting from 1) with `a`.
    void answerFrames(std::string prefix, std::function<std::optional<Answer>(int n)> a)
    {
        // The counter lives behind a shared pointer because captures by value are const in this
        // lambda and the function object may be copied; the copies then go on with one count.
        auto count = std::make_shared<int>(0);
        reg.script = [=](const std::string& f, int) -> std::optional<Answer> {
            // An empty optional leaves the request to the emulator's own answer. Such requests are
            // not counted.
            if (EpsonEmulator::isEnq(f) || EpsonEmulator::text(f).rfind(prefix, 0) != 0)
                return std::nullopt;
            return a(++*count);
        };
    }
    // The ACK goes out at once and the status reply 60 ms after the driver has read it, so the two
    // normally come in separate reads.
    static Answer accepted(const std::string& status, const std::string& state)
    {
        return {AnswerPart{0, "\x06"}, AnswerPart{60, EpsonEmulator::statusReply(status, state)}};
    }
    EpsonEmulator reg;
};

TEST_F(EpsonReceipt, SendsItemsAndThePayment)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.paymentMode = 2;
    // The second line shows two conversions: quantity 0 is sold as one piece at 5.00, and VAT 4,5
    // is sent as 4.
    r.grid = {line("PEN", "2", "19", "3,00", "1"), line("BOOK", "0", "4,5", "5,00", "2")};
    EXPECT_EQ(EpsonPrintReceipt(link, r).result, PrintResult::Confirmed);
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    const auto frames = reg.requests();
    ASSERT_EQ(frames.size(), 8u); // ENQ before each of the four frames
    EXPECT_EQ(frames[0], "\x05");
    EXPECT_EQ(frames[1], bytes({0x02, 0x3F, 0x2F, 0x31, 0x30, 0x03}));
    EXPECT_EQ(frames[3],
              "\x02"
              "3/S/PEN" +
                  std::string(16, ' ') + "//2/1.5/1/19/66\x03");
    EXPECT_EQ(EpsonEmulator::text(frames[5]), "3/S/BOOK" + std::string(15, ' ') + "//1/5.00/2/4/");
    // The payment is the sum of the line totals, 3,00 + 5,00 = 8.0, with the receipt's payment
    // mode. ENQs sit at the even indexes, so the frames are at the odd ones.
    EXPECT_EQ(EpsonEmulator::text(frames[7]), EpsonPaymentCommand(8.0, 2));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(EpsonReceipt, NoPrintableLineSendsNothingNotEvenTheProbe)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.skipVatZeroLines = true;
    // The single line has VAT 0 and the receipt skips such lines. The driver has to find out that
    // nothing is left before it sends its first ENQ, or the record would hold at least that byte.
    r.grid = {line("A", "1", "0", "1,00", "1")};
    EXPECT_EQ(EpsonPrintReceipt(link, r).result, PrintResult::NothingToPrint);
    EXPECT_TRUE(reg.requests().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EpsonReceipt, ZeroTotalSendsNoPayment)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("FREE", "1", "19", "0,00", "1")};
    // The receipt stays open on the register: nothing closed it.
    EXPECT_EQ(EpsonPrintReceipt(link, r).result, PrintResult::NotConfirmed);
    const auto t = texts();
    // The two texts are the probe and the sale; a payment would be a third one, beginning with
    // "5/".
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.back().substr(0, 4), "3/S/");
}

TEST_F(EpsonReceipt, ReplyWhoseEtxComesLaterIsGatheredWhole)
{
    answerFrames("3/S/", [](int) {
        // The reply has 8 bytes. The first part holds STX and "00/", the second "00/" and ETX. A
        // driver that took the first read for the whole reply would have a status but no state.
        const std::string whole = EpsonEmulator::statusReply("00", "00");
        return std::optional(Answer{{0, "\x06"}, {60, whole.substr(0, 4)}, {80, whole.substr(4)}});
    });
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("A", "1", "19", "1,00", "1")};
    EpsonPrintReceipt(link, r);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(texts().back().substr(0, 2), "5/");
}

// A till that reads a moment late gets the register's ACK and its reply, or the reply's first
// bytes, in one read: the reply is read from there on, and the frames go out as ever.
TEST_F(EpsonReceipt, AReplyThatComesWithTheAckIsRead)
{
    struct Case {
        const char* name;
        std::function<Answer(const std::string& reply)> answer;
    };
    // The script below gives this answer to the probe, the sale and the payment alike, so the
    // early bytes must be kept in three exchanges in a row. In the second case the first read ends
    // inside the status, after STX and one digit.
    const Case cases[] = {
        {"the whole reply", [](const std::string& r) { return reply("\x06" + r); }},
        {"its first bytes",
         [](const std::string& r) {
             return Answer{{0, "\x06" + r.substr(0, 2)}, {60, r.substr(2)}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new emulator starts with an empty record, which lets the complete list of requests be
        // compared below.
        EpsonEmulator e;
        connect(e);
        e.script = [&c](const std::string& f, int) -> std::optional<Answer> {
            if (EpsonEmulator::isEnq(f))
                return std::nullopt;
            return c.answer(EpsonEmulator::statusReply("00", "00"));
        };
        messages.shown.clear();
        SerialPort p;
        RegisterLink link(p, messages, testTiming());
        Receipt r;
        r.grid = {line("PEN", "2", "19", "3,00", "1")};
        EXPECT_EQ(EpsonPrintReceipt(link, r).result, PrintResult::Confirmed);
        EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
        const std::vector<std::string> expected = {"\x05", EpsonFrame("?/"),
                                                   "\x05", EpsonFrame(EpsonSellCommand("PEN", 2, 3.0, 19, 1)),
                                                   "\x05", EpsonFrame(EpsonPaymentCommand(3.0, 0))};
        EXPECT_EQ(e.requests(), expected);
    }
}

TEST_F(EpsonReceipt, ProbeStatusRepeatIsRunAgainAndBounded)
{
    // The first two probe frames get 1A and the third gets 00, so two boxes appear and the receipt
    // still goes on to its payment.
    answerFrames("?/", [](int n) { return std::optional(accepted(n < 3 ? "1A" : "00", "00")); });
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("A", "1", "19", "1,00", "1")};
    EpsonPrintReceipt(link, r);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Πρόβλημα με τη ταμειακη αριθμός 1A");
    EXPECT_EQ(texts().back().substr(0, 2), "5/");

    // A register that keeps asking for a repeat: three repeats, then the communication failure,
    // each text once, handed up for the one message: nothing was sold.
    messages.shown.clear();
    answerFrames("?/", [](int) { return std::optional(accepted("1A", "00")); });
    const PrintReport report = EpsonPrintReceipt(link, r);
    EXPECT_EQ(report.result, PrintResult::NothingPrinted);
    EXPECT_EQ(report.registerText, "Πρόβλημα με τη ταμειακη αριθμός 1A\rΣφάλμα κατα την επικοινωνία με την ταμειακή");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(texts().back(), "?/");
}

// One row of the sale table: how the register treats the sale frames, and what must then be found
// in the driver's report, in the message boxes and in the register's record.
struct EpsonCase {
    const char* name;
    // Receives the number of the sale frame, counted from 1. An empty optional lets the emulator
    // accept the frame.
    std::function<std::optional<Answer>(int n)> sale; // answers to the sale frames
    RegisterTiming timing;
    // The replies to scripted boxes; the rows that ask about an open receipt fill it.
    std::deque<MsgResult> answers;
    PrintResult result;
    // Text and title of the boxes in the order they are shown. Their number has to match as well.
    std::vector<std::pair<std::string, std::string>> boxes;
    std::string handedUp; // what went wrong, for the one message of a receipt nothing of which printed
    // Repeats count too: a frame sent once and repeated three times gives 4.
    int saleFrames;
    bool paymentSent;
};

// One line. A line the register refused (NAK, a status) is not on its paper: the driver shows
// nothing and hands up what went wrong. One it took or left unanswered it tells of itself.
TEST_F(EpsonReceipt, SaleResults)
{
    const std::string itemTitle = "Σφάλμα κατα την εκτύπωση";
    const std::string item255 =
        "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 255) \r  Κλείστε την απόδειξη χειροκίνητα";
    const std::string openReceipt = "Η ταμειακή αναφέρει αναφέρει ανοιχτή απόδειξη. Πατήστε το μετροιτά";
    // Gives the same reply however often the frame is repeated, so the driver has to stop by
    // itself. The state defaults to 00, which leaves the status as the sole cause in the rows that
    // name just one.
    auto status = [](const char* s, const char* st = "00") {
        return [=](int) { return std::optional(Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply(s, st)}}); };
    };
    const RegisterTiming answered = testTiming();
    // The ENQ's answer and the frame's silence wait the same step.
    const RegisterTiming frameSilent = testTiming({&RegisterTiming::epsonStepMs}, kSharedMs);
    // Error numbers in the expected texts are decimal although the register sends hexadecimal: 1A
    // gives 26 and 2B gives 43. The number 255 stands where no usable reply came.
    const EpsonCase cases[] = {
        {"NAK once, then accepted",
         [](int n) { return n == 1 ? std::optional(reply("\x15")) : std::nullopt; },
         answered,
         {},
         PrintResult::Confirmed,
         {},
         "",
         2,
         true},
        {"NAK twice",
         [](int) { return std::optional(reply("\x15")); },
         answered,
         {},
         PrintResult::NothingPrinted,
         {},
         "Η ταμειακή αναφέρει μη αποδοχή δεδομένων",
         2,
         false},
        {"busy once, then accepted",
         [](int n) { return n == 1 ? std::optional(accepted("00", "01")) : std::nullopt; },
         answered,
         {},
         PrintResult::Confirmed,
         {},
         "",
         2,
         true},
        {"repeat asked for ever: bounded",
         status("1A"),
         answered,
         {},
         PrintResult::NothingPrinted,
         {},
         "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 26) \r  Κλείστε την απόδειξη χειροκίνητα",
         4,
         false},
        {"open receipt pending, confirmed once",
         [](int n) { return n == 1 ? std::optional(accepted("13", "00")) : std::nullopt; },
         answered,
         {MsgResult::Ok},
         PrintResult::Confirmed,
         {{openReceipt, "Προσοχή ΝΑΚ"}},
         "",
         2,
         true},
        {"open receipt pending, given up",
         [](int) { return std::optional(accepted("13", "00")); },
         answered,
         {MsgResult::Cancel},
         PrintResult::NothingPrinted,
         {{openReceipt, "Προσοχή ΝΑΚ"}}, // the question is asked as it comes
         "",
         1,
         false},
        {"no paper",
         status("00", "04"),
         answered,
         {},
         PrintResult::NotConfirmed,
         {{"Η ταμειακή δεν έχει χαρτί ", "Προσοχή"}},
         "",
         1,
         false},
        {"error 8",
         status("08"),
         answered,
         {},
         PrintResult::NothingPrinted,
         {},
         "Η ταμειακή αναφέρει λάθος 8. Ελένξετε!!!",
         1,
         false},
        {"department and VAT disagree",
         status("11"),
         answered,
         {},
         PrintResult::NothingPrinted,
         {},
         "Το τμήμα και το ΦΠΑ δεν συμφωνούν στη  ταμειακή για το προίόν",
         1,
         false},
        {"other status",
         status("2B"),
         answered,
         {},
         PrintResult::NothingPrinted,
         {},
         "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 43) \r  Κλείστε την απόδειξη χειροκίνητα",
         1,
         false},
        {"silence after the frame: it may have printed",
         [](int) { return std::optional(silence()); },
         frameSilent,
         {},
         PrintResult::NotConfirmed,
         {{item255, itemTitle}},
         "",
         1,
         false},
        {"reply without ETX",
         [](int) {
             // Without ETX the driver waits for the rest until the gather time runs out. That wait
             // is cut to 300 ms in this row, while the others stay long enough for a late answer.
             return std::optional(Answer{{0, "\x06"},
                                         {60,
                                          "\x02"
                                          "00/00/"}});
         },
         testTiming({&RegisterTiming::epsonGatherMs}),
         {},
         PrintResult::NotConfirmed,
         {{item255, itemTitle}},
         "",
         1,
         false},
        {"short reply",
         [](int) {
             // ETX is there, so no wait has to run out, but the state is missing. A status of 00
             // without a state does not count as acceptance.
             return std::optional(Answer{{0, "\x06"},
                                         {60,
                                          "\x02"
                                          "00\x03"}});
         },
         answered,
         {},
         PrintResult::NotConfirmed,
         {{item255, itemTitle}},
         "",
         1,
         false},
        {"a late OK before the line's refusal, in one read: not taken as printed",
         [](int) {
             // Both replies arrive in one piece with the ACK. The first says 00 and the second 2B;
             // going by the first alone would report a sale that the register refused.
             return std::optional(
                 reply("\x06" + EpsonEmulator::statusReply("00", "00") + EpsonEmulator::statusReply("2B", "00")));
         },
         answered,
         {},
         PrintResult::NotConfirmed,
         {{item255, itemTitle}},
         "",
         1,
         false},
        {"peer hangs up",
         [](int) { return std::optional(hangUp()); },
         answered, // a line hung up ends every wait at once
         {},
         PrintResult::NotConfirmed,
         {{item255, itemTitle}},
         "",
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EpsonEmulator emulator;
        connect(emulator);
        auto count = std::make_shared<int>(0);
        // The row is captured by reference. That holds because the emulator is created inside the
        // loop body and is destroyed before the next row begins.
        emulator.script = [&, count](const std::string& f, int) -> std::optional<Answer> {
            if (EpsonEmulator::isEnq(f) || EpsonEmulator::text(f).rfind("3/S/", 0) != 0)
                return std::nullopt;
            return c.sale(++*count);
        };
        messages.shown.clear();
        messages.answers = c.answers;
        SerialPort p;
        RegisterLink link(p, messages, c.timing);
        Receipt r;
        r.grid = {line("A", "1", "19", "1,00", "1")};
        PrintReport report;
        const double ms = elapsedMs([&] { report = EpsonPrintReceipt(link, r); });
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.registerText, c.handedUp);
        ASSERT_EQ(messages.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(messages.shown[i].text, c.boxes[i].first);
            EXPECT_EQ(messages.shown[i].title, c.boxes[i].second);
        }
        int sales = 0;
        bool payment = false;
        for (const auto& f : emulator.requests()) {
            // The comparison adds 1 or 0. An ENQ has an empty text and so matches neither this
            // prefix nor the payment's.
            sales += EpsonEmulator::text(f).rfind("3/S/", 0) == 0;
            payment = payment || EpsonEmulator::text(f).rfind("5/", 0) == 0;
        }
        EXPECT_EQ(sales, c.saleFrames);
        EXPECT_EQ(payment, c.paymentSent);
        EXPECT_FALSE(p.isOpen());
        EXPECT_LT(ms, 4000.0); // a wait left at an answer's length would take 5 s
    }
}

// The register does not answer the ENQ before the first line: the line never went out.
TEST_F(EpsonReceipt, FirstLineNeverSentIsNothingPrinted)
{
    // The first ENQ belongs to the probe and the second to the sale. Frames do not move the count,
    // because the && stops before the increment.
    auto enqs = std::make_shared<int>(0);
    reg.script = [enqs](const std::string& f, int) -> std::optional<Answer> {
        if (EpsonEmulator::isEnq(f) && ++*enqs == 2)
            return silence();
        return std::nullopt;
    };
    RegisterLink link(port, messages, testTiming({&RegisterTiming::epsonStepMs}, kSharedMs));
    Receipt r;
    r.grid = {line("A", "1", "19", "1,00", "1")};
    const PrintReport report = EpsonPrintReceipt(link, r);
    EXPECT_EQ(report.result, PrintResult::NothingPrinted);
    // When a line was sent and left unanswered, the driver shows this same text itself. Here it is
    // handed up, because the line never went out.
    EXPECT_EQ(report.registerText,
              "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 255) \r  Κλείστε την απόδειξη χειροκίνητα");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(texts().back(), "?/");
}

TEST_F(EpsonReceipt, ProbeFailures)
{
    // An empty toEnq or toFrame leaves that request to the emulator. The expected result is 255
    // when the ENQ fails, 21 (0x15) for a NAK, 4 for no paper as well as for busy, and otherwise
    // the status, 0x2B being 43. The first three rows show no box.
    struct Case {
        const char* name;
        std::optional<Answer> toEnq;
        std::optional<Answer> toFrame;
        uint8_t result;
        std::vector<std::string> boxes;
        RegisterTiming timing = testTiming();
    };
    const Case cases[] = {
        {"no answer to ENQ", silence(), std::nullopt, 255, {}, testTiming({&RegisterTiming::epsonStepMs})},
        {"ENQ answered with garbage", reply("x"), std::nullopt, 255, {}},
        {"frame refused", std::nullopt, reply("\x15"), 21, {}},
        {"no paper",
         std::nullopt,
         Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "04")}},
         4,
         {"Η ταμειακή δεν έχει χαρτί "}},
        {"busy",
         std::nullopt,
         Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "01")}},
         4,
         {"Η ταμειακή είναι απασχολημένη "}},
        {"status",
         std::nullopt,
         Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("2B", "00")}},
         43,
         {"Πρόβλημα με τη ταμειακη αριθμός 2B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One emulator and one port serve the whole table, so a port left open by one row would be
        // carried into the next. That is why the port is checked at the end of the loop body.
        reg.script = [&](const std::string& f, int) { return EpsonEmulator::isEnq(f) ? c.toEnq : c.toFrame; };
        messages.shown.clear();
        RegisterLink link(port, messages, c.timing);
        EXPECT_EQ(EpsonProbe(link, 2), c.result);
        EXPECT_EQ(shownTexts(), c.boxes);
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(EpsonReceipt, StepTimeOutIsOneSecond)
{
    reg.script = [](const std::string&, int) -> std::optional<Answer> { return silence(); };
    // The default timing is what is measured here; testTiming would raise the step to 5 s.
    RegisterLink link(port, messages);
    uint8_t r = 0;
    const double ms = elapsedMs([&] { r = EpsonProbe(link, 2); });
    EXPECT_EQ(r, 255);
    EXPECT_GE(ms, 950.0);
    // Two waits of one second would exceed this bound, so it also shows that an unanswered ENQ
    // ends the probe without another full wait.
    EXPECT_LT(ms, 1800.0);
}

} // namespace
} // namespace kiostra::test
