/*
 * Turns the colours and margins that reports pass as numbers or text into checked values. Shade
 * and Measure keep the text as given beside the parsed value, so unreadable input can still be
 * shown but has no effect. The margin setters pass through applyMeasure, which changes a stored
 * margin only for a usable measure.
 */
#include "reports/PreviewControl.h"

#include "platform/Text.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace kiostra {

Shade::Shade(std::string_view text) : given_(true), text_(text)
{
    std::string_view t = trimView(text, kWhitespace);
    long long v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be a number: "12a" leaves value_ empty, so colour() gives
    // nothing while text() still returns "12a".
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty())
        value_ = v;
}

std::optional<int32_t> Shade::colour() const
{
    // 0 means no shade, so black cannot be used as one; the largest colour taken is 16777215,
    // white.
    if (!value_ || *value_ <= 0 || *value_ > 0xFFFFFF)
        return std::nullopt;
    return int32_t(*value_);
}

std::string Shade::text() const
{
    if (!given_)
        return {};
    if (!text_.empty())
        return text_;
    return value_ ? std::to_string(*value_) : std::string();
}

std::optional<double> parseMeasure(std::string_view text)
{
    std::string t(trimView(text, kWhitespace));
    // A decimal comma is read as a point: "1,5cm" becomes 1.5 and then 1.5 * 1440 / 2.54, about
    // 850.4 twips.
    for (char& c : t)
        if (c == ',')
            c = '.';
    const char* begin = t.data();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over.
    if (!t.empty() && t.front() == '+')
        ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v);
    if (ec != std::errc())
        return std::nullopt;
    // What from_chars left unread is the unit, with or without a space before it; an unknown unit
    // makes the whole text unreadable.
    std::string unit(trimView(std::string_view(end, size_t(t.data() + t.size() - end)), kWhitespace));
    for (char& c : unit)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (unit.empty() || unit == "tw" || unit == "twip" || unit == "twips")
        return v;
    if (unit == "cm")
        return v * 1440.0 / 2.54;
    if (unit == "mm")
        return v * 144.0 / 2.54;
    if (unit == "in" || unit == "\"")
        return v * 1440.0;
    if (unit == "pt")
        return v * 20.0;
    return std::nullopt;
}

Measure::Measure(std::string_view text) : given_(true), twips_(parseMeasure(text)), text_(text) {}

// A negative measure is ignored as well; 0 is accepted.
void PreviewControl::applyMeasure(double& target, const Measure& m)
{
    // An unreadable margin text leaves the margin as it was.
    if (m.given() && m.twips() && *m.twips() >= 0)
        target = *m.twips();
}

void PreviewControl::PageMargins(Measure left, Measure top, Measure right, Measure bottom)
{
    // Going through the virtual setters lets an implementation that overrides one of them see this
    // call too.
    MarginLeft(left);
    MarginTop(top);
    MarginRight(right);
    MarginBottom(bottom);
}

void PreviewControl::MarginLeft(Measure m)
{
    applyMeasure(marginLeft_, m);
}
void PreviewControl::MarginTop(Measure m)
{
    applyMeasure(marginTop_, m);
}
void PreviewControl::MarginRight(Measure m)
{
    applyMeasure(marginRight_, m);
}
void PreviewControl::MarginBottom(Measure m)
{
    applyMeasure(marginBottom_, m);
}

} // namespace kiostra
