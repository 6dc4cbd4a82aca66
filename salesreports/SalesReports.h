#pragma once
// The fifteen sales reports: what the criteria window hands them, the three questions some
// of them ask first, their builders and the two report windows that run them.
#include "reports/ReportPreviewWindow.h"

#include <functional>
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

// Where a builder finds the criteria and the prompts.
struct SalesReportInput {
    std::function<SalesCriteria()> criteria;
    SalesReportPrompts* prompts = nullptr;
};

// The VAT percent a report prints for a VAT code 1 to 8; empty for any other code.
std::string vatPercentText(int code);

void BuildTakingsReport(ReportContext& r, const SalesCriteria& c);
void BuildCategorySummaryReport(ReportContext& r, const SalesCriteria& c);
void BuildItemSalesReport(ReportContext& r, const SalesCriteria& c, SalesReportPrompts& prompts);
void BuildDailyDetailReport(ReportContext& r, const SalesCriteria& c);
void BuildPurchasesReport(ReportContext& r, const SalesCriteria& c);
void BuildCategoryBreakdownReport(ReportContext& r, const SalesCriteria& c);
void BuildCategoryTotalsReport(ReportContext& r, const SalesCriteria& c);
void BuildCategoryDateReport(ReportContext& r, const SalesCriteria& c);
void BuildOrderQuantitiesReport(ReportContext& r, const SalesCriteria& c, SalesReportPrompts& prompts);

void BuildMovementIndexReport(ReportContext& r, const SalesCriteria& c);
void BuildCategoryItemsReport(ReportContext& r, const SalesCriteria& c);
void BuildUnmovedItemsReport(ReportContext& r, const SalesCriteria& c, SalesReportPrompts& prompts);
void BuildNegativeStockReport(ReportContext& r, const SalesCriteria& c);
void BuildStockBalancesReport(ReportContext& r, const SalesCriteria& c);
void BuildStockBalancesToDateReport(ReportContext& r, const SalesCriteria& c);

// `Ektypvsh2` (reports 1 to 9) and `Ektypvsh3` (10 to 15).
PreviewWindowSpec salesReportWindowSpec(const SalesReportInput& input);
PreviewWindowSpec stockBalanceReportWindowSpec(const SalesReportInput& input);

} // namespace kiostra::salesreports
