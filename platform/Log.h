#pragma once
// Logging of what a handler deliberately swallows, so that it still leaves a trace.
#include <string_view>

namespace kiostra {

// Called inside a catch block: logs `where` and the text of the exception being handled.
void logCaught(std::string_view where) noexcept;

} // namespace kiostra
