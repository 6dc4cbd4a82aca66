#pragma once
// The store-details window. The main window's menu item stoix(10) (and its Load, when the
// store cannot be opened and the user may change store details) calls showStoreDetails.
#include "masters/StoreDetails.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kiostra::masters {

class StoreDetailsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StoreDetailsWindow(Messages& messages, QWidget* parent = nullptr);
    ~StoreDetailsWindow() override;

    // The QueryUnload handler: runs once, by the close box or by the opener's unload.
    void queryUnload();
    // Leaving a text box (its LostFocus handler).
    void leaveBox(int index);
    bool isBusy() const { return busy_; }
    const StoreDetailsState& state() const { return state_; }
    // "2" or "3": the box the printer list fills.
    const QString& printerTag() const { return tag_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void pull();   // controls → state
    void push();   // state → controls
    void onButton(int index);
    void openPrinterList(const char* tag);
    void testConnection();

    Messages& messages_;
    StoreDetailsState state_;
    bool busy_ = false;
    bool unloaded_ = false;
    bool pushing_ = false;
    QString tag_;
    QString codeTag_;
    std::map<int, QLineEdit*> text_;
    std::map<int, QPushButton*> command_;
    std::map<int, QGroupBox*> frame_;
    std::map<int, QRadioButton*> option_;
    std::map<int, QCheckBox*> check2_;
    QCheckBox* salesWithoutStock_ = nullptr;
    QCheckBox* autoPick_ = nullptr;
    QComboBox* combo_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Shows the window modally and unloads it when the modal display returns.
void showStoreDetails(Messages& messages, QWidget* parent);

} // namespace kiostra::masters
