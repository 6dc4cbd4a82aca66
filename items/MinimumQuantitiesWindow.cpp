/*
 * Shows the items below their minimum quantity in a fixed-size dialog and lets the user take
 * single items out of the watch. The constructor builds menu, grid and key handling and calls
 * load(), which opens the database into db_ and fills the grid; releaseRow() then works from the
 * grid's own cells. The closing paths (menu, keys, title bar, destructor) all end in unload(),
 * which does its work once per object: it drops the database handle and wakes the shortage ticker.
 */
#include "items/MinimumQuantitiesWindow.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "items/MinimumQuantities.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kiostra::items {

namespace {
constexpr const char* kSection = "EidhMePosothtaKatvThsEpistrepths";
QString caption(const char* key, const char* defaultText)
{
    return QString::fromStdString(storesettings::windowCaption(kSection, key, defaultText));
}
int px(int twips)
{
    // Sizes are written in twips, 15 to a pixel at 96 dpi. The division drops any remainder: the
    // window's 13365 by 10065 becomes 891 by 671 pixels.
    return twips / 15;
}
} // namespace

MinimumQuantitiesWindow::MinimumQuantitiesWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent), context_(context), messages_(messages)
{
    setObjectName("Posothta_main");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(caption("Caption", "Είδη με ποσότητα κάτω της επιτρεπτής"));
    setFixedSize(px(13365), px(10065));

    auto* bar = new QMenuBar(this);
    QMenu* menu = bar->addMenu(caption("menu1", "Εκτυπώσεις"));
    menu->setObjectName("ek_10");
    print_ = menu->addAction(caption("smenu1", "Εκτύπωση ελλείψεων"));
    print_->setObjectName("ektypvshs_10");
    print_->setShortcut(QKeySequence("Ctrl+P"));
    QAction* back = menu->addAction(caption("smenu2", "Επιστροφή"));
    back->setObjectName("ektypvshs_20");
    back->setShortcut(QKeySequence("Ctrl+E"));
    // The actions belong to the dialog as well as to the menu, so Ctrl+P and Ctrl+E are tied to
    // the window itself.
    addAction(print_);
    addAction(back);
    connect(print_, &QAction::triggered, this, [this] { printShortages(); });
    connect(back, &QAction::triggered, this, [this] { closeWindow(); });

    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1_0");
    grid_ = new QTableWidget(frame);
    grid_->setObjectName("Gr1");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFont(QFont("Arial", 11));
    grid_->verticalHeader()->hide();
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(grid_);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(frame);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { releaseRow(row); });

    load();
    CentreFormWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->enter = WindowKeys::Enter::PassedOn;
    // F12 and Escape share the handler of the back entry, so the keyboard closes the window by the
    // same path as the menu.
    keys->onF12 = keys->onEscape = [this] { closeWindow(); };
}

MinimumQuantitiesWindow::~MinimumQuantitiesWindow()
{
    unload();
}

void MinimumQuantitiesWindow::load()
{
    // The report window is not there yet: the print entry waits for it.
    print_->setEnabled(ShortageReportAvailable());
    static const struct {
        const char* heading;
        int width;
    } columns[] = {{"A/A", 570},
                   {"Περιγραφή", 3000},
                   {"Περιγραφή έκδοσης", 2500},
                   {"Κωδικός έκδοσης", 2500},
                   {" Τεμάχια στην αποθήκη", 1500},
                   {" Ελάχιστη ποσότητα", 1500},
                   {"Ελεγχος", 1000},
                   {"", 0}};
    grid_->clear();
    grid_->setColumnCount(8);
    std::vector<ShortageRow> rows;
    // The rows are declared outside the guarded block so that the grid is built in either case.
    // When opening or reading fails, the list is still empty and only the heading row appears.
    RunGuarded(messages_, [&] {
        db_ = OpenStoreDatabase(context_);
        rows = LoadShortages(*db_);
    });
    // Row 0 is the heading row, fixed like the first column.
    grid_->setRowCount(1 + int(rows.size()));
    // The built-in header stays hidden because grid row 0 carries the headings. Data therefore
    // starts at row 1, and the first item has both number 1 and grid row 1.
    grid_->horizontalHeader()->hide();
    for (int c = 0; c < 8; ++c) {
        auto* h = new QTableWidgetItem(QString::fromUtf8(columns[c].heading));
        h->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(0, c, h);
        grid_->setColumnWidth(c, px(columns[c].width));
    }
    grid_->setRowHeight(0, grid_->verticalHeader()->defaultSectionSize() * 2);
    // Hidden columns still hold data: column 7 keeps the stock row's number, which releaseRow()
    // reads back. Moving or dropping it breaks the release.
    grid_->setColumnHidden(6, true);
    grid_->setColumnHidden(7, true);
    int n = 0;
    for (const ShortageRow& r : rows) {
        ++n;
        const QString cells[] = {QString::number(n),
                                 QString::fromStdString(r.description),
                                 QString::fromStdString(r.issueDescription),
                                 QString::fromStdString(r.issueCode),
                                 QString::fromStdString(r.stock),
                                 QString::fromStdString(r.minimum),
                                 QString(),
                                 QString::number(r.stockRowAa)};
        // The cell order must match the order of the columns table above; eight entries are
        // expected in both.
        for (int c = 0; c < 8; ++c)
            grid_->setItem(n, c, new QTableWidgetItem(cells[c]));
    }
}

void MinimumQuantitiesWindow::releaseRow(int row)
{
    if (row <= 0 || row >= grid_->rowCount())
        return;
    // The running number doubles as the row's state: an empty cell means released, so a second
    // double click ends here without asking again.
    QTableWidgetItem* number = grid_->item(row, 0);
    if (!number || number->text().isEmpty())
        return; // released already
    if (messages_.show(kReleaseQuestion, kReleaseTitle, MsgIcon::Question, MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    // The database key comes from the hidden column, not from the visible number, which is only a
    // position in this list.
    const int64_t aa = grid_->item(row, 7)->text().toLongLong();
    bool released = false;
    if (RunGuarded(messages_, [&] {
            // The handle is empty once the window has been closed, so a call after that opens the
            // database again.
            if (!db_)
                db_ = OpenStoreDatabase(context_);
            released = ReleaseMinimumWatch(*db_, aa);
        }) != Outcome::Done)
        return;
    (void)released; // a row gone meanwhile changes nothing; the mark still goes
    // The released row stays in the grid, so the other rows keep their numbers and positions. This
    // runs only after the guarded step is done; on failure the number remains and the release can
    // be tried again.
    number->setText(QString());
    if (QTableWidgetItem* d = grid_->item(row, 1))
        d->setBackground(QColor(220, 236, 190));
}

void MinimumQuantitiesWindow::printShortages()
{
    // Tested here again because the method is public and can be called without going through the
    // disabled menu entry.
    if (ShortageReportAvailable())
        OpenShortageReport(context_, messages_, this);
}

void MinimumQuantitiesWindow::closeWindow()
{
    db_.reset();
    hide();
    // Calls the override below, so unload() runs before the base class ends the dialog.
    done(Rejected);
}

void MinimumQuantitiesWindow::closeEvent(QCloseEvent* event)
{
    // The base handler rejects a visible dialog, which comes back through done(); by then the
    // unloaded_ flag is set and the second pass does nothing.
    unload();
    QDialog::closeEvent(event);
}

void MinimumQuantitiesWindow::done(int r)
{
    unload();
    QDialog::done(r);
}

void MinimumQuantitiesWindow::unload()
{
    if (unloaded_)
        return;
    // Set before the notification and never cleared, so one closing that passes through several of
    // these paths wakes the ticker once.
    unloaded_ = true;
    db_.reset();
    NotifyShortageTicker(kTickerSoon);
}

} // namespace kiostra::items
