/*
 * Decides whether a stored document goes to a register driver and which one, and probes the
 * configured register when the sales window loads. Both paths turn the model setting into a
 * RegisterModel and switch on it. The hand-over returns the driver's report with the model, or an
 * empty HandOver when nothing is to be printed. The probe puts the link into holding mode, and
 * each way out after that has to end the hold, or later failures would stay unseen.
 */
#include "fiscal/ReceiptHandOver.h"

#include "fiscal/EpsonDriver.h"
#include "fiscal/SerenaDriver.h"
#include "fiscal/Sp300Driver.h"

namespace kiostra {

// The comparison is exact, so "01" or an empty value gives Unknown, not None. The probe treats
// them differently: None warns and disables printing, Unknown leaves the box as it is.
RegisterModel registerModelFromSetting(const std::string& value)
{
    if (value == "0")
        return RegisterModel::None;
    if (value == "1")
        return RegisterModel::SP300;
    if (value == "2")
        return RegisterModel::SerenaC;
    if (value == "3")
        return RegisterModel::Epson;
    return RegisterModel::Unknown;
}

HandOver handOverReceipt(RegisterLink& link, const IssuedDocument& document)
{
    if (document.changeMode)
        return {};
    if (regsettings::documentType() != document.documentType)
        return {};
    const RegisterModel model = registerModelFromSetting(regsettings::model());
    if (document.storeWithoutPrinting) {
        // Only a receipt a driver would have printed is held back: a store without a register
        // prints nothing whatever the box says.
        const bool driver =
            model == RegisterModel::SP300 || model == RegisterModel::SerenaC || model == RegisterModel::Epson;
        if (!driver || regsettings::noRegister() || regsettings::centralStore() ||
            printableLines(document.receipt).empty())
            return {};
        // The model is named although its driver is not called, and HeldBack sets this apart from
        // the empty HandOver, whose result is NothingToPrint.
        return {model, PrintReport(PrintResult::HeldBack)};
    }
    switch (model) {
    case RegisterModel::SP300: return {model, SP300PrintReceipt(link, document.receipt)};
    case RegisterModel::SerenaC: return {model, SerenaPrintReceipt(link, document.receipt)};
    case RegisterModel::Epson: return {model, EpsonPrintReceipt(link, document.receipt)};
    // None and Unknown end here without a message.
    default: return {};
    }
}

NoPrintBox startupProbe(RegisterLink& link)
{
    if (regsettings::noRegister() || regsettings::centralStore())
        return NoPrintBox::TickAndDisable;
    NoPrintBox box = NoPrintBox::Unchanged;
    // What the driver says of a failed probe is held: the cashier gets it in one box with what
    // the failure means for the session, which the driver's words alone do not say.
    link.holdTells();
    try {
        switch (registerModelFromSetting(regsettings::model())) {
        case RegisterModel::SP300:
            // A probe returns 0 for a ready register and a code above 0 for a failure;
            // SerenaProbe, for one, gives 21 for a NAK, 200 for a bad status and 255 for silence.
            if (SP300Probe(link) > 0)
                box = NoPrintBox::TickAndDisable;
            break;
        case RegisterModel::SerenaC:
            if (SerenaProbe(link) > 0)
                box = NoPrintBox::TickAndDisable;
            break;
        case RegisterModel::Epson:
            if (EpsonProbe(link, regsettings::comPort()) > 0)
                box = NoPrintBox::TickAndDisable;
            break;
        case RegisterModel::None:
            // Ends the hold before the early return; this case has opened no port, so the close
            // below is not needed.
            link.itemMayBePrinted();
            link.messages().show("Δεν έχετε ορίσει τη ταμειακή μηχανή", "Προσοχή", MsgIcon::Information);
            return NoPrintBox::TickAndDisable;
        case RegisterModel::Unknown: link.itemMayBePrinted(); return NoPrintBox::Unchanged;
        }
    } catch (...) {
        // Without this an exception would leave the link holding, and later tells would pile up
        // unseen.
        link.itemMayBePrinted();
        throw;
    }
    link.close();
    if (box != NoPrintBox::TickAndDisable) {
        link.itemMayBePrinted();
        return box;
    }
    const std::vector<std::string> said = link.takeHeldTells();
    std::string text;
    for (const std::string& t : said)
        text += t + "\r";
    text += said.empty() ? kProbeStoresWithoutPrinting : kStoredWithoutPrinting;
    link.messages().show(text, "Προσοχή", MsgIcon::Critical);
    return box;
}

} // namespace kiostra
