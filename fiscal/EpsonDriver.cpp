/*
 * Drives an Epson register: builds its text commands, runs the acknowledged exchange on the port
 * and prints whole receipts. A command text is wrapped by EpsonFrame and sent by EpsonExchange,
 * which fills an EpsonReply; the probe, sell and close functions turn that reply into a single
 * code where 0 is success. printReceipt puts them in order: probe, one sell command per line, then
 * the payment for the sum of the accepted lines. The probe opens and closes the port itself,
 * whereas selling and closing need it already open. A receipt counts as confirmed only when the
 * payment was accepted.
 */
#include "fiscal/EpsonDriver.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kiostra {

namespace {

// Counted in characters before the conversion to the OEM code page, not in UTF-8 bytes.
constexpr int kDescriptionChars = 19;

std::string oem(const QString& text)
{
    return codepage::utf8To737(text.toStdString());
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void showCloseError(RegisterLink& link, int code)
{
    link.tell("Σφάλμα κατά το κλείσιμο της απόδειξης (Αριθμός σφάλματος = " + std::to_string(code) +
                  ")  \r Κλείστε την απόδειξη χειροκίνητα",
              "Σφάλμα κατα την εκτύπωση", MsgIcon::Critical);
}

} // namespace

std::string EpsonChecksum(std::string_view sentBytes)
{
    // The text as sent is in the OEM code page, so the sum is taken over its bytes.
    unsigned sum = 0;
    // The cast matters for Greek letters: their OEM bytes lie above 127 and would be subtracted
    // where char is signed.
    for (char c : sentBytes)
        sum += static_cast<uint8_t>(c);
    // The second remainder keeps the result to two digits, which is what buf has room for beside
    // its terminator. For "?/" the sum is 63 + 47 = 110, giving "10".
    const unsigned v = (sum % 256) % 100;
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02u", v);
    return buf;
}

// The checksum covers the command text only, not STX or ETX, so "?/" travels as STX, "?/10", ETX.
std::string EpsonFrame(std::string_view commandBytes)
{
    std::string f(1, ctl::STX);
    f.append(commandBytes);
    f += EpsonChecksum(commandBytes);
    f += ctl::ETX;
    return f;
}

std::string EpsonNumberText(double value)
{
    // Narrowed to single precision first, so the text shows the value a float would hold. Zero and
    // non-finite values leave early because the logarithm below can't take them.
    const double v = static_cast<float>(value);
    if (!std::isfinite(v) || v == 0.0)
        return "0.00";
    // Seven significant digits: what a single-precision value holds.
    const double r = regional::parsePlain(regional::generalText(v, 7)).value_or(v);
    // The position of the first significant digit sets the decimals that make up seven digits. For
    // 12.5 the magnitude is 1, so five decimals give "12.50000", trimmed to "12.5"; 0.05 has
    // magnitude -2 and gets eight.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(r))));
    const int decimals = std::max(0, 6 - magnitude);
    std::string s = regional::fixedText(r, decimals);
    // Zeros are trimmed only behind a decimal point; without this test 1200000 would shrink to
    // "12". A whole value such as 12 loses its point as well and then gets ".00" back.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s.find('.') == std::string::npos)
        s += ".00";
    return s;
}

std::string EpsonSellCommand(std::string_view description, int32_t quantity, double lineTotal, uint8_t vatPercent,
                             uint8_t department)
{
    const QString text = QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()))
                             .left(kDescriptionChars)
                             .leftJustified(kDescriptionChars, ' ');
    // The command carries a price per piece, so the line total is divided by the quantity and
    // rounded to two decimals: 7.50 for 3 pieces is sent as "2.5". Below two pieces the line total
    // is the price, which also avoids dividing by zero.
    const double unitPrice = quantity < 2 ? static_cast<double>(static_cast<float>(lineTotal))
                                          : roundHalfEven(static_cast<float>(lineTotal) / quantity, 2);
    return "3/S/" + oem(text) + "//" + std::to_string(quantity) + "/" + EpsonNumberText(unitPrice) + "/" +
        std::to_string(department) + "/" + std::to_string(vatPercent) + "/";
}

std::string EpsonPaymentCommand(double total, uint8_t paymentMode)
{
    // Mode 2 is card and every other value is treated as cash. A cash total of 12.5 gives
    // "5/33/12.5//1.000000/Μετρητα/", with the last word in OEM bytes.
    const bool card = paymentMode == 2;
    return "5/" + std::string(card ? "11" : "33") + "/" + EpsonNumberText(total) + "//1.000000/" +
        oem(card ? QStringLiteral("Καρτα") : QStringLiteral("Μετρητα")) + "/";
}

// Index 0 is the STX, so the digits sit at 1 and 2. The value is read as hexadecimal, so a
// received "11" is 17, "13" is 19 and "1A" is 26, the numbers printReceipt compares with. Digits
// that aren't hexadecimal give nullopt.
std::optional<int> EpsonReply::status() const
{
    if (another || bytes.size() < 3)
        return std::nullopt;
    const int hi = hexDigit(bytes[1]);
    const int lo = hexDigit(bytes[2]);
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return hi * 16 + lo;
}

// Fails under no condition that status() doesn't also test, so callers may dereference it once
// status() has a value.
std::optional<std::string> EpsonReply::statusText() const
{
    if (another || bytes.size() < 3)
        return std::nullopt;
    return bytes.substr(1, 2);
}

std::optional<std::string> EpsonReply::state() const
{
    if (another || bytes.size() < 6)
        return std::nullopt;
    return bytes.substr(4, 2);
}

uint8_t EpsonExchange(RegisterLink& link, std::string_view commandBytes, EpsonReply& reply)
{
    // Bounds each of the three waits up to the start of the reply separately, not their sum;
    // gathering the rest has its own limit.
    const int stepMs = link.timing().epsonStepMs;
    reply.bytes.clear();
    reply.frameSent = false;
    reply.another = false;
    link.readInputIntoReply();

    link.send(std::string(1, ctl::ENQ));
    if (!link.waitForBytes(1, stepMs))
        return regcode::Timeout;
    std::string chunk = link.readInput();
    if (chunk.empty() || chunk.front() != ctl::ACK)
        return regcode::Timeout;

    link.send(EpsonFrame(commandBytes));
    // Set as soon as the frame is out. From here a failure may concern a command the register has
    // carried out, and EpsonSellItem relies on this flag to tell the two cases apart.
    reply.frameSent = true;
    if (!link.waitForBytes(1, stepMs))
        return regcode::Timeout;
    chunk = link.readInput();
    if (chunk.empty() || chunk.front() == ctl::NAK)
        return regcode::Nak;
    // What came in the ACK's read is the start of the reply: a till that reads a moment late
    // gets both at once. The reply runs from its STX: a byte before it (noise on the line) is
    // none of it, and read as its first would take a line printed for one refused.
    std::string arrived = chunk.substr(1);
    // Rebuilds the reply from everything received so far, so an STX arriving after noise is still
    // found. Three bytes, the STX and both status digits, are enough to go on; an STX with one
    // digit keeps the wait running.
    const auto fromStx = [&] {
        const size_t stx = arrived.find(ctl::STX);
        reply.bytes = stx == std::string::npos ? std::string() : arrived.substr(stx);
        return reply.bytes.size() >= 3;
    };
    const bool started = link.waitFor(
        [&] {
            arrived += link.readInput();
            return fromStx();
        },
        stepMs);
    if (!started)
        return regcode::Timeout;
    link.send(std::string(1, ctl::ACK));
    // Gathered without events, as the register sends it, but never longer than its bound.
    const bool whole = link.waitFor(
        [&] {
            // Appending directly is right by now, because the bytes already begin with the STX.
            reply.bytes += link.readInput();
            return reply.bytes.find(ctl::ETX) != std::string::npos;
        },
        link.timing().epsonGatherMs, false);
    if (whole) {
        // A reply behind the first (already here, or in the port) means one of them is late.
        const size_t end = reply.bytes.find(ctl::ETX) + 1;
        // Bytes behind the ETX without an STX are dropped as noise. If there is an STX, the
        // exchange still returns 0, but the reply's readers all give nullopt, which the callers
        // turn into a time-out.
        const std::string after = reply.bytes.substr(end) + link.readInput();
        reply.another = after.find(ctl::STX) != std::string::npos;
        reply.bytes.erase(end);
    }
    // Done before the time-out check, so an incomplete reply is kept on the link too.
    link.reply = reply.bytes;
    if (!whole)
        return regcode::Timeout;
    return 0;
}

uint8_t EpsonProbe(RegisterLink& link, int comPort)
{
    link.open(comPort);
    EpsonReply reply;
    const uint8_t r = EpsonExchange(link, "?/", reply);
    link.close();
    if (r == regcode::Timeout || r == regcode::Nak)
        return r;
    const auto status = reply.status();
    const auto state = reply.state();
    if (!status || !state)
        return regcode::Timeout;
    // The status is judged before the paper state, so a reported error takes precedence over it.
    if (*reply.statusText() != "00") {
        link.tell("Πρόβλημα με τη ταμειακη αριθμός " + *reply.statusText(), "Προσοχή", MsgIcon::Critical);
        return static_cast<uint8_t>(*status);
    }
    if (*state == "04") {
        link.tell("Η ταμειακή δεν έχει χαρτί ", "Προσοχή", MsgIcon::Information);
        return 4;
    }
    if (*state == "01") {
        link.tell("Η ταμειακή είναι απασχολημένη ", "Προσοχή", MsgIcon::Information);
        return 4;
    }
    return 0;
}

uint8_t EpsonSellItem(RegisterLink& link, std::string_view description, int32_t quantity, float lineTotal,
                      uint8_t vatPercent, uint8_t department)
{
    EpsonReply reply;
    const uint8_t r =
        EpsonExchange(link, EpsonSellCommand(description, quantity, lineTotal, vatPercent, department), reply);
    // A line refused (NAK, a status) or never sent is not on the register's paper; one it took,
    // or left without a reply it can be read by, may be.
    if (r != 0) {
        // A time-out before the frame went out leaves the paper untouched; one after it leaves the
        // outcome unknown, so the line is recorded as possibly printed.
        if (r != regcode::Nak && reply.frameSent)
            link.itemMayBePrinted();
        return r;
    }
    const auto status = reply.status();
    const auto state = reply.state();
    if (!status || !state) {
        link.itemMayBePrinted();
        return regcode::Timeout;
    }
    // Two hexadecimal digits never exceed 255, so the cast loses nothing. This is a refusal, hence
    // no note of a printed item.
    if (*reply.statusText() != "00")
        return static_cast<uint8_t>(*status);
    link.itemMayBePrinted();
    if (*state == "04")
        return 4;
    if (*state == "01")
        return 1;
    return 0;
}

// Only the status is judged here; the printer state is not looked at, so a reply too short to hold
// it can still confirm the payment.
uint8_t EpsonCloseReceipt(RegisterLink& link, float total, uint8_t paymentMode)
{
    EpsonReply reply;
    const uint8_t r = EpsonExchange(link, EpsonPaymentCommand(total, paymentMode), reply);
    if (r != 0)
        return r;
    const auto status = reply.status();
    if (!status)
        return regcode::Timeout;
    return *reply.statusText() == "00" ? 0 : static_cast<uint8_t>(*status);
}

namespace {

PrintResult printReceipt(RegisterLink& link, const Receipt& receipt)
{
    Messages& m = link.messages();
    // A receipt without a printable line sends nothing, not even the probe.
    const auto lines = printableLines(receipt);
    if (lines.empty())
        return PrintResult::NothingToPrint;

    const int port = regsettings::comPort();
    uint8_t r = EpsonProbe(link, port);
    // Only code 26 is tried again, up to kMaxRepeats times after the first probe; other codes end
    // the attempt before any line is sent.
    for (int repeats = 0; r == 26 && repeats < kMaxRepeats; ++repeats)
        r = EpsonProbe(link, port);
    if (r != 0) {
        link.tell("Σφάλμα κατα την επικοινωνία με την ταμειακή", "Προσοχή", MsgIcon::Critical);
        return PrintResult::NotConfirmed;
    }

    link.letEventsRunOnce();
    // Opened again because EpsonProbe closes the port on its way out.
    link.open(port);
    float total = 0.0f;
    bool stopped = false;
    for (const ReceiptLine* row : lines) {
        link.letEventsRunOnce();
        const auto quantity = cellWhole(row->quantity, 0, INT32_MAX);
        const auto lineTotal = cellNumber(row->total);
        const auto vat = cellWhole(row->vatPercent, 0, 255);
        const auto department = cellWhole(row->department, 0, 255);
        // An unreadable or out-of-range cell, or a negative total, stops the receipt before this
        // line is sent. Lines already sold stay on the register, and no payment follows.
        if (!quantity || !lineTotal || !vat || !department || *lineTotal < 0) {
            showItemError(link, regcode::UnreadableLine, "\r");
            stopped = true;
            break;
        }
        // A quantity of 0 is sold as one piece at the full line total.
        const int32_t pieces = *quantity == 0 ? 1 : static_cast<int32_t>(*quantity);
        const float amount = static_cast<float>(*lineTotal);

        bool nakRepeatLeft = true;
        int repeats = 0;
        // Repeats the same line until it is accepted or given up. Codes 1, 26 and 19 draw on one
        // shared counter, while a NAK has a single repeat of its own.
        for (;;) {
            r = EpsonSellItem(link, row->description, pieces, amount, static_cast<uint8_t>(*vat),
                              static_cast<uint8_t>(*department));
            if (r == 0) {
                // Only accepted lines are added, so the payment matches what the register took
                // rather than a total stored with the receipt.
                total += amount;
                break;
            }
            if ((r == 1 || r == 26) && repeats++ < kMaxRepeats)
                continue;
            if (r == 19 && repeats++ < kMaxRepeats) {
                // Shown directly because the answer decides what happens: OK sends the line again,
                // anything else stops the receipt without a further message.
                if (m.show("Η ταμειακή αναφέρει αναφέρει ανοιχτή απόδειξη. Πατήστε το μετροιτά", "Προσοχή ΝΑΚ",
                           MsgIcon::Critical, MsgButtons::OkCancel) == MsgResult::Ok)
                    continue;
                stopped = true;
                break;
            }
            if (r == regcode::Nak && nakRepeatLeft) {
                nakRepeatLeft = false;
                continue;
            }
            stopped = true;
            if (r == regcode::Nak)
                link.tell("Η ταμειακή αναφέρει μη αποδοχή δεδομένων", "Προσοχή ΝΑΚ", MsgIcon::Critical);
            else if (r == 4)
                link.tell("Η ταμειακή δεν έχει χαρτί ", "Προσοχή", MsgIcon::Information);
            else if (r == 8)
                link.tell("Η ταμειακή αναφέρει λάθος 8. Ελένξετε!!!", "Προσοχή", MsgIcon::Critical);
            else if (r == 17)
                link.tell("Το τμήμα και το ΦΠΑ δεν συμφωνούν στη  ταμειακή για το προίόν",
                          "Προσοχή στα τμήματα της ταμειακής - ΦΠΑ", MsgIcon::Critical);
            else
                showItemError(link, r, "\r");
            break;
        }
        if (stopped)
            break;
    }

    // A receipt whose lines add up to nothing gets no payment: the register has not closed it.
    PrintResult result = PrintResult::NotConfirmed;
    if (!stopped && total != 0.0f) {
        int repeats = 0;
        // The payment is sent at least once and repeated on 1 or 26, so at most kMaxRepeats + 1
        // times.
        do {
            r = EpsonCloseReceipt(link, total, receipt.paymentMode);
        } while ((r == 1 || r == 26) && repeats++ < kMaxRepeats);
        if (r != 0)
            showCloseError(link, r);
        else
            result = PrintResult::Confirmed;
    }
    link.close();
    return result;
}

} // namespace

// The flow above yields only a PrintResult; printHoldingTells runs it and supplies the PrintReport
// handed back.
PrintReport EpsonPrintReceipt(RegisterLink& link, const Receipt& receipt)
{
    return printHoldingTells(link, [&] { return printReceipt(link, receipt); });
}

} // namespace kiostra
