#pragma once
// What the sales-report builders share: the numbers as the reports print them, the period
// of a request, the chosen entries as query keys and the bold title.
#include "platform/Regional.h"
#include "reports/ReportLayout.h"
#include "reports/VatCodes.h"
#include "salesreports/SalesReportData.h"
#include "salesreports/SalesReports.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::salesreports::detail {

inline constexpr const char* kMoney = "###,###,##0.00";
inline constexpr const char* kWideMoney = "###,###,###,##0.00";
inline constexpr const char* kPieces = "###,###,##0";

inline std::string money(double v)
{
    return regional::format(v, kMoney);
}
inline std::string wideMoney(double v)
{
    return regional::format(v, kWideMoney);
}
inline std::string pieces(double v)
{
    return regional::format(v, kPieces);
}
inline std::string dayText(const QDate& d)
{
    return regional::formatDate(d);
}

Period requestPeriod(const ReportRequest& in); // both days included

// The rows of a report ordered by date first, read one day at a time: the same rows in the
// same order as one read of the whole period, but the first page need not wait for the
// grouping of the whole period. Days without lines are skipped by asking for the next day
// that has any, so a long period costs what its lines cost, not what its calendar does.
template <class Row> class DayByDay {
public:
    using NextDay = std::function<std::optional<QDate>(const QDate& from, const QDate& to)>;
    DayByDay(const Period& period, NextDay nextDay, std::function<std::vector<Row>(const Period&)> read,
             std::function<void()> between = {})
            : day_(period.from), last_(period.to), nextDay_(std::move(nextDay)), read_(std::move(read)),
              between_(std::move(between))
    {}
    // The rows of the next day that has any; empty once the period is over.
    std::vector<Row> next()
    {
        while (day_.isValid() && day_ <= last_) {
            if (between_)
                between_();
            const std::optional<QDate> found = nextDay_(day_, last_);
            if (!found || !found->isValid() || *found < day_ || *found > last_)
                break;
            const Period one{*found, *found};
            day_ = found->addDays(1);
            std::vector<Row> rows = read_(one);
            if (!rows.empty())
                return rows;
        }
        day_ = QDate();
        return {};
    }

private:
    QDate day_, last_;
    NextDay nextDay_;
    std::function<std::vector<Row>(const Period&)> read_;
    std::function<void()> between_;
};

// Without the white space around it: any Unicode space, tab or line end, where the shared
// `trimmed` (platform/Text.h) takes off only the blanks it is given.
inline std::string whitespaceTrimmed(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}
// Each entry whitespaceTrimmed.
inline std::vector<std::string> trimmedAll(const std::vector<std::string>& v)
{
    std::vector<std::string> out;
    for (const auto& s : v)
        out.push_back(whitespaceTrimmed(s));
    return out;
}
std::vector<std::string> codesFirst(const std::vector<std::string>& entries);
std::vector<std::string> codesLast(const std::vector<std::string>& entries);

// A line's unit price: its value over its pieces, 0 pieces counting as 1.
inline double unitPrice(double value, int64_t quantity)
{
    return value / double(quantity == 0 ? 1 : quantity);
}
// Rounded to cents as the reports compare and print them.
inline double cents(double v)
{
    return regional::rounded(v, 2);
}

// "arial greek" 12 bold, the text by WriteParagraph (or WriteText), then bold off, size 11.
void boldTitle(ReportContext& r, const std::string& text, bool paragraph = true, double size = 12);

// Bold red totals row appended without shades.
void redTotals(ReportContext& r, const std::string& row);

// One document kind's section: border 7, its bold title, then startSectionTable.
bool startSection(ReportContext& r, const std::string& title, bool empty, const std::string& emptyText,
                  std::string_view firstBody, double titleSize = 12);
// Row numbers from 1; the sentence in place of a table when the section has no rows (false),
// otherwise the table of TableFormat and TableHeader with its green header (true).
bool startSectionTable(ReportContext& r, bool empty, const std::string& emptyText, std::string_view firstBody);
// The section's closing total in red, on the shade the next row would have, then a line break.
void sectionTotal(ReportContext& r, const std::string& row);

} // namespace kiostra::salesreports::detail
