// SerenaC driver against its emulator.
#include "FiscalFixture.h"

#include "fiscal/SerenaDriver.h"

#include <chrono>

namespace kiostra::test {
namespace {

// A frame is 10 02, sequence, node, two zeros, the kind, the data and 10 03. The kind S asks for
// the status and carries no data; the kind A carries keys, either those of a line or the single
// payment key that closes the receipt.
TEST(SerenaFrames, ExamplesByteForByte)
{
    EXPECT_EQ(SerenaFrame(1, 1, 'S', {}), bytes({0x10, 0x02, 0x01, 0x01, 0, 0, 0x53, 0x10, 0x03}));
    EXPECT_EQ(SerenaFrame(2, 1, 'A', *SerenaKeySequence("2", "1,5", 3)),
              bytes({0x10, 0x02, 0x02, 0x01, 0, 0, 0x41, 0x02, 0x1B, 0x01, 0x0D, 0x05, 0x4D, 0x10, 0x03}));
    EXPECT_EQ(SerenaFrame(3, 1, 'A', "1"), bytes({0x10, 0x02, 0x03, 0x01, 0, 0, 0x41, 0x31, 0x10, 0x03}));
}

// Digits 1 to 9 go out as their own value and 0 as 0A; 1B stands between quantity and price, and
// 0D is the decimal mark for a comma or a point. The department key is 4A plus its number:
// department 1 gives 4B and 30 gives 68. Text that cannot be keyed, a blank quantity included,
// gives nullopt rather than a shortened sequence.
TEST(SerenaFrames, KeySequences)
{
    struct Case {
        const char* quantity;
        const char* price;
        int department;
        std::optional<std::string> keys;
    };
    const Case cases[] = {
        {"10", "2", 1, bytes({0x01, 0x0A, 0x1B, 0x02, 0x4B})},
        {"3", "0,83", 30, bytes({0x03, 0x1B, 0x0A, 0x0D, 0x08, 0x03, 0x68})},
        {"1", "10.05", 2, bytes({0x01, 0x1B, 0x01, 0x0A, 0x0D, 0x0A, 0x05, 0x4C})},
        {"-1", "2", 1, std::nullopt}, // a sign has no key
        {"1", "1E5", 1, std::nullopt},
        {"1", "1,2,3", 1, std::nullopt},
        {"", "2", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerenaKeySequence(c.quantity, c.price, uint8_t(c.department)), c.keys)
            << c.quantity << " " << c.price;
}

TEST(SerenaFrames, PriceTextAndReplyEnd)
{
    // The price text uses a decimal comma and drops zeros at the end, so 2.0 costs one digit key
    // and no decimal mark.
    EXPECT_EQ(SerenaPriceText(1.5), "1,5");
    EXPECT_EQ(SerenaPriceText(2.0), "2");
    EXPECT_EQ(SerenaPriceText(0.83), "0,83");
    // 03 standing for a sequence, node or code byte does not end a reply.
    EXPECT_FALSE(SerenaReplyComplete(bytes({0x10, 0x02, 0x10, 0x03})));
    // Here 03 sits in the place of the code byte, the ninth, and the closing 10 03 is still to
    // come. A whole reply has 11 bytes, as in the next check.
    EXPECT_FALSE(SerenaReplyComplete(bytes({0x10, 0x02, 0x05, 0x01, 0, 0, 0, 'S', 0x03})));
    EXPECT_TRUE(SerenaReplyComplete(bytes({0x10, 0x02, 0x05, 0x01, 0, 0, 0, 'S', 0x41, 0x10, 0x03})));
}

// The counter moves before it is used, so the first number after a reset is 1. After 255 it wraps
// to 0, and 0 is sent like any other number.
TEST(SerenaFrames, SequenceWrapsAndStatusRule)
{
    resetSharedState();
    EXPECT_EQ(nextSerenaSequence(), 1);
    // Set directly to reach the wrap without running through the numbers before it.
    SerenaSequence = 254;
    EXPECT_EQ(nextSerenaSequence(), 255);
    EXPECT_EQ(nextSerenaSequence(), 0);
    // Only the first element has to name std::pair: the type of the list is deduced from it and
    // the bare braces after it convert. The codes leave 1, 2, 3 and 0 in the two low bits, and
    // only 1 and 2 are good.
    for (auto [code, good] : {std::pair{0x41, true}, {0x42, true}, {0x43, false}, {0x40, false}})
        EXPECT_EQ(SerenaStatusGood(uint8_t(code)), good) << code;
}

class SerenaReceipt : public FiscalTest {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        connect(reg);
        set("IDnodeNumber", "1");
    }
    // Byte 6 is the kind, and A covers both the lines and the closing payment key, so a receipt of
    // one line gives two key frames. Probes are left out.
    std::vector<std::string> keyFrames()
    {
        std::vector<std::string> out;
        for (const auto& f : reg.requests())
            if (f.size() > 6 && f[6] == 'A')
                out.push_back(f);
        return out;
    }
    // Cuts off the 7 bytes before the data and the 2 after it. The frame must have at least those
    // 9 bytes; the 10 bytes of a close leave exactly one key.
    static std::string keysOf(const std::string& frame) { return frame.substr(7, frame.size() - 9); }
    SerenaEmulator reg;
};

TEST_F(SerenaReceipt, SendsKeysPerLineAndThePaymentKey)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.paymentMode = 2;
    r.grid = {line("A", "2", "18", "3,00", "3", "2,54", "0,46"),   // 1,50 a piece
              line("B", "3", "18", "2,50", "1", "2,00", "0,50"),   // 2,5/3 = 0,83
              line("C", "0", "18", "1,00", "30", "0,82", "0,18")}; // quantity 0 is one piece
    EXPECT_EQ(SerenaPrintReceipt(link, r).result, PrintResult::Confirmed);
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;

    const auto frames = reg.requests();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], bytes({0x10, 0x02, 0x01, 0x01, 0, 0, 0x53, 0x10, 0x03}));
    EXPECT_EQ(frames[1], bytes({0x10, 0x02, 0x02, 0x01, 0, 0, 0x41, 0x02, 0x1B, 0x01, 0x0D, 0x05, 0x4D, 0x10, 0x03}));
    // The total 2,50 for 3 pieces is 0,8333 a piece and is keyed as 0,83: quantity 03, the
    // separator 1B, then 0A for the zero, 0D, 08, 03 and the key 4B of department 1.
    EXPECT_EQ(keysOf(frames[2]), bytes({0x03, 0x1B, 0x0A, 0x0D, 0x08, 0x03, 0x4B}));
    EXPECT_EQ(keysOf(frames[3]), bytes({0x01, 0x1B, 0x01, 0x68}));
    // Payment mode 2 closes the receipt with 36, the character 6; the tests that leave the mode
    // alone close with the character 1.
    EXPECT_EQ(frames[4], bytes({0x10, 0x02, 0x05, 0x01, 0, 0, 0x41, 0x36, 0x10, 0x03}));
    EXPECT_EQ(SerenaSequence, 5);
    EXPECT_FALSE(port.isOpen());
}

// In this mode the price is rounded and not cut: 2,60 becomes 3, where cutting would give 2. No
// decimal mark is sent.
TEST_F(SerenaReceipt, DrachmaModeSendsWholeUnitPrices)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.euroMode = 0;
    r.grid = {line("A", "1", "18", "2,60", "1", "2,20", "0,40")};
    SerenaPrintReceipt(link, r);
    const auto frames = keyFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(keysOf(frames[0]), bytes({0x01, 0x1B, 0x03, 0x4B}));
    EXPECT_EQ(keysOf(frames[1]), "1");
}

// The only line has a VAT rate of 0 and is skipped. The probe has gone out before that is known,
// but with no line sent there is no close either, so no empty receipt comes out.
TEST_F(SerenaReceipt, NoPrintableLineStillProbesButSendsNoKeys)
{
    RegisterLink link(port, messages);
    Receipt r;
    r.skipVatZeroLines = true;
    r.grid = {line("A", "1", "0", "1,00", "1", "1,00", "0")};
    EXPECT_EQ(SerenaPrintReceipt(link, r).result, PrintResult::NothingToPrint);
    EXPECT_EQ(reg.requests().size(), 1u);
    EXPECT_TRUE(keyFrames().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SerenaReceipt, ReplySplitAfterAnEarly03IsGatheredWhole)
{
    // Sequence 2, node 3: the reply's fourth byte is 03; the rest arrives later.
    set("IDnodeNumber", "3");
    reg.script = [](const std::string& f, int i) -> std::optional<Answer> {
        if (i != 1)
            return std::nullopt;
        const std::string whole = SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), 'E', 2);
        // The first piece is 10 02 02 03, so a driver that stops at the first 03 would take it as
        // whole. The second piece is held back until the first has been read, which makes sure the
        // driver sees the two in separate reads.
        return Answer{{0, whole.substr(0, 4)}, {60, whole.substr(4)}};
    };
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("A", "1", "18", "1,00", "1", "0,82", "0,18"), line("B", "1", "18", "1,00", "1", "0,82", "0,18")};
    // The register closed a receipt without the refused line: not the stored document.
    EXPECT_EQ(SerenaPrintReceipt(link, r).result, PrintResult::NotConfirmed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Λάθος στη ταμειακή μηχανή\nΛάθος ακολουθείας");
    EXPECT_EQ(messages.shown[0].title, "Έκδοση απόδειξης");
    EXPECT_EQ(keyFrames().size(), 3u); // the refused line is left off, the next one and the close follow
}

// A reply with bytes after its DLE ETX in the same read (a stray ACK, line noise) is taken
// as soon as it ends; the bytes after it are not read as part of it.
TEST_F(SerenaReceipt, ReplyWithBytesAfterItsEndIsTaken)
{
    reg.script = [](const std::string& f, int) -> std::optional<Answer> {
        return reply(SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), 'S', 0x41) + "\x06\xFF");
    };
    RegisterLink link(port, messages);
    Receipt r;
    r.grid = {line("A", "1", "18", "1,00", "1", "0,82", "0,18"), line("B", "1", "18", "1,00", "1", "0,82", "0,18")};
    // The link uses its normal waits here, so a driver that looked for 10 03 at the very end of
    // what it read would miss the reply and run out its wait; the limit of three seconds catches
    // that.
    const auto start = std::chrono::steady_clock::now();
    SerenaPrintReceipt(link, r);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    EXPECT_EQ(reg.requests().size(), 4u); // probe, two lines, close
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_TRUE(SerenaReplyComplete(bytes({0x10, 0x02, 0x05, 0x01, 0, 0, 0, 'S', 0x41, 0x10, 0x03, 0x06})));
}

// The outcome goes one of two ways. When nothing was printed the text is handed up and no box is
// shown; when the paper is in doubt the boxes are shown here and nothing is handed up. A confirmed
// receipt leaves both empty. The key frame count includes repeats and the close.
struct SerenaCase {
    const char* name;
    std::function<std::optional<Answer>(const std::string&, int)> script;
    RegisterTiming timing;
    PrintResult result;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::string handedUp; // what went wrong, for the one message of a receipt nothing of which printed
    size_t keyFrames;
};

// Sequence and node are copied from the request, so the reply fits its frame whatever the shared
// counter stands at; the counter is not reset between the cases of a table.
Answer withStatus(const std::string& f, char kind, uint8_t code)
{
    return reply(SerenaEmulator::statusReply(uint8_t(f[2]), uint8_t(f[3]), kind, code));
}

TEST_F(SerenaReceipt, FailurePaths)
{
    const std::string closeTitle = "Σφάλμα κατα την εκτύπωση";
    const std::string twice =
        "Σφάλμα κατά την  επικοινωνία με την ταμειακή\nΤα είδη καταχωρήθηκαν, κτυπήστε χειροκίνητα την απόδειξη.";
    const std::string comm = "Σφάλμα κατά την  επικοινωνία με την ταμειακή";
    const std::string item203 =
        "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 203) \n  Κλείστε την απόδειξη χειροκίνητα";
    // A close has a single key and so 10 bytes: 7 before the data and 2 after it. A line has at
    // least a quantity digit, 1B, a price digit and a department key, which makes 13 or more.
    auto isClose = [](const std::string& f) { return f.size() == 10 && f[6] == 'A'; };
    // Only the waits a case expects to run out are short (the sale's with its grace when nothing
    // comes at all).
    const RegisterTiming answered = testTiming();
    const RegisterTiming saleSilent = testTiming({&RegisterTiming::serenaSellMs, &RegisterTiming::serenaReplyGraceMs});
    const SerenaCase cases[] = {
        {"probe bad status twice",
         [](const std::string& f, int) -> std::optional<Answer> { return withStatus(f, 'S', 0x43); },
         answered,
         PrintResult::NothingPrinted,
         {},
         twice,
         0},
        {"probe bad once then good",
         [](const std::string& f, int i) -> std::optional<Answer> {
             // Request 0 is the first probe. The driver probes again after a bad status, so
             // request 1 is a probe too and the line and the close follow it, giving two key
             // frames.
             return i == 0 ? std::optional(withStatus(f, 'S', 0x40)) : std::nullopt;
         },
         answered,
         PrintResult::Confirmed,
         {},
         "",
         2},
        {"probe NAK then ready",
         [](const std::string&, int i) -> std::optional<Answer> {
             return i < 2 ? std::optional(reply("\x15")) : std::nullopt;
         },
         answered,
         PrintResult::Confirmed,
         {},
         "",
         2},
        {"probe silent: the time-outs and the hand-finish are said once",
         [](const std::string&, int) -> std::optional<Answer> { return silence(); },
         testTiming({&RegisterTiming::serenaProbeMs}),
         PrintResult::NothingPrinted,
         {},
         twice,
         0},
        {"sale NAK once is sent again",
         [](const std::string&, int i) -> std::optional<Answer> {
             // Request 1 is the line and request 2 its repeat; with the close that makes three key
             // frames for a receipt of one line.
             return i == 1 ? std::optional(reply("\x15")) : std::nullopt;
         },
         testTiming({&RegisterTiming::serenaSellMs}), // a NAK is read once the wait is over
         PrintResult::Confirmed,
         {},
         "",
         3},
        {"sale NAK every time: bounded repeats, nothing on the paper",
         [=](const std::string& f, int) -> std::optional<Answer> {
             // The close is spared, so the failure can come from the line alone. A NAK shows that
             // the register did not take the line, which is why the result is NothingPrinted; the
             // error number 21 is the NAK byte 15 in decimal.
             return f[6] == 'A' && !isClose(f) ? std::optional(reply("\x15")) : std::nullopt;
         },
         testTiming({&RegisterTiming::serenaSellMs}),
         PrintResult::NothingPrinted,
         {},
         "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = 21) \n  Κλείστε την απόδειξη χειροκίνητα",
         5},
        {"sale bad status: the only line left off",
         [](const std::string& f, int i) -> std::optional<Answer> {
             return i == 1 ? std::optional(withStatus(f, 'S', 0x43)) : std::nullopt;
         },
         answered,
         PrintResult::NothingPrinted,
         {},
         "Status error στη ταμειακή μηχανή",
         2},
        {"sale silent: the register is gone",
         [](const std::string& f, int) -> std::optional<Answer> {
             // Unlike a NAK, silence does not tell whether the line reached the paper, so the
             // result is NotConfirmed. The line is sent once only, as a repeat could print it
             // twice.
             return f[6] == 'A' ? std::optional(silence()) : std::nullopt;
         },
         saleSilent,
         PrintResult::NotConfirmed, // the line may have printed
         {{comm, "Προσοχή"}, {item203, closeTitle}},
         "",
         1},
        {"peer hangs up mid-receipt",
         [](const std::string&, int i) -> std::optional<Answer> {
             // The hang-up comes in answer to the line, after a good probe, and ends like silence:
             // error 203, no repeat and no close.
             return i == 1 ? std::optional(hangUp()) : std::nullopt;
         },
         answered, // a line hung up ends every wait at once
         PrintResult::NotConfirmed,
         {{comm, "Προσοχή"}, {item203, closeTitle}},
         "",
         1},
        {"close bad status",
         [=](const std::string& f, int) -> std::optional<Answer> {
             return isClose(f) ? std::optional(withStatus(f, 'S', 0x43)) : std::nullopt;
         },
         answered,
         PrintResult::NotConfirmed,
         {{"Status error στη ταμειακή μηχανή", "Κλείσιμο απόδειξης"},
          {"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 0) \n Κλείστε την απόδειξη χειροκίνητα",
           closeTitle}},
         "",
         2},
        {"close error 3",
         [=](const std::string& f, int) -> std::optional<Answer> {
             return isClose(f) ? std::optional(withStatus(f, 'E', 3)) : std::nullopt;
         },
         answered,
         PrintResult::NotConfirmed,
         {{"Λάθος στη ταμειακή μηχανή\nΔεν έχει ενεργοποιηθεί το πληκτρολόγιο", "Κλείσιμο απόδειξης "},
          {"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 3) \n Κλείστε την απόδειξη χειροκίνητα",
           closeTitle}},
         "",
         2},
        {"close error 255 is not an acceptance",
         [=](const std::string& f, int) -> std::optional<Answer> {
             // The kind E makes the reply a refusal whatever its code. Code 255 has no text, so
             // the first box ends after its line break, and the second box gives the error number
             // as 0, where code 3 is shown as 3.
             return isClose(f) ? std::optional(withStatus(f, 'E', 255)) : std::nullopt;
         },
         answered,
         PrintResult::NotConfirmed,
         {{"Λάθος στη ταμειακή μηχανή\n", "Κλείσιμο απόδειξης "},
          {"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 0) \n Κλείστε την απόδειξη χειροκίνητα",
           closeTitle}},
         "",
         2},
        {"close NAK",
         [=](const std::string& f, int) -> std::optional<Answer> {
             return isClose(f) ? std::optional(reply("\x15")) : std::nullopt;
         },
         testTiming({&RegisterTiming::serenaCloseMs}),
         PrintResult::NotConfirmed,
         {{"Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = 21) \n Κλείστε την απόδειξη χειροκίνητα",
           closeTitle}},
         "",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerenaEmulator emulator;
        connect(emulator);
        emulator.script = c.script;
        messages.shown.clear();
        // The case has its own port, so a port left open by one case cannot hide a failure in the
        // next.
        SerialPort p;
        RegisterLink link(p, messages, c.timing);
        Receipt r;
        r.grid = {line("A", "1", "18", "1,00", "1", "0,82", "0,18")};
        PrintReport report;
        // The timing helper returns the milliseconds only, so the report comes out through the
        // captured variable.
        const double ms = elapsedMs([&] { report = SerenaPrintReceipt(link, r); });
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.registerText, c.handedUp);
        // This has to be an ASSERT: the loop below indexes the shown boxes by the expected count
        // and would read past their end if fewer came.
        ASSERT_EQ(messages.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(messages.shown[i].text, c.boxes[i].first);
            EXPECT_EQ(messages.shown[i].title, c.boxes[i].second);
        }
        size_t keys = 0;
        for (const auto& f : emulator.requests())
            keys += f.size() > 6 && f[6] == 'A';
        EXPECT_EQ(keys, c.keyFrames);
        EXPECT_FALSE(p.isOpen());
        EXPECT_LT(ms, 4000.0); // a wait left at an answer's length would take 5 s
    }
}

// Runs with the normal waits on purpose, as the tables shorten theirs and would not notice a
// changed length. The lower bound leaves 100 ms for timer tolerance; the upper one shows that the
// silent probe is not run a second time at full length.
TEST_F(SerenaReceipt, ProbeTimesOutAfterItsSixSeconds)
{
    reg.script = [](const std::string&, int) -> std::optional<Answer> { return silence(); };
    RegisterLink link(port, messages);
    uint8_t r = 0;
    const double ms = elapsedMs([&] { r = SerenaProbe(link); });
    EXPECT_EQ(r, 255);
    EXPECT_GE(ms, 5900.0);
    EXPECT_LT(ms, 7500.0);
    EXPECT_FALSE(port.isOpen());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
}

// 300 does not fit the node byte. The probe then returns 200, distinct from the 255 of a register
// that does not answer, and reports the setting without sending a frame.
TEST_F(SerenaReceipt, NodeSettingThatIsNoByteSendsNothing)
{
    set("IDnodeNumber", "300");
    RegisterLink link(port, messages, testTiming());
    EXPECT_EQ(SerenaProbe(link), 200);
    EXPECT_TRUE(reg.requests().empty());
    EXPECT_EQ(messages.last().title, "Προσοχή στο ID");
}

} // namespace
} // namespace kiostra::test
