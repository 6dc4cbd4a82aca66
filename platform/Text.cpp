/*
 * Trims, counts, cuts and pads UTF-8 text by code point instead of by byte. The cutting helpers
 * step over continuation bytes, so a cut in well-formed text does not split a character. The
 * padding helpers measure with charCount, and the fit helpers cut first and pad afterwards.
 */
#include "platform/Text.h"

namespace kiostra {

namespace {

// A byte 10xxxxxx continues a character.
bool continues(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// The result points into the caller's text and must not outlive it; trimmed makes the copy.
std::string_view trimView(std::string_view text, std::string_view chars)
{
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string trimmed(std::string_view text, std::string_view chars)
{
    return std::string(trimView(text, chars));
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

int charCount(std::string_view text)
{
    int n = 0;
    for (char c : text)
        n += !continues(c);
    return n;
}

std::string leftChars(std::string_view text, int n)
{
    size_t i = 0;
    for (int chars = 0; i < text.size() && chars < n; ++chars) {
        ++i;
        while (i < text.size() && continues(text[i]))
            ++i;
    }
    return std::string(text.substr(0, i));
}

std::string rightChars(std::string_view text, int n)
{
    size_t i = text.size();
    for (int chars = 0; i > 0 && chars < n; ++chars) {
        --i;
        while (i > 0 && continues(text[i]))
            --i;
    }
    return std::string(text.substr(i));
}

std::string padLeft(std::string_view text, int n)
{
    const int len = charCount(text);
    return std::string(size_t(len < n ? n - len : 0), ' ') + std::string(text);
}

std::string padRight(std::string_view text, int n)
{
    const int len = charCount(text);
    return std::string(text) + std::string(size_t(len < n ? n - len : 0), ' ');
}

std::string fitRight(std::string_view text, int n)
{
    return padRight(leftChars(text, n), n);
}

// Cuts at the end as fitRight does, so a long text keeps its first characters: "12345" at 3 gives
// "123".
std::string fitLeft(std::string_view text, int n)
{
    return padLeft(leftChars(text, n), n);
}

} // namespace kiostra
