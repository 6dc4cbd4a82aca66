#pragma once
// What the three register drivers share: the serial link with its bounded waits, the
// register settings, the receipt lines as the sales grid holds them, and the messages every
// driver shows.
#include "platform/Messages.h"
#include "platform/SerialPort.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

// Control bytes of the register protocols.
namespace ctl {
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char DLE = 0x10;
constexpr char NAK = 0x15;
} // namespace ctl

// Result codes the host itself gives (the register's own codes pass through unchanged).
namespace regcode {
constexpr uint8_t Done = 0;
constexpr uint8_t TooManyPieces = 200; // SP300 sale; SerenaC probe: bad status
constexpr uint8_t BadStatus = 200;
constexpr uint8_t SP300Timeout = 203;
constexpr uint8_t Timeout = 255; // SerenaC probe, Epson steps; SerenaC accepted
constexpr uint8_t SerenaAccepted = 255;
constexpr uint8_t Nak = 21;
constexpr uint8_t ReceiptAlreadyOpen = 35;
constexpr uint8_t ZClosingNeeded = 24;
constexpr uint8_t ProgrammingTimeout = 200; // a department command unanswered
// A printable line whose cells cannot be read as numbers (or are out of the register's
// range) is never sent; it is reported with VB's type-mismatch number.
constexpr uint8_t UnreadableLine = 13;
// The SP300's printer stayed off line or without paper and the cashier gave up on it.
constexpr uint8_t PrinterNotReady = 204;
} // namespace regcode

// Every time-out and mandated pause of the register exchanges, in milliseconds. The defaults
// are the registers' own values; tests of silence may shorten them.
struct RegisterTiming {
    int sp300StatusMs = 5000;
    int sp300OpenMs = 5000;
    int sp300PrinterStatusMs = 10000;
    int sp300SellMs = 10000;
    int sp300CloseMs = 10000;
    int sp300LinePauseMs = 500;
    int serenaProbeMs = 6000;
    int serenaSellMs = 1700;
    int serenaCloseMs = 1500;
    int serenaReplyGraceMs = 2000; // how long a sale/close waits on past its time-out for the end of a reply
    int epsonStepMs = 1000;
    int epsonGatherMs = 2000; // gathering a reply until its ETX
    int programmingMs = 5000;
};

// Repeats of a step that the register asks for (NAK, "repeat", busy, time-out of a probe).
constexpr int kMaxRepeats = 3;

// The serial link of one window (the sales window's port, the store-details window's, the
// departments window's), with the message service and the time-outs it works with.
class RegisterLink {
public:
    RegisterLink(SerialPort& port, Messages& messages, RegisterTiming timing = {});

    SerialPort& port() { return port_; }
    Messages& messages() { return messages_; }
    const RegisterTiming& timing() const { return timing_; }

    // Opens COM1/COM2 at 9600 8N1. A port that cannot be opened is not reported here: every
    // wait on it ends at once as a time-out.
    bool open(int comPort);
    void close();
    void setDtr(bool on);

    std::string readInput();   // everything waiting, removed
    void readInputIntoReply(); // reply = everything waiting
    bool send(std::string_view bytes);

    // Waits, letting events run, until at least n bytes wait. False on time-out, on a closed
    // port and on a line the far side hung up.
    bool waitForBytes(int n, int timeoutMs);
    // Waits until `done` holds; `done` may read the port. Same ends as above.
    bool waitFor(const std::function<bool()>& done, int timeoutMs, bool letEventsRun = true);
    void pause(int ms);
    void letEventsRunOnce();

    // Tells the cashier of a failure on the register: shown at once, or kept while a receipt
    // holds its failures back (holdTells) until an item of it may be on the register's paper.
    void tell(const std::string& text, const std::string& title, MsgIcon icon);
    void holdTells();
    // An item was accepted, or sent and not answered: what was held is shown, in order, and
    // failures are shown as they come from now on.
    void itemMayBePrinted();
    bool holdingTells() const { return holding_; }
    // What was held, each text once (a text that another held text repeats is left out), and
    // no longer held.
    std::vector<std::string> takeHeldTells();

    // Node byte of a SerenaC register as its last probe read it.
    uint8_t serenaNode = 255;
    // The register's reply as the driver step at work gathers it.
    std::string reply;

private:
    bool lineDead();

    struct Told {
        std::string text, title;
        MsgIcon icon;
    };

    SerialPort& port_;
    Messages& messages_;
    RegisterTiming timing_;
    bool holding_ = false;
    std::vector<Told> held_;
};

// --- Register settings (application Zentara, section Stoixeia; read at the moment of use) ---
namespace regsettings {
int comPort();                       // UyraTameiakhs: "1" COM1, anything else COM2
std::string model();                 // TyPosTameiakhsMhxanhs, default "0"
std::string connectionTestModel();   // TyPosTameiakhsMhxanhs, default "1"
long documentType();                 // ParastatikoTameiakhs as a number, default 0
bool noRegister();                   // YparxeiTameiakh = "-1"
bool centralStore();                 // EinaiToKentriko true
bool skipVatZeroLines();             // Timologhsh/EktypvshFPA0SthTameiakh = "1"
std::optional<uint8_t> serenaNode(); // IDnodeNumber, default 255; nullopt when not 0..255
int sp300DelayMs();                  // SP300_Delay, default 10
} // namespace regsettings

// --- Receipt lines ---

// One row of the sales grid, its cells as the grid holds them (Greek number format).
struct ReceiptLine {
    std::string lineNumber;  // column 0; empty ends the lines
    std::string description; // column 2
    std::string quantity;    // column 5, pieces
    std::string vatPercent;  // column 6
    std::string netValue;    // column 11, value after discount without VAT
    std::string vatAmount;   // column 12
    std::string department;  // column 16
    std::string total;       // column 17, line total with VAT
};

// What a driver entry receives from the sales window.
struct Receipt {
    std::vector<ReceiptLine> grid; // rows from grid row 1 on
    bool skipVatZeroLines = false; // the "no VAT 0 lines on the register" box
    uint8_t paymentMode = 0;       // 0 cash, 2 card
    int16_t euroMode = 2;          // 2 euro
};

constexpr int kGridLineRows = 199;

// What a driver entry knows of the receipt when it returns. NotConfirmed: a failure it has told
// the cashier of (no answer, a refused line or close, the link lost), so the register may hold a
// partial or open receipt while the document is stored. NothingPrinted: the register refused or
// never answered before any item of the receipt could be on its paper; the driver has shown
// nothing of it and hands up what went wrong, so that the cashier gets one message that also
// names the stored document.
enum class PrintResult {
    Confirmed,      // every printable line and the close accepted
    NothingToPrint, // no printable line: nothing sent
    NotConfirmed,
    NothingPrinted,
    HeldBack, // the window stores without printing: a receipt the register would have printed, not sent
};

struct PrintReport {
    PrintReport(PrintResult r = PrintResult::NothingToPrint, std::string text = {})
            : result(r), registerText(std::move(text))
    {}
    PrintResult result;
    std::string registerText; // NothingPrinted: the register's side, not yet shown
};

// Runs a driver entry holding its failures back: a receipt of which nothing may be on the
// paper comes back NothingPrinted with the held texts, one a line; otherwise what was held is
// shown and the entry's result returned.
PrintReport printHoldingTells(RegisterLink& link, const std::function<PrintResult()>& print);

// The printable lines in grid order: rows up to the first with an empty line number (at most
// 199), without VAT-0 lines when they are to be skipped.
std::vector<const ReceiptLine*> printableLines(const Receipt& receipt);

// A grid cell read as a number (Greek format); nullopt when empty or not a number.
std::optional<double> cellNumber(const std::string& cell);
// A grid cell as a whole number, halves to even, within [lo, hi]; nullopt otherwise.
std::optional<int64_t> cellWhole(const std::string& cell, int64_t lo, int64_t hi);

double roundHalfEven(double value, int decimals);

// --- Shared messages ---
void showCommunicationTimeout(RegisterLink& link); // "… την  επικοινωνία …"
std::string itemErrorText(int code, std::string_view lineBreak);
void showItemError(RegisterLink& link, int code, std::string_view lineBreak = "\n");

} // namespace kiostra
