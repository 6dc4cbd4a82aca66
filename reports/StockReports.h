#pragma once
// The builders of the stock report window (reports 1 to 13) and of the supplier report window
// (reports 1 to 3), and what they read of their criteria windows.
#include "reports/ReportPreviewWindow.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiostra {

// What the builders of reports 1 to 13 read of the criteria window, each entry by its key.
struct StockCriteria {
    std::vector<int64_t> documentTypes;   // ticked document types (Parastatika aa)
    std::vector<int64_t> customers;       // ticked customers (Pelatologio aa)
    std::vector<std::string> itemCodes;   // ticked entries of the item search
    std::vector<int64_t> publishers;      // ticked publishers (Ekdotes aa)
    std::vector<int64_t> suppliers;       // ticked suppliers (Promhueytes AA)
    bool onlyPress = true;                // "Μόνο έντυπα"
    std::string dateFromText, dateToText; // the two date boxes as typed
};

// The criteria window as it loads: nothing ticked, both dates today, "Μόνο έντυπα" ticked.
StockCriteria InitialStockCriteria();
// The loaded criteria window answers with its current state; without one the builders see the
// initial state. Pass an empty function to withdraw.
void SetStockCriteriaSource(std::function<StockCriteria()> source);
StockCriteria CurrentStockCriteria();

// The supplier the supplier criteria window has ticked (reports 1 and 2).
struct SupplierChoice {
    int64_t id = 0;
    std::string name;
};
void SetSupplierChoiceSource(std::function<SupplierChoice()> source);
SupplierChoice CurrentSupplierChoice();

// --- Builders (dates from DateFrom / DateTo) -------------------------------------------------
void BuildStockBalanceReport(ReportContext& r, const StockCriteria& c);
void BuildPressNoteReport(ReportContext& r, const StockCriteria& c, int number);
void BuildSalesDocumentsReport(ReportContext& r, const StockCriteria& c);
void BuildDocumentVatReport(ReportContext& r, const StockCriteria& c);
void BuildShortageReport(ReportContext& r);
void BuildWastageReport(ReportContext& r, const StockCriteria& c);
void BuildItemNoteHistoryReport(ReportContext& r, const StockCriteria& c);
void BuildSupplierPurchaseReport(ReportContext& r, const StockCriteria& c);
void BuildSupplierReturnsReport(ReportContext& r, const StockCriteria& c);
void BuildCustomerReturnsReport(ReportContext& r, const StockCriteria& c);
void BuildSupplierItemsReport(ReportContext& r, const StockCriteria& c);
void BuildItemSuppliersReport(ReportContext& r, const StockCriteria& c);
void BuildSupplierCardReport(ReportContext& r, const SupplierChoice& s, int kind);
void BuildSupplierBalancesReport(ReportContext& r);

// The report tables of the two windows, reading the criteria at build time.
std::vector<ReportEntry> StockReportEntries();
std::vector<ReportEntry> SupplierReportEntries();

// --- Asking for a report -------------------------------------------------------------------
// How a report window is shown: modally by default; tests replace it.
using ReportWindowRunner = std::function<void(ReportPreviewWindow&)>;
void SetReportWindowRunner(ReportWindowRunner runner);

// Sets ReportNumber, builds the stock report window (reports 1 to 13), shows it modally and
// unloads it. The dates are those already in DateFrom / DateTo.
void ShowStockReport(const std::string& number, Messages& messages, QWidget* parent = nullptr);
// The same for the supplier report window (reports 1 to 3).
void ShowSupplierReport(const std::string& number, Messages& messages, QWidget* parent = nullptr);

// Report 3 for the press receipt window: the receipt notes of the note's day. An invalid date
// leaves DateFrom / DateTo as they were.
void ShowPressReceiptNotesReport(const QDate& noteDate, Messages& messages, QWidget* parent = nullptr);
// Report 6 for the minimum-quantities window.
void ShowShortageReport(Messages& messages, QWidget* parent = nullptr);

} // namespace kiostra
