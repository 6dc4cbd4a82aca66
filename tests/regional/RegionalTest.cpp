/*
 * Pins down how numbers, dates and times turn into text and back under Greek conventions: dot for
 * thousands, comma for decimals, day before month. Most tests run a table of inputs through one
 * function and compare the outcome, and they share no state, so their order does not matter.
 * Refused text shows up in two ways: the parse functions return an empty optional, while the cInt,
 * cLng and cDbl conversions throw a VbError whose number tells the cause. The text form for
 * storage is separate from the display form and is checked in both directions.
 */
#include "platform/Regional.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kiostra::regional;

namespace {

struct FormatCase {
    double value;
    // Written with comma for thousands and dot for decimals, the reverse of the expected text.
    const char* pattern;
    const char* expected;
};

TEST(RegionalFormat, PatternsWithGreekSeparators)
{
    // Rounding has to come before grouping: 999.995 becomes 1000.00 and only then gains its dot.
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2,67. A 0 in the pattern forces a digit and a # does not, hence 000.000.012,34560 but ,5.
    // Digits beyond the pattern's width are kept and still grouped, as with 1e15.
    const FormatCase cases[] = {
        {1234.5, "###,###,##0.00", "1.234,50"},
        {0.5, "###,###,##0.00", "0,50"},
        {-1234.5, "###,###,##0.00", "-1.234,50"},
        {1234567.891, "###,###,##0.00", "1.234.567,89"},
        {999.995, "###,###,##0.00", "1.000,00"}, // carry through the thousands
        {0, "###,###,##0.00", "0,00"},
        {10, "##0.0", "10,0"},
        {0, "##0.0", "0,0"},
        {12.25, "##0.0", "12,3"}, // half away from zero
        {-12.25, "##0.0", "-12,3"},
        {2.675, "0.00", "2,68"}, // decimal, not binary, half
        {1.005, "0.00", "1,01"},
        {100.4 - 50.6, "0.00", "49,80"},
        {2.5, "0", "3"}, // Format rounds away, not to even
        {-2.5, "0", "-3"},
        {12.3456, "000,000,000.00000", "000.000.012,34560"},
        {123456789.5, "000,000,000.00000", "123.456.789,50000"},
        {-0.001, "0.00", "0,00"}, // rounds to zero: no sign
        {0.5, "#.##", ",5"},
        {1e15, "###,###,##0", "1.000.000.000.000.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.value, c.pattern), c.expected) << c.value << " with " << c.pattern;
}

TEST(RegionalFormat, NotANumberIsAnOverflow)
{
    for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        try {
            format(v, "0.00");
            FAIL() << "no error for " << v;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 6);
        }
    }
}

// Uses a dot, no grouping and exactly the requested number of decimals, so trailing zeros stay.
// With zero decimals the dot goes too.
TEST(RegionalFormat, RoundedTextIsPlainDecimal)
{
    EXPECT_EQ(roundedText(7.999994, 5), "7.99999");
    EXPECT_EQ(roundedText(7.999996, 5), "8.00000");
    EXPECT_EQ(roundedText(99999.999995, 5), "100000.00000");
    EXPECT_EQ(roundedText(-5.678, 5), "-5.67800");
    EXPECT_EQ(roundedText(0.29, 2), "0.29");
    EXPECT_EQ(roundedText(0.000004, 5), "0.00000");
    EXPECT_EQ(roundedText(0.000005, 5), "0.00001");
    EXPECT_EQ(roundedText(123.456, 0), "123");
}

struct ParseCase {
    const char* text;
    std::optional<double> expected;
};

TEST(RegionalParse, GreekNumbers)
{
    // Once a dot appears, the grouping must be complete: one to three digits first, then groups of
    // three, which is why 1234.567 is refused. Digits may be missing on one side of the comma, but
    // not on both.
    const ParseCase cases[] = {
        {"1.234,56", 1234.56},
        {"12,5", 12.5},
        {"-3", -3.0},
        {" 7 ", 7.0},
        {"+4,25", 4.25},
        {"1.234.567", 1234567.0},
        {",5", 0.5},
        {"5,", 5.0},
        {"0", 0.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
        {"12a", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"1.5", std::nullopt}, // a misplaced thousands dot is not silently fifteen
        {"1234.567", std::nullopt},
        {".123", std::nullopt},
        {"1..234", std::nullopt},
        {"1 234", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parseNumber(c.text);
        // Asserts rather than expects, since the next step dereferences the optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << "'" << c.text << "'";
        }
        EXPECT_EQ(isNumeric(c.text), c.expected.has_value()) << "'" << c.text << "'";
    }
}

// Ties go to the even neighbour here, unlike in format: 2.5 converts to 2 but formats as "3".
TEST(RegionalConvert, RoundHalfToEven)
{
    const std::pair<double, int> cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0},
    };
    for (auto [v, expected] : cases) {
        EXPECT_EQ(cInt(v), expected) << v;
        EXPECT_EQ(cLng(v), expected) << v;
    }
    EXPECT_EQ(cInt(std::string_view("2,5")), 2);
    // The text is parsed with Greek separators first and rounded afterwards: 1234.5 is a tie and
    // goes to the even 1234.
    EXPECT_EQ(cLng(std::string_view(" 1.234,5 ")), 1234);
    EXPECT_DOUBLE_EQ(cDbl("12,75"), 12.75);
}

TEST(RegionalConvert, RangeAndTypeErrors)
{
    // Returns the number of the VbError thrown, or 0 when the call succeeds. Another exception
    // type passes through and fails the test. Both returns must have the same type for the lambda
    // to compile.
    auto errorOf = [](auto&& f) {
        try {
            f();
        } catch (const VbError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([] { return cInt(32767.0); }), 0);
    EXPECT_EQ(errorOf([] { return cInt(-32768.0); }), 0);
    EXPECT_EQ(errorOf([] { return cInt(32767.5); }), 6); // rounds to 32768
    // The range applies to the rounded value, here -32769.
    EXPECT_EQ(errorOf([] { return cInt(-32768.6); }), 6);
    EXPECT_EQ(errorOf([] { return cLng(2147483647.0); }), 0);
    EXPECT_EQ(errorOf([] { return cLng(2147483648.0); }), 6);
    EXPECT_EQ(errorOf([] { return cLng(std::numeric_limits<double>::quiet_NaN()); }), 6);
    // Readable text outside the range is an overflow, 6; text that is not a number, empty text
    // included, is a type mismatch, 13.
    EXPECT_EQ(errorOf([] { return cInt(std::string_view("40000")); }), 6);
    EXPECT_EQ(errorOf([] { return cInt(std::string_view("abc")); }), 13);
    EXPECT_EQ(errorOf([] { return cLng(std::string_view("")); }), 13);
    EXPECT_EQ(errorOf([] { return cDbl("1,2,3"); }), 13);
}

struct DateCase {
    const char* text;
    QDate expected; // invalid = refused
};

TEST(RegionalDates, ParseGreekDates)
{
    // Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s. Both separators must be
    // the same character. 12/13/2025 is refused rather than reread with the month first.
    const DateCase cases[] = {
        {"13/12/2026", QDate(2026, 12, 13)},
        {"13-12-2026", QDate(2026, 12, 13)},
        {"13.12.2026", QDate(2026, 12, 13)},
        {"1/2/26", QDate(2026, 2, 1)},
        {"1/2/29", QDate(2029, 2, 1)},
        {"1/2/30", QDate(1930, 2, 1)},
        {"1/2/99", QDate(1999, 2, 1)},
        {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"32/01/2025", QDate()},
        {"29/02/2025", QDate()},
        {"12/13/2025", QDate()},
        {"0/1/2025", QDate()},
        {"13/12", QDate()},
        {"13/12-2026", QDate()},
        {"13/12/202", QDate()},
        {"ab/cd/efgh", QDate()},
        {"", QDate()},
        {"2026-12-13 00:00:00", QDate()},
    };
    for (const auto& c : cases) {
        auto got = parseDate(c.text);
        EXPECT_EQ(got.has_value(), c.expected.isValid()) << "'" << c.text << "'";
        // A mismatch is already reported above; this guard keeps an empty optional from being
        // dereferenced.
        if (got && c.expected.isValid()) {
            EXPECT_EQ(*got, c.expected) << c.text;
        }
        EXPECT_EQ(isDate(c.text), c.expected.isValid()) << "'" << c.text << "'";
    }
}

TEST(RegionalDates, ParseTimes)
{
    // Comparing the optional itself lets a refused time fail the check without being dereferenced.
    EXPECT_EQ(parseTime("9:05"), QTime(9, 5));
    EXPECT_EQ(parseTime("23:59:58"), QTime(23, 59, 58));
    EXPECT_FALSE(parseTime("24:00"));
    EXPECT_FALSE(parseTime("12:60"));
    EXPECT_FALSE(parseTime("12"));
    EXPECT_FALSE(parseTime("ab:cd"));
}

TEST(RegionalDates, DisplayForms)
{
    EXPECT_EQ(formatDate(QDate(2026, 3, 7)), "07/03/2026");
    EXPECT_EQ(formatDate(QDate(980, 1, 1)), "01/01/0980");
    // Seconds are cut off, not rounded up to 09:06.
    EXPECT_EQ(formatTime(QTime(9, 5, 59)), "09:05");
    EXPECT_EQ(formatDate(QDate()), "");
}

TEST(RegionalDates, StoreFileTextForm)
{
    EXPECT_EQ(toDbText(QDate(2026, 3, 7)), "2026-03-07 00:00:00");
    EXPECT_EQ(toDbText(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9))), "2026-03-07 14:05:09");
    // A time without a date is stored on 30 December 1899, day zero of Automation dates.
    EXPECT_EQ(toDbText(QTime(8, 30)), "1899-12-30 08:30:00");
    EXPECT_EQ(toDbText(QDate(1800, 1, 1)), "1800-01-01 00:00:00");

    // The last second of a year, a bare time on day zero and a midnight must each survive the trip
    // to text and back.
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(1899, 12, 30), QTime(8, 30)),
        QDateTime(QDate(1980, 1, 1), QTime(0, 0)),
    };
    for (const auto& m : moments)
        EXPECT_EQ(fromDbText(toDbText(m)), m) << toDbText(m);

    // The time part may be left out and then means midnight. When present it must follow a single
    // space, and month and day need two digits.
    EXPECT_EQ(fromDbText("2026-03-07"), QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    for (const char* bad :
         {"", "07/03/2026", "2026-02-30 00:00:00", "2026-03-07 25:00:00", "2026-03-07x10:00:00", "2026-3-7 10:00:00"})
        EXPECT_FALSE(fromDbText(bad)) << bad;
}

} // namespace
