// The two sales-report windows, the frame's report window with their own menu-text sections,
// and the catalogue that gives each report its entry, window and builder.
#include "salesreports/SalesReports.h"

namespace kiostra::salesreports {

namespace {

// Both report windows share these settings and differ only in name and reports. At 1440 twips to
// the inch the size is about 10.2 by 7.1 inches.
PreviewWindowSpec baseSpec(const char* name, std::vector<ReportEntry> reports)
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
    // The list arrives by value and is moved at each step, so the entries are not copied on their
    // way into the spec.
    s.reports = std::move(reports);
    return s;
}

} // namespace

PreviewWindowSpec salesReportWindowSpec(std::vector<ReportEntry> reports)
{
    return baseSpec("Ektypvsh2", std::move(reports));
}

PreviewWindowSpec stockBalanceReportWindowSpec(std::vector<ReportEntry> reports)
{
    return baseSpec("Ektypvsh3", std::move(reports));
}

ReportCatalogue<SalesReportInput> SalesReportCatalogue()
{
    // Being static, the rows are built once and outlive this call, whatever the returned catalogue
    // keeps of them. Each row ties four things that must agree: the number, the same number as the
    // caption's three-digit prefix, the window and the builder. Rows 1 to 9 open the first window
    // and 10 to 15 the second, so a report moved across that border needs its window function
    // changed as well as its number.
    static const ReportRow<SalesReportInput> rows[] = {
        {1, "001 Προβολή ταμείου περιόδου", salesReportWindowSpec, BuildTakingsReport},
        {2, "002 Πωλήσεις ανα κατηγορία συνοπτικά", salesReportWindowSpec, BuildCategorySummaryReport},
        {3, "003 Πωλήσεις περιόδου ανα είδος", salesReportWindowSpec, BuildItemSalesReport},
        {4, "004 Πωλήσεις περιόδου αναλυτικά ανα ημερα", salesReportWindowSpec, BuildDailyDetailReport},
        {5, "005 Αγορές ανά κατηγορία / περίοδο", salesReportWindowSpec, BuildPurchasesReport},
        {6, "006 Πωλήσεις ανα κατηγορία με ειδη", salesReportWindowSpec, BuildCategoryBreakdownReport},
        {7, "007 Πωλήσεις / κατηγορια με είδη συν", salesReportWindowSpec, BuildCategoryTotalsReport},
        {8, "008 Πωλήσεις ανα κατηγορία ειδη-ημερομηνία", salesReportWindowSpec, BuildCategoryDateReport},
        {9, "009 Ποσότητες ειδών για παραγγελεία", salesReportWindowSpec, BuildOrderQuantitiesReport},
        {10, "010 Πια είδη κινούνται ανά κατηγορία", stockBalanceReportWindowSpec, BuildMovementIndexReport},
        {11, "011 Είδη που περιλαμβάνει η κατηγορία", stockBalanceReportWindowSpec, BuildCategoryItemsReport},
        {12, "012 Είδη που δεν κινήθηκαν", stockBalanceReportWindowSpec, BuildUnmovedItemsReport},
        {13, "013 Είδη με αρνητικές ποσότητες / κατηγορία", stockBalanceReportWindowSpec, BuildNegativeStockReport},
        {14, "014 Υπολοιπα αποθήκης ανά κατηγορία", stockBalanceReportWindowSpec, BuildStockBalancesReport},
        {15, "015 Υπόλοιπα αποθήκης ανα κατηγορία ΕΩΣ ...", stockBalanceReportWindowSpec,
         BuildStockBalancesToDateReport},
    };
    return rows;
}

} // namespace kiostra::salesreports
