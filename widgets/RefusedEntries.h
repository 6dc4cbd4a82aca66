#pragma once
// Lists of the program folder's files that name beside each file the program takes the ones it
// refuses, with why: the store choice and Brelvo's list of stores.
#include <string>

class QListWidget;
class QListWidgetItem;
class QString;

namespace kiostra {

// A file of the folder as both lists place it: whether it is refused, and its name.
struct ListedFile {
    bool refused = false;
    std::string fileName;
};
// The order of both lists: the stores first, so that one is in sight when the list opens however
// many copies lie beside it, then the refused files with why; each part by file name, as the
// store choice has always listed them.
bool ListedBefore(const ListedFile& a, const ListedFile& b);

// An entry longer than the list is wide goes on over as many lines as it needs, so that a
// refused file's reason is read whole without scrolling sideways.
void WrapEntriesInWidth(QListWidget* list);
// An entry for a file the program refuses: greyed, and neither a click nor a key chooses it.
QListWidgetItem* AddRefusedEntry(QListWidget* list, const QString& text);

} // namespace kiostra
