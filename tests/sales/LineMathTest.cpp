// The arithmetic of a line and the totals, on grid cells alone.
#include "sales/LineMath.h"

#include <gtest/gtest.h>

namespace kiostra::sales {
namespace {

// Builds a grid holding one line of quantity 1. The price includes VAT, and the rate must be in
// its cell before the fill, which divides by it to get the net.
SalesGrid lineOf(const std::string& vat, double price, int row = 1)
{
    SalesGrid g;
    g.set(row, col::Number, std::to_string(row));
    g.set(row, col::Code, "X");
    g.set(row, col::Quantity, "1");
    g.set(row, col::Vat, vat);
    FillInitialLineValues(g, row, price, false);
    return g;
}

// Picks cells in the order asked for. They are compared as text, so "30" and "30,000" differ and
// the tests pin the formatting as well as the value.
std::vector<std::string> cells(const SalesGrid& g, int row, std::initializer_list<int> columns)
{
    std::vector<std::string> out;
    for (int c : columns)
        out.push_back(g.cell(row, c));
    return out;
}

TEST(LineMath, FilledLineCarriesTheCatalogueTotalAndDerivedNetAndVat)
{
    struct Case {
        const char* vat;
        double price;
        std::vector<std::string> expected;
    };
    // columns 17, 7, 8, 9, 10, 11, 12
    const Case cases[] = {
        {"18", 11.80, {"11,8", "10", "10", "0", "0", "10", "1,8"}},
        {"4", 2.00, {"2", "1,923", "1,923", "0", "0", "1,923", "0,077"}},
        {"4,5", 10.00, {"10", "9,569", "9,569", "0", "0", "9,569", "0,431"}},
        {"0", 3.999, {"3,99", "3,99", "3,99", "0", "0", "3,99", "0"}}, // the price is cut, not rounded
    };
    for (const auto& c : cases) {
        const SalesGrid g = lineOf(c.vat, c.price);
        EXPECT_EQ(cells(g, 1, {17, 7, 8, 9, 10, 11, 12}), c.expected) << c.vat << " " << c.price;
    }
}

TEST(LineMath, DiscountThenQuantityScaleTheLine)
{
    SalesGrid g = lineOf("18", 11.80);
    g.set(1, col::DiscountPct, "10");
    // 10 % of 10 is 1, so the net is 9, VAT 1,62 and the total 10,62.
    RecalcLineForDiscount(g, 1, false);
    EXPECT_EQ(cells(g, 1, {8, 10, 11, 12, 17}), (std::vector<std::string>{"10", "1", "9", "1,62", "10,62"}));

    g.set(1, col::Quantity, "3");
    // The last argument is the old quantity; the new one is read from the cell, so it must be set
    // first. Scaled amounts keep three fixed decimals and the total two, while columns 7 and 9
    // stay as they were.
    RescaleLineForQuantity(g, 1, 1);
    EXPECT_EQ(cells(g, 1, {8, 10, 11, 12, 17, 7, 9}),
              (std::vector<std::string>{"30,000", "3,000", "27,000", "4,860", "31,86", "10", "10"}));

    // Back down from 3 to 2: per-unit values come from the old quantity.
    g.set(1, col::Quantity, "2");
    // Net 27 / 3 * 2 = 18, and total 31,86 / 3 * 2 = 21,24.
    RescaleLineForQuantity(g, 1, 3);
    EXPECT_EQ(cells(g, 1, {8, 11, 17}), (std::vector<std::string>{"20,000", "18,000", "21,24"}));
}

// A typed total: net and VAT follow it, the quantity and discount stay; a discount that
// leaves no price cannot carry a total and gives way; a later quantity change scales it all.
TEST(LineMath, TypedTotalCarriesTheLinesNetAndVat)
{
    struct Case {
        const char* quantity;
        const char* discount;
        const char* total;
        std::vector<std::string> expected; // columns 7, 8, 9, 10, 11, 12, 17
    };
    // Works backwards from the total, rounding at each step. For 30 with 10 % off three pieces:
    // net 30 / 1,18 = 25,424, before discount 25,424 / 0,9 = 28,249, per unit 9,416. VAT comes
    // from the rounded net: for 0,01 it is 0,008 * 0,18 = 0,001, so net and VAT need not add up to
    // the typed total, which is kept.
    const Case cases[] = {
        {"1", "0", "15", {"12,712", "12,712", "0", "0", "12,712", "2,288", "15"}},
        {"3", "10", "30", {"9,416", "28,249", "10", "2,825", "25,424", "4,576", "30"}},
        {"2", "100", "5", {"2,118", "4,237", "0", "0", "4,237", "0,763", "5"}},
        {"1", "0", "0,01", {"0,008", "0,008", "0", "0", "0,008", "0,001", "0,01"}},
    };
    for (const auto& c : cases) {
        SalesGrid g = lineOf("18", 11.80);
        g.set(1, col::Quantity, c.quantity);
        g.set(1, col::DiscountPct, c.discount);
        g.set(1, col::Total, c.total);
        RecalcLineForTotal(g, 1, false);
        EXPECT_EQ(cells(g, 1, {7, 8, 9, 10, 11, 12, 17}), c.expected) << c.total;
    }

    SalesGrid g = lineOf("18", 11.80);
    g.set(1, col::Total, "15");
    RecalcLineForTotal(g, 1, false);
    g.set(1, col::Quantity, "2");
    RescaleLineForQuantity(g, 1, 1);
    EXPECT_EQ(cells(g, 1, {11, 12, 17}), (std::vector<std::string>{"25,424", "4,576", "30,00"}));
}

TEST(LineMath, ZeroOldQuantityCountsAsOne)
{
    SalesGrid g = lineOf("18", 11.80);
    g.set(1, col::Quantity, "2");
    // Dividing by an old quantity of 0 would have no result; taken as 1, the total is 11,80 * 2.
    RescaleLineForQuantity(g, 1, 0);
    EXPECT_EQ(g.cell(1, col::Total), "23,60");
}

TEST(LineMath, TotalsByRateAndGrandTotal)
{
    SalesGrid g;
    const VatTotals empty = RecalcTotals(g, 340.75, false);
    for (const auto& row : empty.rowTexts)
        EXPECT_EQ(row, (std::array<std::string, 3>{"0", "0", "0"}));
    EXPECT_EQ(empty.grandText, "0,00");
    EXPECT_EQ(empty.drachmaText, "0");

    g = lineOf("18", 11.80);
    g.set(1, col::DiscountPct, "10");
    RecalcLineForDiscount(g, 1, false);
    // The second argument is the drachma rate: 10,62 * 340,75 = 3618,765, shown whole as 3.619.
    // Each row text holds net, VAT and total, and index 3 collects the 18 % lines.
    VatTotals t = RecalcTotals(g, 340.75, false);
    EXPECT_EQ(t.grandText, "10,62");
    EXPECT_EQ(t.drachmaText, "3.619");
    EXPECT_EQ(t.rowTexts[3], (std::array<std::string, 3>{"9", "1,62", "10,62"}));

    // A 4.5 % line lands in row 6; a total with more decimals counts cut to cents.
    g.set(2, col::Number, "2");
    // Cells are written directly, without the line functions, to get a three-decimal total. Cut
    // first, 10,62 + 1,04 gives 11,66; the uncut sum would be 11,669.
    g.set(2, col::Vat, "4,5");
    g.set(2, col::Net, "1");
    g.set(2, col::VatValue, "0,045");
    g.set(2, col::Total, "1,049");
    t = RecalcTotals(g, 340.75, false);
    EXPECT_EQ(t.rowTexts[5], (std::array<std::string, 3>{"1", "0,045", "1,04"}));
    EXPECT_EQ(t.grandText, "11,66");
}

TEST(LineMath, TotalsAddARowWhenTheGridIsFull)
{
    SalesGrid g;
    g.reset(3);
    g.set(1, col::Number, "1");
    g.set(2, col::Number, "2");
    // RecalcTotals also changes the grid: with rows 1 and 2 both numbered, it grows from 3 rows to
    // 4.
    RecalcTotals(g, 1, false);
    EXPECT_EQ(g.rowCount(), 4);
}

TEST(LineMath, RoundingHalvesToEven)
{
    // 0,0625 lies exactly halfway and goes to the even 0,062, where rounding halves up would give
    // 0,063. Trailing zeros are dropped and thousands get no separator.
    const std::pair<double, const char*> cases[] = {
        {0.0625, "0,062"}, {0.0675, "0,068"}, {1.9230769, "1,923"}, {-2.5005, "-2,5"}, {1234.5, "1234,5"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(round3Text(v), text) << v;
}

} // namespace
} // namespace kiostra::sales
