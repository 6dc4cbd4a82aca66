#pragma once
// The product's sources, for the tests that hold every one of them to a rule (no file opened
// outside the engine, no conversion through the process locale, no process-wide value that a
// test could leave behind).
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kiostra::test {

// The folders the programs are built from.
inline constexpr std::array kProductFolders{"platform", "common",       "database",   "widgets", "shell",
                                            "masters",  "fiscal",       "items",      "sales",   "reports",
                                            "press",    "salesreports", "newcompany", "app"};

// Calls `each` for every line of every .cpp and .h file below those folders of `root`, with
// the file's name relative to `root` ("sales/SalesWindow.cpp") and the line's number from 1.
// Returns the folders it did not find.
std::vector<std::string> EachProductSourceLine(
    const std::filesystem::path& root,
    const std::function<void(const std::string& file, int number, const std::string& line)>& each);

} // namespace kiostra::test
