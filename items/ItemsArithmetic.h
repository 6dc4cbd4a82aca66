#pragma once
// Price arithmetic of the items window's entry: retail price, line VAT and line value from the
// supplier's figures, the unit cost without VAT that a purchase stores, and what leaving each
// box does to the boxes. Money results are cut by TruncateAmount unless formatted.
#include "items/ItemsForm.h"

#include <optional>

namespace kiostra {
class Messages;
}

namespace kiostra::items {

// The window's work values; they keep their last values between runs.
struct PriceWork {
    double unit = 0, discount = 0, pieces = 0, profit = 0, vatAmount = 0;
    double netUnit = 0, netUnitWithoutVat = 0, roundedCost = 0, retail = 0, profitPercent = 0;
};

// Line VAT (Label2(38)) and line value (Text1(15)), taken on the value per piece less the
// discount per piece; the retail price is left as it is, so a price typed over the reckoned one
// stays when only the discount or the pieces change. Does nothing while EventsLive is off; a box
// that holds no number leaves the rest of the boxes as they are. `fourDecimals`: the store's
// fourDecimalPrices, the cut of money results.
void RecalcLineFigures(PurchaseForm& form, PriceWork& work, bool fourDecimals);
// The line figures, and the retail price (Text1(6)) from its inputs: value per piece, profit
// percent and VAT rate. Run when one of those inputs changes.
void RecalcRetailPrice(PurchaseForm& form, PriceWork& work, bool fourDecimals);
// Text1(14): value per piece less discount, VAT taken out (VAT "0": copied unformatted).
void UnitCostWithoutVat(PurchaseForm& form, PriceWork& work);
// Profit percent from the retail price (the calculator nothing shows).
void ProfitFromRetailPrice(PurchaseForm& form, PriceWork& work);

inline constexpr const char* kMinimumTooLarge =
    "Η ελάχιστη ποσότητα είναι πολύ μεγάλη. Το μέγιστο είναι 2.147.483.647 τεμάχια.";

// What leaving a Text1 box does (switches EventsLive on first). `entered`: the box's text when
// the typing in it began; the value per piece or the profit percent left with the same number
// reckons the line figures only, so a retail price typed meanwhile stays.
void LeaveEntryBox(int index, PurchaseForm& form, PriceWork& work, bool fourDecimals, Messages& messages,
                   const std::string& entered);

// Leaving Text2(0)/Text2(1): a number is formatted; anything else is refused with a message
// and `remembered` is put back.
void LeaveTotalsBox(std::string& text, const std::string& remembered, Messages& messages);

// Key filters: what a typed character becomes in box `index`; nullopt drops it.
std::optional<char32_t> FilterEntryKey(int index, char32_t ch);
std::optional<char32_t> FilterTotalsKey(char32_t ch);

} // namespace kiostra::items
