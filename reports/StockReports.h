#pragma once
// The builders of the stock report window (reports 1 to 13) and of the supplier report window
// (reports 1 to 3), and what they read of their criteria windows.
#include "reports/ReportPreviewWindow.h"
#include "reports/ReportRegistry.h"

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

// The supplier the supplier criteria window has ticked (reports 1 and 2).
struct SupplierChoice {
    int64_t id = 0;
    std::string name;
};

// What the builders get: the request and the criteria window's state when it asked.
struct StockReportInput : ReportRequest {
    StockCriteria criteria = InitialStockCriteria();
};
struct SupplierReportInput : ReportRequest {
    SupplierChoice supplier;
};

// --- Builders ---------------------------------------------------------------------------------
void BuildStockBalanceReport(ReportContext& r, const StockReportInput& in);
void BuildPressNoteReport(ReportContext& r, const StockReportInput& in); // 2 returns, 3 receipts
void BuildSalesDocumentsReport(ReportContext& r, const StockReportInput& in);
void BuildDocumentVatReport(ReportContext& r, const StockReportInput& in);
void BuildShortageReport(ReportContext& r, const StockReportInput& in);
void BuildWastageReport(ReportContext& r, const StockReportInput& in);
void BuildItemNoteHistoryReport(ReportContext& r, const StockReportInput& in);
void BuildSupplierPurchaseReport(ReportContext& r, const StockReportInput& in);
void BuildSupplierReturnsReport(ReportContext& r, const StockReportInput& in);
void BuildCustomerReturnsReport(ReportContext& r, const StockReportInput& in);
void BuildSupplierItemsReport(ReportContext& r, const StockReportInput& in);
void BuildItemSuppliersReport(ReportContext& r, const StockReportInput& in);
void BuildSupplierCardReport(ReportContext& r, const SupplierReportInput& in); // 1 with movements, 2 without
void BuildSupplierBalancesReport(ReportContext& r, const SupplierReportInput& in);

// The catalogues of the stock report criteria window (reports 1 to 13, window `Ektypvsh`) and
// of the supplier criteria window (reports 1 to 3, window `pEktypvsh`).
ReportCatalogue<StockReportInput> StockReportCatalogue();
ReportCatalogue<SupplierReportInput> SupplierReportCatalogue();

// --- Asking for a report -------------------------------------------------------------------
// How a report window is shown: modally by default; tests replace it.
using ReportWindowRunner = std::function<void(ReportPreviewWindow&)>;
void setReportWindowRunner(ReportWindowRunner runner);

// Builds the report window of the request (shown from page 1 on), shows it modally and
// unloads it.
void ShowStockReport(const StockReportInput& input, const WindowContext& context, Messages& messages,
                     QWidget* parent = nullptr);
void ShowSupplierReport(const SupplierReportInput& input, const WindowContext& context, Messages& messages,
                        QWidget* parent = nullptr);

} // namespace kiostra
