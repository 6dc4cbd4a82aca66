#pragma once
// The search boxes of the press windows take the pattern characters of the old engine's LIKE
// as the user types them: "*" any run, "?" one character, "#" one digit, "[...]" one of a set
// ("[!...]" none of it). The text is always bound as a value; these helpers turn it into an
// SQL LIKE pattern (with "\" as escape) and, where LIKE cannot say it ("#", sets), a check
// of each row found.
#include <string>
#include <string_view>

namespace kiostra::press {

struct JetLike {
    std::string sql;   // for `LIKE ? ESCAPE '\'`
    bool exact = true; // false: rows found must also pass JetMatch
};

// The pattern as typed.
JetLike ToSqlLike(std::string_view pattern);
// "Begins with": the typed text followed by "*".
inline JetLike PrefixLike(std::string_view typed)
{
    return ToSqlLike(std::string(typed) + "*");
}

// Whether the text matches the pattern, letters compared without case (Greek too).
bool JetMatch(std::string_view pattern, std::string_view text);

} // namespace kiostra::press
