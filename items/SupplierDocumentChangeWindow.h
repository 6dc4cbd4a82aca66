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

class SupplierDocumentChangeWindow : public QDialog {
public:
    explicit SupplierDocumentChangeWindow(Messages& messages, QWidget* parent = nullptr);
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
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<DocumentKey> oldKey() const;
    void refillLines(const std::optional<DocumentKey>& key);
    template <class F> void change(F f);

    Messages& messages_;
    std::unique_ptr<Database> db_;
    QLineEdit* text_[7] = {};
    QGroupBox* frame_[4] = {};
    QListWidget* suppliersList_ = nullptr;
    QListWidget* documentsList_ = nullptr;
    QListWidget* linesList_ = nullptr;
    QComboBox* newSupplier_ = nullptr;
    std::vector<SupplierEntry> suppliers_;
    std::vector<SupplierDocument> documents_;
    std::optional<int64_t> supplier_;      // the supplier chosen in step 2
    std::optional<int64_t> chosenNew_;     // the new supplier chosen in the combo
    Hourglass hourglass_;
};

} // namespace kiostra::items
