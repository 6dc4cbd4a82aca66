#pragma once
// The search boxes of the press windows take the pattern characters of the old engine's LIKE
// as the user types them: "*" any run, "?" one character, "#" one digit, "[...]" one of a set
// ("[!...]" none of it). The text is always bound as a value; these helpers turn it into an
// SQL LIKE pattern (with "\" as escape) and, where LIKE cannot say it ("#", sets), a check
// of each row found.
#include "platform/Database.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A search of a finder list, read a page at a time. Where the pattern says more than LIKE can,
// each row's column `first` must also match the pattern `second`.
struct SearchQuery {
    std::string sql;
    Params params;
    std::vector<std::pair<int, std::string>> rechecks; // (column, pattern) pairs
};
// Appends " AND <column> begins with <typed>" to the query's WHERE clause, the text bound as a
// value; `resultColumn` is where the rows found hold that column, for the recheck.
void AddPrefixCondition(SearchQuery& query, const std::string& typed, const char* column, int resultColumn);
// Whether the statement's current row passes the rechecks.
bool PassesRechecks(const SearchQuery& query, const Statement& st);

} // namespace kiostra::press
