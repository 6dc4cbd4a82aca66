/*
 * Lets the user choose a stock report, a period and ticked criteria, and passes them as one
 * StockReportInput to ShowStockReport. load() fills the catalogue and the criteria lists once,
 * while the item list is filled by searches: a change in a search box or tick restarts a short
 * countdown, and its end queries the store. The flag busy_ is shared by loading, searching and
 * printing, so that none of them starts inside another. The functions at the end start a report
 * without the Print button, taking the criteria from an existing window or, without one, the
 * initial ones.
 */
#include "reports/StockCriteriaWindow.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/IniFile.h"
#include "platform/Regional.h"
#include "reports/CriteriaList.h"
#include "reports/ReportQueries.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// List entries line up their columns with blanks, which works only when every character has the
// same width. The style hint makes Qt look for another typewriter face where Courier New is not
// installed.
QFont fixedFont()
{
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(9);
    return f;
}

// The id is stored beside the text as a qlonglong, so the full 64 bits of the row's key survive in
// the QVariant.
std::vector<CriteriaList::Entry> toEntries(const std::vector<reportdata::ListEntry>& rows)
{
    std::vector<CriteriaList::Entry> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back({r.text, QVariant(qlonglong(r.id))});
    return out;
}

// Adding inner to the layout makes the group box its parent, so the box owns it from then on. An
// "&" in the title gives the frame an Alt shortcut that moves the focus inside it.
QGroupBox* framed(const QString& title, QWidget* inner, QWidget* parent, const char* name)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(6, 4, 6, 6);
    l->addWidget(inner);
    return g;
}

// Cuts or pads to exactly n characters. The count is made on the QString because a Greek letter
// takes two bytes in UTF-8: 20 Greek letters with n = 15 give 15 letters, which are 30 bytes in
// the result.
std::string padRight(const std::string& s, int n)
{
    QString t = QString::fromStdString(s).left(n);
    return t.leftJustified(n, ' ').toStdString();
}

} // namespace

// Builds one fixed-width line: the code ends at character 15, the description starts at offset 16
// and the issue at 32, then 20 blanks follow and the code once more from offset 67. The heading in
// the constructor is spaced to these offsets, so the two must change together.
std::string ItemListEntry(const std::string& code, const std::string& description, const std::string& issue)
{
    std::string c = code;
    // The last argument keeps a code longer than 15 characters whole; such a line has its later
    // columns pushed to the right. "123" gets 12 blanks in front.
    const QString head = QString::fromStdString(code).rightJustified(15, ' ', false);
    return head.toStdString() + " " + padRight(description, 15) + " " + padRight(issue, 15) + std::string(20, ' ') +
        AlignRight(c, 15);
}

// The controls are created first because the frames, layouts and connections below use them
// through the arrays. load() runs after the connections are made, and the size is fixed last, when
// the contents and minimum sizes that determine the hint are in place.
StockCriteriaWindow::StockCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          context_(context), messages_(messages)
{
    setObjectName("FEktypvseis");
    setModal(false);
    const QFont fixed = fixedFont();

    for (int i = 0; i < list::Count; ++i) {
        // Only the report catalogue gets false: RunStockReport reads its one chosen row, while
        // criteria() reads ticks from the other lists.
        lists_[size_t(i)] = new CriteriaList(this, i != list::Reports);
        lists_[size_t(i)]->setObjectName(QStringLiteral("List1_%1").arg(i));
        lists_[size_t(i)]->setFont(fixed);
    }
    SetListBoxExtent(lists_[list::Items]);
    SetListBoxExtent(lists_[list::Reports]);
    // The catalogue has the focus when the window opens: its first Up or Down chooses a report.
    ChooseWithKeys(lists_[list::Reports]);
    for (int i = 0; i < box::Count; ++i) {
        text_[size_t(i)] = new QLineEdit(this);
        text_[size_t(i)]->setObjectName(QStringLiteral("Text1_%1").arg(i));
    }
    text_[box::Code]->setMaxLength(15);
    text_[box::Code]->setAlignment(Qt::AlignRight);
    text_[box::Description]->setMaxLength(25);
    check_[stockTick::OnlyPress] = new QCheckBox(QString::fromUtf8("Μόνο έντυπα"), this);
    check_[stockTick::Returned] = new QCheckBox(QString::fromUtf8("Να έχει επιστραφεί"), this);
    for (int i = 0; i < stockTick::Count; ++i) {
        check_[size_t(i)]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // The size hint as minimum width keeps the layout from squeezing the box and cutting its
        // caption.
        check_[size_t(i)]->setMinimumWidth(check_[size_t(i)]->sizeHint().width());
    }
    command_[stockCmd::Print] = new QPushButton(QString::fromUtf8("F10 Εκτύπωση "), this);
    command_[stockCmd::Exit] = new QPushButton(QString::fromUtf8("F12 Εξοδος   "), this);
    for (int i = 0; i < stockCmd::Count; ++i) {
        command_[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
    }

    // Report catalogue and the lists to tick.
    auto* reports = framed(QString::fromUtf8("&1. Διαθέσιμες εκτυπώσεις"), lists_[list::Reports], this, "Frame1_0");
    auto* types = framed(QString::fromUtf8("&2. Παραστατικά"), lists_[list::DocumentTypes], this, "Frame1_1");
    auto* customers = framed(QString::fromUtf8("&4. Πελάτες (και προμηθευτές ως πελάτες)"), lists_[list::Customers],
                             this, "Frame1_2");
    auto* publishers = framed(QString::fromUtf8("&5. Εκδότες"), lists_[list::Publishers], this, "Frame1_4");
    auto* suppliers = framed(QString::fromUtf8("&6. Προμηθευτές (και πελάτες ως προμηθευτές)"), lists_[list::Suppliers],
                             this, "Frame1_5");

    // The item search.
    auto* search = new QGroupBox(QString::fromUtf8("Αναζήτηση "), this);
    search->setObjectName("Frame1_3");
    auto* codeLabel = new QLabel(QString::fromUtf8("&6. Κωδικό ή Barcode"), search);
    codeLabel->setObjectName("Label1_0");
    // The buddy makes the label's "&" shortcut move the focus to the edit box.
    codeLabel->setBuddy(text_[box::Code]);
    auto* descLabel = new QLabel(QString::fromUtf8("&7 ή   περιγραφή"), search);
    descLabel->setObjectName("Label1_1");
    descLabel->setBuddy(text_[box::Description]);
    // The second word starts at offset 15 and the third at 31; the extra character of indent below
    // puts them over offsets 16 and 32 of the entries.
    auto* columns = new QLabel(QString::fromUtf8("Κωδικός        Τίτλος          Περιγραφή"), search);
    columns->setObjectName("Label1_2");
    columns->setFont(fixed);
    // Over the entries' columns: each word of the heading begins one character before its column.
    columns->setIndent(TickEntryTextIndent(lists_[list::Items]) + QFontMetrics(fixed).horizontalAdvance(u' '));
    auto* searchLayout = new QGridLayout(search);
    searchLayout->setContentsMargins(6, 4, 6, 6);
    searchLayout->addWidget(codeLabel, 0, 0);
    searchLayout->addWidget(text_[box::Code], 0, 1);
    searchLayout->addWidget(check_[stockTick::OnlyPress], 0, 2);
    searchLayout->addWidget(descLabel, 1, 0);
    searchLayout->addWidget(text_[box::Description], 1, 1);
    searchLayout->addWidget(check_[stockTick::Returned], 1, 2);
    searchLayout->addWidget(columns, 2, 0, 1, 3);
    searchLayout->addWidget(lists_[list::Items], 3, 0, 1, 3);
    searchLayout->setColumnStretch(1, 1);

    // The period and the buttons.
    auto* dates = new QGroupBox(QString::fromUtf8("&8. Ημερομηνία "), this);
    dates->setObjectName("Frame1_6");
    auto* datesLayout = new QHBoxLayout(dates);
    datesLayout->setContentsMargins(6, 4, 6, 6);
    datesLayout->addWidget(text_[box::From]);
    datesLayout->addWidget(text_[box::To]);
    for (int i : {box::From, box::To}) {
        MakeDateBox(text_[size_t(i)], 128);
    }
    for (int i : {box::Code, box::Description})
        SelectOnFocus(text_[size_t(i)]);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(reports, 0, 0);
    grid->addWidget(types, 0, 1);
    grid->addWidget(customers, 0, 2);
    // The search spans two rows and two columns, which leaves the third column for publishers
    // above suppliers.
    grid->addWidget(search, 1, 0, 2, 2);
    grid->addWidget(publishers, 1, 2);
    grid->addWidget(suppliers, 2, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dates);
    bottom->addStretch(1);
    bottom->addWidget(command_[stockCmd::Print]);
    bottom->addWidget(command_[stockCmd::Exit]);
    grid->addLayout(bottom, 3, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    lists_[list::Reports]->setMinimumWidth(300);
    lists_[list::Items]->setMinimumHeight(230);
    lists_[list::Reports]->setMinimumHeight(190);

    connect(command_[stockCmd::Print], &QPushButton::clicked, this, [this] { RunStockReport(); });
    connect(command_[stockCmd::Exit], &QPushButton::clicked, this, [this] {
        hide();
        // Deletion waits for the event loop, because the button whose click is being handled is a
        // child of this window.
        deleteLater();
    });
    connect(text_[box::Code], &QLineEdit::textChanged, this, [this] { restartDelay(box::Code); });
    connect(text_[box::Description], &QLineEdit::textChanged, this, [this] { restartDelay(box::Description); });
    // clicked comes from the user's action and not from setChecked, so clearing the other tick
    // here does not run that tick's handler as well.
    connect(check_[stockTick::OnlyPress], &QCheckBox::clicked, this, [this] {
        if (busy_)
            return;
        // The returned tick is available only for press items. It is cleared on every change so
        // that a search for other goods does not carry it along.
        check_[stockTick::Returned]->setEnabled(check_[stockTick::OnlyPress]->isChecked());
        check_[stockTick::Returned]->setChecked(false);
        restartDelay(box::Code);
    });
    connect(check_[stockTick::Returned], &QCheckBox::clicked, this, [this] {
        if (!busy_)
            restartDelay(box::Code);
    });
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });

    // The window sees keys before its controls.
    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    keys->onF10 = [this] { RunStockReport(); };
    keys->onF12 = [this] { hide(); };
    // Escape would hide the window as a dialog's cancel, and the menu's next copy starts afresh.
    keys->ignoreEscape();

    setWindowTitle(q(iniCaption("FEktypvseis", "Caption", "Εκτυπώσεις")));
    load();
    SetUpControls(this);
    // The hint is raised to at least 980 x 690 and then capped at 1010 x 700: a hint of 900 x 720
    // asks for 980 x 700.
    resize(sizeHint().expandedTo(QSize(980, 690)).boundedTo(QSize(1010, 700)));
    setFixedSize(size());
    CentreFormWhenShown(this);
}

StockCriteriaWindow::~StockCriteriaWindow() = default;

// A failed read does not stop the window from opening: the message is shown, the lists not yet
// reached stay unfilled, and the item list and ticks below still get their starting state.
void StockCriteriaWindow::load()
{
    timer_.stop();
    // The date boxes turn letters into "-" of their own.
    SetUpperCase(text_[box::Code]);
    SetUpperCase(text_[box::Description]);
    const HourglassScope busy(busy_);
    const QString today = q(regional::formatDate(QDate::currentDate()));
    text_[box::From]->setText(today);
    text_[box::To]->setText(today);
    CriteriaList* catalogue = lists_[list::Reports];
    // The row's number is stored as the entry's key; RunStockReport reads it back, so the order of
    // the rows is free to change.
    for (const ReportRow<StockReportInput>& row : StockReportCatalogue())
        catalogue->addEntry(row.title, row.number);
    try {
        auto db = openCurrentStoreForReading(context_);
        const ReadTransaction moment(*db); // the lists show one moment of the store
        lists_[list::DocumentTypes]->fill(toEntries(reportdata::DocumentTypes(*db)));
        lists_[list::Customers]->fill(toEntries(reportdata::Customers(*db)));
        lists_[list::Publishers]->fill(toEntries(reportdata::Publishers(*db)));
        lists_[list::Suppliers]->fill(toEntries(reportdata::Suppliers(*db)));
    } catch (const std::exception& e) {
        messages_.show(std::string("Οι λίστες των εκτυπώσεων δεν διαβάστηκαν.\r") + e.what(), kDefaultTitle,
                       MsgIcon::Critical);
    }
    // No search runs on loading; the first change in a search box or tick fills this list.
    lists_[list::Items]->clear();
    lists_[list::Items]->setEnabled(true);
    check_[stockTick::OnlyPress]->setChecked(true);
    check_[stockTick::Returned]->setEnabled(true);
    check_[stockTick::Returned]->setChecked(false);
}

// The dates are copied as typed, so this works even when a box holds no readable date.
// RunStockReport parses the boxes itself for the request's own from and to.
StockCriteria StockCriteriaWindow::criteria() const
{
    StockCriteria c;
    c.documentTypes = lists_[list::DocumentTypes]->tickedIds();
    c.customers = lists_[list::Customers]->tickedIds();
    c.itemCodes = lists_[list::Items]->tickedCodes();
    c.publishers = lists_[list::Publishers]->tickedIds();
    c.suppliers = lists_[list::Suppliers]->tickedIds();
    c.onlyPress = check_[stockTick::OnlyPress]->isChecked();
    c.dateFromText = text_[box::From]->text().toStdString();
    c.dateToText = text_[box::To]->text().toStdString();
    return c;
}

// Starting a running QTimer begins its interval again, so the search comes about 400 ms (two ticks
// of 200 ms) after the last change. Changes at 0 and 150 ms give one search at about 550 ms.
void StockCriteriaWindow::restartDelay(int boxIndex)
{
    if (busy_)
        return;
    countdown_ = 2;
    pendingBox_ = boxIndex;
    timer_.start(200);
}

// The countdown goes from 2 to 1 on the first tick and to 0 on the second. The timer stops before
// the search, so it does not keep firing while the search or its error message is open.
void StockCriteriaWindow::tick()
{
    if (--countdown_ > 0)
        return;
    timer_.stop();
    SearchCriteriaItems(pendingBox_);
}

// The index only has to name one of the two search boxes: both texts and both ticks go into every
// search. The list is filled after the query has succeeded, so an error leaves the earlier entries
// standing.
void StockCriteriaWindow::SearchCriteriaItems(int boxIndex)
{
    if ((boxIndex != box::Code && boxIndex != box::Description) || busy_)
        return;
    const HourglassScope busy(busy_);
    try {
        reportdata::ItemSearch s;
        // Trimming turns a box of blanks into "", which ItemSearch takes as any code.
        s.codeOrBarcode = text_[box::Code]->text().trimmed().toStdString();
        s.description = text_[box::Description]->text().trimmed().toStdString();
        s.onlyPress = check_[stockTick::OnlyPress]->isChecked();
        s.returned = check_[stockTick::Returned]->isChecked();
        auto db = openCurrentStoreForReading(context_);
        const auto found = reportdata::SearchItems(*db, s);
        std::vector<CriteriaList::Entry> entries;
        entries.reserve(found.size());
        for (const auto& item : found)
            entries.push_back({ItemListEntry(item.code, item.description, item.issue), QVariant(q(item.code))});
        lists_[list::Items]->fill(entries);
    } catch (const std::exception& e) {
        messages_.show(std::string("Η αναζήτηση ειδών απέτυχε.\r") + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
}

// Requires a chosen report first and then two readable dates, whichever report is chosen. Errors
// thrown while the report is being built or shown end in the message below.
void StockCriteriaWindow::RunStockReport()
{
    if (busy_)
        return;
    // Held until ShowStockReport returns, so a second F10 or click in the meantime does nothing.
    const HourglassScope busy(busy_);
    try {
        const int current = lists_[list::Reports]->chosenRow();
        const auto from = regional::parseDate(text_[box::From]->text().toStdString());
        const auto to = regional::parseDate(text_[box::To]->text().toStdString());
        if (current < 0) {
            messages_.show("Δεν έχετε επιλέξει την εκτύπωση", "Επιλογή εκτύπωσης", MsgIcon::Information,
                           MsgButtons::Ok);
        } else if (!from || !to) {
            messages_.show("Η ημερομηνία δεν είναι σωστή", kDefaultTitle, MsgIcon::Information, MsgButtons::Ok);
        } else {
            StockReportInput input;
            // The number becomes plain decimal text, the form FindReport compares with: key 12
            // gives "12".
            input.number = std::to_string(lists_[list::Reports]->key(current).toInt());
            input.from = *from;
            input.to = *to;
            input.criteria = criteria();
            ShowStockReport(input, context_, messages_, this);
        }
    } catch (const std::exception& e) {
        messages_.show(std::string("Η εκτύπωση δεν ολοκληρώθηκε.\r") + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
}

std::unique_ptr<QWidget> MakeStockCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    return std::make_unique<StockCriteriaWindow>(context, messages, parent);
}

// A dialog counts as a top-level widget even when it has a parent, and hidden ones are listed too.
// A window hidden with F12 therefore still supplies its ticks for as long as it exists.
StockCriteria LoadedStockCriteria()
{
    // The main menu keeps at most one copy; one that is already unloading still answers.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<StockCriteriaWindow*>(w))
            return window->criteria();
    return InitialStockCriteria();
}

// Covers a single day, since both ends of a request's period are included. Only from and to carry
// noteDate; the date texts inside the criteria stay as LoadedStockCriteria gave them. An invalid
// date shows nothing.
void ShowPressReceiptNotesReport(const QDate& noteDate, const WindowContext& context, Messages& messages,
                                 QWidget* parent)
{
    if (!noteDate.isValid())
        return;
    StockReportInput input;
    input.number = "3";
    input.from = input.to = noteDate;
    input.criteria = LoadedStockCriteria();
    ShowStockReport(input, context, messages, parent);
}

// Leaves from and to as invalid dates, so number must name a report that needs no period.
// Exceptions are not caught here, unlike in RunStockReport, and pass to the caller.
void ShowStockReportFor(const std::string& number, const WindowContext& context, Messages& messages, QWidget* parent)
{
    StockReportInput input;
    input.number = number;
    input.criteria = LoadedStockCriteria();
    ShowStockReport(input, context, messages, parent);
}

} // namespace kiostra
