/*
 * Runs the search dialogs behind the returns window: the typed text becomes a FinderQuery, and its
 * rows fill a paged list. The shared base sends focus and key events through eventFilter and loads
 * rows with fill, whose reader adds one element to entries_ for each row it turns into text. List
 * row n and entries_[n] therefore describe the same record, provided entries_ is cleared before
 * fill. busy_ marks a search or a choice in progress, and several handlers return at once while it
 * is set. Results leave through callbacks that the owner sets, and those may be empty.
 */
#include "press/ReturnFinderWindows.h"

#include "common/PagedListModel.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace kiostra::press {

namespace {

bool isEnter(const QKeyEvent* k)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested.
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

constexpr const char* kEscHint = "Πάτα το πλήκτρο ESC για επιστροφή πίσω";
constexpr const char* kSearchFailed = "Η αναζήτηση απέτυχε.";

// An ampersand before a digit in the text makes Alt with that digit move the focus to the buddy,
// as in "&1." for Alt+1. The buddy must already exist. Labels without an ampersand give no
// shortcut.
QLabel* buddyLabel(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

QLabel* escHint(QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(kEscHint), parent);
    l->setObjectName("Label1_5");
    return l;
}

} // namespace

// ---- Shared part ---------------------------------------------------------------------------

PressFinderBase::PressFinderBase(Database& db, Messages& messages, QWidget* parent)
        : ListFinderDialog(db, messages, parent, Qt::CustomizeWindowHint)
{
    keys_ = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    // Both keys only hide the dialog, so its boxes and entries survive until it is shown again. A
    // subclass may put its own onEscape in place afterwards, and F12 then keeps this plain hide.
    keys_->onF12 = keys_->onEscape = [this] { hide(); };
}

QListView* PressFinderBase::buildList(QWidget* parent)
{
    // The first callback handles a row being activated and is ignored while busy_ is set, because
    // the rows may be changing under it. The second reports errors raised by the list in the same
    // way as fill does. Subclass constructors must call this before they lay out list_ or use it
    // as a buddy.
    ListFinderDialog::buildList(
        parent, 9.75,
        [this] {
            if (!busy_)
                takeSelected();
        },
        [this](const std::exception& e) { reportSearchError(e); });
    // The width follows the font: 74 digits plus 28 pixels. With digits 7 pixels wide that gives
    // 74 * 7 + 28 = 546.
    list_->setMinimumSize(QFontMetrics(list_->font()).horizontalAdvance(QString(74, '0')) + 28, 260);
    return list_;
}

QLineEdit* PressFinderBase::addBox(const char* name, int maxLength)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    // A maxLength of 0 means no limit of our own, so the box keeps Qt's default.
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    // This filter is how focus and key events of the box reach eventFilter. It stays in place when
    // a subclass later moves the box into a frame.
    box->installEventFilter(this);
    TakesNoScan(box); // a person searches here; a scan has no place in a finder
    return box;
}

void PressFinderBase::reportSearchError(const std::exception& e)
{
    messages_.show(std::string(kSearchFailed) + "\r" + e.what(), kDefaultTitle, MsgIcon::Critical);
}

// Replaces the rows of the list with those of the query. A std::exception from setQuery is shown
// to the user and goes no further, so callers can't tell a failed search from one without rows
// except by the message.
void PressFinderBase::fill(const FinderQuery& query, const std::function<QString(const Statement&)>& read)
{
    // Emptied before the query runs, so that a failing search doesn't leave the rows of the
    // previous one on show.
    model_->clear();
    try {
        // The row reader holds copies of read and query, because a paged list can ask for further
        // rows after fill has returned. What read itself refers to, such as the dialog, must live
        // as long as the model uses it.
        model_->setQuery(db_, query.sql, query.params,
                         [read, query](Statement& st) -> std::optional<PagedListModel::Row> {
                             // A rejected row returns before read is called. Calling read first
                             // would add an entry for a row that isn't listed and shift every
                             // later index.
                             if (!PassesRechecks(query, st))
                                 return std::nullopt;
                             return PagedListModel::Row{read(st), {}};
                         });
    } catch (const std::exception& e) {
        reportSearchError(e);
    }
    // The first row becomes current, so Enter on the list has something to take straight after a
    // search.
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
}

void PressFinderBase::selectRow(int row)
{
    list_->setCurrentIndex(model_->index(row));
}

// Gives -1 when no row is current. The callers test for that before indexing entries_.
int PressFinderBase::selectedRow() const
{
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PressFinderBase::boxFocused(QLineEdit* box)
{
    SelectOnEntry(box);
}

// The focus event is noted but not consumed, so the box still handles it itself. Returning true
// for a list key stops it from reaching the watched widget.
bool PressFinderBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            boxFocused(box);
    if (finderListKey(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- Issue-code builder --------------------------------------------------------------------

IssueCodeBuilder::IssueCodeBuilder(Database& db, Messages& messages, QWidget* parent)
        : PressFinderBase(db, messages, parent)
{
    setObjectName("Entypo1");
    setWindowTitle(qs(iniCaption("KvdikosEntypvn", "Caption", "Κωδικός εντύπων")));
    title_ = addBox("Text1_0", 0);
    // The limits of 4, 8 and 1 characters bound the finished code: 4 + 1 + 8 + 1 + 1 = 15 with
    // both hyphens.
    code_ = addBox("Text1_3", 4);
    date_ = addBox("Text1_1", 8);
    final_ = addBox("Text1_2", 1);
    date_->setAlignment(Qt::AlignRight);
    final_->setAlignment(Qt::AlignRight);
    buildList(this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(buddyLabel("&1.Τίτλος εντύπου", title_, this), 0, 0);
    layout->addWidget(title_, 0, 1, 1, 5);
    layout->addWidget(list_, 1, 0, 1, 6);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(buddyLabel("ΑΑ", code_, this));
    codeRow->addWidget(code_);
    codeRow->addSpacing(12);
    codeRow->addWidget(buddyLabel("&2.Ημ. Εκδοσης", date_, this));
    codeRow->addWidget(date_);
    codeRow->addWidget(new QLabel("-", this));
    codeRow->addWidget(buddyLabel("ΑΑ", final_, this));
    codeRow->addWidget(final_);
    codeRow->addStretch(1);
    layout->addLayout(codeRow, 2, 0, 1, 6);
    layout->addWidget(escHint(this), 3, 0, 1, 6);
    const int digit = fontMetrics().horizontalAdvance('0');
    code_->setFixedWidth(digit * 6 + 12);
    date_->setFixedWidth(digit * 10 + 12);
    final_->setFixedWidth(digit * 3 + 12);
    // The tab order follows the work: find the title, pick the publication, then complete code,
    // date and final character. Enter in the last box builds the result.
    setTabOrder(title_, list_);
    setTabOrder(list_, code_);
    setTabOrder(code_, date_);
    setTabOrder(date_, final_);

    {
        // The title box's change does nothing while the boxes are set up.
        const HourglassScope busy(busy_);
        for (QLineEdit* b : {title_, code_, date_, final_}) {
            b->clear();
            SetUpperCase(b);
        }
        for (QLineEdit* b : {code_, date_, final_})
            SetDigitsOnly(b);
    }
    connect(title_, &QLineEdit::textChanged, this, [this] {
        // Changes made while busy_ is set start no search, which also prevents a search from
        // starting inside another one.
        if (busy_)
            return;
        const HourglassScope busy(busy_);
        search();
        // The code came from a row of the former list, so a new title empties it together with the
        // date and final character.
        code_->clear();
        final_->clear();
        date_->clear();
    });
    // A click only copies the code and leaves the focus alone, while Enter on the list also moves
    // on to the date.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (!busy_)
            clickRow(i.row());
    });
    // Fills the list for the still empty title. activate() runs no search in this class, so the
    // rows come from here and from later title changes.
    search();
    SetUpControls(this);
    CentreFormWhenShown(this);
    // The dialog follows the size its layout asks for and can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Maps the public box numbers to the members; the numbers don't follow the order on screen. Any
// other number gives null, which callers must expect.
QLineEdit* IssueCodeBuilder::box(int i) const
{
    switch (i) {
    case codeBuilderBox::Title: return title_;
    case codeBuilderBox::Date: return date_;
    case codeBuilderBox::Final: return final_;
    case codeBuilderBox::Code: return code_;
    default: return nullptr;
    }
}

// An exception from the owner's callback is logged and stopped here, so the dialog still opens.
void IssueCodeBuilder::activate()
{
    try {
        if (onActivate)
            onActivate();
    } catch (const std::exception& e) {
        qWarning("issue-code builder activation: %s", e.what());
    }
}

void IssueCodeBuilder::search()
{
    // Must come before fill, whose reader appends from index 0 again.
    entries_.clear();
    fill(PublicationSearch(str(title_->text())), [this](const Statement& st) {
        entries_.push_back(ReadPublication(st));
        return qs(entries_.back().text);
    });
}

// Ignores rows without an entry, including the -1 that selectedRow() gives when nothing is
// current.
void IssueCodeBuilder::clickRow(int row)
{
    if (row < 0 || row >= int(entries_.size()))
        return;
    selectRow(row);
    code_->setText(qs(entries_[size_t(row)].code));
}

void IssueCodeBuilder::listEnter()
{
    const int row = selectedRow();
    if (row < 0 || row >= int(entries_.size()))
        return;
    code_->setText(qs(entries_[size_t(row)].code));
    date_->setFocus();
}

// Activating a row only fills in the code and leaves the dialog open. It is buildCode that
// completes the builder.
void IssueCodeBuilder::takeSelected()
{
    clickRow(selectedRow());
}

// Joins the parts with hyphens: code 1234, date box 11112222 and final 5 give "1234-11112222-5",
// and an empty final box gives "1234-11112222". If the date is empty or the code blank, nothing is
// reported and the dialog stays open.
void IssueCodeBuilder::buildCode()
{
    if (date_->text().isEmpty() || code_->text().trimmed().isEmpty())
        return;
    std::string code = str(code_->text()) + "-" + str(date_->text());
    if (!final_->text().isEmpty())
        code += "-" + str(final_->text());
    if (onBuilt)
        onBuilt(code);
    hide();
}

bool IssueCodeBuilder::eventFilter(QObject* watched, QEvent* event)
{
    // Tested ahead of the shared handling and always consumed, even if buildCode finds a part
    // missing, so that Enter isn't also treated as a dialog key.
    if (watched == final_ && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        buildCode();
        return true;
    }
    return PressFinderBase::eventFilter(watched, event);
}

// ---- Received-issue finders ----------------------------------------------------------------

ReceivedIssueFinder::ReceivedIssueFinder(IssueFinderKind kind, Database& db, Messages& messages, QWidget* parent)
        : PressFinderBase(db, messages, parent), kind_(kind)
{
    auto* layout = new QGridLayout(this);
    // The kind decides how many boxes exist: two for ByDescription and one for the others. boxes_
    // has to be assigned before box() is used for the labels.
    switch (kind_) {
    case IssueFinderKind::ByDescription: {
        setObjectName("Entypo1_1");
        setWindowTitle(qs(iniCaption("Entypa", "Caption", "Εντυπα")));
        // The selector repeats the object name set above, which keeps the grey to the dialog
        // itself. Change both together.
        setStyleSheet("QDialog#Entypo1_1 { background-color: #c0c0c0; }");
        auto* frame = new QGroupBox(this);
        frame->setObjectName("Frame1_0");
        auto* fl = new QGridLayout(frame);
        boxes_ = {addBox("Text1_0", 15), addBox("Text1_1", 25)};
        fl->addWidget(buddyLabel("&1. Τεύχος", box(issueFinderBox::Search), frame), 0, 0);
        fl->addWidget(box(issueFinderBox::Search), 0, 1);
        fl->addWidget(buddyLabel("&2. Τίτλος", box(issueFinderBox::Title), frame), 1, 0);
        fl->addWidget(box(issueFinderBox::Title), 1, 1);
        box(issueFinderBox::Search)->setParent(frame);
        box(issueFinderBox::Title)->setParent(frame);
        layout->addWidget(frame, 0, 0);
        SetUpperCase(box(issueFinderBox::Search));
        break;
    }
    case IssueFinderKind::ByIssueCode:
    case IssueFinderKind::ByTitle: {
        const bool byCode = kind_ == IssueFinderKind::ByIssueCode;
        setObjectName(byCode ? "Entypo1_2" : "Entypo1_3");
        setWindowTitle(qs(iniCaption(byCode ? "KvdikosEntypvn_1" : "KvdikosEntypvn_2", "Caption", "Κωδικός εντύπων")));
        boxes_ = {addBox("Text1_0", 0)};
        auto* row = new QHBoxLayout;
        row->addWidget(
            buddyLabel(byCode ? "&1.Κωδικός έκδοσης" : "&1.Τίτλος εντύπου", box(issueFinderBox::Search), this));
        row->addWidget(box(issueFinderBox::Search), 1);
        layout->addLayout(row, 0, 0);
        SetUpperCase(box(issueFinderBox::Search));
        break;
    }
    }
    buildList(this);
    layout->addWidget(list_, 1, 0);
    layout->addWidget(escHint(this), 2, 0);
    // Connected after the boxes are set up. Each connection carries its own box, so that
    // boxChanged can return the focus to the one being typed in.
    for (QLineEdit* b : boxes_)
        connect(b, &QLineEdit::textChanged, this, [this, b] { boxChanged(b); });
    SetUpControls(this);
    CentreFormWhenShown(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* ReceivedIssueFinder::box(int i) const
{
    return i >= 0 && i < int(boxes_.size()) ? boxes_[size_t(i)] : nullptr;
}

void ReceivedIssueFinder::search()
{
    // While EventsLive is false, the ByDescription finder keeps its present rows and entries. The
    // other kinds search regardless.
    if (kind_ == IssueFinderKind::ByDescription && !EventsLive)
        return;
    entries_.clear();
    const std::string first = str(box(issueFinderBox::Search)->text());
    // Finders with a single box have no Title box, and box() would give null for it, so the second
    // text stays empty.
    const std::string second = boxes_.size() > 1 ? str(box(issueFinderBox::Title)->text()) : std::string();
    fill(IssueSearch(kind_, first, second), [this](const Statement& st) {
        entries_.push_back(ReadIssue(kind_, st));
        return qs(entries_.back().text);
    });
}

// Searches again on each edit. If ByDescription finds nothing, the focus goes back to the edited
// box, but only while the dialog is visible.
void ReceivedIssueFinder::boxChanged(QLineEdit* box)
{
    if (busy_)
        return;
    const HourglassScope busy(busy_);
    try {
        search();
        if (kind_ == IssueFinderKind::ByDescription && rowCount() == 0 && isVisible())
            box->setFocus();
    } catch (const std::exception& e) {
        qWarning("issue finder search: %s", e.what());
    }
}

void ReceivedIssueFinder::activate()
{
    // The ByIssueCode finder neither runs onActivate nor searches on being shown, so its box and
    // rows stay as they were.
    if (kind_ == IssueFinderKind::ByIssueCode)
        return;
    try {
        if (onActivate)
            onActivate();
    } catch (const std::exception& e) {
        qWarning("issue finder activation: %s", e.what());
    }
    // Only ByDescription reads its rows afresh at each showing. With no rows to pick from, the
    // focus goes to the first box.
    if (kind_ == IssueFinderKind::ByDescription) {
        search();
        if (rowCount() == 0)
            box(issueFinderBox::Search)->setFocus();
    }
}

void ReceivedIssueFinder::takeSelected()
{
    const int row = selectedRow();
    if (row < 0 || row >= int(entries_.size())) {
        // Nothing was chosen, so the dialog stays open; ByDescription also sends the user back to
        // the search box.
        if (kind_ == IssueFinderKind::ByDescription)
            box(issueFinderBox::Search)->setFocus();
        return;
    }
    const HourglassScope busy(busy_);
    // A copy, so the entry stays valid even if the callback causes entries_ to be refilled.
    const IssueEntry entry = entries_[size_t(row)];
    if (onChosen)
        onChosen(entry);
    hide();
}

void ReceivedIssueFinder::boxFocused(QLineEdit* box)
{
    if (kind_ == IssueFinderKind::ByIssueCode) {
        // The caret after an issue code of full length.
        PlaceCaretOnEntry(box, [](QLineEdit* b) {
            // Puts the caret after at most 15 characters and selects up to 15 beyond it. A text of
            // 4 gives start 4 and no selection; one of 18 gives start 15 with the last 3 selected.
            const int start = std::min(15, int(b->text().size()));
            b->setSelection(start, std::min(15, int(b->text().size()) - start));
        });
        return;
    }
    PlaceCaretOnEntry(box, [](QLineEdit* b) { b->end(false); });
}

// ---- Returnable-item finder ----------------------------------------------------------------

ReturnableItemFinder::ReturnableItemFinder(Database& db, Messages& messages, QWidget* parent)
        : PressFinderBase(db, messages, parent)
{
    setObjectName("EyrethrioApostolhs");
    setWindowTitle(qs(iniCaption("EyrethrioPeriodikvnEpistrofh", "Caption", "Ευρετηριο περιοδικών για επιστροφή")));
    auto* frame = new QGroupBox(QString::fromUtf8("Αναζήτηση με"), this);
    frame->setObjectName("Frame1_1");
    auto* fl = new QGridLayout(frame);
    boxes_ = {addBox("Text1_0", 15), addBox("Text1_1", 25), addBox("Text1_2", 25)};
    box(returnableBox::Code)->setAlignment(Qt::AlignRight);
    // The labels are matched to the boxes by position, so their order must follow the
    // returnableBox numbers.
    const char* labels[returnableBox::Count] = {"&1. Κωδικό", "&2. ή   περιγραφή", "&3. Κωδικός έκδοσης"};
    for (int i = returnableBox::Code; i < returnableBox::Count; ++i) {
        boxes_[size_t(i)]->setParent(frame);
        fl->addWidget(buddyLabel(labels[i], boxes_[size_t(i)], frame), i, 0);
        fl->addWidget(boxes_[size_t(i)], i, 1);
    }
    check_ = new QCheckBox(QString::fromUtf8("Να μήν έχουν επιστραφεί"), frame);
    check_->setObjectName("Check1");
    check_->setChecked(true);
    fl->addWidget(check_, 3, 1);
    buildList(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buddyLabel("&4. Αρχείο ειδών", list_, this));
    layout->addWidget(list_);
    for (QLineEdit* b : boxes_)
        connect(b, &QLineEdit::textChanged, this, [this] { search(); });
    // clicked is sent for the user's clicks but not for setChecked, so setting the box from code
    // starts no search.
    connect(check_, &QCheckBox::clicked, this, [this] { search(); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { clickRow(i.row()); });
    // Replaces the Escape handler of the base class: the owner's callback runs first, then the
    // dialog hides. F12 still hides without calling it.
    keys_->onEscape = [this] {
        if (onEscape)
            onEscape();
        hide();
    };
    SetUpControls(this);
    CentreFormWhenShown(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* ReturnableItemFinder::box(int i) const
{
    return i >= 0 && i < int(boxes_.size()) ? boxes_[size_t(i)] : nullptr;
}

void ReturnableItemFinder::activate()
{
    search();
    if (rowCount() > 0)
        list_->setFocus();
}

void ReturnableItemFinder::search()
{
    // The boxes and the check box call this directly, so the guard sits here and not in the
    // connections. A skipped search leaves rows and entries unchanged.
    if (!EventsLive || busy_)
        return;
    const HourglassScope busy(busy_);
    entries_.clear();
    fill(ReturnableSearch(str(box(returnableBox::Code)->text()), str(box(returnableBox::Title)->text()),
                          str(box(returnableBox::IssueCode)->text()), check_->isChecked()),
         [this](const Statement& st) {
             entries_.push_back(ReadReturnable(st));
             return qs(entries_.back().text);
         });
}

// Reports the item on a single click and leaves the dialog open for another. The callback receives
// a reference into entries_, which holds only until the next search clears them.
void ReturnableItemFinder::clickRow(int row)
{
    if (busy_ || row < 0 || row >= int(entries_.size()))
        return;
    selectRow(row);
    if (onChosen)
        onChosen(entries_[size_t(row)]);
}

void ReturnableItemFinder::takeSelected()
{
    const int row = selectedRow();
    // Checked here as well as in clickRow, so that the dialog doesn't hide when there is no item
    // to report.
    if (row < 0 || row >= int(entries_.size()))
        return;
    clickRow(row);
    hide();
}

} // namespace kiostra::press
