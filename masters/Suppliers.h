#pragma once
// Suppliers (table Promhueytes) and the balance of the hidden debit/credit frame.
#include "masters/MasterLogic.h"

#include <QDate>

#include <array>

namespace kiostra::masters {

// Boxes Text1(0) .. Text1(13) of the suppliers window; the code is hidden.
namespace supplierBox {
inline constexpr int Code = 0, Name = 1, Trade = 2, Address = 3, City = 4, PostCode = 5, Phone = 6, Fax = 7,
                     TaxNumber = 8, TaxOffice = 9, Credit = 10, Debit = 11, ZeroingDate = 12, Balance = 13;
inline constexpr int Count = 14;
} // namespace supplierBox

struct SupplierEntry {
    std::array<std::string, supplierBox::Count> text;
    // What the zeroing-date box showed when the row was loaded (empty after a clear): an
    // unchanged box keeps the stored date as it is.
    std::string zeroingAsLoaded;
};

// Starting texts of the amount and date boxes after a clear.
void clearSupplierEntry(SupplierEntry& e, const QDate& today);
// The first 20 characters of the name, a blank, the first 20 of the address.
inline constexpr int kSupplierEntryLength = 20 + 1 + 20;
std::vector<ListEntry> supplierList(Database& db);
// Fills the boxes up to the zeroing date from the row (the balance box keeps its text). False
// when there is no row.
bool readSupplier(Database& db, int64_t id, SupplierEntry& e);
Outcome InsertSupplier(Database& db, int32_t storeCode, const SupplierEntry& e, Messages& m);
Outcome ModifySupplier(Database& db, int64_t id, const SupplierEntry& e, Messages& m);
Outcome DeleteSupplier(Database& db, int64_t id, Messages& m);
// Sums the live ledger rows of the supplier from the zeroing date to `today`, both included,
// into the debit and credit boxes, and the balance = debit - credit. A step that
// fails leaves its boxes as they were; no message.
void ComputeSupplierBalance(Database* db, int64_t id, SupplierEntry& e, const QDate& today);

} // namespace kiostra::masters
