// Figures that are stored, sent or compared never pass through the process locale.
#include "platform/Regional.h"
#include "platform/Value.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/ProductSources.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace kiostra::test {
namespace {

// Runs the same checks twice, first under the C numeric locale and then under the Greek one, so a
// result that follows the process locale fails in the second pass. The C pass comes first because
// the skip leaves the test at once.
TEST(PlainNumbers, ReadAndWriteTheSameUnderAGreekDesktop)
{
    for (bool greek : {false, true}) {
        // Lives for one pass of the loop: it has to outlast the expectations below and is released
        // before the next pass takes its own scope.
        std::unique_ptr<NumericLocaleScope> scope;
        if (greek) {
            scope = std::make_unique<GreekNumericScope>();
            if (!scope->active())
                GTEST_SKIP() << "el_GR.UTF-8 is not generated on this machine";
        } else {
            scope = std::make_unique<CNumericScope>();
        }
        SCOPED_TRACE(greek ? "el_GR" : "C");
        struct Rounding {
            double value;
            int decimals;
            double expected;
        };
        // Results are compared exactly, not within a tolerance. 100.4 - 50.6 comes out one step
        // above the double 49.8, and rounding must land on 49.8 itself.
        const Rounding roundings[] = {
            {12.625, 2, 12.63}, {-12.625, 2, -12.63}, {100.4 - 50.6, 2, 49.8}, {1.00005, 4, 1.0001}, {-0.004, 2, 0.0},
        };
        for (const auto& r : roundings)
            EXPECT_EQ(regional::rounded(r.value, r.decimals), r.expected) << r.value;
        // -0.0 equals 0.0 under ==, so the table cannot see a leftover minus sign.
        EXPECT_FALSE(std::signbit(regional::rounded(-0.004, 2)));

        struct Parse {
            const char* text;
            std::optional<double> expected;
        };
        // Spaces around the number are accepted, but the rest must be one whole number with a dot:
        // "12x" gives nothing rather than 12.
        const Parse parses[] = {
            {"12.34", 12.34},        {" -0.5 ", -0.5},        {"+3", 3.0},
            {"1e-3", 0.001},         {"12,34", std::nullopt}, {"", std::nullopt},
            {"1.2.3", std::nullopt}, {"12x", std::nullopt},
        };
        for (const auto& p : parses)
            EXPECT_EQ(regional::parsePlain(p.text), p.expected) << p.text;

        EXPECT_EQ(regional::plainText(2.5), "2.5");
        EXPECT_EQ(regional::plainText(12.62), "12.62");
        EXPECT_EQ(regional::fixedText(3, 6), "3.000000");
        EXPECT_EQ(regional::fixedText(1.5, 2), "1.50");
        // 0.1 + 0.2 is 0.30000000000000004; fifteen significant digits drop the tail.
        EXPECT_EQ(regional::generalText(0.1 + 0.2, 15), "0.3");
        EXPECT_EQ(regional::generalText(1234567.0, 7), "1234567");
        EXPECT_EQ(Value(2.5).toText(), "2.5");
        EXPECT_EQ(Value(1e20).toText(), "100000000000000000000");
        EXPECT_EQ(Value(-0.0).toText(), "0");
    }
}

// What reads or writes a number through the C library's locale. Display of figures goes
// through regional::format, stored/sent/compared figures through the plain helpers.
TEST(LocaleGuard, NoProductSourceConvertsThroughTheProcessLocale)
{
    // The pieces join into one pattern, so a trailing bar needs an alternative after it; an empty
    // one would match every line. The printf part also catches snprintf, and "%08.3f" matches
    // while "%d" does not.
    const std::regex forbidden(R"(\bstd::sto(d|f|ld)\s*\(|\bstrto(d|f|ld)\s*\(|\batof\s*\(|)"
                               R"(printf\s*\([^;]*"[^"]*%[-+ #0-9.*]*[fFgGeE]|\bstd::(o|i)?stringstream\b|)"
                               R"(\bQLocale::system\b|\bQLocale\(\)\.to)");
    std::vector<std::string> found;
    EachProductSourceLine(KIOSTRA_SOURCE_DIR, [&](const std::string& file, int n, const std::string& line) {
        if (std::regex_search(line, forbidden))
            found.push_back(file + ":" + std::to_string(n) + ": " + line);
    });
    std::ostringstream list;
    for (const auto& f : found)
        list << f << "\n";
    EXPECT_TRUE(found.empty()) << "use the plain helpers of platform/Regional.h instead:\n" << list.str();
}

} // namespace
} // namespace kiostra::test
