/*
 * Checks a cipher that XORs the bytes of a text with the digits of a key, starting the key again
 * when the text is longer, and writes two hex digits per byte. Text goes through the Windows-1253
 * code page, so a Greek letter counts as one byte. The earlier tests pass the key in; the last one
 * leaves it to the installation's settings and so needs a temporary installation.
 */
#include "database/Cipher.h"

#include "common/StoreSettings.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

using namespace kiostra;

namespace {

constexpr std::string_view kKey = "12345";

TEST(Cipher, EnciphersWindows1253BytesAsUpperHex)
{
    // 'A' is 0x41 and the key digit '1' is 0x31, which gives 0x70; 'B' with '2' and 'C' with '3'
    // give 0x70 as well.
    const std::pair<const char*, const char*> cases[] = {
        {"ABC", "707070"}, {"ADMIN1", "70767E7D7B00"}, // the sixth character meets the first key digit again: '1' ^ '1'
        {"ΑΒΓ", "F0F0F0"}, {"1", "00"},
        {";", "0A"},                    // below 16: a leading zero, never one digit
        {"", ""},          {"   ", ""}, // blanks only encipher to nothing
        {" A", "1173"},                 // blanks inside a text are enciphered
    };
    for (auto [plain, hex] : cases)
        EXPECT_EQ(EncipherText(plain, kKey), hex) << plain;
}

TEST(Cipher, DeciphersEitherCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"707070", "ABC"}, {"70767e7d7b00", "ADMIN1"}, {"f0F0f0", "ΑΒΓ"}, {"", ""}, {"  ", ""},
        {"7", "6"},     // an odd last digit is read alone: 0x07 ^ '1' = '6'
        {"ZZ70", "1B"}, // a pair that is not hex reads as 0: 0 ^ '1' = '1', 0x70 ^ '2' = 'B'
    };
    for (auto [hex, plain] : cases)
        EXPECT_EQ(DecipherText(hex, kKey), plain) << hex;
}

TEST(Cipher, RoundTrips)
{
    const char* texts[] = {"ADMIN", "ΔΙΑΧΕΙΡΙΣΤΗΣ", "ΚΩΣΤΑΣ 2", "a b c", "!@#$%^&*()_+", "ΆΈΉΊΌΎΏ ΪΫ", "€‰", "X"};
    const char* keys[] = {"12345", "00000", "98761", "7"};
    for (const char* key : keys)
        for (const char* text : texts) {
            const std::string hex = EncipherText(text, key);
            // QString counts characters where the UTF-8 string counts bytes, so "€‰" must give 4
            // digits although it takes 6 bytes in the source.
            EXPECT_EQ(hex.size(), 2 * QString::fromUtf8(text).size()) << text;
            EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
            EXPECT_EQ(DecipherText(hex, key), text) << text << " with " << key;
        }
}

TEST(Cipher, XorWithKeyChangesItsArgumentAndUndoesItself)
{
    std::string bytes = "ADMIN1";
    XorWithKey(bytes, kKey);
    // The length is given because the last byte is zero and would otherwise end the literal after
    // five bytes.
    EXPECT_EQ(bytes, std::string("\x70\x76\x7E\x7D\x7B\x00", 6));
    XorWithKey(bytes, kKey);
    EXPECT_EQ(bytes, "ADMIN1");

    const std::string argument = "ABC";
    EncipherText(argument, kKey);
    EXPECT_EQ(argument, "ABC");
    EXPECT_THROW(XorWithKey(bytes, ""), std::invalid_argument);
}

TEST(Cipher, DefaultKeyIsTheInstallationSetting)
{
    test::TempInstall install;
    EXPECT_THROW(EncipherText("ABC"), MissingCredentialKey);
    EXPECT_THROW(DecipherText("707070"), MissingCredentialKey);
    std::string bytes = "A";
    EXPECT_THROW(XorWithKey(bytes, CredentialKey()), MissingCredentialKey);
    try {
        EncipherText("ABC");
    } catch (const MissingCredentialKey& e) {
        EXPECT_NE(std::string(e.what()).find("CredentialKey"), std::string::npos);
    }
    // Blank text never needs the key.
    EXPECT_EQ(EncipherText("  "), "");

    settings::save(reg::Kiostra, reg::Installation, reg::CredentialKey, "12345");
    EXPECT_EQ(EncipherText("ABC"), "707070");
    EXPECT_EQ(DecipherText("707070"), "ABC");
    // The key is looked up again on the next call, so a changed setting takes effect without a
    // restart.
    settings::save(reg::Kiostra, reg::Installation, reg::CredentialKey, "54321");
    EXPECT_EQ(EncipherText("ABC"), EncipherText("ABC", "54321"));
}

} // namespace
