#pragma once
// Character-aware text helpers for list entries and boxes (texts are UTF-8 inside).
#include <string>
#include <string_view>

namespace kiostra::masters {

std::string trimmed(std::string_view text);               // blanks removed at both ends
bool isBlank(std::string_view text);                      // empty after trimming
std::string leftChars(std::string_view text, int n);      // VB Left$: the first n characters
int charCount(std::string_view text);
// VB Space(n - Len(text)) & text: blanks on the left up to n characters; longer text is kept.
std::string padLeft(std::string_view text, int n);
std::string padRight(std::string_view text, int n);

} // namespace kiostra::masters
