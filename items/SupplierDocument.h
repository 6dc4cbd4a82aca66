#pragma once
// The entries of one supplier document and its totals as the items window shows them, and the
// overwrite of the totals with corrected figures.
#include "items/ItemsForm.h"
#include "items/PurchaseRules.h"

#include <optional>
#include <vector>

namespace kiostra {
class Messages;
}

namespace kiostra::items {

struct DocumentEntry {
    std::string text; // description, pieces and value in fixed-width columns
    int64_t aa = 0;
    std::string code;
    int64_t pieces = 0;
    double value = 0;
    int vatCode = 0;
};

// Live purchase rows of the key, in the order of entry.
std::vector<DocumentEntry> DocumentEntries(Database& db, const DocumentKey& key);

struct DocumentView {
    std::vector<DocumentEntry> entries;
    std::string pieces, value, vat, withVat; // Label1(24), Text2(0), Text2(1), Label1(0)
    bool hasTotalsRow = false;
    std::optional<bool> overwriteEnabled; // nullopt: leave the button as it is
};

// What the document frame shows: the stored totals, or totals computed from the entries when
// the document has no totals row (nothing is stored then).
DocumentView RefreshDocumentEntries(Database& db, const UserRights& rights, const DocumentKey& key);

// Stores the typed value and VAT as the document's totals after the user's Yes. The same-day
// rule is checked on the totals row that would be overwritten. true when stored.
bool OverwriteDocumentTotals(Database& db, const UserRights& rights, const PurchaseForm& form, Messages& messages);

} // namespace kiostra::items
