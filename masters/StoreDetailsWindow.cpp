/*
 * Builds the modal store-details dialog and keeps its widgets in maps keyed by control number, so
 * loops and the shared state record can address them by index. Values travel through that record:
 * pull() copies the widgets into it, a function of masters/StoreDetails.h works on it, and push()
 * shows the result. Leaving certain boxes, creating a store and closing follow this path, while
 * the option buttons and tick boxes also write their setting at the moment of the click. An event
 * filter on the whole application notices when a box loses the focus. The final save runs once,
 * through queryUnload(), whichever way the window ends.
 */
#include "masters/StoreDetailsWindow.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "fiscal/ConnectionTests.h"
#include "masters/PrinterList.h"
#include "platform/SerialPort.h"
#include "widgets/WindowHelpers.h"
#include "widgets/BusyGuard.h"
#include "widgets/RegisterTalk.h"
#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kiostra::masters {

namespace ss = storesettings;

// The order of the steps counts: build() must have filled the widget maps before anything indexes
// them or the event filter goes in, and the context must be in the state before the load reads it.
// push() comes last, so the controls start out showing the loaded store.
StoreDetailsWindow::StoreDetailsWindow(WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          messages_(messages)
{
    setModal(true);
    build();
    setWindowTitle(QString::fromStdString(ss::windowCaption(ss::StoreDetailsCaption)));
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    SetDigitsOnly(text_[storeBox::Code]);
    SetDigitsOnly(text_[storeBox::Node]);
    SetUpperCase(text_[storeBox::Name]);
    for (int i = storeFrame::Data; i <= storeFrame::Laser; ++i)
        if (frame_.count(i))
            frame_[i]->setPalette(palette());
    // Installed on the application, the filter sees the events of every widget in the program, so
    // eventFilter() must first pick out those that belong to this window.
    qApp->installEventFilter(this);
    // Enter moves on. Escape has no job: as a dialog's cancel it closed the window, which saves
    // what was typed as "Εξοδος" does.
    (new WindowKeys(this, WindowKeys::Seen::BeforeControls))->ignoreEscape();

    // The load: the hourglass for the time of it.
    const HourglassScope busy(hourglass_);
    for (int i :
         {storeBox::Code, storeBox::ReturnNote, storeBox::InitialFeed, storeBox::FinalFeed, storeBox::PageLength})
        SetDigitsOnly(text_[i]);
    // Runs over all 14 box numbers, so build() must have made each one: indexing the map with a
    // missing number would insert a null pointer and hand that on.
    for (int i = 0; i < storeBox::Count; ++i)
        SetUpperCase(text_[i]);
    // Must precede the load, which finds the store file through the context. The four-decimals
    // tick uses the same pointer later.
    state_.context = &context;
    LoadStoreDetails(state_);
    push();
}

StoreDetailsWindow::~StoreDetailsWindow()
{
    // The application object may already be gone when the window is destroyed during shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
    hourglass_.leave();
}

void StoreDetailsWindow::build()
{
    auto* outer = new QVBoxLayout(this);
    // Two columns, so that the window fits a 768-pixel screen: the store and its documents on
    // the left, the printers and the register on the right.
    auto* columns = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left);
    columns->addLayout(right);
    outer->addLayout(columns);
    // Creating the grid with the group box as parent installs it as that box's layout, which is
    // why the cast below holds. Frames numbered up to Documents go to the left column, the others
    // to the right.
    auto addFrame = [&](int index, const QString& caption) {
        auto* f = new QGroupBox(caption, this);
        f->setObjectName(QString("Frame1_%1").arg(index));
        new QGridLayout(f);
        frame_[index] = f;
        (index <= storeFrame::Documents ? left : right)->addWidget(f);
        return static_cast<QGridLayout*>(f->layout());
    };
    // Puts the caption in column 0 and the box in column 1 of the row, and records the box under
    // its number for pull() and push(). A maxLength of 0 keeps Qt's default of 32767, the value
    // eventFilter() tests before selecting a box's text.
    auto addText = [&](int index, QGroupBox* parent, QGridLayout* grid, int row, const QString& caption, int maxLength,
                       const QString& tip = {}) {
        auto* box = new QLineEdit(parent ? static_cast<QWidget*>(parent) : this);
        box->setObjectName(QString("Text1_%1").arg(index));
        if (maxLength > 0)
            box->setMaxLength(maxLength);
        if (!tip.isEmpty())
            box->setToolTip(tip);
        if (!caption.isEmpty())
            grid->addWidget(new QLabel(caption, box->parentWidget()), row, 0);
        grid->addWidget(box, row, 1);
        text_[index] = box;
        return box;
    };
    // All push buttons share onButton() and are told apart by index. The index is captured by
    // value because the click comes long after this call has returned.
    auto addCommand = [&](int index, const QString& caption, QWidget* parent, QGridLayout* grid, int row, int col) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString("Command1_%1").arg(index));
        grid->addWidget(b, row, col);
        command_[index] = b;
        connect(b, &QPushButton::clicked, this, [this, index] { onButton(index); });
        return b;
    };

    // The frame of the window's own data control: nothing to show.
    auto* f0 = new QGroupBox(this);
    f0->setObjectName("Frame1_0");
    f0->hide();
    frame_[storeFrame::Data] = f0;

    QGridLayout* g1 = addFrame(storeFrame::Store, "Στοιχεία καταστήματος");
    addText(storeBox::Code, frame_[storeFrame::Store], g1, 0, "Κωδικός", 4, "Ο κωδικός είναι πάντα 4 ψηφία")
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addText(storeBox::Name, frame_[storeFrame::Store], g1, 1, "Επωνυμία", 25, "Επωνυμία καταστ'ηματος");
    addCommand(storeCmd::CreateStore, "Δημιουργία βάσης", frame_[storeFrame::Store], g1, 0, 2);
    // Beside the code box, and next after it for Tab: a new code is created before its name is typed.
    setTabOrder(text_[storeBox::Code], command_[storeCmd::CreateStore]);
    setTabOrder(command_[storeCmd::CreateStore], text_[storeBox::Name]);

    QGridLayout* g2 = addFrame(storeFrame::Documents, "Στοιχεία παραστατικών");
    addText(storeBox::ReturnNote, frame_[storeFrame::Documents], g2, 0, "Αρ.επιστροφής δελτίου εντύπων", 4,
            "Ο αριθμός του τρέχοντος δελτίου επιστροφής εντύπων");
    // The validator limits which characters can be typed, not their arrangement: "3,5€" fits the
    // four places, but so would a lone comma. What was typed is handled when the box is left, by
    // LeaveNumberBox().
    QLineEdit* commission = addText(storeBox::Commission, frame_[storeFrame::Documents], g2, 1, "Προμήθεια στα έντυπα",
                                    4, "Προμήθεια στα έντυπα");
    // Digits, the comma and the euro sign (code 128 of the Greek code page).
    commission->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9,€]*"), commission));
    struct ComboLayout {
        int index;
        const char* caption;
        const char* tip;
    };
    const ComboLayout combos[] = {{storeCombo::PressDepartment, "Κατηγορία περιοδικών ",
                                   "Σε πια κατηγορία της ταμειακής μηχανής ανήκει το περιοδικό"},
                                  {storeCombo::RegisterDocument, "Παραστατικό για τη ταμειακή",
                                   "Πιο παραστατικό θα τυπώνετε στη ταμειακή μηχανή"},
                                  {storeCombo::RetailCustomer, "Πελάτης λιανικής", "Ο πελάτης της λιανικής πώλησης"}};
    // Rows 0 and 1 hold the return note and the commission. The three lists then take rows 2 to 4,
    // the tick box row 5 and the three text boxes rows 6 to 8, so a new line added between them
    // moves the rest down by itself.
    int row = 2;
    for (const ComboLayout& c : combos) {
        auto* combo = new QComboBox(frame_[storeFrame::Documents]);
        combo->setObjectName(QString("Combo1_%1").arg(c.index));
        combo->setToolTip(c.tip);
        if (c.index == storeCombo::PressDepartment) {
            QFont fixed("Courier New");
            // If Courier New is not installed, the hint makes Qt look for another fixed-pitch
            // font.
            fixed.setStyleHint(QFont::TypeWriter);
            combo->setFont(fixed);
        }
        g2->addWidget(new QLabel(c.caption, frame_[storeFrame::Documents]), row, 0);
        g2->addWidget(combo, row++, 1);
        combo_[c.index] = combo;
    }
    salesWithoutStock_ =
        new QCheckBox("Να γίνονται πωλήσεις και χωρίς υπόλοιπο στην αποθήκη", frame_[storeFrame::Documents]);
    salesWithoutStock_->setObjectName("SSCheck1_0");
    g2->addWidget(salesWithoutStock_, row++, 0, 1, 2);
    addText(storeBox::DispatchPlace, frame_[storeFrame::Documents], g2, row++, "Τόπος αποστολής", 20);
    addText(storeBox::Destination, frame_[storeFrame::Documents], g2, row++, "Τόπος προορισμού", 20);
    addText(storeBox::Purpose, frame_[storeFrame::Documents], g2, row++, "Σκοπός διακίνησης", 20, "Σκοπός διακίνισης");

    QGridLayout* g3 = addFrame(storeFrame::DotMatrix, "Εκτυπωτής ακίδος");
    addText(storeBox::DotMatrixPrinter, frame_[storeFrame::DotMatrix], g3, 0, "", 0, "Εκτυπωτής ακίδος");
    addCommand(storeCmd::DotMatrixPrinters, "...", frame_[storeFrame::DotMatrix], g3, 0, 2);
    addText(storeBox::InitialFeed, frame_[storeFrame::DotMatrix], g3, 1, "Αρχική προώθηση", 20);
    addText(storeBox::FinalFeed, frame_[storeFrame::DotMatrix], g3, 2, "Τελική προώθηση", 20);
    addText(storeBox::PageLength, frame_[storeFrame::DotMatrix], g3, 3, "Μήκος σελίδας", 20);

    QGridLayout* g4 = addFrame(storeFrame::Laser, "Εκτυπωτής Laser ή inkjet");
    addText(storeBox::LaserPrinter, frame_[storeFrame::Laser], g4, 0, "", 0, "Εκτυπωτής Inkjet ή laser");
    addCommand(storeCmd::LaserPrinters, "...", frame_[storeFrame::Laser], g4, 0, 2);

    QGridLayout* g5 = addFrame(storeFrame::RegisterPort, "Θύρα σύνδεσης ταμειακής μηχανής");
    QGridLayout* g6 = addFrame(storeFrame::RegisterModel, "Επιλογή ταμειακής μηχανής");
    // Indexed by the storeOption values, so the captions must stay in that order: the two ports
    // first, then the three models.
    const char* options[] = {"Com1", "Com2", "Star SP300", "SerenaC", "Epson 210"};
    for (int i = storeOption::Com1; i <= storeOption::Epson; ++i) {
        const bool port = i < storeOption::Sp300;
        // Radio buttons exclude each other within one parent. Giving ports and models separate
        // frames lets one of each be set at the same time.
        auto* o = new QRadioButton(options[i], frame_[port ? storeFrame::RegisterPort : storeFrame::RegisterModel]);
        o->setObjectName(QString("SSOption1_%1").arg(i));
        (port ? g5 : g6)->addWidget(o, 0, port ? i : i - storeOption::Sp300);
        option_[i] = o;
        // clicked comes from the user's click and not from setChecked(), so push() can set the
        // buttons without writing settings. Epson, the last option, gives 4 - 2 + 1 = model 3.
        connect(o, &QRadioButton::clicked, this, [i, port] {
            if (port)
                ss::writeRegisterPort(i == storeOption::Com1);
            else
                ss::writeRegisterModel(i - storeOption::Sp300 + 1); // models 1..3
        });
    }
    addCommand(storeCmd::TestRegister, "Test ", frame_[storeFrame::RegisterPort], g5, 0, 2);
    addText(storeBox::Sp300Delay, frame_[storeFrame::RegisterModel], g6, 1, "SP delay", 4,
            "ID της ταμιακής μηχανής, συνήθως 0");
    addText(storeBox::Node, frame_[storeFrame::RegisterModel], g6, 2, "SerenaC no num", 4,
            "ID της ταμιακής μηχανής, συνήθως 0");

    const char* ticks[] = {"Το πρόγραμμα λειτουργεί στο  κεντρικό κατάστημα", "Υπολογισμός αξιών με 4 δεκαδικά",
                           "Στο κατάστημα δεν υπάρχει ταμειακή μηχανή"};
    // As with the option buttons, only a user's click writes the setting; the ticks that push()
    // sets do not. The captions above must follow the storeTick order.
    for (int i = storeTick::CentralStore; i <= storeTick::NoRegister; ++i) {
        auto* c = new QCheckBox(ticks[i], this);
        c->setObjectName(QString("SSCheck2_%1").arg(i));
        right->addWidget(c);
        check2_[i] = c;
        connect(c, &QCheckBox::clicked, this, [this, i](bool on) {
            if (i == storeTick::CentralStore)
                ss::writeCentralStore(on);
            else if (i == storeTick::FourDecimals)
                ss::writeFourDecimals(*state_.context, on);
            else
                ss::writeNoRegister(on);
        });
    }
    autoPick_ = new QCheckBox("Αν υπάρχει μόνο ένα είδος στη λίστα των εντύπων επέλεξε το αυτόματα", this);
    autoPick_->setObjectName("Check2_0");
    left->addStretch();
    right->addStretch();
    outer->addWidget(autoPick_);
    connect(autoPick_, &QCheckBox::clicked, this, [](bool on) { ss::writeAutoPickSingleItem(on); });

    auto* exitRow = new QGridLayout();
    outer->addLayout(exitRow);
    addCommand(storeCmd::Exit, "Εξοδος ", this, exitRow, 0, 0);
}

namespace {
// Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is lifted for
// the change. Meanwhile, checking one button does not clear its neighbours, so a caller has to set
// every button of the group, as push() does.
void setRadio(QRadioButton* r, bool on)
{
    // Lets "none of the group" be shown, as a load can leave it.
    r->setAutoExclusive(false);
    r->setChecked(on);
    r->setAutoExclusive(true);
}
} // namespace

// Takes over what the user typed or chose. It has to run before any function that works on the
// state, because the push() that follows would otherwise put the old values back over the user's
// input.
void StoreDetailsWindow::pull()
{
    for (auto& [i, box] : text_)
        state_.text[size_t(i)] = box->text().toStdString();
    // Slot 2 is null because the window has no list with that number; the loops here and in push()
    // name the three used slots and never touch it.
    StoreDetailsList* lists[storeCombo::Count] = {&state_.departments, &state_.documentTypes, nullptr,
                                                  &state_.customers};
    // The combo index can serve as the position in entries because push() adds the items in that
    // same order; -1 means no choice on both sides.
    for (int i : {storeCombo::PressDepartment, storeCombo::RegisterDocument, storeCombo::RetailCustomer})
        lists[i]->chosen = combo_[i]->currentIndex();
    state_.salesWithoutStock = salesWithoutStock_->isChecked();
    state_.com1 = option_[storeOption::Com1]->isChecked();
    state_.com2 = option_[storeOption::Com2]->isChecked();
    // Stays 0 when none of the three model buttons is checked.
    state_.model = 0;
    for (int m = 1; m <= 3; ++m)
        if (option_[storeOption::Sp300 + m - 1]->isChecked())
            state_.model = m;
    state_.centralStore = check2_[storeTick::CentralStore]->isChecked();
    state_.fourDecimals = check2_[storeTick::FourDecimals]->isChecked();
    state_.noRegister = check2_[storeTick::NoRegister]->isChecked();
    state_.autoPick = autoPick_->isChecked();
}

// Shows the whole state, including which controls are enabled. Disabling the frame that holds the
// focused box makes it lose the focus, and pushing_ keeps eventFilter() from taking that for the
// user leaving the box.
void StoreDetailsWindow::push()
{
    pushing_ = true;
    for (auto& [i, box] : text_)
        box->setText(QString::fromStdString(state_.text[size_t(i)]));
    const StoreDetailsList* lists[storeCombo::Count] = {&state_.departments, &state_.documentTypes, nullptr,
                                                        &state_.customers};
    for (int i : {storeCombo::PressDepartment, storeCombo::RegisterDocument, storeCombo::RetailCustomer}) {
        QComboBox* c = combo_[i];
        c->clear();
        for (const ListEntry& e : lists[i]->entries)
            c->addItem(QString::fromStdString(e.text), qlonglong(e.id));
        // Must follow the filling: Qt selects the first item added to an empty combo, so a chosen
        // of -1 has to be set afterwards to show an empty choice.
        c->setCurrentIndex(lists[i]->chosen);
    }
    salesWithoutStock_->setChecked(state_.salesWithoutStock);
    setRadio(option_[storeOption::Com1], state_.com1);
    setRadio(option_[storeOption::Com2], state_.com2);
    for (int m = 1; m <= 3; ++m)
        setRadio(option_[storeOption::Sp300 + m - 1], state_.model == m);
    check2_[storeTick::CentralStore]->setChecked(state_.centralStore);
    check2_[storeTick::FourDecimals]->setChecked(state_.fourDecimals);
    check2_[storeTick::NoRegister]->setChecked(state_.noRegister);
    autoPick_->setChecked(state_.autoPick);
    command_[storeCmd::CreateStore]->setEnabled(state_.createEnabled);
    for (int i = storeFrame::Store; i <= storeFrame::Laser; ++i)
        frame_[i]->setEnabled(state_.identityEnabled);
    pushing_ = false;
}

// Runs one action at a time: a click that arrives while the hourglass is already held is dropped.
void StoreDetailsWindow::onButton(int index)
{
    const HourglassScope busy(hourglass_);
    if (!busy.entered())
        return;
    switch (index) {
    // Hiding ends exec() in showStoreDetails(), which then does the save. The hourglass is held
    // here, so a focus loss caused by hiding does not start leaveBox().
    case storeCmd::Exit: hide(); break;
    case storeCmd::DotMatrixPrinters: openPrinterList("2"); break;
    case storeCmd::LaserPrinters: openPrinterList("3"); break;
    case storeCmd::CreateStore: {
        pull();
        codeTag_ = text_[storeBox::Code]->text();
        bool ok = CreateStoreDatabase(state_, messages_);
        // Runs after a failure too, so the controls match whatever the state then holds. The focus
        // is set only afterwards, since a box in a frame that is still disabled could not take it.
        push();
        if (ok)
            text_[storeBox::Name]->setFocus();
        break;
    }
    case storeCmd::TestRegister: testConnection(); break;
    default: break;
    }
}

// The tag "2" or "3" equals the number of the printer box the list is opened for. The state is not
// touched here; the next pull() picks up the text the box then holds.
void StoreDetailsWindow::openPrinterList(const char* tag)
{
    tag_ = tag;
    PrinterList list(text_[tag_ == "2" ? storeBox::DotMatrixPrinter : storeBox::LaserPrinter], this);
    {
        // Scoped to the choosing alone, so the pointer change ends before unload(), while
        // onButton() still holds its hourglass.
        const NormalPointerScope normal; // the list is for choosing
        list.exec();
    }
    list.unload();
}

// Tests the port and node now on the screen, whether or not they were saved. Port 2 is used
// whenever Com1 is not checked, so also when neither port is. The port is declared before the link
// that uses it and therefore outlives it.
void StoreDetailsWindow::testConnection()
{
    // The window stays until the test is told (a close waits).
    const RegisterTalkScope talk(this);
    SerialPort port;
    RegisterLink link(port, messages_);
    TestRegisterConnection(link, option_[storeOption::Com1]->isChecked() ? 1 : 2,
                           text_[storeBox::Node]->text().toStdString());
}

// Does nothing while another action holds the hourglass or once the closing save has begun.
// Otherwise it handles the box just left and shows the result, which for the code box can be
// another store's data.
void StoreDetailsWindow::leaveBox(int index)
{
    if (hourglass_.busy() || unloaded_)
        return;
    const HourglassScope busy(hourglass_);
    pull();
    if (index == storeBox::Code)
        LeaveCodeBox(state_, messages_);
    else
        LeaveNumberBox(state_, index);
    push();
}

// Reached from closeEvent() and again from showStoreDetails(), so the flag lets the save run only
// once. It is set before the work starts, so that a focus change or second close arriving during
// CloseStoreDetails() finds it set.
void StoreDetailsWindow::queryUnload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    pull();
    CloseStoreDetails(state_, messages_);
}

// The way out through the title bar. The save runs while the controls still hold their values, and
// the close is accepted whatever its outcome.
void StoreDetailsWindow::closeEvent(QCloseEvent* event)
{
    queryUnload();
    event->accept();
    QDialog::closeEvent(event);
}

bool StoreDetailsWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets, and widgets of other windows such as message boxes or the
    // printer list, pass through untouched.
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    // Switching to another window or opening a popup, such as a combo's list or a context menu,
    // takes the focus without the user having finished with the box, so neither counts as leaving
    // it.
    if (event->type() == QEvent::FocusOut && !pushing_ &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Before the control that takes the focus acts on it (a button's click).
        for (int i : {storeBox::Code, storeBox::InitialFeed, storeBox::FinalFeed, storeBox::PageLength,
                      storeBox::Commission, storeBox::Sp300Delay})
            if (watched == text_[i] && !(i == storeBox::Code && codeLeft_))
                leaveBox(i);
    } else if (event->type() == QEvent::FocusIn) {
        // Leaves out boxes with Qt's default length, which here are the two printer names;
        // entering any of the others selects its text.
        if (auto* box = qobject_cast<QLineEdit*>(w); box && box->maxLength() < 32767)
            SelectOnEntry(box);
    }
    return QDialog::eventFilter(watched, event);
}

bool StoreDetailsWindow::focusNextPrevChild(bool next)
{
    // Tab, or Enter, from the code box: the box is left before the next stop is sought, so that
    // "Δημιουργία βάσης", which leaving it with a new code enables, is that stop.
    const bool fromCode = focusWidget() == text_[storeBox::Code] && !pushing_;
    if (fromCode)
        leaveBox(storeBox::Code);
    // Moving the focus below sends a FocusOut for the code box, which was already handled above.
    // The flag makes eventFilter() skip it, so that LeaveCodeBox() does not run twice for one Tab.
    codeLeft_ = fromCode;
    const bool moved = QDialog::focusNextPrevChild(next);
    codeLeft_ = false;
    return moved;
}

// Returns only after the window has ended and its save is done. The explicit queryUnload() serves
// the exit button, which hides the window without a close event; after a title-bar close it finds
// the work done and returns.
void showStoreDetails(WindowContext& context, Messages& messages, QWidget* parent)
{
    StoreDetailsWindow w(context, messages, parent);
    w.exec();
    w.queryUnload();
}

} // namespace kiostra::masters
