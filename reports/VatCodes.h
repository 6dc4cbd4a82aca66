#pragma once
// The VAT codes of items and departments as the reports print them and total them.
#include <array>
#include <string>

namespace kiostra {

// Codes 1 to 8 stand for 4, 8, 18, 36, 0, 4,5, 9 and 19 %; the reports list the rates in
// ascending order of the stored ones first: 0, 4, 8, 18, 36, then 4,5, 9 and 19 %.
inline constexpr std::array<int, 8> kVatCodesInListOrder{5, 1, 2, 3, 4, 6, 7, 8};

// The VAT percent a report prints for a VAT code 1 to 8 ("4,5" for code 6); empty for any
// other code.
std::string vatPercentText(int code);
// The code's place in kVatCodesInListOrder; -1 for any other code.
int vatListPosition(int code);

// The rates a document's head keeps no pair of net value and VAT for: their amounts are in
// the document's lines only.
inline constexpr std::array<double, 3> kLineOnlyVatRates{4.5, 9, 19};
bool isLineOnlyVatRate(double percent);

} // namespace kiostra
