#include "common/Procs.h"
#include "common/SharedState.h"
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

class CustomersWindow : public MasterFileWindow {
public:
    explicit CustomersWindow(Messages& messages, QWidget* parent) : MasterFileWindow(messages, parent, CopyPermit::Never)
    {
        setListCaption("&1. Πελατολόγιο");
        setBoxFrameCaption("Στοιχεία πελάτη");
        addBox(0, " Κωδικός", 15)->setEnabled(false);
        auto* note = new QLabel("Τον βάζει μόνο του ", boxFrame());
        boxGrid()->addWidget(note, 0, 2);
        addBox(1, "&3. Επωνυμία", 40);
        addBox(2, "Επάγγελμα", 40);
        addBox(3, "&4. Διεύθηνση", 40);
        addBox(4, "Πόλη", 20);
        addBox(5, "ΤΚ", 6);
        addBox(6, "&5. ΑΦΜ", 9);
        addBox(7, "ΔΟΥ", 20);
        addButton(0, "F10 Εισαγωγή");
        addButton(1, "&Mεταβολή");
        addButton(2, "Διαγραφή", false);
        addButton(3, "F12 Εξοδος");
        addButton(4, "")->setToolTip("Καθαρισμός φόρμας");
        loadWindow("Pelatologio", "Πελατολόγιο", true);
        PrepareCustomerForm();
    }

private:
    void PrepareCustomerForm()
    {
        if (MaySeeHiddenKeys)
            command(2)->show();
        for (int i = 0; i <= 7; ++i) {
            text(i)->clear();
            SetUpperCase(text(i));
        }
        for (int i : {0, 5, 6})
            SetDigitsOnly(text(i));
        setChosen(false);
        refillList();
    }

    void clearForm() override
    {
        for (int i = 0; i <= 7; ++i)
            text(i)->clear();
        setChosen(false);
        focusBox(1);
        refillList();
    }

    CustomerEntry entry() const
    {
        CustomerEntry e;
        for (int i = 0; i <= 7; ++i)
            e.text[size_t(i)] = text(i)->text().toStdString();
        return e;
    }

    std::vector<ListEntry> listEntries(Database& db) override { return customerList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        if (auto e = readCustomer(db, id))
            for (int i = 0; i <= 7; ++i)
                text(i)->setText(QString::fromStdString(e->text[size_t(i)]));
    }

    void insertAction() override
    {
        CustomerEntry e = entry();
        Outcome o = InsertCustomer(*database(), e, messages());
        // A refused write still shows the id it was given.
        text(0)->setText(QString::fromStdString(e.text[0]));
        afterSuccess(o);
    }
    void modifyAction() override { afterSuccess(ModifyCustomer(*database(), loadedId(), entry(), messages())); }
    void deleteAction() override { afterSuccess(DeleteCustomer(*database(), loadedId(), messages())); }
    void squareAction() override { clearForm(); }
};

} // namespace

std::unique_ptr<MasterFileWindow> makeCustomersWindow(Messages& messages, QWidget* parent)
{
    return std::make_unique<CustomersWindow>(messages, parent);
}

void showCustomers(Messages& messages, QWidget* parent) { makeCustomersWindow(messages, parent)->exec(); }

} // namespace kiostra::masters
