#pragma once
// `DioruoshDiplotypoy`: the empty duplicate stock rows and their removal, and the issue codes
// of returned press items.
#include "items/MaintenanceCommon.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace kiostra::items {

struct DuplicateStockEntry;

class StockCorrectionWindow : public QDialog {
public:
    StockCorrectionWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~StockCorrectionWindow() override;

    void removeDuplicates();
    void changeReturnedCodes();

protected:
    void reject() override {} // no close box: only the exit button leaves

private:
    void refill();

    const WindowContext& context_; // the store, read when the window opens it
    Messages& messages_;
    std::unique_ptr<Database> db_;
    QListWidget* list_ = nullptr;
    Hourglass hourglass_;
};

} // namespace kiostra::items
