/*
 * Turns typed search patterns into SQL and checks rows against the same patterns. Text is decoded
 * to code points first, so a wildcard stands for one character and not for one byte.
 * AddPrefixCondition writes the SQL with its bound values and, where LIKE is looser than what was
 * typed, leaves a recheck in the query. PassesRechecks later runs JetMatch for those, so both ways
 * must agree on where a set ends, which is why they share setEnd.
 */
#include "press/JetPattern.h"

#include "platform/GreekText.h"
#include "platform/Utf8.h"

#include <vector>

namespace kiostra::press {

namespace {

std::u32string decode(std::string_view s)
{
    std::u32string out;
    // next() moves `i` on by itself, so the loop has no step of its own.
    for (size_t i = 0; i < s.size();)
        out += utf8::next(s, i, U'\uFFFD');
    return out;
}

// The end of a set starting at `open` ("["), or npos when the set is not closed.
size_t setEnd(const std::u32string& p, size_t open)
{
    size_t i = open + 1;
    if (i < p.size() && p[i] == U'!')
        ++i;
    if (i < p.size() && p[i] == U']')
        ++i; // "[]...]": a leading "]" is a member
    while (i < p.size() && p[i] != U']')
        ++i;
    return i < p.size() ? i : std::u32string::npos;
}

bool inSet(const std::u32string& p, size_t open, size_t close, char32_t c)
{
    size_t i = open + 1;
    bool negate = false;
    if (i < close && p[i] == U'!') {
        negate = true;
        ++i;
    }
    const char32_t fc = greek::foldCase(c);
    bool hit = false;
    for (; i < close; ++i) {
        // A "-" makes a range only between two members: in "[a-]" it is a plain member. A range
        // with its ends reversed matches nothing.
        if (i + 2 < close && p[i + 1] == U'-') {
            const char32_t lo = greek::foldCase(p[i]), hi = greek::foldCase(p[i + 2]);
            hit = hit || (fc >= lo && fc <= hi);
            i += 2;
        } else {
            hit = hit || greek::foldCase(p[i]) == fc;
        }
    }
    return hit != negate;
}

bool match(const std::u32string& p, size_t pi, const std::u32string& t, size_t ti)
{
    while (pi < p.size()) {
        const char32_t c = p[pi];
        if (c == U'*') {
            while (pi < p.size() && p[pi] == U'*')
                ++pi;
            if (pi == p.size())
                return true;
            // Tries each tail of the text, the empty one included: for "a*b" on "acb" the "b"
            // fails at "cb" and succeeds at "b".
            for (size_t k = ti; k <= t.size(); ++k)
                if (match(p, pi, t, k))
                    return true;
            return false;
        }
        if (ti == t.size())
            return false;
        if (c == U'?') {
        } else if (c == U'#') {
            if (t[ti] < U'0' || t[ti] > U'9')
                return false;
        } else if (c == U'[' && setEnd(p, pi) != std::u32string::npos) {
            const size_t close = setEnd(p, pi);
            if (!inSet(p, pi, close, t[ti]))
                return false;
            // Stops on the "]"; the common step below moves past it.
            pi = close;
        } else if (greek::foldCase(c) != greek::foldCase(t[ti])) {
            return false;
        }
        ++pi;
        ++ti;
    }
    return ti == t.size();
}

} // namespace

JetLike ToSqlLike(std::string_view pattern)
{
    const std::u32string p = decode(pattern);
    JetLike out;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        switch (c) {
        case U'*': out.sql += '%'; break;
        case U'?': out.sql += '_'; break;
        case U'#':
            out.sql += '_';
            out.exact = false;
            break;
        case U'%':
        case U'_':
        case U'\\':
            // Characters that LIKE would read as its own are escaped: "5%" becomes "5\%".
            out.sql += '\\';
            utf8::append(out.sql, c);
            break;
        case U'[': {
            const size_t close = setEnd(p, i);
            if (close == std::u32string::npos) {
                out.sql += '[';
            } else {
                out.sql += '_';
                out.exact = false;
                i = close;
            }
            break;
        }
        default: utf8::append(out.sql, c); break;
        }
    }
    return out;
}

bool JetMatch(std::string_view pattern, std::string_view text)
{
    return match(decode(pattern), 0, decode(text), 0);
}

namespace {

// A prefix without pattern characters also bounds the column, so that its index is sought
// instead of read from the start; the LIKE still decides.
bool plainPrefix(const std::string& typed)
{
    return typed.find_first_of("*?#[") == std::string::npos;
}
constexpr const char* kAfterEverything = "\xF4\x8F\xBF\xBF"; // U+10FFFF

} // namespace

void AddPrefixCondition(SearchQuery& q, const std::string& typed, const char* column, int resultColumn)
{
    const JetLike like = PrefixLike(typed);
    // An empty text gets no bounds, only LIKE "%", which a NULL column still fails.
    if (plainPrefix(typed) && !typed.empty()) {
        q.sql += std::string(" AND ") + column + " >= ? AND " + column + " < ?";
        // Values are bound by position, so the two bounds go in before the LIKE pattern, as in the
        // SQL.
        q.params.push_back(typed);
        q.params.push_back(typed + kAfterEverything);
    }
    q.sql += std::string(" AND ") + column + " LIKE ? ESCAPE '\\'";
    q.params.push_back(like.sql);
    if (!like.exact)
        q.rechecks.emplace_back(resultColumn, typed + "*");
}

bool PassesRechecks(const SearchQuery& query, const Statement& st)
{
    // All rechecks have to match; a query without them lets each row through.
    for (const auto& [column, pattern] : query.rechecks)
        if (!JetMatch(pattern, st.column(column).toText()))
            return false;
    return true;
}

} // namespace kiostra::press
