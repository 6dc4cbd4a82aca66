/*
 * Checks that a cash register answers on its port, for three register models.
 * TestRegisterConnection picks a routine by the model setting; that routine opens the port, sends
 * one status request, closes the port again and turns the answer into a result. The routines work
 * on the caller's RegisterLink and may overwrite its reply, so they can't run in the middle of
 * another exchange. On failure a routine can show its own message before the general one.
 */
#include "fiscal/ConnectionTests.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "fiscal/EpsonDriver.h"
#include "fiscal/ReceiptHandOver.h"
#include "fiscal/SerenaDriver.h"
#include "fiscal/Sp300Driver.h"

#include <cctype>

namespace kiostra {

bool SP300ConnectionTest(RegisterLink& link, int comPort)
{
    link.close();
    link.open(comPort);
    link.setDtr(true);
    // Drops whatever is already waiting, otherwise an old ACK could pass for the answer to this
    // frame. Two bytes must then arrive, but only the first decides.
    link.readInput();
    link.send(SP300Frame(sp300::Status, {}));
    link.letEventsRunOnce();
    if (!link.waitForBytes(2, link.timing().sp300StatusMs)) {
        showCommunicationTimeout(link);
        link.close();
        return false;
    }
    link.reply = link.readInput();
    link.close();
    return !link.reply.empty() && link.reply.front() == ctl::ACK;
}

bool SerenaConnectionTest(RegisterLink& link, int comPort, const std::string& nodeText)
{
    link.open(comPort);
    link.readInput();
    const uint8_t sequence = nextSerenaSequence();

    std::string node = nodeText;
    while (!node.empty() && node.back() == ' ')
        node.pop_back();
    while (!node.empty() && node.front() == ' ')
        node.erase(0, 1);
    // At most four characters, all digits, keep std::stoi below from throwing: an empty box or
    // "12a" fails here and is never converted. "0255" passes as 255, while "256" is refused.
    bool isByte = !node.empty() && node.size() <= 4;
    for (char c : node)
        isByte = isByte && std::isdigit(static_cast<unsigned char>(c));
    // The box takes four digits but the node is one byte: a larger number is refused as unset.
    if (!isByte || std::stoi(node) > 255) {
        link.messages().show("Δεν έχετε ορίσει το ID της μηχανής", "Προσοχή στο ID", MsgIcon::Critical);
        link.close();
        return false;
    }
    // Replaces the reply of an earlier exchange, because the wait below only appends.
    link.reply = link.readInput();
    link.send(SerenaFrame(sequence, static_cast<uint8_t>(std::stoi(node)), 'S', {}));
    link.letEventsRunOnce();
    const bool whole = link.waitFor(
        [&] {
            link.reply += link.readInput();
            return SerenaReplyComplete(link.reply);
        },
        link.timing().serenaProbeMs);
    if (!whole) {
        showCommunicationTimeout(link);
        link.close();
        return false;
    }
    link.send(std::string(1, ctl::ACK));
    link.close();
    // Index 8 has no length test here; it relies on SerenaReplyComplete having accepted the reply.
    return SerenaStatusGood(static_cast<uint8_t>(link.reply[8]));
}

uint8_t EpsonConnectionTest(RegisterLink& link, int comPort)
{
    link.open(comPort);
    EpsonReply reply;
    const uint8_t r = EpsonExchange(link, "?/", reply);
    link.close();
    if (r != 0)
        return r;
    // A reply too short to hold the state, or one followed by a second reply, counts as a
    // time-out.
    const auto state = reply.state();
    if (!state)
        return regcode::Timeout;
    if (*state == "01") {
        link.messages().show("Η ταμειακή είναι απασχολιμένη ", "Προσοχή", MsgIcon::Information);
        return 1;
    }
    if (*state == "04") {
        link.messages().show("Η ταμειακή δεν έχει χαρτί ", "Προσοχή", MsgIcon::Information);
        return 4;
    }
    return 0;
}

std::optional<bool> TestRegisterConnection(RegisterLink& link, int comPort, const std::string& nodeText)
{
    // Stays unset only in the default branch, which returns before it is read.
    bool ok;
    switch (registerModelFromSetting(regsettings::connectionTestModel())) {
    case RegisterModel::SP300: ok = SP300ConnectionTest(link, comPort); break;
    case RegisterModel::SerenaC: ok = SerenaConnectionTest(link, comPort, nodeText); break;
    case RegisterModel::Epson: ok = EpsonConnectionTest(link, comPort) == 0; break;
    default: return std::nullopt;
    }
    if (ok)
        link.messages().show("Η σύνδεση με την ταμειακή είναι επιτυχής", "Επιτυχή σύνδεση", MsgIcon::Information);
    else
        link.messages().show("Ελένξετε τη σύνδεση με την ταμειακή μηχανή", "Προσοχή στην επικοινωνία με την ταμειακή",
                             MsgIcon::Critical);
    return ok;
}

} // namespace kiostra
