#pragma once
#include "shell/StoreSelection.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace kiostra::shell {

// The store-selection window: the program folder's stores by name; F10 or a double click
// makes the selected one current, F12 leaves without a change.
class StoreSelectionWindow : public QDialog {
    Q_OBJECT
public:
    // A choice sets the context's euro settings from the chosen store.
    StoreSelectionWindow(WindowContext& context, Messages& messages, QWidget* parent = nullptr);

    void choose();
    void leave();

signals:
    void storeChosen();
    void storesScanned(int count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    WindowContext& context_;
    Messages& messages_;
    std::vector<StoreEntry> stores_;
    QListWidget* list_ = nullptr;
    QLabel* current_ = nullptr;
    bool filled_ = false;
};

} // namespace kiostra::shell
