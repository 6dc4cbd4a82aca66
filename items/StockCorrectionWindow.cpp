/*
 * Shows the empty duplicate stock rows in a list and offers their removal and the change of
 * returned press codes. The constructor builds the controls, opens the store database and fills
 * the list; removal then works from the list as shown and reads it again afterwards. Both actions
 * share one hourglass, which also blocks the exit button while work is running. Without an open
 * database the window still appears, but its actions do nothing.
 */
#include "items/StockCorrectionWindow.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "items/StockCorrection.h"
#include "widgets/WindowHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra::items {

StockCorrectionWindow::StockCorrectionWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent), context_(context), messages_(messages)
{
    setObjectName("DioruoshDiplotypoy");
    // CustomizeWindowHint with only the title hint gives a title bar without a close button.
    // Together with the empty reject(), this leaves the exit button as the user's way out, as
    // Escape is ignored too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(
        storesettings::windowCaption("DioruoshPosothtvnApouhkhs", "Caption", "Διόρθωση ποσοτήτων αποθήκης")));
    // Integer division gives 724 by 528 pixels.
    setFixedSize(10860 / 15, 7920 / 15);

    auto* dup = new QGroupBox("Διόρθωση διπλοεγγραφών στα υπόλοιπα", this);
    dup->setObjectName("Frame1_1");
    list_ = new QListWidget(dup);
    list_->setObjectName("DBList1_0");
    list_->setFont(QFont("Courier New", 10));
    auto* remove = new QPushButton("Διόρθωση  ", dup);
    remove->setObjectName("Command1_1");
    auto* dl = new QVBoxLayout(dup);
    dl->addWidget(new QLabel("Κωδικός    -   περιγραφή", dup));
    dl->addWidget(list_);
    dl->addWidget(remove);

    auto* changes = new QGroupBox("Μεταβολές στα στοιχεία", this);
    changes->setObjectName("Frame1_2");
    auto* codes =
        new QPushButton("Αλλαγή των παλίων κωδικών με το κωδικό έκδοσης στα έντυπα που έχουν επιστραφεί", changes);
    codes->setObjectName("Command1_2");
    (new QVBoxLayout(changes))->addWidget(codes);

    auto* exit = new QPushButton(" Εξοδος    ", this);
    exit->setObjectName("Command1_0");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dup);
    layout->addWidget(changes);
    layout->addWidget(exit, 0, Qt::AlignRight);

    // A click during a running action is dropped. Leaving goes through done() because reject() is
    // overridden to do nothing.
    connect(exit, &QPushButton::clicked, this, [this] {
        if (hourglass_.busy())
            return;
        hide();
        done(Accepted);
    });
    connect(remove, &QPushButton::clicked, this, [this] { removeDuplicates(); });
    connect(codes, &QPushButton::clicked, this, [this] { changeReturnedCodes(); });

    // If opening fails, db_ stays null, and refill() and both actions test for that before using
    // it.
    RunGuarded(messages_, [&] { db_ = OpenStoreDatabase(context_); });
    refill();
    CentreFormWhenShown(this);
    SetUpControls(this);
}

StockCorrectionWindow::~StockCorrectionWindow() = default;

void StockCorrectionWindow::refill()
{
    // Cleared before the database test, so no old entries remain whatever happens next.
    list_->clear();
    if (!db_)
        return;
    RunGuarded(messages_, [&] {
        for (const DuplicateStockEntry& e : ListEmptyDuplicateStockRows(*db_)) {
            // Passing list_ as parent adds the item to the list, which then owns it. The row's AA
            // travels in UserRole, since the text alone does not identify a stock row.
            auto* item = new QListWidgetItem(QString::fromStdString(e.text), list_);
            item->setData(Qt::UserRole, qlonglong(e.stockRowAa));
        }
    });
}

void StockCorrectionWindow::removeDuplicates()
{
    HourglassScope h(hourglass_);
    // Leaves without a message when the scope was not entered or there is no database.
    if (!h.entered() || !db_)
        return;
    if (list_->count() == 0) {
        messages_.show(kNothingToCorrect, kDefaultTitle, MsgIcon::Information);
        return;
    }
    if (!AskYesNo(messages_, "Να γίνει η μεταβολή των κινήσεων;", kDefaultTitle))
        return;
    // The rows shown are the rows removed.
    std::vector<DuplicateStockEntry> entries;
    // The entries are rebuilt from the list and not queried again, so rows that became empty in
    // the meantime are left alone. DeleteStockRows goes by the AA; the text is only carried along.
    for (int i = 0; i < list_->count(); ++i)
        entries.push_back({list_->item(i)->text().toStdString(), list_->item(i)->data(Qt::UserRole).toLongLong()});
    RunGuarded(messages_, [&] { DeleteStockRows(*db_, entries); });
    // Runs after a failed deletion as well, so the list shows what the table now holds.
    refill();
}

void StockCorrectionWindow::changeReturnedCodes()
{
    HourglassScope h(hourglass_);
    if (!h.entered() || !db_)
        return;
    // The question, the transaction and the error handling are inside this call, so its outcome
    // needs no further step here.
    ChangeReturnedPressCodes(*db_, messages_);
}

} // namespace kiostra::items
