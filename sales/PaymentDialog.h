#pragma once
// The payment dialog `Mes`: the amount to pay, what the customer handed over, the change and
// cash or card. Its answer goes to ConfirmAnswer and PaymentMode.
#include "widgets/BusyGuard.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kiostra {
class Messages;
}

namespace kiostra::sales {

class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    // euroTotal: the sales window's grand total text (euro, Greek format).
    PaymentDialog(const std::string& question, const std::string& euroTotal, Messages& messages,
                  QWidget* parent = nullptr);

    // What leaving the paid box does (also run by its focus-out).
    void paidAmountLeft();
    void accept() override; // OK: ConfirmAnswer -1
    void reject() override; // Cancel, Esc, F12: ConfirmAnswer 0

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Left { ByKey, ByClick };
    void recalculate(Left how);
    void activate(const std::string& euroTotal);
    Messages& messages_;
    QLabel* question_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* paid_ = nullptr;
    QLineEdit* change_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QRadioButton* cash_ = nullptr;
    QRadioButton* card_ = nullptr;
    Hourglass hourglass_; // re-entry guard of the paid-amount check
};

// Shows the dialog modally and returns ConfirmAnswer (-1 go on, 0 stop).
int16_t RunPaymentPrompt(const std::string& euroTotal, Messages& messages, QWidget* parent = nullptr);

} // namespace kiostra::sales
