#pragma once
// The sales window `Timologhsh`: shows a SalesSession and forwards the cashier's edits and
// commands to it. Controls carry the object names of the original control arrays
// (Text1(14) is "Text1_14").
#include "fiscal/RegisterLink.h"
#include "platform/SerialPort.h"
#include "sales/ItemFinderWindows.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesSession.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"

#include <QTableWidget>
#include <QWidget>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::sales {

// Buttons Command1(0) .. Command1(5).
namespace cmd {
inline constexpr int Drawer = 0, Search = 1, NewDocument = 2, Exit = 3, Issue = 4, Scrolling = 5;
inline constexpr int Count = 6;
} // namespace cmd

// The main window's two timers (shortage ticker and minute stamp): the sales window stops
// them while it issues a document (false) and starts them again after every action (true).
// The main window installs the function; without one nothing is paused.
void setMainTimerPause(std::function<void(bool enabled)> pause);

// The sales grid: a table that asks before opening an editor and reports its keys and the
// right mouse button.
class SalesGridWidget : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    std::function<bool(int row, int column)> canEdit;
    std::function<int(int column)> maxLength;
    std::function<bool(QKeyEvent*)> keyHook; // true: handled
    std::function<void(bool pressed)> rightButton;
    // A cell's editor is open (and, inside an edit's handler, still committing).
    bool editing() const { return state() == EditingState; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class SalesWindow : public QWidget {
    Q_OBJECT
public:
    SalesWindow(WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~SalesWindow() override;

    // The load: opens the current store, fills the lists, probes the register, clears.
    // False (after a message) when the store cannot be opened.
    bool load();
    SalesSession& session() { return *session_; }

    // The window's commands.
    void issueAction();       // Command1(4) and F10
    void clearAction();       // Command1(2)
    void toggleScrolling();   // Command1(5)
    void drawerAction();      // Command1(0)
    void searchAction();      // Command1(1)
    void goToFirstEmptyRow(); // F5
    int captionScrolling() const { return scrolling_; }

    // What the shortage ticker writes into the panel.
    void setShortageText(const std::string& text);
    bool issueRunning() const { return issuing_; }

    // The payment dialog (replaceable by tests): what the operator chose for the euro total.
    std::function<PaymentAnswer(const std::string& euroTotal)> paymentPrompt;
    // The window of the items under their minimum (double click on the shortage panel).
    std::function<void()> showShortages;
    // The register timings (tests shorten them).
    RegisterTiming registerTiming;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showSession(); // session -> widgets
    void showGrid();
    void showHeadings(); // the headings of a new document or of a loaded one
    // Widens the columns whose heading would be cut, within the width the grid took for a new
    // document: the window keeps its width in every mode.
    void fitHeadings();
    // The grid's current cell takes the focus: the scanner types there.
    void focusCurrentCell();
    // The editor of the cell being typed, while one is open.
    QLineEdit* cellEditor() const;
    // Ends the cell being typed as Enter would; false when it is still open or its lookup showed
    // a window (a finder, a message) the cashier answers first.
    bool endCellEdit();
    // Drops what the cell being typed holds, uncommitted (another window took the keyboard);
    // true when it held something typed.
    bool dropCellTyping();
    template <class Modal> void withNormalPointer(Modal modal);
    void gridEdited(QTableWidgetItem* item);
    // Shows what an edit committed by the cell's editor changed, once the editor has closed.
    void showEditedSession();
    void currentCellMoved(int row, int column, int oldRow, int oldColumn);
    bool gridKey(QKeyEvent* event);
    void dateLeft();
    void timeLeft();
    // Runs a handler's work; a failure shows a message instead of leaving the handler.
    bool guarded(const std::function<void()>& action);
    // One action of the window: the hourglass while it runs; however it ends, the window is
    // enabled again and the clock runs on. Not entered while another action runs.
    class Action {
    public:
        explicit Action(SalesWindow& w);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;
        bool entered() const { return entered_; }
        // From here the window is switched off: the keys typed for it are kept until the action
        // ends, and then delivered, unless dropKeptKeys() said the window is not ready for them.
        void keepKeys() { kept_.emplace(&w_); }
        void dropKeptKeys()
        {
            if (kept_)
                kept_->drop();
        }
        void end();

    private:
        SalesWindow& w_;
        bool entered_;
        std::optional<KeptKeysScope> kept_;
    };
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }

    std::unique_ptr<Database> db_;
    std::unique_ptr<SalesSession> session_;
    // Ends with the window's destructor, before the widgets go (an open cell editor commits then).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<ItemFinders> finders_;
    // A message of the issue drops the keys typed while the window is switched off.
    KeptKeysMessages messages_;
    WindowContext& context_;
    SerialPort port_;
    std::unique_ptr<RegisterLink> link_;
    std::ofstream itemsFile_;

    std::array<QLineEdit*, box::Count> boxes_{};
    QComboBox* types_ = nullptr;
    QComboBox* customers_ = nullptr;
    QCheckBox* noPrint_ = nullptr;
    QCheckBox* noVatZero_ = nullptr;
    QLabel* rate_ = nullptr;
    QLabel* readoutLabel_ = nullptr;
    QLabel* panel_ = nullptr;
    std::array<QPushButton*, cmd::Count> buttons_{};
    SalesGridWidget* grid_ = nullptr;
    QTableWidget* summary_ = nullptr;
    std::string dateTag_;
    QLineEdit* boxLeftWithWindow_ = nullptr; // a head box had the keyboard when another window took it
    int scrolling_ = 1;
    bool filling_ = false;
    bool issuing_ = false;
    bool editShowPending_ = false;
    Hourglass hourglass_;
    bool changeHeadings_ = false;
    int gridWidth_ = 0;  // the grid's width with the headings of a new document
    int issueWidth_ = 0; // and its issue column's
};

// The loaded sales window, shown modeless (the main window's sales entry); nullptr when it
// could not load.
std::unique_ptr<SalesWindow> OpenSalesWindow(WindowContext& context, Messages& messages, QWidget* parent = nullptr);

} // namespace kiostra::sales
