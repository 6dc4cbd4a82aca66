/*
 * Builds a window in which the user chooses a supplier report, a supplier and a period, and hands
 * these to ShowSupplierReport. The constructor lays out the controls, connects them and calls
 * load(), which reads the suppliers into suppliers_ and lists them in the same order, so one row
 * number serves both. Picking a supplier leaves that one ticked, remembers its row in picked_ and
 * proposes the dates; RunSupplierReport checks the choices and passes them on. The shared busy_
 * flag keeps these steps from starting one another through list signals or repeated keys.
 */
#include "reports/SupplierCriteriaWindow.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/IniFile.h"
#include "platform/Regional.h"
#include "reports/CriteriaList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Takes over a layout whose widgets were created as children of the window: setLayout makes them
// children of the frame, which then deletes them.
QGroupBox* framed(const QString& title, QLayout* inner, QWidget* parent, const char* name)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    inner->setContentsMargins(6, 4, 6, 6);
    g->setLayout(inner);
    return g;
}

} // namespace

// The period ends on the anniversary itself, not the day before: 15 March gives 15 March of the
// next year. A 29 February gives 28 February, because QDate falls back to the last day of the
// month.
QDate ProposedSupplierTo(const QDate& zeroing)
{
    return zeroing.addYears(1);
}

SupplierCriteriaWindow::SupplierCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          context_(context), messages_(messages)
{
    setObjectName("PEktypvseis");
    setModal(false);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    static_assert(supplierList::Count == supplierBox::Count); // List1(i) and Text1(i) are made together
    for (int i = 0; i < supplierList::Count; ++i) {
        lists_[size_t(i)] = new CriteriaList(this, i == supplierList::Suppliers);
        lists_[size_t(i)]->setObjectName(QStringLiteral("List1_%1").arg(i));
        text_[size_t(i)] = new QLineEdit(this);
        text_[size_t(i)]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        MakeDateBox(text_[size_t(i)], 128);
    }
    text_[supplierBox::From]->setMaxLength(15);
    text_[supplierBox::To]->setMaxLength(25);
    lists_[supplierList::Suppliers]->setFont(fixed);
    command_[supplierCmd::Print] = new QPushButton(QString::fromUtf8("F10 Εκτύπωση "), this);
    command_[supplierCmd::Exit] = new QPushButton(QString::fromUtf8("F12 Εξοδος   "), this);
    for (int i = 0; i < supplierCmd::Count; ++i) {
        command_[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
    }
    // The report number is stored as the entry's key. RunSupplierReport reads the number from
    // there, so the order of the catalogue rows doesn't matter to it.
    for (const ReportRow<SupplierReportInput>& row : SupplierReportCatalogue())
        lists_[supplierList::Reports]->addEntry(row.title, row.number);
    lists_[supplierList::Reports]->setMaximumHeight(70);
    // The catalogue has the focus when the window opens: its first Up or Down chooses a report.
    ChooseWithKeys(lists_[supplierList::Reports]);

    auto* reportsBox = new QVBoxLayout;
    reportsBox->addWidget(lists_[supplierList::Reports]);
    auto* suppliersBox = new QVBoxLayout;
    suppliersBox->addWidget(lists_[supplierList::Suppliers]);
    auto* datesBox = new QHBoxLayout;
    datesBox->addWidget(text_[supplierBox::From]);
    datesBox->addWidget(text_[supplierBox::To]);
    auto* outer = new QVBoxLayout(this);
    // The ampersand before each digit makes Alt+1 to Alt+3 move the focus into the matching frame.
    outer->addWidget(framed(QString::fromUtf8("&1. Διαθέσιμες εκτυπώσεις"), reportsBox, this, "Frame1_0"));
    outer->addWidget(framed(QString::fromUtf8("&2. Προμηθευτές"), suppliersBox, this, "Frame1_1"), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(framed(QString::fromUtf8("&3. Ημερομηνία "), datesBox, this, "Frame1_2"));
    bottom->addStretch(1);
    bottom->addWidget(command_[supplierCmd::Print]);
    bottom->addWidget(command_[supplierCmd::Exit]);
    outer->addLayout(bottom);

    connect(command_[supplierCmd::Print], &QPushButton::clicked, this, [this] { RunSupplierReport(); });
    // deleteLater waits for the event loop, because the button that is still sending the signal is
    // a child of the window being deleted.
    connect(command_[supplierCmd::Exit], &QPushButton::clicked, this, [this] {
        hide();
        deleteLater();
    });
    // The handler gets an item, but PickSupplier works by row, since the row is also the index
    // into suppliers_.
    connect(lists_[supplierList::Suppliers], &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PickSupplier(lists_[supplierList::Suppliers]->row(item)); });
    // A tick set from the keyboard picks the supplier as a click does.
    connect(lists_[supplierList::Suppliers], &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // PickSupplier changes ticks itself, and each change sends this signal again. Without the
        // test those changes would call it recursively.
        if (!busy_)
            PickSupplier(lists_[supplierList::Suppliers]->row(item));
    });

    auto* keys = new WindowKeys(this, WindowKeys::Seen::BeforeControls);
    keys->onF10 = [this] { RunSupplierReport(); };
    keys->onF12 = [this] {
        hide();
        deleteLater();
    };
    keys->ignoreEscape(); // not a hidden close

    setWindowTitle(q(iniCaption("EktypvshPromhueytes", "Caption", "Εκτυπωσεις προμηθευτών")));
    load();
    SetUpControls(this);
    resize(sizeHint().expandedTo(QSize(560, 600)));
    setFixedSize(size());
    PlaceFormWhenShown(this, 2910, 570);
}

SupplierCriteriaWindow::~SupplierCriteriaWindow() = default;

// If reading fails, the message is shown and the window still opens, with an empty supplier list.
// Report 3 can still be asked for, as it needs no supplier.
void SupplierCriteriaWindow::load()
{
    // Held during the fill as well, because the signals are already connected and an itemChanged
    // from filling must not count as a pick.
    const HourglassScope busy(busy_);
    try {
        auto db = openCurrentStoreForReading(context_);
        suppliers_ = reportdata::SupplierAccounts(*db);
    } catch (const std::exception& e) {
        messages_.show(std::string("Η λίστα των προμηθευτών δεν διαβάστηκε.\r") + e.what(), kDefaultTitle,
                       MsgIcon::Critical);
    }
    std::vector<CriteriaList::Entry> entries;
    for (const auto& s : suppliers_)
        entries.push_back({s.name, QVariant(qlonglong(s.id))});
    lists_[supplierList::Suppliers]->fill(entries);
    text_[supplierBox::From]->clear();
    text_[supplierBox::To]->clear();
}

// Leaves exactly one supplier ticked. Removing the tick of the picked supplier from the keyboard
// also ends up here, so it is ticked again. Each pick rewrites both date boxes, replacing whatever
// the user had typed there.
void SupplierCriteriaWindow::PickSupplier(int row)
{
    if (busy_ || row < 0 || row >= lists_[supplierList::Suppliers]->count())
        return;
    const HourglassScope busy(busy_);
    lists_[supplierList::Suppliers]->setEnabled(false);
    lists_[supplierList::Suppliers]->untickAll();
    lists_[supplierList::Suppliers]->setCurrentRow(row);
    lists_[supplierList::Suppliers]->setTicked(row, true);
    lists_[supplierList::Suppliers]->setEnabled(true);
    picked_ = row;
    // Safe to index because the row was checked against the list, which load() fills with one
    // entry per element of suppliers_.
    const auto& s = suppliers_[size_t(row)];
    if (s.zeroingDate && s.zeroingDate->isValid()) {
        text_[supplierBox::From]->setText(q(regional::formatDate(*s.zeroingDate)));
        text_[supplierBox::To]->setText(q(regional::formatDate(ProposedSupplierTo(*s.zeroingDate))));
    } else {
        // No zeroing date: nothing to propose, the user types the period.
        text_[supplierBox::From]->clear();
        text_[supplierBox::To]->clear();
    }
}

// With nothing picked yet, returns id 0 and an empty name. RunSupplierReport lets that through for
// report 3 only.
SupplierChoice SupplierCriteriaWindow::choice() const
{
    SupplierChoice c;
    if (picked_ >= 0 && picked_ < int(suppliers_.size())) {
        c.id = suppliers_[size_t(picked_)].id;
        c.name = lists_[supplierList::Suppliers]->item(picked_)->text().toStdString();
    }
    return c;
}

void SupplierCriteriaWindow::RunSupplierReport()
{
    if (busy_)
        return;
    // Stays in force until ShowSupplierReport returns, which is when the modal report window
    // closes, so a second F10 meanwhile does nothing.
    const HourglassScope busy(busy_);
    try {
        const int current = lists_[supplierList::Reports]->chosenRow();
        // Both dates are parsed before the report is known, but a failed parse only matters later,
        // for reports other than 3.
        const auto from = regional::parseDate(text_[supplierBox::From]->text().toStdString());
        const auto to = regional::parseDate(text_[supplierBox::To]->text().toStdString());
        if (current < 0) {
            messages_.show("Δεν έχετε επιλέξει την εκτύπωση", "Επιλογή εκτύπωσης", MsgIcon::Information,
                           MsgButtons::Ok);
        } else {
            const int number = lists_[supplierList::Reports]->key(current).toInt();
            const int ticked = lists_[supplierList::Suppliers]->tickedCount();
            bool go = true;
            // The checks run in order and stop at the first failure, so the user sees one message
            // at a time: with no supplier ticked and a bad date, only the missing supplier is
            // reported.
            if (number != 3) {
                if (ticked == 0) {
                    messages_.show("Δεν έχει επιλεγεί προμηθευτής", kDefaultTitle, MsgIcon::Exclamation,
                                   MsgButtons::Ok);
                    go = false;
                } else if (ticked > 50) {
                    messages_.show("Έχουν επιλεγεί πολλοί προμηθευτές (πάνω από 50) ", kDefaultTitle,
                                   MsgIcon::Exclamation, MsgButtons::Ok);
                    go = false;
                } else if (!from || !to) {
                    messages_.show("Η ημερομηνία δεν είναι σωστή", kDefaultTitle, MsgIcon::Information, MsgButtons::Ok);
                    go = false;
                }
            }
            if (go) {
                // Report 3 reads neither the dates nor the supplier.
                SupplierReportInput input;
                input.number = std::to_string(number);
                // An unreadable date can reach this point only for report 3, and is passed on as a
                // null QDate.
                input.from = from.value_or(QDate());
                input.to = to.value_or(QDate());
                input.supplier = choice();
                ShowSupplierReport(input, context_, messages_, this);
            }
        }
    } catch (const std::exception& e) {
        messages_.show(std::string("Η εκτύπωση δεν ολοκληρώθηκε.\r") + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
}

// The constructor has already run load() when this returns, so a message about a failed read
// appears before the caller can show the window.
std::unique_ptr<QWidget> MakeSupplierCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    return std::make_unique<SupplierCriteriaWindow>(context, messages, parent);
}

} // namespace kiostra
