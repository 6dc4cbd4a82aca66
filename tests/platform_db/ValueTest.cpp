/*
 * Checks how a Value of each kind used here reads as integer, double, text and boolean, including
 * text that is not a number, which gives 0 instead of an error.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

using namespace kiostra;

namespace {

struct ConvCase {
    Value v;
    int64_t asInt;
    double asDouble;
    std::string asText;
    bool asBool;
};

TEST(Value, ConvertsTheForgivingWay)
{
    // Text keeps its blanks though its number ignores them, "True" is true while its number is 0,
    // and 1e20 stops at the largest 64-bit integer.
    const ConvCase cases[] = {
        {Value(), 0, 0.0, "", false},
        {Value(true), -1, -1.0, "-1", true},
        {Value(2.5), 2, 2.5, "2.5", true}, // half to even
        {Value(3.5), 4, 3.5, "3.5", true},
        {Value(-2.5), -2, -2.5, "-2.5", true},
        {Value(0.1 + 0.2), 0, 0.30000000000000004, "0.3", true},
        {Value(12.0), 12, 12.0, "12", true},
        {Value("42"), 42, 42.0, "42", true},
        {Value(" 7.5 "), 8, 7.5, " 7.5 ", true},
        {Value("True"), 0, 0.0, "True", true},
        {Value("-1"), -1, -1.0, "-1", true},
        {Value("0"), 0, 0.0, "0", false},
        {Value("abc"), 0, 0.0, "abc", false},
        {Value(1e20), INT64_MAX, 1e20, "100000000000000000000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asText);
        EXPECT_EQ(c.v.toInt64(), c.asInt);
        EXPECT_DOUBLE_EQ(c.v.toDouble(), c.asDouble);
        EXPECT_EQ(c.v.toText(), c.asText);
        EXPECT_EQ(c.v.toBool(), c.asBool);
    }
}

} // namespace
