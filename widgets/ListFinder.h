#pragma once
// What every finder window shares: a modal dialog over the store with a list that reads its
// query a page at a time, and the wait pointer while it works.
#include "common/PagedListModel.h"
#include "widgets/BusyGuard.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListView;

namespace kiostra {

class Database;
class Messages;

class ListFinderDialog : public QDialog {
    Q_OBJECT
public:
    // `extraFlags` adds to a fixed-size dialog with a title and a close box.
    ListFinderDialog(Database& db, Messages& messages, QWidget* parent, Qt::WindowFlags extraFlags = {});
    ~ListFinderDialog() override;
    QListView* list() const { return list_; }
    // Rows read so far.
    int rowCount() const;
    bool busy() const { return busy_.busy(); }

protected:
    // The list `DBList1_0`: read only, one row selected, in Courier New (at `pointSize`, or the
    // default size when 0), watched by this dialog's event filter. A double click runs `chosen`;
    // a failing page read goes to `failed`.
    QListView* buildList(QWidget* parent, double pointSize, std::function<void()> chosen,
                         PagedListModel::ErrorHandler failed);
    // Enter on the list of a finder that uses finderListKey.
    virtual void listEnter() {}
    // The list's keys of the item and returns finders: Enter runs listEnter (not while busy) on
    // the row enterRow gives. Characters typed on the list and then Enter (a scanner's code, at
    // whatever pace) are no choice and no search: they are dropped with the sound, and the finder
    // stays as it was for the cashier's choice. Another key, a click on the list, its losing the
    // focus or the finder's hiding forgets the typed characters. True when the key was used.
    bool finderListKey(QObject* watched, QEvent* event);
    // The row Enter chooses becomes the selected current row: the first row when the list has
    // one row or none is chosen (a list shows its current row without choosing it).
    void enterRow();

    // The row the list shows current, and whether it is chosen: a search that lists the same rows
    // again shows it again (showAgain), so that the next Down or Enter acts on the row the user
    // sees.
    struct ShownRow {
        int row = -1;
        QString text;
        bool chosen = false;
    };
    std::optional<ShownRow> shownRow() const;
    void showAgain(const ShownRow& shown);

    Database& db_;
    Messages& messages_;
    QListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    Hourglass busy_; // the wait pointer over the whole program while the finder works

private:
    QString typed_; // characters typed on the list since the last Enter, click or other key
};

} // namespace kiostra
