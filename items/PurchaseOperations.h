#pragma once
// Insert, change and deletion of a purchase line of other goods. Each asks its questions
// first and then writes all its rows (purchase row, catalogue row, stock row, document totals,
// counter draws) in one transaction: on any failure nothing of it stays.
#include "items/ItemsArithmetic.h"
#include "items/ItemsForm.h"
#include "items/PurchaseRules.h"
#include "common/Outcome.h"

#include <utility>
#include <vector>

namespace kiostra {
class Messages;
}

namespace kiostra::items {

// The fields PurchaseRowFromForm writes, in order (column, value). Throws ItemsFault /
// regional::VbError when a box cannot be read; may set form.vatLabel to "0".
std::vector<std::pair<const char*, Value>> PurchaseRowFromForm(PurchaseForm& form);
// The line value Text1(15) as the purchase row stores it (two decimals).
double StoredLineValue(const PurchaseForm& form);

// The new line of the entry, in the store of storeCode (0: none set, refused). Done: the caller resets the entry and lists the document.
// `fourDecimals` is the store's fourDecimalPrices: the cut of the VAT added to the document's
// totals.
Outcome InsertPurchase(Database& db, int32_t storeCode, const UserRights& rights, bool fourDecimals, PurchaseForm& form,
                       PriceWork& work, Messages& messages);

// Rewrites the loaded purchase row. Done: the caller resets and clears the entry.
Outcome ChangePurchase(Database& db, int32_t storeCode, const UserRights& rights, bool fourDecimals, PurchaseForm& form,
                       PriceWork& work, const LoadedPurchase& loaded, Messages& messages);

// Marks the loaded purchase row deleted after the user's OK.
Outcome DeletePurchase(Database& db, const UserRights& rights, bool fourDecimals, const LoadedPurchase& loaded,
                       Messages& messages);

} // namespace kiostra::items
