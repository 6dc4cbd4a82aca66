/*
 * Keeps the grid as rows of fixed-width text arrays that a write can lengthen and a read cannot:
 * set() grows the table to reach its row, while cell() answers a position outside it with one
 * shared empty text.
 */
#include "sales/SalesGrid.h"

namespace kiostra::sales {

namespace {
const std::string kEmpty;
}

void SalesGrid::reset(int rows)
{
    rows_.assign(size_t(rows < 1 ? 1 : rows), {});
}

void SalesGrid::setRowCount(int rows)
{
    rows_.resize(size_t(rows < 1 ? 1 : rows));
}

const std::string& SalesGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns)
        return kEmpty;
    return rows_[size_t(row)][size_t(column)];
}

void SalesGrid::set(int row, int column, std::string text)
{
    if (row < 0 || column < 0 || column >= kColumns)
        return;
    if (row >= rowCount())
        setRowCount(row + 1);
    // The text is the function's own copy, so passing in a reference from cell() survives the
    // growth above.
    rows_[size_t(row)][size_t(column)] = std::move(text);
}

int SalesGrid::firstEmptyRow() const
{
    for (int r = 1; r < rowCount(); ++r)
        if (cell(r, col::Number).empty())
            return r;
    return rowCount();
}

std::vector<int> SalesGrid::lineRows() const
{
    std::vector<int> out;
    for (int r = 1; r < rowCount(); ++r) {
        if (cell(r, col::Number).empty() || cell(r, col::Code).empty())
            break;
        out.push_back(r);
    }
    return out;
}

} // namespace kiostra::sales
