#pragma once
// The publications list window below the screen: the list and its search, the checks, the
// insert and change of a publication, and the search for the highest code fitting a mask.
#include "masters/MasterLogic.h"
#include "press/IssueCode.h"
#include "press/PressStore.h"

namespace kiostra::press {

using kiostra::Outcome;

// The boxes of the window as typed.
struct PublicationBoxes {
    std::string code, title, price, minimum, commission, barcode, networkBarcode;
    bool watchMinimum = true;
};

// Live publications whose titles match the search text followed by "*", by title: the code
// right-aligned in 5, the title in 25 and the price "###,###,##0.00" in 6.
std::vector<ListEntry> PublicationList(Database& db, const std::string& search);
std::string PublicationListLine(const Publication& p);

std::optional<Notice> CheckPublication(const PublicationBoxes& boxes, int32_t storeCode);
Outcome InsertPublication(Database& db, int32_t storeCode, const PublicationBoxes& boxes, Messages& messages);
// After its question.
Outcome ModifyPublication(Database& db, int32_t storeCode, int64_t aa, const PublicationBoxes& boxes,
                          Messages& messages);

// The highest code (deleted rows included) fitting the mask without its last character
// followed by "*", with "  +1"; "" when none fits. A blank mask shows its message.
std::string LastCodeByMask(Database& db, const std::string& mask, Messages& messages);

} // namespace kiostra::press
