#pragma once
// The criteria window of the supplier reports: the card or the balance of one ticked supplier
// over a period proposed from its zeroing date, or the balances of all suppliers.
#include "platform/Messages.h"
#include "widgets/BusyGuard.h"
#include "reports/ReportQueries.h"
#include "reports/StockReports.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;

namespace kiostra {

class CriteriaList;

// The to-date proposed for a zeroing date: the same day a year later (29/02 gives 28/02).
QDate ProposedSupplierTo(const QDate& zeroing);

namespace supplierList {
constexpr int Reports = 0, Suppliers = 1;
constexpr int Count = 2;
} // namespace supplierList
namespace supplierBox {
constexpr int From = 0, To = 1;
constexpr int Count = 2;
} // namespace supplierBox
namespace supplierCmd {
constexpr int Print = 0, Exit = 1;
constexpr int Count = 2;
} // namespace supplierCmd

class SupplierCriteriaWindow : public QDialog {
public:
    SupplierCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~SupplierCriteriaWindow() override;

    void PickSupplier(int row);
    void RunSupplierReport();
    SupplierChoice choice() const;
    bool busy() const { return busy_.busy(); }

    CriteriaList* list(int index) const { return lists_[size_t(index)]; }
    QLineEdit* text(int index) const { return text_[size_t(index)]; }

private:
    void load();

    const WindowContext& context_;
    Messages& messages_;
    std::array<CriteriaList*, supplierList::Count> lists_{};
    std::array<QLineEdit*, supplierBox::Count> text_{};
    std::array<QPushButton*, supplierCmd::Count> command_{};
    std::vector<reportdata::SupplierEntry> suppliers_;
    int picked_ = -1;
    Hourglass busy_{this};
};

std::unique_ptr<QWidget> MakeSupplierCriteriaWindow(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra
