#pragma once
// The arithmetic of a sales line and the document totals. Cells are Greek number texts
// (decimal comma); each step reads the cells it needs as they stand, so a rounded value
// written into a cell is the value the next step uses.
#include "sales/SalesGrid.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kiostra::sales {

// The eight VAT rates in the order of the summary grid, and their cell texts.
inline constexpr std::array<double, 8> kVatRates{0, 4, 8, 18, 36, 4.5, 9, 19};
inline constexpr std::array<const char*, 8> kVatTexts{"0", "4", "8", "18", "36", "4,5", "9", "19"};
// The percent text of an item's VAT code 1..8; a code outside that range counts as 0 %.
std::string vatTextOfCode(int code);

// A cell read as a number; empty or not a number gives nullopt / 0.
std::optional<double> cellValue(std::string_view text);
double cellNumber(std::string_view text);

// Rounded to 3 decimals, halves to even, as plain text ("10", "1,8", "1,923").
std::string round3Text(double value);
double round3(double value);
// Plain text of an amount: at most 7 significant digits, decimal comma, no grouping.
std::string plainText(double value);

// `fourDecimals`: the store's fourDecimalPrices, the cut of prices and amounts.
double NetFromGross(double price, double vatPercent, bool fourDecimals);
double VatOfAmount(double amount, double vatPercent);

// Columns 17, 7, 8, 9, 10, 11 and 12 of a freshly filled line (quantity "1", VAT in column 6).
void FillInitialLineValues(SalesGrid& grid, int row, double price, bool fourDecimals);
// After the quantity of the line changed from oldQuantity: scales the values, keeps the unit
// price and the discount percent.
void RescaleLineForQuantity(SalesGrid& grid, int row, long oldQuantity);
// After the discount percent changed.
void RecalcLineForDiscount(SalesGrid& grid, int row, bool fourDecimals);
// After the line total was typed over: the net and VAT follow the new total (as a filled line's
// follow its price), the quantity and discount percent stay, the total stays as typed.
void RecalcLineForTotal(SalesGrid& grid, int row, bool fourDecimals);

struct VatTotals {
    std::array<double, 8> net{}, vat{}, total{};
    double grand = 0;
    std::array<std::array<std::string, 3>, 8> rowTexts; // net, VAT, total of each rate
    std::string grandText;                              // "###,###,###,##0.00"
    std::string drachmaText;                            // grand x euro rate, "###,###,##0"
};
// Rebuilds the totals from the document's lines. Adds an empty row at the end when every row
// holds a line, so that a walk always ends on an empty row.
VatTotals RecalcTotals(SalesGrid& grid, double euroRate, bool fourDecimals);

} // namespace kiostra::sales
