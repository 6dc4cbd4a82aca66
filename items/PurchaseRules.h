#pragma once
// Rules that every operation on purchases and supplier documents shares: the supplier document
// key, the document's totals row in Ajies_timologioy (find, make, add to, overwrite), the
// catalogue row of an item code, and the same-day rule checked on the row actually written.
// All writes here join whatever transaction the connection has open.
#include "platform/Database.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>

namespace kiostra::items {

// A supplier document: supplier AA, document date, document number (text in the purchase
// rows, a whole number in the totals row).
struct DocumentKey {
    int64_t supplier = 0;
    QDate date;
    std::string number;
    bool operator==(const DocumentKey& o) const
    {
        return supplier == o.supplier && date == o.date && number == o.number;
    }
};

// The number of the key as the totals row holds it; nullopt when it is no whole number.
std::optional<int32_t> TotalsNumber(const std::string& number);

struct TotalsRow {
    int64_t rowid = 0;
    int64_t aa = 0;
    int32_t stamp = 0;
    Value value, vat, pieces; // Synolo, FPA, Posothta as stored (may be null)
};

// The first live totals row of the key, in table order.
std::optional<TotalsRow> FindTotalsRow(Database& db, const DocumentKey& key);

// Adds to the key's totals (a missing row is made, its AA from counter AA_sbhmeno); an empty
// total counts as 0. Stamps the row with CurrentMinuteStamp. Returns the row's AA.
struct TotalsDelta {
    double value = 0, vat = 0, pieces = 0;
};
int64_t AddToDocumentTotals(Database& db, const DocumentKey& key, const TotalsDelta& delta);

// What a purchase line adds to its document's totals: its value, the VAT of that value cut by
// TruncateAmount, its pieces. The insert adds it; change and deletion take the same figure of
// the row as loaded back off, so the totals return to where they were.
TotalsDelta LineContribution(double value, double vatPercent, int64_t pieces, bool fourDecimals);

// The catalogue row (dated 1/1/1800) of a code: walking the code's rows in index order, the
// first catalogue row before a row whose code differs exactly. nullopt when none.
struct CatalogueRow {
    int64_t rowid = 0;
    int64_t aa = 0;
    std::string description;
    Value vatCode;
    Value department;
    Value retailPrice;
};
std::optional<CatalogueRow> FindCatalogueRow(Database& db, const std::string& code);

// The error the operations raise for a row that is not there (no catalogue row, no stock row).
inline constexpr int kNoCurrentRecord = 3021;

// The message of a refusal by the same-day rule inside an operation.
inline constexpr const char* kSameDayRefused = "Δεν έχετε δικαίωμα μεταβολής αυτής της εγγραφής";

} // namespace kiostra::items
