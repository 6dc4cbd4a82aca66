/*
 * Computes the amounts of a sales line and the receipt's totals, with the grid's cell texts as the
 * only store. The line functions read cells as numbers, write rounded texts and often read those
 * back, so later values follow from the rounded ones and the order of the writes matters. A line
 * is filled from a VAT-inclusive price, then rescaled for a new quantity, or recalculated forwards
 * from its discount or backwards from a typed total. RecalcTotals then sums the lines by VAT rate.
 */
#include "sales/LineMath.h"

#include "common/Procs.h"
#include "platform/Regional.h"

#include <QString>

#include <cmath>

namespace kiostra::sales {

std::string vatTextOfCode(int code)
{
    // Code 5 gives index 0, and the codes after it move down by one: code 6 gives index 5 and code
    // 8 index 7.
    static constexpr std::array<int, 8> slot{1, 2, 3, 4, 0, 5, 6, 7}; // code 1..8 -> rate index
    if (code < 1 || code > 8)
        return "0";
    return kVatTexts[size_t(slot[size_t(code - 1)])];
}

std::optional<double> cellValue(std::string_view text)
{
    return regional::parseNumber(text);
}

double cellNumber(std::string_view text)
{
    // Empty or unreadable text counts as 0 here; callers that must tell the two apart use
    // cellValue.
    return cellValue(text).value_or(0.0);
}

double round3(double value)
{
    // Infinity and NaN become 0, so they do not reach a cell.
    if (!std::isfinite(value))
        return 0;
    // Decimal rounding of the value as VB sees it (15 digits), halves to the even digit.
    const double scaled = regional::rounded(value * 1000.0, 6);
    const double low = std::floor(scaled);
    const double frac = scaled - low;
    double r;
    // 1.0005 scales to 1000.5 and gives 1.000, since 1000 is even; 1.0015 scales to 1001.5 and
    // gives 1.002. The tolerance catches halves that binary fractions miss slightly.
    if (std::fabs(frac - 0.5) < 1e-7)
        r = std::fmod(low, 2.0) == 0.0 ? low : low + 1;
    else
        r = std::floor(scaled + 0.5);
    // Adding 0.0 turns a negative zero into plain zero.
    return r / 1000.0 + 0.0;
}

namespace {
std::string stripZeros(std::string s)
{
    const size_t dot = s.find('.');
    // Zeros are cut only behind a decimal point, so "100" stays whole while "12.500" becomes
    // "12,5" and "3.000" becomes "3".
    if (dot != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // A small negative amount rounded to "-0.000" has become "-0" by now.
    if (s == "-0")
        s = "0";
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}
} // namespace

std::string round3Text(double value)
{
    return stripZeros(regional::roundedText(round3(value), 3));
}

std::string plainText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return "0";
    const int digits = int(std::floor(std::log10(std::fabs(value)))) + 1;
    // Keeps seven significant digits: 1234.5678 has 4 whole digits, so 3 decimals remain and the
    // text is "1234,568". From 8 whole digits on, no decimals are left.
    const int decimals = std::max(0, 7 - digits);
    return stripZeros(regional::roundedText(value, decimals));
}

double NetFromGross(double price, double vatPercent, bool fourDecimals)
{
    if (price == 0)
        return 0;
    // The price is cut before the VAT is taken out, so the net belongs to the amount charged:
    // 12.40 at 24 % gives 10.
    price = TruncateAmount(price, fourDecimals);
    if (vatPercent != 0)
        return price / (1 + vatPercent / 100.0);
    return price;
}

double VatOfAmount(double amount, double vatPercent)
{
    if (amount == 0 || vatPercent == 0)
        return 0;
    // VAT is added on top of a net amount: 10 at 24 % gives 2.4.
    return vatPercent / 100.0 * amount;
}

void FillInitialLineValues(SalesGrid& g, int row, double price, bool fourDecimals)
{
    // Vat and Quantity must already be in the line. With quantity 1, price 12.40 and 24 % VAT,
    // NetPrice, Gross and Net become 10, VatValue 2,4 and Total 12,4.
    g.set(row, col::Total, plainText(TruncateAmount(price, fourDecimals)));
    const double vat = cellNumber(g.cell(row, col::Vat));
    g.set(row, col::NetPrice, round3Text(NetFromGross(price, vat, fourDecimals)));
    g.set(row, col::Gross, round3Text(cellNumber(g.cell(row, col::Quantity)) * cellNumber(g.cell(row, col::NetPrice))));
    g.set(row, col::DiscountPct, "0");
    g.set(row, col::Discount, "0");
    g.set(row, col::Net, g.cell(row, col::Gross));
    g.set(row, col::VatValue, round3Text(VatOfAmount(cellNumber(g.cell(row, col::NetPrice)), vat)));
}

void RescaleLineForQuantity(SalesGrid& g, int row, long oldQuantity)
{
    if (g.cell(row, col::Gross).empty())
        return;
    // The amounts are brought down to one unit and multiplied by the Quantity cell, which must
    // already hold the new quantity. From 2 to 3 pieces, a Gross of 20 goes through 10 to 30. An
    // old quantity of 0 divides by 1.
    const double q = oldQuantity == 0 ? 1.0 : double(oldQuantity);
    const double gross = cellNumber(g.cell(row, col::Gross)) / q;
    const double discount = cellNumber(g.cell(row, col::Discount)) / q;
    const double net = cellNumber(g.cell(row, col::Net)) / q;
    const double vat = cellNumber(g.cell(row, col::VatValue)) / q;
    const double total = cellNumber(g.cell(row, col::Total)) / q;
    const double n = double(regional::cLng(cellNumber(g.cell(row, col::Quantity))));
    g.set(row, col::Gross, regional::format(gross * n, "###,###,##0.000"));
    g.set(row, col::Discount, regional::format(discount * n, "###,###,##0.000"));
    g.set(row, col::Net, regional::format(net * n, "###,###,##0.000"));
    g.set(row, col::VatValue, regional::format(vat * n, "###,###,##0.000"));
    g.set(row, col::Total, regional::format(total * n, "###,###,###,##0.00"));
}

void RecalcLineForDiscount(SalesGrid& g, int row, bool fourDecimals)
{
    const double p = cellNumber(g.cell(row, col::DiscountPct));
    g.set(row, col::Gross, round3Text(cellNumber(g.cell(row, col::Quantity)) * cellNumber(g.cell(row, col::NetPrice))));
    const double c8 = cellNumber(g.cell(row, col::Gross));
    // Equals p percent of the gross: 10 % of 20 is 22 - 20 = 2, which leaves a net of 18.
    const double discount = (1 + p / 100.0) * c8 - c8;
    g.set(row, col::Net, round3Text(c8 - discount));
    g.set(row, col::Discount, round3Text(discount));
    g.set(row, col::VatValue,
          round3Text(VatOfAmount(cellNumber(g.cell(row, col::Net)), cellNumber(g.cell(row, col::Vat)))));
    const float sum = float(cellNumber(g.cell(row, col::Net))) + float(cellNumber(g.cell(row, col::VatValue)));
    // The float sum of 18 and 4.32 is about 22.3199997. Rounding to 6 decimals restores 22.32
    // before the cut, which could otherwise lose a unit in the last place.
    g.set(row, col::Total, plainText(TruncateAmount(regional::rounded(double(sum), 6), fourDecimals)));
}

void RecalcLineForTotal(SalesGrid& g, int row, bool fourDecimals)
{
    const double vat = cellNumber(g.cell(row, col::Vat));
    // Works back from the total: 22.32 at 24 % gives net 18, a 10 % discount gives gross 20 and
    // discount 2, and 2 pieces give a NetPrice of 10. The Total cell itself is left as typed.
    const double net = round3(NetFromGross(cellNumber(g.cell(row, col::Total)), vat, fourDecimals));
    g.set(row, col::Net, round3Text(net));
    g.set(row, col::VatValue, round3Text(VatOfAmount(net, vat)));
    // The value before discount is what the discount percent leaves at that net; a discount of
    // 100 % or more leaves nothing to carry the typed total, which then replaces it.
    double p = cellNumber(g.cell(row, col::DiscountPct));
    if (p >= 100) {
        p = 0;
        g.set(row, col::DiscountPct, "0");
    }
    const double gross = round3(net / (1 - p / 100.0));
    g.set(row, col::Gross, round3Text(gross));
    g.set(row, col::Discount, round3Text(gross - net));
    long q = long(regional::cLng(cellNumber(g.cell(row, col::Quantity))));
    // An empty or zero quantity counts as one piece, which avoids a division by zero.
    if (q == 0)
        q = 1;
    g.set(row, col::NetPrice, round3Text(gross / double(q)));
}

VatTotals RecalcTotals(SalesGrid& g, double euroRate, bool fourDecimals)
{
    VatTotals t;
    // Adds a row when the lines fill the grid, so an empty one remains for the next item.
    if (g.firstEmptyRow() >= g.rowCount())
        g.setRowCount(g.rowCount() + 1);
    // Stops at the first row without a Number; rows below such a gap are not summed.
    for (int r = 1; r < g.rowCount() && !g.cell(r, col::Number).empty(); ++r) {
        size_t k = 0; // a rate none of the eight counts with 0 %
        for (size_t i = 0; i < kVatTexts.size(); ++i)
            if (g.cell(r, col::Vat) == kVatTexts[i])
                k = i;
        t.net[k] += cellNumber(g.cell(r, col::Net));
        t.vat[k] += cellNumber(g.cell(r, col::VatValue));
        // Each line's total is cut before it is added, so the sum matches the single amounts and
        // not a cut of their exact sum.
        t.total[k] += TruncateAmount(cellNumber(g.cell(r, col::Total)), fourDecimals);
    }
    for (size_t k = 0; k < 8; ++k) {
        t.rowTexts[k] = {plainText(t.net[k]), plainText(t.vat[k]), plainText(t.total[k])};
        t.grand += t.total[k];
    }
    // Sums of cut amounts carry binary noise; the grand total is a sum of cents.
    t.grand = regional::rounded(t.grand, 4);
    t.grandText = regional::format(t.grand, "###,###,###,##0.00");
    // Uses the grand total already rounded above, so both texts come from the same amount.
    t.drachmaText = regional::format(euroRate * t.grand, "###,###,##0");
    return t;
}

} // namespace kiostra::sales
