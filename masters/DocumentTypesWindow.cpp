/*
 * Maps the boxes and checks of one modal window to a DocumentTypeEntry and back, and hands the
 * work to the document type functions. The base class receives clicks and keys and calls the
 * overrides here: a list click ends in loadRow, a button in an action method, and a Done outcome
 * returns through afterSuccess to clearForm. The constructor adds the controls first, then opens
 * the store with loadWindow, and prepares the form last because that step fills the list from the
 * store.
 */
#include "common/Procs.h"
#include "masters/DocumentTypes.h"
#include "masters/MasterWindows.h"
#include "widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kiostra::masters {

namespace {

// Boxes Text1(0) .. Text1(3).
namespace box {
inline constexpr int Code = 0, Description = 1, Series = 2, Number = 3;
// The loops run from 0 to Count - 1 and rely on text(i) being there, so the indices need to stay
// without gaps and each needs its addBox call.
inline constexpr int Count = 4;
} // namespace box

class DocumentTypesWindow : public MasterFileWindow {
public:
    DocumentTypesWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::Never)
    {
        setListCaption("&1.Παραστατικά");
        setListEntryLength(kDocumentTypeEntryLength);
        setBoxFrameCaption("Στοιχεία παραστατικού");
        addBox(box::Code, "&2. Κωδικός", 5, true);
        addBox(box::Description, "&3. Περιγραφή", 40);
        // Grid rows follow the order of the calls, so this check stands between description and
        // series.
        intoStock_ = addCheck(0, "&4. Εισάγει ποσότητα στην αποθήκη");
        addBox(box::Series, "&5. Σειρά", 5);
        addBox(box::Number, "&6. Άριθμός", 15, true);
        notInTill_ = addCheck(1, "Το σύνολο του ποσού δεν μετέχει στο ταμείο");
        addButton(masterCmd::Insert, "F10 Εισαγωγή  ");
        addButton(masterCmd::Modify, "&Mεταβολή");
        addButton(masterCmd::Delete, "Διαγραφή", false);
        addButton(masterCmd::Exit, "F12 Εξοδος");
        // Under the Clear index an empty caption gets the reset icon from addButton; the icon set
        // below replaces it, because squareAction here also proposes a code.
        QPushButton* next = addButton(masterCmd::Clear, "");
        next->setToolTip("Επόμενος κωδικός");
        next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        loadWindow("Parastatika", "Παραστατικά", false);
        PrepareDocumentTypeForm();
    }

private:
    void PrepareDocumentTypeForm()
    {
        // The delete button was added hidden and appears only with this right.
        if (context().rights.maySeeHiddenKeys)
            command(masterCmd::Delete)->show();
        for (int i = 0; i < box::Count; ++i) {
            text(i)->clear();
            SetUpperCase(text(i));
        }
        intoStock_->setChecked(false);
        setChosen(false);
        SetDigitsOnly(text(box::Code));
        SetDigitsOnly(text(box::Number));
        refillList();
    }

    int firstBox() const override { return box::Code; }

    // Switching modify and delete off matters after squareAction, where loadedId() may still name
    // the row loaded before.
    void clearForm() override
    {
        for (int i = 0; i < box::Count; ++i)
            text(i)->clear();
        intoStock_->setChecked(false);
        notInTill_->setChecked(false);
        setChosen(false);
        refillList();
        focusBox(box::Code);
    }

    // The values must follow the field order of DocumentTypeEntry: two swapped strings would still
    // compile. The texts go out untrimmed; storeBoxes trims them.
    DocumentTypeEntry entry() const
    {
        return {text(box::Code)->text().toStdString(),
                text(box::Description)->text().toStdString(),
                text(box::Series)->text().toStdString(),
                text(box::Number)->text().toStdString(),
                intoStock_->isChecked(),
                notInTill_->isChecked()};
    }

    std::vector<ListEntry> listEntries(Database& db) override { return documentTypeList(db); }

    void loadRow(Database& db, int64_t id, bool chosen) override
    {
        auto e = readDocumentType(db, id);
        if (!e)
            return;
        text(box::Code)->setText(QString::fromStdString(e->code));
        text(box::Description)->setText(QString::fromStdString(e->description));
        intoStock_->setChecked(e->intoStock);
        text(box::Series)->setText(QString::fromStdString(e->series));
        text(box::Number)->setText(QString::fromStdString(e->number));
        // The click before a double click has loaded the till flag already.
        if (!chosen)
            notInTill_->setChecked(e->notInTill);
    }

    // The store pointer can be used directly: runButton calls the insert, modify and delete
    // actions only with a store open, and the last two only with a loaded id.
    void insertAction() override
    {
        afterSuccess(InsertDocumentType(*database(), context().storeCode, entry(), messages()));
    }
    void modifyAction() override
    {
        afterSuccess(ModifyDocumentType(*database(), context().storeCode, loadedId(), entry(), messages()));
    }
    void deleteAction() override { afterSuccess(DeleteDocumentType(*database(), loadedId(), messages())); }

    void squareAction() override
    {
        // Clearing comes first, or it would wipe the proposed code.
        clearForm();
        if (database())
            text(box::Code)->setText(QString::fromStdString(proposeDocumentTypeCode(*database())));
    }

    QCheckBox* intoStock_ = nullptr;
    QCheckBox* notInTill_ = nullptr;
};

} // namespace

std::unique_ptr<MasterFileWindow> MakeDocumentTypesWindow(const WindowContext& context, Messages& messages,
                                                          QWidget* parent)
{
    return std::make_unique<DocumentTypesWindow>(context, messages, parent);
}

void showDocumentTypes(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The temporary pointer lives until the end of the statement, so the window exists for as long
    // as exec runs.
    MakeDocumentTypesWindow(context, messages, parent)->exec();
}

} // namespace kiostra::masters
