/*
 * Pins the conversions between UTF-8 and the two Greek code pages 1253 and 737 in both directions.
 * Fixed tables settle which byte a character has, while loops over the byte values check that a
 * page survives the trip to UTF-8 and back. Both are needed, because a round trip also succeeds
 * when two characters are swapped in both directions.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiostra::codepage;

namespace {

// Byte 0 comes first, so a converter must go by the string's length and not stop at a NUL.
std::string allBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

std::string byte(int b)
{
    return std::string(1, static_cast<char>(b));
}

} // namespace

TEST(CodePage, Windows1253RoundTripsEveryDefinedByte)
{
    // 0x81 0x88 0x8A 0x8C-0x90 0x98 0x9A 0x9C-0x9F 0xAA 0xD2 0xFF have no character.
    const std::string undefined = "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F\xAA\xD2\xFF";
    for (int b = 0; b < 256; ++b) {
        const std::string in = byte(b);
        const std::string utf8 = cp1253ToUtf8(in);
        if (undefined.find(static_cast<char>(b)) != std::string::npos) {
            // An undefined byte cannot come back: 0x81 turns into U+FFFD, three bytes of UTF-8,
            // and returns as a single question mark.
            EXPECT_EQ(utf8, "\xEF\xBF\xBD") << "byte " << b;
            EXPECT_EQ(utf8To1253(utf8), "?") << "byte " << b;
        } else {
            EXPECT_EQ(utf8To1253(utf8), in) << "byte " << b;
        }
    }
}

TEST(CodePage, GreekAlphabetIn1253)
{
    const std::string upper = "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
    const std::string lower = "αβγδεζηθικλμνξοπρστυφχψω";
    std::string upper1253, lower1253;
    for (int b = 0xC1; b <= 0xD9; ++b)
        if (b != 0xD2)
            upper1253 += static_cast<char>(b);
    for (int b = 0xE1; b <= 0xF9; ++b)
        if (b != 0xF2) // final sigma sits between ρ and σ
            lower1253 += static_cast<char>(b);
    EXPECT_EQ(utf8To1253(upper), upper1253);
    EXPECT_EQ(utf8To1253(lower), lower1253);
    EXPECT_EQ(cp1253ToUtf8(upper1253), upper);
    EXPECT_EQ(cp1253ToUtf8(lower1253), lower);

    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"ς", "\xF2"},
        {"ά", "\xDC"},
        {"ώ", "\xFE"},
        {"ΐ", "\xC0"},
        {"ΰ", "\xE0"},
        {"Ά", "\xA2"},
        {"Ώ", "\xBF"},
        {"Ϊ", "\xDA"},
        {"ϋ", "\xFB"},
        {"€", "\x80"},
        {"Καλημέρα, 12,50€", "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1, 12,50\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8To1253(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(cp1253ToUtf8(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(CodePage, Oem737FollowsTheRealTable)
{
    struct Case {
        const char* utf8;
        unsigned char oem;
    };
    // Lower case is split in 737: ψ is 0xAF and ω only follows at 0xE0, with the box-drawing
    // characters between them. σ also comes before ς here, the reverse of 1253.
    const Case cases[] = {
        {"Α", 0x80}, {"Ρ", 0x90}, {"Σ", 0x91}, {"Ω", 0x97}, {"α", 0x98}, {"ρ", 0xA8},        {"σ", 0xA9}, {"ς", 0xAA},
        {"ψ", 0xAF}, {"ω", 0xE0}, {"ά", 0xE1}, {"έ", 0xE2}, {"ή", 0xE3}, {"ϊ", 0xE4},        {"ί", 0xE5}, {"ό", 0xE6},
        {"ύ", 0xE7}, {"ϋ", 0xE8}, {"ώ", 0xE9}, {"Ά", 0xEA}, {"Έ", 0xEB}, {"Ή", 0xEC},        {"Ί", 0xED}, {"Ό", 0xEE},
        {"Ύ", 0xEF}, {"Ώ", 0xF0}, {"Ϊ", 0xF4}, {"Ϋ", 0xF5}, {"°", 0xF8}, {"\xC2\xA0", 0xFF}, {"░", 0xB0}, {"═", 0xCD},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8To737(c.utf8), byte(c.oem)) << c.utf8;
        EXPECT_EQ(cp737ToUtf8(byte(c.oem)), c.utf8) << c.utf8;
    }
    // Every byte of 737 is a character: the whole page goes round.
    EXPECT_EQ(utf8To737(cp737ToUtf8(allBytes())), allBytes());
    EXPECT_EQ(utf8To737("ΤΜΗΜΑ 1: Εφημερίδες"), "\x92\x8B\x86\x8B\x80 1: \x84\xAD\x9E\xA3\x9C\xA8\xE5\x9B\x9C\xAA");
}

TEST(CodePage, UnrepresentableBecomesQuestionMark)
{
    struct Case {
        const char* utf8;
        const char* to1253;
        const char* to737;
    };
    // A well-formed character with no place in the page costs one question mark however many bytes
    // it has, while the malformed sequences here cost one per byte: 😀 gives one, the three
    // surrogate bytes give three.
    const Case cases[] = {
        {"€", "\x80", "?"}, // euro exists in 1253 only
        {"ΐ", "\xC0", "?"}, // iota with dialytika and tonos: not in 737
        {"中", "?", "?"},
        {"😀", "?", "?"},                // four-byte sequence is one character
        {"a\xC3", "a?", "a?"},          // cut sequence
        {"\xC0\x80", "??", "??"},       // overlong NUL
        {"\xED\xA0\x80", "???", "???"}, // surrogate
        {"x\xFFy", "x?y", "x?y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8To1253(c.utf8), c.to1253) << c.utf8;
        EXPECT_EQ(utf8To737(c.utf8), c.to737) << c.utf8;
    }
}

TEST(CodePage, Windows1253To737AgreesWithGoingThroughUtf8)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(cp1253To737(byte(b)), utf8To737(cp1253ToUtf8(byte(b)))) << "byte " << b;
    // The loop would also pass if both routes were wrong alike, so fixed bytes anchor the result:
    // ά is 0xDC in 1253 and 0xE1 in 737.
    EXPECT_EQ(cp1253To737("\xD4\xCC\xC7\xCC\xC1 \xDC"), "\x92\x8B\x86\x8B\x80 \xE1");
}
