#include "sales/SalesWindow.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "fiscal/ReceiptHandOver.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "platform/ProcessHook.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "sales/DocumentSearch.h"
#include "sales/DrawerWindow.h"
#include "sales/ItemFinder.h"
#include "sales/PaymentDialog.h"
#include "widgets/KeptKeys.h"
#include "widgets/RegisterTalk.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDebug>
#include <QScopeGuard>

#include <algorithm>
#include <utility>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kiostra::sales {

namespace {

std::function<void(bool)>& timerPause()
{
    static ProcessHook<std::function<void(bool)>> pause;
    return *pause;
}

// Lines of the sales grid that show at once, at least.
constexpr int kVisibleLines = 12;
constexpr int kHeadRowSpacing = 3; // between the rows of the two head frames

struct ColumnLayout {
    const char* header;
    int widthTwips;
    const char* format;
};
// Widths in twips (15 a pixel); formats apply to cells that hold numbers. The issue column gives
// the value columns the room their two-line headings need, so that the grid fits 1024 pixels.
constexpr std::array<ColumnLayout, kColumns> kLayout{{
    {"A/A", 450, ""},
    {"Κωδικός", 1835, ""},
    {"Περιγραφή  ", 2955, ""},
    {" Τεύχος ", 1150, ""},
    {"Μ.Μ.", 690, ""},
    {"Ποσ.", 585, ""},
    {"ΦΠA %", 585, ""}, // the rate as the line holds it: "4,5", "0"
    {"Τιμή μονάδας χωρίς ΦΠΑ", 1200, "###,##0.000"},
    {"Αξια πριν την έκπτωση", 645, "###,##0.000"},
    {"Εκτ %", 570, "#0"},
    {"Αξία έκτπωσης ", 675, "###,##0.000"},
    {"Αξία μετά την εκπτωση", 795, "###,##0.000"},
    {"Αξία ΦΠΑ", 875, "###,##0.000"},
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"", 0, ""},
    {"Τιμή", 1005, "###,###,###,##0.00"},
}};

// Shows numeric cells in their column's format; the cell keeps its own text.
class FormatDelegate : public QStyledItemDelegate {
public:
    FormatDelegate(std::vector<std::string> formats, std::function<int(int)> maxLength, QObject* parent)
            : QStyledItemDelegate(parent), formats_(std::move(formats)), maxLength_(std::move(maxLength))
    {}
    // Called when the editor commits the text the cell already holds: the model then reports
    // no change, but the cashier confirmed the cell all the same.
    std::function<void(int row, int column)> committedUnchanged;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const size_t c = size_t(index.column());
        if (c < formats_.size() && !formats_[c].empty()) {
            if (const auto v = regional::parseNumber(str(option->text)))
                option->text = qs(regional::format(*v, formats_[c]));
        }
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (maxLength_)
                e->setMaxLength(maxLength_(index.column()));
            SetUpperCase(e);
        }
        return w;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QVariant before = index.data(Qt::EditRole);
        QStyledItemDelegate::setModelData(editor, model, index);
        if (committedUnchanged && index.data(Qt::EditRole) == before)
            committedUnchanged(index.row(), index.column());
    }
    // With it set, Enter in a cell's editor commits the cell and closes the editor at once, then
    // runs it. The standard delegate commits after the pending events: a scanner's next code,
    // already waiting behind this Enter, would be typed into the same editor.
    std::function<void()> enterCommitted;
    // Another window took the keyboard from the open editor.
    std::function<void(QLineEdit* editor)> cutOff;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn)) {
            // The keyboard going to another window (a message, a finder, another till's or
            // program's window) is no key: what the cell holds is no code the cashier ended, and
            // is dropped whole, never committed. Its coming back selects nothing: the keys go on.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                if (event->type() == QEvent::FocusOut && cutOff && editor->window()->isVisible())
                    cutOff(editor);
                return false; // the editor's own handling, without the delegate's commit
            }
        }
        if (enterCommitted && editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor->hasAcceptableInput()) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                enterCommitted();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::vector<std::string> formats_;
    std::function<int(int)> maxLength_;
};

} // namespace

void setMainTimerPause(std::function<void(bool enabled)> pause)
{
    timerPause() = std::move(pause);
}

// ---- Grid widget -------------------------------------------------------------------------

bool SalesGridWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != NoEditTriggers && canEdit && !canEdit(index.row(), index.column()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

void SalesGridWidget::keyPressEvent(QKeyEvent* event)
{
    if (keyHook && keyHook(event))
        return;
    QTableWidget::keyPressEvent(event);
}

void SalesGridWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && rightButton) {
        rightButton(true);
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void SalesGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && rightButton) {
        rightButton(false);
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

// ---- Window ------------------------------------------------------------------------------

SalesWindow::SalesWindow(WindowContext& context, Messages& messages, QWidget* parent)
        : QWidget(parent, Qt::Window), messages_(this, messages), context_(context)
{
    setObjectName("Timologhsh");
    paymentPrompt = [this](const std::string& total) { return RunPaymentPrompt(total, messages_, this); };
    build();
}

SalesWindow::~SalesWindow()
{
    alive_.reset();
    grid_->blockSignals(true);
    qApp->removeEventFilter(this);
    if (link_) {
        link_->setDtr(false);
        link_->close();
    }
}

void SalesWindow::build()
{
    setWindowTitle(qs(storesettings::windowCaption("Timologhsh", "Caption", "Εκδοση δελτίων")));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

    for (int i = 0; i < box::Count; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString("Text1_%1").arg(i));
        boxes_[size_t(i)] = e;
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (!session_)
                return;
            session_->boxes[size_t(i)] = str(t);
            if (i == box::Number)
                session_->numberTyped();
        });
    }
    box(box::Series)->setMaxLength(6);
    box(box::Number)->setMaxLength(15);
    box(box::Date)->setMaxLength(10);
    box(box::Time)->setMaxLength(5);
    for (int i : {box::Dispatch, box::Destination, box::Purpose, box::ReceiptName})
        box(i)->setMaxLength(20);
    for (int i : {box::Series, box::Number, box::Time, box::CustomerCode, box::GrandTotal})
        box(i)->setAlignment(Qt::AlignRight);
    for (int i = box::CustomerCode; i <= box::TaxOffice; ++i)
        box(i)->setReadOnly(true);
    box(box::GrandTotal)->setReadOnly(true);
    box(box::GrandTotal)->setStyleSheet("color: red");
    box(box::Drachma)->hide();
    box(box::StockReadout)->hide();
    for (int i = 0; i <= box::ReceiptName; ++i)
        SetUpperCase(box(i));
    SetDigitsOnly(box(box::Number));
    SetDigitsOnly(box(box::Series));
    box(box::Series)->setToolTip("Η σειρά και ο αριθμός μπαίνουν αυτόματα για αλλαγή πηγαίνετε στα παραστατικά");
    box(box::Number)->setToolTip(box(box::Series)->toolTip());
    box(box::Date)->setToolTip("Ημερομηνία έκδοσης του παραστατικού");
    box(box::Time)->setToolTip("Η ώρα έκδοσης");

    // Head.
    auto* head = new QGroupBox("Στοιχεία πελάτη", this);
    head->setObjectName("Frame1_1");
    auto* hl = new QGridLayout(head);
    types_ = new QComboBox(head);
    types_->setObjectName("Combo1_0");
    types_->setToolTip("Το είδος του παραστατικού που θα εκδοθεί");
    customers_ = new QComboBox(head);
    customers_->setObjectName("Combo1_1");
    customers_->setToolTip("Επωνυμία πελάτη");
    noPrint_ = new QCheckBox("Προσωρινή διακοπή εκτυπώσεων", head);
    noPrint_->setObjectName("SSCheck1_0");
    noPrint_->setToolTip("Av τσεκαριστεί το παραστατικό καταχωρείτε χωρίς να εκτυπωθεί");
    int r = 0;
    auto labelled = [&](QGridLayout* l, const char* label, QWidget* w, int row, int column) {
        auto* caption = new QLabel(label, w->parentWidget());
        caption->setBuddy(w); // its access key moves to the box
        l->addWidget(caption, row, column);
        l->addWidget(w, row, column + 1);
    };
    // Rows closer than the style's spacing: the window's frame then fits a 768-line screen with
    // a task bar under a window manager.
    hl->setVerticalSpacing(kHeadRowSpacing);
    labelled(hl, "&1.Παραστατικό", types_, r, 0);
    labelled(hl, "Σειρά ", box(box::Series), r, 2);
    labelled(hl, "Αριθμός ", box(box::Number), r, 4);
    ++r;
    labelled(hl, "&2. Ημερομηνία ", box(box::Date), r, 0);
    labelled(hl, "Ωρα", box(box::Time), r, 2);
    hl->addWidget(noPrint_, r, 4, 1, 2);
    ++r;
    labelled(hl, "&3.Κωδικός", box(box::CustomerCode), r, 0);
    labelled(hl, "&5. Επωνυμία", customers_, r, 2);
    ++r;
    const char* details[] = {"Επάγγελμα", "Διεύθυνση", "Πόλη", "Τ.Κ. ", "ΑΦΜ", "ΔΟΥ"};
    for (int i = 0; i < 6; ++i)
        labelled(hl, details[i], box(box::Profession + i), r + i / 3, (i % 3) * 2);
    top->addWidget(head);

    // Movement data.
    auto* move = new QGroupBox("Στοιχεία", this);
    move->setObjectName("Frame1_2");
    auto* ml = new QGridLayout(move);
    ml->setVerticalSpacing(kHeadRowSpacing);
    labelled(ml, "&6.Τόπος αποστολής", box(box::Dispatch), 0, 0);
    labelled(ml, "Τόπος προορισμού", box(box::Destination), 0, 2);
    labelled(ml, "Σκοπός διακίνησης", box(box::Purpose), 0, 4);
    labelled(ml, "&7.Επωνυμία απόδειξης", box(box::ReceiptName), 1, 0);
    box(box::Dispatch)->setToolTip("Απο πού φεύγουν τα είδη");
    box(box::Destination)->setToolTip("Πού πηγαίνουν τα είδη");
    box(box::Purpose)->setToolTip("Ο λόγος της διακήνησης");
    box(box::ReceiptName)->setToolTip("Ποίος τα αγόρασε τα είδη");
    noVatZero_ = new QCheckBox("Να μη τυπώνονται είδη ΦΠΑ 0 στη ταμειακή μηχανή", move);
    noVatZero_->setObjectName("Check1_0");
    noVatZero_->setTristate(false);
    ml->addWidget(noVatZero_, 1, 2, 1, 2);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel("Ισοτιμία  EURO. 1 EURO = ", move));
    rate_ = new QLabel("340,75", move);
    rate_->setObjectName("Label1_22");
    rateRow->addWidget(rate_);
    rateRow->addWidget(new QLabel("δραχμές", move));
    ml->addLayout(rateRow, 1, 4, 1, 2);
    top->addWidget(move);

    // Grids.
    grid_ = new SalesGridWidget(kInitialRows, kColumns, this);
    grid_->setObjectName("Grid1_0");
    grid_->setWordWrap(true);
    // Arial, as the grid was drawn for: its 18 columns and their headings then fit a 1024-pixel screen.
    QFont gf("Arial", 10);
    grid_->setFont(gf);
    grid_->horizontalHeader()->setFont(QFont("Arial", 8));
    std::vector<std::string> formats;
    QStringList headers;
    for (size_t c = 0; c < kColumns; ++c) {
        headers << kLayout[c].header;
        formats.emplace_back(kLayout[c].format);
        grid_->setColumnWidth(int(c), kLayout[c].widthTwips / 15);
        if (c >= 13 && c <= 16)
            grid_->setColumnHidden(int(c), true);
    }
    grid_->setHorizontalHeaderLabels(headers);
    // The header row twice as high, its headings wrapped onto its two lines; the lines as high as
    // the grid's font needs, so that a dozen of them show.
    QHeaderView* heading = grid_->horizontalHeader();
    const int twoLines =
        heading->fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, "A\nA").height();
    const int headerMargin = 2 * heading->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, heading) + 2;
    heading->setFixedHeight(std::max(2 * heading->sizeHint().height(), twoLines + headerMargin));
    heading->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(gf).height() + 4);
    grid_->verticalHeader()->hide();
    grid_->setRowHidden(0, true); // the header row's place: the heading shows it
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fitHeadings();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    auto* cells = new FormatDelegate(
        formats, [](int c) { return SalesSession::editorMaxLength(c); }, grid_);
    // An editor still open when the window goes commits as it closes: by then nothing is looked up.
    // After Enter the cashier types on in the grid's current cell, also when a finder the edit
    // opened took the focus meanwhile: the keys typed as it closed wait for that cell.
    cells->enterCommitted = [this] {
        showEditedSession();
        focusCurrentCell();
    };
    // A code cut by another window is dropped whole, and heard; a message of the program says so
    // instead. The keyboard comes back to the empty cell, where the rescan goes.
    cells->cutOff = [this](QLineEdit*) {
        if (dropCellTyping())
            Beep();
    };
    DropsTypedCodeForMessages(this, [this] { return dropCellTyping(); });
    cells->committedUnchanged = [this, alive = std::weak_ptr<bool>(alive_)](int row, int column) {
        if (!alive.expired() && session_ && session_->unchangedEntryCounts(row, column))
            gridEdited(grid_->item(row, column));
    };
    grid_->setItemDelegate(cells);
    grid_->canEdit = [this](int row, int column) {
        return session_ && EventsLive && row >= 1 && session_->editAllowed(row, column);
    };
    grid_->keyHook = [this](QKeyEvent* e) { return gridKey(e); };
    grid_->rightButton = [this](bool pressed) {
        if (!session_)
            return;
        if (pressed) {
            guarded([this] {
                if (session_->stockReadout(grid_->currentRow())) {
                    box(box::StockReadout)->setText(qs(session_->boxes[box::StockReadout]));
                    box(box::StockReadout)->show();
                    readoutLabel_->show();
                }
            });
        } else {
            box(box::StockReadout)->hide();
            readoutLabel_->hide();
        }
    };
    connect(grid_, &QTableWidget::itemChanged, this, &SalesWindow::gridEdited);
    connect(grid_, &QTableWidget::currentCellChanged, this, &SalesWindow::currentCellMoved);
    top->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    summary_ = new QTableWidget(9, 4, this);
    summary_->setObjectName("Grid1_1");
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->horizontalHeader()->hide();
    summary_->verticalHeader()->hide();
    // Its nine rows (headings and the eight rates) all show: nothing scrolls.
    summary_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    summary_->verticalHeader()->setDefaultSectionSize(summary_->fontMetrics().height() + 2);
    summary_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    summary_->setFixedHeight(2 * summary_->frameWidth() + 9 * summary_->verticalHeader()->defaultSectionSize());
    summary_->setMinimumWidth(2 * summary_->frameWidth() +
                              4 * (summary_->fontMetrics().horizontalAdvance("999.999.999,000") + 8));
    summary_->setItemDelegate(
        new FormatDelegate({"", "###,###,##0.000", "###,###,##0.000", "###,###,##0.000"}, {}, summary_));
    bottom->addWidget(summary_, 1);

    auto* right = new QVBoxLayout;
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel("Σύνολο", this));
    totalRow->addWidget(box(box::GrandTotal));
    totalRow->addWidget(new QLabel("Euro", this));
    right->addLayout(totalRow);
    auto* hint = new QLabel("Πάτα  δεξιό κλίκ πάνω στο είδος για να δείς το υπόλοιπο ", this);
    hint->setObjectName("Label1_18");
    right->addWidget(hint);
    readoutLabel_ = new QLabel("Υπόλοιπο", this);
    readoutLabel_->setObjectName("Label1_24");
    readoutLabel_->hide();
    auto* readoutRow = new QHBoxLayout;
    readoutRow->addWidget(readoutLabel_);
    readoutRow->addWidget(box(box::StockReadout));
    right->addLayout(readoutRow);
    panel_ = new QLabel(this);
    panel_->setObjectName("Panel2");
    panel_->setToolTip("Διπλό κλικ για να δείτε τις ελλείψεις");
    right->addWidget(panel_);

    struct ButtonDef {
        const char* caption;
        const char* tip;
    };
    const ButtonDef defs[cmd::Count] = {
        {"&8.Χρήματα στο συρτάρι", "Πόσα χρήματα - EURO υπάρχουν στο συρτάρι"},
        {"&Aναζήτηση παλαιού παραστατικού", "Αναζήτηση δελτίων που έχουν ήδη εκδοθεί"},
        {"Νέο Δελτίο", "Καθαρίζει τη φόρμα "},
        {"F12 Eξοδος   ", "Εξοδος στη κεντρική φόρμα"},
        {kIssueCaption, "Εκτύπωση του δελτίου"},
        {"", "Ενεργοποιεί ή απενεργοποιεί την ολισθήσει της λεζάντας"},
    };
    auto* buttons = new QGridLayout;
    for (int i = 0; i < cmd::Count; ++i) {
        auto* b = new QPushButton(defs[i].caption, this);
        b->setObjectName(QString("Command1_%1").arg(i));
        b->setToolTip(defs[i].tip);
        buttons_[size_t(i)] = b;
        buttons->addWidget(b, i / 3, i % 3);
    }
    connect(buttons_[cmd::Drawer], &QPushButton::clicked, this, &SalesWindow::drawerAction);
    connect(buttons_[cmd::Search], &QPushButton::clicked, this, &SalesWindow::searchAction);
    connect(buttons_[cmd::NewDocument], &QPushButton::clicked, this, [this] {
        Action action(*this);
        if (action.entered())
            clearAction();
    });
    connect(buttons_[cmd::Exit], &QPushButton::clicked, this, [this] {
        Action action(*this);
        if (!action.entered())
            return;
        action.end();
        close();
    });
    connect(buttons_[cmd::Issue], &QPushButton::clicked, this, &SalesWindow::issueAction);
    connect(buttons_[cmd::Scrolling], &QPushButton::clicked, this, [this] {
        Action action(*this);
        if (action.entered())
            toggleScrolling();
    });
    right->addLayout(buttons);
    bottom->addLayout(right, 1);
    top->addLayout(bottom);

    // Tab and Enter go through the head in the order of its numbered captions and end in the
    // grid, where the cashier scans next; the boxes were made before the frames that hold them.
    // The VAT-0 option comes before the receipt name, so that its Enter leads to the grid too.
    const std::vector<QWidget*> order{types_,
                                      box(box::Series),
                                      box(box::Number),
                                      box(box::Date),
                                      box(box::Time),
                                      noPrint_,
                                      box(box::CustomerCode),
                                      customers_,
                                      box(box::Profession),
                                      box(box::Address),
                                      box(box::City),
                                      box(box::PostCode),
                                      box(box::TaxNumber),
                                      box(box::TaxOffice),
                                      box(box::Dispatch),
                                      box(box::Destination),
                                      box(box::Purpose),
                                      noVatZero_,
                                      box(box::ReceiptName),
                                      grid_,
                                      summary_};
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    QWidget::setTabOrder(summary_, buttons_[0]);
    for (size_t i = 1; i < buttons_.size(); ++i)
        QWidget::setTabOrder(buttons_[i - 1], buttons_[i]);

    connect(types_, &QComboBox::activated, this, [this](int index) {
        if (!EventsLive || !session_ || filling_)
            return;
        guarded([&] { session_->selectType(index < 0 ? std::nullopt : std::optional<size_t>(size_t(index))); });
        showSession();
    });
    connect(customers_, &QComboBox::activated, this, [this](int index) {
        if (!EventsLive || !session_ || filling_)
            return;
        guarded([&] { session_->selectCustomer(index < 0 ? std::nullopt : std::optional<size_t>(size_t(index))); });
        showSession();
    });
    connect(noPrint_, &QCheckBox::toggled, this, [this](bool on) {
        if (session_ && !filling_)
            session_->storeWithoutPrinting = on;
    });
    connect(noVatZero_, &QCheckBox::clicked, this, [this] {
        if (!EventsLive || !session_ || filling_)
            return;
        if (noVatZero_->checkState() == Qt::PartiallyChecked)
            noVatZero_->setCheckState(Qt::Checked);
        session_->skipVatZeroLines = noVatZero_->isChecked();
        storesettings::writeSkipZeroVatOnRegister(session_->skipVatZeroLines);
    });
}

bool SalesWindow::load()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    filling_ = true;
    noVatZero_->setChecked(storesettings::readSkipZeroVatOnRegister());
    filling_ = false;
    try {
        db_ = openCurrentStore(context_);
        session_ = std::make_unique<SalesSession>(*db_, context_, messages_);
        session_->loadLists();
    } catch (const std::exception& e) {
        messages_.show(workErrorText(e, currentStorePath(context_)), "Προσοχή", MsgIcon::Critical);
        return false;
    }
    session_->skipVatZeroLines = noVatZero_->isChecked();
    filling_ = true;
    for (const auto& t : session_->types())
        types_->addItem(qs(t.text), QVariant::fromValue<qlonglong>(t.id));
    for (const auto& c : session_->customers())
        customers_->addItem(qs(c.text), QVariant::fromValue<qlonglong>(c.id));
    filling_ = false;

    // The register probe: a register that does not answer means storing without printing.
    link_ = std::make_unique<RegisterLink>(port_, messages_, registerTiming);
    {
        const RegisterTalkScope talk(this); // the program's exit asked meanwhile waits for it
        if (startupProbe(*link_) == NoPrintBox::TickAndDisable) {
            session_->storeWithoutPrinting = true;
            session_->storeWithoutPrintingLocked = true;
        }
        link_->close();
    }
    session_->print = [this](const IssuedDocument& doc) { return handOverReceipt(*link_, doc).print; };

    // The finders write their choice through the window, which then shows the line. The
    // description finder searches while EventsLive is on, so it is on while a finder shows,
    // also when the grid's edit switched it off.
    finders_ = std::make_unique<ItemFinders>(*db_, messages_, this);
    InstallItemFinders(*session_, *finders_, [this](const FinderChoice& c) {
        ApplyFinderChoice(session_->grid, c);
        showGrid();
    });
    session_->finder = [run = std::move(session_->finder)](FinderKind kind, int row) {
        const LiveEvents live;
        run(kind, row);
    };

    session_->reset();
    showSession();
    focusCurrentCell();

    itemsFile_.open(env::programDir() / "tim_eidh.txt", std::ios::out | std::ios::trunc);
    qApp->installEventFilter(this);
    // The window sees every key before its controls do. While an action runs the keys reach
    // the controls; while the window is switched off for an issue they are kept for the next
    // receipt before they get here (issueAction).
    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    const auto actionKey = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            if (hourglass_.busy() || !EventsLive || !isEnabled() || !buttons_[cmd::Issue]->isEnabled())
                return;
            action();
        };
    };
    keys->onF10 = actionKey([this] {
        if (!endCellEdit())
            return;
        // An F10 typed while the receipt before printed was pressed for that receipt: on an empty
        // form it opens no payment for nothing, which would take the next scan as the money given.
        if (DeliveringKeptKey() && session_->grid.lineRows().empty()) {
            Beep();
            return;
        }
        issueAction();
    });
    keys->onF12 = actionKey([this] { close(); });
    // Enter moves to the next control, except while a grid has the focus.
    keys->leaveEnterTo(grid_);
    keys->leaveEnterTo(summary_);
    return true;
}

void SalesWindow::showGrid()
{
    const SalesGrid& g = session_->grid;
    const bool was = filling_;
    filling_ = true;
    grid_->blockSignals(true);
    if (grid_->rowCount() != g.rowCount())
        grid_->setRowCount(g.rowCount());
    for (int r = 1; r < g.rowCount(); ++r)
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* it = grid_->item(r, c);
            const QString t = qs(g.cell(r, c));
            if (!it) {
                it = new QTableWidgetItem(t);
                if (c <= 12)
                    it->setTextAlignment(Qt::AlignCenter);
                grid_->setItem(r, c, it);
            } else if (it->text() != t) {
                it->setText(t);
            }
        }
    grid_->setCurrentCell(session_->currentRow, session_->currentColumn);
    grid_->blockSignals(false);
    filling_ = was;

    const char* rateLabels[8] = {"0%", "4%", "8%", "18%", "36%", "4,5%", "9%", "19%"};
    const char* heads[4] = {"% ΦΠΑ", "Καθαρή αξία", "ΦΠΑ", "Σύνολο"};
    for (int c = 0; c < 4; ++c)
        summary_->setItem(0, c, new QTableWidgetItem(heads[c]));
    for (int k = 0; k < 8; ++k) {
        summary_->setItem(k + 1, 0, new QTableWidgetItem(rateLabels[k]));
        for (int c = 0; c < 3; ++c)
            summary_->setItem(k + 1, c + 1, new QTableWidgetItem(qs(session_->totals.rowTexts[size_t(k)][size_t(c)])));
    }
}

void SalesWindow::showHeadings()
{
    // A loaded document is shown with headings of its own until the next clear.
    const bool change = session_->documentToChange() != 0;
    if (change == changeHeadings_)
        return;
    changeHeadings_ = change;
    if (change) {
        ApplyChangeGridHeadings(grid_);
        fitHeadings();
        return;
    }
    for (int c = 0; c < kColumns; ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(kLayout[size_t(c)].header));
        if (c < 13 || c > 16)
            grid_->setColumnWidth(c, kLayout[size_t(c)].widthTwips / 15);
    }
    fitHeadings();
}

void SalesWindow::fitHeadings()
{
    QHeaderView* heading = grid_->horizontalHeader();
    const QFontMetrics fm(heading->font());
    const int margin = 2 * heading->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, heading) + 2;
    const int twoLines = fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, "A\nA").height();
    std::array<int, kColumns> needs{};
    for (int c = 0; c < kColumns; ++c) {
        if (grid_->isColumnHidden(c) || !grid_->horizontalHeaderItem(c))
            continue;
        const QString text = grid_->horizontalHeaderItem(c)->text().trimmed();
        // The narrowest width at which the heading wraps onto the lines of the header row.
        int width = 0;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            width = std::max(width, fm.horizontalAdvance(word));
        while (fm.boundingRect(QRect(0, 0, width, 1000), Qt::AlignCenter | Qt::TextWordWrap, text).height() > twoLines)
            width += 2;
        needs[size_t(c)] = width + margin;
        grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), needs[size_t(c)]));
    }
    // Every column shows without scrolling sideways, and a dozen lines below the header.
    int width = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < kColumns; ++c)
        if (!grid_->isColumnHidden(c))
            width += grid_->columnWidth(c);
    if (gridWidth_ == 0) {
        gridWidth_ = width;
        issueWidth_ = grid_->columnWidth(col::Issue);
    }
    // The headings of a loaded document ask for wider columns: what they would add comes out of
    // the issue column, down to its width for a new document, then out of the description.
    int excess = width - gridWidth_;
    for (const auto& [c, narrowest] :
         {std::pair{col::Issue, issueWidth_}, std::pair{col::Description, needs[col::Description]}}) {
        const int take = std::min(excess, grid_->columnWidth(c) - narrowest);
        if (take > 0) {
            grid_->setColumnWidth(c, grid_->columnWidth(c) - take);
            excess -= take;
        }
    }
    grid_->setMinimumWidth(gridWidth_);
    grid_->setMinimumHeight(2 * grid_->frameWidth() + heading->height() +
                            kVisibleLines * grid_->verticalHeader()->defaultSectionSize());
}

QLineEdit* SalesWindow::cellEditor() const
{
    if (!grid_->editing())
        return nullptr;
    return qobject_cast<QLineEdit*>(grid_->indexWidget(grid_->currentIndex()));
}

bool SalesWindow::endCellEdit()
{
    QLineEdit* editor = cellEditor();
    if (!editor)
        return true;
    // As the cashier's Enter: the code is looked up and the line and totals follow. A window that
    // shows meanwhile (a code not found, no stock) is the cashier's to answer before anything goes on.
    const int shown = messages_.shownSoFar() + session_->findersOpened();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(editor, &enter);
    return !grid_->editing() && messages_.shownSoFar() + session_->findersOpened() == shown;
}

bool SalesWindow::dropCellTyping()
{
    QLineEdit* editor = cellEditor();
    if (!editor)
        return false;
    const QString held = editor->text();
    const bool typed = !held.isEmpty() && held != grid_->currentIndex().data(Qt::EditRole).toString();
    emit grid_->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // Taken back by the window once it has the keyboard again: the same cell, empty.
    grid_->setFocus(Qt::OtherFocusReason);
    return typed;
}

void SalesWindow::focusCurrentCell()
{
    if (!session_)
        return;
    // A cell still being typed goes on being typed: nothing of it is selected for a key to replace.
    if (QLineEdit* editor = cellEditor()) {
        editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    filling_ = true;
    grid_->setCurrentCell(session_->currentRow, session_->currentColumn);
    filling_ = false;
    grid_->setFocus(Qt::OtherFocusReason);
}

void SalesWindow::showSession()
{
    showHeadings();
    const bool was = filling_;
    filling_ = true;
    for (int i = 0; i < box::Count; ++i)
        if (i != box::StockReadout)
            box(i)->setText(qs(session_->boxes[size_t(i)]));
    types_->setCurrentIndex(session_->typeIndex() ? int(*session_->typeIndex()) : -1);
    types_->setEnabled(session_->typeListEnabled());
    customers_->setCurrentIndex(session_->customerIndex() ? int(*session_->customerIndex()) : -1);
    customers_->setEnabled(session_->customerListEnabled());
    noPrint_->setChecked(session_->storeWithoutPrinting);
    noPrint_->setEnabled(!session_->storeWithoutPrintingLocked);
    rate_->setText(qs(session_->euroRateLabel));
    buttons_[cmd::Issue]->setText(qs(session_->issueCaption));
    filling_ = was;
    showGrid();
}

void SalesWindow::gridEdited(QTableWidgetItem* item)
{
    if (filling_ || !session_ || !EventsLive || !item)
        return;
    {
        const QuietEvents quiet;
        guarded([&] { session_->cellEdited(item->row(), item->column(), str(item->text())); });
    }
    // An edit that the cell's editor commits is shown once the editor has closed: moving the
    // current cell under it while it is still committing would close it twice. Enter closes it
    // at once and shows the edit then, before the next key; other commits close it later.
    if (grid_->editing()) {
        editShowPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { showEditedSession(); }, Qt::QueuedConnection);
    } else {
        showSession();
    }
}

void SalesWindow::showEditedSession()
{
    if (!editShowPending_ || !session_)
        return;
    editShowPending_ = false;
    showSession();
}

void SalesWindow::currentCellMoved(int row, int column, int oldRow, int /*oldColumn*/)
{
    if (filling_ || !session_ || !EventsLive)
        return;
    const int allowed = session_->allowedRow(oldRow, row);
    session_->currentRow = allowed;
    session_->currentColumn = column;
    if (allowed != row) {
        filling_ = true;
        grid_->setCurrentCell(allowed, column);
        filling_ = false;
    }
}

bool SalesWindow::gridKey(QKeyEvent* e)
{
    if (!session_ || grid_->currentRow() < 1)
        return false;
    switch (e->key()) {
    case Qt::Key_Right:
        if (grid_->currentColumn() == col::Description)
            session_->rightArrowInDescription();
        return false;
    case Qt::Key_Delete: {
        const QuietEvents quiet;
        guarded([this] { session_->deleteLine(grid_->currentRow()); });
    }
        showSession();
        return true;
    case Qt::Key_F3:
        // The description finder; what it writes stays in the line without a lookup.
        if (session_->finder) {
            {
                const QuietEvents quiet;
                guarded([this] { session_->finder(FinderKind::ByDescription, grid_->currentRow()); });
            }
            showSession();
        }
        return true;
    default: return false;
    }
}

void SalesWindow::goToFirstEmptyRow()
{
    session_->currentRow = session_->firstEmptyRow();
    session_->currentColumn = col::Code;
    filling_ = true;
    grid_->setCurrentCell(session_->currentRow, col::Code);
    filling_ = false;
    grid_->setFocus();
}

void SalesWindow::setShortageText(const std::string& text)
{
    panel_->setText(qs(text));
}

void SalesWindow::toggleScrolling()
{
    scrolling_ = scrolling_ == 1 ? 0 : 1;
}

template <class Modal> void SalesWindow::withNormalPointer(Modal modal)
{
    // The hourglass belongs to this window; the modal window it opens takes the normal pointer.
    const NormalPointerScope normal;
    modal();
}

void SalesWindow::drawerAction()
{
    const Action action(*this);
    if (!action.entered())
        return;
    withNormalPointer([this] {
        guarded([this] {
            OpenDrawerWindow(session_->boxes[box::Date], context_, messages_, this, [this] { focusCurrentCell(); });
        });
    });
}

void SalesWindow::searchAction()
{
    const Action action(*this);
    if (!action.entered())
        return;
    withNormalPointer([this] {
        guarded([this] {
            OpenDocumentSearch(
                *db_, *session_, messages_, this, [this] { showSession(); }, [this] { goToFirstEmptyRow(); });
        });
    });
    showSession();
    goToFirstEmptyRow();
}

void SalesWindow::clearAction()
{
    guarded([this] { session_->reset(); });
    showSession();
    focusCurrentCell();
}

bool SalesWindow::guarded(const std::function<void()>& action)
{
    // A failing statement (another till holding the write lock, a damaged file) ends the
    // action, not the program: the cashier is told and the window stays usable.
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "sales window:" << e.what();
        messages_.show(std::string(text::ActionFailed) + "\r" + workErrorText(e, currentStorePath(context_)), "Προσοχή",
                       MsgIcon::Critical);
    }
    return false;
}

SalesWindow::Action::Action(SalesWindow& w)
        : w_(w), entered_(w.session_ && w.buttons_[cmd::Issue]->isEnabled() && w.hourglass_.enter())
{}

SalesWindow::Action::~Action()
{
    end();
}

void SalesWindow::Action::end()
{
    if (!entered_)
        return;
    entered_ = false;
    if (timerPause())
        timerPause()(true);
    w_.setEnabled(true);
    w_.hourglass_.leave();
    // The keys kept while the window was switched off go with the pending events, after the
    // focus is back: however the action ends, the cashier scans on into the grid's current cell.
    kept_.reset();
    TakeInputAgain([this] { w_.focusCurrentCell(); });
}

void SalesWindow::issueAction()
{
    // The receipt is what the grid shows once the cell being typed is ended, as Enter ends it:
    // the payment asks for the total that will be stored.
    if (session_ && !hourglass_.busy() && buttons_[cmd::Issue]->isEnabled() && !endCellEdit())
        return;
    Action action(*this);
    if (!action.entered())
        return;
    if (!session_->totalWithinCap())
        return;
    buttons_[cmd::Issue]->setEnabled(false);
    // However the issue ends, the grid and the issue button take input again.
    const auto usable = qScopeGuard([this] {
        grid_->setEnabled(true);
        issuing_ = false;
        buttons_[cmd::Issue]->setEnabled(true);
    });
    if (session_->issueCaption != kChangeCaption) {
        if (paymentPrompt) {
            const PaymentAnswer answer = paymentPrompt(session_->boxes[box::GrandTotal]);
            if (!answer.goOn)
                return;
            session_->paymentMode = answer.mode;
        }
    }
    issuing_ = true;
    // A close asked from the hand-over to the register on (the close box, the program's exit) waits
    // for the receipt: printed, or its failure told. Closing the link under the register would tell
    // a printed receipt failed. The issue's own checks and questions are no talk with the register.
    std::optional<RegisterTalkScope> talk;
    session_->registerTalk = [this, &talk](const std::function<void()>& handOver) {
        talk.emplace(this);
        handOver();
    };
    const auto talkEnds = qScopeGuard([this] { session_->registerTalk = nullptr; });
    // A scan typed while the register prints is the next receipt's: kept, and dropped only when
    // the issue leaves the document on the screen or shows a message.
    action.keepKeys();
    if (timerPause())
        timerPause()(false);
    setEnabled(false);
    grid_->setEnabled(false);
    const int scrolling = scrolling_;
    scrolling_ = 0;
    Outcome outcome = Outcome::Failed;
    guarded([this, &outcome] { outcome = session_->issue(); });
    if (outcome != Outcome::Done && outcome != Outcome::Declined)
        action.dropKeptKeys();
    scrolling_ = scrolling;
    grid_->setEnabled(true);
    session_->currentRow = 1;
    session_->currentColumn = 1;
    showSession();
    issuing_ = false;
    buttons_[cmd::Issue]->setEnabled(true);
    // The close asked meanwhile happens here, before the keys kept for the window would go.
    talk.reset();
}

void SalesWindow::dateLeft()
{
    QLineEdit* d = box(box::Date);
    if (!context_.rights.maySeeHiddenKeys) {
        messages_.show(text::NoDateRight, "Προσοχή", MsgIcon::Information);
        d->setText(qs(dateTag_));
    }
    if (const auto date = regional::parseDate(str(d->text())))
        d->setText(qs(regional::formatDate(*date)));
    session_->boxes[box::Date] = str(d->text());
}

void SalesWindow::timeLeft()
{
    QLineEdit* t = box(box::Time);
    if (const auto time = regional::parseTime(str(t->text())))
        t->setText(qs(regional::formatTime(*time)));
    session_->boxes[box::Time] = str(t->text());
}

bool SalesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (showShortages)
                showShortages();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (panel_->text() == "Δεν υπάρχουν ελλείψεις")
                panel_->clear();
        }
        return false;
    }
    // The window sees every key before its controls do.
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* k = static_cast<QKeyEvent*>(event);
        if (w && w->window() == this && k->key() == Qt::Key_F5) {
            if (hourglass_.busy() || !EventsLive)
                return false;
            if (isEnabled() && buttons_[cmd::Issue]->isEnabled())
                goToFirstEmptyRow();
            return true;
        }
    }
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (e && std::find(boxes_.begin(), boxes_.end(), e) == boxes_.end())
        e = nullptr;
    if (e && session_) {
        const int i = e->objectName().mid(6).toInt();
        const auto windowChange = [event] {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        };
        if (event->type() == QEvent::FocusIn) {
            // The keyboard coming back to the box it left with the window selects nothing.
            if (!(windowChange() && std::exchange(boxLeftWithWindow_, nullptr) == e))
                e->selectAll();
            if (i == box::Date)
                dateTag_ = str(e->text());
        } else if (event->type() == QEvent::FocusOut && !filling_) {
            boxLeftWithWindow_ = windowChange() ? e : nullptr;
            if (i == box::Date)
                dateLeft();
            else if (i == box::Time)
                timeLeft();
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            if ((i == box::Date || i == box::Time) && t.size() == 1 && t[0].isPrint() && !t[0].isDigit()) {
                e->insert(i == box::Date ? "-" : ":");
                session_->boxes[size_t(i)] = str(e->text());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SalesWindow::closeEvent(QCloseEvent* event)
{
    qApp->removeEventFilter(this);
    if (link_) {
        link_->setDtr(false);
        link_->close();
    }
    if (itemsFile_.is_open())
        itemsFile_.close();
    event->accept();
}

std::unique_ptr<SalesWindow> OpenSalesWindow(WindowContext& context, Messages& messages, QWidget* parent)
{
    auto w = std::make_unique<SalesWindow>(context, messages, parent);
    if (!w->load())
        return nullptr;
    w->show();
    return w;
}

} // namespace kiostra::sales
