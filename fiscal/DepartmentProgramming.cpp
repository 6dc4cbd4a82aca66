/*
 * Sends the department list, and optionally the VAT rates, to an SP300 register, one frame and one
 * answer at a time. ProgramRegisterDepartments drives it: the operator confirms, the probe opens
 * the port and asks for the status, the rates go out if wanted, then each department follows in
 * table order. The first failure ends the run, and departments accepted before it are not sent
 * again or taken back. The sending functions share the port the probe opened, so they can't be
 * called before it, and only the driving function closes it.
 */
#include "fiscal/DepartmentProgramming.h"

#include "platform/Recordset.h" // SharedState.h holds recordsets
#include "fiscal/Sp300Driver.h"
#include "platform/CodePage.h"
#include "platform/Database.h"

#include <QString>

namespace kiostra {

namespace {

constexpr int kDescriptionBytes = 25;

enum class Answer { Accepted, Refused, TimedOut };

// Empties the input, sends, waits for the 2 bytes of an answer and reads it.
Answer programmingExchange(RegisterLink& link, const std::string& frame, uint8_t& code)
{
    link.readInput();
    link.send(frame);
    link.letEventsRunOnce();
    if (!link.waitForBytes(2, link.timing().programmingMs))
        return Answer::TimedOut;
    link.reply = link.readInput();
    if (link.reply.empty())
        return Answer::TimedOut;
    code = SP300ReplyCode(link.reply);
    return code == 0 ? Answer::Accepted : Answer::Refused;
}

void showSendError(Messages& m, const char* text)
{
    m.show(text, "Προσοχή στην αποστολή", MsgIcon::Information);
}

} // namespace

std::vector<RegisterDepartment> liveRegisterDepartments(Database& db)
{
    std::vector<RegisterDepartment> out;
    Statement& q = db.cached("SELECT tmhma_mhxanhs, perigrafh, fpa_kathgorias FROM kathgories_eidvn "
                             "WHERE einaiDiagrameno = 0 ORDER BY aa");
    while (q.step()) {
        const int64_t number = q.column(0).toInt64();
        // The range is checked before the casts to one byte, because a cast would wrap silently:
        // department 300 would reach the register as 44.
        const int64_t vat = q.column(2).toInt64();
        if (number < 0 || number > 255 || vat < 0 || vat > 255)
            continue; // not a value one byte can carry to the register
        out.push_back({static_cast<uint8_t>(number), q.column(1).toText(), static_cast<uint8_t>(vat)});
    }
    // The statement is cached by the database and used again on the next call, so it is reset once
    // the rows are copied out.
    q.reset();
    return out;
}

std::string SP300DepartmentFrame(const RegisterDepartment& department)
{
    // Cut and padded as a QString, before the conversion: a Greek letter is one character there
    // but two bytes in UTF-8, and becomes one byte in code page 737. Padding the UTF-8 text
    // instead would give fields of varying length. For such text the data is 1 + 25 + 1 + 1 = 28
    // bytes.
    const QString text =
        QString::fromStdString(department.description).left(kDescriptionBytes).leftJustified(kDescriptionBytes, ' ');
    std::string data(1, static_cast<char>(department.number));
    data += codepage::utf8To737(text.toStdString());
    data += static_cast<char>(department.vatCode);
    data += '\x01';
    return SP300Frame(sp300::Department, data);
}

std::string SP300VatRatesFrame()
{
    // The length is given because the last byte is zero; built from the literal alone, the string
    // would end after four bytes.
    return SP300Frame(sp300::VatRates, std::string("\x04\x08\x12\x24\x00", 5));
}

// On success the port stays open with DTR raised for the frames that follow. Failures don't close
// it here either; that is left to the caller.
uint8_t SP300ProgrammingProbe(RegisterLink& link)
{
    if (!link.open(regsettings::comPort())) {
        // Nothing can be sent on a port that would not open.
        showCommunicationTimeout(link);
        return regcode::SP300Timeout;
    }
    link.setDtr(true);
    uint8_t code = 0;
    if (programmingExchange(link, SP300Frame(sp300::Status, {}), code) == Answer::TimedOut) {
        showCommunicationTimeout(link);
        return regcode::SP300Timeout;
    }
    return code;
}

uint8_t SP300ProgramVatRates(RegisterLink& link)
{
    link.setDtr(true);
    uint8_t code = 0;
    if (programmingExchange(link, SP300VatRatesFrame(), code) == Answer::TimedOut) {
        showCommunicationTimeout(link);
        return regcode::SP300Timeout;
    }
    if (code == regcode::ZClosingNeeded)
        link.messages().show("Για το προγραμματισμό των συντελεστών ΦΠΑ  πρέπει να γίνει μηδενισμός (Ζ) ",
                             "Προσοχή στο προγραμματισμό τμημάτων", MsgIcon::Information);
    return code;
}

// DTR is lowered after a time-out or an accepted frame, but a refusal leaves it raised for the
// caller to lower. Each call raises it again, so departments can be sent one after another.
uint8_t SP300ProgramDepartment(RegisterLink& link, const RegisterDepartment& department)
{
    link.setDtr(true);
    uint8_t code = 0;
    switch (programmingExchange(link, SP300DepartmentFrame(department), code)) {
    case Answer::TimedOut:
        link.messages().show("Πρόβλημα κατά την επικοινωνία με την ταμειακή", "Προσοχή", MsgIcon::Critical);
        link.setDtr(false);
        return regcode::ProgrammingTimeout;
    case Answer::Accepted: link.setDtr(false); return 0;
    case Answer::Refused: break;
    }
    if (code == regcode::ZClosingNeeded)
        link.messages().show("Για το προγραμματισμό των τμημάτων πρέπει να γίνει μηδενισμός (Ζ) ",
                             "Προσοχή στο προγραμματισμό τμημάτων", MsgIcon::Information);
    return code;
}

void ProgramRegisterDepartments(RegisterLink& link, Database& db)
{
    Messages& m = link.messages();
    if (m.show("Να γίνει  ο προγραμματισμός των τμημάτων;", "Προγραμματισμός τμημάτων", MsgIcon::Question,
               MsgButtons::OkCancel, 2) != MsgResult::Ok)
        return;

    // The steps sit in a lambda so that each early return still reaches the lowering of DTR and
    // the closing of the port below it.
    auto run = [&] {
        uint8_t r = SP300ProgrammingProbe(link);
        // The probe has already told the operator about this one, so no second message follows.
        if (r == regcode::SP300Timeout)
            return;
        if (r != 0) {
            showSendError(m, "Σφάλμα κατά την αποστολή των τμημάτων στην ταμειακή μηχανή");
            return;
        }
        if (m.show("Να γίνει και προγραμματισμός των συντελεστών ΦΠΑ;", "Προγραμματισμός συντελεστών",
                   MsgIcon::Question, MsgButtons::YesNo, 2) == MsgResult::Yes) {
            r = SP300ProgramVatRates(link);
            // Both cases were reported inside SP300ProgramVatRates; other refusals get their
            // message here.
            if (r == regcode::ZClosingNeeded || r == regcode::SP300Timeout)
                return;
            if (r != 0) {
                showSendError(m, "Σφάλμα κατά την αποστολή των συντελεστών ΦΠΑ στην ταμειακή μηχανή");
                return;
            }
        }
        // The whole list is read before the first frame goes out, so no query is left open while
        // the register is slow to answer.
        for (const RegisterDepartment& d : liveRegisterDepartments(db)) {
            r = SP300ProgramDepartment(link, d);
            if (r == regcode::ZClosingNeeded)
                return;
            if (r != 0) {
                showSendError(m, "Σφάλμα κατά την αποστολή των τμημάτων στην ταμειακή μηχανή");
                return;
            }
        }
    };
    run();
    link.setDtr(false);
    link.close();
}

} // namespace kiostra
