/*
 * Shows the program folder's stores in a list and turns the row the user picks into the current
 * store. The list is filled once, on the first show or the first choice, and each row carries the
 * index of its store in stores_. A choice reads that index back and hands the file name to
 * chooseStore(); success announces the choice and accepts the dialog, while a refusal leaves it
 * open.
 */
#include "shell/StoreSelectionWindow.h"

#include "common/Procs.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"
#include "shell/Startup.h"
#include "platform/Messages.h"
#include "widgets/RefusedEntries.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kiostra::shell {

namespace ss = kiostra::storesettings;

// Builds the controls and keys only; the stores are read later, when the window is shown. The
// window flags give a title bar without a system menu or close button.
StoreSelectionWindow::StoreSelectionWindow(WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), context_(context),
          messages_(messages)
{
    setObjectName("EpiloghKatasthmatos");
    setWindowTitle(QString::fromStdString(ss::windowCaption(ss::StoreSelectionCaption)));

    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto* label0 = new QLabel(QString::fromUtf8("&1. Γνωστά καταστήματα"), frame);
    label0->setObjectName("Label1_0");
    list_ = new QListWidget(frame);
    list_->setObjectName("List1_0");
    list_->setFont(QFont("Courier New", 11));
    // A file that is no store is named with its reason, which is read whole without scrolling.
    WrapEntriesInWidth(list_);
    label0->setBuddy(list_);
    auto* label1 = new QLabel(QString::fromUtf8("Τρέχον κατάστημα"), frame);
    label1->setObjectName("Label1_1");
    label1->setAlignment(Qt::AlignCenter);
    current_ = new QLabel(QString::fromUtf8("-/-/-/-/-/-/-/-/-/-/-"), frame);
    current_->setObjectName("Label1_2");
    current_->setAlignment(Qt::AlignCenter);
    current_->setStyleSheet("color: #008000;");
    auto* chooseButton = new QPushButton(QString::fromUtf8("F10 Επιλογή "), frame);
    chooseButton->setObjectName("Command1_0");
    auto* leaveButton = new QPushButton(QString::fromUtf8("F12 &Eξοδος "), frame);
    leaveButton->setObjectName("Command1_1");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton);
    buttons->addWidget(leaveButton);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(label0);
    inner->addWidget(list_);
    inner->addWidget(label1);
    inner->addWidget(current_);
    inner->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);

    connect(chooseButton, &QPushButton::clicked, this, &StoreSelectionWindow::choose);
    connect(leaveButton, &QPushButton::clicked, this, &StoreSelectionWindow::leave);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    // The list has the focus when the window opens: its first Up or Down chooses a store.
    ChooseWithKeys(list_);

    resize(420, 360);
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->enter = WindowKeys::Enter::PassedOn;
    keys->onF10 = [this] { choose(); };
    keys->onF12 = [this] { leave(); };
    keys->ignoreEscape();
}

void StoreSelectionWindow::showEvent(QShowEvent* event)
{
    // Filling before the base handler means the rows are there when the window appears. Later
    // shows keep the first list, because nothing clears filled_ again.
    if (!filled_)
        fill();
    QDialog::showEvent(event);
}

void StoreSelectionWindow::fill()
{
    // Set before the scan, so a slot that reacts to storesScanned by calling choose() does not
    // start a second fill.
    filled_ = true;
    list_->clear();
    std::vector<UnreadableStore> unreadable;
    const std::vector<std::string> files = ScanStoreFiles();
    stores_ = loadStoreList(files, &unreadable);
    // The count is of files found, including those that turn out to be unreadable.
    emit storesScanned(int(files.size()));
    // Each row: the index of its store, or -1 - the index of a file that is no readable store.
    std::vector<std::pair<ListedFile, int>> rows;
    for (size_t i = 0; i < stores_.size(); ++i)
        rows.push_back({{false, stores_[i].fileName}, int(i)});
    // Unreadable files count down from -1, so the first cannot be mistaken for store 0: index 2
    // becomes -3, and -1 - (-3) gives 2 again below.
    for (size_t i = 0; i < unreadable.size(); ++i)
        rows.push_back({{true, unreadable[i].fileName}, -1 - int(i)});
    // The two runs, stores first and then unreadable files, become one order here. Rows that
    // compare equal stay in the order they were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return ListedBefore(a.first, b.first); });
    for (const auto& [place, index] : rows) {
        if (index >= 0) {
            auto* item = new QListWidgetItem(QString::fromStdString(stores_[size_t(index)].name), list_);
            // The index is stored because the row number will not do: sorting and the refused rows
            // shift the stores' places.
            item->setData(Qt::UserRole, index);
            continue;
        }
        // Files that are not readable stores are named, and cannot be chosen.
        const UnreadableStore& bad = unreadable[size_t(-1 - index)];
        AddRefusedEntry(list_, QString::fromStdString(unreadableStoreText(bad)))->setData(Qt::UserRole, -1);
    }
    current_->setText(QString::fromStdString(currentStoreLabel()));
}

void StoreSelectionWindow::choose()
{
    if (!filled_)
        fill();
    QListWidgetItem* item = list_->currentItem();
    // In Qt the current row need not be the selected one, so a row that is merely current is not
    // taken as a choice.
    if (!item || !item->isSelected())
        return;
    const int index = item->data(Qt::UserRole).toInt();
    // Refused rows carry -1 and end here without a message.
    if (index < 0 || index >= int(stores_.size()))
        return;
    if (!chooseStore(context_, messages_, stores_[size_t(index)].fileName))
        return; // not readable as a store: nothing was applied, the window stays
    // Sent before accept(), so directly connected receivers run while the dialog is still open,
    // with the new store already applied.
    emit storeChosen();
    current_->setText(QString::fromStdString(currentStoreLabel()));
    accept();
}

void StoreSelectionWindow::leave()
{
    reject();
}

} // namespace kiostra::shell
