#pragma once
// The receipt of a delivery note below the screen: finding or storing the note, the checks of
// a line, its insertion, the choice of a stored line for a change (full or increase-only),
// the change, the deletion and the stock-row repair. Each takes the texts of the window's
// boxes, parses and checks every number before the first write, and writes in one
// transaction.
#include "common/WindowContext.h"
#include "platform/Messages.h"
#include "press/IssueCode.h"
#include "press/PressStore.h"

#include <QDate>

#include <optional>
#include <string>

namespace kiostra::press {

// The line-entry boxes as typed.
struct LineBoxes {
    std::string itemCode; // hidden box: the item code
    std::string title, issueCode, issueDescription;
    std::string price, quantity;
    std::string issueNumber; // hidden box
    std::string minimum, commission, df;
    bool watchMinimum = false;
};

// The note the window works on.
struct OpenNote {
    int64_t aa = 0;
    std::string number; // the number box as typed
    QDate date;
};

// The header of a note: finds the live delivery note of the date, publisher and number, or
// stores a new one. Refuses (with its message) without a store, publisher or number.
struct NoteHeader {
    std::optional<int64_t> publisherAa; // nullopt when no publisher is chosen
    std::string publisherName;
    std::string number;
    QDate date;
};
std::optional<int64_t> FindOrCreateReceiptNote(Database& db, int32_t storeCode, const NoteHeader& header,
                                               Messages& messages);

// The first failing check of a line, in order: item code, title, issue code, price, quantity,
// issue description.
std::optional<Notice> CheckReceiptLine(const LineBoxes& boxes);
bool ValidateReceiptLine(const LineBoxes& boxes, Messages& messages);

// Inserts the line typed into the open note. The item code is built again from the issue
// code as it stands (into boxes.itemCode) before the checks, so that an earlier lookup's code
// cannot be stored. Nullopt after a message; nothing is then written.
struct AddedLine {
    StoredLine stored;
    std::string itemCode;
};
std::optional<AddedLine> AddReceiptLine(Database& db, const OpenNote& note, LineBoxes& boxes, Messages& messages);

// The offer to store a changed price as the publication's list price.
void OfferListPriceUpdate(Database& db, const std::string& issueCode, const std::string& priceBox, Messages& messages);

// The choice of a stored line by a double click.
enum class ChangeMode { None, Full, IncreaseOnly };
struct ChosenLine {
    ChangeMode mode = ChangeMode::None;
    LineRows rows;
};
// Full for the privileged user; for anybody else full only when the stock has not moved since
// the receipt (stock = item quantity + ΔΦ) and the item was stamped today, otherwise, after a
// Yes, increase-only. `gridDf` is the ΔΦ the grid shows for the line.
ChosenLine ChooseReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, int64_t gridDf,
                             Messages& messages);
// Whether the user may fully change or delete the line as its rows stand now.
bool MayFullyChange(const UserRights& rights, const LineRows& rows, int64_t df);

// The quantity and ΔΦ of a chosen line as the grid showed them.
struct LineBefore {
    int64_t quantity = 0, df = 0;
};
// What became of a change or a deletion.
struct LineWrite {
    bool written = false;
    // Nothing written: the stored line no longer holds what the window chose (another window
    // changed or deleted it meanwhile); the user has been told, and the note is to be shown again.
    bool changedMeanwhile = false;
    int64_t df = 0; // a change: the line's ΔΦ as stored
};

// The change of a chosen line (after its question). The stock moves by the difference from
// `before`, the grid's quantity and ΔΦ when the line was chosen.
LineWrite ModifyReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, ChangeMode mode,
                            const LineBefore& before, const LineBoxes& boxes, Messages& messages);

// The deletion of a chosen line (after its question), refused when the line no longer holds
// `shown`.
LineWrite DeleteReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, const LineBefore& shown,
                            Messages& messages);

// The stock-row repair of the lines shown; shows nothing.
int RepairStockRows(Database& db, const std::vector<RepairLine>& lines);

// The number of a box the Greek way, for the totals and the grid.
std::optional<double> NumberOf(const std::string& box);

} // namespace kiostra::press
