#pragma once
// The returns window `Apostolh`: the header of a return note to one publisher, the grid of its
// lines with two totals, the entry of one returned issue, the change and deletion of a line,
// the print of the note and the finders. The statements are ReturnsStore's.
#include "press/ReturnFinderWindows.h"
#include "common/WindowContext.h"
#include "widgets/BusyGuard.h"
#include "press/ReturnsStore.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kiostra {
class Messages;
class PreviewControl;
} // namespace kiostra

namespace kiostra::press {

// Indexes of the Text1 boxes.
namespace box {
constexpr int TotalPieces = 0, Number = 1, Date = 2, Code = 3, Title = 4, IssueCode = 5, Description = 6, Price = 7,
              Stock = 8, IssueNumber = 9, Copies = 10, TotalReturned = 11;
}
// Indexes of the Command1 buttons.
namespace button {
constexpr int Add = 0, Change = 1, Delete = 2, Close = 3, Start = 4, Print = 6, List = 8;
}
// Columns of the grid.
namespace col {
constexpr int Number = 0, Code = 1, Title = 2, IssueCode = 3, Description = 4, Price = 5, Stock = 6, IssueNumber = 7,
              ItemId = 8, NoteId = 9, LineId = 10, Commission = 11, Received = 12, Returned = 13, Count = 14;
}

class ReturnsWindow : public QDialog {
    Q_OBJECT
public:
    // Opens the current store; throws DbError when it cannot.
    ReturnsWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~ReturnsWindow() override;

    QLineEdit* text1(int index) const { return text1_[size_t(index)]; }
    QPushButton* command(int index) const;
    QComboBox* publisher() const { return combo_; }
    QTableWidget* grid() const { return grid_; }
    bool busy() const { return busy_.busy(); }
    // The grid as the original counted it: the header row and the rows under it.
    int gridRows() const;
    // Cell of a grid row counted that way (row 1 = the first line).
    std::string cell(int row, int column) const;
    int nextReturnRow() const { return nextRow_; }
    int64_t currentNote() const { return note_.note; }
    int64_t noteMovementId() const { return note_.movement; }
    int64_t pickedLineId() const { return pickedLine_; }
    const std::string& itemTag() const { return itemTag_; }

    // How a finder or the print window is shown modally (tests drive them in place).
    std::function<void(QDialog&)> runModal;
    // The preview control of the printed note (the on-screen preview when empty).
    std::function<std::unique_ptr<PreviewControl>()> previewFactory;

    // The finders, loaded on first use.
    IssueCodeBuilder& builder();
    ReceivedIssueFinder& issueFinder(IssueFinderKind kind);
    ReturnableItemFinder& returnableFinder();

    // Actions of the buttons (each recomputes the totals afterwards).
    void addLine();
    void changeQuantity();
    void deleteLine();
    void startNote();
    void printNote();
    void openBuilder();

    // Events of the controls.
    void chooseRow(int row);  // a click on the grid
    void pickRow(int row);    // a double click on the grid
    void leaveBox(int index); // a box lost the focus
    void titleEnter();        // Enter in the title box
    void descriptionEnter();  // Enter in the description box
    void publisherChosen();
    void headerEntered(); // the number or date box received the focus
    // The lookup of the chosen item; mode 2 opens the returnable-item finder first.
    void lookupReturnItem(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void watchKeys();
    void initReturnsWindow();
    void proposeNote();
    void setupReturnGrid();
    void loadReturnLines();
    void setReturnEntryEnabled(bool on);
    bool findOrCreateReturnNote();
    void issueLookup();
    bool runIssueLookup(); // false ends the leave event without the stock refresh
    void refreshStock();
    void emptyEntryBoxes(); // Text1(3) to Text1(10) and the item tag
    void refreshTotals();
    void run(void (ReturnsWindow::*action)());
    void showModal(QDialog& dialog);
    void emptyGrid();
    void setCell(int row, int column, const std::string& text);
    void ensureRows(int rows);

    Messages& messages_;
    const WindowContext& context_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ReturnsStore> store_;
    QComboBox* combo_ = nullptr;
    std::array<QLineEdit*, 12> text1_{};
    std::array<QPushButton*, 9> command_{};
    QTableWidget* grid_ = nullptr;
    QLabel* hint_ = nullptr;
    std::unique_ptr<IssueCodeBuilder> builder_;
    std::array<std::unique_ptr<ReceivedIssueFinder>, 3> issueFinders_;
    std::unique_ptr<ReturnableItemFinder> returnable_;

    std::string itemTag_;  // Tag of Text1(3): the chosen press item's AA
    std::string stockTag_; // Tag of Text1(8)
    std::string priceTag_; // Tag of Text1(7) at the pick
    std::string qtyTag_;   // Tag of Text1(10) at the pick
    ReturnNoteId note_;
    int64_t pickedLine_ = 0;
    int nextRow_ = 1;
    Hourglass busy_;
};

// Opens the returns window modeless (as the main menu's hidden entry would); nullptr with a
// message when the store cannot be opened.
std::unique_ptr<ReturnsWindow> MakeReturnsWindow(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::press
