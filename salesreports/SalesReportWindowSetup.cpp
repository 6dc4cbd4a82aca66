// The two sales-report windows: the frame's report window with their own reports and
// menu-text sections.
#include "salesreports/SalesReports.h"

namespace kiostra::salesreports {

namespace {

PreviewWindowSpec baseSpec(const char* name)
{
    PreviewWindowSpec s;
    s.name = name;
    s.noPrinterSection = "Ektypvsh";
    s.pageSetup = PageSetupKind::Stock;
    s.widthTwips = 14685;
    s.heightTwips = 10200;
    s.hourglassWhileBuilding = true;
    s.eventsBeforeBuilding = false;
    s.items = {1, 2, 4, 6, 10};
    s.hideDotMatrixItem = true;
    return s;
}

ReportEntry entry(const char* number, const SalesReportInput& input,
                  void (*build)(ReportContext&, const SalesCriteria&))
{
    return {{number}, [input, build](ReportContext& r) { build(r, input.criteria()); }};
}

ReportEntry entry(const char* number, const SalesReportInput& input,
                  void (*build)(ReportContext&, const SalesCriteria&, SalesReportPrompts&))
{
    return {{number}, [input, build](ReportContext& r) { build(r, input.criteria(), *input.prompts); }};
}

} // namespace

PreviewWindowSpec salesReportWindowSpec(const SalesReportInput& input)
{
    PreviewWindowSpec s = baseSpec("Ektypvsh2");
    s.reports = {
        entry("1", input, BuildTakingsReport),         entry("2", input, BuildCategorySummaryReport),
        entry("3", input, BuildItemSalesReport),       entry("4", input, BuildDailyDetailReport),
        entry("5", input, BuildPurchasesReport),       entry("6", input, BuildCategoryBreakdownReport),
        entry("7", input, BuildCategoryTotalsReport),  entry("8", input, BuildCategoryDateReport),
        entry("9", input, BuildOrderQuantitiesReport),
    };
    return s;
}

PreviewWindowSpec stockBalanceReportWindowSpec(const SalesReportInput& input)
{
    PreviewWindowSpec s = baseSpec("Ektypvsh3");
    s.reports = {
        entry("10", input, BuildMovementIndexReport), entry("11", input, BuildCategoryItemsReport),
        entry("12", input, BuildUnmovedItemsReport),  entry("13", input, BuildNegativeStockReport),
        entry("14", input, BuildStockBalancesReport), entry("15", input, BuildStockBalancesToDateReport),
    };
    return s;
}

} // namespace kiostra::salesreports
