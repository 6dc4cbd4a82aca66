#pragma once
// What every report builder works with: the report window's state (database, recordset,
// table format, row number, row shade) and the layout idiom they all share: page setup,
// store heading, titles, tables with alternating shades, totals, the empty-result sentence
// and the refusal of too large a choice.
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Recordset.h"
#include "reports/PreviewControl.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

// The page setup differs between the stock and the supplier report windows.
enum class PageSetupKind { Stock, Supplier };

inline constexpr int32_t kShadeGrey = vbRGB(222, 225, 225);  // 14803422
inline constexpr int32_t kShadeGreen = vbRGB(220, 240, 190); // 12513500
inline constexpr const char* kShadePeach = "13822458";       // RGB(250, 233, 210) as text
inline constexpr int32_t kRed = 255;
inline constexpr const char* kTooManyChoicesTitle = "Παρα πολλές επιλογές";

class ReportContext {
public:
    ReportContext(PreviewControl& tg, Messages& messages, PageSetupKind kind = PageSetupKind::Stock);
    ~ReportContext();

    PreviewControl& Tg;
    Messages& messages;
    PageSetupKind kind;
    std::string reportNumber;

    std::unique_ptr<Database> ReportDb;
    std::unique_ptr<Recordset> ReportRecords;
    const std::string LineBreak = "\r";
    bool RowShadeToggle = false;
    int32_t RowNumber = 0;
    std::string TableFormat;
    std::string TableHeader;
    int32_t ShadeGrey = kShadeGrey;
    int32_t ShadeGreen = kShadeGreen;
    std::string ShadePeach = kShadePeach;
    // Shows or hides the window's "print on the dot-matrix printer" item (stock window only).
    std::function<void(bool)> showDotMatrixItem;
    // Set by a window that shows itself while building: lets its events run when the build
    // has held them back long enough, and unwinds the builder once the user closed it.
    std::function<void()> eventsHook;
    // A builder calls this in a loop that may run long without finishing a page.
    void letEventsRun() const
    {
        if (eventsHook)
            eventsHook();
    }

    // Portrait A4, margins 350 / 850 / 450 twips, "Arial greek" 11, header font "arial greek"
    // 13; the supplier windows also set the bottom margin to 850.
    void SetupReportPage();

    // Store name and "Κωδικός καταστήματος: " with the code, from the store settings.
    void writeStoreHeading();
    // Bold title (at `size`, or the current size when 0) followed by `breaks` line breaks,
    // then bold off and size 11.
    void writeTitle(std::string_view title, double size = 0, int breaks = 1);
    // The sentence that stands where a table would be when the query found nothing.
    void writeEmptyResult(std::string_view sentence);
    // Each text on a line of its own, in the current font; an empty text leaves an empty line.
    void writeLines(const std::vector<std::string>& lines);
    // What `write` writes stays on one page: a block that does not fit in what is left of the
    // page starts on the next one, with that page's header and footer; one longer than a page
    // starts where it comes and breaks where it must.
    void keepTogether(const std::function<void()>& write);
    // A group of a report: a heading over `rows` rows (`row` writes the one it is given) and the
    // totals under them. A group that fits on a page stands on one, and one that does not fit in
    // what is left of a page starts on the next; a longer one starts where it comes and breaks
    // between its rows, its heading on the page of its first row and its totals on that of its
    // last. The report's first group starts under its title whatever its length.
    void writeGroup(size_t rows, const std::function<void()>& heading, const std::function<void(size_t)>& row,
                    const std::function<void()>& totals);

    // Header call: TableFormat and TableHeader set, RowNumber 1, header row and first body.
    void startTable(std::string_view format, std::string_view header, std::string_view firstBody,
                    Shade headerShade = {});
    // The body shade of the next appended row: `colour` while RowShadeToggle equals
    // `colourWhen`, none otherwise.
    Shade rowShade(const Shade& colour, bool colourWhen = true) const;
    // Row call with the alternating shade, then the toggle flips.
    void appendRow(std::string_view row, const Shade& colour, bool colourWhen = true);
    // A totals row: bold (and red when asked), no shade, appended to the last table.
    void appendTotalsRow(std::string_view row, bool red);

    // Too large a choice: shows `text` with the information icon and "Παρα πολλές επιλογές"
    // and returns true when more than `limit` entries are selected.
    bool refuseChoice(int selected, std::string_view text, int limit = 20,
                      std::string_view title = kTooManyChoicesTitle);

private:
    bool groupWritten_ = false; // writeGroup has written the report's first group
};

// The condition on the selected entries of a criteria list: "(col = ? or col = ? ...)" with
// the keys as parameters; empty when nothing is selected (the report covers every entry).
struct SqlFilter {
    std::string sql;
    Params params;
    bool empty() const { return sql.empty(); }
};
SqlFilter SelectionFilter(std::string_view column, const std::vector<Value>& keys);

} // namespace kiostra
