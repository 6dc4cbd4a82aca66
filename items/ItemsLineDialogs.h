#pragma once
// Two read-only helpers of the purchase line being entered: the VAT taken out of the value per
// piece less discount, and the line's total without VAT. They read the items window's entry
// each time they become active and write nothing.
#include "items/ItemsForm.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace kiostra::items {

// The items window's entry at the moment of reading.
using ItemLineReadout = std::function<PurchaseForm()>;

// Apoforologhsh's computation on its boxes: [0] rate, [1] value, [2] value without VAT,
// [3] VAT amount. `lastWithoutVat` is the value the dialog keeps between runs.
void ComputeVatRemoval(std::array<std::string, 4>& boxes, double& lastWithoutVat);
// What Apoforologhsh shows on activation.
std::array<std::string, 4> VatRemovalFromLine(const PurchaseForm& line, double& lastWithoutVat);
// AjiaTimologioy's boxes: pieces, value per piece, discount, line VAT, line total.
std::array<std::string, 5> LineValueFromLine(const PurchaseForm& line);

class VatRemovalDialog : public QDialog {
    Q_OBJECT
public:
    explicit VatRemovalDialog(ItemLineReadout readout, QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    void refresh();   // what activation does
protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    ItemLineReadout readout_;
    std::array<QLineEdit*, 4> boxes_{};
    QPushButton* exit_ = nullptr;
    double lastWithoutVat_ = 0;
    bool busy_ = false;
};

class LineValueDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineValueDialog(ItemLineReadout readout, QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    void refresh();
protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    ItemLineReadout readout_;
    std::array<QLineEdit*, 5> boxes_{};
};

} // namespace kiostra::items
