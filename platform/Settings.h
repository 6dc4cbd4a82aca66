#pragma once
// The registry stand-in: string values grouped by application and section, one INI file per
// application in the settings folder. Application, section and value names compare without
// case; names keep leading blanks (" MeTesseraDekadika" is not "MeTesseraDekadika").
#include <functional>
#include <string>
#include <string_view>

namespace kiostra::settings {

std::string get(std::string_view app, std::string_view section, std::string_view key,
                std::string_view defaultValue = {});
bool exists(std::string_view app, std::string_view section, std::string_view key);
// The three writers return false when the change could not be written to the file.
bool save(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
bool remove(std::string_view app, std::string_view section, std::string_view key);
bool deleteApplication(std::string_view app); // the whole application with all its sections

// Called with the file's path when a change cannot be written to it (a full disk, a folder in
// its place), once until a write to that file succeeds again; the program tells the user.
using WriteFailureHandler = std::function<void(const std::string& file)>;
void setWriteFailureHandler(WriteFailureHandler handler);

} // namespace kiostra::settings
