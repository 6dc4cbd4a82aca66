/*
 * Checks that a password hash accepts its own password and refuses others, that it is salted, and
 * that damaged text is refused without an exception. Most hashes use the minimum cost; one uses
 * the default, because the cost must not matter to the verifier.
 */
#include "database/PasswordHash.h"

#include <gtest/gtest.h>

using namespace kiostra;

namespace {

TEST(PasswordHash, VerifiesOnlyTheRightPassword)
{
    struct Case {
        const char* password;
        const char* attempt;
        bool matches;
    };
    const Case cases[] = {
        {"ΜΥΣΤΙΚΟ1", "ΜΥΣΤΙΚΟ1", true},
        {"ΜΥΣΤΙΚΟ1", "μυστικο1", false},
        {"ΜΥΣΤΙΚΟ1", "ΜΥΣΤΙΚΟ", false},
        {"ΜΥΣΤΙΚΟ1", "", false},
        {"", "", true},
        {"", " ", false},
    };
    for (const auto& c : cases) {
        const std::string hash = HashPassword(c.password, HashCost::Minimum);
        EXPECT_EQ(VerifyPassword(hash, c.attempt), c.matches) << c.password << " / " << c.attempt;
        // An empty string is found at position 0 of any text, so the empty password is replaced by
        // a character that a hash does not hold.
        EXPECT_EQ(hash.find(c.password[0] ? c.password : "\x01"), std::string::npos) << "the password shows";
    }
}

TEST(PasswordHash, StoredFormIsSaltedArgon2id)
{
    const std::string a = HashPassword("ADMIN", HashCost::Minimum);
    const std::string b = HashPassword("ADMIN", HashCost::Minimum);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(a.rfind("$argon2id$", 0), 0u) << a;
    EXPECT_NE(a, b); // a fresh salt every time
    EXPECT_TRUE(VerifyPassword(b, "ADMIN"));

    // The program's own cost is readable by the same check.
    const std::string interactive = HashPassword("ADMIN");
    EXPECT_NE(interactive, a);
    EXPECT_TRUE(VerifyPassword(interactive, "ADMIN"));
    EXPECT_FALSE(VerifyPassword(interactive, "ADMIN2"));
}

TEST(PasswordHash, TextThatIsNotAHashNeverMatches)
{
    for (const char* notAHash : {"", "ADMIN", "70767E7D7B", "$argon2id$v=19$m=8,t=1,p=1$", "$argon2id$garbage"})
        EXPECT_FALSE(VerifyPassword(notAHash, "ADMIN")) << notAHash;
    EXPECT_FALSE(VerifyPassword(std::string(500, 'x'), "ADMIN"));
}

} // namespace
