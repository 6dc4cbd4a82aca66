#pragma once
// The three small questions of the sales reports, each a modal window with one button and
// no way to cancel: the content of report 3 (`Ervthsh2`), the stock range of report 9
// (`Ervthsh`) and the days back of report 12 (`HmeresPisv`).
#include "salesreports/SalesReports.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kiostra::salesreports {

// Options Option1(0) .. Option1(2) of the content prompt, in the order of the choice they give.
namespace contentOption {
inline constexpr int ItemsOnly = 0, PressOnly = 1, Both = 2;
inline constexpr int Count = 3;
} // namespace contentOption
// Boxes Text1(0) and Text1(1) of the quantity prompt.
namespace rangeBox {
inline constexpr int From = 0, To = 1;
inline constexpr int Count = 2;
} // namespace rangeBox

class ContentChoicePrompt : public QDialog {
public:
    explicit ContentChoicePrompt(QWidget* parent = nullptr);
    int choice() const { return choice_; } // index of the option clicked last, 0 when none
    QRadioButton* option(int index) const { return options_[index]; }
    QPushButton* button() const { return button_; }

protected:
    void reject() override {} // no cancel: only the button closes it

private:
    QRadioButton* options_[contentOption::Count] = {};
    QPushButton* button_ = nullptr;
    int choice_ = 0;
};

class QuantityRangePrompt : public QDialog {
public:
    explicit QuantityRangePrompt(QWidget* parent = nullptr);
    QLineEdit* box(int index) const { return boxes_[index]; }
    QPushButton* button() const { return button_; }
    // The two boxes as whole numbers, an empty box counting as 0.
    std::pair<int, int> range() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override {}

private:
    QLineEdit* boxes_[rangeBox::Count] = {};
    QPushButton* button_ = nullptr;
};

class DaysBackPrompt : public QDialog {
public:
    explicit DaysBackPrompt(QWidget* parent = nullptr);
    QLineEdit* box() const { return box_; }
    QPushButton* button() const { return button_; }
    int days() const; // 0 when the window was closed without its button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Asks each question in its window, modally.
class DialogPrompts : public SalesReportPrompts {
public:
    explicit DialogPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    int contentChoice() override;
    std::pair<int, int> quantityRange() override;
    int daysBack() override;

private:
    QWidget* parent_;
};

} // namespace kiostra::salesreports
