/*
 * Turns text into hex and back by combining its Windows-1253 bytes with a repeating key. Both
 * directions get the key through one helper, which takes the caller's key or, when none is given,
 * reads the installation's setting anew on that call. Blank text returns before the key is
 * fetched, so it never raises MissingCredentialKey.
 */
#include "database/Cipher.h"

#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace kiostra {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An absent key means the installation's; a key that is given but empty throws, since the callers
// take an index modulo the key's length.
std::string keyBytes(std::optional<std::string_view> key)
{
    std::string k = key ? codepage::utf8To1253(*key) : codepage::utf8To1253(CredentialKey());
    if (k.empty())
        throw std::invalid_argument("empty cipher key");
    return k;
}

} // namespace

MissingCredentialKey::MissingCredentialKey()
        : std::runtime_error("Δεν έχει οριστεί το κλειδί κρυπτογράφησης (CredentialKey) της εγκατάστασης.")
{}

std::string CredentialKey()
{
    std::string key = settings::get("Kiostra", "Installation", "CredentialKey");
    if (isBlank(key))
        throw MissingCredentialKey();
    return key;
}

void XorWithKey(std::string& bytes, std::string_view key)
{
    const std::string k = keyBytes(key);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ static_cast<unsigned char>(k[i % k.size()]));
}

std::string EncipherText(std::string_view utf8, std::optional<std::string_view> key)
{
    if (isBlank(utf8))
        return {};
    const std::string k = keyBytes(key);
    std::string bytes = codepage::utf8To1253(utf8);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With text "A" (0x41) and key byte "1" (0x31) the result is 0x70, written as "70".
        const unsigned char c = static_cast<unsigned char>(bytes[i]) ^ static_cast<unsigned char>(k[i % k.size()]);
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::string DecipherText(std::string_view hex, std::optional<std::string_view> key)
{
    if (isBlank(hex))
        return {};
    const std::string k = keyBytes(key);
    std::string bytes;
    bytes.reserve(hex.size() / 2 + 1);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string_view pair = hex.substr(i, 2);
        int code = 0;
        for (char c : pair) {
            const int v = hexValue(c);
            // One bad digit discards the whole pair, so the byte put out is the key byte itself.
            if (v < 0) {
                code = 0;
                break;
            } // stored values are always hex; anything else is 0
            code = code * 16 + v;
        }
        // The count of bytes already produced is this byte's position, which picks the same key
        // byte that enciphering used.
        bytes += char(code ^ static_cast<unsigned char>(k[bytes.size() % k.size()]));
    }
    return codepage::cp1253ToUtf8(bytes);
}

} // namespace kiostra
