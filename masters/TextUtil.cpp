#include "masters/TextUtil.h"

#include <QString>

namespace kiostra::masters {

namespace {
QString q(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }
std::string s(const QString& t) { return t.toUtf8().toStdString(); }
}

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

std::string leftChars(std::string_view text, int n) { return s(q(text).left(n < 0 ? 0 : n)); }

int charCount(std::string_view text) { return int(q(text).size()); }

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
