#pragma once
// The reversible cipher of the user names kept in qorvex.mdb: each Windows-1253 byte is
// combined with a repeating five-digit key by exclusive or and written as two upper-case hex
// digits. The key is the installation setting Kiostra/Installation/CredentialKey; there is no
// built-in key.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiostra {

// Raised when the installation has no CredentialKey; its text is meant for the user.
class MissingCredentialKey : public std::runtime_error {
public:
    MissingCredentialKey();
};

// The installation's key (throws MissingCredentialKey when the setting is absent or blank).
std::string CredentialKey();

// Combines every byte of `bytes` with the key's bytes in turn (the key repeats); applying it
// twice restores the bytes. `key` is UTF-8 text like the other arguments.
void XorWithKey(std::string& bytes, std::string_view key);

// UTF-8 text → hex text of its enciphered Windows-1253 bytes; "" for a blank text.
// A character outside Windows-1253 is enciphered as "?".
std::string EncipherText(std::string_view utf8, std::optional<std::string_view> key = {});

// Hex text (either case) → UTF-8 plain text; "" for a blank text. A pair that is not
// hexadecimal reads as the code 0; the last digit of an odd-length text is read alone.
std::string DecipherText(std::string_view hex, std::optional<std::string_view> key = {});

} // namespace kiostra
