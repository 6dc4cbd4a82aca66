/*
 * Builds and runs the window that the master-file windows derive from: a subclass adds its
 * controls through the helpers, calls loadWindow and then answers through the virtual methods.
 * Button clicks and F10 pass through onButton and list events through onListEvent, and both check
 * one hourglass, so neither starts while the other is at work. Loading a row leaves its id in
 * loadedId_, which modify and delete need and a successful write resets. Boxes and buttons are
 * looked up by the index they were added under.
 */
#include "masters/MasterFrame.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "widgets/WindowHelpers.h"
#include "widgets/BusyGuard.h"
#include "widgets/RegisterTalk.h"
#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kiostra::masters {

void writeFileCopyPermit(bool permit)
{
    storesettings::writeFileCopyPermit(permit);
}

// The messages and context are kept by reference and have to outlive the window. The list stays
// empty here: listEntries belongs to the subclass, which is not yet constructed at this point.
MasterFileWindow::MasterFileWindow(const WindowContext& context, Messages& messages, QWidget* parent, CopyPermit permit)
        : QDialog(parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          messages_(messages), context_(context), permit_(permit)
{
    setModal(true);
    auto* outer = new QHBoxLayout(this);
    frame0_ = new QGroupBox(this);
    frame0_->setObjectName("Frame1_0");
    auto* left = new QVBoxLayout(frame0_);
    listCaption_ = new QLabel(frame0_);
    listCaption_->setObjectName("Label1_0");
    list_ = new QListWidget(frame0_);
    list_->setObjectName("DBList1");
    // Entries are lined up with blanks, which needs characters of equal width; the style hint asks
    // for a typewriter face where Courier New is missing.
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    list_->setFont(fixed);
    // Lets the caption's "&" shortcut move the focus to the list, as "&1." does with Alt+1.
    listCaption_->setBuddy(list_);
    left->addWidget(listCaption_);
    left->addWidget(list_);
    outer->addWidget(frame0_, 1);

    auto* right = new QVBoxLayout();
    frame1_ = new QGroupBox(this);
    frame1_->setObjectName("Frame1_1");
    grid_ = new QGridLayout(frame1_);
    right->addWidget(frame1_);
    buttons_ = new QHBoxLayout();
    right->addLayout(buttons_);
    right->addStretch();
    outer->addLayout(right, 1);

    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { onListEvent(it, false); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { onListEvent(it, true); });
    // The keys preview a row as a click does; modify and delete still wait for a double click.
    ChooseWithKeys(list_);
    // The window sees every key before its controls.
    qApp->installEventFilter(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    // Takes the same path as a click on the button, so the busy test and the copy permit apply to
    // the key as well.
    keys->onF10 = [this] { onButton(masterCmd::Insert); };
    // At once, busy or not; while the window talks to the register, once the talk is over.
    keys->onF12 = [this] { CloseAfterRegisterTalk(this, [this] { hide(); }); };
    // Escape has no job here: as a dialog's cancel it closed the window and lost what was typed.
    keys->ignoreEscape();
}

MasterFileWindow::~MasterFileWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
    hourglass_.leave();
}

// An index that was not added gives null, so callers either test the result or ask only for boxes
// they have added themselves.
QLineEdit* MasterFileWindow::text(int index) const
{
    auto it = texts_.find(index);
    return it == texts_.end() ? nullptr : it->second;
}

QPushButton* MasterFileWindow::command(int index) const
{
    auto it = commands_.find(index);
    return it == commands_.end() ? nullptr : it->second;
}

void MasterFileWindow::setListCaption(const QString& caption)
{
    listCaption_->setText(caption);
}

// The first call puts the label at the list's position, which moves the list one place down; later
// calls find it by its object name and change only the text. The cast relies on the constructor
// having given this frame a QVBoxLayout.
QLabel* MasterFileWindow::setListHeading(const QString& heading)
{
    auto* label = frame0_->findChild<QLabel*>("Label1_1", Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(frame0_);
        label->setObjectName("Label1_1");
        label->setFont(list_->font());
        auto* column = static_cast<QVBoxLayout*>(frame0_->layout());
        column->insertWidget(column->indexOf(list_), label);
    }
    label->setText(heading);
    return label;
}

void MasterFileWindow::setBoxFrameCaption(const QString& caption)
{
    frame1_->setTitle(caption);
}

// A negative row takes the next free one. An explicit row does not move nextRow_: with nextRow_ at
// 3, a box put in row 5 leaves it at 3, and the third automatic control after that lands in row 5
// too.
QLineEdit* MasterFileWindow::addBox(int index, const QString& caption, int maxLength, bool rightAligned, int row)
{
    auto* box = new QLineEdit(frame1_);
    box->setObjectName(QString("Text1_%1").arg(index));
    box->setMaxLength(maxLength);
    if (rightAligned)
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* label = new QLabel(caption, frame1_);
    label->setObjectName(QString("Label2_%1").arg(index));
    label->setBuddy(box);
    int r = row < 0 ? nextRow_++ : row;
    grid_->addWidget(label, r, 0);
    grid_->addWidget(box, r, 1);
    texts_[index] = box;
    return box;
}

// Only names the box and makes it known to text(); its place, label and length remain the caller's
// business.
void MasterFileWindow::registerBox(int index, QLineEdit* box)
{
    box->setObjectName(QString("Text1_%1").arg(index));
    texts_[index] = box;
}

// Takes its row from the same counter as the boxes and spans both columns. No map records it, so
// the caller has to keep the pointer.
QCheckBox* MasterFileWindow::addCheck(int index, const QString& caption)
{
    auto* check = new QCheckBox(caption, frame1_);
    check->setObjectName(QString("Check1_%1").arg(index));
    grid_->addWidget(check, nextRow_++, 0, 1, 2);
    return check;
}

QComboBox* MasterFileWindow::addCombo(int index, const QString& caption)
{
    auto* combo = new QComboBox(frame1_);
    combo->setObjectName(QString("Combo1_%1").arg(index));
    auto* label = new QLabel(caption, frame1_);
    label->setBuddy(combo);
    int r = nextRow_++;
    grid_->addWidget(label, r, 0);
    grid_->addWidget(combo, r, 1);
    return combo;
}

QPushButton* MasterFileWindow::addButton(int index, const QString& caption, bool visible)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString("Command1_%1").arg(index));
    if (caption.isEmpty()) // the small square picture button: clear, or the next code
        b->setIcon(
            style()->standardIcon(index == masterCmd::Clear ? QStyle::SP_DialogResetButton : QStyle::SP_ArrowForward));
    // A child hidden explicitly stays hidden when the dialog is shown, until someone calls show()
    // on it.
    b->setVisible(visible);
    if (!visible)
        b->hide();
    buttons_->addWidget(b);
    commands_[index] = b;
    connect(b, &QPushButton::clicked, this, [this, index] { onButton(index); });
    return b;
}

// With no store file named, db_ stays null without a message and the window still opens, with an
// empty list and no writes. A store that is named but fails to open sets storeUnopened_, which
// exec() tests.
void MasterFileWindow::loadWindow(const char* iniSection, const char* defaultCaption, bool centre)
{
    setWindowTitle(QString::fromStdString(storesettings::windowCaption(iniSection, "Caption", defaultCaption)));
    if (!context_.storeFile.empty()) {
        try {
            db_ = openCurrentStore(context_);
        } catch (const std::exception& e) {
            // A window that can neither list nor write says why and does not open.
            storeUnopened_ = true;
            messages_.show(workErrorText(e, currentStorePath(context_)), kDefaultTitle, MsgIcon::Critical);
        }
    }
    for (auto* f : {frame0_, frame1_})
        f->setPalette(palette());
    if (centre)
        CentreFormWhenShown(this);
    SetUpControls(this);
}

int MasterFileWindow::exec()
{
    if (storeUnopened_)
        return QDialog::Rejected;
    return QDialog::exec();
}

void MasterFileWindow::refillList()
{
    list_->clear();
    if (!db_)
        return;
    try {
        // The whole list is read before the first item is made, so a failing read does not leave
        // half a list. The id stored in each item is what onListEvent and currentEntryId read
        // back.
        for (const ListEntry& e : listEntries(*db_)) {
            auto* item = new QListWidgetItem(QString::fromStdString(e.text), list_);
            item->setData(Qt::UserRole, qlonglong(e.id));
        }
    } catch (const std::exception&) {
        // An unreadable list shows empty; the window stays usable.
    }
    // Setting the row in code does not emit itemClicked, so that connection loads nothing into the
    // boxes.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void MasterFileWindow::setListEntryLength(int characters)
{
    // As wide as the longest entry the fields can make, whatever the table holds now: the list,
    // and so the window, keeps its width as entries are added. A longer text scrolls sideways.
    const QFontMetrics fm(list_->font());
    // For 46 characters of 8 pixels, a scroll bar of 17 and a frame of 1 this gives 368 + 17 + 2 +
    // 8 = 395. One digit can stand for any character because the list font is fixed-width.
    const int width = fm.horizontalAdvance(QString(characters, QLatin1Char('0'))) +
        list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() + 8;
    list_->setMinimumWidth(width);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MasterFileWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A fixed-size window: once laid out at its first show it keeps that size through every
    // refill of its list.
    if (!sizeFixed_) {
        // Set once, so showing the window again neither fixes the size anew nor takes the focus
        // back to the first box.
        sizeFixed_ = true;
        setFixedSize(size());
        focusBox(firstBox());
    }
}

// A window need not have both buttons, hence the null test. Enabling is only half the condition:
// runButton also wants a loaded id.
void MasterFileWindow::setChosen(bool chosen)
{
    for (int i : {masterCmd::Modify, masterCmd::Delete})
        if (auto* b = command(i))
            b->setEnabled(chosen);
}

int64_t MasterFileWindow::currentEntryId() const
{
    auto* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void MasterFileWindow::focusBox(int index)
{
    if (auto* b = text(index))
        b->setFocus();
}

// The id is dropped before the clear, so nothing can be modified or deleted until another row is
// loaded. With another outcome the boxes keep what was typed, and the user can correct it and try
// again.
void MasterFileWindow::afterSuccess(Outcome outcome)
{
    if (outcome == Outcome::Done) {
        loadedId_ = 0;
        clearForm();
    }
}

void MasterFileWindow::onButton(int index)
{
    {
        // The inner block releases the hourglass before the permit is written back. A press that
        // comes while busy leaves the whole method, so it does not touch the permit either.
        const HourglassScope busy(hourglass_);
        if (!busy.entered())
            return;
        // ZeroThenOne writes false before the action and true after it, OneAfter only the true,
        // and Never neither.
        if (permit_ == CopyPermit::ZeroThenOne)
            writeFileCopyPermit(false);
        runButton(index);
    }
    if (permit_ != CopyPermit::Never)
        writeFileCopyPermit(true);
}

// A single click sets loadedId_ too, so the id test alone does not tell a preview from a chosen
// row; the disabled buttons do that. Clear and Extra run without a store test, so their overrides
// have to check database() themselves.
void MasterFileWindow::runButton(int index)
{
    switch (index) {
    case masterCmd::Insert:
        if (db_)
            insertAction();
        break;
    case masterCmd::Modify:
        if (db_ && loadedId_)
            modifyAction();
        break;
    case masterCmd::Delete:
        if (db_ && loadedId_)
            deleteAction();
        break;
    // Hiding a modal dialog ends its exec() loop, so this returns control to the caller.
    case masterCmd::Exit: hide(); break;
    case masterCmd::Clear: squareAction(); break;
    case masterCmd::Extra: extraAction(); break;
    default: break;
    }
}

// A double click arrives as a click first: for row 12 the first event loads it with modify and
// delete off, and the second loads it again with chosen true and turns them on.
void MasterFileWindow::onListEvent(QListWidgetItem* item, bool chosen)
{
    // Busy without the hourglass: a click on the list is quick.
    if (hourglass_.busy())
        return;
    const HourglassScope busy(hourglass_, Hourglass::Pointer::Unchanged);
    if (db_ && item && list_->count() > 0) {
        list_->setCurrentItem(item);
        int64_t id = item->data(Qt::UserRole).toLongLong();
        try {
            loadRow(*db_, id, chosen);
            // Set only after loadRow has returned, so a row that throws cannot become the target
            // of modify or delete.
            loadedId_ = id;
            setChosen(chosen);
        } catch (const std::exception&) {
            // A row that cannot be read leaves the boxes and buttons as they were.
        }
    }
}

// Installed on the application, so it receives the events of other windows and of objects that are
// not widgets; those go straight to the base. A line edit gaining the focus is passed to
// SelectOnEntry, and the event still travels on.
bool MasterFileWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(w))
            SelectOnEntry(box);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kiostra::masters
