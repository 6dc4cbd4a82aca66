/*
 * Finds issued documents by period and customer and copies one into the sales session so that it
 * can be changed. OpenDocumentSearch runs the window modally; runSearch fills results_ and the
 * list in the same order, so a clicked row indexes results_, and entryClicked loads that document
 * into the shared session at once. Choosing only confirms the document already loaded, while
 * leaving makes OpenDocumentSearch reset the session. While the hourglass marks a search or a load
 * as running, further searches, loads, choices and leaves do nothing.
 */
#include "sales/DocumentSearch.h"

#include "common/Procs.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "sales/LineMath.h"
#include "widgets/WindowHelpers.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kiostra::sales {

namespace {

// Overwrites the session step by step, so a throw halfway leaves a mixture of old and new;
// LoadDocumentForChange catches it and clears the session.
void applyDocument(SalesSession& s, const LoadedDocument& d)
{
    for (size_t i = 0; i < s.types().size(); ++i)
        if (s.types()[i].id == d.type) {
            s.selectType(i); // may propose a series and number: overwritten below
            break;
        }
    s.boxes[box::Series] = d.series;
    s.boxes[box::Number] = d.number;
    s.boxes[box::Date] = d.date;
    s.boxes[box::Time] = d.time;
    for (size_t i = 0; i < s.customers().size(); ++i)
        if (s.customers()[i].id == d.customer) {
            s.selectCustomer(i);
            break;
        }
    // Written after the customer is selected, so the name stored with the document is the one that
    // stays.
    s.boxes[box::ReceiptName] = d.name;
    s.boxes[box::Drachma] = d.drachma;
    s.setEuroRate(d.rate);
    s.euroRateLabel = regional::format(d.rate, "###,###,##0.00");
    s.boxes[box::Dispatch] = d.dispatch;
    s.boxes[box::Destination] = d.destination;
    s.boxes[box::Purpose] = d.purpose;
    // A change shows no payment dialog: the replacement is paid as the document it replaces.
    s.paymentMode = uint8_t(d.payment);

    // Lines start at row 1, and the size leaves room beyond them: 3 lines ask for 5 and fill rows
    // 1 to 3.
    s.grid.reset(int(d.lines.size()) + 2);
    for (size_t r = 0; r < d.lines.size(); ++r) {
        const int row = int(r) + 1;
        // Rows are numbered afresh from 1, whatever numbers the stored lines had.
        s.grid.set(row, col::Number, std::to_string(row));
        // Column 0 is not taken from the line, and empty cells are skipped, so those keep what the
        // reset left there.
        for (int c = 1; c < kColumns; ++c)
            if (!d.lines[r].cells[size_t(c)].empty())
                s.grid.set(row, c, d.lines[r].cells[size_t(c)]);
    }
    s.currentRow = 1;
    s.currentColumn = col::Code;
}

constexpr const char* kWrongDateOnLeave = "Η ημερομηνία  είναι λάθος";
constexpr const char* kWrongDateOnSearch = "Λάθος στην ημερομηνία";

} // namespace

bool LoadDocumentForChange(Database& db, SalesSession& session, Messages& messages, int64_t aa)
{
    // Kept before anything is copied, because applyDocument replaces the rate with the document's
    // own.
    const double rateBefore = session.euroRate();
    std::string failure;
    try {
        // The whole document is read before the session is touched, so a failed read cannot leave
        // half a copy.
        const LoadedDocument d = ReadLiveDocument(db, aa);
        applyDocument(session, d);
        // Set last: the session counts as holding a document to change only once the copy is
        // complete.
        session.documentLoaded(aa);
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Put back before the reset, which may throw and would otherwise leave the refused document's
    // rate in force.
    session.setEuroRate(rateBefore);
    try {
        session.reset();
    } catch (const std::exception&) {
        // The clear reads the lists again; what matters here is that the change is off.
    }
    // Outside the try block, so the session forgets the document even when the reset fails.
    session.documentLoaded(0);
    messages.show(std::string(kLoadRefused) + "\r" + failure, kDefaultTitle, MsgIcon::Critical);
    return false;
}

const std::vector<GridHeading>& ChangeGridHeadings()
{
    // Column numbers are given explicitly because they are not consecutive: after 12 comes 17, and
    // the columns between keep their own headings and widths.
    static const std::vector<GridHeading> headings{
        {0, "A/A", 450},
        {1, "Κωδικός", 1635},
        {2, "Περιγραφή ", 2955},
        {3, "  Τεύχος ", 1600},
        {4, "Μ.Μ.", 690},
        {5, "Ποσ.", 585},
        {6, "ΦΠA %", 585},
        {7, "Τιμή μονάδας χωρίς ΦΠΑ", 1500},
        {8, "Αξια πριν την έκπτωση", 645},
        {9, "Εκτ %", 570},
        {10, "Αξία έκτπωσης ", 675},
        {11, "Αξία μετά την εκπτωση", 795},
        {12, "Αξία ΦΠΑ", 875},
        {17, "Τιμή", 1005},
    };
    return headings;
}

void ApplyChangeGridHeadings(QTableWidget* grid)
{
    if (!grid)
        return;
    for (const auto& h : ChangeGridHeadings()) {
        // A grid with fewer columns gets just the headings it has room for.
        if (h.column >= grid->columnCount())
            continue;
        grid->setHorizontalHeaderItem(h.column, new QTableWidgetItem(QString::fromUtf8(h.text)));
        // 15 twips make one pixel at 96 dpi: 450 gives 30 pixels, and 875 gives 58, as the
        // division drops the remainder.
        grid->setColumnWidth(h.column, h.widthTwips / 15);
    }
}

// ---- The search window ---------------------------------------------------------------------

DocumentSearchWindow::DocumentSearchWindow(Database& db, SalesSession& session, Messages& messages, QWidget* parent)
        : QDialog(parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint),
          db_(db), session_(session), messages_(messages)
{
    setObjectName("AnazhthsParastatikvn");
    setModal(true);
    setWindowTitle(qs(iniCaption("AnazhtshPalaivnParastatikvnGiaMetabolh", "Caption",
                                 "Αναζήτηση παλαιών παραστατικών για μεταβολή")));

    auto* frame = new QGroupBox("&1. Ημερομηνία αναζήτησης - Πελάτης", this);
    frame->setObjectName("Frame1");
    auto* criteria = new QGridLayout(frame);
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    for (int i = 0; i < searchDate::Count; ++i) {
        auto* b = new QLineEdit(today, frame);
        b->setObjectName(QString("Text1_%1").arg(i));
        b->setMaxLength(10);
        b->installEventFilter(this);
        criteria->addWidget(b, 0, i);
        dates_[size_t(i)] = b;
        TakesNoScan(b); // a date is typed; a scan here was meant for the receipt
    }
    customer_ = new QComboBox(frame);
    customer_->setObjectName("Combo1_0");
    customer_->setEditable(true);
    // Enter on a typed name must not add an entry, since it would carry no customer id for
    // runSearch to read.
    customer_->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& c : session_.customers())
        customer_->addItem(qs(c.text), QVariant::fromValue<qlonglong>(c.id));
    // Filling an empty combo box selects its first entry; this undoes it, so that no customer
    // restricts the search unasked.
    customer_->setCurrentIndex(-1);
    criteria->addWidget(customer_, 1, 0, 1, 2);

    buttons_[searchCmd::Search] = new QPushButton("&2. Αναζήτηση    ", this);
    auto* heading = new QLabel("Επωνυμία       Ημερομηνία Σειρά  Αριθμός    Σύνολο", this);
    heading->setObjectName("Label1");
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(11.25);
    heading->setFont(fixed);
    list_ = new QListWidget(this);
    list_->setObjectName("DBList1");
    fixed.setPointSizeF(9.75);
    list_->setFont(fixed);
    buttons_[searchCmd::Choose] = new QPushButton("F10 Επιλογή  ", this);
    buttons_[searchCmd::Leave] = new QPushButton("F12  Εξοδος ", this);
    // The object names follow the searchCmd indices, not the order in which the buttons were
    // created.
    for (int i = 0; i < searchCmd::Count; ++i) {
        buttons_[size_t(i)]->setObjectName(QString("Command1_%1").arg(i));
    }
    buttons_[searchCmd::Choose]->setEnabled(false);
    connect(buttons_[searchCmd::Choose], &QPushButton::clicked, this, &DocumentSearchWindow::choose);
    connect(buttons_[searchCmd::Leave], &QPushButton::clicked, this, &DocumentSearchWindow::leave);
    connect(buttons_[searchCmd::Search], &QPushButton::clicked, this, &DocumentSearchWindow::runSearch);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { entryClicked(list_->row(item)); });
    // The keys load an entry as a click does, the first Up or Down the entry the list marks
    // when a search gives it the focus.
    ChooseWithKeys(list_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons_[searchCmd::Search]);
    layout->addWidget(heading);
    layout->addWidget(list_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buttons_[searchCmd::Choose]);
    bottom->addWidget(buttons_[searchCmd::Leave]);
    layout->addLayout(bottom);
    resize(560, 460);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->onF10 = [this] { choose(); };
    keys->onF12 = keys->onEscape = [this] { leave(); };
}

void DocumentSearchWindow::showEvent(QShowEvent* event)
{
    // Each showing starts without a customer and with Choose disabled; the dates keep their text.
    QDialog::showEvent(event);
    customer_->setCurrentIndex(-1);
    customer_->setEditText({});
    buttons_[searchCmd::Choose]->setEnabled(false);
    dates_[searchDate::From]->setFocus();
}

// Runs when a date box loses the focus. A valid date is rewritten in the regional format and
// empties the customer, so the customer is to be picked after the dates. A wrong date stays as
// typed and only brings a message.
void DocumentSearchWindow::dateLeft(int i)
{
    QLineEdit* b = dates_[size_t(i)];
    if (const auto d = regional::parseDate(b->text().toStdString())) {
        b->setText(qs(regional::formatDate(*d)));
        customer_->setCurrentIndex(-1);
        customer_->setEditText({});
    } else {
        messages_.show(kWrongDateOnLeave, kDefaultTitle, MsgIcon::Information);
    }
}

void DocumentSearchWindow::runSearch()
{
    // A call that arrives while a search or load is running finds the hourglass taken and returns
    // without effect.
    HourglassScope busy(hourglass_);
    if (!busy.entered())
        return;
    const auto from = regional::parseDate(dates_[searchDate::From]->text().toStdString());
    const auto to = regional::parseDate(dates_[searchDate::To]->text().toStdString());
    if (!from || !to) {
        // The busy state ends before the message opens, so the window is not held busy while the
        // message waits for an answer.
        busy.end();
        messages_.show(kWrongDateOnSearch, kDefaultTitle, MsgIcon::Information);
        return;
    }
    std::optional<int64_t> customer;
    // The customer counts only when the text is exactly that of the selected entry. Text edited
    // after the selection, or matching no entry, leaves the search without a customer.
    if (!customer_->currentText().isEmpty() && customer_->currentIndex() >= 0 &&
        customer_->currentText() == customer_->itemText(customer_->currentIndex()))
        customer = customer_->currentData().toLongLong();
    std::string failure;
    try {
        results_ = SearchIssuedDocuments(db_, *from, *to, customer);
    } catch (const std::exception& e) {
        // Emptied along with the list, so that rows and results_ stay in step after a failure too.
        results_.clear();
        failure = e.what();
    }
    list_->clear();
    for (const auto& r : results_)
        list_->addItem(qs(r.line));
    if (!results_.empty())
        list_->setFocus();
    // Filling the list loads nothing: an entry must be clicked again before Choose is offered,
    // even if an earlier one was loaded.
    buttons_[searchCmd::Choose]->setEnabled(false);
    busy.end();
    if (!failure.empty())
        messages_.show("Η αναζήτηση των παραστατικών απέτυχε.\r" + failure, kDefaultTitle, MsgIcon::Critical);
}

void DocumentSearchWindow::entryClicked(int row)
{
    if (hourglass_.busy())
        return;
    // An invalid row withdraws Choose but leaves the session as it is.
    if (results_.empty() || row < 0 || size_t(row) >= results_.size()) {
        buttons_[searchCmd::Choose]->setEnabled(false);
        return;
    }
    const HourglassScope busy(hourglass_);
    // Choose is offered only for a document that was copied whole.
    const bool ok = LoadDocumentForChange(db_, session_, messages_, results_[size_t(row)].aa);
    buttons_[searchCmd::Choose]->setEnabled(ok);
    // Called after a refused load too, because the session has then been cleared and the sales
    // window must show that.
    if (loaded)
        loaded();
}

void DocumentSearchWindow::choose()
{
    // F10 calls this directly, past the button, so the enabled state is tested here as well.
    if (hourglass_.busy() || !buttons_[searchCmd::Choose]->isEnabled())
        return;
    // The session names the document, as the last successful load recorded it; hiding the window
    // then ends exec() in OpenDocumentSearch.
    chosen_ = session_.documentToChange();
    hide();
}

void DocumentSearchWindow::leave()
{
    if (hourglass_.busy())
        return;
    // Drops any choice kept from before, so the caller sees none and resets the session.
    chosen_.reset();
    hide();
}

bool DocumentSearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < searchDate::Count; ++i) {
        if (watched != dates_[size_t(i)])
            continue;
        if (event->type() == QEvent::FocusIn) {
            SelectOnEntry(dates_[size_t(i)]);
        } else if (event->type() == QEvent::FocusOut) {
            dateLeft(i);
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Keys such as Backspace or Ctrl+V give no text or a control character and pass
            // through to the box. Typing 24/12 gives 24-12: the slash is swallowed and the
            // separator inserted instead.
            const QString t = k->text();
            // Anything typed but a digit becomes the date separator "-".
            if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit()) {
                dates_[size_t(i)]->insert("-");
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int64_t> OpenDocumentSearch(Database& db, SalesSession& session, Messages& messages, QWidget* parent,
                                          std::function<void()> refresh, const std::function<void()>& focusNext)
{
    // Change mode ends before the window opens, so a document from an earlier change is not taken
    // for one loaded now.
    session.leaveChange();
    session.issueCaption = kIssueCaption;
    std::optional<int64_t> chosen;
    {
        // The inner block destroys the window before the session is settled and input is taken
        // again.
        DocumentSearchWindow window(db, session, messages, parent);
        window.loaded = refresh;
        window.exec();
        chosen = window.chosenDocument(); // closing the window without Choose is a Leave
    }
    // The keys typed as the window closed wait until the sales window shows what it now holds
    // and its grid has the focus: they are the cashier's next lines.
    if (chosen) {
        // Entering change mode comes before the totals and the caption, and all of it before the
        // refresh, which draws the finished state.
        session.chooseForChange(*chosen);
        session.recalcTotals();
        session.issueCaption = kChangeCaption;
    } else {
        // An entry clicked but not chosen is already in the session; this removes it.
        session.reset();
    }
    if (refresh)
        refresh();
    TakeInputAgain(focusNext, 2);
    return chosen;
}

} // namespace kiostra::sales
