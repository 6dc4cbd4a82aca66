/*
 * Puts the supplier logic behind a master-file window: the constructor lays out the boxes and
 * buttons, and the overridden actions carry texts between the boxes and the database functions.
 * entry_ is the shared middle point; fromBoxes fills it before an action, and showBoxes writes
 * texts back after a load, a clear or a calculation. It also remembers the loaded zeroing date, so
 * it has to live as long as the window. The debit and credit boxes sit in a hidden frame but are
 * still saved with the row.
 */
#include "common/Procs.h"
#include "masters/MasterWindows.h"
#include "masters/Suppliers.h"
#include "widgets/WindowHelpers.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kiostra::masters {

namespace {

class SuppliersWindow : public MasterFileWindow {
public:
    SuppliersWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::ZeroThenOne)
    {
        setListCaption("&1. Προμηθευτές");
        setListEntryLength(kSupplierEntryLength);
        setBoxFrameCaption("Στοιχεία προμηθευτή");
        // Box 0 is built though it stays hidden, since fromBoxes reads each index from 0 to 13 and
        // loadRow keeps the supplier's code in it.
        QLineEdit* code = addBox(supplierBox::Code, "", 255);
        code->setEnabled(false);
        code->hide();
        if (auto* label = boxFrame()->findChild<QLabel*>("Label2_0"))
            label->hide();
        addBox(supplierBox::Name, "&3. Επωνυμία", 25);
        addBox(supplierBox::Trade, "Επάγγελμα", 25);
        addBox(supplierBox::Address, "&4. Διεύθηνση", 25);
        addBox(supplierBox::City, "Πόλη", 25);
        addBox(supplierBox::PostCode, "ΤΚ", 6);
        addBox(supplierBox::Phone, "Τηλέφωνο", 20);
        addBox(supplierBox::Fax, "ΦΑΞ", 20);
        addBox(supplierBox::TaxNumber, "&5. ΑΦΜ", 9);
        addBox(supplierBox::TaxOffice, "ΔΟΥ", 20);

        // The debit and credit frame: hidden, nothing shows it.
        balanceFrame_ = new QGroupBox("Χρεοπίστωση", boxFrame());
        balanceFrame_->setObjectName("Frame1_2");
        auto* g = new QGridLayout(balanceFrame_);
        struct BoxLayout {
            int index;
            const char* caption;
            int length;
            Qt::Alignment align;
        };
        const BoxLayout boxes[] = {{supplierBox::Credit, "Πίστωση", 18, Qt::AlignRight},
                                   {supplierBox::Debit, "Χρέωση", 18, Qt::AlignRight},
                                   {supplierBox::ZeroingDate, "Ημ. μηδενισμού", 10, Qt::AlignHCenter},
                                   {supplierBox::Balance, "Υπόλοιπο", 18, Qt::AlignRight}};
        int r = 0;
        for (const BoxLayout& s : boxes) {
            auto* box = new QLineEdit(balanceFrame_);
            box->setMaxLength(s.length);
            box->setAlignment(s.align | Qt::AlignVCenter);
            box->setEnabled(false);
            // Registered under its index, the box can be reached through text() like those made by
            // addBox.
            registerBox(s.index, box);
            g->addWidget(new QLabel(s.caption, balanceFrame_), r, 0);
            g->addWidget(box, r++, 1);
        }
        boxGrid()->addWidget(balanceFrame_, 100, 0, 1, 2);

        addButton(masterCmd::Insert, "F10 Εισαγωγή");
        addButton(masterCmd::Modify, "&Mεταβολή");
        addButton(masterCmd::Delete, "Διαγραφή", false);
        addButton(masterCmd::Exit, "F12 Εξοδος");
        addButton(masterCmd::Clear, "")->setToolTip("Καθαρισμός φόρμας για νέα εισαγωγή");
        QPushButton* balance = addButton(masterCmd::Extra, "Υπολογισμός ");
        // After four boxes r is 4, so the button takes the fifth row across both columns.
        g->addWidget(balance, r, 0, 1, 2);
        balanceFrame_->hide();

        // entry_ is already constructed by now, and virtual calls made from this body reach the
        // overrides below.
        loadWindow("Promhueytes", "Προμηθευτές", true);
        PrepareSupplierForm();
    }

private:
    void PrepareSupplierForm()
    {
        // One right governs both keys, but Delete disappears while the calculation key is only
        // disabled.
        command(masterCmd::Delete)->setVisible(context().rights.maySeeHiddenKeys);
        command(masterCmd::Extra)->setEnabled(context().rights.maySeeHiddenKeys);
        for (int i = supplierBox::Name; i <= supplierBox::Balance; ++i) {
            text(i)->clear();
            SetUpperCase(text(i));
        }
        SetDigitsOnly(text(supplierBox::PostCode));
        SetDigitsOnly(text(supplierBox::Phone));
        clearSupplierEntry(entry_, QDate::currentDate());
        entry_.text[supplierBox::Balance].clear(); // the balance box starts empty
        // Boxes 10 to 13 are filled from the entry: two zero amounts, today's date and the empty
        // balance.
        showBoxes(entry_, supplierBox::Credit, supplierBox::Balance);
        setChosen(false);
        refillList();
    }

    void showBoxes(const SupplierEntry& e, int from, int to)
    {
        for (int i = from; i <= to; ++i)
            text(i)->setText(QString::fromStdString(e.text[size_t(i)]));
    }

    // Returns entry_ itself, not a copy. zeroingAsLoaded has no box and stays as it was, which
    // lets ModifySupplier detect an edited date.
    SupplierEntry& fromBoxes()
    {
        for (int i = 0; i < supplierBox::Count; ++i)
            entry_.text[size_t(i)] = text(i)->text().toStdString();
        return entry_;
    }

    void clearForm() override
    {
        clearSupplierEntry(entry_, QDate::currentDate());
        showBoxes(entry_, supplierBox::Code, supplierBox::Balance);
        setChosen(false);
        // The code box is hidden and disabled, so typing starts at the name.
        focusBox(supplierBox::Name);
        refillList();
    }

    std::vector<ListEntry> listEntries(Database& db) override { return supplierList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        // readSupplier leaves Balance alone, so the texts on screen are taken in first to keep
        // entry_ in step with that box.
        fromBoxes();
        if (readSupplier(db, id, entry_))
            showBoxes(entry_, supplierBox::Code, supplierBox::ZeroingDate);
    }

    void insertAction() override
    {
        afterSuccess(InsertSupplier(*database(), context().storeCode, fromBoxes(), messages()));
    }
    void modifyAction() override { afterSuccess(ModifySupplier(*database(), loadedId(), fromBoxes(), messages())); }
    void deleteAction() override { afterSuccess(DeleteSupplier(*database(), loadedId(), messages())); }
    void squareAction() override { clearForm(); }

    void extraAction() override
    {
        fromBoxes();
        // The id comes from currentEntryId(), whereas changing and deleting go by loadedId(). The
        // sums start at whatever date the box holds, saved or not.
        ComputeSupplierBalance(database(), currentEntryId(), entry_, QDate::currentDate());
        showBoxes(entry_, supplierBox::Credit, supplierBox::Balance);
    }

    SupplierEntry entry_;
    QGroupBox* balanceFrame_ = nullptr;
};

} // namespace

std::unique_ptr<MasterFileWindow> MakeSuppliersWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    return std::make_unique<SuppliersWindow>(context, messages, parent);
}

void showSuppliers(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The temporary owner lives until exec() returns, then destroys the window.
    MakeSuppliersWindow(context, messages, parent)->exec();
}

} // namespace kiostra::masters
