#include "items/ItemsWindow.h"

#include "common/PagedListModel.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/SharedState.h"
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

constexpr int kDataRole = Qt::UserRole;

QFont fixedFont()
{
    // The size the lists were drawn for: a catalogue line shows whole beside the entry frame.
    QFont f("Courier New", 8);
    f.setStyleHint(QFont::Monospace);
    return f;
}

void pump() { QCoreApplication::processEvents(); }

} // namespace

ItemsWindow::ItemsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("Eidh");
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    build();
    // Load.
    setWindowTitle(qs(storesettings::windowCaption("KatalogosEidvn", "Caption", "Κατάλογος ειδών")));
    timer_->stop();
    CentreFormWhenShown(this);
    SetUpControls(this);
    db_ = Database::open(currentStorePath());
    PrepareItemsConnection(*db_);
    command_[1]->setVisible(true);
    command_[2]->setVisible(true);
    command_[8]->setVisible(MaySeeHiddenKeys);
    command_[6]->setEnabled(false);
    command_[6]->setVisible(true);
    catalogueModel_->clear();
    initItemsWindow();
    combo1_[0]->clear();
    for (const auto& c : kVatChoices) combo1_[0]->addItem(c.text, c.code);
    combo1_[0]->setCurrentIndex(kVatPosition18);
}

ItemsWindow::~ItemsWindow() = default;

void ItemsWindow::build()
{
    auto* root = new QGridLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto makeBox = [this](int i, int maxLength, bool right) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString("Text1_%1").arg(i));
        b->setMaxLength(maxLength);
        if (right) b->setAlignment(Qt::AlignRight);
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
    sg->addWidget(makeBox(0, 15, true), 0, 1);
    sg->addWidget(label("Label2_4", "&2. ή   περιγραφή"), 1, 0);
    sg->addWidget(makeBox(1, 25, false), 1, 1);
    sg->addWidget(check(0, "Μόνο με  υπόλοιπο"), 2, 0);
    sg->addWidget(check(3, "&4.Να είναι περιοδικό ή εφημερίδα"), 2, 1);
    sg->addWidget(label("Label1_1", ""), 3, 0);
    check1_[0]->hide();
    check1_[3]->hide();
    SetUpperCase(text1_[0]);
    SetUpperCase(text1_[1]);

    auto* left = new QVBoxLayout;
    left->addWidget(search);
    left->addWidget(label("Label2_16", "Αρχείο ειδών"));
    // The catalogue reads its rows a page at a time as it scrolls: a broad search costs a page.
    catalogue_ = new QListView(this);
    catalogue_->setObjectName("DBList1_0");
    catalogue_->setFont(fixedFont());
    catalogue_->setUniformItemSizes(true);
    catalogue_->installEventFilter(this);
    catalogueModel_ = new PagedListModel(catalogue_);
    catalogueModel_->setErrorHandler([this](const std::exception& e) { catalogueFailed(e); });
    catalogue_->setModel(catalogueModel_);
    connect(catalogue_, &QListView::clicked, this, [this](const QModelIndex& index) { pickFromList(0, index.row()); });
    for (int i = 1; i < 3; ++i) {
        list_[size_t(i)] = new QListWidget(this);
        list_[size_t(i)]->setObjectName(QString("DBList1_%1").arg(i));
        list_[size_t(i)]->setFont(fixedFont());
        list_[size_t(i)]->installEventFilter(this);
        connect(list_[size_t(i)], &QListWidget::itemClicked, this,
                [this, i](QListWidgetItem* item) { pickFromList(i, list_[size_t(i)]->row(item)); });
    }
    // A catalogue line whole: code, barcode and description, and the issue text of the row.
    catalogue_->setMinimumWidth(QFontMetrics(fixedFont()).horizontalAdvance(QString(15 + 1 + 15 + 1 + 25 + 1 + 4, '0')) +
                                2 * catalogue_->frameWidth() + catalogue_->verticalScrollBar()->sizeHint().width() + 4);
    left->addWidget(catalogue_, 1);
    left->addWidget(check(4, "Είδη που δεν έχουν επιστραφεί"));
    check1_[4]->hide();
    root->addLayout(left, 0, 0, 3, 1);

    // Entry frame.
    auto* entry = new QGroupBox("Στοιχεία παραστατικού", this);
    entry->setObjectName("SSFrame1_1");
    auto* eg = new QGridLayout(entry);
    for (int i = 0; i < 3; ++i) {
        combo1_[size_t(i)] = new QComboBox(this);
        combo1_[size_t(i)]->setObjectName(QString("Combo1_%1").arg(i));
        combo1_[size_t(i)]->installEventFilter(this);
    }
    combo1_[1]->setFont(fixedFont());
    combo2_ = new QComboBox(this);
    combo2_->setObjectName("Combo2_0");
    combo2_->installEventFilter(this);
    for (int i : {0, 3, 4, 5, 6, 7, 8}) {
        command_[size_t(i)] = nullptr;
    }
    auto button = [this](int i, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString("Command1_%1").arg(i));
        if (!tip.isEmpty()) b->setToolTip(tip);
        b->installEventFilter(this);
        // Command1(0) .. Command1(8), in the order of their indexes.
        static constexpr std::array<void (ItemsWindow::*)(), 9> kActions{
            &ItemsWindow::insertPurchase, &ItemsWindow::changePurchase, &ItemsWindow::deletePurchase,
            &ItemsWindow::leave,          &ItemsWindow::checkDocument,  &ItemsWindow::newEntry,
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
    eg->addWidget(combo1_[2], r, 1, 1, 3);
    ++r;
    eg->addWidget(label("Label2_10", "Ημερομηνία"), r, 0);
    eg->addWidget(makeBox(9, 10, false), r, 1);
    eg->addWidget(label("Label2_9", "Αρ. Δελτίου"), r, 2);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(makeBox(8, 6, true));
    numberRow->addWidget(button(4, "", "Εύρεση ειδών τιμολογίου"));
    numberRow->addWidget(button(8, "", "Μεταβολή στοιχείων είδους"));
    command_[4]->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    command_[8]->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    command_[8]->hide();
    eg->addLayout(numberRow, r, 3);
    ++r;
    eg->addWidget(label("Label2_0", "&4. Κωδικός"), r, 0);
    eg->addWidget(makeBox(2, 15, true), r, 1);
    text1_[2]->setToolTip("Ο κωδικός του προϊόντος (15 ψηφία μέγιστο)");
    eg->addWidget(label("Label2_28", "BARCODE"), r, 2);
    eg->addWidget(makeBox(16, 15, true), r, 3);
    text1_[16]->setToolTip("Το Barcode του προϊόντος");
    ++r;
    eg->addWidget(wrapped("Label2_29", "Barcode ΑργοςΝετ"), r, 0);
    eg->addWidget(makeBox(17, 15, true), r, 1);
    text1_[17]->setToolTip("Το Barcode που έχει στην ΑργοςΝετ");
    auto* profitLabel = label("Label2_32", "% κέρδος");
    profitLabel->setToolTip("% έκπτωση στην αξία του τεμάχιου");
    eg->addWidget(profitLabel, r, 2);
    eg->addWidget(makeBox(20, 5, true), r, 3);
    ++r;
    eg->addWidget(wrapped("Label2_1", "Περιγραφή  (μέγιστο 25 χαρ)"), r, 0);
    eg->addWidget(makeBox(4, 25, false), r, 1, 1, 3);
    ++r;
    eg->addWidget(wrapped("Label2_26", "Κατηγορία προϊόντος"), r, 0);
    eg->addWidget(combo2_, r, 1);
    eg->addWidget(label("Label2_2", "ΦΠΑ τιμολ."), r, 2);
    auto* vatRow = new QHBoxLayout;
    vatRow->addWidget(combo1_[0], 1);
    vatRow->addWidget(label("Label2_20", "="));
    vatLabel_ = label("Label2_38", "ΦΠΑ");
    vatRow->addWidget(vatLabel_, 1);
    eg->addLayout(vatRow, r, 3);
    ++r;
    eg->addWidget(label("Label2_8", "Τεμάχια"), r, 0);
    eg->addWidget(makeBox(7, 15, true), r, 1);
    text1_[7]->setToolTip("Πόσα τεμάχια αναφέρει το παραστατικό");
    eg->addLayout(pair("Label2_30", "Αξια/τεμάχιο", "Label2_33", "στο τιμολόγιο"), r, 2);
    eg->addWidget(makeBox(18, 10, true), r, 3);
    text1_[18]->setToolTip("Αξία ανά τεμάχιο με ΦΠΑ");
    ++r;
    eg->addLayout(pair("Label2_31", "% εκπτ", "Label2_34", "τιμολόγιου"), r, 0);
    eg->addWidget(makeBox(19, 5, false), r, 1);
    eg->addLayout(pair("Label2_6", "Αξια", "Label2_35", "έκπτωσης"), r, 2);
    eg->addWidget(makeBox(5, 18, false), r, 3);
    text1_[5]->setToolTip("Εκπτωση επί της αξίας του είδους / τεμάχιο");
    ++r;
    eg->addLayout(pair("Label2_7", "Λιανική τιμή", "Label2_36", "με ΦΠΑ"), r, 0);
    eg->addWidget(makeBox(6, 10, false), r, 1);
    text1_[6]->setToolTip("Πόσο το πουλάμε ");
    eg->addLayout(pair("Label2_21", "Αξία τιμολογίου", "Label2_37", "χωρίς ΦΠΑ"), r, 2);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(makeBox(15, 10, false), 1);
    valueRow->addWidget(button(7, "? ", "Υπολογισμός του κέρδους από την αξία πώλησης"));
    command_[7]->hide();
    eg->addLayout(valueRow, r, 3);
    text1_[15]->setToolTip("Η αξία στο παραστατικό  γι΄αυτά τα τεμάχια");
    ++r;
    eg->addWidget(wrapped("Label2_11", "Τμήμα προϊόντος στη ταμειακή μηχανή"), r, 0);
    eg->addWidget(combo1_[1], r, 1, 1, 3);
    ++r;
    eg->addWidget(check(1, "Ελάχιστο  υπόλοιπο"), r, 0);
    eg->addWidget(makeBox(13, 10, true), r, 1);
    text1_[13]->setToolTip("Η ελάχιστη ποσότητα που πρέπει να έχει η αποθήκη");
    eg->addWidget(label("Label2_12", "Υπόλοιπο"), r, 2);
    eg->addWidget(makeBox(10, 6, true), r, 3);
    text1_[10]->setToolTip("Πόσα τεμάχια υπάρχουν ακόμα στην αποθήκη");
    text1_[10]->setEnabled(false);
    ++r;
    // Boxes that are never shown: the value per piece without VAT and those of press rows.
    eg->addWidget(label("Label2_24", "χ ΦΠΑ"), r, 0);
    eg->addWidget(makeBox(14, 10, false), r, 1);
    text1_[14]->setToolTip("Αξία ανά τεμάχιο χωρίς ΦΠΑ");
    text1_[14]->hide();
    text1_[14]->setEnabled(false);
    findChild<QLabel*>("Label2_24")->hide();
    eg->addWidget(label("Label2_5", "Κωδικός έκδοσης"), r, 2);
    eg->addWidget(makeBox(3, 15, false), r, 3);
    ++r;
    eg->addWidget(label("Label2_14", "Τεύχος"), r, 0);
    eg->addWidget(makeBox(11, 10, false), r, 1);
    eg->addWidget(label("Label2_13", "Αλλο"), r, 2);
    eg->addWidget(makeBox(12, 15, false), r, 3);
    ++r;
    eg->addWidget(label("Label2_17", "Αξια/τεμάχιο"), r, 0);
    eg->addWidget(label("Label2_19", "*"), r, 1);
    eg->addWidget(check(2, "&6 Είναι περιοδικό ή εφημερίδα"), r, 2);
    eg->addWidget(check(5, "Εξοφλήθηκε με μετρητά"), r, 3);
    for (const char* n : {"Label2_5", "Label2_14", "Label2_13", "Label2_17", "Label2_19"})
        findChild<QLabel*>(n)->hide();
    for (int i : {3, 11, 12}) text1_[size_t(i)]->hide();
    check1_[2]->hide();
    check1_[5]->hide();
    SetUpperCase(text1_[2]);
    SetUpperCase(text1_[3]);
    root->addWidget(entry, 0, 1);

    // Purchases frame.
    auto* purchases = new QGroupBox("Αγορές που έχουν γίνει στο είδος", this);
    purchases->setObjectName("SSFrame1_3");
    auto* pg = new QVBoxLayout(purchases);
    auto* ph = label("Label2_15", "&Ημερομηνία    περιγραφή               ποσότητα    τιμή");
    ph->setFont(fixedFont());
    pg->addWidget(ph);
    pg->addWidget(list_[1]);
    root->addWidget(purchases, 1, 1);

    // Document frame.
    auto* document = new QGroupBox("Εγραφές που έχουν γίνει στο παραστατικό", this);
    document->setObjectName("SSFrame1_0");
    auto* dg = new QGridLayout(document);
    auto* dh = label("Label2_22", "&Περιγραφή                           ποσότητα    αξία τιμολογίου");
    dh->setFont(fixedFont());
    dg->addWidget(dh, 0, 0, 1, 8);
    dg->addWidget(list_[2], 1, 0, 1, 8);
    dg->addWidget(label("Label2_23", "Σύνολο τεμαχίων: "), 2, 0);
    totalPieces_ = label("Label1_24", "0");
    dg->addWidget(totalPieces_, 2, 1);
    dg->addWidget(label("Label2_25", "Σύνολο Αξίας: "), 2, 2);
    dg->addWidget(label("Label2_27", "ΦΠΑ: "), 2, 4);
    for (int i = 0; i < 2; ++i) {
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
    buttons->addWidget(button(0, "F10 Εισαγωγή  "));
    buttons->addWidget(button(1, "&Mεταβολή "));
    buttons->addWidget(button(2, "Διαγραφή "));
    buttons->addWidget(button(5, "Καθαρισμός της  φόρμας", "Καθαρισμός πεδίων"));
    buttons->addWidget(button(6, "Μεταβολή αξιών τιμολογίου"));
    buttons->addWidget(button(3, "F12 Εξοδος  "));
    root->addLayout(buttons, 3, 0, 1, 2);

    // The access keys of the labels move to their boxes and lists.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label2_3", text1_[0]}, {"Label2_4", text1_[1]}, {"Label2_18", combo1_[2]},
        {"Label2_0", text1_[2]}, {"Label2_15", list_[1]}, {"Label2_22", list_[2]}};
    for (const auto& [name, buddy] : buddies)
        findChild<QLabel*>(name)->setBuddy(buddy);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1_0");
    connect(timer_, &QTimer::timeout, this, &ItemsWindow::searchTick);
    for (int i : {0, 1})
        connect(text1_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { searchChanged(i); });
    for (int i : {0, 3, 4})
        connect(check1_[size_t(i)], &QCheckBox::clicked, this, [this] { searchChanged(1); });
    connect(combo1_[0], qOverload<int>(&QComboBox::activated), this, [this] {
        if (combo1_[0]->currentText() == rememberedVat_) return;
        rememberedVat_ = combo1_[0]->currentText();
        PurchaseForm f = form();
        RecalcRetailPrice(f, work_);
        showForm(f);
    });
}

void ItemsWindow::initItemsWindow()
{
    setBusy(true);
    Messages& m = Messages::instance();
    if (SupplierCount(*db_) == 0) {
        m.show("Δεν έχουν οριστεί οι προμηθευτές", "Προσοχή", MsgIcon::Exclamation);
        setBusy(false);
        hide();
    }
    pump();
    combo1_[2]->clear();
    for (const ListEntry& e : SupplierList(*db_))
        combo1_[2]->addItem(qs(e.text), qint64(e.id));
    combo1_[2]->setCurrentIndex(-1);
    combo2_->clear();
    if (ProductCategoryCount(*db_) == 0) {
        m.show("Δεν έχουν οριστεί οι κατηγορίες των προϊόντων", "Προσοχή", MsgIcon::Exclamation);
        combo2_->addItem("Γενικά");
    }
    {
        QStringList categories;
        for (const std::string& name : ProductCategoryNames(*db_))
            categories << qs(name);
        categories.sort(Qt::CaseInsensitive);
        combo2_->addItems(categories);
    }
    combo2_->setCurrentIndex(-1);
    for (int i = 2; i <= 17; ++i) text1_[size_t(i)]->clear();
    text1_[9]->setText(qs(regional::formatDate(MinuteClockNow().date())));
    for (int i : {5, 7, 10, 13, 14, 15, 18, 19, 20}) text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[0]->setText("0");
    text2_[1]->setText("0");
    command_[6]->setEnabled(false);
    combo1_[1]->clear();
    for (const ListEntry& e : DepartmentList(*db_))
        combo1_[1]->addItem(qs(e.text), int(e.id));
    combo1_[1]->setCurrentIndex(combo1_[1]->count() ? 0 : -1);
    emptyPurchasesList();
    SetDigitsOnly(text1_[7]);
    SetDigitsOnly(text1_[8]);
    SetDigitsOnly(text1_[13]);
    SetUpperCase(text1_[4]);
    check1_[0]->setChecked(true);
    check1_[1]->setChecked(false);
    check1_[3]->setChecked(false);
    command_[1]->setEnabled(false);
    command_[2]->setEnabled(false);
    searchCountdown_ = 0;
    timer_->stop();
    setBusy(false);
}

PurchaseForm ItemsWindow::form() const
{
    PurchaseForm f;
    for (size_t i = 0; i < text1_.size(); ++i) f.box[i] = str(text1_[i]->text());
    f.vatLabel = str(vatLabel_->text());
    f.vatPosition = combo1_[0]->currentIndex();
    if (combo1_[1]->currentIndex() >= 0) f.department = combo1_[1]->currentData().toInt();
    if (combo1_[2]->currentIndex() >= 0) f.supplier = combo1_[2]->currentData().toLongLong();
    f.supplierName = str(combo1_[2]->currentText());
    f.category = str(combo2_->currentText());
    f.watchMinimum = check1_[1]->isChecked();
    f.press = check1_[2]->isChecked();
    f.paidCash = check1_[5]->isChecked();
    f.totalPieces = str(totalPieces_->text());
    f.totalValue = str(text2_[0]->text());
    f.totalVat = str(text2_[1]->text());
    f.totalWithVat = str(totalWithVat_->text());
    return f;
}

void ItemsWindow::selectData(QComboBox* combo, qint64 value)
{
    const int i = combo->findData(value);
    if (i >= 0) combo->setCurrentIndex(i);
}

void ItemsWindow::showForm(const PurchaseForm& f)
{
    for (size_t i = 0; i < text1_.size(); ++i)
        if (text1_[i]->text() != qs(f.box[i])) text1_[i]->setText(qs(f.box[i]));
    vatLabel_->setText(qs(f.vatLabel));
    combo1_[0]->setCurrentIndex(f.vatPosition);
    if (f.department) selectData(combo1_[1], *f.department);
    if (f.supplier) selectData(combo1_[2], *f.supplier);
    if (f.category.empty())
        combo2_->setCurrentIndex(-1);
    else if (const int i = combo2_->findText(qs(f.category)); i >= 0)
        combo2_->setCurrentIndex(i);
    check1_[1]->setChecked(f.watchMinimum);
    check1_[2]->setChecked(f.press);
    check1_[5]->setChecked(f.paidCash);
    totalPieces_->setText(qs(f.totalPieces));
    text2_[0]->setText(qs(f.totalValue));
    text2_[1]->setText(qs(f.totalVat));
    totalWithVat_->setText(qs(f.totalWithVat));
}

void ItemsWindow::setBusy(bool busy)
{
    busy_ = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void ItemsWindow::runAction(const std::function<void(Messages&)>& body)
{
    pump();
    if (busy_) return;
    setBusy(true);
    // Idle again however the action ends, a throw included.
    struct Idle {
        ItemsWindow* window;
        ~Idle() { window->setBusy(false); }
    } idle{this};
    pump();
    safely([&] { body(Messages::instance()); });
    pump();
    pump();
}

void ItemsWindow::insertPurchase()
{
    runAction([this](Messages& m) {
        PurchaseForm f = form();
        const Outcome o = InsertPurchase(*db_, f, work_, m);
        showForm(f);
        if (o == Outcome::Done) {
            resetAfterSave();
            refreshDocumentEntries();
            text1_[2]->setFocus();
        }
    });
}

void ItemsWindow::changePurchase()
{
    runAction([this](Messages& m) {
        if (!loaded_) return;
        PurchaseForm f = form();
        const Outcome o = ChangePurchase(*db_, f, work_, *loaded_, m);
        showForm(f);
        if (o == Outcome::Done) {
            loaded_.reset();
            resetAfterSave();
            refreshDocumentEntries();
            clearItemsForm();
        }
    });
}

void ItemsWindow::deletePurchase()
{
    runAction([this](Messages& m) {
        if (!loaded_) return;
        if (DeletePurchase(*db_, *loaded_, m) == Outcome::Done) {
            loaded_.reset();
            for (int i = 2; i <= 12; ++i)
                if (i != 8 && i != 9) text1_[size_t(i)]->clear();
            for (int i : {13, 14, 5, 6, 7}) text1_[size_t(i)]->setText("0");
            combo1_[0]->setCurrentIndex(0);
            emptyPurchasesList();
            command_[1]->setEnabled(false);
            command_[2]->setEnabled(false);
            requeryCatalogue();
            resetAfterSave();
            refreshDocumentEntries();
        }
    });
}

void ItemsWindow::leave()
{
    pump();
    if (busy_) return;
    setBusy(true);
    pump();
    setBusy(false);
    close();
}

void ItemsWindow::checkDocument()
{
    runAction([this](Messages& m) {
        resetAfterSave();
        if (CheckDocumentKey(form(), m)) refreshDocumentEntries();
    });
}

void ItemsWindow::newEntry()
{
    runAction([this](Messages&) { clearItemsForm(); });
}

void ItemsWindow::overwriteTotals()
{
    runAction([this](Messages& m) {
        if (OverwriteDocumentTotals(*db_, form(), m)) refreshDocumentEntries();
    });
}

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
        if (MaySeeHiddenKeys) {
            std::unique_ptr<QDialog> change(CreateCodeChangeWindow(this));
            if (change) change->exec();
        }
        resetAfterSave();
    });
}

bool ItemsWindow::safely(const std::function<void()>& work)
{
    // A failing read or write ends the action, not the program; the window stays usable.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "items window:" << e.what();
        Messages::instance().show(std::string(kActionFailed) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
    }
    return false;
}

void ItemsWindow::emptyPurchasesList()
{
    list_[1]->setEnabled(false);
    list_[1]->clear();
    list_[1]->setEnabled(true);
}

void ItemsWindow::clearItemsForm()
{
    loaded_.reset();
    text1_[8]->setEnabled(true);
    text1_[9]->setEnabled(true);
    const QString date = text1_[9]->text(), number = text1_[8]->text();
    text1_[9]->setEnabled(MaySeeHiddenKeys);
    text1_[2]->setEnabled(true);
    for (int i : {16, 17}) {
        text1_[size_t(i)]->clear();
        text1_[size_t(i)]->setEnabled(true);
    }
    for (int i = 2; i <= 12; ++i) text1_[size_t(i)]->clear();
    combo1_[0]->setCurrentIndex(0);
    combo1_[2]->setEnabled(true);
    combo1_[2]->setCurrentIndex(-1);
    for (int i : {5, 6, 7, 14, 15, 18, 19, 20}) text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[0]->setText("0");
    text2_[1]->setText("0");
    totalWithVat_->setText("0");
    vatLabel_->setText("0,00");
    check1_[5]->setChecked(false);
    combo2_->setCurrentIndex(-1);
    text1_[9]->setText(date);
    text1_[8]->setText(number);
    emptyPurchasesList();
    requeryCatalogue();
    command_[0]->setEnabled(true);
    command_[1]->setEnabled(false);
    command_[2]->setEnabled(false);
    text1_[10]->setText("0");
    text1_[13]->setText("0");
    check1_[1]->setChecked(false);
    check1_[2]->setChecked(false);
    command_[6]->setEnabled(false);
    list_[2]->clear();
    list_[2]->setEnabled(false);
}

void ItemsWindow::resetAfterSave()
{
    loaded_.reset();
    text1_[8]->setEnabled(true);
    text1_[9]->setEnabled(true);
    const QString date = text1_[9]->text(), number = text1_[8]->text();
    text1_[9]->setEnabled(MaySeeHiddenKeys);
    text1_[2]->setEnabled(true);
    for (int i : {16, 17}) {
        text1_[size_t(i)]->clear();
        text1_[size_t(i)]->setEnabled(true);
    }
    for (int i = 2; i <= 12; ++i) text1_[size_t(i)]->clear();
    combo1_[2]->setEnabled(true);
    combo2_->setCurrentIndex(-1);
    combo1_[0]->setCurrentIndex(0);
    for (int i : {5, 6, 7, 14, 15, 18, 19, 20}) text1_[size_t(i)]->setText("0");
    totalPieces_->setText("0");
    text2_[0]->setText("0");
    text2_[1]->setText("0");
    totalWithVat_->setText("0");
    vatLabel_->setText("0,00");
    command_[6]->setEnabled(false);
    check1_[5]->setChecked(false);
    text1_[8]->setText(number);
    text1_[9]->setText(date);
    emptyPurchasesList();
    command_[1]->setEnabled(false);
    command_[2]->setEnabled(false);
    requeryCatalogue();
}

void ItemsWindow::refreshDocumentEntries()
{
    list_[2]->setEnabled(true);
    const auto key = KeyOfForm(form());
    if (!key) return;
    try {
        const DocumentView view = RefreshDocumentEntries(*db_, *key);
        list_[2]->clear();
        for (const auto& e : view.entries) {
            auto* item = new QListWidgetItem(qs(e.text), list_[2]);
            item->setData(kDataRole, qint64(e.aa));
            item->setData(kDataRole + 1, qs(e.code));
        }
        text2_[0]->setText(qs(view.value));
        text2_[1]->setText(qs(view.vat));
        totalPieces_->setText(qs(view.pieces));
        totalWithVat_->setText(qs(view.withVat));
        if (view.overwriteEnabled) command_[6]->setEnabled(*view.overwriteEnabled);
    } catch (const DbError& e) {
        Messages::instance().show("Λάθος " + std::to_string(e.number()) + "\r" + e.what(), "Προσοχή",
                                  MsgIcon::Critical);
    }
}

void ItemsWindow::listPurchases(const std::string& code)
{
    list_[1]->clear();
    for (const auto& p : PurchasesOfItem(*db_, code, check1_[4]->isChecked())) {
        auto* item = new QListWidgetItem(qs(p.text), list_[1]);
        item->setData(kDataRole, qint64(p.aa));
    }
}

void ItemsWindow::showStock(const std::string& code, bool plainMinimum)
{
    const auto stock = StockOf(*db_, code);
    if (!stock) {
        // An item without a stock row shows no stock.
        text1_[10]->clear();
        return;
    }
    text1_[10]->setText(qs(regional::format(double(stock->total), plainMinimum ? "#,###,##0" : "#,##0")));
    check1_[1]->setChecked(stock->watch);
    text1_[13]->setText(plainMinimum ? QString::number(stock->minimum)
                                     : qs(regional::format(double(stock->minimum), "#,##0")));
}

void ItemsWindow::fillFromPurchase(int64_t aa)
{
    PurchaseForm f = form();
    bool mayChange = false;
    loaded_ = FillFromPurchaseRow(*db_, aa, f, mayChange);
    showForm(f);
    for (int i : {1, 2, 6}) command_[size_t(i)]->setEnabled(loaded_ && mayChange);
}

void ItemsWindow::pickFromList(int index, int row)
{
    if (busy_) return;
    setBusy(true);
    pump();
    safely([&] { pickInto(index, row); });
    setBusy(false);
}

void ItemsWindow::pickInto(int index, int row)
{
    if (index == 0) {
        const QString date = text1_[9]->text(), number = text1_[8]->text();
        for (int i = 2; i <= 12; ++i) text1_[size_t(i)]->clear();
        combo1_[0]->setCurrentIndex(0);
        for (int i : {5, 6, 7}) text1_[size_t(i)]->setText("0");
        text1_[8]->setEnabled(true);
        text1_[9]->setEnabled(MaySeeHiddenKeys);
        text1_[8]->setText(number);
        text1_[9]->setText(date);
        pump();
        for (int i : {14, 18, 19}) text1_[size_t(i)]->setText("0");
        text2_[0]->setText("0");
        text2_[1]->setText("0");
        totalWithVat_->setText("0");
        for (int i : {16, 17}) {
            text1_[size_t(i)]->clear();
            text1_[size_t(i)]->setEnabled(true);
        }
        command_[6]->setEnabled(false);
        loaded_.reset();
        if (row >= 0 && row < catalogueModel_->rowCount()) {
            const std::string code = str(catalogueModel_->id(row).toString());
            text1_[2]->setEnabled(false);
            text1_[16]->setEnabled(false);
            command_[1]->setEnabled(false);
            command_[2]->setEnabled(false);
            command_[0]->setEnabled(true);
            combo1_[2]->setEnabled(true);
            listPurchases(code);
            showStock(code, true);
            PurchaseForm f = form();
            if (FillFromCatalogueRow(*db_, code, f)) showForm(f);
            list_[2]->setEnabled(false);
        }
    } else if (index == 1 && row >= 0 && row < list_[1]->count()) {
        fillFromPurchase(list_[1]->item(row)->data(kDataRole).toLongLong());
        command_[0]->setEnabled(false);
        command_[2]->setEnabled(false);
        combo1_[2]->setEnabled(false);
        text1_[2]->setEnabled(false);
        text1_[8]->setEnabled(false);
        text1_[9]->setEnabled(MaySeeHiddenKeys);
        showStock(str(text1_[2]->text()), false);
        refreshDocumentEntries();
    } else if (index == 2 && row >= 0 && row < list_[2]->count()) {
        auto* item = list_[2]->item(row);
        showStock(str(item->data(kDataRole + 1).toString()), false);
        pump();
        fillFromPurchase(item->data(kDataRole).toLongLong());
        for (QWidget* w : std::initializer_list<QWidget*>{command_[0], combo1_[2], text1_[2], text1_[8], text1_[9],
                                                          text1_[16], text1_[17]})
            w->setEnabled(false);
    }
}

void ItemsWindow::searchChanged(int box)
{
    if (busy_) return;
    searchCountdown_ = 2;
    pendingSearchBox_ = box;
    timer_->start(200);
}

void ItemsWindow::searchTick()
{
    if (--searchCountdown_ > 0) return;
    searchCountdown_ = 0;
    timer_->stop();
    searchCatalogue(pendingSearchBox_);
}

void ItemsWindow::searchCatalogue(int box)
{
    if (busy_ || (box != 0 && box != 1)) return;
    setBusy(true);
    searched_ = true;
    safely([this] { requeryCatalogue(); });
    setBusy(false);
}

void ItemsWindow::requeryCatalogue()
{
    // The list starts empty; it follows the search boxes once a search has run.
    if (!searched_) return;
    try {
        const CatalogueQuery q = CatalogueSearchQuery(*db_, str(text1_[0]->text()), str(text1_[1]->text()));
        lastCatalogueRow_.reset();
        catalogueModel_->setQuery(*db_, q.sql, q.params, [this](Statement& st) -> std::optional<PagedListModel::Row> {
            auto e = ReadCatalogueRow(st, lastCatalogueRow_);
            if (!e) return std::nullopt;
            return PagedListModel::Row{qs(e->text), qs(e->code)};
        });
    } catch (const std::exception& e) {
        catalogueModel_->clear();
        catalogueFailed(e);
    }
}

void ItemsWindow::catalogueFailed(const std::exception& e)
{
    // Reported as every other failing action of the window is.
    qWarning().noquote() << "catalogue search failed:" << QString::fromUtf8(e.what());
    Messages::instance().show(std::string(kActionFailed) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
}

void ItemsWindow::leaveBox(int index)
{
    if (busy_) return;
    setBusy(true);
    safely([&] {
        if (index == 0) {
            resetAfterSave();
        } else {
            PurchaseForm f = form();
            LeaveEntryBox(index, f, work_, Messages::instance());
            showForm(f);
        }
    });
    setBusy(false);
}

bool ItemsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10) {
            pump();
            if (!busy_ && command_[0]->isEnabled()) insertPurchase();
            return true;
        }
        if (key->key() == Qt::Key_F12) {
            if (!busy_) close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        for (size_t i = 0; i < text1_.size(); ++i) {
            if (watched != text1_[i] || key->text().isEmpty() || key->text()[0].unicode() < 32) continue;
            if (busy_) return true;
            const char32_t ch = key->text().toUcs4().value(0);
            const auto out = FilterEntryKey(int(i), ch);
            if (!out) return true;
            if (*out != ch) {
                text1_[i]->insert(QString::fromUcs4(&*out, 1));
                return true;
            }
        }
        for (size_t i = 0; i < text2_.size(); ++i) {
            if (watched != text2_[i] || key->text().isEmpty() || key->text()[0].unicode() < 32) continue;
            if (!FilterTotalsKey(key->text().toUcs4().value(0))) return true;
        }
    } else if (type == QEvent::FocusIn) {
        for (auto* b : text1_)
            if (watched == b) QTimer::singleShot(0, b, &QLineEdit::selectAll);
        for (size_t i = 0; i < text2_.size(); ++i)
            if (watched == text2_[i]) {
                rememberedTotals_[i] = text2_[i]->text();
                QTimer::singleShot(0, text2_[i], &QLineEdit::selectAll);
            }
        if (watched == combo1_[0]) rememberedVat_ = combo1_[0]->currentText();
    } else if (type == QEvent::FocusOut) {
        for (size_t i = 0; i < text1_.size(); ++i)
            if (watched == text1_[i]) leaveBox(int(i));
        for (size_t i = 0; i < text2_.size(); ++i)
            if (watched == text2_[i]) {
                std::string t = str(text2_[i]->text());
                LeaveTotalsBox(t, str(rememberedTotals_[i]), Messages::instance());
                text2_[i]->setText(qs(t));
            }
    }
    return QDialog::eventFilter(watched, event);
}

void ItemsWindow::reject()
{
    // Escape reaches here through the dialog's own key handling: the window stays open.
}

void ItemsWindow::closeEvent(QCloseEvent* event)
{
    timer_->stop();
    hide();
    event->accept();
}

ItemsWindow* ShowItemsWindow(QWidget* parent)
{
    static QPointer<ItemsWindow> window;
    if (!window) {
        try {
            window = new ItemsWindow(parent);
        } catch (const DbError& e) {
            // Without a readable store the window cannot work; the program goes on.
            Messages::instance().show("Λάθος " + std::to_string(e.number()) + "\r" + e.what(), "Προσοχή",
                                      MsgIcon::Critical);
            return nullptr;
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->setModal(false);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kiostra::items
