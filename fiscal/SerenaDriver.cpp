#include "fiscal/SerenaDriver.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "common/SharedState.h"
#include "platform/Regional.h"

#include <cmath>
#include <cstdio>

namespace kiostra {

namespace {

constexpr uint8_t kDepartmentKeyBase = 0x4A;

enum class Gathered { Complete, Nak, Silent, Partial };

// Gathers a sale or close reply: until it is whole; once the time-out has passed, a reply
// that begins with NAK is a refusal, any other waits on for its end for the grace time.
Gathered gatherReply(RegisterLink& link, std::string& buffer, int timeoutMs)
{
    auto look = [&] {
        link.reply = link.readInput();
        buffer += link.reply;
        return SerenaReplyComplete(buffer);
    };
    if (link.waitFor(look, timeoutMs))
        return Gathered::Complete;
    if (!buffer.empty() && buffer.front() == ctl::NAK)
        return Gathered::Nak;
    if (link.waitFor(look, link.timing().serenaReplyGraceMs))
        return Gathered::Complete;
    if (!buffer.empty() && buffer.front() == ctl::NAK)
        return Gathered::Nak;
    return buffer.empty() ? Gathered::Silent : Gathered::Partial;
}

// One key-sequence frame and the register's answer to it (acknowledged at once). When the
// exchange fails, `result` holds the step's result code and the time-out message was shown.
struct SerenaReply {
    bool answered = false;
    uint8_t result = 0;
    char kind = 0; // 'S' status, 'E' error
    uint8_t code = 0;
};

SerenaReply serenaExchange(RegisterLink& link, uint8_t sequence, const std::string& keys, int timeoutMs)
{
    link.readInputIntoReply();
    link.send(SerenaFrame(sequence, link.serenaNode, 'A', keys));
    link.letEventsRunOnce();
    std::string buffer;
    switch (gatherReply(link, buffer, timeoutMs)) {
    case Gathered::Complete: break;
    case Gathered::Nak: return {false, regcode::Nak};
    case Gathered::Silent:
    case Gathered::Partial: showCommunicationTimeout(link); return {false, regcode::SP300Timeout};
    }
    link.send(std::string(1, ctl::ACK));
    return {true, 0, buffer[7], static_cast<uint8_t>(buffer[8])};
}

} // namespace

uint8_t nextSerenaSequence()
{
    SerenaSequence = static_cast<uint8_t>(SerenaSequence + 1);
    return SerenaSequence;
}

std::string SerenaFrame(uint8_t sequence, uint8_t node, char command, std::string_view keys)
{
    std::string f{ctl::DLE, ctl::STX, static_cast<char>(sequence), static_cast<char>(node), '\0', '\0', command};
    f.append(keys);
    f += ctl::DLE;
    f += ctl::ETX;
    return f;
}

std::optional<std::string> SerenaKeySequence(std::string_view quantityText, std::string_view priceText,
                                             uint8_t department)
{
    std::string keys;
    auto add = [&](std::string_view text) {
        int marks = 0;
        if (text.empty())
            return false;
        for (char c : text) {
            if (c >= '1' && c <= '9')
                keys += static_cast<char>(c - '0');
            else if (c == '0')
                keys += '\x0A';
            else if ((c == '.' || c == ',') && ++marks == 1)
                keys += '\x0D';
            else
                return false;
        }
        return true;
    };
    if (!add(quantityText))
        return std::nullopt;
    keys += '\x1B';
    if (!add(priceText))
        return std::nullopt;
    if (department > 0xFF - kDepartmentKeyBase)
        return std::nullopt;
    keys += static_cast<char>(department + kDepartmentKeyBase);
    return keys;
}

std::string SerenaPriceText(double price)
{
    std::string s = regional::fixedText(price, 2);
    if (const auto dot = s.find('.'); dot != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        else
            s[dot] = ',';
    }
    return s;
}

bool SerenaReplyComplete(std::string_view reply)
{
    // The frame's end may arrive with bytes after it in the same read: what follows the first
    // DLE ETX that ends at or after the ninth byte (the code) is not part of the reply.
    for (size_t i = 7; i + 1 < reply.size(); ++i)
        if (reply[i] == ctl::DLE && reply[i + 1] == ctl::ETX)
            return true;
    return false;
}

bool SerenaStatusGood(uint8_t code)
{
    const int low = code & 3;
    return low == 1 || low == 2;
}

std::string SerenaErrorText(uint8_t code)
{
    switch (code) {
    case 0: return "Γενικό λάθος";
    case 1: return "Η εντολή δεν είναι σύμφωνη με το προτόκολλο";
    case 2: return "Λάθος ακολουθείας";
    case 3: return "Δεν έχει ενεργοποιηθεί το πληκτρολόγιο";
    default: return {};
    }
}

uint8_t SerenaProbe(RegisterLink& link)
{
    link.open(regsettings::comPort());
    link.readInputIntoReply();
    const uint8_t sequence = nextSerenaSequence();
    const auto node = regsettings::serenaNode();
    if (!node) {
        // A node setting that is no byte: nothing is sent to a register that cannot be named.
        link.tell("Δεν έχετε ορίσει το ID της μηχανής", "Προσοχή στο ID", MsgIcon::Critical);
        link.close();
        return regcode::BadStatus;
    }
    link.serenaNode = *node;
    link.readInput();
    link.reply.clear();
    link.send(SerenaFrame(sequence, *node, 'S', {}));
    link.letEventsRunOnce();

    enum { Waiting, Done, Refused } state = Waiting;
    link.waitFor(
        [&] {
            const std::string chunk = link.readInput();
            if (SerenaReplyComplete(link.reply + chunk)) {
                link.send(std::string(1, ctl::ACK));
                link.reply += chunk;
                state = Done;
                return true;
            }
            if (!chunk.empty() && chunk.front() == ctl::NAK) {
                state = Refused;
                return true;
            }
            link.reply += chunk;
            return false;
        },
        link.timing().serenaProbeMs);

    link.close();
    if (state == Done)
        return SerenaStatusGood(static_cast<uint8_t>(link.reply[8])) ? 0 : regcode::BadStatus;
    if (state == Refused)
        return regcode::Nak;
    showCommunicationTimeout(link);
    return regcode::Timeout;
}

uint8_t SerenaSellItem(RegisterLink& link, int32_t quantity, double unitPrice, int16_t department)
{
    const uint8_t sequence = nextSerenaSequence();
    const auto keys = (department >= 0 && department <= 255)
        ? SerenaKeySequence(std::to_string(quantity), SerenaPriceText(unitPrice), static_cast<uint8_t>(department))
        : std::nullopt;
    if (!keys || quantity < 0 || unitPrice < 0)
        return regcode::UnreadableLine;

    // A refused line (NAK, a bad status, an error) is not on the register's paper; one it took,
    // or answered with silence or a reply it cannot read, may be.
    const SerenaReply reply = serenaExchange(link, sequence, *keys, link.timing().serenaSellMs);
    if (!reply.answered) {
        if (reply.result != regcode::Nak)
            link.itemMayBePrinted();
        return reply.result;
    }
    if (reply.kind == 'S') {
        if (SerenaStatusGood(reply.code)) {
            link.itemMayBePrinted();
            return regcode::SerenaAccepted;
        }
        link.tell("Status error στη ταμειακή μηχανή", "Έκδοση απόδειξης", MsgIcon::Critical);
        return 0;
    }
    if (reply.kind == 'E') {
        link.tell("Λάθος στη ταμειακή μηχανή\n" + SerenaErrorText(reply.code), "Έκδοση απόδειξης", MsgIcon::Critical);
        return 0;
    }
    link.itemMayBePrinted();
    return 0;
}

uint8_t SerenaCloseReceipt(RegisterLink& link, uint8_t paymentMode)
{
    const char key = paymentMode == 2 ? '6' : '1';
    const SerenaReply reply =
        serenaExchange(link, nextSerenaSequence(), std::string(1, key), link.timing().serenaCloseMs);
    if (!reply.answered)
        return reply.result;
    const uint8_t code = reply.code;
    if (reply.kind == 'S') {
        if (SerenaStatusGood(code))
            return regcode::SerenaAccepted;
        link.tell("Status error στη ταμειακή μηχανή", "Κλείσιμο απόδειξης", MsgIcon::Critical);
        return 0;
    }
    if (reply.kind == 'E') {
        link.tell("Λάθος στη ταμειακή μηχανή\n" + SerenaErrorText(code), "Κλείσιμο απόδειξης ", MsgIcon::Critical);
        // An error is never an acceptance, whatever its code.
        return code == regcode::SerenaAccepted ? 0 : code;
    }
    return 0;
}

namespace {

PrintResult printReceipt(RegisterLink& link, const Receipt& receipt)
{
    // Probe until the register is ready: a bad status gets one more probe, a NAK or a
    // time-out at most kMaxRepeats more.
    int badStatus = 0;
    int repeats = 0;
    for (;;) {
        const uint8_t r = SerenaProbe(link);
        if (r == 0)
            break;
        const bool giveUp = r == regcode::BadStatus ? ++badStatus >= 2 : ++repeats > kMaxRepeats;
        if (giveUp) {
            link.tell(
                "Σφάλμα κατά την  επικοινωνία με την ταμειακή\nΤα είδη καταχωρήθηκαν, κτυπήστε χειροκίνητα την απόδειξη.",
                "Προσοχή", MsgIcon::Critical);
            link.close();
            return PrintResult::NotConfirmed;
        }
    }

    int sent = 0;
    link.open(regsettings::comPort());
    bool stopped = false;
    // A line the register refused or never got is left off the receipt while the others go on.
    bool lineMissing = false;
    for (const ReceiptLine* row : printableLines(receipt)) {
        ++sent;
        link.letEventsRunOnce();
        const auto quantity = cellWhole(row->quantity, 0, INT16_MAX);
        const auto net = cellNumber(row->netValue);
        const auto vat = cellNumber(row->vatAmount);
        const auto department = cellWhole(row->department, 0, 255);
        if (!quantity || !net || !vat || !department || *net + *vat < 0) {
            showItemError(link, regcode::UnreadableLine);
            lineMissing = true;
            continue;
        }
        const auto pieces = static_cast<int16_t>(*quantity == 0 ? 1 : *quantity);
        double linePrice = static_cast<float>(*net + *vat);
        if (pieces > 1)
            linePrice = static_cast<float>(linePrice / pieces);
        const auto departmentNumber = static_cast<int16_t>(*department);
        if (receipt.euroMode != 2)
            linePrice = roundHalfEven(linePrice, 0);
        // Format "###,###,###,##0.00" and read back: two decimals, halves away from zero.
        const double price = std::round(static_cast<float>(linePrice) * 100.0) / 100.0;

        uint8_t r;
        int naks = 0;
        do {
            r = SerenaSellItem(link, pieces, price, departmentNumber);
        } while (r == regcode::Nak && ++naks <= kMaxRepeats);
        if (r != regcode::SerenaAccepted)
            lineMissing = true;
        if (r == regcode::Nak || r == regcode::UnreadableLine) {
            showItemError(link, r);
            continue;
        }
        if (r == regcode::SP300Timeout) {
            // The register went silent: no further line and no payment.
            showItemError(link, r);
            stopped = true;
            break;
        }
    }

    PrintResult result = sent == 0 ? PrintResult::NothingToPrint : PrintResult::NotConfirmed;
    if (!stopped && sent != 0) {
        const uint8_t r = SerenaCloseReceipt(link, receipt.paymentMode);
        if (r < regcode::SerenaAccepted)
            link.tell("Σφάλμα κατά το κλείσιμο της απόδειξης(Αριθμός σφάλματος = " + std::to_string(r) +
                          ") \n Κλείστε την απόδειξη χειροκίνητα",
                      "Σφάλμα κατα την εκτύπωση", MsgIcon::Critical);
        else if (!lineMissing)
            result = PrintResult::Confirmed;
    }
    link.close();
    return result;
}

} // namespace

PrintReport SerenaPrintReceipt(RegisterLink& link, const Receipt& receipt)
{
    return printHoldingTells(link, [&] { return printReceipt(link, receipt); });
}

} // namespace kiostra
