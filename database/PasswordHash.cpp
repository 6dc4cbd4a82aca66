#include "database/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace kiostra {
namespace {

void ensureSodium()
{
    // sodium_init is safe to call more than once; a static makes it happen once.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

std::string HashPassword(std::string_view password, HashCost cost)
{
    ensureSodium();
    const unsigned long long ops =
        cost == HashCost::Minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = cost == HashCost::Minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    return std::string(out);
}

bool VerifyPassword(std::string_view hash, std::string_view password)
{
    ensureSodium();
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string h(hash);   // the library wants a terminated string
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

} // namespace kiostra
