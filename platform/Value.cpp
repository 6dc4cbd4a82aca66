/*
 * Turns a stored field into an integer, a real, text or a truth value. Each conversion tries the
 * kinds that the variant can hold and falls through to zero, empty or false for null. Text is read
 * through trim and parseNumber, which take the whole text or nothing, so "12 kg" reads as 0 and
 * not as 12.
 */
#include "platform/Value.h"
#include "platform/Regional.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace kiostra {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Numeric text in the engine's own form ('.' decimals); nullopt when not a number.
std::optional<double> parseNumber(std::string_view text)
{
    std::string_view s = trim(text);
    // from_chars accepts a leading minus but no plus, so the plus is taken off first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // Both tests are needed: the first refuses text that does not start with a number or is out of
    // range, the second refuses anything left over, as in "1,5".
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return d;
}

int64_t roundToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    // 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d); // the default mode rounds half to even
    // The limit is 2^63 as a double, the first value too large for int64_t. Casting such a value
    // is undefined, so both ends are clamped before the cast.
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// Folds A to Z only; other bytes, such as those of Greek letters, must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

int64_t Value::toInt64() const
{
    if (auto i = std::get_if<int64_t>(&v_))
        return *i;
    if (auto d = std::get_if<double>(&v_))
        return roundToInt64(*d);
    if (auto s = std::get_if<std::string>(&v_)) {
        const std::string_view t = trim(*s);
        int64_t i = 0;
        // Whole numbers are parsed as integers first, because a double would turn 9007199254740993
        // into 9007199254740992. "2.5" stops at the point and goes on to parseNumber, which leads
        // to 2.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty())
            return i;
        if (auto d = parseNumber(*s))
            return roundToInt64(*d);
        return 0;
    }
    return 0;
}

double Value::toDouble() const
{
    if (auto i = std::get_if<int64_t>(&v_))
        return double(*i);
    if (auto d = std::get_if<double>(&v_))
        return *d;
    if (auto s = std::get_if<std::string>(&v_))
        return parseNumber(*s).value_or(0.0);
    return 0.0;
}

std::string Value::toText() const
{
    if (auto i = std::get_if<int64_t>(&v_))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v_)) {
        if (!std::isfinite(*d))
            return std::isnan(*d) ? "NaN" : (*d > 0 ? "Infinity" : "-Infinity");
        // 15 significant digits hide the binary noise of sums (0.1 + 0.2 → "0.3").
        std::string out = regional::generalText(*d, 15);
        if (out.find('e') != std::string::npos) {
            char buf[400];
            // An exponent form is written again in plain digits, with as many as it takes to read
            // the same double back; the 15-digit limit does not apply here.
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d, std::chars_format::fixed);
            out = ec == std::errc() ? std::string(buf, p) : regional::plainText(*d);
        }
        if (out == "-0")
            out = "0";
        return out;
    }
    if (auto s = std::get_if<std::string>(&v_))
        return *s;
    return {};
}

bool Value::toBool() const
{
    if (auto i = std::get_if<int64_t>(&v_))
        return *i != 0;
    if (auto d = std::get_if<double>(&v_))
        return *d != 0.0;
    if (auto s = std::get_if<std::string>(&v_)) {
        const std::string_view t = trim(*s);
        if (equalsNoCase(t, "true"))
            return true;
        if (equalsNoCase(t, "false"))
            return false;
        // Text that is neither word counts by its number: "-1" is true, "0.0" is false, and "yes"
        // is false as no number.
        if (auto d = parseNumber(t))
            return *d != 0.0;
        return false;
    }
    return false;
}

} // namespace kiostra
