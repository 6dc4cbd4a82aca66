#pragma once
// The report window frame: a preview control filling the window, the printing menu, the
// printer in the title, the page number in every footer, and the store database open for the
// window's life. A report builder writes the whole document while the window loads; with
// showWhileBuilding the window shows itself once page 1 is laid out and the build goes on.
#include "common/WindowContext.h"
#include "reports/ReportLayout.h"
#include "reports/ReportRequest.h"
#include "widgets/BusyGuard.h"

#include <QDialog>
#include <QElapsedTimer>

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
    std::vector<std::string> numbers; // the request numbers this builder answers
    ReportBuilder build;
};

// What tells one report window from another.
struct PreviewWindowSpec {
    std::string name = "Ektypvsh";             // object name and INI section of the menu captions
    std::string noPrinterSection = "Ektypvsh"; // INI section of the no-printer text
    PageSetupKind pageSetup = PageSetupKind::Stock;
    int widthTwips = 14685;
    int heightTwips = 10200;
    bool hourglassWhileBuilding = true;
    bool eventsBeforeBuilding = true;
    bool openDatabase = true;
    bool centre = true;
    std::vector<int> items = {1, 2, 4, 6, 10}; // ektypvshs indices present
    int returnItem = 10;
    bool hideDotMatrixItem = true; // ektypvshs(6) hidden at load
    bool zoomMenu = false;
    bool zoomSelects = false; // a zom item sets the zoom (else it does nothing)
    bool pageMenu = false;
    bool pageListMenu = true; // with pageMenu: the "Σελίδες" menu as well
    std::string footerFirst = "Σελίδα %d ";
    std::string footerSecond = "Σελίδα %d";
    // Show the window (application-modal) as soon as page 1 is laid out and let events run
    // while the rest is built, so a long report is read before it is whole. Printing waits
    // for the whole document; closing the window stops the build.
    bool showWhileBuilding = false;
    std::vector<ReportEntry> reports;
    // The report asked for: the first entry that answers its number is built.
    ReportRequest request;
};

// Reports 1 to 13 of the stock report criteria window.
PreviewWindowSpec stockReportWindowSpec(std::vector<ReportEntry> reports);
// The supplier reports 1 to 3.
PreviewWindowSpec supplierReportWindowSpec(std::vector<ReportEntry> reports);

inline constexpr const char* kNoPrinterDefault = "Προσοχή δεν υπάρχει ορισμένος εκτυπωτής";
inline constexpr const char* kNoPrinterOnResize = " Προσοχή δεν υπάρχει ορισμένος εκτυπωστής)";
inline constexpr const char* kPrinterTitlePrefix = "  στον  ";
// Printing asked for on a machine without any printer.
inline constexpr const char* kNoPrinterInstalled =
    "Δεν υπάρχει εγκατεστημένος εκτυπωτής και η εκτύπωση δεν έγινε.\r"
    "Προσθέστε έναν εκτυπωτή στις ρυθμίσεις εκτυπωτών του συστήματος (CUPS: "
    "http://localhost:631 ή «Ρυθμίσεις εκτυπωτή»), για PDF τον εκτυπωτή του πακέτου printer-driver-cups-pdf, "
    "και ανοίξτε ξανά την εκτύπωση.";

// The zoom items zom(1) .. zom(8): 100 % is checked at first; the last also shows a zoom set
// by other means ("Cust ...").
namespace zoom {
inline constexpr int Full = 6, Custom = 8;
inline constexpr int Count = 8;
} // namespace zoom
// The page items selida(0) ">>" and selida(1) "<<".
namespace pageStep {
inline constexpr int Next = 0, Previous = 1;
}

class ReportPreviewWindow : public QDialog {
public:
    // The document is built here: before the window is shown, or with showWhileBuilding
    // shown from page 1 on. `control` is the preview control to fill (a PagePreview when none
    // is given). A spec that opens the database reads the context's current store.
    ReportPreviewWindow(PreviewWindowSpec spec, std::unique_ptr<PreviewControl> control, const WindowContext& window,
                        Messages& messages, QWidget* parent = nullptr);
    ~ReportPreviewWindow() override;

    PreviewControl& Tg() { return *control_; }
    ReportContext& context() { return *context_; }
    const PreviewWindowSpec& spec() const { return spec_; }

    // Menu items by their index (nullptr when the window has none).
    QAction* printItem(int index) const;
    QAction* zoomItem(int index) const; // zom(1) .. zom(zoom::Count)
    QMenu* printMenu() const { return printMenu_; }

    void ActivatePreviewWindow();
    void ShowPrinterState(const std::string& noPrinterText);
    void FitPreviewControl();
    void RunPreviewMenu(int index);
    void StepPreviewPage(int index);
    void ShowCustomZoom();
    void SelectZoom(int index);
    void ClosePreviewWindow();
    bool busy() const { return hourglass_.busy(); }
    // The document is still being written (the window may already be shown).
    bool building() const { return building_; }
    // The user closed the window while the document was written (the build was stopped) or as
    // the window first showed.
    bool stopped() const { return stopped_; }

    // Shows the window modally; a window its user closed while it was built or as it first
    // showed is not shown again.
    int exec() override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void DispatchReport();
    void InitPreviewWindow();
    void SetPageFooter();
    void UpdatePrintItems();
    void PageCompleted();
    bool LetEventsRun();
    void ShowWhileBuilding();
    bool stopWanted() const { return stopRequested_ || (shownWhileBuilding_ && !isVisible()); }

    PreviewWindowSpec spec_;
    const WindowContext& window_;
    Messages& messages_;
    std::unique_ptr<PreviewControl> control_;
    std::unique_ptr<ReportContext> context_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* area_ = nullptr;
    QMenu* printMenu_ = nullptr;
    std::map<int, QAction*> printItems_;
    std::vector<QAction*> zoomItems_;
    Hourglass hourglass_;
    bool closed_ = false;
    bool building_ = false;
    bool stopRequested_ = false;
    bool stopped_ = false;
    bool shownWhileBuilding_ = false;
    bool inEvents_ = false;
    int pagesBegun_ = 0;
    QElapsedTimer sinceEvents_;
};

} // namespace kiostra
