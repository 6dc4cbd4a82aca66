#include "items/CodeChangeWindow.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra::items {

namespace {
constexpr int kFirstTickMs = 10;
constexpr int kSearchTickMs = 100;
} // namespace

CodeChangeWindow::CodeChangeWindow(QWidget* parent, Messages* messages)
    : QDialog(parent), messages_(messages ? *messages : Messages::instance())
{
    setObjectName("MetabolhKvdikvn");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(storesettings::windowCaption("MetabolhKvdikvn", "Caption", "Μεταβολή κωδικών")));
    setFont(QFont("Arial", 10));

    for (int i = 0; i < 13; ++i) {
        text_[i] = new QLineEdit(this);
        text_[i]->setObjectName(QString("Text1_%1").arg(i));
    }
    for (int i = 0; i < 3; ++i) {
        combo_[i] = new QComboBox(this);
        combo_[i]->setObjectName(QString("Combo1_%1").arg(i));
    }
    inactive_ = new QCheckBox("ΔΕΝ είναι ενεργό", this);
    inactive_->setObjectName("Check2_0");
    list_ = new QListWidget(this);
    list_->setObjectName("DBList1_0");
    list_->setFont(QFont("Courier New", 10));

    auto button = [this](int index, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString("Command1_%1").arg(index));
        return b;
    };
    auto frame = [this](const char* name, const char* caption) {
        auto* f = new QGroupBox(QString::fromUtf8(caption), this);
        f->setObjectName(name);
        f->setFont(QFont("Arial", 11));
        return f;
    };
    auto row = [](QGridLayout* g, int r, const char* caption, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(w);
        g->addWidget(label, r, 0);
        g->addWidget(w, r, 1);
    };

    // Left: search and item list.
    QGroupBox* search = frame("Frame1_0", "Αναζήτηση με ");
    auto* sg = new QGridLayout(search);
    row(sg, 0, "&1.Κωδικό ή BAR - CODE", text_[0]);
    row(sg, 1, "&2. ή   περιγραφή", text_[1]);
    text_[0]->setMaxLength(15);
    text_[0]->setAlignment(Qt::AlignRight);
    text_[1]->setMaxLength(25);
    auto* left = new QVBoxLayout;
    left->addWidget(search);
    left->addWidget(new QLabel("Αρχείο ειδών"));
    left->addWidget(list_);

    // Right: one frame per correction.
    QGroupBox* codeFrame = frame("Frame2_0", "Μεταβολή κωδικού");
    auto* cg = new QGridLayout(codeFrame);
    row(cg, 0, "Παλαιός κωδικός", text_[2]);
    row(cg, 1, "Αλλαγή σε", text_[3]);
    row(cg, 2, "Περιγραφή είδους", text_[4]);
    row(cg, 3, "Νέα περιγραφή", text_[8]);
    cg->addWidget(button(1, "&Mεταβολή κωδικού"), 4, 0);
    cg->addWidget(button(5, "&Mεταβολή περιγραφής"), 4, 1);
    text_[3]->setMaxLength(15);
    text_[8]->setMaxLength(25);

    QGroupBox* categoryFrame = frame("Frame2_1", "Μεταβολή κατηγορίας");
    auto* kg = new QGridLayout(categoryFrame);
    row(kg, 0, "Προηγούμενη ", text_[5]);
    row(kg, 1, "Αλλαγή σε", combo_[0]);
    kg->addWidget(button(2, "&3.Mεταβολή"), 2, 1);

    QGroupBox* activeFrame = frame("Frame2_2", "Ενεργό - Ανενεργό είδος");
    auto* ag = new QHBoxLayout(activeFrame);
    ag->addWidget(inactive_);
    ag->addWidget(button(3, "&4.Mεταβολή"));

    QGroupBox* barcodeFrame = frame("Frame3_0", "Αλλαγή BarCode");
    auto* bg = new QGridLayout(barcodeFrame);
    row(bg, 0, "Από", text_[6]);
    row(bg, 1, "Σε ", text_[7]);
    bg->addWidget(button(4, "&5.Mεταβολή"), 2, 1);
    text_[7]->setMaxLength(15);

    QGroupBox* departmentFrame = frame("Frame3_1", "Μεταβολή κατηγορίας ταμειακής");
    auto* dg = new QGridLayout(departmentFrame);
    row(dg, 0, "Προηγούμενη ", combo_[1]);
    row(dg, 1, "Αλλαγή σε", combo_[2]);
    dg->addWidget(button(6, "&6.Mεταβολή"), 2, 1);

    QGroupBox* stockFrame = frame("Frame3_2", "Ποσότητα στην αποθήκη");
    auto* qg = new QGridLayout(stockFrame);
    row(qg, 0, "Αποθήκη", text_[9]);
    row(qg, 1, "Σωστή ", text_[10]);
    QPushButton* stock = button(7, "");
    stock->setToolTip("Μεταβολή ποσότητας");
    qg->addWidget(stock, 2, 1);

    QGroupBox* priceFrame = frame("Frame3_3", "Τιμή είδους");
    auto* pg = new QGridLayout(priceFrame);
    row(pg, 0, "Παλαιά", text_[11]);
    row(pg, 1, "Νέα", text_[12]);
    QPushButton* price = button(8, "");
    price->setToolTip("Μεταβολή αξίας");
    pg->addWidget(price, 2, 1);

    for (int i : {2, 9, 10, 11, 12})
        text_[i]->setAlignment(Qt::AlignRight);
    for (int i : {10, 12})
        text_[i]->setMaxLength(15);
    for (int i : {2, 4, 5, 6, 9, 11})
        text_[i]->setReadOnly(true);

    auto* right = new QGridLayout;
    right->addWidget(codeFrame, 0, 0, 1, 2);
    right->addWidget(categoryFrame, 1, 0);
    right->addWidget(activeFrame, 1, 1);
    right->addWidget(barcodeFrame, 2, 0);
    right->addWidget(departmentFrame, 2, 1);
    right->addWidget(stockFrame, 3, 0);
    right->addWidget(priceFrame, 3, 1);
    QPushButton* exit = button(0, "F12 Εξοδος  ");
    right->addWidget(exit, 4, 1, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    SetUpperCase(text_[0]);
    SetUpperCase(text_[3]);
    SetUpperCase(text_[8]);
    for (int i : {2, 7, 9, 10})
        SetDigitsOnly(text_[i]);

    // Lists of the store.
    RunGuarded(messages_, [&] {
        db_ = OpenStoreDatabase();
        for (const std::string& c : ListProductCategories(*db_))
            combo_[0]->addItem(QString::fromStdString(c));
        combo_[0]->model()->sort(0);
        for (const DepartmentEntry& d : ListRegisterDepartments(*db_)) {
            combo_[1]->addItem(QString::fromStdString(d.text), qlonglong(d.number));
            combo_[2]->addItem(QString::fromStdString(d.text), qlonglong(d.number));
        }
    });
    for (QComboBox* c : combo_)
        c->setCurrentIndex(-1);

    connect(text_[0], &QLineEdit::textChanged, this, [this] { searchBoxChanged(0); });
    connect(text_[1], &QLineEdit::textChanged, this, [this] { searchBoxChanged(1); });
    connect(&timer_, &QTimer::timeout, this, [this] { searchTick(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { pick(list_->row(it)); });
    connect(exit, &QPushButton::clicked, this, [this] { hide(); done(Accepted); });
    const std::pair<int, void (CodeChangeWindow::*)()> handlers[] = {
        {1, &CodeChangeWindow::changeCode},       {5, &CodeChangeWindow::changeDescription},
        {2, &CodeChangeWindow::changeCategory},   {3, &CodeChangeWindow::changeActiveFlag},
        {4, &CodeChangeWindow::changeBarcode},    {6, &CodeChangeWindow::changeDepartment},
        {7, &CodeChangeWindow::changeStock},      {8, &CodeChangeWindow::changePrice}};
    for (const auto& [index, handler] : handlers) {
        auto* b = findChild<QPushButton*>(QString("Command1_%1").arg(index));
        connect(b, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }

    // The first tick lists every catalogue row of other goods.
    countdown_ = 0;
    pendingBox_ = 0;
    timer_.start(kFirstTickMs);
    CentreFormWhenShown(this);
    SetUpControls(this);
}

CodeChangeWindow::~CodeChangeWindow() = default;

void CodeChangeWindow::searchBoxChanged(int box)
{
    if (hourglass_.busy())
        return;
    countdown_ = 2;
    pendingBox_ = box;
    if (!timer_.isActive())
        timer_.start(kSearchTickMs);
}

void CodeChangeWindow::searchTick()
{
    --countdown_;
    if (countdown_ <= 0) {
        timer_.stop();
        runSearch(pendingBox_);
    }
}

void CodeChangeWindow::runSearch(int box)
{
    if (box != 0 && box != 1)
        return;
    HourglassScope h(hourglass_);
    if (!h.entered() || !db_)
        return;
    rows_.clear();
    RunGuarded(messages_, [&] {
        rows_ = SearchCatalogueItems(*db_, text_[0]->text().toStdString(), text_[1]->text().toStdString());
    });
    list_->clear();
    for (const CatalogueItemRow& r : rows_)
        list_->addItem(QString::fromStdString(r.display));
}

void CodeChangeWindow::pick(int row)
{
    if (rows_.empty() || row < 0 || row >= int(rows_.size()))
        return;
    HourglassScope h(hourglass_);
    const CatalogueItemRow& r = rows_[size_t(row)];
    text_[2]->setText(QString::fromStdString(r.code));
    text_[4]->setText(QString::fromStdString(r.description));
    text_[5]->setText(QString::fromStdString(r.category));
    text_[6]->setText(QString::fromStdString(r.barcode));
    text_[7]->clear();
    text_[11]->setText(QString::fromStdString(regional::format(r.price, "###,###,###,##0.00")));
    inactive_->setChecked(r.inactive);
    combo_[1]->setEnabled(true);
    combo_[1]->setCurrentIndex(r.department.isNull() ? -1 : combo_[1]->findData(qlonglong(r.department.toInt64())));
    combo_[1]->setEnabled(false);
    text_[10]->clear();
    text_[9]->setText(QString::fromStdString(r.stock.toText()));
}

PickedItem CodeChangeWindow::picked() const
{
    return {text_[2]->text().toStdString(), text_[4]->text().toStdString(), text_[6]->text().toStdString()};
}

void CodeChangeWindow::commonEnd()
{
    runSearch(pendingBox_ == 1 ? 1 : 0);
    for (int i = 2; i <= 12; ++i)
        text_[i]->clear();
    combo_[1]->setCurrentIndex(-1);
    combo_[2]->setCurrentIndex(-1);
}

template <class F> void CodeChangeWindow::action(F f)
{
    if (hourglass_.busy() || !db_)
        return;
    Outcome r;
    {
        HourglassScope h(hourglass_);
        r = f();
    }
    if (r == Outcome::Done)
        commonEnd();
}

void CodeChangeWindow::changeCode()
{
    action([this] { return ChangeItemCode(*db_, messages_, picked(), text_[3]->text().toStdString()); });
}

void CodeChangeWindow::changeDescription()
{
    action([this] { return ChangeItemDescription(*db_, messages_, picked(), text_[8]->text().toStdString()); });
}

void CodeChangeWindow::changeCategory()
{
    action([this] { return ChangeItemCategory(*db_, messages_, picked(), combo_[0]->currentText().toStdString()); });
}

void CodeChangeWindow::changeActiveFlag()
{
    action([this] {
        Outcome r = ChangeItemActiveFlag(*db_, messages_, picked(), inactive_->isChecked());
        if (r == Outcome::Done)
            inactive_->setChecked(false);
        return r;
    });
}

void CodeChangeWindow::changeBarcode()
{
    action([this] { return ChangeItemBarcode(*db_, messages_, picked(), text_[7]->text().toStdString()); });
}

void CodeChangeWindow::changeDepartment()
{
    action([this] {
        std::optional<int64_t> chosen;
        if (combo_[2]->currentIndex() >= 0)
            chosen = combo_[2]->currentData().toLongLong();
        return ChangeItemDepartment(*db_, messages_, picked(), chosen);
    });
}

void CodeChangeWindow::changeStock()
{
    action([this] { return ChangeItemStock(*db_, messages_, picked(), text_[10]->text().toStdString()); });
}

void CodeChangeWindow::changePrice()
{
    action([this] { return ChangeItemPrice(*db_, messages_, picked(), text_[12]->text().toStdString()); });
}

void CodeChangeWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12) {
        hide();
        done(Accepted);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CodeChangeWindow::reject()
{
    // No control box: Esc does not close the window.
}

} // namespace kiostra::items
