#pragma once
// Bringing the purchase and sales history into line with the stock on hand: for every item of
// other goods bought and sold, a corrective sale (a zero-value retail document of one line) or
// a corrective purchase (from the inventory supplier of the correction date) makes purchases
// minus sales equal the stock. The stock rows themselves are never changed.
#include "items/MaintenanceCommon.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kiostra::items {

inline constexpr const char* kNoRetailCustomer = " Δεν έχετε ορίσει το πελάτη λιανικής";
inline constexpr const char* kNoRetailDocument = " Δεν έχετε ορίσει το παραστατικό Απόδειξη λιανικής";

enum class RebuildEnd { Done, BadDate, NoRetailCustomer, NoRetailDocument, Failed };

struct StockRebuildSummary {
    int64_t inventorySupplier = 0; // AA of "Απογραφή <date>"
    bool supplierAdded = false;
    int saleCorrections = 0;
    int purchaseCorrections = 0;
    int withoutStockRow = 0;     // items skipped: no stock row for the code
    int withoutCatalogueRow = 0; // items skipped: no live catalogue row to copy from
};

// "Απογραφή " followed by the date as dd/MM/yyyy.
std::string InventorySupplierName(const QDate& day);
// The VAT percent of a correction line by the catalogue VAT code; nullopt for an unknown code.
std::optional<double> CorrectionLineVat(int vatCode);

// The whole rebuild on `db` for the date typed in the prompt. Everything it writes is one
// transaction: a failure leaves the store as it was. An unset retail customer or document
// type ends the run after the inventory supplier row (its message shown).
// `progress`, when set, hears the number of items to compare and how many are done.
using RebuildProgress = std::function<void(size_t done, size_t total)>;
RebuildEnd RebuildStockOn(Database& db, Messages& messages, const std::string& dateText,
                          StockRebuildSummary* summary = nullptr, const RebuildProgress& progress = {});

// The rebuild with a progress window that shows the number of items and repaints as the run
// goes on (the run stays one transaction).
RebuildEnd RebuildStockWithProgress(QWidget* parent, Database& db, Messages& messages, const std::string& dateText);

// The menu action: the date prompt, then the rebuild on the context's current store.
void RebuildStock(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::items
