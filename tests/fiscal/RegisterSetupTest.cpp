// Connection tests, department programming, the hand-over of a stored document and the probe
// of the sales window's load.
#include "FiscalFixture.h"

#include "fiscal/ConnectionTests.h"
#include "fiscal/DepartmentProgramming.h"
#include "fiscal/ReceiptHandOver.h"
#include "fiscal/SerenaDriver.h"
#include "fiscal/Sp300Driver.h"
#include "platform/CodePage.h"
#include "platform/Database.h"

namespace kiostra::test {
namespace {

// These texts are compared whole against the message boxes, so spacing counts: kComm has two
// spaces before its third-last words, and a tidied copy would no longer match.
const std::string kOk = "Η σύνδεση με την ταμειακή είναι επιτυχής";
const std::string kFail = "Ελένξετε τη σύνδεση με την ταμειακή μηχανή";
const std::string kComm = "Σφάλμα κατά την  επικοινωνία με την ταμειακή";

class ConnectionTest : public FiscalTest {};

// Each case gets its own emulator, one answer and a list of boxes; the last box decides the
// expected return value, true for kOk and false for kFail. A NAK gives the failure box alone,
// while silence first gives the communication error and then the same failure box.
TEST_F(ConnectionTest, Sp300)
{
    set("TyPosTameiakhsMhxanhs", "1");
    struct Case {
        const char* name;
        std::optional<Answer> answer;
        std::vector<std::string> boxes;
        RegisterTiming timing = testTiming();
    };
    // The order matters: the two title checks after the loop read the boxes left by the last case,
    // so the silent case, the one with two boxes, has to stay at the end.
    const Case cases[] = {
        {"ACK", std::nullopt, {kOk}},
        {"NAK first", reply(bytes({0x15, 0x07})), {kFail}},
        {"silent", silence(), {kComm, kFail}, testTiming({&RegisterTiming::sp300StatusMs})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sp300Emulator reg;
        connect(reg);
        // A nullopt here leaves the emulator's own answer in place. The emulator's thread has been
        // running since its constructor, so the script is set before the link sends its first
        // byte.
        reg.script = [&](const std::string&, int) { return c.answer; };
        messages.shown.clear();
        RegisterLink link(port, messages, c.timing);
        EXPECT_EQ(TestRegisterConnection(link, 2, ""), c.boxes.back() == kOk);
        EXPECT_EQ(shownTexts(), c.boxes);
        // One frame and no repeat, even when the register is silent. The two bytes after the
        // command 21 are its check bytes, the XOR and the sum from the command on; with a single
        // byte both are 21 again.
        EXPECT_EQ(reg.requests(), std::vector<std::string>{bytes({0xE5, 0xF1, 0xFE, 0x21, 0x21, 0x21})});
        EXPECT_FALSE(port.isOpen());
    }
    EXPECT_EQ(messages.shown[0].title, "Προσοχή");
    EXPECT_EQ(messages.shown[1].title, "Προσοχή στην επικοινωνία με την ταμειακή");
}

// One emulator and one sequence counter serve the whole table. The six clicks use numbers 1 to 6,
// but clicks 4 and 5 are refused for their node before anything is sent, so four frames arrive and
// the last of them carries 6. Reordering or adding cases changes the numbers checked at the end.
TEST_F(ConnectionTest, SerenaJudgesTheStatusByteAndSharesTheSequence)
{
    set("TyPosTameiakhsMhxanhs", "2");
    SerenaEmulator reg;
    connect(reg);
    struct Case {
        uint8_t status;
        const char* node;
        std::vector<std::string> boxes;
    };
    // The status byte is judged by its two low bits: 41 gives 1 and 42 gives 2, both good, while
    // 43 gives 3 and 40 gives 0, both refused. The node must be a number that fits a byte, so 256
    // is refused like a blank, but 0 is a valid node.
    const Case cases[] = {
        {0x41, "7", {kOk}},
        {0x43, "7", {kFail}},
        {0x40, "7", {kFail}},
        {0x41, "  ", {"Δεν έχετε ορίσει το ID της μηχανής", kFail}},
        {0x41, "256", {"Δεν έχετε ορίσει το ID της μηχανής", kFail}},
        {0x42, "0", {kOk}}, // after an empty node box the next click runs normally
    };
    for (const auto& c : cases) {
        reg.status = c.status;
        messages.shown.clear();
        RegisterLink link(port, messages);
        TestRegisterConnection(link, 1, c.node);
        EXPECT_EQ(shownTexts(), c.boxes) << int(c.status) << " node '" << c.node << "'";
        EXPECT_FALSE(port.isOpen());
    }
    const auto frames = reg.requests();
    ASSERT_EQ(frames.size(), 4u);
    // Sequence 1 and node 7 sit in the third and fourth bytes; the connection test sends kind 53,
    // the letter S, with no data before the closing 10 03.
    EXPECT_EQ(frames[0], bytes({0x10, 0x02, 0x01, 0x07, 0, 0, 0x53, 0x10, 0x03}));
    // The two refused clicks advanced the counter too; the sales window's driver goes on from it.
    EXPECT_EQ(uint8_t(frames[3][2]), 6);
    EXPECT_EQ(nextSerenaSequence(), 7);
}

// The result is 0 for success, the state number when the printer state is not good (4 for "04", 1
// for "01"), 21 for a NAK, which is 15 hex, and 255 when the reply does not finish in time.
TEST_F(ConnectionTest, EpsonJudgesThePrinterState)
{
    set("TyPosTameiakhsMhxanhs", "3");
    EpsonEmulator reg;
    connect(reg);
    struct Case {
        std::optional<Answer> toFrame;
        uint8_t result;
        std::vector<std::string> boxes;
        RegisterTiming timing = testTiming();
    };
    // The unfinished reply is written as two adjacent literals because a hex escape takes in all
    // hex digits after it: "\x02" followed directly by "00/" in one literal would be read as a
    // single oversized character rather than STX and two zeros.
    const Case cases[] = {
        {std::nullopt, 0, {kOk}},
        {reply("\x15"), 21, {kFail}},
        {Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "04")}}, 4, {"Η ταμειακή δεν έχει χαρτί ", kFail}},
        {Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("00", "01")}},
         1,
         {"Η ταμειακή είναι απασχολιμένη ", kFail}},
        {Answer{{0, "\x06"}, {60, EpsonEmulator::statusReply("3F", "00")}}, 0, {kOk}}, // the status is not judged
        {Answer{{0, "\x06"},
                {60,
                 "\x02"
                 "00/"}},
         255,
         {kFail}, // no ETX in time
         testTiming({&RegisterTiming::epsonGatherMs})},
    };
    for (const auto& c : cases) {
        // The ENQ keeps the emulator's own ACK, so that the exchange reaches the frame; only the
        // answer to the frame itself is replaced.
        reg.script = [&](const std::string& f, int) { return EpsonEmulator::isEnq(f) ? std::nullopt : c.toFrame; };
        messages.shown.clear();
        RegisterLink link(port, messages, c.timing);
        // The exchange runs twice per case: here for the number it returns, then through
        // TestRegisterConnection for the boxes. The boxes of the first run are cleared in between,
        // or they would be counted with those of the second.
        EXPECT_EQ(EpsonConnectionTest(link, 2), c.result);
        messages.shown.clear();
        TestRegisterConnection(link, 2, "");
        EXPECT_EQ(shownTexts(), c.boxes) << int(c.result);
    }
    // Request 0 is the ENQ of the first case, as the emulator records it as a request of its own,
    // so the first command frame is request 1.
    EXPECT_EQ(EpsonEmulator::text(reg.requests()[1]), "?/");
}

TEST_F(ConnectionTest, ModelWithoutATestDoesNothing)
{
    Sp300Emulator reg;
    connect(reg);
    set("TyPosTameiakhsMhxanhs", "0");
    RegisterLink link(port, messages);
    // With no model to test the result is empty, which callers can tell from the false of a failed
    // test. No box appears and the line stays untouched.
    EXPECT_EQ(TestRegisterConnection(link, 1, ""), std::nullopt);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(reg.requests().empty());
}

// --- Department programming ---

class ProgrammingTest : public FiscalTest {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        connect(reg);
        db = Database::open(install.programDir() / "0001.mdb", Database::OpenMode::Create);
        db->execute("CREATE TABLE kathgories_eidvn (einaiDiagrameno INTEGER DEFAULT 0, Deytero INTEGER, Trito INTEGER, "
                    "aa INTEGER, AA_katasthmatos INTEGER, kvdikos TEXT, perigrafh TEXT, fpa_kathgorias INTEGER, "
                    "fpa_kathgorias_text TEXT, tmhma_mhxanhs INTEGER)");
        // The first argument is the deleted flag; a row counts as live only when it is 0. The
        // deleted row uses 7 rather than 1, so a check for exactly 1 would let it through.
        auto add = [&](int deleted, int aa, const char* description, int vat, int number) {
            db->execute("INSERT INTO kathgories_eidvn (einaiDiagrameno, aa, perigrafh, fpa_kathgorias, tmhma_mhxanhs) "
                        "VALUES (?, ?, ?, ?, ?)",
                        {deleted, aa, description, vat, number});
        };
        // The rows go in with ids 3, 1, 2, 4 so that insertion order and id order differ. Sorted
        // by id and without the deleted row, their register numbers read 1, 2, 3, which is what
        // the tests look for; the 200 of the deleted row would show at once.
        add(0, 3, "ΒΙΒΛΙΑ", 1, 2);
        add(0, 1, "ΕΦΗΜΕΡΙΔΕΣ", 5, 1);
        add(7, 2, "8", 3, 200); // deleted
        add(0, 4, "ΠΑΙΧΝΙΔΙΑ", 3, 3);
    }
    std::vector<std::string> departmentFrames()
    {
        std::vector<std::string> out;
        for (const auto& f : reg.requests())
            if (Sp300Emulator::command(f) == 0x47)
                out.push_back(f);
        return out;
    }
    Sp300Emulator reg;
    std::unique_ptr<Database> db;
};

// Ok answers the question about the departments and Yes the one about the VAT rates. That makes
// five frames: the status probe with command 21, the rates with 46 and three departments with 47.
TEST_F(ProgrammingTest, SendsVatRatesAndTheLiveDepartmentsInIdOrder)
{
    messages.answers = {MsgResult::Ok, MsgResult::Yes};
    RegisterLink link(port, messages);
    ProgramRegisterDepartments(link, *db);
    EXPECT_EQ(messages.shown.size(), 2u); // the two questions only
    EXPECT_EQ(messages.shown[0].text, "Να γίνει  ο προγραμματισμός των τμημάτων;");
    EXPECT_EQ(messages.shown[0].defaultButton, 2);
    const auto frames = reg.requests();
    ASSERT_EQ(frames.size(), 5u);
    // The five data bytes are 4, 8, 18, 36 and 0 in decimal. The check bytes run from the command
    // on: 46, 04, 08, 12, 24 and 00 give 7C by XOR and 88 by addition.
    EXPECT_EQ(frames[1], bytes({0xE5, 0xF1, 0xFE, 0x46, 0x04, 0x08, 0x12, 0x24, 0x00, 0x7C, 0x88}));
    const auto departments = departmentFrames();
    ASSERT_EQ(departments.size(), 3u);
    // The name fills a fixed field of 25 bytes: ten letters, one byte each in code page 737, and
    // 15 spaces. With three lead bytes, the command, the department number and the two bytes at
    // the end this makes 32; the two check bytes bring the frame to 34.
    const std::string expected =
        bytes({0xE5, 0xF1, 0xFE, 0x47, 1}) + codepage::utf8To737("ΕΦΗΜΕΡΙΔΕΣ") + std::string(15, ' ') + bytes({5, 1});
    ASSERT_EQ(departments[0].size(), 34u);
    EXPECT_EQ(departments[0].substr(0, 32), expected);
    EXPECT_TRUE(Sp300Emulator::checksOk(departments[0]));
    EXPECT_EQ(uint8_t(departments[1][4]), 2);
    EXPECT_EQ(uint8_t(departments[2][4]), 3);
    EXPECT_FALSE(port.isOpen());
}

// A case names the frame to spoil by its command and its count: command 47 with nth 3 replaces the
// answer to the third department. The counts of frames sent include the one that failed, so a flow
// that stops at the third department shows 3 departments and, with the probe, 4 frames.
TEST_F(ProgrammingTest, OutcomesOfTheFlow)
{
    const std::string sendError = "Σφάλμα κατά την αποστολή των τμημάτων στην ταμειακή μηχανή";
    struct Case {
        const char* name;
        std::vector<MsgResult> answers;
        uint8_t command;
        int nth;
        Answer answer;
        std::vector<std::string> boxesAfterQuestions;
        size_t departmentsSent;
        size_t framesSent;
        // One wait serves every exchange: where one runs out, the answered ones share it.
        RegisterTiming timing = testTiming();
    };
    const RegisterTiming oneSilent = testTiming({&RegisterTiming::programmingMs}, kSharedMs);
    const Case cases[] = {
        {"cancel at the first question", {MsgResult::Cancel}, 0, 0, {}, {}, 0, 0},
        {"no VAT rates", {MsgResult::Ok, MsgResult::No}, 0, 0, {}, {}, 3, 4},
        {"probe silent", {MsgResult::Ok}, 0x21, 1, silence(), {kComm}, 0, 1, oneSilent},
        {"probe refused", {MsgResult::Ok}, 0x21, 1, reply(bytes({0x15, 0x05})), {sendError}, 0, 1},
        {"VAT rates need a Z closing",
         {MsgResult::Ok, MsgResult::Yes},
         0x46,
         1,
         reply(bytes({0x15, 24})),
         {"Για το προγραμματισμό των συντελεστών ΦΠΑ  πρέπει να γίνει μηδενισμός (Ζ) "},
         0,
         2},
        {"VAT rates refused",
         {MsgResult::Ok, MsgResult::Yes},
         0x46,
         1,
         reply(bytes({0x15, 9})),
         {"Σφάλμα κατά την αποστολή των συντελεστών ΦΠΑ στην ταμειακή μηχανή"},
         0,
         2},
        {"third department needs a Z closing",
         {MsgResult::Ok, MsgResult::No},
         0x47,
         3,
         reply(bytes({0x15, 24})),
         {"Για το προγραμματισμό των τμημάτων πρέπει να γίνει μηδενισμός (Ζ) "},
         3,
         4},
        {"department silent",
         {MsgResult::Ok, MsgResult::No},
         0x47,
         2,
         silence(),
         {"Πρόβλημα κατά την επικοινωνία με την ταμειακή", sendError},
         2,
         3,
         oneSilent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sp300Emulator emulator;
        connect(emulator);
        // The counter is held by a shared pointer copied into the script. It is declared after the
        // emulator and so goes out of scope first, while the emulator's thread may still hold the
        // script; the copy keeps the number alive until then.
        auto count = std::make_shared<int>(0);
        emulator.script = [&, count](const std::string& f, int) -> std::optional<Answer> {
            // The command is compared first, so only matching frames are counted. The count is at
            // least 1 when compared, which is why nth 0 replaces nothing.
            if (Sp300Emulator::command(f) == c.command && ++*count == c.nth)
                return c.answer;
            return std::nullopt;
        };
        messages.shown.clear();
        // Assigning drops answers a previous case left unused; a leftover would otherwise answer
        // this case's first question.
        messages.answers.assign(c.answers.begin(), c.answers.end());
        RegisterLink link(port, messages, c.timing);
        ProgramRegisterDepartments(link, *db);
        std::vector<std::string> after;
        // The questions are expected in the normal flow too, so they are left out and only the
        // boxes that tell the outcome are compared.
        for (const auto& m : messages.shown)
            if (m.icon != MsgIcon::Question)
                after.push_back(m.text);
        EXPECT_EQ(after, c.boxesAfterQuestions);
        const auto frames = emulator.requests();
        EXPECT_EQ(frames.size(), c.framesSent);
        EXPECT_EQ(
            std::count_if(frames.begin(), frames.end(), [](auto& f) { return Sp300Emulator::command(f) == 0x47; }),
            long(c.departmentsSent));
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(ProgrammingTest, PortThatDoesNotOpenSendsNothing)
{
    // The last argument makes setenv replace a value that is already there. The path does not
    // exist, so the open itself fails; the limit of one second below shows that no reply wait is
    // run out on a port that never opened.
    setenv("KIOSTRA_COM2", "/nonexistent/tty", 1);
    messages.answers = {MsgResult::Ok};
    RegisterLink link(port, messages);
    const double ms = elapsedMs([&] { ProgramRegisterDepartments(link, *db); });
    EXPECT_EQ(messages.last().text, kComm);
    EXPECT_LT(ms, 1000.0);
    EXPECT_TRUE(reg.requests().empty());
}

// --- Hand-over and the load's probe ---

class HandOverTest : public FiscalTest {
protected:
    void SetUp() override
    {
        FiscalTest::SetUp();
        connect(reg);
        set("TyPosTameiakhsMhxanhs", "1");
        set("ParastatikoTameiakhs", "5");
    }
    // The type matches the register's type 5 from SetUp, so unchanged this document prints. Each
    // case then alters the document or the model, which ties the refusal to that change.
    IssuedDocument document()
    {
        IssuedDocument d;
        d.documentType = 5;
        d.receipt.grid = {line("A", "1", "18", "1,00", "1")};
        return d;
    }
    Sp300Emulator reg;
};

TEST_F(HandOverTest, OnlyADocumentOfTheRegistersTypePrints)
{
    struct Case {
        const char* name;
        std::function<void(IssuedDocument&)> change;
        const char* model;
        RegisterModel ran;
        PrintResult result;
        bool sent;
    };
    // HeldBack is kept for a document the register would have printed. Once the type is 6 or the
    // model is 0, the same storeWithoutPrinting flag gives NothingToPrint and no model, since
    // there was nothing to hold back.
    const Case cases[] = {
        {"changed document", [](IssuedDocument& d) { d.changeMode = true; }, "1", RegisterModel::None,
         PrintResult::NothingToPrint, false},
        // Held back, and said so: the register would have printed it.
        {"stored without printing", [](IssuedDocument& d) { d.storeWithoutPrinting = true; }, "1", RegisterModel::SP300,
         PrintResult::HeldBack, false},
        {"stored without printing, another type",
         [](IssuedDocument& d) {
             d.storeWithoutPrinting = true;
             d.documentType = 6;
         },
         "1", RegisterModel::None, PrintResult::NothingToPrint, false},
        {"stored without printing, model 0", [](IssuedDocument& d) { d.storeWithoutPrinting = true; }, "0",
         RegisterModel::None, PrintResult::NothingToPrint, false},
        {"another type", [](IssuedDocument& d) { d.documentType = 6; }, "1", RegisterModel::None,
         PrintResult::NothingToPrint, false},
        {"model 4", [](IssuedDocument&) {}, "4", RegisterModel::None, PrintResult::NothingToPrint, false},
        {"model 0", [](IssuedDocument&) {}, "0", RegisterModel::None, PrintResult::NothingToPrint, false},
        {"register document", [](IssuedDocument&) {}, "1", RegisterModel::SP300, PrintResult::Confirmed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("TyPosTameiakhsMhxanhs", c.model);
        IssuedDocument d = document();
        c.change(d);
        // One emulator serves the whole table and its request list keeps growing, so a case is
        // judged by growth since this point and not by the total.
        const size_t before = reg.requests().size();
        RegisterLink link(port, messages, testTiming());
        const HandOver done = handOverReceipt(link, d);
        EXPECT_EQ(done.model, c.ran);
        EXPECT_EQ(done.print.result, c.result);
        EXPECT_EQ(reg.requests().size() > before, c.sent);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(HandOverTest, LoadProbe)
{
    struct Case {
        const char* name;
        const char* noRegister;
        const char* central;
        const char* model;
        bool silent;
        NoPrintBox box;
        std::vector<std::string> boxes;
        bool probed;
    };
    // Unchanged has two causes: a register that answered, and a model number that is not known,
    // which is not probed at all. A silent register gives one box that joins the communication
    // error and the note on storing without printing with a carriage return.
    const Case cases[] = {
        {"no register", "-1", "False", "1", false, NoPrintBox::TickAndDisable, {}, false},
        {"central store", "0", "True", "1", false, NoPrintBox::TickAndDisable, {}, false},
        {"no model",
         "0",
         "False",
         "0",
         false,
         NoPrintBox::TickAndDisable,
         {"Δεν έχετε ορίσει τη ταμειακή μηχανή"},
         false},
        {"unknown model", "0", "False", "7", false, NoPrintBox::Unchanged, {}, false},
        {"register ready", "0", "False", "1", false, NoPrintBox::Unchanged, {}, true},
        {"register silent",
         "0",
         "False",
         "1",
         true,
         NoPrintBox::TickAndDisable,
         {kComm + "\r" + kStoredWithoutPrinting},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("YparxeiTameiakh", c.noRegister);
        set("EinaiToKentriko", c.central);
        set("TyPosTameiakhsMhxanhs", c.model);
        reg.script = [&](const std::string&, int) -> std::optional<Answer> {
            // An optional holding an empty answer means silence, while nullopt means the emulator
            // answers for itself. Returning nullopt in the silent case would make the register
            // look ready.
            return c.silent ? std::optional(silence()) : std::nullopt;
        };
        messages.shown.clear();
        const size_t before = reg.requests().size();
        // The same status wait is set in both kinds of case, but its length depends on whether the
        // case expects it to run out or to be ended by an answer.
        RegisterLink link(port, messages,
                          testTiming({&RegisterTiming::sp300StatusMs}, c.silent ? kSilenceMs : kAnswerMs));
        EXPECT_EQ(startupProbe(link), c.box);
        EXPECT_EQ(shownTexts(), c.boxes);
        EXPECT_EQ(reg.requests().size() > before, c.probed);
        EXPECT_FALSE(port.isOpen());
    }
}

} // namespace
} // namespace kiostra::test
