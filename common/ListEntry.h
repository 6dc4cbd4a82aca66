#pragma once
#include <cstdint>
#include <string>

namespace kiostra {

// One entry of a list box: the display text and the row id it stands for.
struct ListEntry {
    std::string text;
    int64_t id = 0;
    bool operator==(const ListEntry&) const = default;
};

} // namespace kiostra
