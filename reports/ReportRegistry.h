#pragma once
// The catalogue of a criteria window: for each report its number, the entry the window lists,
// the report window that builds it and its builder. The criteria window fills its report list
// from the rows and asks for a report through them, so a new report is a builder and a row.
#include "reports/ReportPreviewWindow.h"
#include "reports/ReportRequest.h"

#include <span>
#include <string>
#include <vector>

namespace kiostra {

// `Input` is the request with what the criteria window hands its builders.
template <class Input> struct ReportRow {
    int number;                                            // the entry's key, the request's number
    const char* title;                                     // the entry as the list shows it
    PreviewWindowSpec (*window)(std::vector<ReportEntry>); // the report window that builds it
    void (*build)(ReportContext&, const Input&);
};

template <class Input> using ReportCatalogue = std::span<const ReportRow<Input>>;

// The row of a report number; nullptr when the catalogue has none.
template <class Input> const ReportRow<Input>* FindReport(ReportCatalogue<Input> rows, const std::string& number)
{
    for (const ReportRow<Input>& row : rows)
        if (std::to_string(row.number) == number)
            return &row;
    return nullptr;
}

// The report window of the request's report, answering the request: every report of that
// window bound to the input. A number no row has gets the first row's window, which builds
// nothing for it.
template <class Input> PreviewWindowSpec ReportWindowFor(ReportCatalogue<Input> rows, const Input& input)
{
    const ReportRow<Input>* chosen = FindReport(rows, input.number);
    if (!chosen && !rows.empty())
        chosen = &rows.front();
    std::vector<ReportEntry> entries;
    for (const ReportRow<Input>& row : rows)
        if (chosen && row.window == chosen->window)
            entries.push_back(
                {{std::to_string(row.number)}, [build = row.build, input](ReportContext& r) { build(r, input); }});
    PreviewWindowSpec spec = chosen ? chosen->window(std::move(entries)) : PreviewWindowSpec{};
    spec.request = input;
    return spec;
}

} // namespace kiostra
