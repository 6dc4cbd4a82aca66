#pragma once
// The cells of the sales grid as texts, row 0 the header row. The window shows them; every
// rule of the point of sale reads and writes them here, so the rules run without a screen.
#include <array>
#include <string>
#include <vector>

namespace kiostra::sales {

inline constexpr int kColumns = 18;
inline constexpr int kInitialRows = 200;

// Columns of the sales grid.
namespace col {
inline constexpr int Number = 0, Code = 1, Description = 2, Issue = 3, Unit = 4, Quantity = 5, Vat = 6, NetPrice = 7,
                     Gross = 8, DiscountPct = 9, Discount = 10, Net = 11, VatValue = 12, ItemId = 13, Department = 16,
                     Total = 17;
}

class SalesGrid {
public:
    SalesGrid() { reset(); }
    void reset(int rows = kInitialRows); // every cell empty
    int rowCount() const { return int(rows_.size()); }
    void setRowCount(int rows); // adds empty rows at the end (never below 1)
    const std::string& cell(int row, int column) const;
    void set(int row, int column, std::string text);
    // The first row from row 1 whose line number is empty (rowCount() when none).
    int firstEmptyRow() const;
    // The lines of the document: rows from 1 while both the line number and the code are
    // filled. Validation, storing, the receipt and the stock count all walk these rows.
    std::vector<int> lineRows() const;

private:
    std::vector<std::array<std::string, kColumns>> rows_;
};

} // namespace kiostra::sales
