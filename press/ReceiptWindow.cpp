/*
 * Runs the entry of a press delivery note. The header boxes name publisher, number and date;
 * startNote opens the note and fills the grid, and the entry boxes then add, change or delete
 * lines through the functions of Receipt.h. A double click records the line's id, mode and shown
 * quantities, which a change or deletion needs. Buttons, grid clicks and leaving a box run under
 * busy_, so one action does not start inside another. Touching the header closes line entry until
 * the next start.
 */
#include "press/ReceiptWindow.h"

#include "database/FileCheck.h"
#include "common/Counters.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/ProcessHook.h"
#include "platform/Regional.h"
#include "press/NoteGrid.h"
#include "press/PressFinders.h"
#include "press/PublicationsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

namespace kiostra::press {

using namespace receipt;

namespace {

// One report function for the whole process, shared by every receipt window; it is empty until
// setNotesReport has been called.
ReceiptWindow::NotesReport& notesReport()
{
    static ProcessHook<ReceiptWindow::NotesReport> report;
    return *report;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Column headers and widths (pixels at 15 twips a pixel); the keys of a line stay hidden.
constexpr GridColumn kColumns[col::Count] = {
    {"A/A", 705},        {"Κωδικός", 1890}, {"Τίτλος εντύπου", 3600}, {"Κωδικός έκδοσης", 1890},
    {"Περιγραφή", 1890}, {"Τιμή", 1140},    {"Ποσότητα", 1200},       {"Τεύχος", 1035, true},
    {"", 15, true},      {"", 15, true},    {"", 15, true},           {"ΔΦ", 500},
};

constexpr int kGridRows = 6; // below the header

} // namespace

// To be called before a window is built: build() disables the print button when no report is set
// at that moment, and nothing here enables it again.
void ReceiptWindow::setNotesReport(NotesReport report)
{
    notesReport() = std::move(report);
}

ReceiptWindow::ReceiptWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowCloseButtonHint),
          messages_(messages), context_(context)
{
    setObjectName("Paralabh");
    setModal(false);
    build();
    setWindowTitle(q(
        storesettings::windowCaption("ParalabhPeriodikvnEfhmeridvn", "Caption", "Παραλαβή περιοδικών και εφημερίδων")));
    if (storesettings::readPressDepartment().empty()) {
        messages_.show("Δεν έχετε ορίσει σε πίο τμήμα της ταμειακής μηχανής ανηκούν τα περιοδικά", "Σοβαρή παράληψη",
                       MsgIcon::Critical);
        // Construction goes on after this, so a database that does not open is reported in the
        // same attempt. MakeReceiptWindow drops the window at the end.
        canShow_ = false;
    }
    try {
        db_ = openCurrentStore(context_);
    } catch (const std::exception& e) {
        messages_.show(std::string("Δεν ανοίγει η βάση δεδομένων του καταστήματος\r") + e.what(), "Προσοχή",
                       MsgIcon::Critical);
        canShow_ = false;
        // Leaves titleFinder_ null. closeEvent uses it without a test, so a window with canShow_
        // false must not be shown.
        return;
    }
    setupGrid();
    initWindow();
    std::vector<PublisherEntry> publishers;
    try {
        publishers = PressStore(*db_).livePublishers();
    } catch (const std::exception& e) {
        // A failed read leaves the list empty and so ends like a store without publishers: a
        // message and a disabled start button.
        qWarning("publishers: %s", e.what());
    }
    if (publishers.empty()) {
        messages_.show("Δεν έχετε ορίσει εκδότες", "Προσοχή", MsgIcon::Critical);
        command(cmd::Start)->setEnabled(false);
    } else {
        for (const PublisherEntry& p : publishers)
            combo_->addItem(q(p.description), qlonglong(p.aa));
        // Filling an empty combo box selects its first entry. Index -1 undoes that, so a note is
        // not started for a publisher nobody chose.
        combo_->setCurrentIndex(-1);
    }
    titleFinder_ = std::make_unique<TitleFinderWindow>(*db_, messages_, this);
    titleFinder_->setTargets(text(box::Title), text(box::IssueCode));
    qApp->installEventFilter(this);
    watchKeys();
}

void ReceiptWindow::watchKeys()
{
    // These actions start from key events, and Qt does not support exceptions leaving an event
    // handler, so they end in a message here.
    const auto caught = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            try {
                action();
            } catch (const std::exception& e) {
                messages_.show(std::string("Λάθος\r") + e.what(), "Προσοχή", MsgIcon::Critical);
            }
        };
    };
    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    keys->onButton = WindowKeys::OnButton::Pressed;
    keys->f10Repeats = false;
    keys->onF10 = caught([this] {
        // F10 follows the state of the button, so it does nothing while line entry is closed.
        if (command(cmd::Insert)->isEnabled())
            runButton(cmd::Insert);
    });
    keys->onF12 = [this] { hide(); };
    keys->onEnterIn(text(box::Title), caught([this] { openTitleFinder(); }));
    // The publisher list and the grid take no Enter.
    keys->onEnterIn(combo_, [] {});
    keys->onEnterIn(grid_, [] {});
}

ReceiptWindow::~ReceiptWindow()
{
    // qApp is null once the application object is gone, which can happen before the last window is
    // destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
    // The override pointer belongs to the application, not to this window, so it would outlast a
    // window destroyed in the middle of an action.
    if (busy_)
        QApplication::restoreOverrideCursor();
}

void ReceiptWindow::build()
{
    auto* outer = new QVBoxLayout(this);
    // Registers each box under its box:: index. text(index) and the loops over index ranges depend
    // on this, so the settings applied by index come at the end of build(), when the boxes exist.
    auto makeBox = [this](int index, int maxLength, bool right, QWidget* parent) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(QString("Text1_%1").arg(index));
        b->setMaxLength(maxLength);
        if (right)
            b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        texts_[index] = b;
        return b;
    };
    auto makeButton = [this](int index, const QString& caption, QWidget* parent) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString("Command1_%1").arg(index));
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a box
        // would then press one of them.
        b->setAutoDefault(false);
        commands_[index] = b;
        connect(b, &QPushButton::clicked, this, [this, index] { runButton(index); });
        return b;
    };
    auto labelled = [](const QString& caption, QWidget* w, QWidget* parent) {
        auto* v = new QVBoxLayout();
        auto* l = new QLabel(caption, parent);
        // The buddy makes the & shortcut in the caption move the focus to the box.
        l->setBuddy(w);
        v->addWidget(l);
        v->addWidget(w);
        return v;
    };

    // Header of the note.
    auto* header = new QGroupBox("Στοιχεία δελτίου παραλαβής", this);
    header->setObjectName("Frame1_0");
    auto* h = new QHBoxLayout(header);
    combo_ = new QComboBox(header);
    combo_->setObjectName("Combo1");
    combo_->setMinimumContentsLength(25);
    h->addLayout(labelled("&1.Εκδότης δελτίου", combo_, header), 3);
    h->addLayout(labelled("&2. Αριθμός δελτίου", makeBox(box::Number, 6, true, header), header), 1);
    h->addLayout(labelled("&3 Ημερομηνία", makeBox(box::Date, 10, false, header), header), 1);
    h->addWidget(makeButton(cmd::Start, "&4.Εναρξη  εργασίας ", header), 0, Qt::AlignBottom);
    h->addWidget(makeButton(cmd::Repair, "Ακεραιότητα   εγγραφών ", header), 0, Qt::AlignBottom);
    outer->addWidget(header);

    grid_ = MakeNoteGrid(this);
    grid_->setMinimumHeight(260);
    outer->addWidget(grid_, 1);
    // A single click gives up the chosen line, so a line stays chosen only until the grid is
    // clicked again. It is ignored while another action runs.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int, int) {
        if (busy_)
            return;
        const HourglassScope busy(busy_);
        dropChosenLine();
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });

    // Line entry, labels above the boxes, totals at the right.
    auto* entry = new QGroupBox(this);
    entry->setObjectName("Frame1_1");
    auto* e = new QGridLayout(entry);
    struct EntryBox {
        int index;
        const char* caption;
        int maxLength;
        bool right;
        int stretch;
    };
    // First row: what identifies the issue and what was received.
    const EntryBox row1[] = {
        {box::Title, "&6. Τίτλος (F4=ευρετήριο)", 25, false, 5},
        {box::IssueCode, "&7. Κωδικός έκδοσης", 15, false, 3},
        {box::IssueDescription, "Περιγραφή", 15, false, 3},
        {box::Price, "Τιμή", 10, true, 2},
        {box::Quantity, "Ποσότητα", 10, true, 2},
        {box::Df, "ΔΦ", 4, true, 1},
    };
    auto* line = new QHBoxLayout();
    for (const auto& b : row1)
        line->addLayout(labelled(b.caption, makeBox(b.index, b.maxLength, b.right, entry), entry), b.stretch);
    text(box::IssueCode)->setToolTip("Είναι της μορφής xxxx-DDMMYYYY-z");
    e->addLayout(line, 0, 0);
    // Hidden boxes: the item code and the issue number of the line.
    makeBox(box::ItemCode, 15, false, entry)->hide();
    makeBox(box::IssueNumber, 10, false, entry)->hide();

    auto* second = new QHBoxLayout();
    tick_ = new QCheckBox("&9. Ελάχιστη ποσότητα", entry);
    tick_->setObjectName("Check1_0");
    second->addWidget(tick_);
    second->addWidget(makeBox(box::Minimum, 10, true, entry));
    auto* commissionLabel = new QLabel("Προμήθεια", entry);
    second->addWidget(commissionLabel);
    second->addWidget(makeBox(box::Commission, 4, true, entry));
    commissionLabel->setBuddy(text(box::Commission));
    second->addWidget(makeButton(cmd::Clear, "Καθαρισμός ", entry));
    second->addStretch();
    // The note's totals at the right.
    for (auto [index, caption, maxLength] :
         {std::tuple{box::Pieces, "Σύν. τεμαχίων", 32767}, {box::DfTotal, "ΣΔΦ", 5}}) {
        auto* label = new QLabel(caption, entry);
        QLineEdit* total = makeBox(index, maxLength, true, entry);
        if (index == box::Pieces)
            total->setMinimumWidth(100);
        label->setBuddy(total);
        second->addWidget(label);
        second->addWidget(total);
    }
    e->addLayout(second, 1, 0);
    outer->addWidget(entry);

    auto* buttons = new QHBoxLayout();
    for (auto [index, caption] : {std::pair{cmd::Insert, "F10 Εισαγωγή "},
                                  {cmd::Modify, "&Mεταβολή "},
                                  {cmd::Delete, "Διαγραφή "},
                                  {cmd::Publications, "&8. Λίστα       εντύπων     "},
                                  {cmd::Print, "F5  Εκτύπωση δελτίου "},
                                  {cmd::Exit, "F12  Εξοδος  "}})
        buttons->addWidget(makeButton(index, caption, this));
    outer->addLayout(buttons);

    // The totals are calculated by sumGrid from the rows and are not for typing.
    text(box::Pieces)->setEnabled(false);
    text(box::DfTotal)->setEnabled(false);
    for (int i = box::Pieces; i <= box::Minimum; ++i)
        SetUpperCase(text(i));
    for (int i : {box::Number, box::Quantity, box::Minimum})
        SetDigitsOnly(text(i));
    // activated is emitted for a choice by the user and not for changes from code, so filling the
    // list and setting index -1 do not end up here.
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this](int) { endNoteWork(); });
    if (!notesReport())
        command(cmd::Print)->setEnabled(false);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    resize(1000, 640);
}

void ReceiptWindow::initWindow()
{
    for (int i = box::Pieces; i <= box::Minimum; ++i)
        text(i)->clear();
    text(box::Date)->setText(q(regional::formatDate(MinuteClockNow().date())));
    text(box::Price)->setText("0");
    text(box::Quantity)->setText("0");
    text(box::Minimum)->setText("0");
    text(box::Commission)->setText(q(storesettings::readCommission()));
    text(box::Df)->setText("0");
    tick_->setChecked(false);
    // From here on leaving a box has an effect: boxLeft returns at once while this is false.
    EventsLive = true;
    // Laid out again: the line boxes end empty, the totals and ΔΦ at "0", no note open.
    setupGrid();
}

void ReceiptWindow::setupGrid()
{
    LayOutNoteGrid(grid_, kColumns, 15);
    grid_->setRowCount(kGridRows);
    grid_->horizontalHeader()->setStretchLastSection(false);
    for (int i = box::ItemCode; i <= box::Df; ++i)
        text(i)->clear();
    text(box::Pieces)->setText("0");
    text(box::Df)->setText("0");
    text(box::DfTotal)->setText("0");
    // Counts from 1 like the numbers in the first column: 1 means table row 0, where the first
    // line of a note will go.
    nextFreeRow_ = 1;
    // Entry stays closed until startNote has a note to put lines in.
    setLineEntryEnabled(false);
}

void ReceiptWindow::setLineEntryEnabled(bool on)
{
    for (int i = box::ItemCode; i <= box::Df; ++i)
        text(i)->setEnabled(on);
    grid_->setEnabled(on);
    for (int i : {cmd::Insert, cmd::Modify, cmd::Delete})
        command(i)->setEnabled(on);
    tick_->setEnabled(on);
    // Changing and deleting need a chosen line, so opening the entry leaves both buttons off;
    // chooseRow turns them on.
    if (on) {
        command(cmd::Modify)->setEnabled(false);
        command(cmd::Delete)->setEnabled(false);
    }
    // The total stays read-only whatever the loop over the index range did to it.
    text(box::DfTotal)->setEnabled(false);
}

// Choosing or leaving the publisher, or entering the number or date box, ends work on the
// note until the next start.
void ReceiptWindow::endNoteWork()
{
    // note_ keeps its value. The disabled insert button is what makes addLine return until the
    // next start.
    setLineEntryEnabled(false);
    // Removes the cells but keeps the rows. sumGrid and repair stop at the first empty row, so
    // they then find nothing.
    grid_->clearContents();
    chosenLineId_ = 0;
    mode_ = ChangeMode::None;
}

std::string ReceiptWindow::str(int index) const
{
    return text(index)->text().toStdString();
}
void ReceiptWindow::setText(int index, const std::string& value)
{
    text(index)->setText(q(value));
}

LineBoxes ReceiptWindow::lineBoxes() const
{
    LineBoxes b;
    b.itemCode = str(box::ItemCode);
    b.title = str(box::Title);
    b.issueCode = str(box::IssueCode);
    b.issueDescription = str(box::IssueDescription);
    b.price = str(box::Price);
    b.quantity = str(box::Quantity);
    b.issueNumber = str(box::IssueNumber);
    b.minimum = str(box::Minimum);
    b.commission = str(box::Commission);
    b.df = str(box::Df);
    b.watchMinimum = tick_->isChecked();
    return b;
}

void ReceiptWindow::runButton(int index)
{
    // A message box runs its own event loop, so a key or click can arrive while an action is still
    // going on; it is dropped here.
    if (busy_)
        return;
    // Exit is handled before busy_ is set and skips the totals.
    if (index == cmd::Exit) {
        close();
        return;
    }
    // Passed on to the actions that open another window, so that they can end it early.
    HourglassScope busy(busy_);
    try {
        switch (index) {
        case cmd::Insert: addLine(); break;
        case cmd::Modify: modifyLine(); break;
        case cmd::Delete: deleteLine(); break;
        case cmd::Start: startNote(); break;
        case cmd::Repair: repair(); break;
        case cmd::Publications: showPublications(busy); break;
        case cmd::Clear: clearEntry(); break;
        case cmd::Print: print(busy); break;
        default: break;
        }
    } catch (const std::exception& e) {
        messages_.show(std::string("Λάθος κατά την εργασία\r") + e.what(), "Προσοχή", MsgIcon::Critical);
    }
    // The totals are calculated again after each action, failed ones included, because the grid
    // may have changed before the error. A failure here is only logged, so it does not add a
    // second message.
    try {
        setText(box::Pieces, sumGrid());
    } catch (const std::exception& e) {
        qWarning("receipt totals: %s", e.what());
    }
}

void ReceiptWindow::startNote()
{
    // Checked before anything is cleared, so a bad date leaves the rows visible but locked.
    const auto date = regional::parseDate(str(box::Date));
    if (!date) {
        messages_.show("Η ημερομηνία είναι λάθος", "Προσοχή στην ημερομηνία", MsgIcon::Critical);
        grid_->setEnabled(false);
        for (int i = box::ItemCode; i <= box::Quantity; ++i)
            text(i)->setEnabled(false);
        command(cmd::Insert)->setEnabled(false);
        return;
    }
    setText(box::Date, regional::formatDate(*date));
    // Empties the grid and the line boxes and closes entry before the note is looked up. If the
    // lookup is refused, no lines of the previous note remain under the new header.
    setupGrid();
    NoteHeader header;
    // With no publisher chosen publisherAa stays empty, and FindOrCreateReceiptNote refuses with
    // its own message.
    if (combo_->currentIndex() >= 0) {
        header.publisherAa = combo_->currentData().toLongLong();
        header.publisherName = combo_->currentText().toStdString();
    }
    header.number = str(box::Number);
    header.date = *date;
    const auto aa = FindOrCreateReceiptNote(*db_, context_.storeCode, header, messages_);
    if (!aa)
        return;
    // Must be set before loadLines, which reads the note's key from it. The number is kept as
    // typed and trimmed when a line is added.
    note_ = OpenNote{*aa, header.number, *date};
    setLineEntryEnabled(true);
    loadLines();
    text(box::IssueCode)->setFocus();
}

void ReceiptWindow::loadLines()
{
    const std::vector<ReceiptLine> lines = PressStore(*db_).noteLines(note_->aa);
    // Eight lines give nine table rows. A note without lines keeps the empty rows that setupGrid
    // made.
    if (!lines.empty())
        grid_->setRowCount(int(lines.size()) + 1); // the lines and one empty row
    int row = 1;
    for (const ReceiptLine& l : lines) {
        // The order of the values must follow the col:: indices. The keys of item, note and line
        // go into hidden cells, from which choosing, changing and repairing read them back.
        putLine(row - 1,
                {std::to_string(row), l.itemCode, l.title, l.issueCode, l.issueDescription,
                 regional::format(l.price, "###,##0.00"), std::to_string(l.quantity), l.issueNumber,
                 std::to_string(l.itemAa), std::to_string(note_->aa), std::to_string(l.lineAa), std::to_string(l.df)});
        ++row;
    }
    nextFreeRow_ = row;
    // After three lines nextFreeRow_ is 4, and the current cell goes to table row 3, the empty
    // one.
    grid_->setCurrentCell(nextFreeRow_ - 1, col::Number);
}

// The grid's row 0 is the header: grid row r stands in table row r - 1.
std::string ReceiptWindow::sumGrid()
{
    int64_t pieces = 0;
    double df = 0;
    // Stops at the first row without a quantity, so lines have to stand from the top without gaps.
    // A text that is not a number counts as 0.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        auto* quantity = grid_->item(r, col::Quantity);
        if (!quantity || quantity->text().isEmpty())
            break;
        pieces += regional::cLng(NumberOf(quantity->text().toStdString()).value_or(0));
        auto* d = grid_->item(r, col::Df);
        df += d ? NumberOf(d->text().toStdString()).value_or(0) : 0;
    }
    // A negative zero would be shown as "-0". This total is written here, while the pieces are
    // returned for runButton to show.
    setText(box::DfTotal, QString::number(df == 0 ? 0.0 : df).toStdString());
    return regional::format(double(pieces), "###,###,##0");
}

// The quantity and ΔΦ cells hold whole numbers written plainly ("1200", "-1").
int64_t ReceiptWindow::wholeInCell(int row, int column) const
{
    // An empty cell or a text that is not a number counts as 0.
    return regional::cLng(CellNumber(grid_, row, column).value_or(0));
}

void ReceiptWindow::addLine()
{
    // Both tests are needed: note_ is empty before the first start, and after the header has been
    // touched it still holds the old note while the button is disabled.
    if (!note_ || !command(cmd::Insert)->isEnabled())
        return;
    LineBoxes b = lineBoxes();
    const auto added = AddReceiptLine(*db_, *note_, b, messages_);
    // AddReceiptLine has rebuilt the item code in b. It goes back to the hidden box even when the
    // line was refused.
    setText(box::ItemCode, b.itemCode);
    // A refused line leaves the boxes as typed, so the user can correct and insert again.
    if (!added)
        return;
    const int r = nextFreeRow_ - 1;
    if (r >= grid_->rowCount())
        grid_->setRowCount(r + 1);
    // The quantity as stored, written as a loaded or changed line shows it.
    putLine(r,
            {std::to_string(nextFreeRow_), b.itemCode, b.title, b.issueCode, b.issueDescription, b.price,
             std::to_string(added->stored.quantity), b.issueNumber, std::to_string(added->stored.itemAa),
             std::to_string(note_->aa), std::to_string(added->stored.lineAa), std::to_string(added->stored.df)});
    // In a grid of 6 rows the sixth line goes to table row 5 and nextFreeRow_ becomes 7. As 7 - 1
    // is not below 6, a seventh row is added.
    ++nextFreeRow_;
    // An empty row always follows the last line.
    if (nextFreeRow_ - 1 >= grid_->rowCount())
        grid_->setRowCount(grid_->rowCount() + 1);
    grid_->setCurrentCell(nextFreeRow_ - 1, col::Number);
    resetEntryBoxes();
}

void ReceiptWindow::putLine(int tableRow, const std::array<std::string, col::Count>& cells)
{
    for (int c = 0; c < col::Count; ++c) {
        const bool number = c == col::Df || c == col::Price || c == col::Quantity;
        PutGridCell(grid_, tableRow, c, q(cells[size_t(c)]),
                    number ? Qt::AlignRight | Qt::AlignVCenter : Qt::Alignment());
    }
}

void ReceiptWindow::resetEntryBoxes()
{
    const QuietEvents quiet;
    for (int i : {box::ItemCode, box::Title, box::IssueCode, box::IssueDescription, box::IssueNumber})
        text(i)->clear();
    for (int i : {box::Price, box::Quantity, box::Minimum, box::Df})
        setText(i, "0");
    // The next line starts from the commission in the settings, not from that of the line before.
    setText(box::Commission, storesettings::readCommission());
    tick_->setChecked(false);
}

void ReceiptWindow::dropChosenLine()
{
    command(cmd::Modify)->setEnabled(false);
    command(cmd::Delete)->setEnabled(false);
    // Opens again the boxes that the choice of a line had locked.
    for (int i = box::ItemCode; i <= box::Df; ++i)
        text(i)->setEnabled(true);
    // before_ is left as it is: modifyLine and deleteLine return on id 0 before they read it.
    chosenLineId_ = 0;
    mode_ = ChangeMode::None;
}

void ReceiptWindow::chooseRow(int row)
{
    if (busy_)
        return;
    const HourglassScope busy(busy_);
    try {
        // The single click first.
        dropChosenLine();
        {
            const QuietEvents quiet;
            for (int i = box::ItemCode; i <= box::Df; ++i)
                text(i)->clear();
        }
        auto cell = [this, row](int c) {
            auto* item = grid_->item(row, c);
            return item ? item->text() : QString();
        };
        // A double click on an empty row ends with cleared boxes and no line chosen.
        if (!cell(col::Number).isEmpty()) {
            const int64_t lineAa = cell(col::LineAa).toLongLong();
            const int64_t gridDf = wholeInCell(row, col::Df);
            const ChosenLine chosen = ChooseReceiptLine(*db_, context_.rights, lineAa, gridDf, messages_);
            if (chosen.mode != ChangeMode::None) {
                chosenLineId_ = lineAa;
                mode_ = chosen.mode;
                // Holds what the grid showed, not what was just read from the database. The
                // comparison at the write can thus notice that another window changed the line
                // since it was displayed.
                before_ = {wholeInCell(row, col::Quantity), gridDf};
                {
                    const QuietEvents quiet;
                    // The order matches the seven grid columns from col::ItemCode on, so k is the
                    // offset in both. Moving one of those columns means moving its entry here.
                    const int boxesFromGrid[] = {box::ItemCode, box::Title,    box::IssueCode,  box::IssueDescription,
                                                 box::Price,    box::Quantity, box::IssueNumber};
                    for (int k = 0; k < 7; ++k)
                        text(boxesFromGrid[k])->setText(cell(col::ItemCode + k));
                    text(box::Df)->setText(cell(col::Df));
                    // The minimum, its tick and the commission have no column in the grid, so they
                    // come from the stored rows.
                    tick_->setChecked(chosen.rows.watchMinimum);
                    setText(box::Minimum, std::to_string(chosen.rows.minimum));
                    setText(box::Commission, regional::format(chosen.rows.commission, "##0.0"));
                }
                command(cmd::Modify)->setEnabled(true);
                // A line that may only be increased may not be deleted.
                command(cmd::Delete)->setEnabled(mode_ == ChangeMode::Full);
                if (mode_ == ChangeMode::IncreaseOnly) {
                    for (int i :
                         {box::ItemCode, box::Title, box::IssueCode, box::IssueDescription, box::Price, box::Df})
                        text(i)->setEnabled(false);
                    // In this mode the box takes the pieces to add, not the new total. Leaving the
                    // grid's 10 in it would turn 10 into 20.
                    setText(box::Quantity, "0");
                    text(box::Quantity)->setFocus();
                }
                // Locked in a full change too. ModifyReceiptLine gives the store no issue code, so
                // an edit of it would not be saved.
                text(box::Title)->setEnabled(false);
                text(box::IssueCode)->setEnabled(false);
            }
        }
    } catch (const std::exception& e) {
        messages_.show(std::string("Λάθος κατά την επιλογή της γραμμής\r") + e.what(), "Προσοχή", MsgIcon::Critical);
    }
}

void ReceiptWindow::modifyLine()
{
    if (!chosenLineId_)
        return;
    const LineWrite change =
        ModifyReceiptLine(*db_, context_.rights, chosenLineId_, mode_, before_, lineBoxes(), messages_);
    // The grid no longer shows what is stored, so the note is read again instead of correcting one
    // row.
    if (change.changedMeanwhile) {
        showNoteAgain();
        return;
    }
    // After a declined question or a failed check the typed values stay in the boxes for another
    // try.
    if (!change.written)
        return;
    // The chosen line's row in the grid.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        auto* id = grid_->item(r, col::LineAa);
        if (!id || id->text().toLongLong() != chosenLineId_)
            continue;
        const int64_t typed = regional::cLng(NumberOf(str(box::Quantity)).value_or(0));
        // A row of 10 with 5 typed becomes 15 in an increase and 5 in a full change.
        const int64_t quantity = mode_ == ChangeMode::IncreaseOnly ? wholeInCell(r, col::Quantity) + typed : typed;
        grid_->item(r, col::Quantity)->setText(QString::number(quantity));
        // Taken from the result of the write, not from the box, because an increase ignores the
        // box.
        grid_->item(r, col::Df)->setText(QString::number(change.df));
        // A further change starts from what is stored now.
        before_ = {quantity, change.df};
        break;
    }
    grid_->setCurrentCell(nextFreeRow_ - 1, col::Number);
    resetEntryBoxes();
}

void ReceiptWindow::deleteLine()
{
    if (!chosenLineId_)
        return;
    const LineWrite deletion = DeleteReceiptLine(*db_, context_.rights, chosenLineId_, before_, messages_);
    // Reading the note again closes the gap in the rows, renumbers them and sets nextFreeRow_
    // anew.
    if (deletion.written || deletion.changedMeanwhile)
        showNoteAgain();
}

// The note as stored now, no line chosen.
void ReceiptWindow::showNoteAgain()
{
    chosenLineId_ = 0;
    mode_ = ChangeMode::None;
    // Finds the same note through the header boxes. They still describe it, because entering the
    // number or date, or choosing a publisher, would have dropped the chosen line and disabled
    // both buttons.
    startNote();
}

void ReceiptWindow::repair()
{
    std::vector<RepairLine> lines;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        auto* number = grid_->item(r, col::Number);
        if (!number || number->text().isEmpty())
            break;
        // The other cells are read without a null test: putLine fills every column of a row, so a
        // row with a number has them.
        lines.push_back({grid_->item(r, col::ItemAa)->text().toLongLong(),
                         grid_->item(r, col::ItemCode)->text().toStdString(), wholeInCell(r, col::Quantity)});
    }
    RepairStockRows(*db_, lines);
}

void ReceiptWindow::clearEntry()
{
    {
        const QuietEvents quiet;
        for (int i = box::ItemCode; i <= box::Df; ++i) {
            text(i)->clear();
            text(i)->setEnabled(true);
        }
        setText(box::Df, "0");
        setText(box::DfTotal, "0");
    }
    command(cmd::Modify)->setEnabled(false);
    command(cmd::Delete)->setEnabled(false);
    // ModifyReceiptLine does nothing in mode None, so no change can follow although chosenLineId_
    // keeps its value.
    mode_ = ChangeMode::None;
}

void ReceiptWindow::showPublications(HourglassScope& busy)
{
    busy.end(); // the pointer is normal again over the window it opens
    auto w = MakePublicationsWindow(context_, messages_, this);
    // Returns when the window is hidden or closed; the unique_ptr then destroys it.
    w->exec();
}

void ReceiptWindow::print(HourglassScope& busy)
{
    const auto day = regional::parseDate(str(box::Date));
    // F5 gets here even when the print button is disabled, so the report is tested again.
    if (!day || !notesReport())
        return;
    busy.end();
    notesReport()(context_, messages_, this, *day);
}

void ReceiptWindow::openTitleFinder()
{
    // The typed title becomes the search text and the box is then emptied, so a title found there
    // after exec() means that one was picked. Without a pick the codes are cleared too.
    titleFinder_->seed(text(box::Title)->text());
    {
        const QuietEvents quiet;
        text(box::Title)->clear();
    }
    titleFinder_->exec();
    if (!text(box::Title)->text().isEmpty()) {
        text(box::IssueCode)->setFocus();
        text(box::IssueCode)->setCursorPosition(text(box::IssueCode)->text().size());
    } else {
        text(box::ItemCode)->clear();
        text(box::IssueCode)->clear();
    }
}

void ReceiptWindow::openReceiptItemFinder(int boxIndex)
{
    QLineEdit* b = text(boxIndex);
    if (b->text().trimmed().isEmpty())
        return;
    if (boxIndex == box::Date || b->text() == "?") {
        if (!itemFinder_) {
            itemFinder_ = std::make_unique<ReceiptItemFinderWindow>(*db_, messages_, this);
            itemFinder_->setTarget(text(box::ItemCode));
        }
        itemFinder_->exec();
        const QString code = text(box::ItemCode)->text();
        if (code.isEmpty() || code == "?")
            return;
        busy_.leave();
        text(box::IssueCode)->setFocus();
    } else {
        text(box::Title)->setEnabled(false);
        text(box::IssueCode)->setFocus();
    }
}

void ReceiptWindow::boxEntered(int index)
{
    EventsLive = true;
    QLineEdit* b = text(index);
    SelectOnEntry(b);
    // The number and date identify the note, so its lines are cleared before the user can alter
    // them; they would otherwise stand under a header that is not theirs.
    if (index == box::Number || index == box::Date)
        endNoteWork();
}

void ReceiptWindow::boxLeft(int index)
{
    // With busy_ set, the focus was moved by an action and not by the user, so the box is not
    // checked.
    if (!EventsLive || busy_)
        return;
    const HourglassScope busy(busy_);
    try {
        switch (index) {
        case box::Date:
            // A readable date is rewritten in the standard form. A wrong one is only reported and
            // stays in the box; startNote tests it again.
            if (auto d = regional::parseDate(str(box::Date)))
                setText(box::Date, regional::formatDate(*d));
            else
                messages_.show("Η ημερομηνία είναι λάθος", "Προσοχή", MsgIcon::Information);
            break;
        // The title may have changed, so the item code looked up for the earlier one no longer
        // counts. Leaving the issue code or adding the line builds it again.
        case box::Title: text(box::ItemCode)->clear(); break;
        case box::IssueCode: {
            const QString code = text(box::IssueCode)->text();
            // The full form xxxx-DDMMYYYY-z has 15 characters. Fewer than 10 are not looked up,
            // and no message is shown.
            if (code.trimmed().isEmpty() || code.size() < 10) {
                text(box::ItemCode)->clear();
                break;
            }
            const IssueLookup r = LookupIssueCode(*db_, code.toStdString(), messages_);
            {
                const QuietEvents quiet;
                // The values of the publication list replace whatever was typed in these boxes
                // each time a well-formed code is left.
                if (r.publication && IssueCodeLayoutOk(code.toStdString())) {
                    const Publication& p = *r.publication;
                    setText(box::Title, p.title);
                    setText(box::Price, regional::format(p.price, "###,###,###,##0.00"));
                    tick_->setChecked(p.watchMinimum);
                    setText(box::Minimum, regional::format(double(p.minimum), "###,##0"));
                    setText(box::Commission, regional::format(p.commission, "##0.0"));
                }
                // Set outside the condition, so the code of an earlier lookup does not survive one
                // that found nothing.
                setText(box::ItemCode, r.itemCode);
            }
            if (!r.found)
                messages_.show("Το έντυπο δεν βρέθηκε στη λίστα ", "Αγνωστο έντυπο", MsgIcon::Information);
            break;
        }
        case box::Price:
            // The box is rewritten before the offer, so the list is compared with the price as
            // shown: 2,456 typed is rounded to 2,46 first.
            if (auto v = NumberOf(str(box::Price)))
                setText(box::Price, regional::format(*v, "###,###,###,##0.00"));
            OfferListPriceUpdate(*db_, str(box::IssueCode), str(box::Price), messages_);
            break;
        case box::Quantity:
            if (auto v = NumberOf(str(box::Quantity)))
                setText(box::Quantity, regional::format(*v, "###,###,##0"));
            // busy_ is set here, so eventFilter does not take this focus move for one by the user.
            if (command(cmd::Insert)->isEnabled())
                command(cmd::Insert)->setFocus();
            break;
        case box::Minimum:
            if (auto v = NumberOf(str(box::Minimum)))
                setText(box::Minimum, regional::format(*v, "###,###,###,##0.00"));
            break;
        case box::Df:
            if (!regional::isNumeric(str(box::Df))) {
                messages_.show("Η διαφορά που καταχωρήται είναι λάθος", "Προσοχή", MsgIcon::Critical);
                // Puts back a number that whole() can read, so the wrong text does not block the
                // line later.
                setText(box::Df, "0");
            }
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        messages_.show(std::string("Λάθος\r") + e.what(), "Προσοχή", MsgIcon::Critical);
    }
}

// Typed characters: "-" for anything but a digit in the date box; only digits and the comma
// in the price and commission boxes.
bool ReceiptWindow::filterKey(QLineEdit* b, int index, QKeyEvent* key)
{
    const QString t = key->text();
    // Arrows, Backspace and control characters carry no printable text and go on to the box
    // unchanged.
    if (t.isEmpty() || t.at(0).isNull() || key->key() == Qt::Key_Backspace || t.at(0).unicode() < 32)
        return false;
    const QChar c = t.at(0);
    if (index == box::Date && !c.isDigit()) {
        // The dash is inserted here and the key swallowed: typing 12/05/2024 gives 12-05-2024.
        b->insert("-");
        return true;
    }
    // A swallowed key leaves no trace, so typing 12.5 ends as 125; the decimal sign is the comma.
    if ((index == box::Price || index == box::Commission) && !(c.isDigit() || c == u','))
        return true;
    return false;
}

bool ReceiptWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter is installed on the application, so events of other windows pass through here too
    // and must go on untouched.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    // Stays -1 when the event is for something other than a registered box, such as the grid or
    // the publisher list.
    int boxIndex = -1;
    for (auto& [i, b] : texts_)
        if (b == w)
            boxIndex = i;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        try {
            switch (key->key()) {
            case Qt::Key_F4:
                if (boxIndex == box::Title)
                    openTitleFinder();
                // F4 is consumed in the whole window, not just in the title box; the publisher
                // list would otherwise open on it, as Qt combo boxes do.
                return true;
            // From the grid F5 opens the publications list; elsewhere in the window it prints.
            case Qt::Key_F5: runButton(w == grid_ ? cmd::Publications : cmd::Print); return true;
            default: break;
            }
            if (boxIndex >= 0 && filterKey(text(boxIndex), boxIndex, key))
                return true;
        } catch (const std::exception& e) {
            messages_.show(std::string("Λάθος\r") + e.what(), "Προσοχή", MsgIcon::Critical);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A message box or a popup taking the focus for a moment is not the user moving on.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        // Focus moved by an action itself (the start puts it on the issue code) is no
        // leaving of the box by the user.
        if (busy_)
            break;
        if (event->type() == QEvent::FocusIn) {
            if (boxIndex >= 0)
                boxEntered(boxIndex);
        } else if (boxIndex >= 0) {
            boxLeft(boxIndex);
        } else if (w == combo_) {
            endNoteWork();
        }
        break;
    }
    default: break;
    }
    // Focus events are handed on after they have been handled, so the control still does its own
    // work with them.
    return QDialog::eventFilter(watched, event);
}

void ReceiptWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred at the first showing only, so a window shown again stays where the user moved it.
    if (!centred_) {
        centred_ = true;
        CentreForm(this);
    }
}

void ReceiptWindow::keyPressEvent(QKeyEvent* event)
{
    // A dialog hides itself on Escape; this window has nothing for the key, so a stray Escape
    // (at a message box already answered) leaves it and its note where they are.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReceiptWindow::closeEvent(QCloseEvent* event)
{
    // The item finder is built on first use and may be missing; the title finder exists in every
    // window that could be shown.
    if (itemFinder_)
        itemFinder_->hide();
    titleFinder_->hide();
    QDialog::closeEvent(event);
}

std::unique_ptr<ReceiptWindow> MakeReceiptWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    auto w = std::make_unique<ReceiptWindow>(context, messages, parent);
    // The constructor has already told the user why, so the caller only has to test for null.
    if (!w->canShow())
        return nullptr;
    return w;
}

} // namespace kiostra::press
