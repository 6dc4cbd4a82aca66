#include "masters/StoreDetailsWindow.h"

#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "fiscal/ConnectionTests.h"
#include "masters/PrinterList.h"
#include "platform/SerialPort.h"
#include "widgets/WindowHelpers.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace kiostra::masters {

namespace ss = storesettings;

StoreDetailsWindow::StoreDetailsWindow(Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , messages_(messages)
{
    setModal(true);
    build();
    setWindowTitle(QString::fromStdString(ss::windowCaption(ss::StoreDetailsCaption)));
    CentreFormWhenShown(this);
    SetUpControls(this);
    SetDigitsOnly(text_[0]);
    SetDigitsOnly(text_[12]);
    SetUpperCase(text_[1]);
    for (int i = 0; i <= 4; ++i)
        if (frame_.count(i))
            frame_[i]->setPalette(palette());
    qApp->installEventFilter(this);

    // The load: the hourglass for the time of it.
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i : {0, 4, 8, 9, 10})
        SetDigitsOnly(text_[i]);
    for (int i = 0; i <= 13; ++i)
        SetUpperCase(text_[i]);
    LoadStoreDetails(state_);
    push();
    QApplication::restoreOverrideCursor();
    busy_ = false;
}

StoreDetailsWindow::~StoreDetailsWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (busy_)
        QApplication::restoreOverrideCursor();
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
    auto addFrame = [&](int index, const QString& caption) {
        auto* f = new QGroupBox(caption, this);
        f->setObjectName(QString("Frame1_%1").arg(index));
        new QGridLayout(f);
        frame_[index] = f;
        (index <= 2 ? left : right)->addWidget(f);
        return static_cast<QGridLayout*>(f->layout());
    };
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
    frame_[0] = f0;

    QGridLayout* g1 = addFrame(1, "Στοιχεία καταστήματος");
    addText(0, frame_[1], g1, 0, "Κωδικός", 4, "Ο κωδικός είναι πάντα 4 ψηφία")->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addText(1, frame_[1], g1, 1, "Επωνυμία", 25, "Επωνυμία καταστ'ηματος");
    addCommand(3, "Δημιουργία βάσης", frame_[1], g1, 0, 2);

    QGridLayout* g2 = addFrame(2, "Στοιχεία παραστατικών");
    addText(4, frame_[2], g2, 0, "Αρ.επιστροφής δελτίου εντύπων", 4, "Ο αριθμός του τρέχοντος δελτίου επιστροφής εντύπων");
    QLineEdit* commission = addText(11, frame_[2], g2, 1, "Προμήθεια στα έντυπα", 4, "Προμήθεια στα έντυπα");
    // Digits, the comma and the euro sign (code 128 of the Greek code page).
    commission->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9,€]*"), commission));
    struct ComboLayout { int index; const char* caption; const char* tip; };
    const ComboLayout combos[] = {{0, "Κατηγορία περιοδικών ", "Σε πια κατηγορία της ταμειακής μηχανής ανήκει το περιοδικό"},
                                {1, "Παραστατικό για τη ταμειακή", "Πιο παραστατικό θα τυπώνετε στη ταμειακή μηχανή"},
                                {3, "Πελάτης λιανικής", "Ο πελάτης της λιανικής πώλησης"}};
    int row = 2;
    for (const ComboLayout& c : combos) {
        auto* combo = new QComboBox(frame_[2]);
        combo->setObjectName(QString("Combo1_%1").arg(c.index));
        combo->setToolTip(c.tip);
        if (c.index == 0) {
            QFont fixed("Courier New");
            fixed.setStyleHint(QFont::TypeWriter);
            combo->setFont(fixed);
        }
        g2->addWidget(new QLabel(c.caption, frame_[2]), row, 0);
        g2->addWidget(combo, row++, 1);
        combo_[c.index] = combo;
    }
    salesWithoutStock_ = new QCheckBox("Να γίνονται πωλήσεις και χωρίς υπόλοιπο στην αποθήκη", frame_[2]);
    salesWithoutStock_->setObjectName("SSCheck1_0");
    g2->addWidget(salesWithoutStock_, row++, 0, 1, 2);
    addText(5, frame_[2], g2, row++, "Τόπος αποστολής", 20);
    addText(6, frame_[2], g2, row++, "Τόπος προορισμού", 20);
    addText(7, frame_[2], g2, row++, "Σκοπός διακίνησης", 20, "Σκοπός διακίνισης");

    QGridLayout* g3 = addFrame(3, "Εκτυπωτής ακίδος");
    addText(2, frame_[3], g3, 0, "", 0, "Εκτυπωτής ακίδος");
    addCommand(1, "...", frame_[3], g3, 0, 2);
    addText(8, frame_[3], g3, 1, "Αρχική προώθηση", 20);
    addText(9, frame_[3], g3, 2, "Τελική προώθηση", 20);
    addText(10, frame_[3], g3, 3, "Μήκος σελίδας", 20);

    QGridLayout* g4 = addFrame(4, "Εκτυπωτής Laser ή inkjet");
    addText(3, frame_[4], g4, 0, "", 0, "Εκτυπωτής Inkjet ή laser");
    addCommand(2, "...", frame_[4], g4, 0, 2);

    QGridLayout* g5 = addFrame(5, "Θύρα σύνδεσης ταμειακής μηχανής");
    QGridLayout* g6 = addFrame(6, "Επιλογή ταμειακής μηχανής");
    const char* options[] = {"Com1", "Com2", "Star SP300", "SerenaC", "Epson 210"};
    for (int i = 0; i <= 4; ++i) {
        auto* o = new QRadioButton(options[i], frame_[i < 2 ? 5 : 6]);
        o->setObjectName(QString("SSOption1_%1").arg(i));
        (i < 2 ? g5 : g6)->addWidget(o, i < 2 ? 0 : 0, i < 2 ? i : i - 2);
        option_[i] = o;
        connect(o, &QRadioButton::clicked, this, [i] {
            if (i < 2)
                ss::writeRegisterPort(i == 0);
            else
                ss::writeRegisterModel(i - 1);
        });
    }
    addCommand(4, "Test ", frame_[5], g5, 0, 2);
    addText(13, frame_[6], g6, 1, "SP delay", 4, "ID της ταμιακής μηχανής, συνήθως 0");
    addText(12, frame_[6], g6, 2, "SerenaC no num", 4, "ID της ταμιακής μηχανής, συνήθως 0");

    const char* ticks[] = {"Το πρόγραμμα λειτουργεί στο  κεντρικό κατάστημα", "Υπολογισμός αξιών με 4 δεκαδικά",
                           "Στο κατάστημα δεν υπάρχει ταμειακή μηχανή"};
    for (int i = 0; i <= 2; ++i) {
        auto* c = new QCheckBox(ticks[i], this);
        c->setObjectName(QString("SSCheck2_%1").arg(i));
        right->addWidget(c);
        check2_[i] = c;
        connect(c, &QCheckBox::clicked, this, [i](bool on) {
            if (i == 0)
                ss::writeCentralStore(on);
            else if (i == 1)
                ss::writeFourDecimals(on);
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
    addCommand(0, "Εξοδος ", this, exitRow, 0, 0);
}

namespace {
void setRadio(QRadioButton* r, bool on)
{
    // Lets "none of the group" be shown, as a load can leave it.
    r->setAutoExclusive(false);
    r->setChecked(on);
    r->setAutoExclusive(true);
}
}

void StoreDetailsWindow::pull()
{
    for (auto& [i, box] : text_)
        state_.text[size_t(i)] = box->text().toStdString();
    StoreDetailsList* lists[4] = {&state_.departments, &state_.documentTypes, nullptr, &state_.customers};
    for (int i : {0, 1, 3})
        lists[i]->chosen = combo_[i]->currentIndex();
    state_.salesWithoutStock = salesWithoutStock_->isChecked();
    state_.com1 = option_[0]->isChecked();
    state_.com2 = option_[1]->isChecked();
    state_.model = 0;
    for (int m = 1; m <= 3; ++m)
        if (option_[m + 1]->isChecked())
            state_.model = m;
    state_.centralStore = check2_[0]->isChecked();
    state_.fourDecimals = check2_[1]->isChecked();
    state_.noRegister = check2_[2]->isChecked();
    state_.autoPick = autoPick_->isChecked();
}

void StoreDetailsWindow::push()
{
    pushing_ = true;
    for (auto& [i, box] : text_)
        box->setText(QString::fromStdString(state_.text[size_t(i)]));
    const StoreDetailsList* lists[4] = {&state_.departments, &state_.documentTypes, nullptr, &state_.customers};
    for (int i : {0, 1, 3}) {
        QComboBox* c = combo_[i];
        c->clear();
        for (const ListEntry& e : lists[i]->entries)
            c->addItem(QString::fromStdString(e.text), qlonglong(e.id));
        c->setCurrentIndex(lists[i]->chosen);
    }
    salesWithoutStock_->setChecked(state_.salesWithoutStock);
    setRadio(option_[0], state_.com1);
    setRadio(option_[1], state_.com2);
    for (int m = 1; m <= 3; ++m)
        setRadio(option_[m + 1], state_.model == m);
    check2_[0]->setChecked(state_.centralStore);
    check2_[1]->setChecked(state_.fourDecimals);
    check2_[2]->setChecked(state_.noRegister);
    autoPick_->setChecked(state_.autoPick);
    command_[3]->setEnabled(state_.createEnabled);
    for (int i = 1; i <= 4; ++i)
        frame_[i]->setEnabled(state_.identityEnabled);
    pushing_ = false;
}

void StoreDetailsWindow::onButton(int index)
{
    if (busy_)
        return;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    switch (index) {
    case 0:
        hide();
        break;
    case 1:
        openPrinterList("2");
        break;
    case 2:
        openPrinterList("3");
        break;
    case 3: {
        pull();
        codeTag_ = text_[0]->text();
        bool ok = CreateStoreDatabase(state_, messages_);
        push();
        if (ok)
            text_[1]->setFocus();
        break;
    }
    case 4:
        testConnection();
        break;
    default:
        break;
    }
    QApplication::restoreOverrideCursor();
    busy_ = false;
}

void StoreDetailsWindow::openPrinterList(const char* tag)
{
    tag_ = tag;
    PrinterList list(text_[tag_ == "2" ? 2 : 3], this);
    QApplication::restoreOverrideCursor();   // the list is for choosing
    list.exec();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list.unload();
}

void StoreDetailsWindow::testConnection()
{
    SerialPort port;
    RegisterLink link(port, messages_);
    TestRegisterConnection(link, option_[0]->isChecked() ? 1 : 2, text_[12]->text().toStdString());
}

void StoreDetailsWindow::leaveBox(int index)
{
    if (busy_ || unloaded_)
        return;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pull();
    if (index == 0)
        LeaveCodeBox(state_);
    else
        LeaveNumberBox(state_, index);
    push();
    QApplication::restoreOverrideCursor();
    busy_ = false;
}

void StoreDetailsWindow::queryUnload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    pull();
    CloseStoreDetails(state_);
}

void StoreDetailsWindow::closeEvent(QCloseEvent* event)
{
    queryUnload();
    event->accept();
    QDialog::closeEvent(event);
}

bool StoreDetailsWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(w)) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && !pushing_
               && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
               && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Before the control that takes the focus acts on it (a button's click).
        for (int i : {0, 8, 9, 10, 11, 13})
            if (watched == text_[i])
                leaveBox(i);
    } else if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(w); box && box->maxLength() < 32767)
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

void showStoreDetails(Messages& messages, QWidget* parent)
{
    StoreDetailsWindow w(messages, parent);
    w.exec();
    w.queryUnload();
}

} // namespace kiostra::masters
