/*
 * Gives store text its Greek-aware order, equality and LIKE matching, and plugs them into SQLite.
 * Text is decoded one code point at a time and looked up in a table covering the block 0x0370 to
 * 0x03FF; ASCII is handled by arithmetic, and other code points stand for themselves. compare()
 * uses the split into base letter and accent, while fold() and the pattern matcher use the folded
 * form. registerOn() has to run on each connection that uses the collation, and an index built
 * with it depends on the order compare() gives, so a change there calls for a reindex.
 */
#include "platform/GreekText.h"

#include "platform/Utf8.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kiostra::greek {

namespace {

constexpr char32_t kGreekFirst = 0x0370;
constexpr char32_t kGreekLast = 0x03FF;

struct GreekEntry {
    char32_t folded = 0;
    Letter letter{0, NoAccent};
};

using GreekTable = std::array<GreekEntry, kGreekLast - kGreekFirst + 1>;

GreekTable buildTable()
{
    // Each code point starts as its own folded form and base without accent, so whatever is not
    // set below compares as itself.
    GreekTable t{};
    for (char32_t cp = kGreekFirst; cp <= kGreekLast; ++cp)
        t[cp - kGreekFirst] = {cp, {cp, NoAccent}};
    auto set = [&](char32_t cp, char32_t folded, char32_t base, uint8_t accent) {
        t[cp - kGreekFirst] = {folded, {base, accent}};
    };
    // Plain capitals Α..Ρ, Σ..Ω and small letters α..ω.
    for (char32_t cp = 0x0391; cp <= 0x03A9; ++cp) {
        // 0x03A2 is a gap in the capitals; adding 0x20 to it would make it a final sigma.
        if (cp == 0x03A2)
            continue;
        set(cp, cp + 0x20, cp + 0x20, NoAccent);
        set(cp + 0x20, cp + 0x20, cp + 0x20, NoAccent);
    }
    set(0x03C2, 0x03C3, 0x03C3, NoAccent); // final sigma
    // Letters with tonos: capital, small, base.
    const char32_t tonos[][3] = {
        {0x0386, 0x03AC, 0x03B1}, {0x0388, 0x03AD, 0x03B5}, {0x0389, 0x03AE, 0x03B7}, {0x038A, 0x03AF, 0x03B9},
        {0x038C, 0x03CC, 0x03BF}, {0x038E, 0x03CD, 0x03C5}, {0x038F, 0x03CE, 0x03C9},
    };
    // Both cases get the same entry: 0x0386 and 0x03AC fold to 0x03AC, with base 0x03B1 and Tonos.
    // That is what makes them equal while still different from a plain alpha.
    for (auto& r : tonos) {
        set(r[0], r[1], r[2], Tonos);
        set(r[1], r[1], r[2], Tonos);
    }
    // Dialytika.
    set(0x03AA, 0x03CA, 0x03B9, Dialytika);
    set(0x03CA, 0x03CA, 0x03B9, Dialytika);
    set(0x03AB, 0x03CB, 0x03C5, Dialytika);
    set(0x03CB, 0x03CB, 0x03C5, Dialytika);
    // Dialytika with tonos (small only in the code chart).
    set(0x0390, 0x0390, 0x03B9, DialytikaTonos);
    set(0x03B0, 0x03B0, 0x03C5, DialytikaTonos);
    return t;
}

const GreekTable& table()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race for it.
    static const GreekTable t = buildTable();
    return t;
}

inline char32_t asciiLower(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace

Letter letterOf(char32_t cp)
{
    if (cp < 0x80)
        return {asciiLower(cp), NoAccent};
    if (cp >= kGreekFirst && cp <= kGreekLast)
        return table()[cp - kGreekFirst].letter;
    return {cp, NoAccent};
}

char32_t foldCase(char32_t cp)
{
    if (cp < 0x80)
        return asciiLower(cp);
    if (cp >= kGreekFirst && cp <= kGreekLast)
        return table()[cp - kGreekFirst].folded;
    return cp;
}

std::string fold(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        utf8::append(out, foldCase(utf8::next(text, i, utf8::kRawByte)));
    return out;
}

int compare(std::string_view a, std::string_view b)
{
    // Equal leading bytes weigh nothing in any of the three orders, so the walk starts at the
    // last character boundary before the first difference. Sorts compare many equal texts.
    size_t same = size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    if (same == a.size() && same == b.size())
        return 0;
    const auto continues = [](std::string_view s, size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    // The first difference may fall inside a character: ά (CE AC) and έ (CE AD) differ at byte 1,
    // and decoding must start at byte 0. So the walk steps back while either text has a
    // continuation byte there.
    while (same > 0 && (continues(a, same) || continues(b, same)))
        --same;
    size_t i = same, j = same;
    // These two keep the first difference of their kind and are consulted only when the base
    // letters and the lengths tie. "άβ" against "αγ" notes 1 for the accent, yet returns -1
    // because β comes before γ.
    int accentOrder = 0;
    int pointOrder = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        // For two ASCII characters, equal lower case means equal base, accent and folded form, so
        // no tie-breaker can change and decoding is skipped.
        if (ca < 0x80 && cb < 0x80) {
            const char32_t la = asciiLower(ca), lb = asciiLower(cb);
            if (la != lb)
                return la < lb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t x = utf8::next(a, i, utf8::kRawByte);
        const char32_t y = utf8::next(b, j, utf8::kRawByte);
        const Letter lx = letterOf(x), ly = letterOf(y);
        if (lx.base != ly.base)
            return lx.base < ly.base ? -1 : 1;
        if (accentOrder == 0 && lx.accent != ly.accent)
            accentOrder = lx.accent < ly.accent ? -1 : 1;
        if (pointOrder == 0) {
            const char32_t fx = foldCase(x), fy = foldCase(y);
            if (fx != fy)
                pointOrder = fx < fy ? -1 : 1;
        }
    }
    // A text that runs out first sorts first, before accents are weighed: "ά" comes before "αβ".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return accentOrder != 0 ? accentOrder : pointOrder;
}

namespace {

struct PatternToken {
    enum Kind : uint8_t { Literal, One, Any } kind;
    // Set for a Literal, in folded form; 0 and unused for the other kinds.
    char32_t cp;
};

// A parsed LIKE pattern. text and escape are what tokens were made from, and likeFunction compares
// them to decide whether a cached pattern still applies.
struct Pattern {
    std::string text;
    char32_t escape = 0;
    bool valid = true; // false: a lone escape at the end, which matches nothing
    std::vector<PatternToken> tokens;
};

void parsePattern(Pattern& p)
{
    p.tokens.clear();
    p.valid = true;
    const std::string_view s = p.text;
    for (size_t i = 0; i < s.size();) {
        const char32_t cp = utf8::next(s, i, utf8::kRawByte);
        // The escape is tested before the wildcards, so it works even when it is % or _ itself.
        // With escape !, the pattern "50!%" becomes the three literals 5, 0 and %.
        if (p.escape != 0 && cp == p.escape) {
            if (i >= s.size()) {
                p.valid = false;
                return;
            }
            p.tokens.push_back({PatternToken::Literal, foldCase(utf8::next(s, i, utf8::kRawByte))});
        } else if (cp == '%') {
            // A run of % matches the same as one, so "a%%b" yields three tokens.
            if (p.tokens.empty() || p.tokens.back().kind != PatternToken::Any)
                p.tokens.push_back({PatternToken::Any, 0});
        } else if (cp == '_') {
            p.tokens.push_back({PatternToken::One, 0});
        } else {
            p.tokens.push_back({PatternToken::Literal, foldCase(cp)});
        }
    }
}

// Matches without recursion, going back only to the latest Any. For a, Any, b against "acb": Any
// first takes nothing, b fails on c, Any is widened to take c, and b then matches.
bool matchTokens(const std::vector<PatternToken>& tok, const std::vector<char32_t>& txt)
{
    constexpr size_t npos = size_t(-1);
    size_t p = 0, t = 0, starP = npos, starT = 0;
    const size_t m = tok.size(), n = txt.size();
    while (t < n) {
        if (p < m &&
            (tok[p].kind == PatternToken::One || (tok[p].kind == PatternToken::Literal && tok[p].cp == txt[t]))) {
            ++p;
            ++t;
        } else if (p < m && tok[p].kind == PatternToken::Any) {
            starP = p++;
            starT = t;
        } else if (starP != npos) {
            // Retry from just after the latest Any, letting it take one more character than
            // before.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // With the text used up, trailing Any tokens may still match nothing; any other token left
    // over means no match.
    while (p < m && tok[p].kind == PatternToken::Any)
        ++p;
    return p == m;
}

bool matchText(const Pattern& p, std::string_view text)
{
    if (!p.valid)
        return false;
    // One buffer per thread, reused to save an allocation for each row; its contents are valid
    // until the next call on that thread.
    thread_local std::vector<char32_t> folded;
    folded.clear();
    for (size_t i = 0; i < text.size();)
        folded.push_back(foldCase(utf8::next(text, i, utf8::kRawByte)));
    return matchTokens(p.tokens, folded);
}

std::string_view textArg(sqlite3_value* v)
{
    // sqlite3_value_text comes first because it may convert the value, and the byte count must be
    // that of the converted text. The view borrows SQLite's memory.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? std::string_view(t, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // As in SQL, a NULL in any argument makes the result NULL, not false.
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        const std::string_view e = textArg(argv[2]);
        size_t i = 0;
        if (!e.empty())
            escape = utf8::next(e, i, utf8::kRawByte);
        // i stands after the first character, so "!!" leaves it at 1 of 2 and is refused, as is an
        // empty text.
        if (e.empty() || i != e.size()) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // SQLite turns "X LIKE Y" into like(Y, X): the pattern is argument 0 and the text argument 1.
    const std::string_view patternText = textArg(argv[0]);
    auto* cachedPattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!cachedPattern || cachedPattern->escape != escape || cachedPattern->text != patternText) {
        auto* fresh = new Pattern;
        fresh->text = std::string(patternText);
        fresh->escape = escape;
        parsePattern(*fresh);
        // From here SQLite owns the object and may already have deleted it, so it is fetched again
        // rather than used through fresh.
        sqlite3_set_auxdata(ctx, 0, fresh, [](void* p) { delete static_cast<Pattern*>(p); });
        // SQLite may drop the aux data at once when the argument is not constant.
        cachedPattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!cachedPattern) {
            Pattern local;
            local.text = std::string(patternText);
            local.escape = escape;
            parsePattern(local);
            sqlite3_result_int(ctx, matchText(local, textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, matchText(*cachedPattern, textArg(argv[1])) ? 1 : 0);
}

int collate(void*, int na, const void* a, int nb, const void* b)
{
    return compare(std::string_view(static_cast<const char*>(a), size_t(na)),
                   std::string_view(static_cast<const char*>(b), size_t(nb)));
}

} // namespace

bool like(std::string_view pattern, std::string_view text, char32_t escape)
{
    Pattern p;
    p.text = std::string(pattern);
    p.escape = escape;
    parsePattern(p);
    return matchText(p, text);
}

int registerOn(sqlite3* db)
{
    int rc = sqlite3_create_collation_v2(db, "GREEK_NOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // Deterministic lets SQLite reuse a result for the same arguments and use the function in
    // indexes; innocuous lets views and triggers call it whatever the trusted-schema setting.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // The form with ESCAPE is a separate function to SQLite, so both argument counts are
    // registered to behave alike.
    return sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
}

} // namespace kiostra::greek
