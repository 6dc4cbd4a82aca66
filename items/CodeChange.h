#pragma once
// Correcting one item of other goods after the fact: code, description, category, active
// flag, barcode, register department, stock on hand and retail price. Each change checks,
// asks, and writes every row carrying the old value in one transaction.
#include "items/MaintenanceCommon.h"

#include "platform/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::items {

inline constexpr const char* kNoCatalogueRowForPrice =
    "Δεν βρέθηκε η εγγραφή του είδους στον κατάλογο. Η τιμή δεν άλλαξε.";
inline constexpr const char* kNoItemPicked = "Δεν έχετε επιλέξει είδος";
inline constexpr const char* kItemWithoutBarcode = "Το είδος δεν έχει BARCODE";
inline constexpr const char* kNoNewCategory = "Δεν έχετε ορίσει τη νέα κατηγορία";

// One row of the item list.
struct CatalogueItemRow {
    std::string display; // code (15, right) blank barcode (15, right) blank description (25)
    std::string code;
    std::string description;
    std::string category;
    bool inactive = false; // Exei_epistraffei
    std::string barcode;
    Value department; // Kathgoria_tameiakhs
    Value stock;      // synolo_posothtas
    double price = 0; // timh_pvlhshs
};

// Characters of an entry of the item list: code, blank, barcode, blank, description.
inline constexpr int kItemListTextLength = 15 + 1 + 15 + 1 + 25;
std::string ItemListText(std::string code, std::string barcode, std::string description);

// Live catalogue rows of other goods that have a stock row, one per distinct row of the
// list's columns, by description. A non-empty code text keeps the items whose code or barcode
// begins with it, a non-empty description text those whose description begins with it.
std::vector<CatalogueItemRow> SearchCatalogueItems(Database& db, const std::string& codeText,
                                                   const std::string& descriptionText);

std::vector<std::string> ListProductCategories(Database& db);

struct DepartmentEntry {
    std::string text;   // description (15) three blanks VAT text
    int64_t number = 0; // tmhma_mhxanhs
};
std::vector<DepartmentEntry> ListRegisterDepartments(Database& db);

// The old values of the picked item (empty when nothing is picked).
struct PickedItem {
    std::string code;
    std::string description;
    std::string barcode;
};

Outcome ChangeItemCode(Database& db, Messages& messages, const PickedItem& item, const std::string& newCode);
Outcome ChangeItemDescription(Database& db, Messages& messages, const PickedItem& item,
                              const std::string& newDescription);
Outcome ChangeItemCategory(Database& db, Messages& messages, const PickedItem& item, const std::string& newCategory);
Outcome ChangeItemActiveFlag(Database& db, Messages& messages, const PickedItem& item, bool inactive);
Outcome ChangeItemBarcode(Database& db, Messages& messages, const PickedItem& item, const std::string& newBarcode);
Outcome ChangeItemDepartment(Database& db, Messages& messages, const PickedItem& item,
                             std::optional<int64_t> newDepartment);
Outcome ChangeItemStock(Database& db, Messages& messages, const PickedItem& item, const std::string& newStock);
Outcome ChangeItemPrice(Database& db, Messages& messages, const PickedItem& item, const std::string& newPrice);

} // namespace kiostra::items
