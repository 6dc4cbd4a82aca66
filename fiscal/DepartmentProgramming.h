#pragma once
// Loading the store's departments, and on request the VAT rates, into a Star SP300 register.
#include "fiscal/RegisterLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiostra {

class Database;

struct RegisterDepartment {
    uint8_t number;          // tmhma_mhxanhs
    std::string description; // perigrafh
    uint8_t vatCode;         // fpa_kathgorias
};

// The live departments (deleted rows carry number 200 and a serial as description and are
// never sent), in id order.
std::vector<RegisterDepartment> liveRegisterDepartments(Database& db);

// E5 F1 FE 47, number, the description padded to 25 and in the OEM code page, VAT code, 01,
// XOR, sum.
std::string SP300DepartmentFrame(const RegisterDepartment& department);
std::string SP300VatRatesFrame();

uint8_t SP300ProgrammingProbe(RegisterLink& link); // opens the port
uint8_t SP300ProgramVatRates(RegisterLink& link);
uint8_t SP300ProgramDepartment(RegisterLink& link, const RegisterDepartment& department);

// The departments window's "send to the register" flow.
void ProgramRegisterDepartments(RegisterLink& link, Database& db);

} // namespace kiostra
