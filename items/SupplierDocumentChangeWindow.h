#pragma once
// `MetabolhStoixeivnParastatikoyPromhueyth`: a date range, a supplier, one of its documents,
// then the change of its supplier, date or number.
#include "items/MaintenanceCommon.h"
#include "items/SupplierDocumentChange.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kiostra::items {

// Boxes Text1(0) .. Text1(6): the search dates, then the chosen document's supplier, date and
// number and their new values.
namespace documentBox {
inline constexpr int From = 0, To = 1, Date = 2, Supplier = 3, NewDate = 4, Number = 5, NewNumber = 6;
inline constexpr int Count = 7;
} // namespace documentBox
// Frames Frame1(0) .. Frame1(3), one per step.
namespace documentFrame {
inline constexpr int Suppliers = 0, Dates = 1, Documents = 2, Change = 3;
inline constexpr int Count = 4;
} // namespace documentFrame
// Buttons Command1(0) .. Command1(3).
namespace documentCmd {
inline constexpr int Exit = 0, Supplier = 1, Date = 2, Number = 3;
}

class SupplierDocumentChangeWindow : public QDialog {
public:
    SupplierDocumentChangeWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~SupplierDocumentChangeWindow() override;

    void ArxikesTimes();
    void chooseSupplier(int row);
    void chooseDocument(int row);
    void chooseNewSupplier(int row);
    void changeSupplier();
    void changeDate();
    void changeNumber();
    void ClearDocumentChoice();

protected:
private:
    std::optional<DocumentKey> oldKey() const;
    void refillLines(const std::optional<DocumentKey>& key);
    template <class F> void change(F f);

    const WindowContext& context_; // the store, read when the window opens it
    Messages& messages_;
    std::unique_ptr<Database> db_;
    QLineEdit* text_[documentBox::Count] = {};
    QGroupBox* frame_[documentFrame::Count] = {};
    QListWidget* suppliersList_ = nullptr;
    QListWidget* documentsList_ = nullptr;
    QListWidget* linesList_ = nullptr;
    QComboBox* newSupplier_ = nullptr;
    std::vector<SupplierEntry> suppliers_;
    std::vector<SupplierDocument> documents_;
    std::optional<int64_t> supplier_;  // the supplier chosen in step 2
    std::optional<int64_t> chosenNew_; // the new supplier chosen in the combo
    Hourglass hourglass_;
};

} // namespace kiostra::items
