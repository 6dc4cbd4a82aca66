#pragma once
// The date prompt of the stock rebuild (`Apokatastash`): one date box and one button.
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace kiostra::items {

class StockRebuildPrompt : public QDialog {
public:
    explicit StockRebuildPrompt(QWidget* parent = nullptr);
    std::string dateText() const;

protected:
    void reject() override {} // no way out but the button

private:
    QLineEdit* date_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace kiostra::items
