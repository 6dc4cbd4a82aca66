/*
 * Shows the departments beside a description, a department number and a VAT combo, and connects
 * the buttons to the department functions. The combo is filled from kVatChoices in order, so its
 * index can pass unchanged into DepartmentEntry and back. The constructor lays out the window,
 * loads it and prepares the form, and the base class then works through the overrides. One further
 * action sends the departments to the cash register over a serial port.
 */
#include "common/Procs.h"
#include "fiscal/DepartmentProgramming.h"
#include "masters/Departments.h"
#include "masters/MasterWindows.h"
#include "platform/SerialPort.h"
#include "widgets/RegisterTalk.h"
#include "widgets/WindowHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kiostra::masters {

namespace {

// Boxes Text1(0) .. Text1(2).
namespace box {
// The code box is hidden but still a real box: it carries the code of the loaded row from loadRow
// to entry().
inline constexpr int Code = 0, Description = 1, Department = 2;
inline constexpr int Count = 3;
} // namespace box

// Adds one member to the base window, the VAT combo; the rest of the edited data lives in the text
// boxes.
class DepartmentsWindow : public MasterFileWindow {
public:
    DepartmentsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::OneAfter)
    {
        setListCaption("&1.Τμήματα της ταμειακής μηχανής");
        setListEntryLength(kDepartmentEntryLength);
        setListHeading("Τμήμα ΦΠΑ. Περιγραφή");
        setBoxFrameCaption("Στοιχεία τμήματος");
        QLineEdit* code = addBox(box::Code, " Κωδικός", 5, false);
        code->setVisible(false);
        code->hide();
        // The label is looked up by object name, so it stays visible if that name ever differs;
        // the test covers the case where none is found.
        if (auto* label = boxFrame()->findChild<QLabel*>("Label2_0"))
            label->hide();
        addBox(box::Description, "&2. Περιγραφή ", 16)->setToolTip("Μέγιστο μήκος περιγραφής 16 χαρακτήρες");
        vat_ = addCombo(0, "&4.ΦΠΑ");
        addBox(box::Department, "&5. Τμήμα μηχανής", 2, true)
            ->setToolTip("Πιο τμήμα της ταμειακής μηχανής αντιστοιχεί η κατηγορία (max=30)");
        addButton(masterCmd::Insert, "F10 Εισαγωγή ");
        addButton(masterCmd::Modify, "&Mεταβολή  ", false);
        addButton(masterCmd::Delete, "Διαγραφή   ", false);
        addButton(masterCmd::Exit, "F12 Εξοδος   ");
        addButton(masterCmd::Clear, "")->setToolTip("Καθαρισμός φόρμας");
        // Register programming: complete, but nothing shows its button.
        addButton(masterCmd::Extra, "Αποστολή στη ταμειακή μηχανή", false);
        // The order must stay that of kVatChoices, because storeBoxes and readDepartment treat the
        // combo index as a position in that table. The items must also exist before
        // PrepareDepartmentForm selects one.
        for (const VatChoice& v : kVatChoices)
            vat_->addItem(v.text, v.code);
        loadWindow("TmhmataTameiakhsMhxanhs", "Ορισμός τμημάτων ταμειακής μηχανής", false);
        PrepareDepartmentForm();
    }

private:
    // Runs once, at the end of the constructor, when the boxes, buttons and combo it touches
    // exist.
    void PrepareDepartmentForm()
    {
        // Both buttons were added hidden; without this right the user can insert but sees neither
        // change nor delete.
        if (context().rights.maySeeHiddenKeys) {
            command(masterCmd::Delete)->show();
            command(masterCmd::Modify)->show();
        }
        for (int i = 0; i < box::Count; ++i)
            text(i)->clear();
        vat_->setCurrentIndex(kDefaultVatIndex);
        refillList();
        setChosen(false);
        SetDigitsOnly(text(box::Code));
        SetDigitsOnly(text(box::Department));
        SetUpperCase(text(box::Description));
    }

    void clearForm() override
    {
        for (int i = 0; i < box::Count; ++i)
            text(i)->clear();
        setChosen(false);
        refillList();
        // Back to index 3, "18", so a rate loaded from an earlier row does not slip into the next
        // entry.
        vat_->setCurrentIndex(kDefaultVatIndex);
        focusBox(box::Description);
    }

    // The member order of DepartmentEntry decides what goes where here: code, description,
    // department, VAT index.
    DepartmentEntry entry() const
    {
        return {text(box::Code)->text().toStdString(), text(box::Description)->text().toStdString(),
                text(box::Department)->text().toStdString(), vat_->currentIndex()};
    }

    std::vector<ListEntry> listEntries(Database& db) override { return departmentList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        // The current index goes in as the fallback, so a row with an unknown VAT code leaves the
        // combo where it is. When the row is not found, nothing changes.
        if (auto e = readDepartment(db, id, vat_->currentIndex())) {
            text(box::Code)->setText(QString::fromStdString(e->code));
            text(box::Description)->setText(QString::fromStdString(e->description));
            text(box::Department)->setText(QString::fromStdString(e->department));
            vat_->setCurrentIndex(e->vatIndex);
        }
    }

    // The code box is passed along too, but InsertDepartment replaces it with the drawn number.
    void insertAction() override
    {
        afterSuccess(InsertDepartment(*database(), context().storeCode, entry(), messages()));
    }
    // Relies on the hidden code box still holding the code of the loaded row, since
    // ModifyDepartment writes it back.
    void modifyAction() override
    {
        afterSuccess(ModifyDepartment(*database(), context().storeCode, loadedId(), entry(), messages()));
    }
    void deleteAction() override { afterSuccess(DeleteDepartment(*database(), loadedId(), messages())); }
    void squareAction() override { clearForm(); }

    void extraAction() override
    {
        // Tested first, so without a database neither the talk scope nor the port is created.
        if (!database())
            return;
        // The window stays until the register has taken the departments (a close waits).
        const RegisterTalkScope talk(this);
        // Declared before the link that is built on it. Locals are destroyed in reverse order, so
        // the link goes first, then the port, and the talk scope ends last.
        SerialPort port;
        RegisterLink link(port, messages());
        ProgramRegisterDepartments(link, *database());
    }

    // Null until the constructor calls addCombo, so nothing may use it before that point.
    QComboBox* vat_ = nullptr;
};

} // namespace

std::unique_ptr<MasterFileWindow> MakeDepartmentsWindow(const WindowContext& context, Messages& messages,
                                                        QWidget* parent)
{
    return std::make_unique<DepartmentsWindow>(context, messages, parent);
}

void showDepartments(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // Returns only when the window has closed, and the window is destroyed with the temporary
    // pointer.
    MakeDepartmentsWindow(context, messages, parent)->exec();
}

} // namespace kiostra::masters
