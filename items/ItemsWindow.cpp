/*
 * Builds the purchase-entry window and carries data between its controls and the purchase
 * operations. Handlers read the controls into a PurchaseForm with form(), hand it to an
 * unshown-by-name operation such as InsertPurchase or LeaveEntryBox, and write the result back
 * with showForm(). Button actions go through runFormAction(), which holds busy_ while they run;
 * the focus, search and list handlers test the same flag, so changes the code makes itself do not
 * start them. loaded_ holds the stored purchase being edited and work_ the state the price
 * calculations share between calls. Typing in a search box starts a short timer that ends in
 * requeryCatalogue(), while picking a list row fills the entry and decides which commands are
 * open.
 */
#include "items/ItemsWindow.h"

#include "database/FileCheck.h"
#include "common/PagedListModel.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "widgets/BusyGuard.h"
#include "common/StoreSettings.h"
#include "items/ItemsCatalogue.h"
#include "items/MaintenanceWindows.h"
#include "items/PurchaseChecks.h"
#include "items/PurchaseOperations.h"
#include "items/SupplierDocument.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDebug>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kiostra::items {

namespace {

// The row number aa of a purchase is kept under this role in both purchase lists. Document entries
// also keep the item code under the next role, kDataRole + 1, so pickInto() can read the stock
// before the entry boxes are filled.
constexpr int kDataRole = Qt::UserRole;

QFont fixedFont()
{
    // The size the lists were drawn for: a catalogue line shows whole beside the entry frame.
    QFont f("Courier New", 8);
    // The hint asks Qt for another fixed-pitch face where Courier New is missing. The list
    // headings are spaced by hand, and the catalogue's minimum width is counted in characters, so
    // a proportional font would upset both.
    f.setStyleHint(QFont::Monospace);
    return f;
}

// Runs whatever events are waiting, so a click, a focus change or a close can be handled inside
// this call. A caller must therefore hold busy_ across it or test busy_ after it, not only before.
void pump()
{
    QCoreApplication::processEvents();
}

} // namespace

// The order matters. build() makes the controls and the timer that the later lines use, the store
// must be open before initItemsWindow() reads suppliers, categories and departments from it, and
// watchKeys() needs the finished controls. A DbError thrown on the way leaves the constructor and
// is reported by MakeItemsWindow().
ItemsWindow::ItemsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent), messages_(this, messages), context_(context)
{
    setObjectName("Eidh");
    // A minimise box, no maximise box.
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint);
    build();
    // Load.
    setWindowTitle(qs(storesettings::windowCaption("KatalogosEidvn", "Caption", "Κατάλογος ειδών")));
    timer_->stop();
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    db_ = openCurrentStore(context_);
    PrepareItemsConnection(*db_);
    command_[cmd::Change]->setVisible(true);
    command_[cmd::Delete]->setVisible(true);
    // The button is shown only to users with this right. changeCodes() tests the right again
    // before it opens the dialog.
    command_[cmd::ChangeCodes]->setVisible(context_.rights.maySeeHiddenKeys);
    command_[cmd::OverwriteTotals]->setEnabled(false);
    command_[cmd::OverwriteTotals]->setVisible(true);
    catalogueModel_->clear();
    initItemsWindow();
    combo1_[combo::Vat]->clear();
    // Each choice carries its code as item data, but form() and showForm() exchange the position
    // in the list. The order of kVatChoices is therefore part of what the purchase operations
    // receive.
    for (const auto& c : kVatChoices)
        combo1_[combo::Vat]->addItem(c.text, c.code);
    combo1_[combo::Vat]->setCurrentIndex(kVatPosition18);
    watchKeys();
}

ItemsWindow::~ItemsWindow() = default;

// Registers F10 and F12 on each control that can hold the focus. A control added to build()
// outside these arrays has to be added here too, or the two keys will not be watched while it has
// the focus.
void ItemsWindow::watchKeys()
{
    // The keys of the window's own controls, before the controls see them.
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    keys->onF10 = [this] {
        // The next line's code typed right after F10 waits for this line to be stored.
        const KeptKeysScope kept(this);
        // Waiting events run first, since they may start an action or disable Insert. Both
        // conditions are tested after them; the key does not go through the button, so a disabled
        // Insert has to be checked by hand.
        pump();
        if (!busy_ && command_[cmd::Insert]->isEnabled())
            insertPurchase();
    };
    keys->onF12 = [this] {
        if (!busy_)
            close();
    };
    for (QWidget* w : std::initializer_list<QWidget*>{catalogue_, list_[1], list_[2], combo2_})
        keys->watch(w);
    for (auto* w : text1_)
        keys->watch(w);
    for (auto* w : text2_)
        keys->watch(w);
    for (auto* w : combo1_)
        keys->watch(w);
    for (auto* w : check1_)
        keys->watch(w);
    for (auto* w : command_)
        keys->watch(w);
}

// Makes the controls, places them and connects them. They are created with the window as parent
// and the group-box layouts then move them under their frames, so Qt owns them and the members are
// plain pointers. Boxes that are hidden are still made, because form() and showForm() walk the
// whole of text1_ without testing for null.
void ItemsWindow::build()
{
    auto* root = new QGridLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // Makes the entry box for index i and stores it in text1_ at that index. The event filter
    // installed here is what brings the box's key presses and focus changes to eventFilter(), and
    // so to the key filtering and recalculation.
    auto makeBox = [this](int i, int maxLength, bool right) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString("Text1_%1").arg(i));
        b->setMaxLength(maxLength);
        if (right)
            b->setAlignment(Qt::AlignRight);
        b->installEventFilter(this);
        text1_[size_t(i)] = b;
        return b;
    };
    auto label = [this](const QString& name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        return l;
    };
    auto check = [this](int i, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString("Check1_%1").arg(i));
        c->installEventFilter(this);
        check1_[size_t(i)] = c;
        return c;
    };

    // Search frame.
    auto* search = new QGroupBox("Αναζήτηση με ", this);
    search->setObjectName("SSFrame1_2");
    auto* sg = new QGridLayout(search);
    sg->addWidget(label("Label2_3", "&1.Κωδικό ή BARCODE"), 0, 0);
    sg->addWidget(makeBox(box::CodeSearch, 15, true), 0, 1);
    sg->addWidget(label("Label2_4", "&2. ή   περιγραφή"), 1, 0);
    sg->addWidget(makeBox(box::DescriptionSearch, 25, false), 1, 1);
    sg->addWidget(check(tick::WithStockOnly, "Μόνο με  υπόλοιπο"), 2, 0);
    sg->addWidget(check(tick::PressOnly, "&4.Να είναι περιοδικό ή εφημερίδα"), 2, 1);
    sg->addWidget(label("Label1_1", ""), 3, 0);
    check1_[tick::WithStockOnly]->hide();
    check1_[tick::PressOnly]->hide();
    SetUpperCase(text1_[box::CodeSearch]);
    SetUpperCase(text1_[box::DescriptionSearch]);

    auto* left = new QVBoxLayout;
    left->addWidget(search);
    left->addWidget(label("Label2_16", "Αρχείο ειδών"));
    // The catalogue reads its rows a page at a time as it scrolls: a broad search costs a page.
    catalogue_ = new QListView(this);
    catalogue_->setObjectName("DBList1_0");
    catalogue_->setFont(fixedFont());
    catalogue_->setUniformItemSizes(true);
    catalogue_->installEventFilter(this);
    // The model is a child of the view, so it lives as long as the view does. Rows are read as the
    // list scrolls, after requeryCatalogue() has returned, so a read that fails then is reported
    // through this handler and not through that method's catch.
    catalogueModel_ = new PagedListModel(catalogue_);
    catalogueModel_->setErrorHandler([this](const std::exception& e) { catalogueFailed(e); });
    catalogue_->setModel(catalogueModel_);
    connect(catalogue_, &QListView::clicked, this,
            [this](const QModelIndex& index) { pickFromList(dblist::Catalogue, index.row()); });
    ChooseWithKeys(catalogue_);
    // Only these two lists are kept in list_. The catalogue is a separate view with its own model,
    // so code that takes a list index must treat dblist::Catalogue apart, as pickInto() does.
    for (int i : {dblist::Purchases, dblist::DocumentEntries}) {
        list_[size_t(i)] = new QListWidget(this);
        list_[size_t(i)]->setObjectName(QString("DBList1_%1").arg(i));
        list_[size_t(i)]->setFont(fixedFont());
        list_[size_t(i)]->installEventFilter(this);
        connect(list_[size_t(i)], &QListWidget::itemClicked, this,
                [this, i](QListWidgetItem* item) { pickFromList(i, list_[size_t(i)]->row(item)); });
        ChooseWithKeys(list_[size_t(i)]);
    }
    // A catalogue line whole: code, barcode and description, and the issue text of the row.
    catalogue_->setMinimumWidth(
        QFontMetrics(fixedFont()).horizontalAdvance(QString(15 + 1 + 15 + 1 + 25 + 1 + 4, '0')) +
        2 * catalogue_->frameWidth() + catalogue_->verticalScrollBar()->sizeHint().width() + 4);
    left->addWidget(catalogue_, 1);
    left->addWidget(check(tick::NotReturned, "Είδη που δεν έχουν επιστραφεί"));
    check1_[tick::NotReturned]->hide();
    root->addLayout(left, 0, 0, 3, 1);

    // Entry frame.
    auto* entry = new QGroupBox("Στοιχεία παραστατικού", this);
    entry->setObjectName("SSFrame1_1");
    auto* eg = new QGridLayout(entry);
    for (int i = 0; i < combo::Count; ++i) {
        combo1_[size_t(i)] = new QComboBox(this);
        combo1_[size_t(i)]->setObjectName(QString("Combo1_%1").arg(i));
        combo1_[size_t(i)]->installEventFilter(this);
    }
    combo1_[combo::Department]->setFont(fixedFont());
    combo2_ = new QComboBox(this);
    combo2_->setObjectName("Combo2_0");
    combo2_->installEventFilter(this);
    // Makes the button for command i and connects it to the entry of kActions with the same index,
    // whatever order the buttons are made in.
    auto button = [this](int i, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString("Command1_%1").arg(i));
        if (!tip.isEmpty())
            b->setToolTip(tip);
        b->installEventFilter(this);
        // Command1(0) .. Command1(8), in the order of their indexes.
        static constexpr std::array<void (ItemsWindow::*)(), cmd::Count> kActions{
            &ItemsWindow::insertPurchase,  &ItemsWindow::changePurchase,        &ItemsWindow::deletePurchase,
            &ItemsWindow::leave,           &ItemsWindow::checkDocument,         &ItemsWindow::newEntry,
            &ItemsWindow::overwriteTotals, &ItemsWindow::profitFromRetailPrice, &ItemsWindow::changeCodes};
        connect(b, &QPushButton::clicked, this, [this, i] { (this->*kActions[size_t(i)])(); });
        command_[size_t(i)] = b;
        return b;
    };
    // Two labels of one box stand one above the other; long captions wrap, so that the entry
    // frame and the catalogue list fit a 1024-pixel screen side by side.
    auto pair = [&](const QString& firstName, const QString& first, const QString& secondName, const QString& second) {
        auto* v = new QVBoxLayout;
        v->setSpacing(0);
        v->addWidget(label(firstName, first));
        v->addWidget(label(secondName, second));
        return v;
    };
    auto wrapped = [&](const QString& name, const QString& caption) {
        QLabel* l = label(name, caption);
        l->setWordWrap(true);
        return l;
    };
    int r = 0;
    eg->addWidget(label("Label2_18", "&3. Προμηθευτής"), r, 0);
    eg->addWidget(combo1_[combo::Supplier], r, 1, 1, 3);
    ++r;
    eg->addWidget(label("Label2_10", "Ημερομηνία"), r, 0);
    eg->addWidget(makeBox(box::DocumentDate, 10, false), r, 1);
    eg->addWidget(label("Label2_9", "Αρ. Δελτίου"), r, 2);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(makeBox(box::DocumentNumber, 6, true));
    numberRow->addWidget(button(cmd::CheckDocument, "", "Εύρεση ειδών τιμολογίου"));
    numberRow->addWidget(button(cmd::ChangeCodes, "", "Μεταβολή στοιχείων είδους"));
    command_[cmd::CheckDocument]->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    command_[cmd::ChangeCodes]->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    command_[cmd::ChangeCodes]->hide();
    eg->addLayout(numberRow, r, 3);
    ++r;
    eg->addWidget(label("Label2_0", "&4. Κωδικός"), r, 0);
    eg->addWidget(makeBox(box::Code, 15, true), r, 1);
    text1_[box::Code]->setToolTip("Ο κωδικός του προϊόντος (15 ψηφία μέγιστο)");
    eg->addWidget(label("Label2_28", "BARCODE"), r, 2);
    eg->addWidget(makeBox(box::Barcode, 15, true), r, 3);
    text1_[box::Barcode]->setToolTip("Το Barcode του προϊόντος");
    ++r;
    eg->addWidget(wrapped("Label2_29", "Barcode ΑργοςΝετ"), r, 0);
    eg->addWidget(makeBox(box::NetworkBarcode, 15, true), r, 1);
    text1_[box::NetworkBarcode]->setToolTip("Το Barcode που έχει στην ΑργοςΝετ");
    auto* profitLabel = label("Label2_32", "% κέρδος");
    profitLabel->setToolTip("% έκπτωση στην αξία του τεμάχιου");
    eg->addWidget(profitLabel, r, 2);
    eg->addWidget(makeBox(box::ProfitPercent, 5, true), r, 3);
    // Five typed characters; the value is shown as "##0.000" (or a loaded "###,##0.00") whole.
    LimitTyping(text1_[box::ProfitPercent], 5, 8);
    ++r;
    eg->addWidget(wrapped("Label2_1", "Περιγραφή  (μέγιστο 25 χαρ)"), r, 0);
    eg->addWidget(makeBox(box::Description, 25, false), r, 1, 1, 3);
    ++r;
    eg->addWidget(wrapped("Label2_26", "Κατηγορία προϊόντος"), r, 0);
    eg->addWidget(combo2_, r, 1);
    eg->addWidget(label("Label2_2", "ΦΠΑ τιμολ."), r, 2);
    auto* vatRow = new QHBoxLayout;
    vatRow->addWidget(combo1_[combo::Vat], 1);
    vatRow->addWidget(label("Label2_20", "="));
    vatLabel_ = label("Label2_38", "ΦΠΑ");
    vatRow->addWidget(vatLabel_, 1);
    eg->addLayout(vatRow, r, 3);
    ++r;
    eg->addWidget(label("Label2_8", "Τεμάχια"), r, 0);
    eg->addWidget(makeBox(box::Pieces, 15, true), r, 1);
    text1_[box::Pieces]->setToolTip("Πόσα τεμάχια αναφέρει το παραστατικό");
    eg->addLayout(pair("Label2_30", "Αξια/τεμάχιο", "Label2_33", "στο τιμολόγιο"), r, 2);
    eg->addWidget(makeBox(box::UnitValue, 10, true), r, 3);
    text1_[box::UnitValue]->setToolTip("Αξία ανά τεμάχιο με ΦΠΑ");
    ++r;
    eg->addLayout(pair("Label2_31", "% εκπτ", "Label2_34", "τιμολόγιου"), r, 0);
    eg->addWidget(makeBox(box::DiscountPercent, 5, false), r, 1);
    LimitTyping(text1_[box::DiscountPercent], 5, 6); // shown as "##0.00"
    eg->addLayout(pair("Label2_6", "Αξια", "Label2_35", "έκπτωσης"), r, 2);
    eg->addWidget(makeBox(box::DiscountValue, 18, false), r, 3);
    text1_[box::DiscountValue]->setToolTip("Εκπτωση επί της αξίας του είδους / τεμάχιο");
    ++r;
    eg->addLayout(pair("Label2_7", "Λιανική τιμή", "Label2_36", "με ΦΠΑ"), r, 0);
    eg->addWidget(makeBox(box::RetailPrice, 10, false), r, 1);
    text1_[box::RetailPrice]->setToolTip("Πόσο το πουλάμε ");
    eg->addLayout(pair("Label2_21", "Αξία τιμολογίου", "Label2_37", "χωρίς ΦΠΑ"), r, 2);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(makeBox(box::LineValue, 10, false), 1);
    valueRow->addWidget(button(cmd::ProfitFromRetailPrice, "? ", "Υπολογισμός του κέρδους από την αξία πώλησης"));
    command_[cmd::ProfitFromRetailPrice]->hide();
    eg->addLayout(valueRow, r, 3);
    text1_[box::LineValue]->setToolTip("Η αξία στο παραστατικό  γι΄αυτά τα τεμάχια");
    ++r;
    eg->addWidget(wrapped("Label2_11", "Τμήμα προϊόντος στη ταμειακή μηχανή"), r, 0);
    eg->addWidget(combo1_[combo::Department], r, 1, 1, 3);
    ++r;
    eg->addWidget(check(tick::WatchMinimum, "Ελάχιστο  υπόλοιπο"), r, 0);
    eg->addWidget(makeBox(box::Minimum, 10, true), r, 1);
    text1_[box::Minimum]->setToolTip("Η ελάχιστη ποσότητα που πρέπει να έχει η αποθήκη");
    eg->addWidget(label("Label2_12", "Υπόλοιπο"), r, 2);
    eg->addWidget(makeBox(box::Stock, 6, true), r, 3);
    text1_[box::Stock]->setToolTip("Πόσα τεμάχια υπάρχουν ακόμα στην αποθήκη");
    text1_[box::Stock]->setEnabled(false);
    ++r;
    // Boxes that are never shown: the value per piece without VAT and those of press rows.
    eg->addWidget(label("Label2_24", "χ ΦΠΑ"), r, 0);
    eg->addWidget(makeBox(box::UnitCostWithoutVat, 10, false), r, 1);
    text1_[box::UnitCostWithoutVat]->setToolTip("Αξία ανά τεμάχιο χωρίς ΦΠΑ");
    text1_[box::UnitCostWithoutVat]->hide();
    text1_[box::UnitCostWithoutVat]->setEnabled(false);
    findChild<QLabel*>("Label2_24")->hide();
    eg->addWidget(label("Label2_5", "Κωδικός έκδοσης"), r, 2);
    eg->addWidget(makeBox(box::IssueCode, 15, false), r, 3);
    ++r;
    eg->addWidget(label("Label2_14", "Τεύχος"), r, 0);
    eg->addWidget(makeBox(box::IssueNumber, 10, false), r, 1);
    eg->addWidget(label("Label2_13", "Αλλο"), r, 2);
    eg->addWidget(makeBox(box::IssueDescription, 15, false), r, 3);
    ++r;
    eg->addWidget(label("Label2_17", "Αξια/τεμάχιο"), r, 0);
    eg->addWidget(label("Label2_19", "*"), r, 1);
    eg->addWidget(check(tick::Press, "&6 Είναι περιοδικό ή εφημερίδα"), r, 2);
    eg->addWidget(check(tick::PaidCash, "Εξοφλήθηκε με μετρητά"), r, 3);
    // The labels are found again by the object names given when they were made. The result is used
    // without a null test, so a renamed label has to be renamed here and in the list of buddies as
    // well.
    for (const char* n : {"Label2_5", "Label2_14", "Label2_13", "Label2_17", "Label2_19"})
        findChild<QLabel*>(n)->hide();
    for (int i : {box::IssueCode, box::IssueNumber, box::IssueDescription})
        text1_[size_t(i)]->hide();
    check1_[tick::Press]->hide();
    check1_[tick::PaidCash]->hide();
    SetUpperCase(text1_[box::Code]);
    SetUpperCase(text1_[box::IssueCode]);
    root->addWidget(entry, 0, 1);

    // Purchases frame.
    auto* purchases = new QGroupBox("Αγορές που έχουν γίνει στο είδος", this);
    purchases->setObjectName("SSFrame1_3");
    auto* pg = new QVBoxLayout(purchases);
    auto* ph = label("Label2_15", "&Ημερομηνία    περιγραφή               ποσότητα    τιμή");
    ph->setFont(fixedFont());
    pg->addWidget(ph);
    pg->addWidget(list_[dblist::Purchases]);
    root->addWidget(purchases, 1, 1);

    // Document frame.
    auto* document = new QGroupBox("Εγραφές που έχουν γίνει στο παραστατικό", this);
    document->setObjectName("SSFrame1_0");
    auto* dg = new QGridLayout(document);
    auto* dh = label("Label2_22", "&Περιγραφή                           ποσότητα    αξία τιμολογίου");
    dh->setFont(fixedFont());
    dg->addWidget(dh, 0, 0, 1, 8);
    dg->addWidget(list_[dblist::DocumentEntries], 1, 0, 1, 8);
    dg->addWidget(label("Label2_23", "Σύνολο τεμαχίων: "), 2, 0);
    totalPieces_ = label("Label1_24", "0");
    dg->addWidget(totalPieces_, 2, 1);
    dg->addWidget(label("Label2_25", "Σύνολο Αξίας: "), 2, 2);
    dg->addWidget(label("Label2_27", "ΦΠΑ: "), 2, 4);
    // The boxes take every second column, between the labels already placed: box 0 goes to column
    // 3, after the label in column 2, and box 1 to column 5, after the label in column 4.
    for (int i = 0; i < total::Count; ++i) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString("Text2_%1").arg(i));
        b->setAlignment(Qt::AlignRight);
        b->installEventFilter(this);
        text2_[size_t(i)] = b;
        dg->addWidget(b, 2, 3 + 2 * i);
    }
    dg->addWidget(label("Label2_39", "="), 2, 6);
    totalWithVat_ = label("Label1_0", "0");
    dg->addWidget(totalWithVat_, 2, 7);
    totalPieces_->setStyleSheet("color: darkred");
    totalWithVat_->setStyleSheet("color: darkred");
    root->addWidget(document, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(cmd::Insert, "F10 Εισαγωγή  "));
    buttons->addWidget(button(cmd::Change, "&Mεταβολή "));
    buttons->addWidget(button(cmd::Delete, "Διαγραφή "));
    buttons->addWidget(button(cmd::NewEntry, "Καθαρισμός της  φόρμας", "Καθαρισμός πεδίων"));
    buttons->addWidget(button(cmd::OverwriteTotals, "Μεταβολή αξιών τιμολογίου"));
    buttons->addWidget(button(cmd::Leave, "F12 Εξοδος  "));
    root->addLayout(buttons, 3, 0, 1, 2);

    // The access keys of the labels move to their boxes and lists.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label2_3", text1_[box::CodeSearch]},   {"Label2_4", text1_[box::DescriptionSearch]},
        {"Label2_18", combo1_[combo::Supplier]}, {"Label2_0", text1_[box::Code]},
        {"Label2_15", list_[dblist::Purchases]}, {"Label2_22", list_[dblist::DocumentEntries]}};
    for (const auto& [name, buddy] : buddies)
        findChild<QLabel*>(name)->setBuddy(buddy);

    // Enter (a Tab) walks the entry of a line row by row, as the screen shows it: the lists of
    // the entry were made before its boxes and came first, and the document's picture buttons
    // took the Enter after the document number (where a second Enter pressed them, and stayed).
    // The buttons stay within reach of Tab after the entry.
    QWidget* const entryOrder[] = {combo1_[combo::Supplier],
                                   text1_[box::DocumentDate],
                                   text1_[box::DocumentNumber],
                                   text1_[box::Code],
                                   text1_[box::Barcode],
                                   text1_[box::NetworkBarcode],
                                   text1_[box::ProfitPercent],
                                   text1_[box::Description],
                                   combo2_,
                                   combo1_[combo::Vat],
                                   text1_[box::Pieces],
                                   text1_[box::UnitValue],
                                   text1_[box::DiscountPercent],
                                   text1_[box::DiscountValue],
                                   text1_[box::RetailPrice],
                                   text1_[box::LineValue],
                                   combo1_[combo::Department],
                                   check1_[tick::WatchMinimum],
                                   text1_[box::Minimum],
                                   command_[cmd::CheckDocument],
                                   command_[cmd::ChangeCodes],
                                   command_[cmd::ProfitFromRetailPrice]};
    // Each call links one neighbouring pair, so the array reads as the order of Tab. The loop has
    // to run after the controls have been placed in their frames, because Qt links only widgets of
    // the same window.
    for (size_t i = 1; i < std::size(entryOrder); ++i)
        setTabOrder(entryOrder[i - 1], entryOrder[i]);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1_0");
    // The timer repeats until it is stopped. searchTick() counts its ticks and stops it when the
    // search is due.
    connect(timer_, &QTimer::timeout, this, &ItemsWindow::searchTick);
    for (int i : {box::CodeSearch, box::DescriptionSearch})
        connect(text1_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { searchChanged(i); });
    // The clicked signal comes from the user only. The setChecked() calls elsewhere in this class
    // therefore start no search.
    for (int i : {tick::WithStockOnly, tick::PressOnly, tick::NotReturned})
        connect(check1_[size_t(i)], &QCheckBox::clicked, this, [this] { searchChanged(box::DescriptionSearch); });
    // The activated signal is not sent by setCurrentIndex(), so showForm() and the clearing
    // methods can set the rate without a recalculation. Choosing the rate already remembered does
    // nothing, which keeps a retail price typed by hand from being worked out again.
    connect(combo1_[combo::Vat], qOverload<int>(&QComboBox::activated), this, [this] {
        if (combo1_[combo::Vat]->currentText() == rememberedVat_)
            return;
        rememberedVat_ = combo1_[combo::Vat]->currentText();
        PurchaseForm f = form();
        RecalcRetailPrice(f, work_, context_.fourDecimalPrices);
        showForm(f);
    });
}

// Fills the choice lists from the store and gives the boxes their starting values. It needs an
// open db_ and finished controls. Missing suppliers or categories are reported, and the filling
// goes on after the message.
void ItemsWindow::initItemsWindow()
{
    HourglassScope busy(busy_);
    Messages& m = messages_;
    if (SupplierCount(*db_) == 0) {
        m.show("Δεν έχουν οριστεί οι προμηθευτές", "Προσοχή", MsgIcon::Exclamation);
        busy.end();
        hide();
    }
    pump();
    combo1_[combo::Supplier]->clear();
    for (const ListEntry& e : SupplierList(*db_))
        combo1_[combo::Supplier]->addItem(qs(e.text), qint64(e.id));
    // No supplier is chosen at the start. form() then leaves the supplier unset, so the user has
    // to pick one instead of storing under the first in the list.
    combo1_[combo::Supplier]->setCurrentIndex(-1);
    combo2_->clear();
    if (ProductCategoryCount(*db_) == 0) {
        m.show("Δεν έχουν οριστεί οι κατηγορίες των προϊόντων", "Προσοχή", MsgIcon::Exclamation);
        combo2_->addItem("Γενικά");
    }
    {
        QStringList categories;
        for (const std::string& name : ProductCategoryNames(*db_))
            categories << qs(name);
        // The names are sorted here without regard to case, so the list does not depend on the
        // order in which the store returns them.
        categories.sort(Qt::CaseInsensitive);
        combo2_->addItems(categories);
    }
    combo2_->setCurrentIndex(-1);
    for (int i = box::Code; i <= box::NetworkBarcode; ++i)
        text1_[size_t(i)]->clear();
    text1_[box::DocumentDate]->setText(qs(regional::formatDate(MinuteClockNow().date())));
    for (int i : {box::DiscountValue, box::Pieces, box::Stock, box::Minimum, box::UnitCostWithoutVat, box::LineValue,
                  box::UnitValue, box::DiscountPercent, box::ProfitPercent})
        text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[total::Value]->setText("0");
    text2_[total::Vat]->setText("0");
    command_[cmd::OverwriteTotals]->setEnabled(false);
    combo1_[combo::Department]->clear();
    for (const ListEntry& e : DepartmentList(*db_))
        combo1_[combo::Department]->addItem(qs(e.text), int(e.id));
    combo1_[combo::Department]->setCurrentIndex(combo1_[combo::Department]->count() ? 0 : -1);
    emptyPurchasesList();
    SetDigitsOnly(text1_[box::Pieces]);
    SetDigitsOnly(text1_[box::DocumentNumber]);
    SetDigitsOnly(text1_[box::Minimum]);
    SetUpperCase(text1_[box::Description]);
    check1_[tick::WithStockOnly]->setChecked(true);
    check1_[tick::WatchMinimum]->setChecked(false);
    check1_[tick::PressOnly]->setChecked(false);
    command_[cmd::Change]->setEnabled(false);
    command_[cmd::Delete]->setEnabled(false);
    // Leaves no search pending: the catalogue stays empty until the user changes a search box or
    // one of its ticks.
    searchCountdown_ = 0;
    timer_->stop();
}

// Takes a copy of the entry as it stands on the screen, including text that has not been checked
// yet. Operations change the copy, and nothing of it reaches the controls until showForm() is
// called.
PurchaseForm ItemsWindow::form() const
{
    PurchaseForm f;
    for (size_t i = 0; i < text1_.size(); ++i)
        f.box[i] = str(text1_[i]->text());
    f.vatLabel = str(vatLabel_->text());
    f.vatPosition = combo1_[combo::Vat]->currentIndex();
    // Department and supplier are filled in only when something is chosen. An unset value
    // therefore means no choice and cannot be mistaken for an id of zero.
    if (combo1_[combo::Department]->currentIndex() >= 0)
        f.department = combo1_[combo::Department]->currentData().toInt();
    if (combo1_[combo::Supplier]->currentIndex() >= 0)
        f.supplier = combo1_[combo::Supplier]->currentData().toLongLong();
    f.supplierName = str(combo1_[combo::Supplier]->currentText());
    f.category = str(combo2_->currentText());
    f.watchMinimum = check1_[tick::WatchMinimum]->isChecked();
    f.press = check1_[tick::Press]->isChecked();
    f.paidCash = check1_[tick::PaidCash]->isChecked();
    f.totalPieces = str(totalPieces_->text());
    f.totalValue = str(text2_[total::Value]->text());
    f.totalVat = str(text2_[total::Vat]->text());
    f.totalWithVat = str(totalWithVat_->text());
    return f;
}

// Selects the item whose data equals the value and leaves the selection alone when there is none.
// Supplier ids are stored as qint64 and department ids as int; both are found, since QVariant
// compares numbers by value.
void ItemsWindow::selectData(QComboBox* combo, qint64 value)
{
    const int i = combo->findData(value);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

// Writes a form back to the controls, whole. Anything put into a control between form() and this
// call is overwritten by the older copy, so a method that changes controls directly has to do it
// before form() or after showForm().
void ItemsWindow::showForm(const PurchaseForm& f)
{
    // Boxes whose text is unchanged are left alone. Setting the same text again would still move
    // the cursor to the end and drop the selection and the undo history, in the very box the user
    // may have just entered.
    for (size_t i = 0; i < text1_.size(); ++i)
        if (text1_[i]->text() != qs(f.box[i]))
            text1_[i]->setText(qs(f.box[i]));
    vatLabel_->setText(qs(f.vatLabel));
    combo1_[combo::Vat]->setCurrentIndex(f.vatPosition);
    // An unset department or supplier leaves the current choice as it is, whereas an empty
    // category clears its box. A category name that is not in the list also leaves the previous
    // choice showing.
    if (f.department)
        selectData(combo1_[combo::Department], *f.department);
    if (f.supplier)
        selectData(combo1_[combo::Supplier], *f.supplier);
    if (f.category.empty())
        combo2_->setCurrentIndex(-1);
    else if (const int i = combo2_->findText(qs(f.category)); i >= 0)
        combo2_->setCurrentIndex(i);
    check1_[tick::WatchMinimum]->setChecked(f.watchMinimum);
    check1_[tick::Press]->setChecked(f.press);
    check1_[tick::PaidCash]->setChecked(f.paidCash);
    totalPieces_->setText(qs(f.totalPieces));
    text2_[total::Value]->setText(qs(f.totalValue));
    text2_[total::Vat]->setText(qs(f.totalVat));
    totalWithVat_->setText(qs(f.totalWithVat));
}

// For actions that have no refusal to report: the body counts as ready once it returns. If it
// throws, runFormAction() still treats the action as failed.
void ItemsWindow::runAction(const std::function<void(Messages&)>& body)
{
    runFormAction([&body](Messages& m) {
        body(m);
        return true;
    });
}

// The frame shared by the button actions: it handles waiting events, refuses to start inside
// another action, marks the window busy and reports exceptions. The body returns true when the
// form it leaves is ready for the keys typed meanwhile. A false result or an exception leaves
// ready false, and those keys are dropped.
void ItemsWindow::runFormAction(const std::function<bool(Messages&)>& body)
{
    // Keys typed while the action runs go to the form it leaves, never to the one it works on.
    KeptKeysScope kept(this);
    // Events already waiting are handled before the test, because one of them may start another
    // action or be the focus change that completes a box. Once busy_ is held, leaveBox() would
    // ignore that focus change.
    pump();
    if (busy_)
        return;
    // Declared after kept, so it is destroyed first. By the time the held keys are released the
    // window is no longer busy, and typing is filtered and searched as usual.
    const HourglassScope busy(busy_);
    pump();
    bool ready = false;
    safely([&] { ready = body(messages_); });
    if (!ready)
        kept.drop();
    pump();
    pump();
}

// Must be called before runFormAction(), not inside its body: leaveBox() returns at once when
// busy_ is set, and the stored line would then lack the last recalculation. It covers only the
// boxes named in the loop; with the focus anywhere else it does nothing.
void ItemsWindow::finishTyping()
{
    // F10 or an access key leaves the focus in the box typed last: it ends the typing there as
    // leaving the box would, so that the line stored is the line its figures make.
    QWidget* const focused = focusWidget();
    for (int i : {box::Pieces, box::UnitValue, box::DiscountPercent, box::DiscountValue, box::ProfitPercent})
        if (focused == text1_[size_t(i)])
            leaveBox(i);
}

// Stores the entry as a new purchase line and prepares the window for the next line of the same
// document.
void ItemsWindow::insertPurchase()
{
    finishTyping();
    runFormAction([this](Messages& m) {
        PurchaseForm f = form();
        const Outcome o =
            InsertPurchase(*db_, context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_, m);
        // Shown whatever the outcome, so a refused line stays on the screen as InsertPurchase left
        // it. It must come before resetAfterSave(), or the stored line would be written back over
        // the emptied boxes.
        showForm(f);
        if (o != Outcome::Done)
            return false;
        // The reset comes before the refresh because it sets the document's totals to zero. It
        // keeps the supplier, date and number, from which the refresh then reads the document
        // again.
        resetAfterSave();
        refreshDocumentEntries();
        // The focus moves while busy_ is still set. The box that loses it therefore runs no check
        // over the cleared form.
        text1_[box::Code]->setFocus();
        return true;
    });
}

// Stores the entry over the purchase held in loaded_. With nothing loaded it does nothing and
// reports itself ready, so keys typed meanwhile are kept.
void ItemsWindow::changePurchase()
{
    finishTyping();
    runFormAction([this](Messages& m) {
        if (!loaded_)
            return true;
        PurchaseForm f = form();
        const Outcome o = ChangePurchase(*db_, context_.storeCode, context_.rights, context_.fourDecimalPrices, f,
                                         work_, *loaded_, m);
        showForm(f);
        if (o != Outcome::Done)
            return false;
        loaded_.reset();
        resetAfterSave();
        refreshDocumentEntries();
        // resetAfterSave() leaves the Insert button as it is, and picking a purchase had disabled
        // it. This call enables it again, and also clears the supplier, so the window is back to a
        // new entry.
        clearItemsForm();
        return true;
    });
}

// Deletes the purchase held in loaded_, without reading the entry boxes. Any outcome other than
// Done leaves both the form and loaded_ untouched, so the user can try again.
void ItemsWindow::deletePurchase()
{
    runAction([this](Messages& m) {
        if (!loaded_)
            return;
        if (DeletePurchase(*db_, context_.rights, context_.fourDecimalPrices, *loaded_, m) == Outcome::Done) {
            loaded_.reset();
            for (int i = box::Code; i <= box::IssueDescription; ++i)
                if (i != box::DocumentNumber && i != box::DocumentDate)
                    text1_[size_t(i)]->clear();
            for (int i : {box::Minimum, box::UnitCostWithoutVat, box::DiscountValue, box::RetailPrice, box::Pieces})
                text1_[size_t(i)]->setText("0");
            combo1_[combo::Vat]->setCurrentIndex(0);
            emptyPurchasesList();
            command_[cmd::Change]->setEnabled(false);
            command_[cmd::Delete]->setEnabled(false);
            requeryCatalogue();
            resetAfterSave();
            refreshDocumentEntries();
        }
    });
}

// Closes the window unless an action is running. The busy mark is ended before close(), so the
// window is not left marked busy while it is hidden.
void ItemsWindow::leave()
{
    pump();
    if (busy_)
        return;
    HourglassScope busy(busy_);
    pump();
    busy.end();
    close();
}

// Lists what is already stored for the document typed in the entry. The line being entered is
// cleared first; the supplier, date and number survive that and are what the form is then checked
// for.
void ItemsWindow::checkDocument()
{
    runAction([this](Messages& m) {
        resetAfterSave();
        if (CheckDocumentKey(form(), m))
            refreshDocumentEntries();
    });
}

void ItemsWindow::newEntry()
{
    runAction([this](Messages&) { clearItemsForm(); });
}

void ItemsWindow::overwriteTotals()
{
    runAction([this](Messages& m) {
        // Only a successful overwrite is followed by a refresh, which replaces the typed totals
        // with those read from the store. After a refusal the typed figures remain.
        if (OverwriteDocumentTotals(*db_, context_.rights, form(), m))
            refreshDocumentEntries();
    });
}

// Works the profit out from the retail price on a copy of the form. It uses the same work_ as the
// box checks and the storing methods, so later calculations carry on from what it leaves there.
void ItemsWindow::profitFromRetailPrice()
{
    runAction([this](Messages&) {
        PurchaseForm f = form();
        ProfitFromRetailPrice(f, work_);
        showForm(f);
    });
}

void ItemsWindow::changeCodes()
{
    runAction([this](Messages&) {
        if (context_.rights.maySeeHiddenKeys) {
            std::unique_ptr<QDialog> change = MakeCodeChangeWindow(context_, messages_, this);
            // The dialog runs inside the action, so busy_ stays set until it closes and this
            // window starts no search or recalculation behind it. The pointer deletes the dialog
            // before the action ends.
            if (change)
                change->exec();
        }
        // Clears the entry, whose code may have just been changed in the dialog, and reads the
        // catalogue again if a search has run.
        resetAfterSave();
    });
}

// Returns true when the work finished and false when it threw a std::exception, after logging and
// showing the message. Steps already taken on the controls are not undone, so a caller must be
// ready for a half-filled form. Other kinds of exception pass through.
bool ItemsWindow::safely(const std::function<void()>& work)
{
    // A failing read or write ends the action, not the program; the window stays usable.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "items window:" << e.what();
        messages_.show(std::string(kActionFailed) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
    }
    return false;
}

void ItemsWindow::emptyPurchasesList()
{
    list_[dblist::Purchases]->setEnabled(false);
    list_[dblist::Purchases]->clear();
    list_[dblist::Purchases]->setEnabled(true);
}

// Returns the window to an empty new entry and keeps only the date and document number. Unlike
// resetAfterSave(), it also drops the supplier, enables Insert, and empties and disables the list
// of document entries.
void ItemsWindow::clearItemsForm()
{
    loaded_.reset();
    text1_[box::DocumentNumber]->setEnabled(true);
    text1_[box::DocumentDate]->setEnabled(true);
    // Both texts are read here because the loop below clears the whole range of boxes, these two
    // included. They are written back after it.
    const QString date = text1_[box::DocumentDate]->text(), number = text1_[box::DocumentNumber]->text();
    // Only users with this right may edit the document date. The same rule is applied again
    // wherever the entry is reset or a row is picked, so a change to it has to be made in each of
    // those places.
    text1_[box::DocumentDate]->setEnabled(context_.rights.maySeeHiddenKeys);
    text1_[box::Code]->setEnabled(true);
    for (int i : {box::Barcode, box::NetworkBarcode}) {
        text1_[size_t(i)]->clear();
        text1_[size_t(i)]->setEnabled(true);
    }
    for (int i = box::Code; i <= box::IssueDescription; ++i)
        text1_[size_t(i)]->clear();
    combo1_[combo::Vat]->setCurrentIndex(0);
    combo1_[combo::Supplier]->setEnabled(true);
    combo1_[combo::Supplier]->setCurrentIndex(-1);
    // Has to follow the clearing loop: the numeric boxes must hold "0" and not an empty text when
    // form() reads them for a calculation.
    for (int i : {box::DiscountValue, box::RetailPrice, box::Pieces, box::UnitCostWithoutVat, box::LineValue,
                  box::UnitValue, box::DiscountPercent, box::ProfitPercent})
        text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[total::Value]->setText("0");
    text2_[total::Vat]->setText("0");
    totalWithVat_->setText("0");
    vatLabel_->setText("0,00");
    check1_[tick::PaidCash]->setChecked(false);
    combo2_->setCurrentIndex(-1);
    text1_[box::DocumentDate]->setText(date);
    text1_[box::DocumentNumber]->setText(number);
    emptyPurchasesList();
    requeryCatalogue();
    command_[cmd::Insert]->setEnabled(true);
    command_[cmd::Change]->setEnabled(false);
    command_[cmd::Delete]->setEnabled(false);
    text1_[box::Stock]->setText("0");
    text1_[box::Minimum]->setText("0");
    check1_[tick::WatchMinimum]->setChecked(false);
    check1_[tick::Press]->setChecked(false);
    command_[cmd::OverwriteTotals]->setEnabled(false);
    list_[dblist::DocumentEntries]->clear();
    list_[dblist::DocumentEntries]->setEnabled(false);
}

// Clears the line but stays on the same document: the supplier choice, the date and the number are
// kept. It runs after a line is stored or deleted, before a document is listed, after the code
// dialog, and when the code search box is left. It does not enable Insert; clearItemsForm() does
// that.
void ItemsWindow::resetAfterSave()
{
    // The boxes no longer show a stored purchase. Forgetting it here keeps a later Change or
    // Delete from acting on a row the user cannot see.
    loaded_.reset();
    text1_[box::DocumentNumber]->setEnabled(true);
    text1_[box::DocumentDate]->setEnabled(true);
    const QString date = text1_[box::DocumentDate]->text(), number = text1_[box::DocumentNumber]->text();
    text1_[box::DocumentDate]->setEnabled(context_.rights.maySeeHiddenKeys);
    text1_[box::Code]->setEnabled(true);
    for (int i : {box::Barcode, box::NetworkBarcode}) {
        text1_[size_t(i)]->clear();
        text1_[size_t(i)]->setEnabled(true);
    }
    for (int i = box::Code; i <= box::IssueDescription; ++i)
        text1_[size_t(i)]->clear();
    combo1_[combo::Supplier]->setEnabled(true);
    combo2_->setCurrentIndex(-1);
    combo1_[combo::Vat]->setCurrentIndex(0);
    for (int i : {box::DiscountValue, box::RetailPrice, box::Pieces, box::UnitCostWithoutVat, box::LineValue,
                  box::UnitValue, box::DiscountPercent, box::ProfitPercent})
        text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[total::Value]->setText("0");
    text2_[total::Vat]->setText("0");
    totalWithVat_->setText("0");
    vatLabel_->setText("0,00");
    command_[cmd::OverwriteTotals]->setEnabled(false);
    check1_[tick::PaidCash]->setChecked(false);
    text1_[box::DocumentNumber]->setText(number);
    text1_[box::DocumentDate]->setText(date);
    emptyPurchasesList();
    command_[cmd::Change]->setEnabled(false);
    command_[cmd::Delete]->setEnabled(false);
    requeryCatalogue();
}

// Reads the entries and totals of the document named by the form and shows them. When the form
// gives no complete key it returns early, with the list enabled but its rows and the totals as
// they were.
void ItemsWindow::refreshDocumentEntries()
{
    list_[dblist::DocumentEntries]->setEnabled(true);
    const auto key = KeyOfForm(form());
    if (!key)
        return;
    try {
        // The whole view is read before the list is cleared, so a failing read leaves the previous
        // rows and totals on the screen. Only DbError is caught here; other exceptions go on to
        // the action that called.
        const DocumentView view = RefreshDocumentEntries(*db_, context_.rights, *key);
        list_[dblist::DocumentEntries]->clear();
        for (const auto& e : view.entries) {
            auto* item = new QListWidgetItem(qs(e.text), list_[dblist::DocumentEntries]);
            item->setData(kDataRole, qint64(e.aa));
            item->setData(kDataRole + 1, qs(e.code));
        }
        text2_[total::Value]->setText(qs(view.value));
        text2_[total::Vat]->setText(qs(view.vat));
        totalPieces_->setText(qs(view.pieces));
        totalWithVat_->setText(qs(view.withVat));
        // The view may have nothing to say about this button. Its state is then left as the caller
        // set it.
        if (view.overwriteEnabled)
            command_[cmd::OverwriteTotals]->setEnabled(*view.overwriteEnabled);
    } catch (const DbError& e) {
        messages_.show("Λάθος " + std::to_string(e.number()) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
    }
}

void ItemsWindow::listPurchases(const std::string& code)
{
    list_[dblist::Purchases]->clear();
    for (const auto& p : PurchasesOfItem(*db_, code, check1_[tick::NotReturned]->isChecked())) {
        auto* item = new QListWidgetItem(qs(p.text), list_[dblist::Purchases]);
        item->setData(kDataRole, qint64(p.aa));
    }
}

// Shows stock, minimum and the tick for watching it. With plainMinimum the minimum has no
// thousands separator: 1500 is shown as 1500, while otherwise the format groups it by thousands.
// An item without a stock row returns early, so its minimum and tick stay as they were.
void ItemsWindow::showStock(const std::string& code, bool plainMinimum)
{
    const auto stock = StockOf(*db_, code);
    if (!stock) {
        // An item without a stock row shows no stock.
        text1_[box::Stock]->clear();
        return;
    }
    text1_[box::Stock]->setText(qs(regional::format(double(stock->total), plainMinimum ? "#,###,##0" : "#,##0")));
    check1_[tick::WatchMinimum]->setChecked(stock->watch);
    text1_[box::Minimum]->setText(plainMinimum ? QString::number(stock->minimum)
                                               : qs(regional::format(double(stock->minimum), "#,##0")));
}

// Loads the stored purchase aa into the form and remembers it in loaded_, which changePurchase()
// and deletePurchase() work on.
void ItemsWindow::fillFromPurchase(int64_t aa)
{
    PurchaseForm f = form();
    bool mayChange = false;
    loaded_ = FillFromPurchaseRow(*db_, context_.rights, aa, f, mayChange);
    showForm(f);
    // The commands open only when the row was found and may be changed. Callers that allow less
    // must disable buttons after this call, since it sets all three.
    for (int i : {cmd::Change, cmd::Delete, cmd::OverwriteTotals})
        command_[size_t(i)]->setEnabled(loaded_ && mayChange);
}

// Entry point for a chosen row of any of the three lists. Row numbers are checked in pickInto(),
// which treats a row outside the list as nothing chosen.
void ItemsWindow::pickFromList(int index, int row)
{
    if (busy_)
        return;
    // Keys typed while the entry loads go to its boxes once they show it.
    const KeptKeysScope kept(this);
    // Held while the row is loaded, so the texts set on the way start no box check. It is declared
    // after kept and therefore ends before the held keys are released.
    const HourglassScope busy(busy_);
    pump();
    safely([&] { pickInto(index, row); });
}

// Each list opens a different set of commands. A catalogue row starts a new line for that item, so
// only Insert is open. A purchase of the item may be changed but not deleted from here. An entry
// of the document may be both changed and deleted, when the rights allow it. Runs with busy_ held
// by pickFromList().
void ItemsWindow::pickInto(int index, int row)
{
    if (index == dblist::Catalogue) {
        // The document's date and number are carried across the clearing, so several items can be
        // picked one after another for the same document.
        const QString date = text1_[box::DocumentDate]->text(), number = text1_[box::DocumentNumber]->text();
        for (int i = box::Code; i <= box::IssueDescription; ++i)
            text1_[size_t(i)]->clear();
        combo1_[combo::Vat]->setCurrentIndex(0);
        for (int i : {box::DiscountValue, box::RetailPrice, box::Pieces})
            text1_[size_t(i)]->setText("0");
        text1_[box::DocumentNumber]->setEnabled(true);
        text1_[box::DocumentDate]->setEnabled(context_.rights.maySeeHiddenKeys);
        text1_[box::DocumentNumber]->setText(number);
        text1_[box::DocumentDate]->setText(date);
        pump();
        for (int i : {box::UnitCostWithoutVat, box::UnitValue, box::DiscountPercent})
            text1_[size_t(i)]->setText("0");
        text2_[total::Value]->setText("0");
        text2_[total::Vat]->setText("0");
        totalWithVat_->setText("0");
        for (int i : {box::Barcode, box::NetworkBarcode}) {
            text1_[size_t(i)]->clear();
            text1_[size_t(i)]->setEnabled(true);
        }
        command_[cmd::OverwriteTotals]->setEnabled(false);
        loaded_.reset();
        // The entry has been cleared by this point even if the row is not valid. Only rows the
        // model has read so far count, since it loads them by page.
        if (row >= 0 && row < catalogueModel_->rowCount()) {
            const std::string code = str(catalogueModel_->id(row).toString());
            text1_[box::Code]->setEnabled(false);
            text1_[box::Barcode]->setEnabled(false);
            command_[cmd::Change]->setEnabled(false);
            command_[cmd::Delete]->setEnabled(false);
            command_[cmd::Insert]->setEnabled(true);
            combo1_[combo::Supplier]->setEnabled(true);
            listPurchases(code);
            showStock(code, true);
            // Read after showStock(), because showForm() writes every box back. A copy taken
            // earlier would put the cleared stock and minimum over the values just shown.
            PurchaseForm f = form();
            if (FillFromCatalogueRow(*db_, code, f))
                showForm(f);
            list_[dblist::DocumentEntries]->setEnabled(false);
        }
    } else if (index == dblist::Purchases && row >= 0 && row < list_[dblist::Purchases]->count()) {
        fillFromPurchase(list_[dblist::Purchases]->item(row)->data(kDataRole).toLongLong());
        // These lines must follow fillFromPurchase(), which may have enabled Delete. Change and
        // OverwriteTotals keep the state it gave them.
        command_[cmd::Insert]->setEnabled(false);
        command_[cmd::Delete]->setEnabled(false);
        combo1_[combo::Supplier]->setEnabled(false);
        text1_[box::Code]->setEnabled(false);
        text1_[box::DocumentNumber]->setEnabled(false);
        text1_[box::DocumentDate]->setEnabled(context_.rights.maySeeHiddenKeys);
        // The code box is filled by fillFromPurchase(), so the stock can be looked up only after
        // it.
        showStock(str(text1_[box::Code]->text()), false);
        refreshDocumentEntries();
    } else if (index == dblist::DocumentEntries && row >= 0 && row < list_[dblist::DocumentEntries]->count()) {
        auto* item = list_[dblist::DocumentEntries]->item(row);
        // The code comes from the list item here, so the stock can be shown first.
        // fillFromPurchase() then reads the form with the stock already in it and writes it back
        // unchanged unless the row says otherwise.
        showStock(str(item->data(kDataRole + 1).toString()), false);
        pump();
        fillFromPurchase(item->data(kDataRole).toLongLong());
        // A stored entry keeps its identity while it is edited: supplier, code, barcodes, document
        // number and date are locked, the date even for users who may otherwise edit it.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 command_[cmd::Insert], combo1_[combo::Supplier], text1_[box::Code], text1_[box::DocumentNumber],
                 text1_[box::DocumentDate], text1_[box::Barcode], text1_[box::NetworkBarcode]})
            w->setEnabled(false);
    }
}

// Starts the wait before a search, or starts it again at each change. Changes made while an action
// runs are ignored.
void ItemsWindow::searchChanged(int index)
{
    if (busy_)
        return;
    // Two ticks of 200 ms make a search start about 400 ms after the last change. The first tick
    // lowers the count from 2 to 1 and returns; the second brings it to 0 and searches. Another
    // key in between sets the count back to 2 and restarts the timer.
    searchCountdown_ = 2;
    pendingSearchBox_ = index;
    timer_->start(200);
}

void ItemsWindow::searchTick()
{
    if (--searchCountdown_ > 0)
        return;
    searchCountdown_ = 0;
    // Stopped before the search, which can show a message and so handle events. A tick arriving
    // then would start the search a second time.
    timer_->stop();
    searchCatalogue(pendingSearchBox_);
}

// Runs the search unless an action holds the window, in which case this search is dropped and not
// tried again. The index only confirms that a search box asked for it; the query itself uses the
// text of both boxes.
void ItemsWindow::searchCatalogue(int index)
{
    if (busy_ || (index != box::CodeSearch && index != box::DescriptionSearch))
        return;
    const HourglassScope busy(busy_);
    // From here on the clearing methods also refresh the catalogue, through requeryCatalogue().
    // Before the first search they leave it empty.
    searched_ = true;
    safely([this] { requeryCatalogue(); });
}

// Runs the catalogue query again with the present text of both search boxes. It is called after
// searches and after each reset of the entry, so stored changes show in the list.
void ItemsWindow::requeryCatalogue()
{
    // The list starts empty; it follows the search boxes once a search has run.
    if (!searched_)
        return;
    try {
        const CatalogueQuery q = CatalogueSearchQuery(*db_, str(text1_[box::CodeSearch]->text()),
                                                      str(text1_[box::DescriptionSearch]->text()));
        // ReadCatalogueRow() carries this value from one row to the next. It has to be empty
        // before a new query, or the first new row would be read against the last row of the old
        // one.
        lastCatalogueRow_.reset();
        // The callback can run long after this method returns, each time the list needs more rows,
        // so it captures only the window and no local variable. The second value of each row is
        // the item code, which pickInto() gets back from the model's id().
        catalogueModel_->setQuery(*db_, q.sql, q.params, [this](Statement& st) -> std::optional<PagedListModel::Row> {
            auto e = ReadCatalogueRow(st, lastCatalogueRow_);
            if (!e)
                return std::nullopt;
            return PagedListModel::Row{qs(e->text), qs(e->code)};
        });
    } catch (const std::exception& e) {
        // A failed query leaves an empty list instead of rows that no longer match the search
        // boxes.
        catalogueModel_->clear();
        catalogueFailed(e);
    }
}

void ItemsWindow::catalogueFailed(const std::exception& e)
{
    // Reported as every other failing action of the window is.
    qWarning().noquote() << "catalogue search failed:" << QString::fromUtf8(e.what());
    messages_.show(std::string(kActionFailed) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
}

// Completes a box as its focus leaves it: the form is read, checked and recalculated by
// LeaveEntryBox(), then shown. It is called from the FocusOut event and from finishTyping().
void ItemsWindow::leaveBox(int index)
{
    if (busy_)
        return;
    // If a message opened by the check takes the focus, another FocusOut arrives while this call
    // is still running. The flag makes that inner call return at once.
    const HourglassScope busy(busy_);
    safely([&] {
        if (index == box::CodeSearch) {
            // Leaving the code search box clears the line being entered, whether or not the search
            // text was changed. The supplier, date and document number stay.
            resetAfterSave();
        } else {
            PurchaseForm f = form();
            // The text remembered at FocusIn goes along, so the check can compare what the box
            // holds now with what it held on entry.
            LeaveEntryBox(index, f, work_, context_.fourDecimalPrices, messages_, str(enteredText_[size_t(index)]));
            showForm(f);
        }
    });
}

// Filters typed characters, remembers texts when a box is entered and completes the box when it is
// left. Returning true swallows the event; what is not swallowed goes on to QDialog.
bool ItemsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (size_t i = 0; i < text1_.size(); ++i) {
            // Keys without text, and control characters below 32 such as Enter, Tab and Backspace,
            // skip the filter, so editing and moving keep working in each box.
            if (watched != text1_[i] || key->text().isEmpty() || key->text()[0].unicode() < 32)
                continue;
            // While an action runs the filter stands aside: what is typed as the action ends (the
            // next line's code, in the box the action gave the focus) is typed as it comes.
            if (busy_)
                break;
            const char32_t ch = key->text().toUcs4().value(0);
            // There are three results. No value swallows the key, the same character lets the box
            // handle it normally, and a different character is typed in its place.
            const auto out = FilterEntryKey(int(i), ch);
            if (!out)
                return true;
            if (*out != ch) {
                // Inserted through the box itself, so it replaces the selection and respects the
                // maximum length as a typed character would. The original key is then swallowed,
                // or both characters would appear.
                text1_[i]->insert(QString::fromUcs4(&*out, 1));
                return true;
            }
        }
        for (size_t i = 0; i < text2_.size(); ++i) {
            if (watched != text2_[i] || key->text().isEmpty() || key->text()[0].unicode() < 32)
                continue;
            if (!FilterTotalsKey(key->text().toUcs4().value(0)))
                return true;
        }
    } else if (type == QEvent::FocusIn) {
        for (size_t i = 0; i < text1_.size(); ++i)
            if (watched == text1_[i]) {
                // Taken before any typing, as the earlier text that leaveBox() passes on. The
                // index is the same as in text1_.
                enteredText_[i] = text1_[i]->text();
                SelectOnEntry(text1_[i]);
            }
        for (size_t i = 0; i < text2_.size(); ++i)
            if (watched == text2_[i]) {
                rememberedTotals_[i] = text2_[i]->text();
                SelectOnEntry(text2_[i]);
            }
        if (watched == combo1_[combo::Vat])
            rememberedVat_ = combo1_[combo::Vat]->currentText();
    } else if (type == QEvent::FocusOut) {
        // The focus also leaves when another window comes to the front, so a check may run
        // although the user has not moved to another box.
        for (size_t i = 0; i < text1_.size(); ++i)
            if (watched == text1_[i])
                leaveBox(int(i));
        for (size_t i = 0; i < text2_.size(); ++i)
            if (watched == text2_[i]) {
                std::string t = str(text2_[i]->text());
                // Works on the text in t and may change it, given the total remembered on entry.
                // The result is written back in either case.
                LeaveTotalsBox(t, str(rememberedTotals_[i]), messages_);
                text2_[i]->setText(qs(t));
            }
    }
    return QDialog::eventFilter(watched, event);
}

void ItemsWindow::reject()
{
    // Escape reaches here through the dialog's own key handling: the window stays open.
}

// The base class would call reject() here, which does nothing in this class, and the window would
// stay open. Hiding and accepting directly is what lets close() work. The timer is stopped first,
// so no search runs for a hidden window.
void ItemsWindow::closeEvent(QCloseEvent* event)
{
    timer_->stop();
    hide();
    event->accept();
}

// Returns the window, not yet shown, or null after reporting a DbError; callers must test for
// null. Other exceptions pass through. The caller owns the result, and since the parent would also
// delete it as a child, the pointer has to be released or destroyed before the parent goes.
std::unique_ptr<ItemsWindow> MakeItemsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    std::unique_ptr<ItemsWindow> window;
    try {
        window = std::make_unique<ItemsWindow>(context, messages, parent);
    } catch (const DbError& e) {
        // Without a readable store the window cannot work; the program goes on.
        messages.show("Λάθος " + std::to_string(e.number()) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
        return nullptr;
    }
    window->setModal(false);
    return window;
}

} // namespace kiostra::items
