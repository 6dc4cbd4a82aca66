#pragma once
// Password storage: libsodium crypto_pwhash_str strings (Argon2id). The hash carries its own
// salt and cost, so VerifyPassword checks hashes made at any cost.
#include <string>
#include <string_view>

namespace kiostra {

enum class HashCost {
    Interactive, // OPSLIMIT/MEMLIMIT_INTERACTIVE: what the program stores
    Minimum      // the library's minimum: for test fixtures only, where speed matters
};

// Throws std::runtime_error when the library cannot start or runs out of memory.
std::string HashPassword(std::string_view password, HashCost cost = HashCost::Interactive);

// True when `password` matches `hash`; false for a wrong password and for text that is not a
// hash (an empty field included).
bool VerifyPassword(std::string_view hash, std::string_view password);

// Costs what VerifyPassword on a stored hash costs, and matches nothing: the answer for a name
// that no user has takes as long as for one that exists.
void VerifyAgainstNothing(std::string_view password);

// A short one-way tag of a text (hex), to key records by a user name without keeping the name.
std::string Fingerprint(std::string_view text);

} // namespace kiostra
