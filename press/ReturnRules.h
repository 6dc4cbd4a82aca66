#pragma once
// The checks of a return line, on the texts of the returns window's entry boxes.
#include <string>

namespace kiostra {
class Messages;
}

namespace kiostra::press {

struct ReturnEntry {
    std::string itemTag; // id of the chosen press item, "" when none
    std::string code, title, issueCode, description, price, stock, quantity;
};

// The checks in order; the first that fails shows its message and gives false. An empty stock
// text becomes "0" first. A quantity or stock that is not a number throws regional::VbError.
bool ValidateReturnLine(ReturnEntry& entry, Messages& messages);

} // namespace kiostra::press
