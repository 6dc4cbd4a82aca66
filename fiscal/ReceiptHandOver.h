#pragma once
// Where the sales window meets the drivers: the probe its load runs and the hand-over of a
// stored document to the driver of the configured register model.
#include "fiscal/RegisterLink.h"

namespace kiostra {

enum class RegisterModel { None, SP300, SerenaC, Epson, Unknown };
RegisterModel registerModelFromSetting(const std::string& value);

// The document just stored, as the sales window holds it.
struct IssuedDocument {
    bool changeMode = false;           // an issued document being changed is never printed
    bool storeWithoutPrinting = false; // the window's "store without printing" box
    long documentType = 0;             // id of the chosen document type
    Receipt receipt;
};

// What a hand-over did: the model whose driver ran (None when nothing was to be printed) and
// what that driver reported of the receipt.
struct HandOver {
    RegisterModel model = RegisterModel::None;
    PrintReport print;
};

// Calls the driver of the register model when the document is of the register's type; while
// the window stores without printing, reports such a receipt HeldBack without sending it.
HandOver handOverReceipt(RegisterLink& link, const IssuedDocument& document);

// What the load's probe tells when it leaves the window storing without printing: after the
// driver's own words, where it said any, that documents are stored without printing; where it
// said nothing, that the register did not answer too.
inline constexpr const char* kStoredWithoutPrinting =
    "Τα παραστατικά θα καταχωρούνται χωρίς εκτύπωση μέχρι να ανοίξετε ξανά την οθόνη πωλήσεων.";
inline constexpr const char* kProbeStoresWithoutPrinting =
    "Η ταμειακή δεν απάντησε. Τα παραστατικά θα καταχωρούνται χωρίς εκτύπωση μέχρι να ανοίξετε ξανά την "
    "οθόνη πωλήσεων.";

// What the load of the sales window does with its "store without printing" box.
enum class NoPrintBox { Unchanged, TickAndDisable };
// The probe of the sales window's load: skipped without a register or at the central store;
// a failed probe makes the window store without printing, told in one box with what the driver
// said of it. Leaves the port closed.
NoPrintBox startupProbe(RegisterLink& link);

} // namespace kiostra
