#pragma once
// Text helpers shared by every layer: trimming, characters counted by code point (texts are
// UTF-8 inside), padding to a column, and the QString conversions.
#include <QString>

#include <string>
#include <string_view>

namespace kiostra {

inline constexpr std::string_view kBlanks = " ";
inline constexpr std::string_view kBlanksAndTabs = " \t";
inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";

// The text without the given characters at either end; blanks only by default, as VB's Trim
// (tabs and line breaks stay).
std::string_view trimView(std::string_view text, std::string_view chars = kBlanks);
std::string trimmed(std::string_view text, std::string_view chars = kBlanks);
bool isBlank(std::string_view text); // empty or blanks only

int charCount(std::string_view text);
std::string leftChars(std::string_view text, int n);  // VB Left$: the first n characters
std::string rightChars(std::string_view text, int n); // VB Right$: the last n characters
// Blanks on the left (padLeft) or right (padRight) up to n characters; longer text is kept.
std::string padLeft(std::string_view text, int n);
std::string padRight(std::string_view text, int n);
// Exactly n characters: cut to the first n, then padded (fitRight: blanks after the text,
// fitLeft: blanks in front of it), as a fixed-width column.
std::string fitRight(std::string_view text, int n);
std::string fitLeft(std::string_view text, int n);

inline QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string str(const QString& text)
{
    return text.toStdString();
}

} // namespace kiostra
