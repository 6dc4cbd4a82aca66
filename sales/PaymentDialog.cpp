#include "sales/PaymentDialog.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "widgets/NoCodeGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kiostra::sales {

namespace {
constexpr const char* kMoney = "###,###,##0.00";
}

PaymentDialog::PaymentDialog(const std::string& question, const std::string& euroTotal, Messages& messages,
                             QWidget* parent)
        : QDialog(parent), messages_(messages)
{
    setObjectName("Mes");
    setModal(true);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(qs(storesettings::windowCaption("Message", "Caption", "Προσοχή")));

    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1_0");
    auto* grid = new QGridLayout(frame);
    question_ = new QLabel(qs(question), frame);
    question_->setObjectName("Label1");
    question_->setAlignment(Qt::AlignCenter);
    QFont f("Arial");
    f.setPointSizeF(11.25);
    question_->setFont(f);
    grid->addWidget(question_, 0, 0, 1, 3);

    auto box = [&](int index, const char* label, int column) {
        auto* l = new QLabel(label, frame);
        l->setObjectName(QString("Label2_%1").arg(index == 3 ? 5 : index == 4 ? 4 : 3));
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString("Text1_%1").arg(index));
        e->setAlignment(Qt::AlignRight);
        e->setFont(f);
        grid->addWidget(l, 1, column);
        grid->addWidget(e, 2, column);
        return e;
    };
    amount_ = box(3, "Αξία Ευρώ", 0);
    paid_ = box(4, "Πελάτης Ευρώ", 1);
    change_ = box(5, "ΡΕΣΤΑ Ευρώ", 2);
    amount_->setEnabled(false);
    change_->setEnabled(false);
    paid_->installEventFilter(this);
    // The money given is typed by a person: the next item's scan typed here is taken back out.
    TakesNoScan(paid_);

    ok_ = new QPushButton("Enter  OK  ", frame);
    ok_->setObjectName("Command1_0");
    cancel_ = new QPushButton("F12 Ακυρο", frame);
    cancel_->setObjectName("Command1_1");
    grid->addWidget(ok_, 3, 0);
    grid->addWidget(cancel_, 3, 2);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* modes = new QGroupBox("Τρόπος πληρωμής", this);
    modes->setObjectName("Frame1_1");
    auto* ml = new QHBoxLayout(modes);
    cash_ = new QRadioButton("&1. Μετρητά", modes);
    cash_->setObjectName("Option1_0");
    card_ = new QRadioButton("&2. Κάρτες", modes);
    card_->setObjectName("Option1_2");
    ml->addWidget(cash_);
    ml->addWidget(card_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addWidget(modes);
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    // OK names Enter in its caption: Enter on it confirms, elsewhere it moves on.
    keys->onEnterIn(ok_, [this] { accept(); });
    keys->onF12 = keys->onEscape = [this] { reject(); };
    activate(euroTotal);
}

void PaymentDialog::activate(const std::string& euroTotal)
{
    amount_->setText("0");
    paid_->setText("0");
    change_->setText("0");
    // The amount is the window's euro total itself: no drachma round trip.
    amount_->setText(qs(regional::format(regional::parseNumber(euroTotal).value_or(0.0), kMoney)));
    paid_->setText("0,00");
    change_->setText("0,00");
    paid_->setFocus();
    cash_->setChecked(true);
}

void PaymentDialog::paidAmountLeft()
{
    recalculate(Left::ByKey);
}

void PaymentDialog::recalculate(Left how)
{
    // Runs inside the event that moves the focus. When that is a click on a button, the button's
    // press is still on its way and its release may already wait in the queue: processing events
    // here, or a message box, would hand the release to the button before its press and leave it
    // held down (no click, and Escape only lets it go). So no event is processed, and a wrong
    // amount left by a click stays as typed without a message: the click goes on.
    HourglassScope busy(hourglass_, Hourglass::Pointer::Unchanged);
    if (!busy.entered())
        return;
    const std::string t = str(paid_->text().trimmed());
    if (t == "0")
        return;
    if (t.empty())
        paid_->setText("0");
    const auto paid = regional::parseNumber(str(paid_->text()));
    if (!paid) {
        if (how == Left::ByKey)
            messages_.show("Δεν έχουν δωθεί σωστές τιμές", "Προσοχή", MsgIcon::Information);
        return;
    }
    paid_->setText(qs(regional::format(*paid, kMoney)));
    const double shownPaid = regional::parseNumber(str(paid_->text())).value_or(0.0);
    const double shownAmount = regional::parseNumber(str(amount_->text())).value_or(0.0);
    change_->setText(qs(regional::format(shownPaid - shownAmount, kMoney)));
    busy.end();
    if (how == Left::ByKey && storesettings::readEuroMode() == "2")
        ok_->setFocus();
}

PaymentAnswer PaymentDialog::answer() const
{
    PaymentAnswer a;
    a.goOn = result() == QDialog::Accepted;
    a.mode = card_->isChecked() ? 2 : 0;
    a.handedOver = regional::parseNumber(str(paid_->text())).value_or(0.0);
    return a;
}

bool PaymentDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paid_) {
        if (event->type() == QEvent::FocusOut) {
            // Only a move inside the dialog leaves the box; the dialog closing or another window
            // coming up does not.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                recalculate(reason == Qt::MouseFocusReason ? Left::ByClick : Left::ByKey);
        } else if (event->type() == QEvent::FocusIn) {
            PlaceCaretOnEntry(paid_, [](QLineEdit* b) { b->setSelection(0, 11); });
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            const bool special = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                k->key() == Qt::Key_Escape || k->key() == Qt::Key_F12 || k->key() == Qt::Key_Tab ||
                k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right ||
                k->key() == Qt::Key_Home || k->key() == Qt::Key_End;
            if (!special && t.size() == 1 && !t[0].isDigit() && t[0] != QChar(8) && t[0] != QChar(127)) {
                paid_->insert(","); // any other key types the decimal comma
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

PaymentAnswer RunPaymentPrompt(const std::string& euroTotal, Messages& messages, QWidget* parent)
{
    PaymentDialog dialog("Να γίνει η εκτύπωση του παραστατικού;", euroTotal, messages, parent);
    dialog.exec();
    return dialog.answer();
}

} // namespace kiostra::sales
