/*
 * Runs the window that changes a supplier document in four steps: date range, supplier, document,
 * new value. chooseSupplier sets supplier_ and loads documents_, and chooseDocument fills the
 * current-value boxes and opens the last step. From supplier_ and those boxes oldKey() rebuilds
 * the key that change() hands to the ChangeDocument functions. After a successful change
 * ClearDocumentChoice closes steps 3 and 4 again. The lists are read by row number, so suppliers_
 * and documents_ must stay in the same order as the widgets that show them.
 */
#include "items/SupplierDocumentChangeWindow.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra::items {

namespace {
// The parent owns the label, so callers may pass the result straight to a layout.
QLabel* label(const char* text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}
} // namespace

SupplierDocumentChangeWindow::SupplierDocumentChangeWindow(const WindowContext& context, Messages& messages,
                                                           QWidget* parent)
        : QDialog(parent), context_(context), messages_(messages)
{
    setObjectName("MetabolhStoixeivnParastatikoyPromhueyth");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(
        storesettings::windowCaption("MetabolhStoixeivnParastatikoy", "Caption", "Μεταβολή στοιχείων παραστατικού")));
    const QFont fixed("Courier New", 10);

    // All boxes start as children of the window; those that belong in a frame are given their new
    // parent further down.
    for (int i = 0; i < documentBox::Count; ++i) {
        text_[i] = new QLineEdit(this);
        text_[i]->setObjectName(QString("Text1_%1").arg(i));
        SelectOnFocus(text_[i]);
    }

    // The suppliers frame has to exist first, because it is the parent of the dates frame.
    frame_[documentFrame::Suppliers] = new QGroupBox("Κατάλογος προμηθευτών", this);
    frame_[documentFrame::Dates] = new QGroupBox("Ημερομηνία παραστατικού (βήμα 1)", frame_[documentFrame::Suppliers]);
    frame_[documentFrame::Documents] = new QGroupBox("Παραστατικά του προμηθευτή (βήμα 3)", this);
    frame_[documentFrame::Change] = new QGroupBox("Μεταβολή στοιχείων (βήμα 4)", this);
    for (int i = 0; i < documentFrame::Count; ++i)
        frame_[i]->setObjectName(QString("Frame1_%1").arg(i));

    // Steps 1 and 2.
    auto* dates = new QHBoxLayout(frame_[documentFrame::Dates]);
    text_[documentBox::From]->setParent(frame_[documentFrame::Dates]);
    text_[documentBox::To]->setParent(frame_[documentFrame::Dates]);
    dates->addWidget(text_[documentBox::From]);
    dates->addWidget(label("Εως", "Label1_0", frame_[documentFrame::Dates]));
    dates->addWidget(text_[documentBox::To]);
    suppliersList_ = new QListWidget(frame_[documentFrame::Suppliers]);
    suppliersList_->setObjectName("DBList1_0");
    suppliersList_->setFont(fixed);
    auto* f0 = new QVBoxLayout(frame_[documentFrame::Suppliers]);
    f0->addWidget(frame_[documentFrame::Dates]);
    f0->addWidget(label("Επιλέξετε προμηθευτή (βήμα 2)", "Label1_3", frame_[documentFrame::Suppliers]));
    f0->addWidget(suppliersList_);

    // Step 3.
    documentsList_ = new QListWidget(frame_[documentFrame::Documents]);
    documentsList_->setObjectName("DBList1_1");
    documentsList_->setFont(fixed);
    linesList_ = new QListWidget(frame_[documentFrame::Documents]);
    linesList_->setObjectName("DBList1_2");
    linesList_->setFont(fixed);
    auto* f2 = new QVBoxLayout(frame_[documentFrame::Documents]);
    f2->addWidget(label("Ημερομηνία και ΑΑ", "Label1_1", frame_[documentFrame::Documents]));
    f2->addWidget(documentsList_);
    f2->addWidget(label("Περιεχόμενο παραστατικού", "Label1_2", frame_[documentFrame::Documents]));
    f2->addWidget(linesList_);

    // Step 4: current value, new value, button, per column.
    newSupplier_ = new QComboBox(frame_[documentFrame::Change]);
    newSupplier_->setObjectName("DBCombo1_0");
    newSupplier_->setFont(fixed);
    auto* f3 = new QGridLayout(frame_[documentFrame::Change]);
    // One row per column of the grid. The button number gives the object name and also selects the
    // handler on a click, so both follow from this table.
    const struct {
        int current;
        QWidget* next;
        const char* caption;
        int button;
    } columns[] = {{documentBox::Supplier, newSupplier_, "&1 Mεταβολή ", documentCmd::Supplier},
                   {documentBox::Date, text_[documentBox::NewDate], "&2.Mεταβολή ", documentCmd::Date},
                   {documentBox::Number, text_[documentBox::NewNumber], "&3.Mεταβολή ", documentCmd::Number}};
    int c = 0;
    for (const auto& col : columns) {
        text_[col.current]->setParent(frame_[documentFrame::Change]);
        // The current values are for reading only: oldKey() takes the date and number back from
        // these boxes, and an edit there would point the change at another document.
        text_[col.current]->setEnabled(false);
        col.next->setParent(frame_[documentFrame::Change]);
        auto* b = new QPushButton(QString::fromUtf8(col.caption), frame_[documentFrame::Change]);
        b->setObjectName(QString("Command1_%1").arg(col.button));
        f3->addWidget(text_[col.current], 0, c);
        f3->addWidget(col.next, 1, c);
        f3->addWidget(b, 2, c);
        ++c;
        // The lambda takes a copy of the number, since the columns table is gone by the time a
        // button is clicked.
        const int button = col.button;
        connect(b, &QPushButton::clicked, this, [this, button] {
            if (button == documentCmd::Supplier)
                changeSupplier();
            else if (button == documentCmd::Date)
                changeDate();
            else
                changeNumber();
        });
    }
    auto* exit = new QPushButton("F12 Εξοδος  ", this);
    exit->setObjectName(QString("Command1_%1").arg(documentCmd::Exit));
    connect(exit, &QPushButton::clicked, this, [this] {
        hide();
        done(Accepted);
    });

    auto* layout = new QGridLayout(this);
    layout->addWidget(frame_[documentFrame::Suppliers], 0, 0, 2, 1);
    layout->addWidget(frame_[documentFrame::Documents], 0, 1);
    layout->addWidget(frame_[documentFrame::Change], 1, 1);
    layout->addWidget(exit, 2, 1, Qt::AlignRight);

    MakeDateBox(text_[documentBox::From]);
    MakeDateBox(text_[documentBox::To]);
    MakeDateBox(text_[documentBox::NewDate]);

    connect(suppliersList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { chooseSupplier(suppliersList_->row(it)); });
    connect(documentsList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { chooseDocument(documentsList_->row(it)); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling or
    // resetting the combo leaves chosenNew_ alone.
    connect(newSupplier_, qOverload<int>(&QComboBox::activated), this, [this](int i) { chooseNewSupplier(i); });
    // Steps 2 and 3 from the keyboard as well.
    ChooseWithKeys(suppliersList_);
    ChooseWithKeys(documentsList_);

    // Runs after the widgets are built, because it clears and fills them.
    ArxikesTimes();
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->onF12 = [this] {
        hide();
        done(Accepted);
    };
    keys->ignoreEscape();
}

SupplierDocumentChangeWindow::~SupplierDocumentChangeWindow() = default;

void SupplierDocumentChangeWindow::ArxikesTimes()
{
    // When RunGuarded returns after a failure, the code below still resets the widgets. db_ may
    // then be empty, which is why the handlers test it before a query.
    RunGuarded(messages_, [&] {
        db_ = OpenStoreDatabase(context_);
        suppliers_ = ListDocumentSuppliers(*db_);
    });
    documents_.clear();
    documentsList_->clear();
    linesList_->clear();
    suppliersList_->clear();
    newSupplier_->clear();
    // The list relies on having the order of suppliers_, while each combo item carries its own AA
    // as data.
    for (const SupplierEntry& s : suppliers_) {
        suppliersList_->addItem(QString::fromStdString(s.name));
        newSupplier_->addItem(QString::fromStdString(s.name), qlonglong(s.aa));
    }
    // Qt selects the first item added to an empty combo; -1 undoes that, so no supplier is offered
    // as the new one by default.
    newSupplier_->setCurrentIndex(-1);
    chosenNew_.reset();
    supplier_.reset();
    for (QLineEdit* t : text_)
        t->clear();
    // Both ends are set to the same day, so the first search covers today alone unless the user
    // widens it.
    const QString today = QString::fromStdString(regional::formatDate(MinuteClockNow().date()));
    text_[documentBox::From]->setText(today);
    text_[documentBox::To]->setText(today);
    frame_[documentFrame::Documents]->setEnabled(false);
    frame_[documentFrame::Change]->setEnabled(false);
    SetDigitsOnly(text_[documentBox::NewNumber]);
}

void SupplierDocumentChangeWindow::chooseSupplier(int row)
{
    // chooseSupplier, chooseDocument and change() share hourglass_; a handler whose scope is not
    // entered returns without doing anything.
    HourglassScope h(hourglass_);
    if (!h.entered())
        return;
    // The range is read at the moment a supplier is chosen. After editing the dates the user has
    // to choose the supplier again to see the new range.
    auto from = regional::parseDate(text_[documentBox::From]->text().toStdString());
    auto to = regional::parseDate(text_[documentBox::To]->text().toStdString());
    if (!from || !to) {
        messages_.show(kBadDate, kDefaultTitle, MsgIcon::Critical);
        return;
    }
    if (suppliers_.empty() || row < 0 || row >= int(suppliers_.size()) || !db_)
        return;
    supplier_ = suppliers_[size_t(row)].aa;
    // Emptied before the query, so a failure leaves no documents of the previously chosen supplier
    // under the new one.
    documents_.clear();
    RunGuarded(messages_, [&] { documents_ = ListSupplierDocuments(*db_, *supplier_, *from, *to); });
    documentsList_->clear();
    for (const SupplierDocument& d : documents_)
        documentsList_->addItem(QString::fromStdString(d.text));
    // With no documents step 3 stays closed. Step 4 is closed in either case, because its boxes
    // may still describe a document chosen earlier.
    const bool any = !documents_.empty();
    linesList_->setEnabled(any);
    frame_[documentFrame::Documents]->setEnabled(any);
    frame_[documentFrame::Change]->setEnabled(false);
}

void SupplierDocumentChangeWindow::chooseDocument(int row)
{
    HourglassScope h(hourglass_);
    if (!h.entered())
        return;
    if (documents_.empty() || row < 0 || row >= int(documents_.size()) || !supplier_)
        return;
    const SupplierDocument& d = documents_[size_t(row)];
    DocumentKey key{*supplier_, d.date, d.number};
    refillLines(key);
    // The name is only for display; oldKey() takes the supplier from supplier_ and not from this
    // box.
    for (const SupplierEntry& s : suppliers_)
        if (s.aa == *supplier_)
            text_[documentBox::Supplier]->setText(QString::fromStdString(s.name));
    // oldKey() parses this text again, so it must be written in a form that parseDate reads back
    // as the same day.
    text_[documentBox::Date]->setText(QString::fromStdString(regional::formatDate(d.date)));
    text_[documentBox::Number]->setText(QString::fromStdString(d.number));
    frame_[documentFrame::Change]->setEnabled(true);
}

void SupplierDocumentChangeWindow::refillLines(const std::optional<DocumentKey>& key)
{
    linesList_->clear();
    // Without a key the list is simply left empty.
    if (!key || !db_)
        return;
    RunGuarded(messages_, [&] {
        for (const std::string& line : ListDocumentLines(*db_, *key))
            linesList_->addItem(QString::fromStdString(line));
    });
}

void SupplierDocumentChangeWindow::chooseNewSupplier(int row)
{
    if (row >= 0 && row < newSupplier_->count()) {
        newSupplier_->setCurrentIndex(row);
        // The AA comes from the item's data, so it does not depend on the position in suppliers_.
        chosenNew_ = newSupplier_->itemData(row).toLongLong();
    }
}

std::optional<DocumentKey> SupplierDocumentChangeWindow::oldKey() const
{
    auto date = regional::parseDate(text_[documentBox::Date]->text().toStdString());
    if (!supplier_ || !date)
        return std::nullopt;
    // The number is passed on as text in its stored spelling, because the purchase rows are
    // matched by that text.
    return DocumentKey{*supplier_, *date, text_[documentBox::Number]->text().toStdString()};
}

template <class F> void SupplierDocumentChangeWindow::change(F f)
{
    // Common frame of the three change buttons: f gets the old key, does its own checks and
    // question, and returns the outcome.
    HourglassScope h(hourglass_);
    if (!h.entered() || !db_)
        return;
    auto key = oldKey();
    if (!key)
        return; // no document chosen: step 4 is disabled then
    // After a refusal, a No or an error the choice stays on screen, so the user can correct the
    // new value and try again.
    if (f(*key) == Outcome::Done)
        ClearDocumentChoice();
}

void SupplierDocumentChangeWindow::changeSupplier()
{
    change([this](const DocumentKey& k) {
        // The new supplier is the one the combo shows; a combo showing no text has none.
        std::optional<int64_t> chosen;
        // The supplier noted by chooseNewSupplier comes first; the current item's data serves when
        // none was noted. If chosen stays empty, ChangeDocumentSupplier refuses with its own
        // message.
        if (newSupplier_->currentIndex() >= 0 && !newSupplier_->currentText().isEmpty())
            chosen = chosenNew_ ? *chosenNew_ : newSupplier_->currentData().toLongLong();
        return ChangeDocumentSupplier(*db_, messages_, k, chosen);
    });
}

void SupplierDocumentChangeWindow::changeDate()
{
    change([this](const DocumentKey& k) {
        // The text goes over unparsed; ChangeDocumentDate reads it and refuses a bad or unchanged
        // date.
        return ChangeDocumentDate(*db_, messages_, k, text_[documentBox::NewDate]->text().toStdString());
    });
}

void SupplierDocumentChangeWindow::changeNumber()
{
    change([this](const DocumentKey& k) {
        return ChangeDocumentNumber(*db_, messages_, k, text_[documentBox::NewNumber]->text().toStdString());
    });
}

void SupplierDocumentChangeWindow::ClearDocumentChoice()
{
    // The boxes are cleared by plain index, so a change to the numbering in documentBox has to be
    // carried into this loop.
    for (int i = 2; i <= 6; ++i)
        text_[i]->clear();
    // The rows shown may carry the old key, so they are dropped with the list. supplier_ keeps its
    // value, but the documents come back only when a supplier is chosen again.
    documents_.clear();
    documentsList_->clear();
    linesList_->clear();
    frame_[documentFrame::Documents]->setEnabled(false);
    frame_[documentFrame::Change]->setEnabled(false);
}

} // namespace kiostra::items
