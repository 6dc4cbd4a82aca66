#pragma once
// Cash-register departments (table kathgories_eidvn).
#include "masters/MasterLogic.h"

#include <array>

namespace kiostra::masters {

struct VatChoice {
    const char* text;
    int code;
};
// The VAT list in list order; index 3 ("18") is the starting choice.
inline constexpr std::array<VatChoice, 8> kVatChoices{
    {{"0", 5}, {"4", 1}, {"8", 2}, {"18", 3}, {"36", 4}, {"4,5", 6}, {"9", 7}, {"19", 8}}};
inline constexpr int kDefaultVatIndex = 3;

struct DepartmentEntry {
    std::string code;        // Text1(0), hidden
    std::string description; // Text1(1)
    std::string department;  // Text1(2)
    int vatIndex = kDefaultVatIndex;
};

// Department and VAT text in 3 characters each, the description (16 characters at most).
inline constexpr int kDepartmentEntryLength = 3 + 1 + 3 + 1 + 16;
std::vector<ListEntry> departmentList(Database& db);
// Reads the row; the VAT index is the first entry whose code matches, else `currentVatIndex`.
std::optional<DepartmentEntry> readDepartment(Database& db, int64_t id, int currentVatIndex);
bool CheckDepartmentEntry(const DepartmentEntry& e, int32_t storeCode, Messages& m);
Outcome InsertDepartment(Database& db, int32_t storeCode, const DepartmentEntry& e, Messages& m);
Outcome ModifyDepartment(Database& db, int32_t storeCode, int64_t id, const DepartmentEntry& e, Messages& m);
Outcome DeleteDepartment(Database& db, int64_t id, Messages& m);

} // namespace kiostra::masters
