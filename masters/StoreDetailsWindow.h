#pragma once
// The store-details window. The main window's menu item stoix(10) (and its Load, when the
// store cannot be opened and the user may change store details) calls showStoreDetails.
#include "masters/StoreDetails.h"

#include "widgets/BusyGuard.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kiostra::masters {

// Buttons Command1(0) .. Command1(4).
namespace storeCmd {
inline constexpr int Exit = 0, DotMatrixPrinters = 1, LaserPrinters = 2, CreateStore = 3, TestRegister = 4;
}
// Frames Frame1(0) .. Frame1(6); Frame1(0) is the hidden frame of the data control.
namespace storeFrame {
inline constexpr int Data = 0, Store = 1, Documents = 2, DotMatrix = 3, Laser = 4, RegisterPort = 5, RegisterModel = 6;
}
// Options SSOption1(0) .. SSOption1(4): the register's port, then its model.
namespace storeOption {
inline constexpr int Com1 = 0, Com2 = 1, Sp300 = 2, SerenaC = 3, Epson = 4;
}
// Ticks SSCheck2(0) .. SSCheck2(2).
namespace storeTick {
inline constexpr int CentralStore = 0, FourDecimals = 1, NoRegister = 2;
}
// Lists Combo1(0), Combo1(1) and Combo1(3); Combo1(2) does not exist.
namespace storeCombo {
inline constexpr int PressDepartment = 0, RegisterDocument = 1, RetailCustomer = 3;
inline constexpr int Count = 4;
} // namespace storeCombo

class StoreDetailsWindow : public QDialog {
    Q_OBJECT
public:
    StoreDetailsWindow(WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~StoreDetailsWindow() override;

    // The QueryUnload handler: runs once, by the close box or by the opener's unload.
    void queryUnload();
    // Leaving a text box (its LostFocus handler).
    void leaveBox(int index);
    bool isBusy() const { return hourglass_.busy(); }
    const StoreDetailsState& state() const { return state_; }
    // "2" or "3": the box the printer list fills.
    const QString& printerTag() const { return tag_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    void pull(); // controls → state
    void push(); // state → controls
    void onButton(int index);
    void openPrinterList(const char* tag);
    void testConnection();

    Messages& messages_;
    StoreDetailsState state_;
    Hourglass hourglass_;
    bool unloaded_ = false;
    bool pushing_ = false;
    bool codeLeft_ = false; // the code box was left before the focus moved on from it
    QString tag_;
    QString codeTag_;
    std::map<int, QLineEdit*> text_;
    std::map<int, QPushButton*> command_;
    std::map<int, QGroupBox*> frame_;
    std::map<int, QRadioButton*> option_;
    std::map<int, QCheckBox*> check2_;
    QCheckBox* salesWithoutStock_ = nullptr;
    QCheckBox* autoPick_ = nullptr;
    QComboBox* combo_[storeCombo::Count] = {};
};

// Shows the window modally and unloads it when the modal display returns.
void showStoreDetails(WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::masters
