/*
 * Shows the customer list beside eight boxes and connects the buttons to the customer functions.
 * The box numbers of customerBox are also the positions in CustomerEntry, so filling, reading and
 * clearing the form are plain loops over Count. The constructor sets up the layout, loads the
 * window and prepares the form; from then on the base class calls the overrides. Insert differs
 * from the other actions in that it brings a value back, the customer code.
 */
#include "common/Procs.h"
#include "masters/Customers.h"
#include "masters/MasterWindows.h"
#include "widgets/WindowHelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kiostra::masters {

namespace {

// Keeps no state beyond the boxes; which row is being edited comes from loadedId() of the base
// class.
class CustomersWindow : public MasterFileWindow {
public:
    CustomersWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::Never)
    {
        setListCaption("&1. Πελατολόγιο");
        setListEntryLength(kCustomerEntryLength);
        setBoxFrameCaption("Στοιχεία πελάτη");
        // Disabled for the user only: loadRow, insertAction and clearForm still set its text.
        addBox(customerBox::Code, " Κωδικός", 15)->setEnabled(false);
        auto* note = new QLabel("Τον βάζει μόνο του ", boxFrame());
        boxGrid()->addWidget(note, 0, 2);
        addBox(customerBox::Name, "&3. Επωνυμία", 40);
        addBox(customerBox::Trade, "Επάγγελμα", 40);
        addBox(customerBox::Address, "&4. Διεύθηνση", 40);
        addBox(customerBox::City, "Πόλη", 20);
        addBox(customerBox::PostCode, "ΤΚ", 6);
        addBox(customerBox::TaxNumber, "&5. ΑΦΜ", 9);
        addBox(customerBox::TaxOffice, "ΔΟΥ", 20);
        addButton(masterCmd::Insert, "F10 Εισαγωγή");
        addButton(masterCmd::Modify, "&Mεταβολή");
        addButton(masterCmd::Delete, "Διαγραφή", false);
        addButton(masterCmd::Exit, "F12 Εξοδος");
        addButton(masterCmd::Clear, "")->setToolTip("Καθαρισμός φόρμας");
        loadWindow("Pelatologio", "Πελατολόγιο", true);
        // Must follow the addBox calls, since it loops over all eight boxes, and the addButton
        // call for delete.
        PrepareCustomerForm();
    }

private:
    void PrepareCustomerForm()
    {
        if (context().rights.maySeeHiddenKeys)
            command(masterCmd::Delete)->show();
        for (int i = 0; i < customerBox::Count; ++i) {
            text(i)->clear();
            SetUpperCase(text(i));
        }
        // These three get the digits-only rule in addition to the upper-case rule that the loop
        // above gives every box.
        for (int i : {customerBox::Code, customerBox::PostCode, customerBox::TaxNumber})
            SetDigitsOnly(text(i));
        setChosen(false);
        refillList();
    }

    // Puts the focus in the name, the first box the user can type in, as the code box is disabled.
    void clearForm() override
    {
        for (int i = 0; i < customerBox::Count; ++i)
            text(i)->clear();
        setChosen(false);
        focusBox(customerBox::Name);
        refillList();
    }

    // Reads the disabled code box too. A change depends on this, because ModifyCustomer writes the
    // code back along with the rest.
    CustomerEntry entry() const
    {
        CustomerEntry e;
        for (int i = 0; i < customerBox::Count; ++i)
            e.text[size_t(i)] = text(i)->text().toStdString();
        return e;
    }

    std::vector<ListEntry> listEntries(Database& db) override { return customerList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        // A row that is no longer found leaves the boxes as they were.
        if (auto e = readCustomer(db, id))
            for (int i = 0; i < customerBox::Count; ++i)
                text(i)->setText(QString::fromStdString(e->text[size_t(i)]));
    }

    void insertAction() override
    {
        // A named copy is needed because InsertCustomer takes it by reference and writes the new
        // code into it. If the checks refuse the entry, the code is unchanged and the same text
        // goes back into the box.
        CustomerEntry e = entry();
        Outcome o = InsertCustomer(*database(), context().storeCode, e, messages());
        // A refused write still shows the id it was given.
        text(customerBox::Code)->setText(QString::fromStdString(e.text[customerBox::Code]));
        // Comes after the code is shown, so whatever it does to the form has the last word.
        afterSuccess(o);
    }
    void modifyAction() override { afterSuccess(ModifyCustomer(*database(), loadedId(), entry(), messages())); }
    void deleteAction() override { afterSuccess(DeleteCustomer(*database(), loadedId(), messages())); }
    // The clear button does just what clearForm does and writes nothing to the database.
    void squareAction() override { clearForm(); }
};

} // namespace

std::unique_ptr<MasterFileWindow> MakeCustomersWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    return std::make_unique<CustomersWindow>(context, messages, parent);
}

void showCustomers(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // Blocks until the window closes; the temporary pointer then destroys it.
    MakeCustomersWindow(context, messages, parent)->exec();
}

} // namespace kiostra::masters
