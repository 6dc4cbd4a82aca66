#include "widgets/ListFinder.h"

#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QListView>

#include <utility>

namespace kiostra {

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
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            typed_.clear();
        return false;
    }
    if (watched != list_)
        return false;
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
        typed_.clear();
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // A scanner types its code and Enter wherever the focus is: a finder has no place for a
        // scan, and the row the list shows is not what was scanned.
        const bool scanned = !std::exchange(typed_, QString()).isEmpty();
        if (scanned) {
            Beep();
        } else if (!busy_) {
            enterRow();
            listEnter();
        }
        return true;
    }
    if (IsModifierKey(k->key()))
        return false;
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
        typed_ += k->text();
        return true;
    }
    // A key that moves in the list (a person choosing a row) forgets what was typed.
    typed_.clear();
    return false;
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
