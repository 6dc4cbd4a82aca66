#include "common/Procs.h"
#include "common/SharedState.h"
#include "masters/DocumentTypes.h"
#include "masters/MasterWindows.h"
#include "widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace kiostra::masters {

namespace {

class DocumentTypesWindow : public MasterFileWindow {
public:
    explicit DocumentTypesWindow(Messages& messages, QWidget* parent) : MasterFileWindow(messages, parent, CopyPermit::Never)
    {
        setListCaption("&1.Παραστατικά");
        setBoxFrameCaption("Στοιχεία παραστατικού");
        addBox(0, "&2. Κωδικός", 5, true);
        addBox(1, "&3. Περιγραφή", 40);
        intoStock_ = addCheck(0, "&4. Εισάγει ποσότητα στην αποθήκη");
        addBox(2, "&5. Σειρά", 5);
        addBox(3, "&6. Άριθμός", 15, true);
        notInTill_ = addCheck(1, "Το σύνολο του ποσού δεν μετέχει στο ταμείο");
        addButton(0, "F10 Εισαγωγή  ");
        addButton(1, "&Mεταβολή");
        addButton(2, "Διαγραφή", false);
        addButton(3, "F12 Εξοδος");
        addButton(4, "")->setToolTip("Επόμενος κωδικός");
        loadWindow("Parastatika", "Παραστατικά", false);
        PrepareDocumentTypeForm();
    }

private:
    void PrepareDocumentTypeForm()
    {
        if (MaySeeHiddenKeys)
            command(2)->show();
        for (int i = 0; i <= 3; ++i) {
            text(i)->clear();
            SetUpperCase(text(i));
        }
        intoStock_->setChecked(false);
        setChosen(false);
        SetDigitsOnly(text(0));
        SetDigitsOnly(text(3));
        refillList();
    }

    void clearForm() override
    {
        for (int i = 0; i <= 3; ++i)
            text(i)->clear();
        intoStock_->setChecked(false);
        notInTill_->setChecked(false);
        setChosen(false);
        refillList();
        focusBox(0);
    }

    DocumentTypeEntry entry() const
    {
        return {text(0)->text().toStdString(), text(1)->text().toStdString(), text(2)->text().toStdString(),
                text(3)->text().toStdString(), intoStock_->isChecked(), notInTill_->isChecked()};
    }

    std::vector<ListEntry> listEntries(Database& db) override { return documentTypeList(db); }

    void loadRow(Database& db, int64_t id, bool chosen) override
    {
        auto e = readDocumentType(db, id);
        if (!e)
            return;
        text(0)->setText(QString::fromStdString(e->code));
        text(1)->setText(QString::fromStdString(e->description));
        intoStock_->setChecked(e->intoStock);
        text(2)->setText(QString::fromStdString(e->series));
        text(3)->setText(QString::fromStdString(e->number));
        // The click before a double click has loaded the till flag already.
        if (!chosen)
            notInTill_->setChecked(e->notInTill);
    }

    void insertAction() override { afterSuccess(InsertDocumentType(*database(), entry(), messages())); }
    void modifyAction() override { afterSuccess(ModifyDocumentType(*database(), loadedId(), entry(), messages())); }
    void deleteAction() override { afterSuccess(DeleteDocumentType(*database(), loadedId(), messages())); }

    void squareAction() override
    {
        clearForm();
        if (database())
            text(0)->setText(QString::fromStdString(proposeDocumentTypeCode(*database())));
    }

    QCheckBox* intoStock_ = nullptr;
    QCheckBox* notInTill_ = nullptr;
};

} // namespace

std::unique_ptr<MasterFileWindow> makeDocumentTypesWindow(Messages& messages, QWidget* parent)
{
    return std::make_unique<DocumentTypesWindow>(messages, parent);
}

void showDocumentTypes(Messages& messages, QWidget* parent) { makeDocumentTypesWindow(messages, parent)->exec(); }

} // namespace kiostra::masters
