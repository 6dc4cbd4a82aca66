#pragma once
// The fifteen sales reports: what the criteria window hands them, the three questions some
// of them ask first, their builders, the two report windows that run them and the catalogue
// that ties each number to its entry, window and builder.
#include "reports/ReportPreviewWindow.h"
#include "reports/ReportRegistry.h"

#include <string>
#include <utility>
#include <vector>

namespace kiostra::salesreports {

// What the criteria window holds while a report is built: the ticked entries of its lists,
// in list order and as listed, and the texts of its two date boxes.
struct SalesCriteria {
    std::vector<std::string> categories;
    std::vector<std::string> operators;
    std::vector<std::string> items; // item list entries (the code at both ends)
    std::string fromBox, toBox;
};

// The item code of an item list entry: its first (or last) 15 characters, trimmed.
std::string entryCodeFirst(const std::string& entry);
std::string entryCodeLast(const std::string& entry);
// The entry the item list shows for a search row: the shown text, 20 blanks and the code
// right-aligned in 15.
std::string itemListEntry(const std::string& shown, const std::string& code);

// The small questions of reports 3, 9 and 12, asked before anything is printed.
class SalesReportPrompts {
public:
    virtual ~SalesReportPrompts() = default;
    virtual int contentChoice() = 0;                 // 0 other goods, 1 press, 2 both
    virtual std::pair<int, int> quantityRange() = 0; // lowest, highest
    virtual int daysBack() = 0;                      // 0 to 99
};

// What a builder gets: the request (number and period), the criteria window's state when it
// asked, and who answers the questions of reports 3, 9 and 12.
struct SalesReportInput : ReportRequest {
    SalesCriteria criteria;
    SalesReportPrompts* prompts = nullptr;
    bool fourDecimals = false; // the store's fourDecimalPrices: the cut of report 3's unit prices
};

void BuildTakingsReport(ReportContext& r, const SalesReportInput& in);
void BuildCategorySummaryReport(ReportContext& r, const SalesReportInput& in);
void BuildItemSalesReport(ReportContext& r, const SalesReportInput& in);
void BuildDailyDetailReport(ReportContext& r, const SalesReportInput& in);
void BuildPurchasesReport(ReportContext& r, const SalesReportInput& in);
void BuildCategoryBreakdownReport(ReportContext& r, const SalesReportInput& in);
void BuildCategoryTotalsReport(ReportContext& r, const SalesReportInput& in);
void BuildCategoryDateReport(ReportContext& r, const SalesReportInput& in);
void BuildOrderQuantitiesReport(ReportContext& r, const SalesReportInput& in);

void BuildMovementIndexReport(ReportContext& r, const SalesReportInput& in);
void BuildCategoryItemsReport(ReportContext& r, const SalesReportInput& in);
void BuildUnmovedItemsReport(ReportContext& r, const SalesReportInput& in);
void BuildNegativeStockReport(ReportContext& r, const SalesReportInput& in);
void BuildStockBalancesReport(ReportContext& r, const SalesReportInput& in);
void BuildStockBalancesToDateReport(ReportContext& r, const SalesReportInput& in);

// `Ektypvsh2` (reports 1 to 9) and `Ektypvsh3` (10 to 15), answering `reports`.
PreviewWindowSpec salesReportWindowSpec(std::vector<ReportEntry> reports);
PreviewWindowSpec stockBalanceReportWindowSpec(std::vector<ReportEntry> reports);

// The catalogue of the sales-report criteria window: reports 1 to 15 in list order.
ReportCatalogue<SalesReportInput> SalesReportCatalogue();

} // namespace kiostra::salesreports
