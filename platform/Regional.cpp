/*
 * Converts numbers, dates and times between C++ values and text. Display text is Greek (dots group
 * thousands, a comma starts the decimals, day comes before month), while database text is year
 * first with a 24-hour time. Number display runs through roundedText, whose dot-decimal result
 * format splits, pads and groups; number input runs through parseNumber, on which isNumeric and
 * the text forms of cInt, cLng and cDbl rest. Parsers answer nullopt for text they refuse, the
 * VB-style conversions throw VbError (6 overflow, 13 type mismatch), and invalid Qt dates or times
 * become empty text. The functions share no mutable state, so they can be called in any order.
 */
#include "platform/Regional.h"
#include "platform/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

// Everything here is written by hand or over <charconv> rather than through the C or Qt
// locale: the conventions are Greek whatever the machine says, and printf/strtod follow the
// process locale.

namespace kiostra::regional {
namespace {

constexpr const char* kOverflowText = "Υπερχείλιση";
constexpr const char* kMismatchText = "Ασυμφωνία τύπων";

// A plain range test instead of std::isdigit, which depends on the C locale and is undefined for
// negative char values such as the bytes of Greek UTF-8 text may be.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s)
{
    // Empty text is not a number here; the date and time parsers rely on this to refuse a missing
    // part, as in "1//2024".
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// Expects text already checked by allDigits. A value too large for int leaves v at 0, so callers
// must limit the length themselves.
int toInt(std::string_view digits)
{
    int v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return v;
}

// Keeps empty parts and always returns at least one, so "1//2" gives "1", "" and "2". The parts
// are views into s and stay valid only as long as its text does.
std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string twoDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string fourDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

// Splits "-123.450" into sign, integer digits and fraction digits.
struct Parts {
    bool negative;
    std::string integer;
    std::string fraction;
};

Parts splitRounded(const std::string& text)
{
    Parts p{false, {}, {}};
    std::string_view s = text;
    if (!s.empty() && s.front() == '-') {
        p.negative = true;
        s.remove_prefix(1);
    }
    size_t dot = s.find('.');
    // Without a dot, substr(0, npos) takes the whole text and the fraction stays empty.
    p.integer = std::string(s.substr(0, dot));
    if (dot != std::string_view::npos)
        p.fraction = std::string(s.substr(dot + 1));
    return p;
}

} // namespace

// Rounds on decimal digits rather than on the binary value, and returns an optional minus, the
// integer digits and exactly the requested decimals after a dot. 2.675 is stored slightly below
// that value, but its 15-digit text is 2.67500000000000, so two decimals give "2.68".
std::string roundedText(double value, int decimals)
{
    if (!std::isfinite(value))
        throw VbError(6, kOverflowText);
    if (decimals < 0)
        decimals = 0;
    const bool negative = value < 0;

    // 15 significant digits, as VB turns a Double into decimal text.
    char buf[64];
    // The sign is removed first and handled at the end; precision 14 means one digit before the
    // point and 14 after it.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string_view sci(buf, size_t(res.ptr - buf));
    size_t e = sci.find('e');
    std::string digits = "0"; // a guard digit for the carry
    for (char c : sci.substr(0, e))
        if (isDigit(c))
            digits += c;
    std::string_view exponentText = sci.substr(e + 1);
    // std::from_chars accepts a minus but not a plus, and to_chars writes exponents such as
    // "e+02".
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // For 123.45 the digits start "012345" and the exponent is 2, so point is 4 and covers "0123";
    // with two decimals keep is 6 and covers "012345".
    int point = exponent + 2;    // digits before the decimal point, guard included
    int keep = point + decimals; // digits that survive the rounding

    std::string kept;
    if (keep > 0) {
        // Pads with zeros so that the digit deciding the rounding, at index keep, exists even when
        // more decimals are asked for than the 15 digits supply.
        if (int(digits.size()) < keep + 1)
            digits.append(size_t(keep + 1 - int(digits.size())), '0');
        kept = digits.substr(0, size_t(keep));
        if (digits[size_t(keep)] >= '5') { // half away from zero: the sign is kept apart
            // Carries through trailing nines into the guard digit: 9.99 to one decimal has "099"
            // kept, which becomes "100" and reads as 10.0. Without the guard the number could not
            // grow by a digit.
            int i = keep - 1;
            while (i >= 0 && kept[size_t(i)] == '9')
                kept[size_t(i--)] = '0';
            if (i >= 0)
                ++kept[size_t(i)];
        }
    }

    std::string integer, fraction;
    // The first significant digit lies at least one place beyond the rounding digit, so the result
    // is zero whatever the digits are.
    if (keep <= 0) {
        integer = "0";
        fraction.assign(size_t(decimals), '0');
    } else if (point > 0) {
        integer = kept.substr(0, size_t(point));
        fraction = kept.substr(size_t(point));
    } else {
        // The value is below 0.1, so zeros must fill the gap after the point: 0.005 to two
        // decimals has point -1 and kept "1" after rounding, giving fraction "01".
        integer = "0";
        fraction = std::string(size_t(-point), '0') + kept;
    }
    // Drops the guard zero and any other leading zeros, keeping a single "0" when nothing else is
    // left.
    size_t nz = integer.find_first_not_of('0');
    integer = nz == std::string::npos ? "0" : integer.substr(nz);

    // A negative value that rounds to zero loses its sign, so -0.001 to two decimals gives "0.00".
    bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += integer;
    if (decimals > 0)
        out += "." + fraction;
    return out;
}

// Applies a VB-style pattern, written with a dot for decimals and a comma for grouping, and swaps
// the two marks in the output: 1234.5 with "#,##0.00" gives "1.234,50". Throws VbError 6 for
// infinity or NaN, through roundedText.
std::string format(double value, std::string_view pattern)
{
    // Only the first section of a "positive;negative;zero" pattern is used.
    pattern = pattern.substr(0, pattern.find(';'));
    auto isPlaceholder = [](char c) { return c == '0' || c == '#' || c == ',' || c == '.'; };
    // The body runs from the first to the last placeholder; the text on either side is copied
    // unchanged.
    size_t first = 0;
    while (first < pattern.size() && !isPlaceholder(pattern[first]))
        ++first;
    size_t last = pattern.size();
    while (last > first && !isPlaceholder(pattern[last - 1]))
        --last;
    std::string_view prefix = pattern.substr(0, first);
    std::string_view suffix = pattern.substr(last);
    std::string_view body = pattern.substr(first, last - first);

    size_t dot = body.find('.');
    std::string_view intPattern = body.substr(0, dot);
    std::string_view fracPattern = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    int minInteger = 0;
    bool grouping = false;
    for (char c : intPattern) {
        if (c == '0')
            ++minInteger;
        if (c == ',')
            grouping = true;
    }
    int maxDecimals = 0, minDecimals = 0;
    for (char c : fracPattern) {
        if (c == '0' || c == '#')
            ++maxDecimals;
        // The last '0' fixes how many decimals must be shown: "0.0#" has a minimum of 1 and a
        // maximum of 2.
        if (c == '0')
            minDecimals = maxDecimals;
    }

    Parts p = splitRounded(roundedText(value, maxDecimals));
    // Rounding uses the maximum number of decimals, then optional trailing zeros are removed down
    // to the minimum.
    while (int(p.fraction.size()) > minDecimals && p.fraction.back() == '0')
        p.fraction.pop_back();
    // A pattern with no '0' before the point hides a zero integer part, so 0.5 with "#.00" gives
    // ",50".
    if (p.integer == "0" && minInteger == 0)
        p.integer.clear();
    if (int(p.integer.size()) < minInteger)
        p.integer.insert(0, size_t(minInteger) - p.integer.size(), '0');

    std::string integer;
    if (grouping) {
        const size_t n = p.integer.size();
        for (size_t i = 0; i < n; ++i) {
            // A dot goes in wherever a multiple of three digits remains: in "1234567" that is
            // before indexes 1 and 4.
            if (i > 0 && (n - i) % 3 == 0)
                integer += '.';
            integer += p.integer[i];
        }
    } else {
        integer = p.integer;
    }

    std::string out(prefix);
    if (p.negative)
        out += '-';
    out += integer;
    // The comma stays even if all optional decimals were dropped: 5 with "0.##" gives "5,".
    if (dot != std::string_view::npos && (!p.fraction.empty() || maxDecimals > 0))
        out += ',' + p.fraction;
    out += suffix;
    return out;
}

// Goes through the decimal text so that a calculated value agrees with what format shows at the
// same number of decimals.
double rounded(double value, int decimals)
{
    const std::string text = roundedText(value, decimals);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v + 0.0; // no negative zero
}

// Reads dot-decimal text, exponent included, with no Greek conventions. The whole trimmed text
// must be consumed, so "12x" is refused.
std::optional<double> parsePlain(std::string_view text)
{
    std::string_view s = trimView(text, kBlanksAndTabs);
    // std::from_chars does not accept a leading plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

namespace {
std::string charsText(double value, std::chars_format fmt, std::optional<int> precision)
{
    char buf[512];
    auto res = precision ? std::to_chars(buf, buf + sizeof buf, value, fmt, *precision)
                         : std::to_chars(buf, buf + sizeof buf, value, fmt);
    if (res.ec != std::errc())
        return value < 0 ? "-inf" : "inf"; // only a fixed text of a huge value overflows the buffer
    return std::string(buf, res.ptr);
}
} // namespace

// With no precision given, to_chars writes the shortest text that reads back as the same double.
std::string plainText(double value)
{
    return charsText(value, std::chars_format::general, std::nullopt);
}

// Rounds the exact binary value, unlike roundedText: 2.675 to two decimals gives "2.67" here.
std::string fixedText(double value, int decimals)
{
    return charsText(value, std::chars_format::fixed, std::max(0, decimals));
}

std::string generalText(double value, int significantDigits)
{
    return charsText(value, std::chars_format::general, std::max(1, significantDigits));
}

// Reads Greek number text by rebuilding it in dot-decimal form: "1.234,5" becomes "1234.5". Either
// side of the comma may be empty, but not both, so ",5" is 0.5 and "5," is 5.
std::optional<double> parseNumber(std::string_view text)
{
    std::string_view s = trimView(text, kBlanksAndTabs);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    size_t comma = s.find(',');
    std::string_view intPart = s.substr(0, comma);
    std::string_view fracPart = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
    if (intPart.empty() && fracPart.empty())
        return std::nullopt;
    // A second comma or a dot after the comma ends up in the fraction and is refused here.
    if (!fracPart.empty() && !allDigits(fracPart))
        return std::nullopt;

    // Thousands dots must group properly: "1.234" is a thousand and more, "1.5" is refused
    // rather than read as fifteen.
    std::string integer;
    if (!intPart.empty()) {
        auto groups = split(intPart, '.');
        for (size_t i = 0; i < groups.size(); ++i) {
            if (!allDigits(groups[i]))
                return std::nullopt;
            // With more than one group, the first holds one to three digits and the others exactly
            // three; a single group may have any length.
            if (groups.size() > 1 && (i == 0 ? groups[i].size() > 3 : groups[i].size() != 3))
                return std::nullopt;
            integer += groups[i];
        }
    }
    std::string plain = (integer.empty() ? "0" : integer) + "." + (fracPart.empty() ? "0" : std::string(fracPart));
    double v = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

bool isNumeric(std::string_view text)
{
    return parseNumber(text).has_value();
}

namespace {
template <typename T> T roundToType(double v)
{
    // Must come before the range test, because comparisons with NaN are false and it would pass
    // through to the cast.
    if (!std::isfinite(v))
        throw VbError(6, kOverflowText);
    double r = std::nearbyint(v); // the default rounding mode: half to even, as CInt/CLng
    // The range is tested after rounding: for int16_t 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and throws.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        throw VbError(6, kOverflowText);
    return T(r);
}

double numberOrMismatch(std::string_view text)
{
    auto v = parseNumber(text);
    if (!v)
        throw VbError(13, kMismatchText);
    return *v;
}
} // namespace

int16_t cInt(double v)
{
    return roundToType<int16_t>(v);
}
int32_t cLng(double v)
{
    return roundToType<int32_t>(v);
}
// Unreadable text throws 13, and a readable number outside the target range throws 6; cLng on text
// works the same way.
int16_t cInt(std::string_view text)
{
    return cInt(numberOrMismatch(text));
}
int32_t cLng(std::string_view text)
{
    return cLng(numberOrMismatch(text));
}
double cDbl(std::string_view text)
{
    return numberOrMismatch(text);
}

std::optional<QDate> parseDate(std::string_view text)
{
    std::string_view s = trimView(text, kBlanksAndTabs);
    // The first character that is not a digit sets the separator for the whole date, so mixed ones
    // like "1/2-2024" fail the part count or the digit check.
    size_t sepPos = s.find_first_not_of("0123456789");
    if (sepPos == std::string_view::npos)
        return std::nullopt;
    char sep = s[sepPos];
    if (sep != '/' && sep != '-' && sep != '.')
        return std::nullopt;
    auto parts = split(s, sep);
    if (parts.size() != 3)
        return std::nullopt;
    for (auto p : parts)
        if (!allDigits(p))
            return std::nullopt;
    if (parts[0].size() > 2 || parts[1].size() > 2)
        return std::nullopt;
    // An over-long year may not fit an int, but the length switch below then refuses it.
    int year = toInt(parts[2]);
    switch (parts[2].size()) {
    case 1:
    // Two-digit years pivot at 30: 29 means 2029 and 30 means 1930.
    case 2: year += year < 30 ? 2000 : 1900; break;
    case 4: break;
    default: return std::nullopt;
    }
    // Text order is day, month, year, while QDate takes year, month, day. Its validity check
    // refuses dates such as 31/2.
    QDate d(year, toInt(parts[1]), toInt(parts[0]));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool isDate(std::string_view text)
{
    return parseDate(text).has_value();
}

std::optional<QTime> parseTime(std::string_view text)
{
    auto parts = split(trimView(text, kBlanksAndTabs), ':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    for (auto p : parts)
        if (!allDigits(p) || p.size() > 2)
            return std::nullopt;
    // Seconds are optional and default to 0; single digits are accepted, so "9:5" is 09:05.
    QTime t(toInt(parts[0]), toInt(parts[1]), parts.size() == 3 ? toInt(parts[2]) : 0);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::string formatDate(const QDate& d)
{
    if (!d.isValid())
        return {};
    return twoDigits(d.day()) + "/" + twoDigits(d.month()) + "/" + fourDigits(d.year());
}

std::string formatTime(const QTime& t)
{
    if (!t.isValid())
        return {};
    return twoDigits(t.hour()) + ":" + twoDigits(t.minute());
}

namespace {
// Fixed-width and year first, so for four-digit years the text sorts in date order; fromDbText
// relies on these positions. Callers check validity beforehand.
std::string dbDate(const QDate& d)
{
    return fourDigits(d.year()) + "-" + twoDigits(d.month()) + "-" + twoDigits(d.day());
}
std::string dbTime(const QTime& t)
{
    return twoDigits(t.hour()) + ":" + twoDigits(t.minute()) + ":" + twoDigits(t.second());
}
} // namespace

std::string toDbText(const QDate& d)
{
    if (!d.isValid())
        return {};
    return dbDate(d) + " 00:00:00";
}

std::string toDbText(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    return dbDate(dt.date()) + " " + dbTime(dt.time());
}

std::string toDbText(const QTime& t)
{
    if (!t.isValid())
        return {};
    // A time alone is stored on 30 December 1899, day zero of VB's Date type.
    return "1899-12-30 " + dbTime(t);
}

std::optional<QDateTime> fromDbText(std::string_view text)
{
    std::string_view s = trimView(text, kBlanksAndTabs);
    // The length test comes first so that the indexing of positions 4 and 7 stays within the text.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    std::string_view y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
    if (!allDigits(y) || !allDigits(m) || !allDigits(d))
        return std::nullopt;
    QDate date(toInt(y), toInt(m), toInt(d));
    if (!date.isValid())
        return std::nullopt;
    // A text with a date alone means midnight.
    QTime time(0, 0, 0);
    if (s.size() > 10) {
        if (s[10] != ' ' && s[10] != 'T')
            return std::nullopt;
        std::string_view rest = s.substr(11);
        auto parts = split(rest, ':');
        if (parts.size() < 2 || parts.size() > 3)
            return std::nullopt;
        // Stricter than parseTime: each part needs exactly two digits, so "9:05" or fractional
        // seconds make the whole text unreadable.
        for (auto p : parts)
            if (p.size() != 2 || !allDigits(p))
                return std::nullopt;
        time = QTime(toInt(parts[0]), toInt(parts[1]), parts.size() == 3 ? toInt(parts[2]) : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace kiostra::regional
