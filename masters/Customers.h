#pragma once
// Customers (table Pelatologio).
#include "masters/MasterLogic.h"

#include <array>

namespace kiostra::masters {

// Boxes Text1(0) .. Text1(7) of the customers window; the code is given by the system.
namespace customerBox {
inline constexpr int Code = 0, Name = 1, Trade = 2, Address = 3, City = 4, PostCode = 5, TaxNumber = 6, TaxOffice = 7;
inline constexpr int Count = 8;
} // namespace customerBox

struct CustomerEntry {
    std::array<std::string, customerBox::Count> text;
};

// The first 20 characters of the name, a blank, the first 20 of the address.
inline constexpr int kCustomerEntryLength = 20 + 1 + 20;
std::vector<ListEntry> customerList(Database& db);
std::optional<CustomerEntry> readCustomer(Database& db, int64_t id);
// Draws the id and puts it into the code box before writing, as the window shows it.
Outcome InsertCustomer(Database& db, int32_t storeCode, CustomerEntry& e, Messages& m);
Outcome ModifyCustomer(Database& db, int64_t id, const CustomerEntry& e, Messages& m);
Outcome DeleteCustomer(Database& db, int64_t id, Messages& m);

} // namespace kiostra::masters
