#pragma once
// The printer list: the names of the installed printers; the one picked goes into a box of the
// store-details window.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace kiostra::masters {

// The installed printers in the system's order (empty when there are none).
std::vector<std::string> installedPrinters();
// Tests replace the printer source; an empty function restores the system's.
void setPrinterSource(std::function<std::vector<std::string>()> source);

class PrinterList : public QDialog {
    Q_OBJECT
public:
    // `target` is the store-details box the window's Tag names.
    PrinterList(QLineEdit* target, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The opener's unload after the modal display: a selected printer is written again.
    void unload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(); // double click or Enter
    void writeSelection();

    QLineEdit* target_;
    QListWidget* list_;
};

} // namespace kiostra::masters
