/*
 * Gives the register drivers their common ground: bounded waits on a serial port, failure messages
 * that can be held back, and checked reading of settings and grid cells. A print run goes through
 * printHoldingTells, which starts the hold and calls the driver. The driver reports failures with
 * tell and calls itemMayBePrinted once paper may carry an item. Whether the link is still holding
 * at the end then decides if the failures were already shown or go back to the caller as text.
 */
#include "fiscal/RegisterLink.h"

#include "common/StoreSettings.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Wait.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cfenv>
#include <cmath>

namespace kiostra {

RegisterLink::RegisterLink(SerialPort& port, Messages& messages, RegisterTiming timing)
        : port_(port), messages_(messages), timing_(timing)
{}

bool RegisterLink::open(int comPort)
{
    // Closing first lets a driver reopen a port that an earlier step left open.
    port_.close();
    return port_.openCom(comPort == 1 ? 1 : 2);
}

void RegisterLink::close()
{
    port_.close();
}

void RegisterLink::setDtr(bool on)
{
    port_.setDtr(on);
}

std::string RegisterLink::readInput()
{
    return port_.readAll();
}

// Overwrites reply, so calling it just before a frame is sent also clears stale bytes that could
// be taken for the answer.
void RegisterLink::readInputIntoReply()
{
    reply = port_.readAll();
}

bool RegisterLink::send(std::string_view bytes)
{
    return port_.write(bytes);
}

bool RegisterLink::lineDead()
{
    return !port_.isOpen() || port_.hungUp();
}

// Only counts what is waiting; the bytes stay in the port for the next read.
bool RegisterLink::waitForBytes(int n, int timeoutMs)
{
    return waitFor([&] { return port_.bytesWaiting() >= n; }, timeoutMs);
}

bool RegisterLink::waitFor(const std::function<bool()>& done, int timeoutMs, bool letEventsRun)
{
    bool dead = false;
    auto check = [&] {
        // The condition is tested before the line, so a reply that arrived in full just before a
        // hang-up still counts.
        if (done())
            return true;
        // Nothing more can come on a closed port or a line the far side hung up.
        if (lineDead()) {
            // Returning true only stops the polling; the flag turns the final result into false.
            dead = true;
            return true;
        }
        return false;
    };
    bool ok;
    if (letEventsRun) {
        ok = waitUntil(check, timeoutMs);
    } else {
        // Without events: the same bounded poll, only sleeping between looks.
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
        ok = false;
        for (;;) {
            // Checked before the deadline, so even a time-out of 0 gets one look.
            if (check()) {
                ok = true;
                break;
            }
            if (Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    return ok && !dead;
}

void RegisterLink::pause(int ms)
{
    pauseMs(ms);
}

void RegisterLink::letEventsRunOnce()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void RegisterLink::tell(const std::string& text, const std::string& title, MsgIcon icon)
{
    // Title and icon are kept too, because itemMayBePrinted shows held messages as they were told;
    // takeHeldTells hands on the texts alone.
    if (holding_) {
        held_.push_back({text, title, icon});
        return;
    }
    messages_.show(text, title, icon);
}

void RegisterLink::holdTells()
{
    holding_ = true;
    // Drops leftovers of an earlier hold so that they are not reported with this receipt.
    held_.clear();
}

void RegisterLink::itemMayBePrinted()
{
    holding_ = false;
    // The list is moved out before the first box opens, so a new hold begun while a box is up
    // cannot disturb the loop.
    auto held = std::move(held_);
    held_.clear();
    for (const Told& t : held)
        messages_.show(t.text, t.title, t.icon);
}

std::vector<std::string> RegisterLink::takeHeldTells()
{
    holding_ = false;
    // A probe's time-out told before each repeat, and again at the start of the give-up
    // message, is said once.
    auto saidElsewhere = [&](size_t i) {
        for (size_t j = 0; j < held_.size(); ++j) {
            if (j == i)
                continue;
            // Of equal texts the first stays; a text contained in a longer one goes. A silent
            // SerenaC register is probed four times, which holds four time-out texts and a give-up
            // text that begins with the same words: five held, one returned.
            if (held_[j].text == held_[i].text ? j < i : held_[j].text.find(held_[i].text) != std::string::npos)
                return true;
        }
        return false;
    };
    std::vector<std::string> out;
    for (size_t i = 0; i < held_.size(); ++i)
        if (!saidElsewhere(i))
            out.push_back(held_[i].text);
    held_.clear();
    return out;
}

PrintReport printHoldingTells(RegisterLink& link, const std::function<PrintResult()>& print)
{
    link.holdTells();
    PrintResult result;
    try {
        result = print();
    } catch (...) {
        link.itemMayBePrinted();
        throw;
    }
    // Still holding means no step reported a possible item on the paper, so NotConfirmed can be
    // narrowed to NothingPrinted. With any other result, held texts, such as a time-out before a
    // probe that then succeeded, are shown below.
    if (link.holdingTells() && result == PrintResult::NotConfirmed) {
        std::string text;
        for (const std::string& t : link.takeHeldTells())
            text += (text.empty() ? "" : "\r") + t;
        return {PrintResult::NothingPrinted, text};
    }
    link.itemMayBePrinted();
    return {result};
}

// --- settings ---

namespace regsettings {
namespace {
bool allDigits(const std::string& v)
{
    // Rejecting the empty string keeps stoi and stol from throwing on it; the cast is needed
    // because isdigit is undefined for negative char values.
    return !v.empty() &&
        std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}
} // namespace

int comPort()
{
    return storesettings::readRegisterPort();
}

std::string model()
{
    // The number goes back to text because registerModelFromSetting compares strings.
    return std::to_string(storesettings::readRegisterModel(storesettings::ModelReader::SalesWindow));
}

std::string connectionTestModel()
{
    return std::to_string(storesettings::readRegisterModel(storesettings::ModelReader::ConnectionTest));
}

long documentType()
{
    const auto v =
        regional::parseNumber(storesettings::readRegisterDocument(storesettings::DocumentReader::SalesWindowIssue));
    // The bound keeps the value within a 32-bit long; a larger one counts as unset, like text that
    // is no number.
    if (!v || std::fabs(*v) > 2e9)
        return 0;
    return static_cast<long>(std::nearbyint(*v));
}

bool noRegister()
{
    return storesettings::readNoRegister();
}

bool centralStore()
{
    return storesettings::readCentralStore();
}

bool skipVatZeroLines()
{
    return storesettings::readSkipZeroVatOnRegister();
}

std::optional<uint8_t> serenaNode()
{
    const std::string v = trimmed(storesettings::readNodeNumber(), kWhitespace);
    // At most three digits reach stoi, so it cannot overflow: "007" gives 7, "300" is refused by
    // the range check and an empty value by allDigits.
    if (v.size() > 3 || !allDigits(v))
        return std::nullopt;
    const int n = std::stoi(v);
    if (n > 255)
        return std::nullopt;
    return static_cast<uint8_t>(n);
}

int sp300DelayMs()
{
    // A stored value that is not a whole number of milliseconds above 0 falls back to the
    // default; the pause is kept under a minute so that it always ends.
    const std::string v = trimmed(storesettings::readSp300Delay(), kWhitespace);
    if (v.empty())
        return 10;
    if (!allDigits(v))
        return 10;
    // Nine digits fit a 32-bit long; longer values go straight to the cap because stol could throw
    // on them. "250" stays 250, "90000" becomes 60000 and "0" becomes 10.
    if (v.size() > 9)
        return 60000;
    const long n = std::stol(v);
    if (n <= 0)
        return 10;
    return static_cast<int>(std::min<long>(n, 60000));
}
} // namespace regsettings

// --- receipt lines ---

std::optional<double> cellNumber(const std::string& cell)
{
    auto v = regional::parseNumber(cell);
    // Infinity and NaN are refused here, so callers can compare and round without testing for
    // them.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
    // put back. With 0 decimals 2.5 gives 2 and 3.5 gives 4.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value * scale) / scale;
    std::fesetround(old);
    return r;
}

std::optional<int64_t> cellWhole(const std::string& cell, int64_t lo, int64_t hi)
{
    const auto v = cellNumber(cell);
    if (!v)
        return std::nullopt;
    const double r = roundHalfEven(*v, 0);
    // The range is tested after rounding: with 0 to 255, 254.5 becomes 254 and passes, while 255.5
    // becomes 256 and is refused.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<int64_t>(r);
}

// The pointers refer into receipt.grid, so the receipt must outlive them and its grid must not
// change meanwhile.
std::vector<const ReceiptLine*> printableLines(const Receipt& receipt)
{
    std::vector<const ReceiptLine*> out;
    const size_t rows = std::min<size_t>(receipt.grid.size(), kGridLineRows);
    for (size_t i = 0; i < rows; ++i) {
        const ReceiptLine& line = receipt.grid[i];
        // Ends the list rather than skipping the row, so filled rows after a gap are not printed.
        if (line.lineNumber.empty())
            break;
        if (receipt.skipVatZeroLines) {
            const auto vat = cellNumber(line.vatPercent);
            // Only a readable zero drops the line; an empty or unreadable VAT cell keeps it.
            if (vat && *vat == 0.0)
                continue;
        }
        out.push_back(&line);
    }
    return out;
}

// --- messages ---

void showCommunicationTimeout(RegisterLink& link)
{
    link.tell("Σφάλμα κατά την  επικοινωνία με την ταμειακή", "Προσοχή", MsgIcon::Critical);
}

std::string itemErrorText(int code, std::string_view lineBreak)
{
    return "Σφάλμα κατά την εκτύπωση του είδους (Αριθμός σφάλματος = " + std::to_string(code) + ") " +
        std::string(lineBreak) + "  Κλείστε την απόδειξη χειροκίνητα";
}

void showItemError(RegisterLink& link, int code, std::string_view lineBreak)
{
    // Goes through tell, so during a hold the message waits with the others.
    link.tell(itemErrorText(code, lineBreak), "Σφάλμα κατα την εκτύπωση", MsgIcon::Critical);
}

} // namespace kiostra
