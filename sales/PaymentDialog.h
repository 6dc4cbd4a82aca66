#pragma once
// The payment dialog `Mes`: the amount to pay, what the customer handed over, the change and
// cash or card. The caller reads what the operator chose with answer() after exec().
#include "widgets/BusyGuard.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kiostra {
class Messages;
}

namespace kiostra::sales {

// What the operator chose in the payment dialog.
struct PaymentAnswer {
    bool goOn = false;     // OK: the document is issued; Cancel, Esc, F12: nothing happens
    uint8_t mode = 0;      // 0 cash, 2 card
    double handedOver = 0; // what the customer handed over, in euro (0 when left untyped)
};

class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    // euroTotal: the sales window's grand total text (euro, Greek format).
    PaymentDialog(const std::string& question, const std::string& euroTotal, Messages& messages,
                  QWidget* parent = nullptr);

    // What leaving the paid box does (also run by its focus-out).
    void paidAmountLeft();
    // The operator's choice once the dialog has closed (OK is the only way to go on).
    PaymentAnswer answer() const;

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

// Shows the dialog modally and returns what the operator chose.
PaymentAnswer RunPaymentPrompt(const std::string& euroTotal, Messages& messages, QWidget* parent = nullptr);

} // namespace kiostra::sales
