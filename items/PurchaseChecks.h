#pragma once
// The entry checks of a purchase line, the comparison with the item's catalogue row, and the
// check of a supplier document key before its entries are listed. None writes to the store.
#include "items/ItemsForm.h"
#include "items/PurchaseRules.h"

namespace kiostra {
class Messages;
}

namespace kiostra::items {

inline constexpr const char* kDiscountAboveValue = "Η αξία της έκπτωσης είναι μεγαλύτερη από την αξία του τεμαχίου";

// The ordered checks; false after one message. Writes "0" into some empty boxes. Throws
// regional::VbError 13 when the quantity is no number, ItemsFault when no VAT or department
// is chosen or the department is not in the store (the caller reports it as an error).
// storeCode 0: no store set, refused first.
bool CheckPurchaseEntry(Database& db, int32_t storeCode, const UserRights& rights, PurchaseForm& form,
                        Messages& messages);

// Description must match exactly; a different VAT code or department asks (Yes goes on).
bool CompareWithCatalogueRow(const CatalogueRow& row, const PurchaseForm& form, Messages& messages);

// Supplier, date and number given; false after one message.
bool CheckDocumentKey(const PurchaseForm& form, Messages& messages);

// The key the entry's boxes name; nullopt when the supplier or date is missing.
std::optional<DocumentKey> KeyOfForm(const PurchaseForm& form);

// An error raised by a step of an operation that is not a database error.
class ItemsFault : public std::runtime_error {
public:
    ItemsFault(int number, std::string text) : std::runtime_error(std::move(text)), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};
inline constexpr int kNoChoice = 381; // a list with nothing chosen

} // namespace kiostra::items
