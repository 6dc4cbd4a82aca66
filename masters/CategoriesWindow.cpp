/*
 * Shows the category list beside two boxes and turns the buttons into calls on the category
 * functions. The constructor describes the layout to MasterFileWindow, loads the window and then
 * prepares the form. After that the base class drives it through the overrides: listEntries and
 * loadRow fill the window, and the action methods pass entry() and loadedId() down and hand the
 * Outcome to afterSuccess.
 */
#include "common/Procs.h"
#include "masters/Categories.h"
#include "masters/MasterWindows.h"
#include "widgets/WindowHelpers.h"

#include <QLineEdit>
#include <QPushButton>

namespace kiostra::masters {

namespace {

// Boxes Text1(0) .. Text1(1).
namespace box {
// These numbers are the indexes given to addBox and text(), so both must use the same constants.
inline constexpr int Code = 0, Description = 1;
inline constexpr int Count = 2;
} // namespace box

// Holds no data of its own: the text boxes are the only copy of what is being edited.
class CategoriesWindow : public MasterFileWindow {
public:
    CategoriesWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::ZeroThenOne)
    {
        setListCaption("&1. Κατηγορίες");
        setListEntryLength(kCategoryEntryLength);
        setBoxFrameCaption("Στοιχεία Κατηγορίας");
        addBox(box::Code, "&2. Κωδικός", 6, true);
        addBox(box::Description, "&3. Περιγραφή", 25);
        addButton(masterCmd::Insert, "F10 Εισαγωγή");
        addButton(masterCmd::Modify, "&Mεταβολή");
        addButton(masterCmd::Delete, "Διαγραφή", false);
        addButton(masterCmd::Exit, "F12 Εξοδος");
        loadWindow("KathgoriesProiontvn", "Κατηγορίες προϊόντων", false);
        // Must stay after the addBox and addButton calls, because it reaches those boxes and the
        // delete button.
        PrepareCategoryForm();
    }

private:
    void PrepareCategoryForm()
    {
        // The delete button was added hidden and appears only for users with this right.
        if (context().rights.maySeeHiddenKeys)
            command(masterCmd::Delete)->show();
        text(box::Code)->clear();
        text(box::Description)->clear();
        refillList();
        setChosen(false);
        SetDigitsOnly(text(box::Code));
        SetUpperCase(text(box::Description));
        CentreFormWhenShown(this);
    }

    void clearForm() override
    {
        text(box::Code)->clear();
        text(box::Description)->clear();
        setChosen(false);
        refillList();
        focusBox(box::Description);
    }

    // Passes the text as typed; trimming and the blank check are left to the category functions.
    CategoryEntry entry() const
    {
        return {text(box::Code)->text().toStdString(), text(box::Description)->text().toStdString()};
    }

    std::vector<ListEntry> listEntries(Database& db) override { return categoryList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        // When the row is not found, the boxes keep what they held.
        if (auto e = readCategory(db, id)) {
            text(box::Code)->setText(QString::fromStdString(e->code));
            text(box::Description)->setText(QString::fromStdString(e->description));
        }
    }

    void insertAction() override
    {
        Outcome o = InsertCategory(*database(), context().storeCode, entry(), messages());
        // Runs before the focus is moved, so a finished insert ends in the code box even though
        // clearForm puts the focus in the description.
        afterSuccess(o);
        if (o == Outcome::Done)
            focusBox(box::Code);
    }
    void modifyAction() override { afterSuccess(ModifyCategory(*database(), loadedId(), entry(), messages())); }
    void deleteAction() override { afterSuccess(DeleteCategory(*database(), loadedId(), messages())); }
};

} // namespace

// Builds the window without running it, so the caller owns it and decides when to open it.
std::unique_ptr<MasterFileWindow> MakeProductCategoriesWindow(const WindowContext& context, Messages& messages,
                                                              QWidget* parent)
{
    return std::make_unique<CategoriesWindow>(context, messages, parent);
}

void showProductCategories(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The temporary pointer lives until exec() returns, so the window exists for as long as it is
    // open and is destroyed right after.
    MakeProductCategoriesWindow(context, messages, parent)->exec();
}

} // namespace kiostra::masters
