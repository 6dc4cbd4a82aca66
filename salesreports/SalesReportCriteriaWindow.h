#pragma once
// `FEktypvseis2`: the user picks one of the fifteen sales reports, a period, and optionally
// categories, operators and items; the print button builds the report in its window and
// waits until the user returns from it. The item list fills from a search that runs 600 ms
// after the last change of the search boxes or of the ticked categories.
#include "reports/ReportPreviewWindow.h"
#include "widgets/BusyGuard.h"
#include "salesreports/SalesReports.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QCheckBox;
class QTimer;

namespace kiostra {
class Database;
}

namespace kiostra::salesreports {

class SalesReportCriteriaWindow : public QDialog {
public:
    SalesReportCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~SalesReportCriteriaWindow() override;

    // Control indexes of List1(), Text1() and Command1().
    struct list {
        enum { Reports = 0, Categories = 1, Operators = 2, Items = 3, Count };
    };
    struct box {
        enum { Code = 0, Description = 1, From = 2, To = 3, Count };
    };
    struct button {
        enum { Print = 0, Exit = 1, Count };
    };

    QListWidget* List1(int index) const { return lists_[index]; }
    QLineEdit* Text1(int index) const { return boxes_[index]; }
    QPushButton* Command1(int index) const { return buttons_[index]; }
    QTimer* searchTimer() const { return timer_; }

    // What the print action hands the report builders: the ticked entries and the date boxes.
    SalesCriteria criteria() const;

    void RequestSalesReport();
    void PrintClicked();
    void ExitClicked();
    void SearchSaleItems(int boxIndex);
    bool busy() const { return busy_.busy(); }

    // Test hooks: the preview control of the report window (a PagePreview when unset), how the
    // report window is shown (modally when unset), and who answers the reports' questions.
    std::function<std::unique_ptr<PreviewControl>()> makeControl;
    std::function<void(ReportPreviewWindow&)> showReport;
    SalesReportPrompts* prompts = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void load();
    void startSearchDelay(int boxIndex);
    void searchTick();
    void categoryTicksChanged();
    void showError(const std::exception& e);

    const WindowContext& context_;
    Messages& messages_;
    std::unique_ptr<SalesReportPrompts> ownPrompts_;
    std::unique_ptr<Database> store_;
    QListWidget* lists_[list::Count] = {};
    QLineEdit* boxes_[box::Count] = {};
    QPushButton* buttons_[button::Count] = {};
    QCheckBox* pressOnly_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<std::string> searchCategories_;
    int searchTicks_ = 0;
    int pendingSearchBox_ = 0; // the search box whose text changed last
    Hourglass busy_{this};
};

} // namespace kiostra::salesreports
