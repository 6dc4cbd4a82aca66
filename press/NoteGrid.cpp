/*
 * Builds the read-only table of a note's lines, lays out its columns from a list of GridColumn,
 * and writes and reads single cells, numbers being read back from the text shown.
 */
#include "press/NoteGrid.h"

#include "platform/Regional.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace kiostra::press {

QTableWidget* MakeNoteGrid(QWidget* parent)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName("Grid1");
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

void LayOutNoteGrid(QTableWidget* grid, std::span<const GridColumn> columns, double twipsPerPixel)
{
    // clear() drops cells and headings but keeps the number of rows, which stays the caller's to
    // set.
    grid->clear();
    grid->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const GridColumn& c : columns)
        headers << QString::fromUtf8(c.header);
    grid->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < int(columns.size()); ++c) {
        const GridColumn& column = columns[size_t(c)];
        if (column.twips > 0)
            grid->setColumnWidth(c, int(column.twips / twipsPerPixel));
        // Set for shown columns too, so that a grid laid out anew does not keep a column hidden
        // from its former layout.
        grid->setColumnHidden(c, column.hidden);
    }
}

void PutGridCell(QTableWidget* grid, int row, int column, const QString& text, Qt::Alignment align)
{
    auto* item = new QTableWidgetItem(text);
    if (align)
        item->setTextAlignment(align);
    // The grid takes the item over and deletes the one it replaces.
    grid->setItem(row, column, item);
}

std::optional<double> CellNumber(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    if (!item || item->text().trimmed().isEmpty())
        return std::nullopt;
    return regional::parseNumber(item->text().toStdString());
}

} // namespace kiostra::press
