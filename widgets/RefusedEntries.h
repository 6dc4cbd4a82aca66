#pragma once
// Lists of the program folder's files that name beside each file the program takes the ones it
// refuses, with why: the store choice and Brelvo's list of stores.
class QListWidget;
class QListWidgetItem;
class QString;

namespace kiostra {

// An entry longer than the list is wide goes on over as many lines as it needs, so that a
// refused file's reason is read whole without scrolling sideways.
void WrapEntriesInWidth(QListWidget* list);
// An entry for a file the program refuses: greyed, and neither a click nor a key chooses it.
QListWidgetItem* AddRefusedEntry(QListWidget* list, const QString& text);

} // namespace kiostra
