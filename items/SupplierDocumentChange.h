#pragma once
// Changing the supplier, date or number of a supplier document: its purchase rows of `Eidos`
// and its totals row of `Ajies_timologioy` move to the new key together; a document that
// already has the new key is merged with it, the two totals rows becoming one.
#include "items/MaintenanceCommon.h"
#include "items/PurchaseRules.h"

#include <QDate>

#include <cstdint>
#include <string>
#include <vector>

namespace kiostra::items {

inline constexpr const char* kNoSupplierChosen = "Δεν έχετε επιλέξει την επωνυμία";
inline constexpr const char* kBadDocumentNumber = "Ο αιρθμός του παραστατικού  είναι λάθος";
inline constexpr const char* kSameDocumentValue = "Η νέα τιμή είναι ίδια με την τρέχουσα";

struct SupplierEntry {
    int64_t aa = 0;
    std::string name;
};

// Live suppliers that are not publishers, by name.
std::vector<SupplierEntry> ListDocumentSuppliers(Database& db);

struct SupplierDocument {
    std::string text; // "dd-MM-yyyy number"
    QDate date;
    std::string number;
};

// The supplier's documents dated within [from, to] (deleted purchase rows count too), one per
// date and number, newest first.
std::vector<SupplierDocument> ListSupplierDocuments(Database& db, int64_t supplier, const QDate& from, const QDate& to);

// Descriptions of the live purchase rows of a document.
std::vector<std::string> ListDocumentLines(Database& db, const DocumentKey& key);

enum class KeyPart { Supplier, Date, Number };

struct KeyChangeOutcome {
    int64_t purchaseRows = 0;   // purchase rows re-keyed (deleted ones included)
    bool absorbed = false;      // a totals row of the new key was merged in and marked deleted
    int32_t absorbedSerial = 0; // its deletion serial
    bool totalsMoved = false;   // the document's totals row now carries the new key
};

// The change itself, in one transaction on `db`: re-keys the purchase rows; when the document
// has a live totals row, absorbs the live totals row of the new key (marked deleted with the
// next AA_sbhmeno) into it and moves it to the new key. A document without a totals row leaves
// the target's totals row as it is. Throws DbError / VbError; nothing stays on failure.
KeyChangeOutcome ChangeDocumentKey(Database& db, const DocumentKey& oldKey, KeyPart part, const DocumentKey& newKey);

// The three buttons: check, question, change. `newValue` is what the user gave: the new
// supplier (nullopt when none chosen), the date text or the number text.
Outcome ChangeDocumentSupplier(Database& db, Messages& messages, const DocumentKey& oldKey,
                               std::optional<int64_t> newSupplier, KeyChangeOutcome* outcome = nullptr);
Outcome ChangeDocumentDate(Database& db, Messages& messages, const DocumentKey& oldKey, const std::string& newDateText,
                           KeyChangeOutcome* outcome = nullptr);
Outcome ChangeDocumentNumber(Database& db, Messages& messages, const DocumentKey& oldKey,
                             const std::string& newNumberText, KeyChangeOutcome* outcome = nullptr);

} // namespace kiostra::items
