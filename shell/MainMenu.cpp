/*
 * Keeps the menu tree in two constant tables and works out from a user name and a set of rights
 * which groups and entries that user gets. Entries point to their group by its id, and an entry
 * can be shown only if its group is. The user name is looked at before the rights, so the rights
 * cannot widen what the sales-only user sees. Conditions outside the rights, such as an entry
 * delivered hidden or a store not yet open, are added by MainWindow.
 */
#include "shell/MainMenu.h"

#include <algorithm>

namespace kiostra::shell {

// The order here is the order on the menu bar. "abt" must stay without entries: the window makes
// it a plain action and keeps no menu for it, so looking up its menu for an entry would throw.
const std::vector<MenuGroupDef>& menuGroups()
{
    static const std::vector<MenuGroupDef> groups{
        {"kinh", "Κινήσεις"}, {"pela", "Πελάτες"}, {"para", "Παραστατικά"},         {"ektypo", "Εκτυπώσεις"},
        {"abt", "About"},     {"st", "Στοιχεία"},  {"kat", "Επιλογή καταστήματος"}, {"ex", "Exit"},
    };
    return groups;
}

// The ids must be unique, since the window keys its actions by them, and each group must be one
// that has a menu. Some ids and targets are also compared as literals in the rights checks below
// and in MainWindow, so a renamed one must be changed there as well.
const std::vector<MenuItemDef>& menuItems()
{
    using A = MenuAction;
    static const std::vector<MenuItemDef> items{
        {"kin(20)", "kinh", "Πωλήσεις", "Ctrl+P", false, A::Sales, "Timologhsh"},
        {"kin(30)", "kinh", "Παραλαβή εντύπων", "Ctrl+A", true, A::Modeless, "Paralabh"},
        {"kin(40)", "kinh", "Επιστροφή εντύπων", "Ctrl+Z", true, A::Modeless, "Apostolh"},
        {"kin(50)", "kinh", "Κατάλογος ειδών", "Ctrl+U", false, A::Modeless, "Eidh"},
        {"kin(60)", "kinh", "Ελάχιστες ποσότητες", "Ctrl+L", false, A::Modal, "Posothta_main"},
        {"kin(70)", "kinh", "Λίστα εντύπων", "Ctrl+F", true, A::Modal, "Entypo"},
        {"kin(80)", "kinh", "Μεταβολή στοιχείων είδους", "", false, A::Modal, "MetabolhKvdikvn"},
        {"kin(85)", "kinh", "Μεταβολή στοιχείων παραστατικού προμηθευτή", "", false, A::Modal,
         "MetabolhStoixeivnParastatikoyPromhueyth"},
        {"kin(90)", "kinh", "Διόρθωση διπλότυπου - ποσότητες", "", false, A::Modal, "DioruoshDiplotypoy"},
        {"kin(100)", "kinh", "Διαγραφή περασμένων εντύπων", "", true, A::Command, "DeleteReturnedPressItems"},
        {"kin(110)", "kinh", "Ανακατασκευή Αγορες-πωλήσεις = αποθήκη", "", false, A::Command, "StockRebuild"},
        {"pel(10)", "pela", "Πελατολόγιο", "", false, A::Modal, "Pelatologio"},
        {"pel(12)", "pela", "Χρεοπίστωση προμηθευτών", "", true, A::None, ""},
        {"pel(15)", "pela", "Προμηθευτές", "", false, A::Modal, "Promhueytes"},
        {"pel(20)", "pela", "Εκδότες", "", true, A::Modal, "Ekdotes"},
        {"par(10)", "para", "Παραστατικά", "", false, A::Modal, "Parastatika"},
        {"par(15)", "para", "Κατηγορίες προϊόντων", "", false, A::Modal, "Kathgories_Proiontvn"},
        {"par(20)", "para", "Τμήματα ταμειακής", "Ctrl+K", false, A::Modal, "kathgories"},
        {"par(30)", "para", "Ισοτιμίες EURO", "", true, A::None, ""},
        {"ektyp(10)", "ektypo", "Εκτυπώσεις", "", false, A::Criteria, "FEktypvseis"},
        {"ektyp(15)", "ektypo", "Εκτυπώσεις πωλήσεων", "", false, A::Criteria, "FEktypvseis2"},
        {"ektyp(20)", "ektypo", "Εκτυπώσεις προμηθευτών", "", false, A::Criteria, "PEktypvseis"},
        {"stoix(10)", "st", "Στοιχεια καταστήματος", "Ctrl+S", false, A::Modal, "StoixeiaKatasthmatos"},
        {"stoix(15)", "st", "Τελευταίο αρχείο e-mail", "Ctrl+M", false, A::Command, "LastExport"},
        {"stoix(20)", "st", "Εμφάνηση λίστας με ελάχιστες ποσότητες", "", true, A::Command, "ShortageSwitch"},
        {"katasthma(10)", "kat", "Επέλεξε κατάστημα", "Ctrl+T", false, A::Command, "EpiloghKatasthmatos"},
        {"ext(10)", "ex", "Εξοδος", "Ctrl+E", false, A::Command, "Exit"},
    };
    return items;
}

// The pointer leads into the static table and stays valid while the program runs. An unknown id
// gives null, which callers must check.
const MenuItemDef* findMenuItem(std::string_view id)
{
    const auto& items = menuItems();
    auto it = std::find_if(items.begin(), items.end(), [&](const MenuItemDef& d) { return id == d.id; });
    return it == items.end() ? nullptr : &*it;
}

std::string objectNameOf(std::string_view id)
{
    std::string name;
    for (char c : id) {
        // Only parentheses are touched, so an id without them, such as "abt", comes back
        // unchanged.
        if (c == '(')
            name += '_';
        else if (c != ')')
            name += c;
    }
    return name;
}

bool isSalesOnlyUser(std::string_view userName)
{
    // An exact match: "01" or "1 " is an ordinary user whose rights decide.
    return userName == "1";
}

bool rightsShowGroup(std::string_view group, std::string_view userName, const UserRights& r)
{
    if (isSalesOnlyUser(userName))
        return group == "kinh" || group == "abt" || group == "ex";
    // The other groups show for every ordinary user; what they may do there is settled by enabling
    // and by the entry checks.
    if (group == "st")
        return r.maySeeHiddenKeys;
    return true;
}

bool rightsEnableGroup(std::string_view group, std::string_view userName, const UserRights& r)
{
    // A group that is not shown is never enabled, which also settles "para" and "kat" for the
    // sales-only user.
    if (!rightsShowGroup(group, userName, r))
        return false;
    // Without the right, "para" stays visible on the bar but disabled; "kat" below behaves the
    // same way.
    if (group == "para")
        return r.mayChangeStoreDetails;
    if (group == "kat")
        return r.maySeeHiddenKeys;
    return true;
}

bool rightsShowItem(std::string_view id, std::string_view userName, const UserRights& r)
{
    // The group comes from the table, not from the caller, so an unknown id has no group to judge
    // and counts as hidden.
    const MenuItemDef* def = findMenuItem(id);
    if (!def || !rightsShowGroup(def->group, userName, r))
        return false;
    // Narrower than the group check: for user "1" the group "kinh" is shown, yet of its entries
    // only kin(20) passes, and kin(50) is refused here.
    if (isSalesOnlyUser(userName))
        return id == "kin(20)" || id == "ext(10)";
    // The general reports entry ektyp(10) is not held back by this right, so the "ektypo" menu
    // keeps one entry.
    if (!r.maySeeAllReports && (id == "ektyp(20)" || id == "ektyp(15)"))
        return false;
    // Some entries are named one by one because their groups stay open to users without this
    // right: kin(80) is refused while kin(50) beside it remains. The "para" entries are refused as
    // a whole group.
    if (!r.mayChangeStoreDetails &&
        (id == "pel(12)" || id == "par(30)" || id == "kin(80)" || id == "kin(85)" || id == "kin(90)" ||
         id == "kin(110)" || std::string_view(def->group) == "para"))
        return false;
    return true;
}

} // namespace kiostra::shell
