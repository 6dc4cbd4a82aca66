/*
 * Converts between the texts of the entry's boxes and numbers, and looks up VAT percents and list
 * positions by VAT code.
 */
#include "items/ItemsForm.h"

#include "platform/Regional.h"

#include <cmath>

namespace kiostra::items {

std::optional<double> VatRateOfCode(int code)
{
    static constexpr double rates[] = {4, 8, 18, 36, 0, 4.5, 9, 19};
    // The code is one-based into the table, so code 6 reads index 5 and gives 4.5.
    if (code < 1 || code > 8)
        return std::nullopt;
    return rates[code - 1];
}

int VatPositionOfCode(int code)
{
    for (size_t i = 0; i < kVatChoices.size(); ++i)
        if (kVatChoices[i].code == code)
            return int(i);
    return -1;
}

double SingleOf(std::string_view text)
{
    return regional::cDbl(text);
}

int32_t WholeOf(std::string_view text)
{
    return regional::cLng(text);
}

std::string PlainNumber(double value)
{
    if (!std::isfinite(value))
        throw regional::VbError(6, "Overflow");
    // Seven significant digits, as a single-precision number prints.
    int decimals = 7;
    const double mag = std::fabs(value);
    // Whole digits use up the seven: 30.25 has two, leaving five decimals, "30.25000", trimmed
    // below to "30,25". From ten million up no decimals remain.
    if (mag >= 1)
        decimals = std::max(0, 7 - (int(std::floor(std::log10(mag))) + 1));
    std::string t = regional::roundedText(value, decimals);
    // Without a point the trailing zeros belong to the whole number and must stay.
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.')
            t.pop_back();
    }
    // A tiny negative value can round away to a bare signed zero.
    if (t == "-0")
        t = "0";
    for (char& c : t)
        if (c == '.')
            c = ',';
    return t;
}

double RoundToCents(double value)
{
    return regional::cDbl(regional::format(value, "###,###,##0.00"));
}

} // namespace kiostra::items
