#pragma once
// Document types (table Parastatika): list, checks, insert, modify, soft delete, next code.
#include "masters/MasterLogic.h"

namespace kiostra::masters {

struct DocumentTypeEntry {
    std::string code;        // Text1(0)
    std::string description; // Text1(1)
    std::string series;      // Text1(2)
    std::string number;      // Text1(3)
    bool intoStock = false;  // Check1(0)
    bool notInTill = false;  // Check1(1), written at insert only
};

// The code right-aligned in 5 characters, a blank, the description (40 characters at most).
inline constexpr int kDocumentTypeEntryLength = 5 + 1 + 40;
std::vector<ListEntry> documentTypeList(Database& db);
std::optional<DocumentTypeEntry> readDocumentType(Database& db, int64_t id);
bool CheckDocumentTypeEntry(const DocumentTypeEntry& e, int32_t storeCode, Messages& m);
Outcome InsertDocumentType(Database& db, int32_t storeCode, const DocumentTypeEntry& e, Messages& m);
Outcome ModifyDocumentType(Database& db, int32_t storeCode, int64_t id, const DocumentTypeEntry& e, Messages& m);
Outcome DeleteDocumentType(Database& db, int64_t id, Messages& m);
// The code the next-code button proposes: at most five digits, "0" for an empty table.
std::string proposeDocumentTypeCode(Database& db);

} // namespace kiostra::masters
