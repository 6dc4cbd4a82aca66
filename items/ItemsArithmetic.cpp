/*
 * Works out the figures of a purchase line as its boxes are left, and filters the keys typed into
 * them. LeaveEntryBox is the hub: it tidies the text of one box, fills the boxes that follow from
 * it, then calls RecalcRetailPrice when an input of the retail price changed, or RecalcLineFigures
 * when only the line is affected. The boxes hold text, so each step parses them again and leaves
 * its results alone where a needed box holds no number. PriceWork carries values from one call to
 * the next, and the two recalculations do nothing while EventsLive is off.
 */
#include "items/ItemsArithmetic.h"

#include "common/Procs.h"
#include "common/SharedState.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace kiostra::items {

namespace {

constexpr char32_t kEuro = U'€'; // character 128 of the Greek code page

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

std::optional<double> numberOf(const std::string& text)
{
    return regional::parseNumber(text);
}

void zeroWhenEmpty(std::string& text)
{
    // An empty box counts as zero, and the "0" is written back so that the user sees what was
    // reckoned with. Text that is not empty but is no number stays, and the callers stop on it.
    if (text.empty())
        text = "0";
}

// The value per piece into `work`; false when it is no number, or when it is 0 and box `result`
// becomes "0" (nothing to reckon there).
bool unitToReckonWith(PurchaseForm& form, PriceWork& work, int result)
{
    const auto unit = numberOf(form.box[box::UnitValue]);
    if (!unit)
        return false;
    work.unit = *unit;
    if (work.unit != 0)
        return true;
    form.box[size_t(result)] = "0";
    return false;
}

// Whether a box left showing `shown` held another number when the typing in it began; `show` is
// how leaving the box writes a number, so that 0,8 over 0,80 is no change.
template <typename Show> bool changedSince(const std::string& entered, const std::string& shown, Show show)
{
    const auto before = numberOf(entered);
    // A starting text that was no number counts as a change.
    return !before || show(*before) != shown;
}

} // namespace

// With a unit value of 10, a discount of 2, 3 pieces and VAT at 24, net is 8, the line value is 8
// * 3 = 24 and the VAT is 24 * 8 / 100 * 3 = 5.76.
void RecalcLineFigures(PurchaseForm& form, PriceWork& work, bool fourDecimals)
{
    if (!EventsLive)
        return;
    zeroWhenEmpty(form.box[box::DiscountValue]);
    zeroWhenEmpty(form.box[box::Pieces]);
    if (!unitToReckonWith(form, work, box::LineValue))
        return;
    // Everything is parsed before a result is written, so one bad box cannot leave a new VAT
    // beside an old line value.
    const auto discount = numberOf(form.box[box::DiscountValue]);
    const auto pieces = numberOf(form.box[box::Pieces]);
    const auto vat = regional::parseNumber(form.vatText());
    if (!discount || !pieces || !vat)
        return;
    work.discount = *discount;
    work.pieces = *pieces;
    // The supplier charges the net value per piece, however its discount was typed (the percent
    // box fills the value box): the line's value and VAT follow it, as the unit cost stored with
    // the purchase does.
    const double net = work.unit - work.discount;
    // Cut once, after multiplying by the pieces. Cutting the VAT of one piece first would multiply
    // the lost fraction by the number of pieces.
    form.vatLabel = PlainNumber(TruncateAmount(*vat * net / 100 * work.pieces, fourDecimals));
    form.box[box::LineValue] = PlainNumber(TruncateAmount(net * work.pieces, fourDecimals));
}

// With a unit value of 10, a profit of 30 percent and VAT at 24, the profit is 3, the VAT is 24 *
// 13 / 100 = 3.12 and the retail price is 16.12. A discount would not change it.
void RecalcRetailPrice(PurchaseForm& form, PriceWork& work, bool fourDecimals)
{
    if (!EventsLive)
        return;
    zeroWhenEmpty(form.box[box::RetailPrice]);
    RecalcLineFigures(form, work, fourDecimals);
    // Asked again although RecalcLineFigures has just done so: a unit value of 0 must also put "0"
    // into the retail box, and the earlier call named the line value box.
    if (!unitToReckonWith(form, work, box::RetailPrice))
        return;
    const auto profitPercent = numberOf(form.box[box::ProfitPercent]);
    const auto vat = regional::parseNumber(form.vatText());
    if (!profitPercent || !vat)
        return;
    // Reckoned on the full value per piece: the discount is the supplier's, not the customer's.
    work.profit = TruncateAmount((*profitPercent * work.unit) / 100, fourDecimals);
    // VAT is taken on the profit as already cut, so the three parts add up to the price that is
    // shown.
    work.vatAmount = TruncateAmount(*vat * (work.unit + work.profit) / 100, fourDecimals);
    form.box[box::RetailPrice] = regional::format(work.unit + work.profit + work.vatAmount, "###,###,###,##0.00");
}

void UnitCostWithoutVat(PurchaseForm& form, PriceWork& work)
{
    const auto unit = numberOf(form.box[box::UnitValue]);
    const auto discount = numberOf(form.box[box::DiscountValue]);
    // When either box holds no number, netUnit keeps its value from the last run and the steps
    // below use that.
    if (unit && discount)
        work.netUnit = *unit - *discount;
    if (form.vatText() == "0") {
        form.box[box::UnitCostWithoutVat] = PlainNumber(work.netUnit);
        return;
    }
    // Takes the VAT out by division: 12.40 at 24 percent gives 12.40 / 1.24 = 10. A rate that
    // cannot be parsed leaves the last result in place.
    if (const auto v = regional::parseNumber(form.vatText()))
        work.netUnitWithoutVat = work.netUnit / (*v / 100 + 1);
    form.box[box::UnitCostWithoutVat] = regional::format(work.netUnitWithoutVat, "###,###,###,##0.00");
}

void ProfitFromRetailPrice(PurchaseForm& form, PriceWork& work)
{
    const auto retail = numberOf(form.box[box::RetailPrice]);
    const auto unit = numberOf(form.box[box::UnitValue]);
    if (!retail || !unit || *retail == 0 || *unit == 0)
        return;
    work.roundedCost = RoundToCents(*unit);
    work.retail = *retail;
    {
        const QuietEvents quiet;
        work.profitPercent = 0;
        // The cost is tested again because rounding can make it zero: a unit value of 0.004 passes
        // the test above, rounds to 0 and would then be a divisor.
        if (work.retail != 0 && work.roundedCost != 0)
            work.profitPercent = (work.retail / work.roundedCost - 1) * 100;
        form.box[box::ProfitPercent] = regional::format(work.profitPercent, "###,##0.00");
    }
}

void LeaveEntryBox(int index, PurchaseForm& form, PriceWork& work, bool fourDecimals, Messages& messages,
                   const std::string& entered)
{
    EventsLive = true;
    std::string& text = form.box[size_t(index)];
    switch (index) {
    case box::DiscountValue:
    case box::UnitValue: {
        zeroWhenEmpty(text);
        const auto n = numberOf(text);
        if (!n)
            return;
        const auto cut = [fourDecimals](double v) { return PlainNumber(TruncateAmount(v, fourDecimals)); };
        text = cut(*n);
        // Leaving the unit value also copies it, already cut, into the unit cost box.
        if (index == box::UnitValue)
            form.box[box::UnitCostWithoutVat] = text;
        // The fallback of -1 keeps a unit value that is no number from passing for 0, so the
        // percent is reset for a real zero only.
        if (numberOf(form.box[box::UnitValue]).value_or(-1) == 0)
            form.box[box::DiscountPercent] = "0";
        if (index == box::UnitValue && changedSince(entered, text, cut))
            RecalcRetailPrice(form, work, fourDecimals);
        else
            RecalcLineFigures(form, work, fourDecimals);
        return;
    }
    case box::RetailPrice: zeroWhenEmpty(text); return;
    case box::Pieces:
        zeroWhenEmpty(text);
        if (const auto n = numberOf(text)) {
            text = regional::format(*n, "###,##0");
            RecalcLineFigures(form, work, fourDecimals);
        }
        return;
    case box::DocumentDate:
        // A date that cannot be read is reported but stays in the box for the user to mend.
        if (const auto d = regional::parseDate(text))
            text = regional::formatDate(*d);
        else
            messages.show("Η ημερομηνία δεν είναι σωστή", "Προσοχή", MsgIcon::Information);
        return;
    case box::Minimum:
        zeroWhenEmpty(text);
        if (const auto n = numberOf(text)) {
            // The stock row keeps a 32-bit whole number; ten digits fit the box but not the row.
            int32_t whole = 0;
            try {
                // The conversion serves as a range test and feeds the check below. The box itself
                // is formatted from the number as typed, so decimals stay visible.
                whole = regional::cLng(*n);
            } catch (const regional::VbError&) {
                messages.show(kMinimumTooLarge, "Προσοχή", MsgIcon::Exclamation);
                text = "0";
                return;
            }
            text = regional::format(*n, "###,###,###,##0.00");
            // The flag is switched on here but not off. A minimum of 0,3 becomes the whole number
            // 0 and does not switch it on.
            if (whole > 0)
                form.watchMinimum = true;
        }
        return;
    case box::LineValue:
        zeroWhenEmpty(text);
        if (const auto n = numberOf(text))
            text = regional::format(*n, "###,###,###,##0.00");
        return;
    case box::DiscountPercent: {
        auto pct = numberOf(text);
        if (!pct || trimmed(text) == "0") {
            text = "0";
            form.box[box::DiscountValue] = "0";
            pct = 0.0;
        }
        // The box is rounded to two decimals for show, while the discount below is reckoned from
        // the percent as typed. At a unit value of 10, 15 percent gives a discount of 1.5.
        text = regional::format(*pct, "##0.00");
        // A unit value that is no number counts as none: no discount per piece.
        const double unit = numberOf(form.box[box::UnitValue]).value_or(0);
        form.box[box::DiscountValue] =
            unit == 0 ? std::string("0") : PlainNumber(TruncateAmount(unit * (*pct / 100), fourDecimals));
        RecalcLineFigures(form, work, fourDecimals);
        return;
    }
    case box::ProfitPercent: {
        const auto show = [](double v) { return regional::format(v, "##0.000"); };
        // A percent that is no number becomes 0. The text is rewritten before the comparison,
        // since changedSince expects it in the form that show gives.
        text = show(numberOf(text).value_or(0));
        if (changedSince(entered, text, show))
            RecalcRetailPrice(form, work, fourDecimals);
        else
            RecalcLineFigures(form, work, fourDecimals);
        return;
    }
    default: return;
    }
}

void LeaveTotalsBox(std::string& text, const std::string& remembered, Messages& messages)
{
    if (const auto n = numberOf(text)) {
        text = regional::format(*n, "###,###,###,##0.00");
        return;
    }
    messages.show("Προσοχή η τιμή είναι λάθος", "Προσοχή", MsgIcon::Critical);
    text = remembered;
}

std::optional<char32_t> FilterEntryKey(int index, char32_t ch)
{
    // Character 8 is Backspace, which has to pass or the box could not be corrected.
    const bool passes = isDigit(ch) || ch == 8 || ch == kEuro;
    switch (index) {
    case box::DiscountValue:
    case box::DiscountPercent:
    case box::ProfitPercent:
        if (passes || ch == U',')
            return ch;
        return std::nullopt;
    case box::RetailPrice:
    case box::UnitCostWithoutVat:
    // Any other key becomes a comma, so the point of a numeric keypad types the decimal comma. In
    // the date box the same rule turns a slash into a dash.
    case box::LineValue: return passes ? ch : U',';
    case box::DocumentDate: return passes ? ch : U'-';
    default: return ch;
    }
}

std::optional<char32_t> FilterTotalsKey(char32_t ch)
{
    // The euro character does not pass here, unlike in the entry boxes, while 127, the delete
    // character, does.
    if (isDigit(ch) || ch == 8 || ch == U',' || ch == 127)
        return ch;
    return std::nullopt;
}

} // namespace kiostra::items
