#include "widgets/RefusedEntries.h"

#include <QListWidget>

#include <tuple>

namespace kiostra {

bool ListedBefore(const ListedFile& a, const ListedFile& b)
{
    return std::tie(a.refused, a.fileName) < std::tie(b.refused, b.fileName);
}

void WrapEntriesInWidth(QListWidget* list)
{
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
}

QListWidgetItem* AddRefusedEntry(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    // A disabled entry is drawn in the disabled colour, and the view passes over it, whether
    // it moves by arrows, pages, Home and End or by the letters typed.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

} // namespace kiostra
