#pragma once
// The registry stand-in: string values grouped by application and section, one INI file per
// application in the settings folder. Application, section and value names compare without
// case; names keep leading blanks (" MeTesseraDekadika" is not "MeTesseraDekadika").
#include <string>
#include <string_view>

namespace kiostra::settings {

std::string get(std::string_view app, std::string_view section, std::string_view key,
                std::string_view defaultValue = {});
bool exists(std::string_view app, std::string_view section, std::string_view key);
void save(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
void remove(std::string_view app, std::string_view section, std::string_view key);
void deleteApplication(std::string_view app); // the whole application with all its sections

} // namespace kiostra::settings
