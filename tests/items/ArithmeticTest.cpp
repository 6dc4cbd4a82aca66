/*
 * Checks the price arithmetic and text handling of a purchase entry form without any window: each
 * test fills the text boxes of a PurchaseForm, calls one function and compares the texts it leaves
 * there. Amounts are Greek-style text, with a comma for decimals and a dot for thousands. The
 * global EventsLive decides whether the retail price is recalculated at all, so tests set it first
 * and reset the shared state afterwards. Messages go to a ScriptedMessages object that tests can
 * inspect. The last tests cover key filters and the VAT and line total dialogs.
 */
#include "common/SharedState.h"
#include "items/ItemsArithmetic.h"
#include "items/ItemsLineDialogs.h"
#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace kiostra::items {
namespace {

// One row of the table: the texts typed into the form, then the three texts expected after the
// recalculation.
struct RetailCase {
    const char* name;
    const char* unit;
    const char* profit;
    // An index, not a rate: in these tests 3 works out as 18 percent, 5 as 4,5 percent, and 0
    // takes no VAT out.
    int vatPosition;
    const char* pieces;
    const char* discountPercent;
    // An amount per piece, and the figure the line value is reduced by: with 0,25 here the result
    // is the same whether the percent says 10 or 0.
    const char* discount;
    const char* retail;    // Text1(6) after
    // VAT of the whole line at cost, without the profit: Vat18 gives 3 x 10 x 0,18 = 5,4.
    const char* vatLabel;  // Label2(38) after
    const char* lineValue; // Text1(15) after
};

class RetailPrice : public ::testing::TestWithParam<RetailCase> {
protected:
    // With the flag off the recalculation leaves the form untouched, and every row would fail.
    void SetUp() override { EventsLive = true; }
    void TearDown() override { resetSharedState(); }
};

// For Vat18 the retail price is 10 x 1,20 x 1,18 = 14,16, while the line value stays at cost, 3 x
// 10 = 30. For DiscountPerPiece the line is (2,5 - 0,25) x 4 = 9 and its VAT 1,62, but the retail
// price is still 2,5 x 1,18 = 2,95.
TEST_P(RetailPrice, FromCostProfitAndVat)
{
    const auto& c = GetParam();
    PurchaseForm f;
    f.box[box::UnitValue] = c.unit;
    f.box[box::ProfitPercent] = c.profit;
    f.box[box::Pieces] = c.pieces;
    f.box[box::DiscountPercent] = c.discountPercent;
    f.box[box::DiscountValue] = c.discount;
    f.vatPosition = c.vatPosition;
    // A text no calculation gives, so that the ZeroUnit row can tell an untouched label from a
    // rewritten one.
    f.vatLabel = "ΦΠΑ";
    PriceWork w;
    RecalcRetailPrice(f, w, false);
    EXPECT_EQ(f.box[box::RetailPrice], c.retail);
    EXPECT_EQ(f.vatLabel, c.vatLabel);
    EXPECT_EQ(f.box[box::LineValue], c.lineValue);
}

// GoogleTest accepts just letters, digits and underscores in these names and needs them unique,
// hence Vat4comma5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetailPrice,
    ::testing::Values(RetailCase{"Vat18", "10", "20", 3, "3", "0", "0", "14,16", "5,4", "30"},
                      RetailCase{"Vat4comma5", "10", "20", 5, "3", "0", "0", "12,54", "1,35", "30"},
                      // The discount per piece comes off the line value and its VAT, not off the
                      // retail price, whether it was typed as a percent or as a value.
                      RetailCase{"DiscountPerPiece", "2,5", "0", 3, "4", "10", "0,25", "2,95", "1,62", "9"},
                      RetailCase{"DiscountWithoutPercent", "2,5", "0", 3, "4", "0", "0,25", "2,95", "1,62", "9"},
                      RetailCase{"DiscountValueOnSmallUnit", "0,3", "0", 3, "50", "0", "0,05", "0,35", "2,25", "12,5"},
                      // Unit 0: price and line value become 0, the VAT label keeps its text.
                      RetailCase{"ZeroUnit", "0", "20", 3, "3", "0", "0", "0", "ΦΠΑ", "0"},
                      RetailCase{"ThousandsInPieces", "1", "0", 3, "1.200", "0", "0", "1,18", "216", "1200"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RetailPriceOff, NothingWhileEventsAreOff)
{
    EventsLive = false;
    PurchaseForm f;
    f.box[box::UnitValue] = "10";
    f.box[box::Pieces] = "3";
    // A price the inputs would not give, so any recalculation shows.
    f.box[box::RetailPrice] = "7";
    PriceWork w;
    RecalcRetailPrice(f, w, false);
    EXPECT_EQ(f.box[box::RetailPrice], "7");
    // There is no fixture here to do it; a failed EXPECT does not leave the test, so the reset
    // still runs.
    resetSharedState();
}

TEST(UnitCost, VatTakenOutOfNetUnit)
{
    struct Case {
        int vatPosition;
        const char* unit;
        const char* discount;
        const char* expected;
    };
    // The unit value is taken as including VAT: 11,8 / 1,18 = 10,00 and 10,45 / 1,045 = 10,00. In
    // the first row no VAT comes off, just the discount: 2,5 - 0,25 = 2,25.
    for (const Case& c : {Case{0, "2,5", "0,25", "2,25"}, Case{3, "11,8", "0", "10,00"},
                          Case{3, "1.180", "0", "1.000,00"}, Case{5, "10,45", "0", "10,00"}}) {
        PurchaseForm f;
        f.vatPosition = c.vatPosition;
        f.box[box::UnitValue] = c.unit;
        f.box[box::DiscountValue] = c.discount;
        PriceWork w;
        UnitCostWithoutVat(f, w);
        EXPECT_EQ(f.box[box::UnitCostWithoutVat], c.expected) << c.unit;
    }
}

class LeavingBoxes : public ::testing::Test {
protected:
    // Starts with events off, so that a test can see LeaveEntryBox switch them on.
    void SetUp() override { EventsLive = false; }
    void TearDown() override { resetSharedState(); }
    PurchaseForm f;
    PriceWork w;
    ScriptedMessages m;
};

TEST_F(LeavingBoxes, DiscountPercentGivesDiscountPerPiece)
{
    f.box[box::UnitValue] = "2,50";
    f.box[box::DiscountPercent] = "10";
    f.box[box::Pieces] = "4";
    f.box[box::ProfitPercent] = "0";
    f.box[box::DiscountValue] = "0";
    // 10 percent of 2,50 is 0,25 per piece, and the line value follows in the same call: (2,50 -
    // 0,25) x 4 = 9.
    LeaveEntryBox(box::DiscountPercent, f, w, false, m, "");
    EXPECT_TRUE(EventsLive);
    EXPECT_EQ(f.box[box::DiscountPercent], "10,00");
    EXPECT_EQ(f.box[box::DiscountValue], "0,25");
    EXPECT_EQ(f.box[box::LineValue], "9");
}

TEST_F(LeavingBoxes, DiscountPercentWithoutUnitValueClearsDiscount)
{
    // Text that is no number counts as a unit value of 0, and the old discount of 3 must not
    // survive either.
    for (const char* unit : {"0", "abc"}) {
        f.box[box::UnitValue] = unit;
        f.box[box::DiscountPercent] = "10";
        f.box[box::DiscountValue] = "3";
        LeaveEntryBox(box::DiscountPercent, f, w, false, m, "");
        EXPECT_EQ(f.box[box::DiscountValue], "0") << unit;
    }
}

TEST_F(LeavingBoxes, FormatsAndFills)
{
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    };
    // Extra decimals are cut, not rounded: 2,456 becomes 2,45. An empty box becomes 0,00 or plain
    // 0 depending on the box, and box 5 keeps even abc.
    for (const Case& c :
         {Case{13, "5", "5,00"}, Case{15, "", "0,00"}, Case{15, "1234,5", "1.234,50"}, Case{20, "x", "0,000"},
          Case{20, "12,5", "12,500"}, Case{6, "", "0"}, Case{7, "1200", "1.200"}, Case{9, "13-12-2026", "13/12/2026"},
          Case{18, "2,456", "2,45"}, Case{5, "abc", "abc"}}) {
        f.box[size_t(c.box)] = c.typed;
        // The form is shared by all the cases, so the unit value is put back to 0 unless it is the
        // box under test, whose typed text must stay.
        f.box[box::UnitValue] = c.box == box::UnitValue ? c.typed : "0";
        LeaveEntryBox(c.box, f, w, false, m, "");
        EXPECT_EQ(f.box[size_t(c.box)], c.shown) << "Text1(" << c.box << ") " << c.typed;
    }
    EXPECT_TRUE(m.shown.empty());
}

TEST_F(LeavingBoxes, UnitValueIsCopiedToUnitCostAndZeroClearsPercent)
{
    // Cut to 3,99; rounding would give 4,00.
    f.box[box::UnitValue] = "3,999";
    f.box[box::DiscountPercent] = "10,00";
    LeaveEntryBox(box::UnitValue, f, w, false, m, "");
    EXPECT_EQ(f.box[box::UnitValue], "3,99");
    EXPECT_EQ(f.box[box::UnitCostWithoutVat], "3,99");
    EXPECT_EQ(f.box[box::DiscountPercent], "10,00");
    f.box[box::UnitValue] = "";
    LeaveEntryBox(box::UnitValue, f, w, false, m, "");
    EXPECT_EQ(f.box[box::UnitValue], "0");
    EXPECT_EQ(f.box[box::DiscountPercent], "0");
}

// One form goes through 0, 5 and 0 again, so the last step starts with the tick already set.
TEST_F(LeavingBoxes, MinimumAboveZeroTicksWatch)
{
    f.box[box::Minimum] = "0";
    LeaveEntryBox(box::Minimum, f, w, false, m, "");
    EXPECT_FALSE(f.watchMinimum);
    f.box[box::Minimum] = "5";
    LeaveEntryBox(box::Minimum, f, w, false, m, "");
    EXPECT_TRUE(f.watchMinimum);
    f.box[box::Minimum] = "0";
    LeaveEntryBox(box::Minimum, f, w, false, m, "");
    EXPECT_TRUE(f.watchMinimum); // 0 leaves the tick as it was
}

TEST_F(LeavingBoxes, WrongDateKeepsTextAndWarns)
{
    f.box[box::DocumentDate] = "32/01/2025";
    LeaveEntryBox(box::DocumentDate, f, w, false, m, "");
    EXPECT_EQ(f.box[box::DocumentDate], "32/01/2025");
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_EQ(m.last().text, "Η ημερομηνία δεν είναι σωστή");
    EXPECT_EQ(m.last().icon, MsgIcon::Information);
}

TEST_F(LeavingBoxes, TotalsBoxRefusesTextThatIsNoNumber)
{
    std::string t = "12,5";
    // The second argument is the text put back when the typed one is refused.
    LeaveTotalsBox(t, "1,00", m);
    EXPECT_EQ(t, "12,50");
    t = "12a";
    LeaveTotalsBox(t, "1,00", m);
    EXPECT_EQ(t, "1,00");
    EXPECT_EQ(m.last().text, "Προσοχή η τιμή είναι λάθος");
    EXPECT_EQ(m.last().icon, MsgIcon::Critical);
}

TEST(KeyFilters, ByBox)
{
    struct Case {
        int box;
        char32_t typed;
        std::optional<char32_t> result;
    };
    // No result means the key is dropped; otherwise the result is the character to enter, perhaps
    // another one. Box 9 turns dot and slash into a dash, and leaving that box then shows the
    // dashes as slashes.
    for (const Case& c :
         {Case{5, U'7', U'7'}, Case{5, U',', U','}, Case{5, U'a', std::nullopt}, Case{19, U'.', std::nullopt},
          Case{20, U'€', U'€'}, Case{6, U'a', U','}, Case{15, U'.', U','}, Case{14, U'3', U'3'}, Case{9, U'.', U'-'},
          Case{9, U'/', U'-'}, Case{9, U'1', U'1'}, Case{4, U'a', U'a'}}) {
        EXPECT_EQ(FilterEntryKey(c.box, c.typed), c.result) << c.box << " " << char(c.typed);
    }
    EXPECT_EQ(FilterTotalsKey(U'5'), U'5');
    // Dropped here, whereas box 15 turns the same key into a comma.
    EXPECT_EQ(FilterTotalsKey(U'.'), std::nullopt);
}

TEST(LineDialogs, VatRemovalAndLineTotal)
{
    double last = 0;
    // Percent and value with VAT go in; net value and VAT come out in the last two: 118 / 1,18 =
    // 100 and 118 - 100 = 18.
    std::array<std::string, 4> b{"18", "118", "0", "0"};
    ComputeVatRemoval(b, last);
    EXPECT_EQ(b[2], "100,00");
    EXPECT_EQ(b[3], "18,00");
    // A rate of 0 gives 0 for both results, not a net value of 118.
    b = {"0", "118", "0", "0"};
    ComputeVatRemoval(b, last);
    EXPECT_EQ(b[2], "0");
    EXPECT_EQ(b[3], "0");

    // The VAT is taken from the rounded value, so both add up to the value shown.
    PurchaseForm f;
    f.vatPosition = 3;
    f.box[box::UnitValue] = "10";
    f.box[box::DiscountValue] = "0,01";
    // 10 - 0,01 = 9,99; 9,99 / 1,18 rounds to 8,47, and 9,99 - 8,47 = 1,52.
    const auto shown = VatRemovalFromLine(f, last);
    EXPECT_EQ(shown[1], "9,99");
    EXPECT_EQ(shown[2], "8,47");
    EXPECT_EQ(shown[3], "1,52");

    f.box[box::Pieces] = "3";
    f.box[box::UnitValue] = "10";
    f.box[box::DiscountValue] = "1";
    // The dialog shows this label's amount with two decimals and does not work it out again: 18
    // percent of the 27,00 line would be 4,86.
    f.vatLabel = "5,4";
    const auto line = LineValueFromLine(f);
    EXPECT_EQ(line[3], "5,40");
    EXPECT_EQ(line[4], "27,00");
}

} // namespace
} // namespace kiostra::items
