#pragma once
// `Posothta_main`: the items under their minimum quantity, releasing one from the watch by a
// double click, the shortage report, and the shortage ticker a second after closing.
#include "items/MaintenanceCommon.h"

#include <QDialog>

#include <memory>

class QAction;
class QTableWidget;

namespace kiostra::items {

class MinimumQuantitiesWindow : public QDialog {
public:
    MinimumQuantitiesWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~MinimumQuantitiesWindow() override;

    QTableWidget* grid() const { return grid_; }
    // A double click on a grid row (row 0 is the heading row).
    void releaseRow(int row);
    void printShortages();
    void closeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void load();
    void unload();

    const WindowContext& context_; // the store, read when the window opens it
    Messages& messages_;
    std::unique_ptr<Database> db_;
    QTableWidget* grid_ = nullptr;
    QAction* print_ = nullptr;
    bool unloaded_ = false;
};

} // namespace kiostra::items
