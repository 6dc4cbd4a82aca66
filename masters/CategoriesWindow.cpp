#include "common/Procs.h"
#include "common/SharedState.h"
#include "masters/Categories.h"
#include "masters/MasterWindows.h"
#include "widgets/WindowHelpers.h"

#include <QLineEdit>
#include <QPushButton>

namespace kiostra::masters {

namespace {

class CategoriesWindow : public MasterFileWindow {
public:
    explicit CategoriesWindow(Messages& messages, QWidget* parent) : MasterFileWindow(messages, parent, CopyPermit::ZeroThenOne)
    {
        setListCaption("&1. Κατηγορίες");
        setBoxFrameCaption("Στοιχεία Κατηγορίας");
        addBox(0, "&2. Κωδικός", 6, true);
        addBox(1, "&3. Περιγραφή", 25);
        addButton(0, "F10 Εισαγωγή");
        addButton(1, "&Mεταβολή");
        addButton(2, "Διαγραφή", false);
        addButton(3, "F12 Εξοδος");
        loadWindow("KathgoriesProiontvn", "Κατηγορίες προϊόντων", false);
        PrepareCategoryForm();
    }

private:
    void PrepareCategoryForm()
    {
        if (MaySeeHiddenKeys)
            command(2)->show();
        text(0)->clear();
        text(1)->clear();
        refillList();
        setChosen(false);
        SetDigitsOnly(text(0));
        SetUpperCase(text(1));
        CentreFormWhenShown(this);
    }

    void clearForm() override
    {
        text(0)->clear();
        text(1)->clear();
        setChosen(false);
        refillList();
        focusBox(1);
    }

    CategoryEntry entry() const { return {text(0)->text().toStdString(), text(1)->text().toStdString()}; }

    std::vector<ListEntry> listEntries(Database& db) override { return categoryList(db); }

    void loadRow(Database& db, int64_t id, bool) override
    {
        if (auto e = readCategory(db, id)) {
            text(0)->setText(QString::fromStdString(e->code));
            text(1)->setText(QString::fromStdString(e->description));
        }
    }

    void insertAction() override
    {
        Outcome o = InsertCategory(*database(), entry(), messages());
        afterSuccess(o);
        if (o == Outcome::Done)
            focusBox(0);
    }
    void modifyAction() override { afterSuccess(ModifyCategory(*database(), loadedId(), entry(), messages())); }
    void deleteAction() override { afterSuccess(DeleteCategory(*database(), loadedId(), messages())); }
};

} // namespace

std::unique_ptr<MasterFileWindow> makeProductCategoriesWindow(Messages& messages, QWidget* parent)
{
    return std::make_unique<CategoriesWindow>(messages, parent);
}

void showProductCategories(Messages& messages, QWidget* parent) { makeProductCategoriesWindow(messages, parent)->exec(); }

} // namespace kiostra::masters
