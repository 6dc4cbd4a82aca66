#pragma once
// What the items window's entry holds, as plain values: the logic of the window works on this
// and the window only copies its controls in and out.
#include "common/WindowContext.h"
#include "database/StoreSchema.h" // kCatalogueDate

#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiostra::items {

// The VAT choices of the entry, in list order: text shown (the percent) and VAT code.
struct VatChoice {
    const char* text;
    int code;
};
inline constexpr std::array<VatChoice, 8> kVatChoices{
    {{"0", 5}, {"4", 1}, {"8", 2}, {"18", 3}, {"36", 4}, {"4,5", 6}, {"9", 7}, {"19", 8}}};
inline constexpr int kVatPosition18 = 3;

// Percent of a VAT code 1..8; nullopt for any other code.
std::optional<double> VatRateOfCode(int code);
// List position of the first choice carrying `code`, -1 when none.
int VatPositionOfCode(int code);

// Boxes Text1(0) .. Text1(20) of the items window.
namespace box {
inline constexpr int CodeSearch = 0, DescriptionSearch = 1, Code = 2, IssueCode = 3, Description = 4, DiscountValue = 5,
                     RetailPrice = 6, Pieces = 7, DocumentNumber = 8, DocumentDate = 9, Stock = 10, IssueNumber = 11,
                     IssueDescription = 12, Minimum = 13, UnitCostWithoutVat = 14, LineValue = 15, Barcode = 16,
                     NetworkBarcode = 17, UnitValue = 18, DiscountPercent = 19, ProfitPercent = 20;
inline constexpr int Count = 21;
} // namespace box

struct PurchaseForm {
    std::array<std::string, box::Count> box;
    std::string vatLabel = "ΦΠΑ";     // Label2(38): VAT amount of the line
    int vatPosition = kVatPosition18; // Combo1(0), -1 = nothing chosen
    std::optional<int> department;    // Combo1(1) item data (tmhma_mhxanhs)
    std::optional<int64_t> supplier;  // Combo1(2) item data (supplier AA)
    std::string supplierName;         // Combo1(2) text
    std::string category;             // Combo2(0) text
    bool watchMinimum = false;        // Check1(1)
    bool press = false;               // Check1(2)
    bool paidCash = false;            // Check1(5)
    // Document totals shown under the entries list.
    std::string totalPieces = "0";  // Label1(24)
    std::string totalValue = "0";   // Text2(0)
    std::string totalVat = "0";     // Text2(1)
    std::string totalWithVat = "0"; // Label1(0)

    std::string vatText() const
    {
        return vatPosition >= 0 && vatPosition < 8 ? kVatChoices[size_t(vatPosition)].text : "";
    }
    std::optional<int> vatCode() const
    {
        if (vatPosition < 0 || vatPosition >= 8)
            return std::nullopt;
        return kVatChoices[size_t(vatPosition)].code;
    }
};

// The purchase row picked for change or deletion: its id and the values it held when loaded.
struct LoadedPurchase {
    int64_t aa = 0;
    std::string code;
    int64_t pieces = 0;   // posothta as loaded
    double value = 0;     // Yposynolo as loaded
    double vatAmount = 0; // AjiaFPA as loaded
    int vatCode = 0;      // fpa as loaded
    int64_t supplier = 0; // the row's document key as loaded
    QDate date;
    std::string number;
    int32_t stamp = 0;
};

// ---- Number texts the Greek way ---------------------------------------------------------

// A box's text as a number (Greek format); throws regional::VbError 13 when it is none.
double SingleOf(std::string_view text);
// A box's text as a whole number, halves to even; VbError 13 / 6.
int32_t WholeOf(std::string_view text);
// The plain text of a number as VB writes a Single: up to seven significant digits, decimal
// comma, no grouping, no trailing zeros ("5,4", "30", "0,25").
std::string PlainNumber(double value);
// "###,###,##0.00" and read back: rounded to cents.
double RoundToCents(double value);

} // namespace kiostra::items
