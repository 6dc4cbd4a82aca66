#pragma once
// Suppliers (table Promhueytes) and the balance of the hidden debit/credit frame.
#include "masters/MasterLogic.h"

#include <QDate>

#include <array>

namespace kiostra::masters {

struct SupplierEntry {
    // Text1(0) .. Text1(13): code (hidden), name, trade, address, city, postcode, phone, fax,
    // tax number, tax office, credit, debit, zeroing date, balance.
    std::array<std::string, 14> text;
    // What the zeroing-date box showed when the row was loaded (empty after a clear): an
    // unchanged box keeps the stored date as it is.
    std::string zeroingAsLoaded;
};

// Starting texts of the amount and date boxes after a clear.
void clearSupplierEntry(SupplierEntry& e, const QDate& today);
std::vector<ListEntry> supplierList(Database& db);
// Fills boxes 0 to 12 from the row (the balance box keeps its text). False when there is no row.
bool readSupplier(Database& db, int64_t id, SupplierEntry& e);
Outcome InsertSupplier(Database& db, const SupplierEntry& e, Messages& m);
Outcome ModifySupplier(Database& db, int64_t id, const SupplierEntry& e, Messages& m);
Outcome DeleteSupplier(Database& db, int64_t id, Messages& m);
// Sums the live ledger rows of the supplier from the date in box 12 to `today`, both
// included, into boxes 11 (debit) and 10 (credit), and box 13 = debit - credit. A step that
// fails leaves its boxes as they were; no message.
void ComputeSupplierBalance(Database* db, int64_t id, SupplierEntry& e, const QDate& today);

} // namespace kiostra::masters
