/*
 * Shows three small modal question windows and hands their answers back as plain numbers.
 * DialogPrompts builds a prompt on the stack, runs its exec() and reads the answer from the
 * widgets afterwards, while they still exist. Two of the prompts just hide themselves, so the
 * result code of their exec() says nothing; the days prompt accepts instead, because its answer
 * depends on that code. The number boxes share one set of helpers: digitsBox builds them,
 * digitsBoxEvent tends them through each window's event filter, and wholeNumber reads them.
 */
#include "salesreports/SalesReportPrompts.h"

#include "common/Procs.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/IniFile.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace kiostra::salesreports {

namespace {

// CustomizeWindowHint turns off the default title bar buttons, so the title hint alone leaves a
// caption without a close box. DaysBackPrompt has flags of its own because it does want one.
constexpr Qt::WindowFlags kNoControlBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The square button without a caption that closes a prompt.
QPushButton* closeButton(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("Command1_0"));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DialogOkButton));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 40);
    b->setToolTip(QStringLiteral("OK"));
    // The button shows an icon and no text, so this name is what a screen reader has to announce.
    b->setAccessibleName(QStringLiteral("OK"));
    return b;
}

QFont boxFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    return f;
}

// The length limit also bounds the value: the callers' 4 and 2 digits give at most 9999 and 99,
// far inside an int.
QLineEdit* digitsBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignRight);
    box->setMaxLength(maxLength);
    box->setFont(boxFont());
    box->setText(QStringLiteral("0"));
    SetDigitsOnly(box);
    return box;
}

// Focus in selects the whole text; focus out leaves "0" in an empty box.
bool digitsBoxEvent(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return false;
    if (event->type() == QEvent::FocusIn)
        SelectOnEntry(box);
    else if (event->type() == QEvent::FocusOut && box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    // False lets the event travel on to the box, which still needs its own focus handling for the
    // caret and repainting.
    return false;
}

// Text that toInt cannot read, an empty box included, counts as 0 and raises no error. Leading
// zeros are harmless: "0012" gives 12.
int wholeNumber(const QLineEdit* box)
{
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// --- Ervthsh2 -------------------------------------------------------------------------------

ContentChoicePrompt::ContentChoicePrompt(QWidget* parent) : QDialog(parent, kNoControlBox)
{
    setObjectName(QStringLiteral("Ervthsh2"));
    setWindowTitle(QString::fromStdString(iniCaption("Epiloges", "Caption", "Επιλογές")));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Περιεχόμενο της εκτύπωσης"), this);
    frame->setObjectName(QStringLiteral("Frame1_0"));
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    auto* column = new QVBoxLayout;
    // The position in this array is the answer itself, so the captions must keep the order of the
    // contentOption values.
    const char* captions[contentOption::Count] = {"Μόνο είδη", "Μόνο έντυπα", "Και είδη και έντυπα"};
    for (int i = 0; i < contentOption::Count; ++i) {
        options_[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        options_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        column->addWidget(options_[i]);
        // clicked is not emitted by setChecked, so choice_ changes only when an option is really
        // clicked; clicking the third one stores 2.
        connect(options_[i], &QRadioButton::clicked, this, [this, i] { choice_ = i; });
    }
    // The option ticked at the start must be the one choice_ starts with, index 0, or an untouched
    // prompt would answer something other than it shows.
    options_[contentOption::ItemsOnly]->setChecked(true);
    row->addLayout(column);
    button_ = closeButton(frame);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // Hiding a dialog ends its exec() loop. It does not pass through reject(), which this class
    // empties so that Escape cannot close the window.
    connect(button_, &QPushButton::clicked, this, [this] { hide(); });
    new WindowKeys(this, WindowKeys::Seen::BeforeControls); // Enter moves on
    SetUpControls(this);
    CentreFormWhenShown(this);
    adjustSize();
    // The size is frozen last, once adjustSize() has fitted the window to its finished layout.
    setFixedSize(size());
}

// --- Ervthsh --------------------------------------------------------------------------------

QuantityRangePrompt::QuantityRangePrompt(QWidget* parent) : QDialog(parent, kNoControlBox)
{
    setObjectName(QStringLiteral("Ervthsh"));
    setWindowTitle(
        QString::fromStdString(iniCaption("OristeThPosothtaTvnEidvn", "Caption", "Ορίστε τη ποσότητα των ειδών")));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1_0"));
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSize(9);
    auto* from = new QLabel(QStringLiteral("Είδη με  ποσότητα από: "), frame);
    from->setObjectName(QStringLiteral("Label1_0"));
    from->setFont(labelFont);
    auto* to = new QLabel(QStringLiteral("έως "), frame);
    to->setObjectName(QStringLiteral("Label1_1"));
    to->setFont(labelFont);
    // Qt's default tab order follows creation: From, To, then the button made below.
    boxes_[rangeBox::From] = digitsBox(frame, "Text1_0", 4);
    boxes_[rangeBox::To] = digitsBox(frame, "Text1_1", 4);
    for (QLineEdit* b : boxes_) {
        // Room for five digits although four can be typed, so a full box does not scroll.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        // Without this the boxes' focus events would never reach eventFilter below.
        b->installEventFilter(this);
    }
    button_ = closeButton(frame);
    row->addWidget(from);
    row->addWidget(boxes_[rangeBox::From]);
    row->addWidget(to);
    row->addWidget(boxes_[rangeBox::To]);
    row->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { hide(); });
    new WindowKeys(this, WindowKeys::Seen::BeforeControls); // Enter moves on
    SetUpControls(this);
    CentreFormWhenShown(this);
    adjustSize();
    setFixedSize(size());
}

// The bounds come back as typed, unsorted: 5 and 2 give {5, 2}.
std::pair<int, int> QuantityRangePrompt::range() const
{
    return {wholeNumber(boxes_[rangeBox::From]), wholeNumber(boxes_[rangeBox::To])};
}

bool QuantityRangePrompt::eventFilter(QObject* watched, QEvent* event)
{
    return digitsBoxEvent(watched, event);
}

// --- HmeresPisv -----------------------------------------------------------------------------

DaysBackPrompt::DaysBackPrompt(QWidget* parent)
        : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("HmeresPisv"));
    setWindowTitle(QStringLiteral("Ημέρες πίσω "));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Πόσες ημέρες πριν;"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    box_ = digitsBox(frame, "Text1_0", 2);
    box_->setFixedWidth(box_->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    box_->installEventFilter(this);
    button_ = new QPushButton(QStringLiteral("Ok"), frame);
    button_->setObjectName(QStringLiteral("Command1"));
    row->addWidget(box_);
    row->addWidget(button_);
    // accept() sets the result code that days() tests; a plain hide() would make each answer 0.
    connect(button_, &QPushButton::clicked, this, [this] { accept(); });
    // Enter moves on; Escape is no answer (only the button and the close box end the prompt).
    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    keys->ignoreEscape();
    SetUpControls(this);
    CentreFormWhenShown(this);
    adjustSize();
    setFixedSize(size());
}

// exec() resets the result code when it starts, so only the button makes the typed number count:
// 30 typed and the close box used still gives 0.
int DaysBackPrompt::days() const
{
    return result() == QDialog::Accepted ? wholeNumber(box_) : 0;
}

bool DaysBackPrompt::eventFilter(QObject* watched, QEvent* event)
{
    return digitsBoxEvent(watched, event);
}

// --- Asking ---------------------------------------------------------------------------------

int DialogPrompts::contentChoice()
{
    ContentChoicePrompt prompt(parent_);
    prompt.exec();
    return prompt.choice();
}

std::pair<int, int> DialogPrompts::quantityRange()
{
    QuantityRangePrompt prompt(parent_);
    prompt.box(rangeBox::From)->setText(QStringLiteral("0"));
    // The prompt opens with 0 and 1, so pressing the button straight away answers {0, 1}.
    prompt.box(rangeBox::To)->setText(QStringLiteral("1"));
    prompt.exec();
    return prompt.range();
}

int DialogPrompts::daysBack()
{
    DaysBackPrompt prompt(parent_);
    prompt.exec();
    return prompt.days();
}

} // namespace kiostra::salesreports
