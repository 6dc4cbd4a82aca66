#include "database/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace kiostra {
namespace {

void ensureSodium()
{
    // sodium_init is safe to call more than once; a static makes it happen once.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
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
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const std::string h(hash); // the library wants a terminated string
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

void VerifyAgainstNothing(std::string_view password)
{
    // A hash made at the stored cost, of a text nobody types: checking against it costs what
    // checking a real user's password costs.
    static constexpr const char* kNobody =
        "$argon2id$v=19$m=65536,t=2,p=1$rP2itG/Z/WupC07dv/OOhA$D8F5E+kYjn6fY7Obzq2B6bjNNJFQRw1XscbXt6pn5R8";
    (void)VerifyPassword(kNobody, password);
}

std::string Fingerprint(std::string_view text)
{
    ensureSodium();
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

} // namespace kiostra
