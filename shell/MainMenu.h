#pragma once
// The main window's menu tree as data, and the rights that decide who sees which entry.
// The window builds its menus from this table, and every handler asks the same functions
// again before it acts, so a hidden entry cannot be reached by its shortcut either.
#include "database/UserDatabase.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiostra::shell {

enum class MenuAction {
    None,     // the click does nothing
    Modal,    // the window is shown modally and deleted when it closes
    Modeless, // one copy, shown and left to itself
    Criteria, // any earlier copy is deleted, then a fresh one is shown modeless
    Sales,    // the retail settings check, then the sales window modeless
    Command,  // a procedure of the main window or a registered action
};

struct MenuGroupDef {
    const char* id; // "kinh"
    const char* caption;
};

struct MenuItemDef {
    const char* id;    // "kin(20)"
    const char* group; // "kinh"
    const char* caption;
    const char* shortcut; // "Ctrl+P" or ""
    bool deliveredHidden; // hidden and disabled in the delivered configuration
    MenuAction action;
    const char* target; // window or action name in the window registry
};

const std::vector<MenuGroupDef>& menuGroups();
const std::vector<MenuItemDef>& menuItems();
const MenuItemDef* findMenuItem(std::string_view id);

// "kin(20)" -> "kin_20": the object name tests find a control by.
std::string objectNameOf(std::string_view id);

// The user "1" sees only the sales entry.
bool isSalesOnlyUser(std::string_view userName);

// What the rights step leaves of each menu and entry for the logged-in user.
bool rightsShowGroup(std::string_view group, std::string_view userName, const UserRights& r);
bool rightsEnableGroup(std::string_view group, std::string_view userName, const UserRights& r);
bool rightsShowItem(std::string_view id, std::string_view userName, const UserRights& r);

} // namespace kiostra::shell
