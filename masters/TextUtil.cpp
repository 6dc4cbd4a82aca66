#include "masters/TextUtil.h"

namespace kiostra::masters {

std::string trimmed(std::string_view text)
{
    // Only blanks, as VB Trim does; tabs and line breaks stay.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

bool isBlank(std::string_view text) { return trimmed(text).empty(); }

// Characters are counted on the UTF-8 text itself: a byte 10xxxxxx continues a character.
std::string leftChars(std::string_view text, int n)
{
    size_t i = 0;
    for (int chars = 0; i < text.size() && chars < n; ++chars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return std::string(text.substr(0, i));
}

int charCount(std::string_view text)
{
    int n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string padLeft(std::string_view text, int n)
{
    int len = charCount(text);
    return std::string(size_t(len < n ? n - len : 0), ' ') + std::string(text);
}

std::string padRight(std::string_view text, int n)
{
    int len = charCount(text);
    return std::string(text) + std::string(size_t(len < n ? n - len : 0), ' ');
}

} // namespace kiostra::masters
