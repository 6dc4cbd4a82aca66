#pragma once
// The store-details window switches the main window's menu groups on and off. The main window
// installs a setter; without one (tests, no main window) the calls only update the record kept
// here, which tests read back.
#include <functional>

namespace kiostra::masters {

enum class MenuGroup { Kinh, Pela, Para, Ektypo };

using MenuGroupSetter = std::function<void(MenuGroup, bool)>;

void setMenuGroupSetter(MenuGroupSetter setter); // empty restores the record-only default
void setMenuGroupEnabled(MenuGroup group, bool enabled);
// The last state given to a group through setMenuGroupEnabled (true until first set).
bool menuGroupEnabled(MenuGroup group);
void resetMenuGroupRecord();

} // namespace kiostra::masters
