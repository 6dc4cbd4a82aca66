#pragma once
// `MetabolhKvdikvn`: search an item of other goods, pick it, and correct its code, description,
// category, active flag, barcode, register department, stock or retail price.
#include "items/CodeChange.h"
#include "items/MaintenanceCommon.h"

#include <QDialog>
#include <QTimer>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kiostra::items {

// Boxes Text1(0) .. Text1(12).
namespace changeBox {
inline constexpr int CodeSearch = 0, DescriptionSearch = 1, OldCode = 2, NewCode = 3, Description = 4, OldCategory = 5,
                     OldBarcode = 6, NewBarcode = 7, NewDescription = 8, Stock = 9, CorrectStock = 10, OldPrice = 11,
                     NewPrice = 12;
inline constexpr int Count = 13;
} // namespace changeBox
// Combo1(0) .. Combo1(2).
namespace changeCombo {
inline constexpr int NewCategory = 0, OldDepartment = 1, NewDepartment = 2;
inline constexpr int Count = 3;
} // namespace changeCombo
// Buttons Command1(0) .. Command1(8), named for the correction they make.
namespace changeCmd {
inline constexpr int Exit = 0, Code = 1, Category = 2, ActiveFlag = 3, Barcode = 4, Description = 5, Department = 6,
                     Stock = 7, Price = 8;
}

class CodeChangeWindow : public QDialog {
public:
    CodeChangeWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~CodeChangeWindow() override;

    // The debounced search: a change of either search box arms it; the second tick runs it.
    void searchBoxChanged(int index);
    void searchTick();
    void runSearch(int index);
    void pick(int row);
    QTimer& searchTimer() { return timer_; }
    int searchCountdown() const { return countdown_; }
    const std::vector<CatalogueItemRow>& rows() const { return rows_; }

    void changeCode();
    void changeDescription();
    void changeCategory();
    void changeActiveFlag();
    void changeBarcode();
    void changeDepartment();
    void changeStock();
    void changePrice();

protected:
    void reject() override;

private:
    PickedItem picked() const;
    void commonEnd();
    template <class F> void action(F f);

    const WindowContext& context_; // the store, read when the window opens it
    Messages& messages_;
    std::unique_ptr<Database> db_;
    QLineEdit* text_[changeBox::Count] = {};
    QListWidget* list_ = nullptr;
    QComboBox* combo_[changeCombo::Count] = {};
    QCheckBox* inactive_ = nullptr;
    QTimer timer_;
    int countdown_ = 0;
    int pendingBox_ = 0;
    std::vector<CatalogueItemRow> rows_;
    Hourglass hourglass_;
};

} // namespace kiostra::items
