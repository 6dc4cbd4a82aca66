#include "widgets/ListFinder.h"

#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <utility>

namespace kiostra {

namespace {

// Characters typed on a list and then Enter within this long after the last of them are a code
// (a scanner's at up to 100 ms a key, a hand typing one): Enter after a longer pause is the
// cashier's choice of the row shown.
constexpr qint64 kTypedPauseMs = 700;

} // namespace

ListFinderDialog::ListFinderDialog(Database& db, Messages& messages, QWidget* parent, Qt::WindowFlags extraFlags)
        : QDialog(parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      extraFlags),
          db_(db), messages_(messages)
{
    setModal(true);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(int(kTypedPauseMs));
    connect(pause_, &QTimer::timeout, this, [this] {
        // Nothing chose the row: what was typed went nowhere, and the cashier hears so.
        if (!typed_.isEmpty() && !heard_ && BeepsSoFar() == beepsAtTyped_) {
            heard_ = true;
            Beep();
        }
    });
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
            typingBox_ = nullptr;
        }
        return false;
    }
    if (watched == typingBox_ && watched != list_)
        return typingBoxKey(event);
    if (watched != list_)
        return false;
    if ((event->type() == QEvent::FocusOut && !handing_) || event->type() == QEvent::Hide)
        forgetTyped();
    if (event->type() == QEvent::Hide)
        typingBox_ = nullptr;
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const qint64 time = qint64(k->timestamp());
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // A scanner types its code and Enter wherever the focus is: a finder has no place for a
        // scan, and the row the list shows is not what was scanned.
        if (endsTyped(time)) {
            // dropped
        } else if (!busy_) {
            enterRow();
            listEnter();
        }
        return true;
    }
    if (IsModifierKey(k->key()))
        return false;
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
        noteTyped(k->text(), time);
        // A search box that gave the list the keyboard takes what follows as its own typing.
        if (const QPointer<QLineEdit> box = typingBox_) {
            QKeyEvent typed(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
            typed.setTimestamp(k->timestamp());
            handing_ = true;
            box->setFocus(Qt::OtherFocusReason);
            if (box) {
                box->deselect();
                box->end(false);
                QCoreApplication::sendEvent(box, &typed);
            }
            handing_ = false;
        }
        return true;
    }
    // A key that moves in the list (a person choosing a row) forgets what was typed.
    forgetTyped();
    typingBox_ = nullptr;
    return false;
}

void ListFinderDialog::noteTyped(const QString& text, qint64 time)
{
    if (typed_.isEmpty())
        heard_ = false;
    typed_ += text;
    lastTyped_ = time;
    beepsAtTyped_ = BeepsSoFar();
    sinceTyped_.start();
    pause_->start();
}

bool ListFinderDialog::endsTyped(qint64 time)
{
    const bool stamped = time > 0 && lastTyped_ > 0 && time >= lastTyped_;
    const bool ended =
        !typed_.isEmpty() && (stamped ? time - lastTyped_ < kTypedPauseMs : sinceTyped_.elapsed() < kTypedPauseMs);
    const bool heard = heard_;
    forgetTyped();
    // Heard once: not again where the keys were dropped with a sound on their way (a box's scan).
    if (ended && !heard && BeepsSoFar() == beepsAtTyped_)
        Beep();
    return ended;
}

bool ListFinderDialog::typingBoxKey(QEvent* event)
{
    // Once its search left the list without a line, the box keeps the keyboard: what was typed
    // since the list had it is still one code, and its Enter chooses nothing either.
    // A character the list hands over is counted already.
    if (event->type() != QEvent::KeyPress || typed_.isEmpty() || handing_)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return endsTyped(qint64(k->timestamp()));
    if (!k->text().isEmpty() && k->text().at(0).isPrint() &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        noteTyped(k->text(), qint64(k->timestamp()));
    return false;
}

void ListFinderDialog::handTypingTo(QLineEdit* box)
{
    typingBox_ = box;
    if (box)
        box->installEventFilter(this);
}

void ListFinderDialog::forgetTyped()
{
    typed_.clear();
    pause_->stop();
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
