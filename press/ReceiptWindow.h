#pragma once
// The receipt window `Paralabh`: the header of a delivery note, its lines in a grid, the
// line-entry boxes, and the buttons that insert, change and delete lines, repair stock rows,
// open the publications list and print the day's delivery notes. Modeless; F12 only hides it.
#include "press/Receipt.h"
#include "common/WindowContext.h"
#include "widgets/BusyGuard.h"

#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kiostra {}

namespace kiostra::press {

class TitleFinderWindow;
class ReceiptItemFinderWindow;

// Control indexes of the receipt window.
namespace receipt {
// Grid columns.
namespace col {
inline constexpr int Number = 0, ItemCode = 1, Title = 2, IssueCode = 3, IssueDescription = 4, Price = 5, Quantity = 6,
                     IssueNumber = 7, ItemAa = 8, NoteAa = 9, LineAa = 10, Df = 11, Count = 12;
}
// Boxes of the Text1 array.
namespace box {
inline constexpr int Pieces = 0, Number = 1, Date = 2, ItemCode = 3, Title = 4, IssueCode = 5, IssueDescription = 6,
                     Price = 7, Quantity = 8, IssueNumber = 9, Minimum = 10, Commission = 11, Df = 12, DfTotal = 13;
}
// Buttons of the Command1 array.
namespace cmd {
inline constexpr int Insert = 0, Modify = 1, Delete = 2, Exit = 3, Start = 4, Repair = 5, Publications = 6, Clear = 7,
                     Print = 8;
}
} // namespace receipt

class ReceiptWindow : public QDialog {
    Q_OBJECT
public:
    ReceiptWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~ReceiptWindow() override;

    // False when the press department setting is empty: the window is then not to be shown.
    bool canShow() const { return canShow_; }
    bool isBusy() const { return busy_.busy(); }

    QLineEdit* text(int index) const { return texts_.at(index); }
    QPushButton* command(int index) const { return commands_.at(index); }
    QComboBox* publisherList() const { return combo_; }
    QCheckBox* minimumTick() const { return tick_; }
    QTableWidget* grid() const { return grid_; }
    int nextFreeRow() const { return nextFreeRow_; }
    int64_t chosenLineId() const { return chosenLineId_; }
    ChangeMode changeMode() const { return mode_; }

    // The button actions, as a click runs them (busy guard, totals afterwards).
    void runButton(int index);
    // The double click on a grid row.
    void chooseRow(int row);
    // The receipt item finder on a box (no control of this window calls it).
    void openReceiptItemFinder(int boxIndex);
    TitleFinderWindow* titleFinder() const { return titleFinder_.get(); }
    ReceiptItemFinderWindow* itemFinder() const { return itemFinder_.get(); }

    // Report "3" of the delivery notes of a date; without it the print button stays disabled.
    using NotesReport =
        std::function<void(const WindowContext& context, Messages& messages, QWidget* parent, const QDate& day)>;
    static void setNotesReport(NotesReport report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void initWindow();
    void setupGrid();
    void loadLines();
    std::string sumGrid();
    int64_t wholeInCell(int row, int column) const;
    void setLineEntryEnabled(bool on);
    void endNoteWork();
    void startNote();
    void addLine();
    void modifyLine();
    void deleteLine();
    void showNoteAgain();
    void repair();
    void clearEntry();
    void resetEntryBoxes();
    // A click on the grid: no line chosen, the line boxes open for a new line.
    void dropChosenLine();
    // Writes the cells of a grid line at table row `tableRow`.
    void putLine(int tableRow, const std::array<std::string, receipt::col::Count>& cells);
    void showPublications(HourglassScope& busy);
    void print(HourglassScope& busy);
    void openTitleFinder();
    void boxLeft(int index);
    void boxEntered(int index);
    bool filterKey(QLineEdit* box, int index, QKeyEvent* key);
    void watchKeys();
    LineBoxes lineBoxes() const;
    std::string str(int index) const;
    void setText(int index, const std::string& value);

    Messages& messages_;
    const WindowContext& context_;
    std::unique_ptr<Database> db_;
    bool canShow_ = true;
    Hourglass busy_;
    bool centred_ = false;
    int nextFreeRow_ = 1;
    int64_t chosenLineId_ = 0;
    ChangeMode mode_ = ChangeMode::None;
    LineBefore before_;
    std::optional<OpenNote> note_;
    std::map<int, QLineEdit*> texts_;
    std::map<int, QPushButton*> commands_;
    QComboBox* combo_ = nullptr;
    QCheckBox* tick_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::unique_ptr<TitleFinderWindow> titleFinder_;
    std::unique_ptr<ReceiptItemFinderWindow> itemFinder_;
};

// The window for the main window's menu (modeless: the close button unloads it, F12 only hides
// it); nullptr when it may not be shown.
std::unique_ptr<ReceiptWindow> MakeReceiptWindow(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::press
