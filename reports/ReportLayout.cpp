/*
 * Writes the parts that reports share into the preview control, from page setup and headings to
 * groups, tables and totals. startTable stores the format and header that appendRow and
 * appendTotalsRow pass again with each row, so it has to run before them. RowShadeToggle carries
 * the alternating shade from one appended row to the next. writeGroup builds on keepTogether to
 * decide where a group may break across pages.
 */
#include "reports/ReportLayout.h"

#include "platform/Settings.h"

namespace kiostra {

ReportContext::ReportContext(PreviewControl& tg, Messages& m, PageSetupKind k) : Tg(tg), messages(m), kind(k) {}

ReportContext::~ReportContext()
{
    // The recordset goes before the database it reads.
    ReportRecords.reset();
    ReportDb.reset();
}

void ReportContext::SetupReportPage()
{
    Tg.PageOrientation(0);
    // In the stock case the bottom margin keeps whatever the control already holds.
    if (kind == PageSetupKind::Stock)
        Tg.PageSetupFlag(false);
    else
        Tg.MarginBottom(850);
    Tg.MarginLeft(350);
    Tg.MarginTop(850);
    Tg.MarginRight(450);
    Tg.Font().Name = "Arial greek";
    Tg.Font().Size = 11;
    Tg.PageHeaderFont("arial greek");
    Tg.PageHeaderFontSize(13.0);
    Tg.PaperSize(int(PaperCode::A4));
}

void ReportContext::writeStoreHeading()
{
    const std::string name = settings::get("Zentara", "Stoixeia", "Epvnymia", "Αγνωστη");
    const std::string code = settings::get("Zentara", "Stoixeia", "kvdikos", "0000");
    Tg.WriteParagraph(name + LineBreak);
    Tg.WriteParagraph("Κωδικός καταστήματος: " + code + LineBreak + LineBreak);
}

void ReportContext::writeTitle(std::string_view title, double size, int breaks)
{
    Tg.Font().Bold = true;
    if (size > 0)
        Tg.Font().Size = size;
    std::string text(title);
    for (int i = 0; i < breaks; ++i)
        text += LineBreak;
    Tg.WriteParagraph(text);
    Tg.Font().Bold = false;
    Tg.Font().Size = 11;
}

void ReportContext::writeEmptyResult(std::string_view sentence)
{
    Tg.WriteParagraph(std::string(sentence) + LineBreak);
}

void ReportContext::writeLines(const std::vector<std::string>& lines)
{
    // The break is written separately, so an empty text still takes up a line, and WriteText
    // leaves the paragraph open for what follows.
    for (const std::string& line : lines) {
        Tg.WriteText(line);
        Tg.WriteText(LineBreak);
    }
}

void ReportContext::keepTogether(const std::function<void()>& write)
{
    // The destructor closes the block even when write() throws, as eventsHook may do to unwind a
    // builder; without it Begin and End would no longer pair up.
    struct End {
        PreviewControl& tg;
        ~End() { tg.EndKeepTogether(); }
    };
    Tg.BeginKeepTogether();
    const End end{Tg};
    write();
}

void ReportContext::writeGroup(size_t rows, const std::function<void()>& heading,
                               const std::function<void(size_t)>& row, const std::function<void()>& totals)
{
    auto write = [&] {
        // Fewer than two rows need their own path: with one row, the code below would write row 0
        // twice, and with none, rows - 1 would wrap round to a huge index.
        if (rows < 2) {
            keepTogether([&] {
                heading();
                if (rows == 1)
                    row(0);
                totals();
            });
            return;
        }
        keepTogether([&] {
            heading();
            row(0);
        });
        // The last row is left for the block with the totals. With 5 rows, row 0 goes with the
        // heading, rows 1 to 3 stand alone and row 4 goes with the totals; with 2 rows the loop
        // does not run.
        for (size_t i = 1; i + 1 < rows; ++i)
            row(i);
        keepTogether([&] {
            row(rows - 1);
            totals();
        });
    };
    // The first group starts under the report's title: moved to the next page, it would leave
    // the title alone on page 1.
    const bool first = !groupWritten_;
    groupWritten_ = true;
    // Later groups get an outer block around the inner ones, so a group moves as a whole if it
    // fits on a page, and otherwise the inner blocks still hold its ends together.
    if (first)
        write();
    else
        keepTogether(write);
}

void ReportContext::startTable(std::string_view format, std::string_view header, std::string_view firstBody,
                               Shade headerShade)
{
    TableFormat = std::string(format);
    TableHeader = std::string(header);
    // Only the start is set here: appendRow does not advance RowNumber. RowShadeToggle is not
    // reset either, so the alternation carries on from the previous table.
    RowNumber = 1;
    if (headerShade.given())
        Tg.AddTable(TableFormat, TableHeader, firstBody, headerShade);
    else
        Tg.AddTable(TableFormat, TableHeader, firstBody);
}

Shade ReportContext::rowShade(const Shade& colour, bool colourWhen) const
{
    // Shade(0) counts as given but paints nothing.
    return RowShadeToggle == colourWhen ? colour : Shade(0);
}

void ReportContext::appendRow(std::string_view row, const Shade& colour, bool colourWhen)
{
    // With the toggle false and colourWhen true, the first appended row is plain and the second
    // coloured. The header goes along because a table continued on a new page repeats it.
    Tg.AddTable(TableFormat, TableHeader, row, Shade(), rowShade(colour, colourWhen), true);
    RowShadeToggle = !RowShadeToggle;
}

// Leaves RowShadeToggle alone, so a totals row does not disturb the alternation. Bold ends up off,
// and after a red row the text colour is 0, whatever they were before.
void ReportContext::appendTotalsRow(std::string_view row, bool red)
{
    Tg.Font().Bold = true;
    if (red)
        Tg.TextColor(kRed);
    Tg.AddTable(TableFormat, TableHeader, row, Shade(), Shade(), true);
    if (red)
        Tg.TextColor(0);
    Tg.Font().Bold = false;
}

bool ReportContext::refuseChoice(int selected, std::string_view text, int limit, std::string_view title)
{
    // The limit itself is still allowed: with 20, a choice of 20 passes and 21 brings up the
    // message.
    if (selected <= limit)
        return false;
    messages.show(std::string(text), std::string(title), MsgIcon::Information, MsgButtons::Ok);
    return true;
}

SqlFilter SelectionFilter(std::string_view column, const std::vector<Value>& keys)
{
    SqlFilter f;
    // Without keys the loop would leave "()", which is not valid SQL, so the filter stays empty.
    if (keys.empty())
        return f;
    f.sql = "(";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            f.sql += " or ";
        // Only the keys are bound as parameters; column becomes part of the SQL text and must be a
        // plain column name. Two keys on column c give "(c=? or c=?)", and the brackets keep the
        // or-chain whole when it is joined to other conditions with and.
        f.sql += std::string(column) + "=?";
        f.params.push_back(keys[i]);
    }
    f.sql += ")";
    return f;
}

} // namespace kiostra
