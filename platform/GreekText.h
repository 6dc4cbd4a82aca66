#pragma once
// Greek-aware text comparison for the store files: case-insensitive for Greek and ASCII
// letters, final sigma equal to sigma, accents significant for equality (ά == Ά, ά != α)
// but not for the primary order (ά sorts next to α).
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace kiostra::greek {

// Accent marks kept apart from the letter.
enum Accent : uint8_t { NoAccent = 0, Tonos = 1, Dialytika = 2, DialytikaTonos = 3 };

struct Letter {
    char32_t base;  // lower case, accent stripped, ς → σ
    uint8_t accent; // Accent
};

// The decomposition of one code point.
Letter letterOf(char32_t cp);
// Lower case with ς → σ; accents kept (Ά → ά, Σ → σ).
char32_t foldCase(char32_t cp);

// Text folded for case-insensitive comparison (foldCase of every code point).
std::string fold(std::string_view text);

// Three-way comparison under the collation: primary by base letters, then by accents,
// then by the folded code points. 0 means equal.
int compare(std::string_view a, std::string_view b);
inline bool equal(std::string_view a, std::string_view b)
{
    return compare(a, b) == 0;
}

// SQL LIKE with % and _, case-insensitive as `compare`; escape is the escape code point
// or 0 for none.
bool like(std::string_view pattern, std::string_view text, char32_t escape = 0);

// Registers the collation (kGreekCollation) and the like() override on a connection.
// Returns the SQLite result code.
int registerOn(sqlite3* db);

} // namespace kiostra::greek
