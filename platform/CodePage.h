#pragma once
// Code pages: the system's text is UTF-8 inside; Windows-1253 at the edges (INI file, the
// cipher, checksums) and the OEM code page 737 for text sent to a cash register.
// A character the target page cannot hold becomes '?'; a byte that Windows-1253 leaves
// undefined decodes to U+FFFD. Malformed UTF-8 counts as one '?' per bad byte.
#include <string>
#include <string_view>

namespace kiostra::codepage {

std::string utf8To1253(std::string_view utf8);
std::string cp1253ToUtf8(std::string_view bytes);
std::string utf8To737(std::string_view utf8); // CharToOem of the Greek system
std::string cp737ToUtf8(std::string_view bytes);
std::string cp1253To737(std::string_view bytes);

} // namespace kiostra::codepage
