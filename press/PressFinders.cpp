/*
 * Runs two search dialogs whose lists are filled from SQL queries. A change in a search box leads
 * to search(), which builds a query and hands it to fill(). That turns each accepted row into a
 * line and keeps the row's values in `values_`, with the line's id as the index there. choose()
 * goes back from the selected line through that id, writes into the target boxes and closes the
 * dialog. `busy_` is up during a search, so that changes in the boxes start no second one and
 * choose() does nothing.
 */
#include "press/PressFinders.h"

#include "common/PagedListModel.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "common/StoreSettings.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

namespace kiostra::press {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QLabel* labelFor(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

ReceiptFinderBase::ReceiptFinderBase(Database& db, Messages& messages, QWidget* parent)
        : ListFinderDialog(db, messages, parent)
{}

// Gives the shared builder this finder's choose() and a handler that only logs an error of the
// list. Errors thrown straight out of setQuery() are shown to the user by fill().
QListView* ReceiptFinderBase::buildList()
{
    return ListFinderDialog::buildList(
        this, 0, [this] { choose(); }, [](const std::exception& e) { qWarning("finder list: %s", e.what()); });
}

bool ReceiptFinderBase::eventFilter(QObject* watched, QEvent* event)
{
    if (finderListKey(watched, event))
        return true;
    return ListFinderDialog::eventFilter(watched, event);
}

// Qt asks the filter installed last before the others, so the constructors call this after
// WindowKeys has been told to watch the list. Called earlier, it would leave the window's keys in
// front.
void ReceiptFinderBase::listFirst()
{
    // Before the window's keys: the list's rule for characters and Enter typed on it comes first.
    list_->removeEventFilter(this);
    list_->installEventFilter(this);
}

QString ReceiptFinderBase::rowText(int row) const
{
    return model_->text(row);
}

void ReceiptFinderBase::fill(const SearchQuery& query)
{
    // Lines and values are emptied together, since an id left from the old list would lead to a
    // wrong row.
    model_->clear();
    values_.clear();
    try {
        // The query is captured by value: rows are read a page at a time, so this reader can still
        // run when the caller's query is gone.
        model_->setQuery(db_, query.sql, query.params,
                         [this, query](Statement& st) -> std::optional<PagedListModel::Row> {
                             // A row turned down gets no line and no place in `values_`, so the
                             // ids have no gaps: if the second of three rows fails, the other two
                             // get 0 and 1.
                             if (!PassesRechecks(query, st))
                                 return std::nullopt;
                             std::vector<std::string> v;
                             for (int c = 0; c < st.columnCount(); ++c)
                                 v.push_back(st.column(c).toText());
                             // Made before the move below, which takes the contents of `v`.
                             QString text = lineText(v);
                             values_.push_back(std::move(v));
                             return PagedListModel::Row{text, int(values_.size()) - 1};
                         });
    } catch (const std::exception& e) {
        messages_.show(std::string("Η αναζήτηση απέτυχε\r") + e.what(), "Προσοχή", MsgIcon::Exclamation);
    }
}

// ---- Title finder ------------------------------------------------------------------------

TitleFinderWindow::TitleFinderWindow(Database& db, Messages& messages, QWidget* parent)
        : ReceiptFinderBase(db, messages, parent)
{
    setObjectName("Entypa2");
    setWindowTitle(q(storesettings::windowCaption("KvdikosEntypvn", "Caption", "Κωδικός εντύπων")));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    auto* v = new QVBoxLayout(frame);
    search_ = new QLineEdit(frame);
    search_->setObjectName("Text1_0");
    search_->setMaxLength(25);
    SetUpperCase(search_);
    v->addWidget(labelFor("&1.Τίτλος εντύπου", search_, frame));
    v->addWidget(search_);
    v->addWidget(buildList());
    list_->setMinimumSize(420, 300);
    auto* hint = new QLabel("Πάτα το πλήκτρο ESC για επιστροφή πίσω", frame);
    hint->setObjectName("Label1_5");
    v->addWidget(hint);
    outer->addWidget(frame);
    connect(search_, &QLineEdit::textChanged, this, [this] {
        if (!busy_)
            search();
    });
    search_->installEventFilter(this);
    // A scan has no place here: its Enter would choose the line shown.
    TakesNoScan(search_);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    keys->watch(search_);
    keys->watch(list_);
    keys->onEnterIn(search_, [this] { choose(); });
    keys->onF12 = keys->onEscape = [this] { reject(); };
    listFirst();
}

// The query has already joined code, two blanks and title in column 0.
QString TitleFinderWindow::lineText(const std::vector<std::string>& v) const
{
    return q(v[0]);
}

// The boxes are not owned and may be null; they have to exist for as long as choose() can run.
void TitleFinderWindow::setTargets(QLineEdit* title, QLineEdit* issueCode)
{
    titleTarget_ = title;
    codeTarget_ = issueCode;
}

void TitleFinderWindow::seed(const QString& text)
{
    // Equal text needs no new search here, as showEvent() runs one anyway.
    if (search_->text() != text)
        search_->setText(text); // the change rebuilds the list
}

void TitleFinderWindow::search()
{
    const HourglassScope busy(busy_);
    fill(TitleFinderQuery(search_->text().toStdString()));
    // The first line is selected so that Enter in the search box has a line to choose.
    if (rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
}

void TitleFinderWindow::showEvent(QShowEvent* event)
{
    // Each showing reads the list again, so that publications added meanwhile appear.
    search();
    search_->setFocus();
    // With the cursor at the end, typing continues the text already there.
    search_->setCursorPosition(search_->text().size());
    QDialog::showEvent(event);
}

void TitleFinderWindow::choose()
{
    if (busy_ || rowCount() == 0)
        return;
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid())
        return;
    const auto& v = values_[size_t(model_->id(current.row()).toInt())];
    // The title is what follows the first two blanks of the shown line.
    const QString shown = q(v[0]);
    // "12  NEWS" gives a gap at 2 and the title "NEWS". A code ending in a blank gives "12
    // NEWS": the gap is still 2, the rest is " NEWS", and the loop below drops the blank left
    // over.
    const qsizetype gap = shown.indexOf(QStringLiteral("  "));
    const QString title = gap < 0 ? QString() : shown.mid(gap + 2);
    int start = 0;
    while (start < title.size() && title.at(start) == u' ')
        ++start;
    if (titleTarget_)
        titleTarget_->setText(title.mid(start));
    if (codeTarget_)
        codeTarget_->setText(q(v[1]) + "-");
    accept();
}

bool TitleFinderWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == search_ && (k->key() == Qt::Key_Down || k->key() == Qt::Key_PageDown) && rowCount() > 0) {
            list_->setFocus();
            // The key is used up by the move to the list, so the selected line stays the same.
            return true;
        }
    }
    return ReceiptFinderBase::eventFilter(watched, event);
}

// ---- Receipt item finder -----------------------------------------------------------------

ReceiptItemFinderWindow::ReceiptItemFinderWindow(Database& db, Messages& messages, QWidget* parent)
        : ReceiptFinderBase(db, messages, parent)
{
    setObjectName("EyrethrioParalabhs");
    setWindowTitle(q(storesettings::windowCaption("EyrehtrioEidvnParalabhs", "Caption", "Ευρετήριο ειδών")));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Αναζήτηση με", this);
    auto* h = new QHBoxLayout(frame);
    code_ = new QLineEdit(frame);
    code_->setObjectName("Text1_0");
    code_->setMaxLength(15);
    code_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    description_ = new QLineEdit(frame);
    description_->setObjectName("Text1_1");
    description_->setMaxLength(25);
    inStock_ = new QCheckBox("Μόνο με υπόλοιπο", frame);
    inStock_->setObjectName("Check1_0");
    h->addWidget(labelFor("&1.Κωδικό", code_, frame));
    h->addWidget(code_);
    h->addWidget(labelFor("&2.ή   περιγραφή", description_, frame));
    h->addWidget(description_);
    h->addWidget(inStock_);
    outer->addWidget(frame);
    // Has to come before the label further down, which takes `list_` as its buddy.
    buildList();
    list_->setMinimumSize(560, 320);
    outer->addWidget(labelFor("&3.Αρχείο ειδών", list_, this));
    outer->addWidget(list_);
    for (QLineEdit* b : {code_, description_}) {
        connect(b, &QLineEdit::textChanged, this, [this] {
            if (!busy_)
                search();
        });
    }
    // clicked is not emitted by setChecked(), so a tick set from code starts no search.
    connect(inStock_, &QCheckBox::clicked, this, [this] {
        if (!busy_)
            search();
    });
    // Before the first search: the press items in stock.
    {
        const HourglassScope busy(busy_);
        fill(ReceiptItemQuery({}, {}, true));
    }
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    for (QWidget* w : std::initializer_list<QWidget*>{code_, description_, inStock_, list_})
        keys->watch(w);
    keys->onEscape = [this] { reject(); };
    for (QWidget* w : std::initializer_list<QWidget*>{code_, description_})
        TakesNoScan(w); // a person searches here; a scan's Enter would choose the line shown
    listFirst();
}

QString ReceiptItemFinderWindow::lineText(const std::vector<std::string>& v) const
{
    std::string code = v[0];
    return q(AlignRight(code, 15) + " " + v[1]);
}

void ReceiptItemFinderWindow::search()
{
    // The box the keys go to, also before the window manager has given this window the keyboard.
    QWidget* const focus = focusWidget();
    // Noted before the list takes the focus below; afterwards it could not be told which box was
    // in use.
    QLineEdit* const typedIn = focus == code_ ? code_ : focus == description_ ? description_ : nullptr;
    HourglassScope busy(busy_);
    fill(ReceiptItemQuery(code_->text().toStdString(), description_->text().toStdString(), inStock_->isChecked()));
    // Ended by hand before the list gets the focus, so that choose() no longer refuses a choice
    // made there.
    busy.end();
    // With no rows the focus stays in the box, where the text can be changed.
    if (rowCount() > 0) {
        list_->setCurrentIndex(model_->index(0));
        list_->setFocus();
        // What is typed on from here is still the search's.
        if (typedIn)
            handTypingTo(typedIn);
    }
}

// No search is run here, unlike in the title finder: a reopened window shows the list of its last
// search. Centring is done at the first showing only, so a window the user has moved is not pulled
// back.
void ReceiptItemFinderWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreForm(this);
    }
}

void ReceiptItemFinderWindow::choose()
{
    if (busy_ || rowCount() == 0)
        return;
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid())
        return;
    // Column 0 holds the bare item code, without the alignment that lineText() adds for display.
    const auto& v = values_[size_t(model_->id(current.row()).toInt())];
    if (target_)
        target_->setText(q(v[0]));
    accept();
}

} // namespace kiostra::press
