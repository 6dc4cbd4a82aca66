/*
 * Builds a dialog in which an item is searched for, picked from a list and corrected, with one
 * frame for each kind of correction. Typing in a search box starts a countdown on timer_; when it
 * runs out, runSearch fills rows_ and the list together, and a click hands the row number to pick,
 * which spreads that row over the read-only boxes. The correction buttons go through action, which
 * sends the picked item and the new value to the database and, on Outcome::Done, repeats the
 * search and empties the boxes. The hourglass keeps a correction and a search from running inside
 * one another, and both need db_ to be open.
 */
#include "items/CodeChangeWindow.h"

#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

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
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kiostra::items {

namespace {
constexpr int kFirstTickMs = 10;
// Two of these ticks must pass after a change. The running timer is not restarted by further
// typing, so the search comes between 100 and 200 ms after the last keystroke.
constexpr int kSearchTickMs = 100;
} // namespace

CodeChangeWindow::CodeChangeWindow(const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent), context_(context), messages_(messages)
{
    setObjectName("MetabolhKvdikvn");
    // CustomizeWindowHint drops the default buttons of the title bar and leaves the title alone,
    // which fits a dialog whose reject() does nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(
        QString::fromStdString(storesettings::windowCaption("MetabolhKvdikvn", "Caption", "Μεταβολή κωδικών")));
    setFont(QFont("Arial", 10));

    // The array index is the box's number in changeBox and also the tail of its object name. Boxes
    // are made here without a place; the layouts below move each one into its frame.
    for (int i = 0; i < changeBox::Count; ++i) {
        text_[i] = new QLineEdit(this);
        text_[i]->setObjectName(QString("Text1_%1").arg(i));
    }
    for (int i = 0; i < changeCombo::Count; ++i) {
        combo_[i] = new QComboBox(this);
        combo_[i]->setObjectName(QString("Combo1_%1").arg(i));
        // The width is the window's, whatever the store's lists hold: a longer entry is cut in
        // the box and shows whole in the opened list.
        combo_[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo_[i]->setMinimumContentsLength(9);
    }
    inactive_ = new QCheckBox("ΔΕΝ είναι ενεργό", this);
    inactive_->setObjectName("Check2_0");
    list_ = new QListWidget(this);
    list_->setObjectName("DBList1_0");
    list_->setFont(QFont("Courier New", 10));

    // The object name is more than a label: the handlers are connected further down by looking up
    // "Command1_" and the index, so a button made without it would not be found.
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
    // The label is made without a parent. The grid already belongs to a frame, and adding the
    // label and the box to it makes both of them children of that frame, which then owns them.
    auto row = [](QGridLayout* g, int r, const char* caption, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(w);
        g->addWidget(label, r, 0);
        g->addWidget(w, r, 1);
    };

    // Left: search and item list.
    QGroupBox* search = frame("Frame1_0", "Αναζήτηση με ");
    // Each caption above its box, so that the left side is no wider than the longest box.
    auto* sg = new QVBoxLayout(search);
    // The buddy makes the & of the caption work: Alt+1 and Alt+2 put the cursor in the box under
    // the label.
    for (auto [caption, index] : {std::pair{"&1.Κωδικό ή BAR - CODE", changeBox::CodeSearch},
                                  std::pair{"&2. ή   περιγραφή", changeBox::DescriptionSearch}}) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(text_[index]);
        sg->addWidget(label);
        sg->addWidget(text_[index]);
    }
    text_[changeBox::CodeSearch]->setMaxLength(15);
    text_[changeBox::CodeSearch]->setAlignment(Qt::AlignRight);
    text_[changeBox::DescriptionSearch]->setMaxLength(25);
    // An entry whole, without scrolling sideways, beside the scroll bar of a long list.
    list_->setMinimumWidth(QFontMetrics(list_->font()).horizontalAdvance(QString(kItemListTextLength, u'Ω')) +
                           2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width() + 8);
    auto* left = new QVBoxLayout;
    left->addWidget(search);
    left->addWidget(new QLabel("Αρχείο ειδών"));
    left->addWidget(list_);
    // Tab reaches the list where it stands, under the search boxes; made after every box, it
    // came after the whole right side.
    QWidget::setTabOrder(text_[changeBox::DescriptionSearch], list_);

    // Right: one frame per correction.
    QGroupBox* codeFrame = frame("Frame2_0", "Μεταβολή κωδικού");
    auto* cg = new QGridLayout(codeFrame);
    row(cg, 0, "Παλαιός κωδικός", text_[changeBox::OldCode]);
    row(cg, 1, "Αλλαγή σε", text_[changeBox::NewCode]);
    row(cg, 2, "Περιγραφή είδους", text_[changeBox::Description]);
    row(cg, 3, "Νέα περιγραφή", text_[changeBox::NewDescription]);
    cg->addWidget(button(changeCmd::Code, "&Mεταβολή κωδικού"), 4, 0);
    cg->addWidget(button(changeCmd::Description, "&Mεταβολή περιγραφής"), 4, 1);
    text_[changeBox::NewCode]->setMaxLength(15);
    text_[changeBox::NewDescription]->setMaxLength(25);

    QGroupBox* categoryFrame = frame("Frame2_1", "Μεταβολή κατηγορίας");
    auto* kg = new QGridLayout(categoryFrame);
    row(kg, 0, "Προηγούμενη ", text_[changeBox::OldCategory]);
    row(kg, 1, "Αλλαγή σε", combo_[changeCombo::NewCategory]);
    kg->addWidget(button(changeCmd::Category, "&3.Mεταβολή"), 2, 1);

    QGroupBox* activeFrame = frame("Frame2_2", "Ενεργό - Ανενεργό είδος");
    auto* ag = new QGridLayout(activeFrame);
    ag->addWidget(inactive_, 0, 0, 1, 2);
    ag->addWidget(button(changeCmd::ActiveFlag, "&4.Mεταβολή"), 1, 1);

    QGroupBox* barcodeFrame = frame("Frame3_0", "Αλλαγή BarCode");
    auto* bg = new QGridLayout(barcodeFrame);
    row(bg, 0, "Από", text_[changeBox::OldBarcode]);
    row(bg, 1, "Σε ", text_[changeBox::NewBarcode]);
    bg->addWidget(button(changeCmd::Barcode, "&5.Mεταβολή"), 2, 1);
    text_[changeBox::NewBarcode]->setMaxLength(15);

    QGroupBox* departmentFrame = frame("Frame3_1", "Μεταβολή κατηγορίας ταμειακής");
    auto* dg = new QGridLayout(departmentFrame);
    row(dg, 0, "Προηγούμενη ", combo_[changeCombo::OldDepartment]);
    row(dg, 1, "Αλλαγή σε", combo_[changeCombo::NewDepartment]);
    dg->addWidget(button(changeCmd::Department, "&6.Mεταβολή"), 2, 1);

    QGroupBox* stockFrame = frame("Frame3_2", "Ποσότητα στην αποθήκη");
    auto* qg = new QGridLayout(stockFrame);
    row(qg, 0, "Αποθήκη", text_[changeBox::Stock]);
    row(qg, 1, "Σωστή ", text_[changeBox::CorrectStock]);
    // The button has no caption, so the icon and the tool tip have to say what it does.
    QPushButton* stock = button(changeCmd::Stock, "");
    stock->setToolTip("Μεταβολή ποσότητας");
    stock->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    qg->addWidget(stock, 2, 1);

    QGroupBox* priceFrame = frame("Frame3_3", "Τιμή είδους");
    auto* pg = new QGridLayout(priceFrame);
    row(pg, 0, "Παλαιά", text_[changeBox::OldPrice]);
    row(pg, 1, "Νέα", text_[changeBox::NewPrice]);
    QPushButton* price = button(changeCmd::Price, "");
    price->setToolTip("Μεταβολή αξίας");
    price->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    pg->addWidget(price, 2, 1);

    for (int i :
         {changeBox::OldCode, changeBox::Stock, changeBox::CorrectStock, changeBox::OldPrice, changeBox::NewPrice})
        text_[i]->setAlignment(Qt::AlignRight);
    for (int i : {changeBox::CorrectStock, changeBox::NewPrice})
        text_[i]->setMaxLength(15);
    // These boxes show the picked item and are not for typing. picked() reads the old code, the
    // description and the old barcode back from them to tell a correction which item is meant, so
    // an edit here would aim it at something else.
    for (int i : {changeBox::OldCode, changeBox::Description, changeBox::OldCategory, changeBox::OldBarcode,
                  changeBox::Stock, changeBox::OldPrice})
        text_[i]->setReadOnly(true);

    // Under the code frame two columns: the frames with short labels, and those with the
    // lists, whose longer labels and entries take the wider column. Each is only as wide as
    // its frames, so the item list keeps the room for an entry whole.
    auto* shortLabels = new QVBoxLayout;
    for (QGroupBox* f : {barcodeFrame, stockFrame, priceFrame})
        shortLabels->addWidget(f);
    // The stretch takes the spare height, so the frames stay together at the top of the column.
    shortLabels->addStretch();
    auto* withLists = new QVBoxLayout;
    for (QGroupBox* f : {categoryFrame, departmentFrame, activeFrame})
        withLists->addWidget(f);
    withLists->addStretch();
    QPushButton* exit = button(changeCmd::Exit, "F12 Εξοδος  ");
    withLists->addWidget(exit, 0, Qt::AlignRight);
    auto* columns = new QHBoxLayout;
    columns->addLayout(shortLabels);
    columns->addLayout(withLists);
    auto* right = new QVBoxLayout;
    right->addWidget(codeFrame);
    right->addLayout(columns, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    SetUpperCase(text_[changeBox::CodeSearch]);
    SetUpperCase(text_[changeBox::NewCode]);
    SetUpperCase(text_[changeBox::NewDescription]);
    for (int i : {changeBox::OldCode, changeBox::NewBarcode, changeBox::Stock, changeBox::CorrectStock})
        SetDigitsOnly(text_[i]);

    // Lists of the store.
    RunGuarded(messages_, [&] {
        db_ = OpenStoreDatabase(context_);
        for (const std::string& c : ListProductCategories(*db_))
            combo_[changeCombo::NewCategory]->addItem(QString::fromStdString(c));
        // Sorted once all the categories are in, whatever order the database gave them in.
        combo_[changeCombo::NewCategory]->model()->sort(0);
        for (const DepartmentEntry& d : ListRegisterDepartments(*db_)) {
            // The department number travels as item data beside the text. pick finds the old
            // department by this number and changeDepartment reads the new one from it, and both
            // sides use qlonglong so that the variants compare alike.
            combo_[changeCombo::OldDepartment]->addItem(QString::fromStdString(d.text), qlonglong(d.number));
            combo_[changeCombo::NewDepartment]->addItem(QString::fromStdString(d.text), qlonglong(d.number));
        }
    });
    // Adding the first entry to an empty combo box makes it the current one. This takes the choice
    // back, so that nothing counts as chosen until the user chooses; changeDepartment relies on -1
    // meaning none.
    for (QComboBox* c : combo_)
        c->setCurrentIndex(-1);

    connect(text_[changeBox::CodeSearch], &QLineEdit::textChanged, this,
            [this] { searchBoxChanged(changeBox::CodeSearch); });
    connect(text_[changeBox::DescriptionSearch], &QLineEdit::textChanged, this,
            [this] { searchBoxChanged(changeBox::DescriptionSearch); });
    connect(&timer_, &QTimer::timeout, this, [this] { searchTick(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { pick(list_->row(it)); });
    ChooseWithKeys(list_);
    // done() is called directly, because reject() is overridden to do nothing and would leave the
    // window open.
    connect(exit, &QPushButton::clicked, this, [this] {
        hide();
        done(Accepted);
    });
    // One row for each correction button. The exit button is absent because it is connected above.
    const std::pair<int, void (CodeChangeWindow::*)()> handlers[] = {
        {changeCmd::Code, &CodeChangeWindow::changeCode},
        {changeCmd::Description, &CodeChangeWindow::changeDescription},
        {changeCmd::Category, &CodeChangeWindow::changeCategory},
        {changeCmd::ActiveFlag, &CodeChangeWindow::changeActiveFlag},
        {changeCmd::Barcode, &CodeChangeWindow::changeBarcode},
        {changeCmd::Department, &CodeChangeWindow::changeDepartment},
        {changeCmd::Stock, &CodeChangeWindow::changeStock},
        {changeCmd::Price, &CodeChangeWindow::changePrice}};
    for (const auto& [index, handler] : handlers) {
        // findChild searches the children of children too, so it finds the button although its
        // layout has moved it into a frame.
        auto* b = findChild<QPushButton*>(QString("Command1_%1").arg(index));
        // The method pointer is copied into the lambda, since the table is a local of the
        // constructor and is gone by the time a button is clicked.
        connect(b, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }

    // The first tick lists every catalogue row of other goods.
    countdown_ = 0;
    pendingBox_ = changeBox::CodeSearch;
    timer_.start(kFirstTickMs);
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->onF12 = [this] {
        hide();
        done(Accepted);
    };
}

CodeChangeWindow::~CodeChangeWindow() = default;

void CodeChangeWindow::searchBoxChanged(int index)
{
    // A change that arrives while a search or a correction is running is dropped and not queued.
    if (hourglass_.busy())
        return;
    // Each further keystroke sets the count back to 2, so steady typing keeps putting the search
    // off. The box is remembered because commonEnd repeats the search on its behalf.
    countdown_ = 2;
    pendingBox_ = index;
    if (!timer_.isActive())
        timer_.start(kSearchTickMs);
}

void CodeChangeWindow::searchTick()
{
    // Counts 2, 1, 0: the first tick after a change only counts and the second one searches. The
    // timer stops before the search, so an idle window gets no ticks until the next change starts
    // it again.
    --countdown_;
    if (countdown_ <= 0) {
        timer_.stop();
        runSearch(pendingBox_);
    }
}

void CodeChangeWindow::runSearch(int index)
{
    // The index only decides whether a search may run. The query below takes the text of both
    // search boxes, whichever of them changed.
    if (index != changeBox::CodeSearch && index != changeBox::DescriptionSearch)
        return;
    HourglassScope h(hourglass_);
    if (!h.entered() || !db_)
        return;
    // Emptied before the query, so a query that throws leaves no rows and an empty list, not the
    // entries of the former search.
    rows_.clear();
    RunGuarded(messages_, [&] {
        rows_ = SearchCatalogueItems(*db_, text_[changeBox::CodeSearch]->text().toStdString(),
                                     text_[changeBox::DescriptionSearch]->text().toStdString());
    });
    // List and rows_ are refilled in the same order, one entry for one row. pick depends on it:
    // the number of the clicked entry is the index into rows_.
    list_->clear();
    for (const CatalogueItemRow& r : rows_)
        list_->addItem(QString::fromStdString(r.display));
}

void CodeChangeWindow::pick(int row)
{
    // A row number outside rows_ is ignored, such as the -1 that a list gives for no row.
    if (rows_.empty() || row < 0 || row >= int(rows_.size()))
        return;
    HourglassScope h(hourglass_);
    // The reference stays good through the method, since rows_ is refilled in runSearch and
    // nothing here starts a search.
    const CatalogueItemRow& r = rows_[size_t(row)];
    text_[changeBox::OldCode]->setText(QString::fromStdString(r.code));
    text_[changeBox::Description]->setText(QString::fromStdString(r.description));
    text_[changeBox::OldCategory]->setText(QString::fromStdString(r.category));
    text_[changeBox::OldBarcode]->setText(QString::fromStdString(r.barcode));
    text_[changeBox::NewBarcode]->clear();
    text_[changeBox::OldPrice]->setText(QString::fromStdString(regional::format(r.price, "###,###,###,##0.00")));
    inactive_->setChecked(r.inactive);
    combo_[changeCombo::OldDepartment]->setEnabled(true);
    // A row without a department, or with a number that is not in the list (findData then gives
    // -1), leaves the box blank.
    combo_[changeCombo::OldDepartment]->setCurrentIndex(
        r.department.isNull() ? -1 : combo_[changeCombo::OldDepartment]->findData(qlonglong(r.department.toInt64())));
    // After a pick this box is for showing only; the new department is chosen in the box below it.
    combo_[changeCombo::OldDepartment]->setEnabled(false);
    text_[changeBox::CorrectStock]->clear();
    text_[changeBox::Stock]->setText(QString::fromStdString(r.stock.toText()));
}

PickedItem CodeChangeWindow::picked() const
{
    // Read from the boxes and not from rows_, so the picked item survives a new search that
    // replaces the rows. Before a pick, and after commonEnd, the three texts are empty.
    return {text_[changeBox::OldCode]->text().toStdString(), text_[changeBox::Description]->text().toStdString(),
            text_[changeBox::OldBarcode]->text().toStdString()};
}

void CodeChangeWindow::commonEnd()
{
    // The search is repeated with the texts still in the search boxes, so the list shows the item
    // as it now stands in the database.
    runSearch(pendingBox_ == changeBox::DescriptionSearch ? changeBox::DescriptionSearch : changeBox::CodeSearch);
    // Runs over boxes 2 to 12 and so depends on the numbering in changeBox: the two search boxes
    // come before OldCode and keep their text. Emptying the old code also means that no item is
    // picked any more.
    for (int i = changeBox::OldCode; i <= changeBox::NewPrice; ++i)
        text_[i]->clear();
    combo_[changeCombo::OldDepartment]->setCurrentIndex(-1);
    combo_[changeCombo::NewDepartment]->setCurrentIndex(-1);
}

template <class F> void CodeChangeWindow::action(F f)
{
    // The lambda given as f uses *db_ without a test of its own; this line is what guarantees that
    // there is a database.
    if (hourglass_.busy() || !db_)
        return;
    // The inner block ends the hourglass before commonEnd runs. runSearch enters the hourglass
    // itself and gives up when it cannot, so with one scope around both the list would keep the
    // old values.
    Outcome r;
    {
        HourglassScope h(hourglass_);
        r = f();
    }
    // With an outcome other than Done the boxes stay as they are, so the user can mend the entry
    // and press the button again.
    if (r == Outcome::Done)
        commonEnd();
}

void CodeChangeWindow::changeCode()
{
    action(
        [this] { return ChangeItemCode(*db_, messages_, picked(), text_[changeBox::NewCode]->text().toStdString()); });
}

void CodeChangeWindow::changeDescription()
{
    action([this] {
        return ChangeItemDescription(*db_, messages_, picked(), text_[changeBox::NewDescription]->text().toStdString());
    });
}

void CodeChangeWindow::changeCategory()
{
    action([this] {
        // With no category chosen, currentText is empty and that empty text is what the correction
        // receives.
        return ChangeItemCategory(*db_, messages_, picked(),
                                  combo_[changeCombo::NewCategory]->currentText().toStdString());
    });
}

void CodeChangeWindow::changeActiveFlag()
{
    action([this] {
        Outcome r = ChangeItemActiveFlag(*db_, messages_, picked(), inactive_->isChecked());
        // commonEnd clears the text boxes and the two department lists but not this check box, so
        // it is unticked here. It must wait until the change has been made, because the tick is
        // the new value.
        if (r == Outcome::Done)
            inactive_->setChecked(false);
        return r;
    });
}

void CodeChangeWindow::changeBarcode()
{
    action([this] {
        return ChangeItemBarcode(*db_, messages_, picked(), text_[changeBox::NewBarcode]->text().toStdString());
    });
}

void CodeChangeWindow::changeDepartment()
{
    action([this] {
        // No choice is passed as nullopt. Reading the data of index -1 would give 0, which could
        // not be told from a department numbered 0.
        std::optional<int64_t> chosen;
        if (combo_[changeCombo::NewDepartment]->currentIndex() >= 0)
            chosen = combo_[changeCombo::NewDepartment]->currentData().toLongLong();
        return ChangeItemDepartment(*db_, messages_, picked(), chosen);
    });
}

void CodeChangeWindow::changeStock()
{
    action([this] {
        // The figure goes on as typed text; turning it into a number is left to ChangeItemStock.
        // The price below is handed over the same way.
        return ChangeItemStock(*db_, messages_, picked(), text_[changeBox::CorrectStock]->text().toStdString());
    });
}

void CodeChangeWindow::changePrice()
{
    action([this] {
        return ChangeItemPrice(*db_, messages_, picked(), text_[changeBox::NewPrice]->text().toStdString());
    });
}

// QDialog also sends a request to close the window here. As the window stays visible the request
// is ignored, and the exit button and F12 end the dialog through done().
void CodeChangeWindow::reject()
{
    // No control box: Esc does not close the window.
}

} // namespace kiostra::items
