#include "widgets/ListFinder.h"

#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include <utility>

namespace kiostra {

namespace {

// Enter this soon after the last character typed on a list ends them (a scanner's code at up to
// 100 ms a key, or a hand's): no choice. Characters this close together make one search.
constexpr qint64 kTypedPauseMs = 700;
// On a list that hands its typing to a search box: that box. The key keeper guards the keys that
// come to the list as the box's.
constexpr const char* kTypingBoxProperty = "kiostraTypingBox";

bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// A row's text begins as typed: the blanks that right-align a code skipped, in either case.
bool beginsAsTyped(const QString& text, const QString& typed)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    return QStringView(text).mid(start).startsWith(typed, Qt::CaseInsensitive);
}

// The first row from `from` on, then from the top, that begins as typed; -1 when none. Pages not
// read yet are read on the way down.
int rowTypedTo(PagedListModel& model, const QString& typed, int from)
{
    for (int r = from;; ++r) {
        if (r >= model.rowCount()) {
            if (!model.canFetchMore({}))
                break;
            model.fetchMore({});
            if (r >= model.rowCount())
                break;
        }
        if (beginsAsTyped(model.text(r), typed))
            return r;
    }
    for (int r = 0; r < from && r < model.rowCount(); ++r)
        if (beginsAsTyped(model.text(r), typed))
            return r;
    return -1;
}

} // namespace

ListFinderDialog::ListFinderDialog(Database& db, Messages& messages, QWidget* parent, Qt::WindowFlags extraFlags)
        : QDialog(parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      extraFlags),
          db_(db), messages_(messages)
{
    setModal(true);
}

ListFinderDialog::~ListFinderDialog()
{
    if (busy_)
        QApplication::restoreOverrideCursor();
}

QListView* ListFinderDialog::buildList(QWidget* parent, double pointSize, std::function<void()> chosen,
                                       PagedListModel::ErrorHandler failed)
{
    list_ = new QListView(parent);
    list_->setObjectName("DBList1_0");
    model_ = new PagedListModel(list_);
    model_->setErrorHandler(std::move(failed));
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    if (pointSize > 0)
        fixed.setPointSizeF(pointSize);
    list_->setFont(fixed);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::doubleClicked, this, [chosen = std::move(chosen)] { chosen(); });
    return list_;
}

bool ListFinderDialog::finderListKey(QObject* watched, QEvent* event)
{
    if (!list_)
        return false;
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            forgetTyped();
            setTypingBox(nullptr);
        }
        return false;
    }
    if (watched != list_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The user came to the list: what is typed there is the list's.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            setTypingBox(nullptr);
        return false;
    }
    case QEvent::FocusOut:
        if (!handing_)
            forgetTyped();
        return false;
    case QEvent::Hide:
        forgetTyped();
        setTypingBox(nullptr);
        return false;
    case QEvent::KeyPress: break;
    default: return false;
    }
    auto* k = static_cast<QKeyEvent*>(event);
    const qint64 time = qint64(k->timestamp());
    if (isEnter(k)) {
        // A scanner types its code and Enter wherever the focus is: the row a code jumped to is
        // not what was scanned. What went to the box is the box's, and so is its Enter.
        const bool endsTyped = !typingBox_ && !typed_.isEmpty() && withinPause(time);
        forgetTyped();
        if (endsTyped) {
            Beep();
        } else if (!busy_) {
            enterRow();
            listEnter();
        }
        return true;
    }
    if (IsModifierKey(k->key()))
        return false;
    if (typingBox_ && k->key() == Qt::Key_Backspace && !k->modifiers()) {
        handOn(*k); // a person correcting the search
        return true;
    }
    if (!k->text().isEmpty() && k->text().at(0).isPrint() &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (typingBox_)
            handOn(*k);
        else
            jumpAsTyped(k->text(), time);
        return true;
    }
    // A key that moves in the list (a person choosing a row) forgets what was typed.
    forgetTyped();
    setTypingBox(nullptr);
    return false;
}

bool ListFinderDialog::withinPause(qint64 time) const
{
    const bool stamped = time > 0 && lastTyped_ > 0 && time >= lastTyped_;
    return stamped ? time - lastTyped_ < kTypedPauseMs : sinceTyped_.isValid() && sinceTyped_.elapsed() < kTypedPauseMs;
}

void ListFinderDialog::jumpAsTyped(const QString& text, qint64 time)
{
    const bool goesOn = !typed_.isEmpty() && withinPause(time);
    typed_ = goesOn ? typed_ + text : text;
    lastTyped_ = time;
    sinceTyped_.start();
    if (!model_)
        return;
    const QModelIndex current = list_->selectionModel()->currentIndex();
    const int below = current.isValid() ? current.row() + 1 : 0;
    // A new search starts below the row shown; a longer one may stay on it.
    int row = rowTypedTo(*model_, typed_, goesOn && current.isValid() ? current.row() : below);
    // The same key again, begun by no row, goes on to the next row that key begins.
    if (row < 0 && typed_.size() > 1 && typed_.count(typed_.at(0)) == typed_.size())
        row = rowTypedTo(*model_, typed_.left(1), below);
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
}

void ListFinderDialog::handOn(const QKeyEvent& key)
{
    const QPointer<QLineEdit> box = typingBox_;
    QKeyEvent typed(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
    typed.setTimestamp(key.timestamp());
    handing_ = true;
    box->setFocus(Qt::OtherFocusReason);
    if (box) {
        box->deselect();
        box->end(false);
        QCoreApplication::sendEvent(box, &typed);
    }
    handing_ = false;
}

void ListFinderDialog::handTypingTo(QLineEdit* box)
{
    setTypingBox(box);
}

void ListFinderDialog::setTypingBox(QLineEdit* box)
{
    typingBox_ = box;
    if (list_)
        list_->setProperty(kTypingBoxProperty, box ? QVariant::fromValue<QObject*>(box) : QVariant());
}

void ListFinderDialog::forgetTyped()
{
    typed_.clear();
}

void ListFinderDialog::enterRow()
{
    if (!list_ || !model_ || model_->rowCount() == 0)
        return;
    // A list that has the focus shows a current row without choosing it; Enter there means the
    // first row, as it does in a list of one row.
    QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (model_->rowCount() == 1 || !current.isValid() || !selection->isSelected(current))
        selection->setCurrentIndex(model_->index(0), QItemSelectionModel::ClearAndSelect);
}

std::optional<ListFinderDialog::ShownRow> ListFinderDialog::shownRow() const
{
    if (!list_ || !model_)
        return std::nullopt;
    const QModelIndex current = list_->selectionModel()->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return ShownRow{current.row(), model_->text(current.row()), list_->selectionModel()->isSelected(current)};
}

void ListFinderDialog::showAgain(const ShownRow& shown)
{
    // The row where it was, else the first of that text; pages are read up to where it was.
    while (model_->rowCount() <= shown.row && model_->canFetchMore({}))
        model_->fetchMore({});
    int found = shown.row < model_->rowCount() && model_->text(shown.row) == shown.text ? shown.row : -1;
    for (int r = 0; found < 0 && r < model_->rowCount(); ++r)
        if (model_->text(r) == shown.text)
            found = r;
    if (found < 0)
        return;
    const QModelIndex index = model_->index(found);
    list_->selectionModel()->setCurrentIndex(
        index, shown.chosen ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    list_->scrollTo(index);
}

int ListFinderDialog::rowCount() const
{
    return model_->rowCount();
}

} // namespace kiostra
