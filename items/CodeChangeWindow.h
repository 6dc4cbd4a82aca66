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

class CodeChangeWindow : public QDialog {
public:
    explicit CodeChangeWindow(QWidget* parent = nullptr, Messages* messages = nullptr);
    ~CodeChangeWindow() override;

    // The debounced search: a change of search box 0 or 1 arms it; the second tick runs it.
    void searchBoxChanged(int box);
    void searchTick();
    void runSearch(int box);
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
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    PickedItem picked() const;
    void commonEnd();
    template <class F> void action(F f);

    Messages& messages_;
    std::unique_ptr<Database> db_;
    QLineEdit* text_[13] = {};
    QListWidget* list_ = nullptr;
    QComboBox* combo_[3] = {};
    QCheckBox* inactive_ = nullptr;
    QTimer timer_;
    int countdown_ = 0;
    int pendingBox_ = 0;
    std::vector<CatalogueItemRow> rows_;
    Hourglass hourglass_;
};

} // namespace kiostra::items
