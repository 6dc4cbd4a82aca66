/*
 * Runs the dialog in which returns to a publisher are entered, changed, deleted and printed, one
 * note at a time. Publisher, number and date go through startNote(), which finds or creates the
 * note in ReturnsStore, opens the entry boxes and loads the lines into the grid. The actions run
 * through run(), which reports failures and recomputes the totals. An issue code is resolved to an
 * item when its box is left, directly or through a finder window, and the item's key waits in
 * itemTag_ until addLine() stores it. busy_ and EventsLive keep handlers from starting inside one
 * another.
 */
#include "press/ReturnsWindow.h"

#include "database/FileCheck.h"
#include "common/Counters.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/Text.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "press/NoteGrid.h"
#include "press/ReturnNotePrint.h"
#include "press/ReturnRules.h"
#include "reports/PreviewControl.h"
#include "widgets/BusyGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kiostra::press {

namespace {

constexpr const char* kMoney = "###,###,###,##0.00";
constexpr const char* kSaveFailed = "Λαθος κατά την καταχώρηση ";
constexpr const char* kErrorDescription = "Περιγραφή λάθους ";

// The line's keys and figures stay hidden; the last column takes the spare width.
constexpr GridColumn kColumns[col::Count] = {
    {"A/A", 585},
    {"Κωδικός", 1800},
    {"Τίτλος εντύπου", 3600},
    {"Κωδικός έκδοσης", 1890},
    {"Περιγραφή", 1890},
    {"Τιμή", 1080},
    {"Υπόλοιπο", 1200},
    {"Τεύχος", 1035, true},
    {"", 0, true},
    {"", 0, true},
    {"", 0, true},
    {"", 0, true},
    {"", 0, true},
    {"Επιστρέφω"},
};
// Counted as gridRows() counts, header included; ensureRows() takes the header off again.
constexpr int kSetupRows = 7; // the header row and six empty rows

// Gives a number with a decimal comma and no grouping or fixed decimals: 12.5 becomes "12,5".
std::string plainNumber(double v)
{
    std::string t = Value(v).toText();
    for (char& c : t)
        if (c == '.')
            c = ',';
    return t;
}

// Lets refreshTotals() go on past a cell that is blank or not a number, which counts as 0 instead
// of ending the sum with an error.
int64_t wholeOrZero(const std::string& text)
{
    try {
        return isBlank(text) ? 0 : regional::cLng(text);
    } catch (const regional::VbError&) {
        return 0;
    }
}

// Only the two error types with a number of their own give one; any other exception is shown as
// number 0.
std::string errorText(const std::exception& e)
{
    if (auto* db = dynamic_cast<const DbError*>(&e))
        return std::to_string(db->number());
    if (auto* vb = dynamic_cast<const regional::VbError*>(&e))
        return std::to_string(vb->number());
    return "0";
}

} // namespace

// The order matters: the store is opened before anything reads from it, and the widgets are built
// before the key watching and the first fill, which go through text1_ and command_. A failure that
// leaves the constructor is told by MakeReturnsWindow().
ReturnsWindow::ReturnsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent,
                  Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
          messages_(messages), context_(context)
{
    setObjectName("Apostolh");
    // The child windows are run through this function by way of showModal(), so replacing it
    // changes how they are run without touching the actions.
    runModal = [](QDialog& d) { d.exec(); };
    setWindowTitle(
        qs(iniCaption("EpistrofhPeriodikvnKaiEfhmeridvn", "Caption", "Επιστροφή περιοδικών και εφημερίδων")));
    db_ = openCurrentStore(context_);
    store_ = std::make_unique<ReturnsStore>(*db_);
    build();
    SetUpControls(this);
    watchKeys();
    CentreFormWhenShown(this);
    initReturnsWindow();

    std::vector<Publisher> publishers;
    // A failed read is logged and then handled like an empty list: the window opens, but its Start
    // button stays off.
    try {
        publishers = store_->livePublishers();
    } catch (const std::exception& e) {
        qWarning("publishers: %s", e.what());
    }
    if (publishers.empty()) {
        messages_.show("Δεν έχετε ορίσει εκδότες", "Προσοχή", MsgIcon::Critical);
        command_[button::Start]->setEnabled(false);
        return;
    }
    // The publisher's key travels as item data; findOrCreateReturnNote() reads it back, so two
    // publishers with the same description stay apart.
    for (const Publisher& p : publishers)
        combo_->addItem(qs(p.description), QVariant::fromValue<qlonglong>(p.aa));
    // Adding the first item to an empty combo box selects it. Clearing the selection makes the
    // user choose, and findOrCreateReturnNote() refuses an index below 0.
    combo_->setCurrentIndex(-1);
    SetDigitsOnly(text1_[box::Number]);
    proposeNote();
}

// A window destroyed in the middle of an action would otherwise leave the application's override
// cursor in place, since that cursor belongs to the application and not to the window.
ReturnsWindow::~ReturnsWindow()
{
    if (busy_)
        QApplication::restoreOverrideCursor();
}

// An index outside the array gives nullptr, so the caller must test the result.
QPushButton* ReturnsWindow::command(int index) const
{
    return index >= 0 && index < int(command_.size()) ? command_[size_t(index)] : nullptr;
}

void ReturnsWindow::build()
{
    setFont(QFont("Arial", 10));
    auto* frame = new QWidget(this);
    frame->setObjectName("Frame1_0");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a window of one size
    outer->addWidget(frame);
    auto* main = new QVBoxLayout(frame);
    main->setContentsMargins(0, 0, 0, 0);

    // The position in text1_ is the box's identity: the box constants index it, and eventFilter()
    // passes the same number to leaveBox().
    for (int i = 0; i < 12; ++i) {
        auto* b = new QLineEdit(frame);
        b->setObjectName(QString("Text1_%1").arg(i));
        b->installEventFilter(this);
        text1_[size_t(i)] = b;
    }
    auto button = [&](int index, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), frame);
        b->setObjectName(QString("Command1_%1").arg(index));
        // In a dialog, buttons are auto-default unless told otherwise, and Enter in a text box
        // would then press one of them instead of only moving or searching.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        command_[size_t(index)] = b;
        return b;
    };
    auto label = [&](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), frame);
        l->setBuddy(buddy);
        return l;
    };

    // Header.
    auto* header = new QGroupBox(QString::fromUtf8("Στοιχεία παραστατικού αποστολής"), frame);
    header->setObjectName("SSFrame1_0");
    auto* hl = new QHBoxLayout(header);
    combo_ = new QComboBox(header);
    combo_->setObjectName("Combo1");
    combo_->setMinimumContentsLength(25);
    combo_->installEventFilter(this);
    text1_[box::Number]->setMaxLength(6);
    text1_[box::Number]->setAlignment(Qt::AlignRight);
    // Leaving the date box also checks it (leaveBox): a wrong date is told, not kept quiet.
    MakeDateBox(text1_[box::Date], 128);
    const int digit = fontMetrics().horizontalAdvance('0');
    text1_[box::Number]->setFixedWidth(digit * 8 + 12);
    text1_[box::Date]->setFixedWidth(digit * 12 + 12);
    hl->addWidget(label("&1. Προς ", combo_));
    hl->addWidget(combo_, 1);
    hl->addWidget(label("&2. Αριθμός δελτίου", text1_[box::Number]));
    hl->addWidget(text1_[box::Number]);
    hl->addWidget(label("&3. Ημερομηνία", text1_[box::Date]));
    hl->addWidget(text1_[box::Date]);
    hl->addWidget(button(button::Start, "&4. Εναρξη  εργασίας "));
    main->addWidget(header);

    // Grid.
    grid_ = MakeNoteGrid(frame);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->installEventFilter(this);
    QFont gridFont("Arial");
    gridFont.setPointSizeF(10);
    grid_->setFont(gridFont);
    {
        QHeaderView* h = grid_->horizontalHeader();
        h->setFont(gridFont);
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        h->setMinimumHeight(QFontMetrics(gridFont).height() + margin + 6);
    }
    grid_->setMinimumHeight(300);
    // Qt counts the table's rows from 0 without the header, while this window counts the header as
    // row 0, hence the + 1. The reverse step is in cell() and setCell().
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int) { chooseRow(r + 1); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { pickRow(r + 1); });
    main->addWidget(label("&5. Περιεχόμενα δελτίου", grid_));
    main->addWidget(grid_, 1);

    // Entry of one returned issue.
    auto* entry = new QGridLayout;
    struct EntryBox {
        int index;
        const char* label;
        int maxLength;
        int chars;
    };
    const EntryBox boxes[] = {{box::Title, "&6.Τίτλος", 25, 25},       {box::IssueCode, "&7.Κωδικός έκδοσης", 15, 16},
                              {box::Description, "Περιγραφή", 15, 15}, {box::Price, "Τιμή", 0, 9},
                              {box::Stock, "Υπόλοιπο", 0, 8},          {box::Copies, "&Επιστρέφω", 10, 8}};
    int column = 0;
    for (const EntryBox& b : boxes) {
        QLineEdit* e = text1_[size_t(b.index)];
        if (b.maxLength > 0)
            e->setMaxLength(b.maxLength);
        // A box with a length limit is sized by that limit; the others have none, so their width
        // is that of `chars` zeros plus 16 pixels.
        e->setMinimumWidth(b.maxLength > 0 ? WidthForMaxLength(e)
                                           : fontMetrics().horizontalAdvance(QString(b.chars, QChar('0'))) + 16);
        entry->addWidget(label(b.label, e), 0, column);
        entry->addWidget(e, 1, column);
        ++column;
    }
    text1_[box::IssueCode]->setToolTip(QString::fromUtf8("Είναι της μορφής xxxx-DDMMYYYY-z"));
    for (int i : {box::Price, box::Stock, box::Copies})
        text1_[size_t(i)]->setAlignment(Qt::AlignRight);
    // The item code and the issue number are kept, not shown.
    auto* codeLabel = label("&5.Κωδικός", text1_[box::Code]);
    auto* issueLabel = label("Τέυχος", text1_[box::IssueNumber]);
    for (QWidget* w :
         std::initializer_list<QWidget*>{text1_[box::Code], text1_[box::IssueNumber], codeLabel, issueLabel})
        w->setVisible(false);
    main->addLayout(entry);
    hint_ = new QLabel(QString::fromUtf8("Αν δεν ξέρετε το κωδικό έκδοσης Βάλτε το τίλο και Enter , στη περιγραφή "
                                         "βάλτε * και Enter"),
                       frame);
    hint_->setObjectName("Label1_13");
    main->addWidget(hint_);

    // Totals and buttons.
    auto* totals = new QHBoxLayout;
    totals->addWidget(label("Σύνολο τεμαχίων", text1_[box::TotalPieces]));
    for (int i : {box::TotalPieces, box::TotalReturned}) {
        text1_[size_t(i)]->setEnabled(false);
        text1_[size_t(i)]->setAlignment(Qt::AlignRight);
        text1_[size_t(i)]->setFixedWidth(digit * 10 + 12);
        totals->addWidget(text1_[size_t(i)]);
    }
    totals->addStretch(1);
    main->addLayout(totals);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(button::Add, "F10 Εισαγωγή "));
    buttons->addWidget(button(button::Change, "Μεταβολή "));
    buttons->addWidget(button(button::Delete, "Διαγραφή "));
    buttons->addWidget(button(button::Print, "F5  Έκδοση  παραστατικού "));
    buttons->addWidget(button(button::List, "&8. Λίστα       εντύπων     "));
    buttons->addStretch(1);
    buttons->addWidget(button(button::Close, "F12 Εξοδος  "));
    main->addLayout(buttons);

    connect(command_[button::Add], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::addLine); });
    connect(command_[button::Change], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::changeQuantity); });
    connect(command_[button::Delete], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::deleteLine); });
    connect(command_[button::Start], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::startNote); });
    connect(command_[button::Print], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::printNote); });
    connect(command_[button::List], &QPushButton::clicked, this, [this] { run(&ReturnsWindow::openBuilder); });
    connect(command_[button::Close], &QPushButton::clicked, this, [this] { close(); });
    // `activated` comes only from a choice by the user, so filling the list and clearing the
    // selection in the constructor do not reach publisherChosen().
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this] { publisherChosen(); });

    // The tab order differs from the order of creation, which Qt would use by itself. The stock
    // and total boxes are left out because they are kept disabled.
    QWidget* order[] = {combo_,
                        text1_[box::Number],
                        text1_[box::Date],
                        command_[button::Start],
                        grid_,
                        text1_[box::Title],
                        text1_[box::IssueCode],
                        text1_[box::Description],
                        text1_[box::Price],
                        text1_[box::Copies],
                        command_[button::List],
                        command_[button::Add],
                        command_[button::Change],
                        command_[button::Delete],
                        command_[button::Print],
                        command_[button::Close]};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The grid's visible columns decide the window's width.
    int width = 0;
    // Column widths are in twips, 1440 to the inch: at 96 dpi k is 15, so 585 twips become 39
    // pixels. The lower bound of 1 prevents a division by zero.
    const double k = 1440.0 / std::max(1, logicalDpiX());
    for (const GridColumn& c : kColumns)
        if (!c.hidden)
            width += int(c.twips / k);
    grid_->setMinimumWidth(width + 120);
}

void ReturnsWindow::initReturnsWindow()
{
    {
        // Clearing and filling the boxes must not be taken for typing by the user, so it is done
        // with the handlers quiet.
        const QuietEvents quiet;
        for (QLineEdit* b : text1_) {
            b->clear();
            SetUpperCase(b);
        }
        // Today's date stays only when there are no publishers; otherwise proposeNote() replaces
        // it at the end of the constructor.
        text1_[box::Date]->setText(qs(regional::formatDate(MinuteClockNow().date())));
        for (int i : {box::Price, box::Stock}) {
            text1_[size_t(i)]->setText("0");
            SetDigitsOnly(text1_[size_t(i)]);
        }
        // The price is the issue's own: only the list button opens it for typing.
        text1_[box::Price]->setEnabled(false);
        setupReturnGrid();
    }
    setReturnEntryEnabled(false);
}

// Both values are only proposals that the user may overwrite. The date is the day after the
// current one, so on 31/12 it proposes 01/01 of the next year.
void ReturnsWindow::proposeNote()
{
    text1_[box::Number]->setText(qs(std::to_string(storesettings::readNextReturnNoteNumber())));
    text1_[box::Date]->setText(qs(regional::formatDate(MinuteClockNow().date().addDays(1))));
}

// ---- Grid ----------------------------------------------------------------------------------

int ReturnsWindow::gridRows() const
{
    // The header counts as a row: a table of 6 rows gives 7, and the valid data rows are 1 to 6.
    return grid_->rowCount() + 1;
}

// A cell never filled has no table item and reads as "". Callers rely on this to recognise an
// unused row by its empty number or stock.
std::string ReturnsWindow::cell(int row, int column) const
{
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? str(item->text()) : std::string();
}

void ReturnsWindow::setCell(int row, int column, const std::string& text)
{
    PutGridCell(grid_, row - 1, column, qs(text), column <= col::IssueNumber ? Qt::AlignCenter : Qt::Alignment());
}

// Sets the count exactly, so it also shrinks the grid and drops the rows beyond it. The value
// includes the header: 7 gives 6 table rows.
void ReturnsWindow::ensureRows(int rows)
{
    grid_->setRowCount(std::max(0, rows - 1));
}

void ReturnsWindow::emptyGrid()
{
    // note_ and nextRow_ are left as they were. Both callers switch the entry off first, and
    // startNote() sets the two anew before it is switched on again.
    grid_->clearContents();
    ensureRows(kSetupRows);
}

// Brings grid and entry boxes back to the state before a note is open. startNote() calls it with
// the header already filled in and reads the header again afterwards, so the publisher, number and
// date must not be cleared here.
void ReturnsWindow::setupReturnGrid()
{
    grid_->setEnabled(false);
    LayOutNoteGrid(grid_, kColumns, 1440.0 / std::max(1, logicalDpiX()));
    ensureRows(kSetupRows);

    {
        const QuietEvents quiet;
        for (int i = box::Code; i <= box::TotalReturned; ++i)
            text1_[size_t(i)]->clear();
        setReturnEntryEnabled(false);
    }
    text1_[box::TotalPieces]->setText("0");
    // Without this, the item identified for an earlier entry would still count as chosen in the
    // next one.
    itemTag_.clear();
    text1_[box::Copies]->clear();
}

void ReturnsWindow::loadReturnLines()
{
    const std::vector<ReturnLineRow> rows = store_->noteLines(note_.note);
    // nextRow_ is the row the next line will take. It starts at 1 and ends one past the last
    // loaded line, where addLine() continues.
    nextRow_ = 1;
    // Two more than the lines: one for the header and one free row. Ten lines give 12, that is 11
    // table rows. A note without lines keeps the rows it was set up with.
    if (!rows.empty())
        ensureRows(int(rows.size()) + 2);
    for (const ReturnLineRow& r : rows) {
        const int row = nextRow_;
        setCell(row, col::Number, std::to_string(row));
        // A line whose item is gone still gets its number, keys and quantity below, so it can be
        // picked and deleted.
        if (r.item) {
            const ReturnItem& it = *r.item;
            setCell(row, col::Code, it.code);
            setCell(row, col::Title, it.title);
            setCell(row, col::IssueCode, it.issueCode);
            setCell(row, col::Description, it.issueDescription);
            // pickRow() copies this text into the price box and priceTag_, so a later quantity
            // change reckons with the price as shown here, to two decimals.
            setCell(row, col::Price, regional::format(it.price, "###,##0.00"));
            setCell(row, col::IssueNumber, it.issueNumber);
            setCell(row, col::Commission, plainNumber(it.commission));
            setCell(row, col::Received, std::to_string(it.received));
        }
        // A line whose item has no stock row counts no stock, so that the totals go on past it.
        setCell(row, col::Stock, std::to_string(r.stock.value_or(0)));
        setCell(row, col::ItemId, std::to_string(r.itemId));
        setCell(row, col::NoteId, std::to_string(r.note));
        setCell(row, col::LineId, std::to_string(r.line));
        setCell(row, col::Returned, std::to_string(r.returned));
        ++nextRow_;
    }
    // The table counts from 0, so nextRow_ - 1 is the free row after the last line, not the last
    // line itself.
    grid_->setCurrentCell(nextRow_ - 1, 0);
}

// Switches the parts that need an open note. Print is not among them: printNote() decides by the
// first grid row instead.
void ReturnsWindow::setReturnEntryEnabled(bool on)
{
    const QuietEvents quiet;
    for (int i : {box::Code, box::Title, box::IssueCode, box::Copies})
        text1_[size_t(i)]->setEnabled(on);
    text1_[box::Stock]->setEnabled(false);
    grid_->setEnabled(on);
    for (int i : {button::Add, button::Change, button::Delete, button::List})
        command_[size_t(i)]->setEnabled(on);
    // Change and Delete need a picked line, so switching the entry on leaves them off until
    // pickRow() has accepted one.
    if (on) {
        command_[button::Change]->setEnabled(false);
        command_[button::Delete]->setEnabled(false);
    }
}

void ReturnsWindow::refreshTotals()
{
    int64_t pieces = 0, returned = 0;
    // Stops at the first empty stock cell, so a used row must have that cell filled: stocks 5, 0
    // and 7 add up to 12, but with the middle one empty the sum would end at 5.
    for (int row = 1; row < gridRows() && !cell(row, col::Stock).empty(); ++row) {
        pieces += wholeOrZero(cell(row, col::Stock));
        returned += wholeOrZero(cell(row, col::Returned));
    }
    text1_[box::TotalPieces]->setText(qs(regional::format(double(pieces), "###,###,##0")));
    text1_[box::TotalReturned]->setText(qs(regional::format(double(returned), "###,###,##0")));
}

// ---- Actions -------------------------------------------------------------------------------

void ReturnsWindow::run(void (ReturnsWindow::*action)())
{
    // An action asked for while another is working is dropped, not queued. This covers keys
    // pressed while a finder opened by an issue lookup is showing.
    if (busy_)
        return;
    try {
        (this->*action)();
    } catch (const std::exception& e) {
        // Whatever an action did not foresee: the window stays usable.
        messages_.show(std::string("Λάθος με αριθμό ") + errorText(e) + "\r" + kErrorDescription + e.what(),
                       "Προσοχή λάθος", MsgIcon::Critical);
    }
    // Reached after a failed action too, so the totals match whatever the grid holds by then.
    refreshTotals();
}

void ReturnsWindow::showModal(QDialog& dialog)
{
    if (runModal)
        runModal(dialog);
}

// Opens the note named by the header. changeQuantity() and deleteLine() also end here, so that the
// grid is read afresh from the store and the pick is dropped.
void ReturnsWindow::startNote()
{
    const auto date = regional::parseDate(str(text1_[box::Date]->text()));
    if (!date) {
        messages_.show("Η ημερομηνία είναι λάθος", "Προσοχή στην ημερομηνία", MsgIcon::Critical);
        grid_->setEnabled(false);
        for (int i = box::Code; i <= box::Stock; ++i)
            text1_[size_t(i)]->setEnabled(false);
        command_[button::Add]->setEnabled(false);
        return;
    }
    // Rewritten in the standard form, so the text that findOrCreateReturnNote(), addLine() and the
    // printed note read is the date just accepted.
    text1_[box::Date]->setText(qs(regional::formatDate(*date)));
    setupReturnGrid();
    // Cleared before the search, so that when it fails no key of the previous note stays behind
    // for an action to use.
    note_ = {};
    pickedLine_ = 0;
    if (!findOrCreateReturnNote())
        return;
    // Must come before the focus call below: a disabled box cannot take the focus.
    setReturnEntryEnabled(true);
    loadReturnLines();
    text1_[box::Title]->setFocus();
}

bool ReturnsWindow::findOrCreateReturnNote()
{
    if (context_.storeCode == 0) {
        messages_.show("Δεν έχετε ορίσει το κωδικό καταστήματος", "Προσοχή", MsgIcon::Information);
        return false;
    }
    // The index is tested as well as the text, because the publisher's key is read from the chosen
    // list entry.
    if (combo_->currentText().isEmpty() || combo_->currentIndex() < 0) {
        messages_.show("Δεν έχετε επιλέξει τον εκδότη", "Προσοχή", MsgIcon::Information);
        return false;
    }
    const std::string numberText = str(text1_[box::Number]->text());
    if (isBlank(numberText)) {
        messages_.show("Δεν έχετε δώσει τον αριθμό του παραστατικού", "Προσοχή", MsgIcon::Information);
        return false;
    }
    try {
        // The date has a value here because startNote(), the caller, has just parsed it and
        // written it back.
        const QDate date = *regional::parseDate(str(text1_[box::Date]->text()));
        const int64_t publisher = combo_->currentData().toLongLong();
        const int32_t number = regional::cLng(trimmed(numberText));
        // An existing note with the same date, publisher and number is opened again, so pressing
        // Start twice does not create a second one.
        if (auto found = store_->findNote(date, publisher, number)) {
            note_ = *found;
            return true;
        }
        note_ = store_->createNote(date, publisher, str(combo_->currentText()), number, numberText);
        // Written only for a note just created; opening an older note leaves the stored last
        // number alone.
        storesettings::writeLastReturnNote(trimmed(numberText));
        return true;
    } catch (const std::exception& e) {
        messages_.show(std::string("Συνέβει λάθος κατα τη καταχώρηση του παραστατικού αποστολής \r") +
                           kErrorDescription + e.what(),
                       "Προσοχή", MsgIcon::Information);
        // With the keys back at zero and false returned, startNote() stops before it opens the
        // entry.
        note_ = {};
        return false;
    }
}

// Handles its own errors instead of leaving them to run(), because a duplicate key gets a message
// of its own. The boxes are emptied only after the line is stored, so a refused or failed entry
// can be corrected and sent again.
void ReturnsWindow::addLine()
{
    ReturnEntry entry{itemTag_,
                      str(text1_[box::Code]->text()),
                      str(text1_[box::Title]->text()),
                      str(text1_[box::IssueCode]->text()),
                      str(text1_[box::Description]->text()),
                      str(text1_[box::Price]->text()),
                      str(text1_[box::Stock]->text()),
                      str(text1_[box::Copies]->text())};
    try {
        const bool emptyStock = entry.stock.empty();
        const bool valid = ValidateReturnLine(entry, messages_);
        // The check may have turned an empty stock into "0"; the box is brought in line even when
        // the entry is refused, so the user sees the figure the quantity was compared with.
        if (emptyStock)
            text1_[box::Stock]->setText(qs(entry.stock));
        if (!valid)
            return;
        // Starts after the checks, so their messages are shown without the busy state.
        HourglassScope busy(busy_);
        NewReturnLine line;
        line.note = note_.note;
        // The first check has refused an empty itemTag_, so there is a key to convert.
        line.itemId = std::stoll(itemTag_);
        line.stock = regional::cLng(trimmed(entry.stock));
        line.quantity = regional::cLng(entry.quantity);
        line.date = *regional::parseDate(str(text1_[box::Date]->text()));
        const std::optional<ReturnItem> item = store_->itemById(line.itemId);
        // Stored before the grid is touched: if this throws, the grid and nextRow_ stay as they
        // were.
        const int64_t lineId = store_->addLine(line);

        const int row = nextRow_;
        setCell(row, col::Number, std::to_string(row));
        // Columns and boxes are matched by their distance from Code: the column after it takes the
        // box after it, and so on to the issue number. The two sets of constants must keep the
        // same order; pickRow() uses the reverse copy.
        for (int c = col::Code; c <= col::IssueNumber; ++c)
            setCell(row, c, str(text1_[size_t(box::Code + c - col::Code)]->text()));
        setCell(row, col::ItemId, itemTag_);
        setCell(row, col::NoteId, std::to_string(note_.note));
        setCell(row, col::LineId, std::to_string(lineId));
        setCell(row, col::Commission, item ? plainNumber(item->commission) : std::string());
        setCell(row, col::Received, item ? std::to_string(item->received) : std::string());
        setCell(row, col::Returned, str(text1_[box::Copies]->text()));
        ++nextRow_;
        // Keeps a free row at the end. With 7 rows counted, the sixth line moves nextRow_ to 7,
        // and the grid grows to 8.
        if (nextRow_ == gridRows())
            ensureRows(gridRows() + 1);
        grid_->setCurrentCell(nextRow_ - 1, 0);

        {
            const QuietEvents quiet;
            for (int i : {box::Code, box::Title, box::IssueCode, box::Description, box::IssueNumber, box::Copies})
                text1_[size_t(i)]->clear();
            text1_[box::Price]->setText("0");
            text1_[box::Stock]->setText("0");
        }
        // Ended before the focus moves, because leaveBox() ignores a box left while busy_ is set.
        busy.end();
        text1_[box::Title]->setFocus();
    } catch (const std::exception& e) {
        auto* db = dynamic_cast<const DbError*>(&e);
        if (db && db->number() == dberr::DuplicateKey)
            messages_.show("Το είδος με αυτά τα στοιχεία έχει καταχωρηθεί ξανά", "Προσοχή", MsgIcon::Information);
        else
            messages_.show(std::string(kSaveFailed) + "\r" + kErrorDescription + e.what(), "Προσοχή",
                           MsgIcon::Critical);
    }
}

void ReturnsWindow::chooseRow(int)
{
    // A single click takes back an earlier pick, so Change and Delete cannot act on a line other
    // than the one last double-clicked. The first click of a double click also arrives here,
    // before pickRow().
    command_[button::Change]->setEnabled(false);
    command_[button::Delete]->setEnabled(false);
    pickedLine_ = 0;
    for (int i : {box::Code, box::Title, box::IssueCode})
        text1_[size_t(i)]->setEnabled(true);
}

void ReturnsWindow::pickRow(int row)
{
    // Rows without a number are the free ones at the end and have no line key to convert.
    if (busy_ || cell(row, col::Number).empty())
        return;
    try {
        const int64_t lineId = std::stoll(cell(row, col::LineId));
        // Asked from the store, not taken from the grid, since another window may have deleted the
        // line after it was loaded.
        const auto picked = store_->pickedLine(lineId);
        if (!picked) {
            messages_.show("Η γραμμή δεν υπάρχει πια στο δελτίο.", "Προσοχή", MsgIcon::Information);
            return;
        }
        // A line whose item is gone has no stamp, and the rule is then asked about 0.
        if (!SameDayRuleAllows(picked->itemStamp.value_or(0), context_.rights)) {
            messages_.show("Το δελτίο έχει καταχωρηθεί σε διαφορετική ημερομηνία ", "Προσοχή", MsgIcon::Information);
            return;
        }
        command_[button::Change]->setEnabled(true);
        command_[button::Delete]->setEnabled(true);
        {
            const QuietEvents quiet;
            for (int c = col::Code; c <= col::IssueNumber; ++c)
                text1_[size_t(box::Code + c - col::Code)]->setText(qs(cell(row, c)));
            text1_[box::Copies]->setText(qs(cell(row, col::Returned)));
        }
        // From here on the line counts as picked; changeQuantity() and deleteLine() do nothing
        // while this is 0.
        pickedLine_ = lineId;
        itemTag_ = std::to_string(picked->itemId);
        // The item of a stored line is fixed. Only the copies box stays open, so a change can
        // concern nothing but the quantity.
        for (int i = box::Code; i <= box::Price; ++i)
            text1_[size_t(i)]->setEnabled(false);
        // What the boxes held at the pick is kept apart from what is typed later. changeQuantity()
        // takes the old amount off the debit with these two, and the store compares the quantity
        // with the row to notice a change made elsewhere.
        priceTag_ = str(text1_[box::Price]->text());
        qtyTag_ = str(text1_[box::Copies]->text());
    } catch (const std::exception& e) {
        messages_.show(std::string("Η γραμμή δεν διαβάστηκε.\r") + kErrorDescription + e.what(), "Προσοχή",
                       MsgIcon::Critical);
    }
}

void ReturnsWindow::changeQuantity()
{
    const MsgResult answer = messages_.show("Να γίνει η μεταβολή της ποσότητας;", "Μεταβολή ποσότητας",
                                            MsgIcon::Question, MsgButtons::OkCancel);
    if (answer != MsgResult::Ok || pickedLine_ == 0)
        return;
    // A failing write reaches run(), which shows it and leaves the note as it was.
    HourglassScope busy(busy_);
    QuantityChange change;
    change.line = pickedLine_;
    change.movement = note_.movement;
    const std::string quantity = str(text1_[box::Copies]->text());
    // The quantity is read twice: as a whole number for the line, and as a float for the amount
    // that goes into the debit.
    change.newQuantity = regional::cLng(quantity);
    change.newQuantityValue = float(regional::cDbl(quantity));
    change.newPrice = float(regional::cDbl(str(text1_[box::Price]->text())));
    change.pickedQuantity = float(regional::cDbl(qtyTag_));
    change.pickedPrice = float(regional::cDbl(priceTag_));
    const bool written = store_->changeQuantity(change);
    // Ended before the message and startNote(), which opens dialogs and moves the focus and so
    // needs the handlers to answer again.
    busy.end();
    if (!written)
        messages_.show(kLineChangedMeanwhile, "Προσοχή", MsgIcon::Exclamation);
    // Runs whether or not the change was written: after a refusal the user must see the line as
    // the other window left it.
    startNote();
}

void ReturnsWindow::deleteLine()
{
    const MsgResult answer =
        messages_.show("Να γίνει η διαγραφή του είδους;", "Διαγραφή είδους", MsgIcon::Question, MsgButtons::OkCancel);
    if (answer != MsgResult::Ok || pickedLine_ == 0)
        return;
    // As in changeQuantity, run() reports a failing write.
    HourglassScope busy(busy_);
    // The quantity seen at the pick goes along, so a line that meanwhile returns another number of
    // copies is not deleted unseen.
    const bool written = store_->deleteLine(pickedLine_, regional::cLng(qtyTag_));
    busy.end();
    if (!written)
        messages_.show(kLineChangedMeanwhile, "Προσοχή", MsgIcon::Exclamation);
    startNote();
}

void ReturnsWindow::printNote()
{
    // This is what refuses printing without an open note. F5 comes here without asking the button,
    // and the header handlers empty the grid, so row 1 then has no number.
    if (cell(1, col::Number).empty()) {
        messages_.show("Δεν υπάρχουν δεδομένα προς εκτύπωση", "Προσοχή", MsgIcon::Information);
        return;
    }
    if (messages_.show("Να εκτυπωθεί το δελτίο;", "Εκτύπωση δελτίου", MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    ReturnNoteRequest request{str(combo_->currentText()), str(text1_[box::Number]->text()),
                              str(text1_[box::Date]->text()), note_.note};
    // The smart pointer owns the window and destroys it when this method ends. Having this window
    // as parent does no harm, since a destroyed Qt child takes itself off its parent.
    auto window = MakeReturnNoteWindow(request, previewFactory ? previewFactory() : nullptr, context_, messages_, this);
    showModal(*window);
}

void ReturnsWindow::openBuilder()
{
    // A picked line has switched these boxes off; they are opened again because the builder starts
    // a new entry.
    for (int i = box::Code; i <= box::Price; ++i)
        text1_[size_t(i)]->setEnabled(true);
    IssueCodeBuilder& b = builder();
    b.activate();
    showModal(b);
    // The builder hands its code over through onBuilt. An empty box therefore means that there is
    // nothing to look up.
    if (!text1_[box::IssueCode]->text().isEmpty())
        issueLookup();
}

// ---- Finders -------------------------------------------------------------------------------

void ReturnsWindow::emptyEntryBoxes()
{
    const HourglassScope busy(busy_);
    {
        const QuietEvents quiet;
        // Takes in the copies box as well, and the item's key goes with the texts, so no new code
        // can be stored under the previous item.
        for (int i = box::Code; i <= box::Copies; ++i)
            text1_[size_t(i)]->clear();
        itemTag_.clear();
    }
}

IssueCodeBuilder& ReturnsWindow::builder()
{
    // Made at the first use and kept for the next ones; closeEvent() lets it go. Its callbacks
    // hold `this`, so it must not outlive the window, which owns it.
    if (!builder_) {
        builder_ = std::make_unique<IssueCodeBuilder>(*db_, messages_, this);
        builder_->onActivate = [this] { emptyEntryBoxes(); };
        builder_->onBuilt = [this](const std::string& code) { text1_[box::IssueCode]->setText(qs(code)); };
    }
    return *builder_;
}

ReceivedIssueFinder& ReturnsWindow::issueFinder(IssueFinderKind kind)
{
    // Each kind has its own window, made at first use and kept, so the `kind` captured by the
    // callback stays the right one for it.
    auto& f = issueFinders_[size_t(kind)];
    if (!f) {
        f = std::make_unique<ReceivedIssueFinder>(kind, *db_, messages_, this);
        f->onActivate = [this] { emptyEntryBoxes(); };
        f->onChosen = [this, kind](const IssueEntry& e) {
            text1_[box::Title]->setText(qs(e.title));
            // A choice by title settles only the title, and the issue code has yet to be found.
            // The other kinds also fill in the code and the description.
            if (kind == IssueFinderKind::ByTitle)
                return;
            text1_[box::IssueCode]->setText(qs(e.issueCode));
            text1_[box::Description]->setText(qs(e.issueDescription));
        };
    }
    return *f;
}

ReturnableItemFinder& ReturnsWindow::returnableFinder()
{
    if (!returnable_) {
        returnable_ = std::make_unique<ReturnableItemFinder>(*db_, messages_, this);
        returnable_->onChosen = [this](const ReturnableEntry& e) {
            text1_[box::Code]->setText(qs(e.code));
            // The key is set together with the code, so lookupReturnItem() then reads the chosen
            // item by key and does not search by code.
            itemTag_ = std::to_string(e.aa);
            text1_[box::Stock]->setText(qs(regional::format(double(e.stock), kMoney)));
        };
        returnable_->onEscape = [this] {
            {
                const QuietEvents quiet;
                for (int i = box::Code; i <= box::Stock; ++i)
                    text1_[size_t(i)]->clear();
                // Leaving the finder with Escape drops the key too; boxes and key are kept in
                // step.
                itemTag_.clear();
            }
        };
    }
    return *returnable_;
}

void ReturnsWindow::titleEnter()
{
    // With code, title and issue code all present an item is already identified, so Enter goes
    // straight to the copies and opens no finder.
    const bool shown = !text1_[box::Code]->text().isEmpty() && !text1_[box::Title]->text().isEmpty() &&
        !text1_[box::IssueCode]->text().isEmpty();
    if (shown) {
        text1_[box::Copies]->setFocus();
        return;
    }
    const std::string title = str(text1_[box::Title]->text());
    if (isBlank(title))
        return;
    ReceivedIssueFinder& f = issueFinder(IssueFinderKind::ByTitle);
    f.box(issueFinderBox::Search)->setText(qs(title));
    f.activate();
    showModal(f);
    // An empty title after the finder means that there is nothing to go on with, and the focus
    // stays where it is.
    if (!text1_[box::Title]->text().isEmpty())
        focusNextChild();
}

void ReturnsWindow::descriptionEnter()
{
    ReceivedIssueFinder& f = issueFinder(IssueFinderKind::ByDescription);
    {
        const QuietEvents quiet;
        // The title goes along with the description, so the finder has both texts to work with.
        f.box(issueFinderBox::Title)->setText(text1_[box::Title]->text());
        f.box(issueFinderBox::Search)->setText(text1_[box::Description]->text());
    }
    f.activate();
    showModal(f);
    // Without an issue code nothing was chosen, so there is no item to look up.
    if (text1_[box::IssueCode]->text().isEmpty())
        return;
    issueLookup();
    focusNextChild();
}

// ---- Leaving a box and the issue lookup ----------------------------------------------------

void ReturnsWindow::leaveBox(int index)
{
    // Focus changes caused by the program's own work end here: those during an action or lookup
    // through busy_, those during a quiet fill through EventsLive.
    if (busy_ || !EventsLive)
        return;
    const HourglassScope busy(busy_);
    bool refresh = true;
    try {
        switch (index) {
        case box::IssueCode: refresh = runIssueLookup(); break;
        case box::Price:
        case box::Copies: {
            QLineEdit* b = text1_[size_t(index)];
            // A text that is not a number is left as typed, for ValidateReturnLine() or the
            // conversions in the actions to refuse.
            if (auto v = regional::parseNumber(str(b->text())))
                b->setText(qs(regional::format(*v, index == box::Price ? kMoney : "###,###,##0")));
            refresh = false;
            break;
        }
        case box::Date: {
            const std::string text = str(text1_[box::Date]->text());
            if (auto d = regional::parseDate(text))
                text1_[box::Date]->setText(qs(regional::formatDate(*d)));
            else
                messages_.show("Η ημερομηνία είναι λάθος", "Προσοχή", MsgIcon::Information);
            break;
        }
        default: break;
        }
    } catch (const std::exception& e) {
        qWarning("leaving box %d: %s", index, e.what());
    }
    if (refresh) {
        // Has its own handler, so the stock is also read again when the lookup above threw:
        // `refresh` then still holds true.
        try {
            refreshStock();
        } catch (const std::exception& e) {
            qWarning("stock refresh: %s", e.what());
        }
    }
    EventsLive = true; // leaving a box ends with the handlers live
}

void ReturnsWindow::issueLookup()
{
    // Does for a code filled in by the program what leaveBox() does when the user leaves the code
    // box. Callers must not be busy themselves, or the lookup is skipped without a word.
    if (busy_)
        return;
    const HourglassScope busy(busy_);
    try {
        if (runIssueLookup())
            refreshStock();
    } catch (const std::exception& e) {
        qWarning("issue lookup: %s", e.what());
    }
    EventsLive = true;
}

// Turns the text of the issue code box into an item, first directly and then through a finder.
// Returns true when the stock should be read again, which includes the case where no item was
// found.
bool ReturnsWindow::runIssueLookup()
{
    if (text1_[box::IssueCode]->text().isEmpty()) {
        // Without a code the issue can still be found by its description, so that box is opened.
        text1_[box::Description]->setEnabled(true);
        return false;
    }
    auto identify = [this] {
        const auto item = store_->itemByIssueCode(str(text1_[box::IssueCode]->text()));
        // The store also returns deleted items; those are treated as not found, which leads to the
        // finder.
        if (item && item->live) {
            itemTag_ = std::to_string(item->aa);
            text1_[box::Code]->setText(qs(item->code));
            return true;
        }
        return false;
    };
    if (!identify()) {
        // Cleared before the finder opens, so a search without a result does not leave the
        // previous item chosen.
        itemTag_.clear();
        ReceivedIssueFinder& f = issueFinder(IssueFinderKind::ByIssueCode);
        f.box(issueFinderBox::Search)->setText(text1_[box::IssueCode]->text());
        f.activate();
        showModal(f);
        if (text1_[box::IssueCode]->text().isEmpty())
            return false;
        // The finder may have put another code in the box, so it is looked up once more. The
        // result is read from itemTag_ below, which stays empty if this fails too.
        identify();
    }
    if (!itemTag_.empty()) {
        const QuietEvents quiet;
        // Any mode but 2 skips the finder in lookupReturnItem(), and as the key is set, the item
        // is read by it.
        lookupReturnItem(3);
    }
    return true;
}

void ReturnsWindow::lookupReturnItem(int mode)
{
    if (isBlank(str(text1_[box::Code]->text())))
        return;
    if (mode == 2) {
        // An empty key after the finder shows that nothing was chosen, and the search then falls
        // back on the code.
        itemTag_.clear();
        ReturnableItemFinder& f = returnableFinder();
        {
            const QuietEvents quiet;
            f.box(returnableBox::Code)->setText(text1_[box::Code]->text());
            f.box(returnableBox::Title)->clear();
            f.box(returnableBox::IssueCode)->clear();
        }
        f.activate();
        showModal(f);
    }
    auto fill = [this](const ReturnItem& item, bool formattedPrice) {
        const QuietEvents quiet;
        text1_[box::Title]->setText(qs(item.title));
        text1_[box::IssueCode]->setText(qs(item.issueCode));
        text1_[box::Description]->setText(qs(item.issueDescription));
        text1_[box::Price]->setText(
            qs(formattedPrice ? regional::format(item.price, kMoney) : plainNumber(item.price)));
        text1_[box::IssueNumber]->setText(qs(item.issueNumber));
    };
    // Without a key the item is searched by its code, a deleted one counting as not found. This
    // branch writes the price plainly; reading by key below writes it in the money format.
    if (itemTag_.empty()) {
        const auto item = store_->itemByCode(str(text1_[box::Code]->text()));
        if (item && item->live) {
            itemTag_ = std::to_string(item->aa);
            fill(*item, false);
        } else {
            messages_.show("Δεν βρέθηκε ο κωδικός του είδους", "Προσοχή", MsgIcon::Information);
        }
        return;
    }
    // If the row is gone the boxes keep their texts, and no message is shown.
    if (const auto item = store_->itemById(std::stoll(itemTag_)))
        fill(*item, true);
}

void ReturnsWindow::refreshStock()
{
    if (itemTag_.empty()) {
        // Only the remembered stock is dropped; the text in the stock box stays.
        stockTag_.clear();
        return;
    }
    // An issue without a stock row shows no stock, never the previous issue's.
    const auto stock = store_->stockOf(str(text1_[box::Code]->text()));
    text1_[box::Stock]->setText(stock ? qs(std::to_string(*stock)) : QString());
    stockTag_ = str(text1_[box::Stock]->text());
}

// ---- Header events -------------------------------------------------------------------------

void ReturnsWindow::publisherChosen()
{
    // The lines on the grid belong to the publisher chosen before, so they are removed and Start
    // must be pressed again.
    setReturnEntryEnabled(false);
    emptyGrid();
}

// Merely entering the number or date box ends the work on the open note, even if nothing is typed:
// the lines shown could otherwise belong to another note than the header names.
void ReturnsWindow::headerEntered()
{
    setReturnEntryEnabled(false);
    emptyGrid();
}

// ---- Keys, focus and lifetime --------------------------------------------------------------

void ReturnsWindow::watchKeys()
{
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    for (QWidget* w : text1_)
        keys->watch(w);
    for (QWidget* w : command_)
        keys->watch(w);
    keys->watch(combo_);
    keys->watch(grid_);
    // Holding F10 down must not add one line after another.
    keys->f10Repeats = false;
    keys->onF10 = [this] {
        // A key does not pass through the button, so its disabled state has to be asked for here.
        if (command_[button::Add]->isEnabled())
            run(&ReturnsWindow::addLine);
    };
    keys->onF12 = [this] {
        if (!busy_)
            hide();
    };
    keys->onEnterIn(text1_[box::Title], [this] { run(&ReturnsWindow::titleEnter); });
    keys->onEnterIn(text1_[box::Description], [this] { run(&ReturnsWindow::descriptionEnter); });
    keys->leaveEnterTo(combo_);
    keys->leaveEnterTo(grid_);
}

bool ReturnsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_F5:
            // A held F5 prints once, but its repeats are swallowed too, so no box or button sees
            // the key.
            if (!key->isAutoRepeat())
                run(&ReturnsWindow::printNote);
            return true;
        default: break;
        }
    } else if (type == QEvent::FocusIn) {
        for (int i = 0; i < int(text1_.size()); ++i) {
            if (watched != text1_[size_t(i)])
                continue;
            QLineEdit* b = text1_[size_t(i)];
            SelectOnEntry(b);
            // These two boxes name the note. The other boxes only get their text selected.
            if (i == box::Number || i == box::Date)
                headerEntered();
        }
    } else if (type == QEvent::FocusOut) {
        // Switching to another window is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup, such as the box's own context menu, is left out as well: without this test,
        // opening it on the issue code box would start a lookup.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (int i = 0; i < int(text1_.size()); ++i)
                if (watched == text1_[size_t(i)])
                    leaveBox(i);
    }
    return QDialog::eventFilter(watched, event);
}

void ReturnsWindow::keyPressEvent(QKeyEvent* event)
{
    // A dialog hides itself on Escape; this window has nothing for the key, so a stray Escape
    // (at a message box already answered) leaves it and its note where they are.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReturnsWindow::closeEvent(QCloseEvent* event)
{
    // Next time the list button makes a fresh builder. The finders stay until the window is
    // destroyed.
    builder_.reset();
    QDialog::closeEvent(event);
}

// Returns nullptr after telling the user when the window cannot be built, so the caller must test
// the result before showing it.
std::unique_ptr<ReturnsWindow> MakeReturnsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    try {
        return std::make_unique<ReturnsWindow>(context, messages, parent);
    } catch (const std::exception& e) {
        messages.show(std::string("Η βάση δεδομένων του καταστήματος δεν άνοιξε.\r") + e.what(), "Προσοχή",
                      MsgIcon::Critical);
        return nullptr;
    }
}

} // namespace kiostra::press
