#pragma once
// Customers (table Pelatologio).
#include "masters/MasterLogic.h"

#include <array>

namespace kiostra::masters {

struct CustomerEntry {
    // Text1(0) .. Text1(7): code (given by the system), name, trade, address, city, postcode,
    // tax number, tax office.
    std::array<std::string, 8> text;
};

std::vector<ListEntry> customerList(Database& db);
std::optional<CustomerEntry> readCustomer(Database& db, int64_t id);
// Draws the id and puts it into the code box before writing, as the window shows it.
Outcome InsertCustomer(Database& db, CustomerEntry& e, Messages& m);
Outcome ModifyCustomer(Database& db, int64_t id, const CustomerEntry& e, Messages& m);
Outcome DeleteCustomer(Database& db, int64_t id, Messages& m);

} // namespace kiostra::masters
