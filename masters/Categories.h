#pragma once
// Product categories (table Kathgories_proiontvn).
#include "masters/MasterLogic.h"

namespace kiostra::masters {

struct CategoryEntry {
    std::string code;        // Text1(0)
    std::string description; // Text1(1)
};

// The code right-aligned in 8 characters, a blank, the description (25 characters at most).
inline constexpr int kCategoryEntryLength = 8 + 1 + 25;
std::vector<ListEntry> categoryList(Database& db);
std::optional<CategoryEntry> readCategory(Database& db, int64_t id);
Outcome InsertCategory(Database& db, int32_t storeCode, const CategoryEntry& e, Messages& m);
Outcome ModifyCategory(Database& db, int64_t id, const CategoryEntry& e, Messages& m);
Outcome DeleteCategory(Database& db, int64_t id, Messages& m);

} // namespace kiostra::masters
