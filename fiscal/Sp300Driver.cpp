/*
 * Prints a receipt on the register as a chain of framed commands, each followed by a wait for the
 * answer: status check, open, one sale per line, close with the total. Each row is first turned
 * into whole hundredths and cents by readLine, then packed into bytes and wrapped by SP300Frame.
 * The steps hand back a code where 0 means go on, and the first other code ends the receipt as
 * NotConfirmed. They share one RegisterLink: the probe opens its port, and the port has to stay
 * open until the close or an error path shuts it.
 */
#include "fiscal/Sp300Driver.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets

#include <algorithm>

namespace kiostra {

namespace {

constexpr int32_t kMaxAmountCents = 0xFFFFFF; // what the three value bytes hold
// Whole pieces are multiplied by 100 before they are sent, so 655 pieces (65500) is the most that
// fits; 656 would need 65600.
constexpr int32_t kMaxQuantityHundredths = 0xFFFF;

void showStartError(RegisterLink& link, int code)
{
    link.tell("Λάθος κατα την έναρξη της απόδειξης Κωδικός λάθους " + std::to_string(code), "Προσοχή'",
              MsgIcon::Critical);
}

// Sends a frame after emptying the input and waits for the 2 bytes of an answer.
// nullopt: no answer in time (the time-out message has been shown).
std::optional<std::string> exchange(RegisterLink& link, const std::string& frame, int timeoutMs)
{
    // Bytes left from an earlier answer are taken out first; otherwise the wait could end on them
    // and they would pass for the answer to this frame.
    link.readInputIntoReply();
    link.send(frame);
    link.letEventsRunOnce();
    if (!link.waitForBytes(2, timeoutMs)) {
        showCommunicationTimeout(link);
        return std::nullopt;
    }
    link.reply = link.readInput();
    // A read that yields nothing after a successful wait counts as a time-out too, so callers may
    // use front() and back() of a returned reply without testing for empty.
    if (link.reply.empty()) {
        showCommunicationTimeout(link);
        return std::nullopt;
    }
    return link.reply;
}

} // namespace

// Both check bytes start from the command and run over the data; the three lead bytes are not part
// of them. With no data they equal the command: Status gives E5 F1 FE 21 21 21.
std::string SP300Frame(uint8_t command, std::string_view data)
{
    uint8_t x = command;
    unsigned sum = command;
    for (char c : data) {
        x ^= static_cast<uint8_t>(c);
        sum += static_cast<uint8_t>(c);
    }
    std::string f("\xE5\xF1\xFE", 3);
    f += static_cast<char>(command);
    f.append(data);
    f += static_cast<char>(x);
    f += static_cast<char>(sum & 0xFF);
    return f;
}

// Splits by division, lowest byte first: 100000 cents gives 1 for the third byte, then 34464 / 256
// = 134, then 160, so A0 86 01 00. The caller must keep the amount within 0 and kMaxAmountCents,
// since a larger one would not fit the third byte.
std::string SP300AmountBytes(int32_t cents)
{
    const int32_t b2 = cents / 65536;
    const int32_t b1 = (cents - b2 * 65536) / 256;
    const int32_t b0 = cents - b2 * 65536 - b1 * 256;
    return {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), '\0'};
}

// Same order as the amount, but with two value bytes: 1000 hundredths (10 pieces) gives E8 03 00
// 00. Values outside 0 to 65535 must be stopped by the caller.
std::string SP300QuantityBytes(int32_t hundredths)
{
    const int32_t b1 = hundredths / 256;
    const int32_t b0 = hundredths - b1 * 256;
    return {static_cast<char>(b0), static_cast<char>(b1), '\0', '\0'};
}

uint8_t SP300ReplyCode(const std::string& reply)
{
    if (reply.empty())
        return regcode::SP300Timeout;
    if (reply.front() == ctl::ACK)
        return 0;
    return static_cast<uint8_t>(reply.back());
}

// Unlike the later steps this one opens the port, so it has to come first. DTR is lowered only
// after an ACK; on the other paths it stays up and the port stays open, and printReceipt does the
// closing.
uint8_t SP300Probe(RegisterLink& link)
{
    link.open(regsettings::comPort());
    link.setDtr(true);
    const auto reply = exchange(link, SP300Frame(sp300::Status, {}), link.timing().sp300StatusMs);
    if (!reply)
        return regcode::SP300Timeout;
    if (reply->front() == ctl::ACK) {
        link.setDtr(false);
        return 0;
    }
    showCommunicationTimeout(link);
    return static_cast<uint8_t>(reply->back());
}

// Asks for the status once more and sends the open command only after an ACK. A refused status
// hands back its last byte without a message here; the caller shows it.
uint8_t SP300OpenReceipt(RegisterLink& link, uint8_t receiptCode)
{
    link.setDtr(true);
    auto reply = exchange(link, SP300Frame(sp300::Status, {}), link.timing().sp300StatusMs);
    if (!reply)
        return regcode::SP300Timeout;
    if (reply->front() != ctl::ACK)
        return static_cast<uint8_t>(reply->back());

    const std::string data{static_cast<char>(receiptCode), '\x01'};
    reply = exchange(link, SP300Frame(sp300::Open, data), link.timing().sp300OpenMs);
    if (!reply)
        return regcode::SP300Timeout;
    return SP300ReplyCode(*reply);
}

// Sends one line as quantity and unit price. The order matters: the printer is checked first, then
// the values, and only then does the sale frame go out, so any return before that frame leaves the
// line off the paper.
uint8_t SP300SellItem(RegisterLink& link, int32_t quantityHundredths, int32_t totalCents, uint8_t vatPercent,
                      int16_t department)
{
    // The register gets a unit price, while the line carries a total. For 3 pieces at 1000 cents
    // the price is 333.33, sent as 333; for 2 pieces at 5 cents, 2.5 rounds to the even 2. Up to
    // one piece, the total itself is the price.
    int64_t unitPrice = totalCents;
    if (quantityHundredths > 100)
        unitPrice = static_cast<int64_t>(roundHalfEven(double(totalCents) / (quantityHundredths / 100.0), 0));

    link.setDtr(true);
    link.readInputIntoReply();

    // Printer check, again after every OK of the cashier until the printer is ready. A printer
    // that stays unready past the third question is given up on if the cashier says so: the
    // receipt ends as an item error, the document is stored already.
    int asked = 0;
    auto askAgain = [&](const std::string& text) {
        // The count is shared by the off-line and the no-paper question: two of the one and one of
        // the other use up the three plain questions, and the fourth offers Cancel.
        ++asked;
        if (asked <= kPrinterQuestionsBeforeWayOut) {
            link.messages().show(text, "Προσοχή", MsgIcon::Information);
            return true;
        }
        return link.messages().show(text + kPrinterWayOut, "Προσοχή", MsgIcon::Information, MsgButtons::OkCancel) ==
            MsgResult::Ok;
    };
    for (;;) {
        const int timeoutMs = link.timing().sp300PrinterStatusMs;
        link.readInputIntoReply();
        link.send(SP300Frame(sp300::PrinterStatus, {}));
        if (!link.waitForBytes(2, timeoutMs)) {
            showCommunicationTimeout(link);
            return regcode::SP300Timeout;
        }
        link.reply = link.readInput();
        // A refusal is looked for before the length check, because it may be shorter than the four
        // bytes the flags need.
        if (!link.reply.empty() && link.reply.front() == ctl::NAK)
            return static_cast<uint8_t>(link.reply.back());
        // Its flags stand in bytes 3 and 4: gather them; a reply that stays shorter is a
        // failed exchange.
        if (link.reply.size() < 4) {
            // The first wait ends at two bytes, so the rest may still be on its way. Each round
            // appends to what was read, so the pieces add up to one reply.
            link.waitFor(
                [&] {
                    link.reply += link.readInput();
                    return link.reply.size() >= 4;
                },
                timeoutMs);
        }
        // Must stand before the flags are read: the lines below index bytes 2 and 3 of the reply.
        if (link.reply.size() < 4) {
            showCommunicationTimeout(link);
            return regcode::SP300Timeout;
        }
        // Off-line is tested before paper, so when both flags are set the user is asked to bring
        // the printer on line first. After an OK the loop sends the status command again and does
        // not rely on the old flags.
        if (link.reply[3] == 1) {
            if (askAgain(
                    "Ο εκτυπωτής είναι OFF Line , πατήστε το ON line πάνω στη ταμειακή μηχανή\n και πατήστε το ΟΚ"))
                continue;
            return regcode::PrinterNotReady;
        }
        if (link.reply[2] == 1) {
            if (askAgain("Η ταμειακή μηχανή δεν έχει χαρτί. Μη την κλήσετε. Βάλτε χαρτί \n και πατήστε το ΟΚ"))
                continue;
            return regcode::PrinterNotReady;
        }
        break;
    }

    // The limit is 100 pieces inclusive: 10000 hundredths pass, 101 pieces (10100) do not.
    // readLine lets through up to 655, so this is where larger quantities of a receipt stop.
    if (quantityHundredths > 10000) {
        link.tell("H ποσότητα είναι μεγαλύτερη από 100 τεμάχια", "Προσοχή", MsgIcon::None);
        return regcode::TooManyPieces;
    }
    // Guards the narrowing to 32 bits and the byte split below; a price above three bytes would
    // otherwise be sent as a different amount.
    if (quantityHundredths < 0 || unitPrice < 0 || unitPrice > kMaxAmountCents)
        return regcode::UnreadableLine;

    // Eleven data bytes: quantity (4), department (1), unit price (4), VAT (1), and a closing 01.
    // Two pieces at 150 cents in department 1 with 24 percent VAT give C8 00 00 00 01 96 00 00 00
    // 18 01.
    std::string data = SP300QuantityBytes(quantityHundredths);
    data += static_cast<char>(department & 0xFF);
    data += SP300AmountBytes(static_cast<int32_t>(unitPrice));
    data += static_cast<char>(vatPercent);
    data += '\x01';

    link.readInputIntoReply();
    link.send(SP300Frame(sp300::Sell, data));
    // A sale the register took, or one it may have printed without answering; a refused one
    // is not on its paper.
    if (!link.waitForBytes(2, link.timing().sp300SellMs)) {
        link.itemMayBePrinted();
        showCommunicationTimeout(link);
        return regcode::SP300Timeout;
    }
    link.reply = link.readInput();
    if (link.reply.empty()) {
        link.itemMayBePrinted();
        showCommunicationTimeout(link);
        return regcode::SP300Timeout;
    }
    if (link.reply.front() == ctl::ACK) {
        link.itemMayBePrinted();
        return 0;
    }
    // Only the register's NAK refuses the line; an answer it cannot be read from (a stray byte
    // before the ACK) may stand for a line on the paper.
    if (link.reply.front() != ctl::NAK)
        link.itemMayBePrinted();
    const uint8_t code = static_cast<uint8_t>(link.reply.back());
    link.tell("Σφάλμα κατά την επικοινωνία με την ταμειακή μηχανή με αριθμό " + std::to_string(code), "Προσοχή",
              MsgIcon::Critical);
    return code;
}

// Mode 2 is sent as payment byte 05 and any other mode as 00. Whatever the result, DTR is lowered
// and the port closed before returning, so no further command can follow on this link without
// opening it again.
uint8_t SP300CloseReceipt(RegisterLink& link, int32_t totalCents, uint8_t paymentMode)
{
    const char payment = paymentMode == 2 ? '\x05' : '\x00';
    link.setDtr(true);
    uint8_t result;
    // An amount that does not fit three bytes sends no close command, yet still runs through the
    // lowering of DTR and the closing of the port below.
    if (totalCents < 0 || totalCents > kMaxAmountCents) {
        result = regcode::UnreadableLine;
    } else {
        std::string data = SP300AmountBytes(totalCents);
        data += payment;
        const auto reply = exchange(link, SP300Frame(sp300::Close, data), link.timing().sp300CloseMs);
        result = reply ? SP300ReplyCode(*reply) : regcode::SP300Timeout;
    }
    link.setDtr(false);
    link.close();
    return result;
}

namespace {

struct Sp300Line {
    int32_t quantityHundredths;
    int32_t totalCents;
    uint8_t vat;
    int16_t department;
};

// Turns the cells of one row into the whole numbers the frame needs, or nullopt when one is
// unreadable or out of range. VAT and department are held to 0 to 255 because each travels as a
// single byte.
std::optional<Sp300Line> readLine(const ReceiptLine& row)
{
    const auto quantity = cellWhole(row.quantity, 0, kMaxQuantityHundredths / 100);
    const auto total = cellNumber(row.total);
    const auto vat = cellWhole(row.vatPercent, 0, 255);
    const auto department = cellWhole(row.department, 0, 255);
    if (!quantity || !total || !vat || !department)
        return std::nullopt;
    // Rounding comes before the cast, which would cut off the fraction: 19.99 * 100 can come out
    // just below 1999 and would become 1998. The range is tested on the double, before it is
    // narrowed.
    const double cents = roundHalfEven(*total * 100.0, 0);
    if (cents < 0 || cents > kMaxAmountCents)
        return std::nullopt;
    Sp300Line l;
    // A quantity of 0 is sold as one piece, so the line total becomes its unit price.
    l.quantityHundredths = *quantity == 0 ? 100 : static_cast<int32_t>(*quantity * 100);
    l.totalCents = static_cast<int32_t>(cents);
    l.vat = static_cast<uint8_t>(*vat);
    l.department = static_cast<int16_t>(*department);
    return l;
}

// Runs the whole receipt and returns Confirmed in one case only: the close command came back with
// 0. With no printable lines it returns before the port is opened.
PrintResult printReceipt(RegisterLink& link, const Receipt& receipt)
{
    const auto lines = printableLines(receipt);
    if (lines.empty())
        return PrintResult::NothingToPrint;

    link.letEventsRunOnce();
    uint8_t r = SP300Probe(link);
    // A time-out is kept apart from other codes because its message has already been shown by the
    // exchange.
    if (r == regcode::SP300Timeout) {
        link.close();
        return PrintResult::NotConfirmed;
    }
    if (r > 0) {
        showStartError(link, r);
        link.close();
        link.setDtr(false);
        return PrintResult::NotConfirmed;
    }

    r = SP300OpenReceipt(link, 1);
    if (r == regcode::SP300Timeout) {
        link.close();
        return PrintResult::NotConfirmed;
    }
    // Tested before the general error branch, which would otherwise show the plain start error for
    // this code.
    if (r == regcode::ReceiptAlreadyOpen) {
        // Another receipt holds the register: this one is to be typed on it by hand once that
        // one is closed, never issued again.
        link.tell(kReceiptAlreadyOpen, "Προσοχή", MsgIcon::Information);
        link.close();
        return PrintResult::NotConfirmed;
    }
    if (r > 0) {
        showStartError(link, r);
        link.close();
        link.setDtr(false);
        return PrintResult::NotConfirmed;
    }

    int32_t total = 0; // cents
    for (const ReceiptLine* row : lines) {
        link.letEventsRunOnce();
        const auto line = readLine(*row);
        r = line ? SP300SellItem(link, line->quantityHundredths, line->totalCents, line->vat, line->department)
                 : regcode::UnreadableLine;
        // The first line that fails ends the receipt: later lines are not sent and no close
        // command follows. An unreadable row takes the same path without anything being sent for
        // it.
        if (r > 0) {
            showItemError(link, r);
            link.setDtr(false);
            link.close();
            return PrintResult::NotConfirmed;
        }
        // Sums the line totals as read from the rows, not the rounded unit prices sent to the
        // register; this sum goes out with the close.
        total += line->totalCents;
        link.pause(link.timing().sp300LinePauseMs);
    }

    // A receipt whose lines add up to nothing is never closed: the register has not confirmed it.
    PrintResult result = PrintResult::NotConfirmed;
    if (total != 0) {
        link.pause(regsettings::sp300DelayMs());
        r = SP300CloseReceipt(link, total, receipt.paymentMode);
        if (r > 0)
            link.tell("Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = " + std::to_string(r) +
                          ") \n Κλείστε την απόδειξη χειροκίνητα",
                      "Σφάλμα κατα την εκτύπωση", MsgIcon::Critical);
        else
            result = PrintResult::Confirmed;
    }
    // After SP300CloseReceipt this repeats what it has done already; it is needed for the zero
    // total, where that call is skipped.
    link.setDtr(false);
    link.close();
    return result;
}

} // namespace

// Lets printHoldingTells run the receipt, which turns the PrintResult into the PrintReport the
// caller gets.
PrintReport SP300PrintReceipt(RegisterLink& link, const Receipt& receipt)
{
    return printHoldingTells(link, [&] { return printReceipt(link, receipt); });
}

} // namespace kiostra
