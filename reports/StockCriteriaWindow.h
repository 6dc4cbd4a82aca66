#pragma once
// The criteria window of reports 1 to 13: the report catalogue, the lists to tick, the item
// search after its delay, the two ticks that steer it, the period, and the print action.
#include "platform/Messages.h"
#include "widgets/BusyGuard.h"
#include "reports/StockReports.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kiostra {

class CriteriaList;

// The 82-character entry of the item list: code right-aligned in 15, description and issue
// cut to 15, 20 blanks, the code again right-aligned in 15.
std::string ItemListEntry(const std::string& code, const std::string& description, const std::string& issue);

namespace box {
constexpr int Code = 0, Description = 1, From = 2, To = 3;
constexpr int Count = 4;
} // namespace box
namespace list {
constexpr int Reports = 0, DocumentTypes = 1, Customers = 2, Items = 3, Publishers = 4, Suppliers = 5;
constexpr int Count = 6;
} // namespace list
namespace stockTick {
constexpr int OnlyPress = 0, Returned = 1;
constexpr int Count = 2;
} // namespace stockTick
namespace stockCmd {
constexpr int Print = 0, Exit = 1;
constexpr int Count = 2;
} // namespace stockCmd

class StockCriteriaWindow : public QDialog {
public:
    StockCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~StockCriteriaWindow() override;

    // What the builders read.
    StockCriteria criteria() const;

    // The actions.
    void RunStockReport();
    void SearchCriteriaItems(int box);
    bool busy() const { return busy_.busy(); }

    CriteriaList* list(int index) const { return lists_[size_t(index)]; }
    QLineEdit* text(int index) const { return text_[size_t(index)]; }
    QCheckBox* check(int index) const { return check_[size_t(index)]; }
    QTimer& searchTimer() { return timer_; }

private:
    void load();
    void restartDelay(int box);
    void tick();

    const WindowContext& context_;
    Messages& messages_;
    std::array<CriteriaList*, list::Count> lists_{};
    std::array<QLineEdit*, box::Count> text_{};
    std::array<QCheckBox*, stockTick::Count> check_{};
    std::array<QPushButton*, stockCmd::Count> command_{};
    QTimer timer_;
    int countdown_ = 0;
    int pendingBox_ = 0;
    Hourglass busy_{this};
};

// The main menu's factory: a fresh window, modeless.
std::unique_ptr<QWidget> MakeStockCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent);

// What the loaded criteria window (open or hidden) holds; the initial state when none is.
StockCriteria LoadedStockCriteria();

// Report 3 for the press receipt window: the receipt notes of the note's day, with the
// publishers ticked in the loaded criteria window. Without a valid day nothing is asked.
void ShowPressReceiptNotesReport(const QDate& noteDate, const WindowContext& context, Messages& messages,
                                 QWidget* parent = nullptr);
// A stock report asked for by another window (report 6 of the minimum-quantities window),
// with the loaded criteria window's state; it sets no period.
void ShowStockReportFor(const std::string& number, const WindowContext& context, Messages& messages,
                        QWidget* parent = nullptr);

} // namespace kiostra
