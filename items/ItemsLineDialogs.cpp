/*
 * Two small dialogs show figures worked out from the purchase line being entered: one takes the
 * VAT out of a price, the other totals the line. Each gets the line through its readout callback
 * whenever its window is activated, passes it to a free function that fills an array of box texts,
 * and copies those texts into its boxes. The VAT dialog also recalculates when its one editable
 * box loses focus. It carries its last unrounded result from one calculation to the next.
 */
#include "items/ItemsLineDialogs.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra::items {

namespace {

const char* const kFormat = "###,###,##0.00";

QLineEdit* readOnlyBox(QWidget* parent, int i, QGridLayout* grid, const QString& caption, int row)
{
    // The parent given here is only the first owner: adding the box to the grid moves it under the
    // widget that the layout belongs to.
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString("Text1_%1").arg(i));
    b->setAlignment(Qt::AlignRight);
    b->setReadOnly(true);
    grid->addWidget(new QLabel(caption, parent), row, 0);
    grid->addWidget(b, row, 1);
    return b;
}

void toolWindow(QDialog* d)
{
    // Changing window flags hides a widget already on screen, so this belongs in the constructor,
    // before the dialog is shown.
    d->setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    KeepSizeWhenShown(d);
    QFont f("Arial");
    f.setPointSizeF(9.75);
    d->setFont(f);
}

// Enter in a box moves on to the next box instead of reaching it.
template <size_t N> void enterMovesOn(QDialog* d, const std::array<QLineEdit*, N>& boxes)
{
    auto* keys = new WindowKeys(d, WindowKeys::Seen::InControls);
    for (QLineEdit* b : boxes)
        keys->watch(b);
}

} // namespace

// Works in place on the box texts. `last` is both input and output: when the value or the rate
// gives no number it keeps the earlier result, and that is what gets shown.
void ComputeVatRemoval(std::array<std::string, removalBox::Count>& b, double& last)
{
    using namespace removalBox;
    if (b[Rate] == "0") {
        b[WithoutVat] = "0";
        return;
    }
    const auto value = regional::parseNumber(b[Value]);
    const auto rate = regional::parseNumber(b[Rate]);
    // Rate 19 divides by 1.19, so a value of 10 gives 8.4034 in `last` and "8,40" in the box.
    if (value && rate)
        last = *value / (*rate / 100 + 1);
    b[WithoutVat] = regional::format(last, kFormat);
    // The VAT is taken from the rounded text rather than from `last`, so the two amounts shown add
    // up to the value: 10 - 8,40 = 1,60.
    if (const auto shown = regional::parseNumber(b[WithoutVat]); value && shown)
        b[VatAmount] = regional::format(*value - *shown, kFormat);
}

std::array<std::string, removalBox::Count> VatRemovalFromLine(const PurchaseForm& line, double& last)
{
    std::array<std::string, removalBox::Count> b;
    b[removalBox::Rate] = line.vatText();
    const auto unit = regional::parseNumber(line.box[box::UnitValue]);
    const auto discount = regional::parseNumber(line.box[box::DiscountValue]);
    // The price after discount, for one piece; if either box holds no number, the whole value
    // becomes 0.
    b[removalBox::Value] = unit && discount ? PlainNumber(*unit - *discount) : std::string("0");
    // Both results need a starting text, because the calculation does not write every box on each
    // of its paths.
    b[removalBox::WithoutVat] = "0";
    b[removalBox::VatAmount] = "0";
    ComputeVatRemoval(b, last);
    return b;
}

std::array<std::string, lineBox::Count> LineValueFromLine(const PurchaseForm& line)
{
    std::array<std::string, lineBox::Count> b;
    b[lineBox::Pieces] = line.box[box::Pieces];
    b[lineBox::UnitValue] = line.box[box::UnitValue];
    b[lineBox::Discount] = line.box[box::DiscountValue];
    // Boxes that hold no number count as 0.
    auto n = [](const std::string& t) { return regional::parseNumber(t).value_or(0); };
    b[lineBox::Vat] = regional::format(n(line.vatLabel), kFormat);
    // The discount is per piece, so it comes off before multiplying: (5,40 - 0,40) * 10 gives
    // "50,00".
    b[lineBox::Total] =
        regional::format((n(b[lineBox::UnitValue]) - n(b[lineBox::Discount])) * n(b[lineBox::Pieces]), kFormat);
    return b;
}

VatRemovalDialog::VatRemovalDialog(ItemLineReadout readout, QWidget* parent)
        : QDialog(parent), readout_(std::move(readout))
{
    setObjectName("Apoforologhsh");
    toolWindow(this);
    setWindowTitle(qs(storesettings::windowCaption("Apoforlogish", "Caption", "Αποφορολόγηση")));
    auto* frame = new QGroupBox("Αποφορολόγηση αξίας", this);
    auto* grid = new QGridLayout(frame);
    const char* captions[] = {"ΦΠΑ", "Αξία", "Αποφορολόγηση", "Αξία ΦΠΑ"};
    // The index serves as box number, grid row and caption position at once, so the captions must
    // stay in the order of the removalBox constants.
    for (int i = 0; i < removalBox::Count; ++i) {
        boxes_[size_t(i)] = readOnlyBox(this, i, grid, captions[i], i);
        boxes_[size_t(i)]->installEventFilter(this);
    }
    // Only the value can be typed over; the other boxes stay read-only as created.
    boxes_[removalBox::Value]->setReadOnly(false);
    boxes_[removalBox::Value]->setMaxLength(18);
    SetDigitsOnly(boxes_[removalBox::Value]);
    exit_ = new QPushButton("Εξοδος  ", this);
    exit_->setObjectName("Command1_0");
    // Leaving only hides the dialog, so the object and its last result remain for the next
    // showing.
    connect(exit_, &QPushButton::clicked, this, &QDialog::hide);
    auto* v = new QVBoxLayout(this);
    v->addWidget(frame);
    v->addWidget(exit_);
    CentreFormWhenShown(this);
    SetUpControls(this);
    // Has to come after the loop above, since it reads the box pointers.
    enterMovesOn(this, boxes_);
}

void VatRemovalDialog::refresh()
{
    auto b = VatRemovalFromLine(readout_(), lastWithoutVat_);
    for (int i = 0; i < removalBox::Count; ++i)
        boxes_[size_t(i)]->setText(qs(b[size_t(i)]));
    // Focus moves only once the boxes are filled: if this takes it from the value box, the
    // recalculation in eventFilter reads the new texts.
    exit_->setFocus();
}

bool VatRemovalDialog::event(QEvent* e)
{
    // Coming back from another window reloads the line, which replaces a value typed here.
    if (e->type() == QEvent::WindowActivate)
        refresh();
    return QDialog::event(e);
}

bool VatRemovalDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto* b = qobject_cast<QLineEdit*>(watched))
            SelectOnEntry(b);
    // The busy check keeps a focus change during the recalculation from starting a second one.
    if (e->type() == QEvent::FocusOut && watched == boxes_[removalBox::Value] && !hourglass_.busy()) {
        const HourglassScope busy(hourglass_, Hourglass::Pointer::Unchanged);
        std::array<std::string, removalBox::Count> b;
        // All boxes are read, not just the value, because the calculation needs the rate and every
        // text is written back afterwards.
        for (int i = 0; i < removalBox::Count; ++i)
            b[size_t(i)] = boxes_[size_t(i)]->text().toStdString();
        if (regional::isNumeric(b[removalBox::Value]))
            ComputeVatRemoval(b, lastWithoutVat_);
        else
            b[removalBox::WithoutVat] = "0";
        for (int i = 0; i < removalBox::Count; ++i)
            boxes_[size_t(i)]->setText(qs(b[size_t(i)]));
    }
    // The event is passed on in every case, so the box still does its own focus handling.
    return QDialog::eventFilter(watched, e);
}

// Every box here is read-only, so no event filter is needed and activation is the only trigger for
// new figures.
LineValueDialog::LineValueDialog(ItemLineReadout readout, QWidget* parent)
        : QDialog(parent), readout_(std::move(readout))
{
    setObjectName("AjiaTimologioy");
    toolWindow(this);
    setWindowTitle("Αξια Τιμολογίου");
    auto* frame = new QGroupBox("Αξία γραμμής τιμολογίου", this);
    auto* grid = new QGridLayout(frame);
    const char* captions[] = {"Τεμάχια", "Αξία / τεμάχιο στο τιμολόγιο", "Αξία έκπτωσης", "ΦΠΑ",
                              "Σύνολο γραμμής χωρίς ΦΠΑ"};
    for (int i = 0; i < lineBox::Count; ++i) {
        boxes_[size_t(i)] = readOnlyBox(this, i, grid, captions[i], i);
    }
    auto* exit = new QPushButton("Εξοδος  ", this);
    exit->setObjectName("Command1_0");
    connect(exit, &QPushButton::clicked, this, &QDialog::hide);
    auto* v = new QVBoxLayout(this);
    v->addWidget(frame);
    v->addWidget(exit);
    CentreFormWhenShown(this);
    SetUpControls(this);
    enterMovesOn(this, boxes_);
}

void LineValueDialog::refresh()
{
    // Computed afresh from the line each time; nothing is kept between showings.
    const auto b = LineValueFromLine(readout_());
    for (int i = 0; i < lineBox::Count; ++i)
        boxes_[size_t(i)]->setText(qs(b[size_t(i)]));
}

bool LineValueDialog::event(QEvent* e)
{
    // Refreshes first, then lets QDialog handle the activation as usual.
    if (e->type() == QEvent::WindowActivate)
        refresh();
    return QDialog::event(e);
}

} // namespace kiostra::items
