/*
 * Builds and runs the window where a user chooses a sales report, its period and optional ticks
 * that narrow it. The constructor creates the controls and then fills them, and from there signals
 * drive the rest. Edits in the code and description boxes or changed category ticks restart a
 * short timer, whose expiry queries the store and refills the item list. Printing turns the chosen
 * row, the dates and the ticks into one input for the report catalogue and shows the result in a
 * preview window. The busy_ flag ties these paths together: loading, searching and printing hold
 * it, and the handlers that test it return at once.
 */
#include "salesreports/SalesReportCriteriaWindow.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "database/UserDatabase.h"
#include "platform/Environment.h"
#include "platform/IniFile.h"
#include "platform/Regional.h"
#include "salesreports/SalesReportData.h"
#include "salesreports/SalesReportPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kiostra::salesreports {

namespace {

// A fixed-width face matters here because the item entries are padded into columns with spaces; a
// proportional fallback would break the columns. The family list is tried in order, and the style
// hint guides the choice when none of the three is installed.
QFont courier(double points)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFamilies(
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    f.setPointSizeF(points);
    return f;
}

QListWidget* tickList(QWidget* parent, int index, double points)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("List1_%1").arg(index));
    l->setFont(courier(points));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

// Passing the list to the item's constructor appends it, so no separate insert is needed. The
// explicit unchecked state is what makes Qt draw a check box, since an item with no check state
// shows none. Setting flags and state emits itemChanged, which is why load() blocks the category
// list's signals around its calls.
void addTickEntry(QListWidget* list, const std::string& text)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// Returns the entries' full text in list order, not in the order they were ticked, so two results
// can be compared directly. Nothing ticked gives an empty vector.
std::vector<std::string> tickedEntries(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out.push_back(list->item(i)->text().toStdString());
    return out;
}

} // namespace

// The context and messages are kept as references, so both must outlive the window. The controls
// have to exist before load() writes to them. The prompts pointer starts at the window's own
// dialogs and may be replaced by a caller, who then keeps ownership of the replacement.
SalesReportCriteriaWindow::SalesReportCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent), context_(context), messages_(messages)
{
    setObjectName(QStringLiteral("FEktypvseis2"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    ownPrompts_ = std::make_unique<DialogPrompts>(this);
    prompts = ownPrompts_.get();
    buildControls();
    load();
}

// Defined here rather than in the header, where Database is only forward declared: destroying the
// unique_ptr to it needs the complete type.
SalesReportCriteriaWindow::~SalesReportCriteriaWindow() = default;

void SalesReportCriteriaWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* reportsFrame = new QGroupBox(QStringLiteral("&1. Διαθέσιμες εκτυπώσεις"), this);
    reportsFrame->setObjectName(QStringLiteral("Frame_reports"));
    auto* reportsLayout = new QVBoxLayout(reportsFrame);
    lists_[list::Reports] = new QListWidget(reportsFrame);
    lists_[list::Reports]->setObjectName(QStringLiteral("List1_0"));
    lists_[list::Reports]->setFont(courier(9.75));
    // Each row carries its report number as user data, so RequestSalesReport() finds the report by
    // number and does not depend on the title or the row's position.
    for (const ReportRow<SalesReportInput>& row : SalesReportCatalogue()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(row.title), lists_[list::Reports]);
        item->setData(Qt::UserRole, row.number);
    }
    SetListBoxExtent(lists_[list::Reports]);
    // The catalogue has the focus when the window opens: its first Up or Down chooses a report.
    ChooseWithKeys(lists_[list::Reports]);
    const QFontMetrics reportMetrics(lists_[list::Reports]->font());
    // Room for 44 characters of the fixed-width font, plus 30 pixels for what surrounds the text.
    lists_[list::Reports]->setMinimumWidth(reportMetrics.horizontalAdvance(QString(44, QLatin1Char('M'))) + 30);
    reportsLayout->addWidget(lists_[list::Reports]);
    top->addWidget(reportsFrame, 3);

    const char* frames[2] = {"&2. Κατηγορίες ειδών", "&3. Χειριστές"};
    // Categories is 1 and Operators is 2, so subtracting Categories gives caption indexes 0 and 1,
    // while the object names keep the list's own index.
    for (int i = list::Categories; i <= list::Operators; ++i) {
        auto* frame = new QGroupBox(QString::fromUtf8(frames[i - list::Categories]), this);
        frame->setObjectName(QStringLiteral("Frame_list%1").arg(i));
        auto* l = new QVBoxLayout(frame);
        lists_[i] = tickList(frame, i, 11.25);
        l->addWidget(lists_[i]);
        top->addWidget(frame, 2);
    }
    outer->addLayout(top, 3);

    auto* itemsHeader = new QLabel(QStringLiteral("Κωδικός        Τίτλος          Περιγραφή"), this);
    itemsHeader->setObjectName(QStringLiteral("Label_items"));
    itemsHeader->setFont(courier(11.25));
    outer->addWidget(itemsHeader);
    lists_[list::Items] = tickList(this, list::Items, 11.25);
    // Over the entries' columns: each word of the heading begins one character before its column.
    itemsHeader->setIndent(TickEntryTextIndent(lists_[list::Items]) +
                           QFontMetrics(itemsHeader->font()).horizontalAdvance(u' '));
    lists_[list::Items]->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lists_[list::Items]->setTextElideMode(Qt::ElideNone);
    outer->addWidget(lists_[list::Items], 2);

    auto* bottom = new QHBoxLayout;
    auto* searchFrame = new QGroupBox(QStringLiteral("Αναζήτηση "), this);
    searchFrame->setObjectName(QStringLiteral("Frame_search"));
    auto* searchGrid = new QGridLayout(searchFrame);
    const char* searchLabels[2] = {"&6. Κωδικό ή Barcode ", "&7 ή   περιγραφή"};
    const int lengths[box::Count] = {15, 25, 15, 25};
    // All the boxes are created before any frame takes one over, with the window as a temporary
    // parent. The length limit is set last so that it overrides whatever limit the date setup may
    // have applied.
    for (int i = 0; i < box::Count; ++i) {
        boxes_[i] = new QLineEdit(this);
        boxes_[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        if (i == box::From || i == box::To)
            MakeDateBox(boxes_[i], 128);
        else
            SelectOnFocus(boxes_[i]);
        // The date boxes keep the longer limits they always had.
        boxes_[i]->setMaxLength(lengths[i]);
    }
    boxes_[box::Code]->setAlignment(Qt::AlignRight);
    // The box index doubles as the grid row: code in row 0, description in row 1. The buddy link
    // lets the label's mnemonic move the focus into its box.
    for (int i = box::Code; i <= box::Description; ++i) {
        auto* label = new QLabel(QString::fromUtf8(searchLabels[i - box::Code]), searchFrame);
        label->setObjectName(QStringLiteral("Label_search%1").arg(i));
        label->setBuddy(boxes_[i]);
        searchGrid->addWidget(label, i, 0);
        boxes_[i]->setParent(searchFrame);
        searchGrid->addWidget(boxes_[i], i, 1);
    }
    bottom->addWidget(searchFrame, 3);

    auto* dateFrame = new QGroupBox(QStringLiteral("&8. Ημερομηνία "), this);
    dateFrame->setObjectName(QStringLiteral("Frame_dates"));
    auto* dateLayout = new QVBoxLayout(dateFrame);
    for (int i = box::From; i <= box::To; ++i) {
        boxes_[i]->setParent(dateFrame);
        dateLayout->addWidget(boxes_[i]);
    }
    bottom->addWidget(dateFrame, 1);

    auto* buttonColumn = new QVBoxLayout;
    const char* captions[button::Count] = {"F10 Εκτύπωση ", "F12 Εξοδος   "};
    for (int i = 0; i < button::Count; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        buttons_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        buttons_[i]->setMinimumHeight(36);
        buttonColumn->addWidget(buttons_[i]);
    }
    pressOnly_ = new QCheckBox(QStringLiteral("Μόνο έντυπα"), this);
    pressOnly_->setObjectName(QStringLiteral("Check1_0"));
    pressOnly_->hide();
    bottom->addLayout(buttonColumn, 1);
    outer->addLayout(bottom);

    // The timer repeats; searchTick() counts its timeouts and stops it.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1_0"));
    connect(timer_, &QTimer::timeout, this, [this] { searchTick(); });

    connect(buttons_[button::Print], &QPushButton::clicked, this, [this] { PrintClicked(); });
    connect(buttons_[button::Exit], &QPushButton::clicked, this, [this] { ExitClicked(); });
    // Text set while busy_ is on, as load() does, must not count as typing, or filling the window
    // could start a search.
    for (int i = box::Code; i <= box::Description; ++i)
        connect(boxes_[i], &QLineEdit::textChanged, this, [this, i] {
            if (!busy_)
                startSearchDelay(i);
        });
    connect(lists_[list::Categories], &QListWidget::itemChanged, this, [this] { categoryTicksChanged(); });
    // The date boxes turn letters into "-" of their own.
    SetUpperCase(boxes_[box::Code]);
    SetUpperCase(boxes_[box::Description]);
    for (QLineEdit* b : boxes_)
        b->installEventFilter(this);

    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    keys->onF10 = [this] { PrintClicked(); };
    keys->onF12 = [this] { hide(); };
    // Escape would hide the window as a dialog's cancel, and the menu's next copy starts afresh.
    keys->ignoreEscape();

    KeepSizeWhenShown(this);
    SetUpControls(this);
    CentreFormWhenShown(this);
    // 13935 x 10305 twips; the layout decides within a 1024 x 738 screen.
    resize(929, 687);
}

// Puts the window in its starting state: today in both date boxes, empty search boxes, no ticks
// and no items. The two database reads fail independently, so a missing user database still leaves
// the categories usable, and the reverse.
void SalesReportCriteriaWindow::load()
{
    const HourglassScope busy(busy_);
    setWindowTitle(QString::fromStdString(iniCaption("FEktypvseis2", "Caption", "Εκτυπώσεις πωλήσεων")));
    // Matches the freshly filled category list, in which nothing is ticked; categoryTicksChanged()
    // compares against this.
    searchCategories_.clear();
    timer_->stop();
    const QString today = QString::fromStdString(regional::formatDate(QDate::currentDate()));
    boxes_[box::From]->setText(today);
    boxes_[box::To]->setText(today);
    boxes_[box::Code]->clear();
    boxes_[box::Description]->clear();

    lists_[list::Operators]->clear();
    try {
        for (const std::string& name : operatorNames(env::programDir() / kUserDatabaseFile))
            addTickEntry(lists_[list::Operators], name);
    } catch (const std::exception& e) {
        // Without the user database the list stays empty; the window works on.
        qWarning() << "operators list:" << e.what();
    }
    lists_[list::Categories]->blockSignals(true);
    lists_[list::Categories]->clear();
    try {
        // The opened store is kept for later item searches. The names come back as a vector by
        // value, so the loop may outlive the temporary reader that fetched them.
        store_ = openCurrentStoreForReading(context_);
        for (const std::string& name : SalesReportData(*store_).categoryNames())
            addTickEntry(lists_[list::Categories], name);
    } catch (const std::exception& e) {
        // An empty store_ tells SearchSaleItems() to try opening it again, so a failure here does
        // not rule out searching later.
        store_.reset();
        qWarning() << "categories list:" << e.what();
    }
    lists_[list::Categories]->blockSignals(false);
    lists_[list::Items]->clear();
    pressOnly_->setChecked(false);
}

// An empty list means no restriction: the queries add no IN condition for it. The date boxes
// travel as typed text, beside the parsed dates that RequestSalesReport() puts in the input.
SalesCriteria SalesReportCriteriaWindow::criteria() const
{
    SalesCriteria c;
    c.categories = tickedEntries(lists_[list::Categories]);
    c.operators = tickedEntries(lists_[list::Operators]);
    c.items = tickedEntries(lists_[list::Items]);
    c.fromBox = boxes_[box::From]->text().toStdString();
    c.toBox = boxes_[box::To]->text().toStdString();
    return c;
}

// Calling this again during a wait resets both the count and the running interval, so a burst of
// typing ends in one search after the last change.
void SalesReportCriteriaWindow::startSearchDelay(int boxIndex)
{
    pendingSearchBox_ = boxIndex;
    searchTicks_ = 2;
    timer_->start(200);
}

void SalesReportCriteriaWindow::searchTick()
{
    // The count starts at 2 and goes to 1, 0 and then -1, so the third timeout gets through: 3 x
    // 200 ms = 600 ms.
    if (--searchTicks_ >= 0)
        return;
    timer_->stop();
    SearchSaleItems(pendingSearchBox_);
}

// Compares the trimmed ticks with the last set recorded, so an itemChanged signal that leaves the
// set alone does not restart the delay. The new set is recorded at once, before the search runs.
void SalesReportCriteriaWindow::categoryTicksChanged()
{
    if (busy_)
        return;
    std::vector<std::string> ticked;
    for (const std::string& c : tickedEntries(lists_[list::Categories]))
        ticked.push_back(QString::fromStdString(c).trimmed().toStdString());
    if (ticked == searchCategories_)
        return;
    searchCategories_ = std::move(ticked);
    // Either search box index would do, since the search reads both boxes; the index only has to
    // pass the check in SearchSaleItems().
    startSearchDelay(box::Code);
}

// Refills the item list from both search boxes and the recorded categories, whichever box
// triggered it. Ticks on the previous items are lost with the old entries.
void SalesReportCriteriaWindow::SearchSaleItems(int boxIndex)
{
    if (busy_)
        return;
    const HourglassScope busy(busy_);
    timer_->stop();
    if (boxIndex != box::Code && boxIndex != box::Description)
        return;
    try {
        if (!store_)
            store_ = openCurrentStoreForReading(context_);
        // The query finishes before the list is touched, so if it throws, the earlier entries and
        // their ticks remain.
        const auto rows = SalesReportData(*store_).searchItems(
            boxes_[box::Code]->text().toStdString(), boxes_[box::Description]->text().toStdString(), searchCategories_);
        QListWidget* items = lists_[list::Items];
        // Painting is held back while the rows are added, so a long result does not redraw the
        // list row by row. The catch block restores both settings if filling fails.
        items->setUpdatesEnabled(false);
        items->setEnabled(false);
        items->clear();
        for (const ItemSearchRow& row : rows)
            addTickEntry(items, itemListEntry(row.shown, row.code));
        items->setEnabled(true);
        items->setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        lists_[list::Items]->setEnabled(true);
        lists_[list::Items]->setUpdatesEnabled(true);
        showError(e);
    }
}

// The busy scope sits outside the try block, so it covers the event processing, the report window
// and an error message alike. A second print click delivered meanwhile is turned away by the first
// test.
void SalesReportCriteriaWindow::PrintClicked()
{
    if (busy_)
        return;
    const HourglassScope busy(busy_);
    QApplication::processEvents();
    try {
        // A list can have a current row that is not selected, for instance one that merely holds
        // the focus, so both are checked before a report counts as chosen.
        if (!lists_[list::Reports]->currentItem() || !lists_[list::Reports]->currentItem()->isSelected()) {
            messages_.show("Δεν έχετε επιλέξει την εκτύπωση", "Επιλογή εκτύπωσης", MsgIcon::Information);
            return;
        }
        RequestSalesReport();
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Refusing while busy keeps the window from being scheduled for deletion while a report window,
// which is its child and lives on the stack, is still open.
void SalesReportCriteriaWindow::ExitClicked()
{
    if (busy_)
        return;
    hide();
    deleteLater();
}

void SalesReportCriteriaWindow::RequestSalesReport()
{
    const auto to = regional::parseDate(boxes_[box::To]->text().toStdString());
    const auto from = regional::parseDate(boxes_[box::From]->text().toStdString());
    // Either date failing to parse ends the request before a report is built.
    if (!to || !from) {
        messages_.show("Η ημερομηνία δεν είναι σωστή", kDefaultTitle, MsgIcon::Information);
        return;
    }
    QListWidgetItem* chosen = lists_[list::Reports]->currentItem();
    if (!chosen)
        return;
    SalesReportInput input;
    input.number = std::to_string(chosen->data(Qt::UserRole).toInt());
    input.from = *from;
    input.to = *to;
    input.criteria = criteria();
    input.prompts = prompts;
    input.fourDecimals = context_.fourDecimalPrices;
    PreviewWindowSpec spec = ReportWindowFor(SalesReportCatalogue(), input);
    spec.showWhileBuilding = true;
    // A null control is what the preview window receives when no factory is set.
    std::unique_ptr<PreviewControl> control = makeControl ? makeControl() : nullptr;
    {
        // The inner block destroys the report window before the event processing below, so the
        // pending repaints run with it already gone.
        ReportPreviewWindow report(std::move(spec), std::move(control), context_, messages_, this);
        if (showReport)
            showReport(report);
        else
            report.exec();
    }
    QApplication::processEvents();
    QApplication::processEvents();
}

// Watches the search and date boxes without consuming anything: the base class decides the result,
// so the key still reaches the box. The cursor is left alone while busy_ is on, because work is
// then still running.
bool SalesReportCriteriaWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Typing in a box ends the wait cursor a search left behind.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) && !busy_)
        unsetCursor();
    return QDialog::eventFilter(watched, event);
}

// Logs the failure and tells the user, with the exception's own text after the general message.
// Both callers still hold busy_ at this point, so clicks on print or exit are ignored until the
// message returns.
void SalesReportCriteriaWindow::showError(const std::exception& e)
{
    qWarning() << "sales reports:" << e.what();
    messages_.show(std::string("Η ενέργεια δεν ολοκληρώθηκε.\r") + e.what(), kDefaultTitle, MsgIcon::Critical);
}

} // namespace kiostra::salesreports
