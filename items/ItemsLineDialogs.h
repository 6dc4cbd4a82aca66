#pragma once
// Two read-only helpers of the purchase line being entered: the VAT taken out of the value per
// piece less discount, and the line's total without VAT. They read the items window's entry
// each time they become active and write nothing.
#include "items/ItemsForm.h"
#include "widgets/BusyGuard.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace kiostra::items {

// The items window's entry at the moment of reading.
using ItemLineReadout = std::function<PurchaseForm()>;

// Boxes Text1(0) .. Text1(3) of Apoforologhsh.
namespace removalBox {
inline constexpr int Rate = 0, Value = 1, WithoutVat = 2, VatAmount = 3;
inline constexpr int Count = 4;
} // namespace removalBox
// Boxes Text1(0) .. Text1(4) of AjiaTimologioy.
namespace lineBox {
inline constexpr int Pieces = 0, UnitValue = 1, Discount = 2, Vat = 3, Total = 4;
inline constexpr int Count = 5;
} // namespace lineBox

// Apoforologhsh's computation on its boxes. `lastWithoutVat` is the value the dialog keeps
// between runs.
void ComputeVatRemoval(std::array<std::string, removalBox::Count>& boxes, double& lastWithoutVat);
// What Apoforologhsh shows on activation.
std::array<std::string, removalBox::Count> VatRemovalFromLine(const PurchaseForm& line, double& lastWithoutVat);
// What AjiaTimologioy shows.
std::array<std::string, lineBox::Count> LineValueFromLine(const PurchaseForm& line);

class VatRemovalDialog : public QDialog {
    Q_OBJECT
public:
    explicit VatRemovalDialog(ItemLineReadout readout, QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    void refresh(); // what activation does
protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    ItemLineReadout readout_;
    std::array<QLineEdit*, removalBox::Count> boxes_{};
    QPushButton* exit_ = nullptr;
    double lastWithoutVat_ = 0;
    Hourglass hourglass_; // the value box's check does not run inside itself
};

class LineValueDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineValueDialog(ItemLineReadout readout, QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    void refresh();

protected:
    bool event(QEvent* e) override;

private:
    ItemLineReadout readout_;
    std::array<QLineEdit*, lineBox::Count> boxes_{};
};

} // namespace kiostra::items
