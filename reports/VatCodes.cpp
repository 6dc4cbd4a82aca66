/*
 * Stateless lookups over small fixed tables; a miss shows only in the returned value.
 */
#include "reports/VatCodes.h"

namespace kiostra {

std::string vatPercentText(int code)
{
    static const char* const texts[8] = {"4", "8", "18", "36", "0", "4,5", "9", "19"};
    return code >= 1 && code <= 8 ? texts[code - 1] : "";
}

int vatListPosition(int code)
{
    for (size_t i = 0; i < kVatCodesInListOrder.size(); ++i)
        if (kVatCodesInListOrder[i] == code)
            return int(i);
    return -1;
}

bool isLineOnlyVatRate(double percent)
{
    // Exact comparison works here: 4.5, 9 and 19 have exact binary forms.
    for (double rate : kLineOnlyVatRates)
        if (percent == rate)
            return true;
    return false;
}

} // namespace kiostra
