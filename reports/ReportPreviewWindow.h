#pragma once
// The report window frame: a preview control filling the window, the printing menu, the
// printer in the title, the page number in every footer, and the store database open for the
// window's life. A report builder writes the whole document while the window loads.
#include "reports/ReportLayout.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace kiostra {

using ReportBuilder = std::function<void(ReportContext&)>;

struct ReportEntry {
    std::vector<std::string> numbers;  // the ReportNumber texts this builder answers
    ReportBuilder build;
};

// What tells one report window from another.
struct PreviewWindowSpec {
    std::string name = "Ektypvsh";              // object name and INI section of the menu captions
    std::string noPrinterSection = "Ektypvsh";  // INI section of the no-printer text
    PageSetupKind pageSetup = PageSetupKind::Stock;
    int widthTwips = 14685;
    int heightTwips = 10200;
    bool hourglassWhileBuilding = true;
    bool eventsBeforeBuilding = true;
    bool openDatabase = true;
    bool centre = true;
    std::vector<int> items = {1, 2, 4, 6, 10};  // ektypvshs indices present
    int returnItem = 10;
    bool hideDotMatrixItem = true;              // ektypvshs(6) hidden at load
    bool zoomMenu = false;
    bool zoomSelects = false;                   // a zom item sets the zoom (else it does nothing)
    bool pageMenu = false;
    bool pageListMenu = true;                   // with pageMenu: the "Σελίδες" menu as well
    std::string footerFirst = "Σελίδα %d ";
    std::string footerSecond = "Σελίδα %d";
    std::vector<ReportEntry> reports;
};

// Reports 1 to 13 of the stock report criteria window.
PreviewWindowSpec stockReportWindowSpec(std::vector<ReportEntry> reports);
// The supplier reports 1 to 3.
PreviewWindowSpec supplierReportWindowSpec(std::vector<ReportEntry> reports);

inline constexpr const char* kNoPrinterDefault = "Προσοχή δεν υπάρχει ορισμένος εκτυπωτής";
inline constexpr const char* kNoPrinterOnResize = " Προσοχή δεν υπάρχει ορισμένος εκτυπωστής)";
inline constexpr const char* kPrinterTitlePrefix = "  στον  ";

class ReportPreviewWindow : public QDialog {
public:
    // The document is built here, before the window is shown. `control` is the preview
    // control to fill (a PagePreview when none is given).
    explicit ReportPreviewWindow(PreviewWindowSpec spec, std::unique_ptr<PreviewControl> control = nullptr,
                                 Messages* messages = nullptr, QWidget* parent = nullptr);
    ~ReportPreviewWindow() override;

    PreviewControl& Tg() { return *control_; }
    ReportContext& context() { return *context_; }
    const PreviewWindowSpec& spec() const { return spec_; }

    // Menu items by their index (nullptr when the window has none).
    QAction* printItem(int index) const;
    QAction* zoomItem(int index) const;   // zom(1) .. zom(8)
    QMenu* printMenu() const { return printMenu_; }

    void ActivatePreviewWindow();
    void ShowPrinterState(const std::string& noPrinterText);
    void FitPreviewControl();
    void RunPreviewMenu(int index);
    void StepPreviewPage(int index);
    void ShowCustomZoom();
    void SelectZoom(int index);
    void ClosePreviewWindow();
    bool busy() const { return busy_; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void DispatchReport();
    void InitPreviewWindow();
    void SetPageFooter();

    PreviewWindowSpec spec_;
    Messages& messages_;
    std::unique_ptr<PreviewControl> control_;
    std::unique_ptr<ReportContext> context_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* area_ = nullptr;
    QMenu* printMenu_ = nullptr;
    std::map<int, QAction*> printItems_;
    std::vector<QAction*> zoomItems_;
    bool busy_ = false;
    bool closed_ = false;
};

} // namespace kiostra
