#pragma once
// The grid of the press notes, receipt and returns alike: the note's lines, read only, a whole
// row selected at a time, laid out from a table of columns.
#include <QString>

#include <optional>
#include <span>

class QTableWidget;
class QWidget;

namespace kiostra::press {

// Told when a chosen line no longer holds what the grid showed: another window changed or
// deleted it meanwhile. Nothing is written and the note is shown again.
inline constexpr const char* kLineChangedMeanwhile =
    "Η γραμμή του δελτίου άλλαξε στο μεταξύ από άλλο παράθυρο ή σταθμό και δεν έγινε καμία αλλαγή.\r"
    "Το δελτίο εμφανίζεται ξανά όπως είναι τώρα.";

struct GridColumn {
    const char* header;
    int twips = 0;       // 0: the width the grid gives it
    bool hidden = false; // columns that only carry keys
};

QTableWidget* MakeNoteGrid(QWidget* parent);
// Empties the grid and lays out its columns: headings, widths at `twipsPerPixel`, hidden ones.
void LayOutNoteGrid(QTableWidget* grid, std::span<const GridColumn> columns, double twipsPerPixel);
// A new cell with `text` (aligned when an alignment is given) at table row `row`.
void PutGridCell(QTableWidget* grid, int row, int column, const QString& text, Qt::Alignment align = {});
// The number a cell shows, read as it is shown: Greek separators ("1.200", "12,50", "-1").
// Nullopt for a missing or empty cell and for text that is no number.
std::optional<double> CellNumber(const QTableWidget* grid, int row, int column);

} // namespace kiostra::press
