#pragma once
// What every finder window shares: a modal dialog over the store with a list that reads its
// query a page at a time, and the wait pointer while it works.
#include "common/PagedListModel.h"
#include "widgets/BusyGuard.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QListView;
class QKeyEvent;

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
    // A search box whose search gives the list the keyboard: the characters typed on the list (and
    // Backspace) go on into the box as typing, and the keys on the list are guarded as the box's (a scan there is
    // taken back out of it), until the user moves in the list (a key or a click), comes to it by
    // Tab or its access key, or the finder hides.
    void handTypingTo(QLineEdit* box);
    // The list's keys of every finder. Characters typed on the list move it as a list's
    // type-to-jump does: to the first row from the one below the row shown (from the row shown
    // while the characters come within the pause of each other) whose text, blanks before it
    // skipped, begins with them in either case, reading further pages as needed. Enter within the
    // pause after them, at whatever pace a scanner or a hand typed them, is no choice: heard at
    // once, and the list stays on the row jumped to. Otherwise Enter runs listEnter (not while
    // busy) on the row enterRow gives: the row jumped to, or the row the box's search shows when
    // the characters went to the box. The pause is judged by the window system's time of the
    // keys, never by how late the program reads them. Another key, a click on the list, its losing
    // the focus or the finder's hiding forgets the typed characters. True when the key was used.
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
    void forgetTyped();
    // A character typed on the list: the list moves to the row it and those before it begin.
    void jumpAsTyped(const QString& text, qint64 time);
    // A key at `time` comes within the pause after the last character typed on the list.
    bool withinPause(qint64 time) const;
    void handOn(const QKeyEvent& key);
    void setTypingBox(QLineEdit* box);

    QString typed_;            // characters typed on the list since the last Enter, click or other key
    qint64 lastTyped_ = 0;     // the window system's time of the last of them (0: none given)
    QElapsedTimer sinceTyped_; // and when the program read it
    QPointer<QLineEdit> typingBox_;
    bool handing_ = false; // a character goes on to the typing box
};

} // namespace kiostra
