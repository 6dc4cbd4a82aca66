#pragma once
// Read-only access to Windows-style INI files (zentara.ini): Windows-1253 text, sections and
// keys without case, the value cut to 254 characters and trimmed, the default when absent.
#include <filesystem>
#include <string>
#include <string_view>

namespace kiostra {

// Returns UTF-8.
std::string readIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue);

// The caption override of a window: key `key` of section `section` of zentara.ini in the
// program folder, or the built-in default.
std::string iniCaption(std::string_view section, std::string_view key, std::string_view defaultValue);

} // namespace kiostra
