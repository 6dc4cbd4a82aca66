#pragma once
// Finds the texts of a laid-out table that are drawn outside their column: the columns come
// from the table's format and the left margin, the table's rows lie between its first and last
// horizontal rule on each page.
#include "reports/PageLayout.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::test {

struct CellCheck {
    int cells = 0;                    // texts found inside the table's rows
    std::vector<std::string> outside; // "page 2: 'text' 1234..1890 outside 1300..1900"
    QStringList texts;                // the texts inside the rows, page after page
};

inline CellCheck checkCellsInColumns(const PageLayout& layout, std::string_view format, double left)
{
    std::vector<double> edges{left};
    for (const ColumnSpec& c : parseColumnFormat(format))
        edges.push_back(edges.back() + c.width);
    CellCheck check;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const LaidOutPage page = layout.page(p);
        double top = 1e9, bottom = -1e9;
        for (const PlacedLine& l : page.lines) {
            if (l.line.y1() == l.line.y2() && std::abs(l.line.x1() - left) < 0.5) {
                top = std::min(top, l.line.y1());
                bottom = std::max(bottom, l.line.y1());
            }
        }
        for (const PlacedText& t : page.texts) {
            if (t.baseline <= top || t.baseline >= bottom)
                continue;
            ++check.cells;
            check.texts.push_back(t.text);
            const double x = t.x;
            const double right = x + drawnWidth(t, *layout.style(t.style).metrics);
            auto column = std::upper_bound(edges.begin(), edges.end(), x + 0.01);
            const bool inTable = column != edges.begin() && column != edges.end();
            if (!inTable || right > *column + 0.01) {
                const double from = inTable ? *(column - 1) : 0, to = inTable ? *column : 0;
                check.outside.push_back("page " + std::to_string(p + 1) + ": '" + t.text.toStdString() + "' " +
                                        std::to_string(int(x)) + ".." + std::to_string(int(right)) + " outside " +
                                        std::to_string(int(from)) + ".." + std::to_string(int(to)));
            }
        }
    }
    return check;
}

} // namespace kiostra::test
