#pragma once
// Clearing leftovers of the stock table: duplicate stock rows that hold nothing, and the codes
// of returned press items.
#include "items/MaintenanceCommon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiostra::items {

inline constexpr const char* kNothingToCorrect = "Δεν υπάρχει τίποτε για διόρθωση";

struct DuplicateStockEntry {
    std::string text; // code, four blanks, description
    int64_t stockRowAa = 0;
};

// The duplicated stock rows holding 0 whose code has a live item row, one entry per item row
// of the code. A code keeps one stock row: when all its rows hold 0, the one with the lowest
// AA is not listed.
std::vector<DuplicateStockEntry> ListEmptyDuplicateStockRows(Database& db);

// Deletes the listed stock rows in one transaction; returns how many went.
int64_t DeleteStockRows(Database& db, const std::vector<DuplicateStockEntry>& entries);

// The removal button: the empty-list message, the question, the deletion.
Outcome RemoveEmptyDuplicateStockRows(Database& db, Messages& messages, int64_t* removed = nullptr);

// Returned press items take their issue code as item code, in their `Eidos` row and in the
// stock row that points at it, both stamped; items without a stock row stay as they are.
void GiveReturnedPressItemsIssueCode(Database& db, int32_t stamp);

// The code button: the question, then the change.
Outcome ChangeReturnedPressCodes(Database& db, Messages& messages);

} // namespace kiostra::items
