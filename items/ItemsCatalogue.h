#pragma once
// The catalogue search of the items window and what picking an entry of its three lists reads:
// the catalogue row, the item's purchases, the stock row, a purchase row.
#include "common/ListEntry.h"
#include "items/ItemsForm.h"
#include "platform/Database.h"

#include <optional>
#include <vector>

namespace kiostra::items {

// Sizes the page cache and memory map of the connection the items window works on, so that a
// search over the whole catalogue reads its pages from memory rather than by one system call
// a page.
void PrepareItemsConnection(Database& db);

struct CatalogueEntry {
    std::string text; // code, barcode, description, issue description in fixed columns
    std::string code;
    int64_t supplier = 0;
};

// Live catalogue rows of non-press goods that have a stock row and a supplier, whose code or
// barcode begins with `codeText` and whose description begins with `descriptionText` (each
// trimmed; empty = no condition). The texts match literally, without case. Rows come in the
// list's order (the display text under the Greek collation) with identical rows once.
struct CatalogueQuery {
    std::string sql;
    Params params;
};
CatalogueQuery CatalogueSearchQuery(Database& db, std::string_view codeText, std::string_view descriptionText);

// Reads one row of the query; nullopt for a repeat of the row before (`previous`, which the
// reader keeps up to date across pages).
std::optional<CatalogueEntry> ReadCatalogueRow(Statement& st, std::optional<CatalogueEntry>& previous);

// The whole result of the search at once.
std::vector<CatalogueEntry> SearchCatalogue(Database& db, std::string_view codeText, std::string_view descriptionText);

struct PurchaseListEntry {
    std::string text; // date, description, pieces, retail price
    int64_t aa = 0;
    std::string barcode;
};
// Live purchase rows of the code, newest first; `notReturnedOnly` leaves out returned ones.
std::vector<PurchaseListEntry> PurchasesOfItem(Database& db, const std::string& code, bool notReturnedOnly);

struct StockShown {
    int64_t total = 0;
    bool watch = false;
    int64_t minimum = 0;
};
std::optional<StockShown> StockOf(Database& db, const std::string& code);

// The lists of the entry's choice boxes. Suppliers: live ones by name, id = AA. Product
// categories: the live descriptions, unordered (the window sorts them). Departments: the live
// ones by description, text = description (15 characters) three blanks VAT text, id = the
// register department.
int64_t SupplierCount(Database& db);
std::vector<ListEntry> SupplierList(Database& db);
int64_t ProductCategoryCount(Database& db);
std::vector<std::string> ProductCategoryNames(Database& db);
std::vector<ListEntry> DepartmentList(Database& db);
// The VAT code of register department `department`; nullopt when no department has it.
std::optional<int64_t> DepartmentVatCode(Database& db, int department);

// Fills the entry from the code's catalogue row; false when the code has none.
bool FillFromCatalogueRow(Database& db, const std::string& code, PurchaseForm& form);

// Fills the entry from the purchase row `aa` and returns what was loaded; `mayChange` tells
// whether the same-day rule lets the change, deletion and totals buttons act on it.
std::optional<LoadedPurchase> FillFromPurchaseRow(Database& db, const UserRights& rights, int64_t aa,
                                                  PurchaseForm& form, bool& mayChange);

} // namespace kiostra::items
