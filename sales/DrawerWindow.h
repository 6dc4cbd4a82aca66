#pragma once
// Money in the drawer (`Xrhma`): the till of one day, the cash of the day's sale documents less
// the cash paid back on its customer returns, in euro. Only reads the store database.
#include "common/WindowContext.h"
#include "sales/SalesStore.h"

#include <QDate>
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::sales {

// "###,###,##0.00 EURO".
std::string DrawerAmountText(double till);

// The day the window shows: the date of the sales window's date box when valid, else today.
QDate DrawerDay(const std::string& dateBox);

inline constexpr const char* kDrawerHeading = "Σύνολο χρημάτων στο συρτάρι ";
inline constexpr const char* kDrawerFailed = "Δεν ήταν δυνατός ο υπολογισμός των χρημάτων στο συρτάρι.";
inline constexpr const char* kDrawerFailedLabel = "Σφάλμα";

class DrawerWindow : public QDialog {
    Q_OBJECT
public:
    // `day`: the day whose till the window shows.
    DrawerWindow(const QDate& day, const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    // Computes the till of the day on a connection of the window's own to the context's store.
    // False (after the error message; the amount label then says so) when the store could not
    // be read.
    bool load();
    std::string amountText() const;
    QDate day() const { return day_; }

protected:
private:
    QDate day_;
    const WindowContext& context_;
    Messages& messages_;
    QLabel* heading_ = nullptr;
    QLabel* amount_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The sales window's drawer button: the window shown modally for the day of the date box
// (DrawerDay) and unloaded, then pending events processed twice, once `focusNext` has given the
// focus back to where the cashier types next (TakeInputAgain).
void OpenDrawerWindow(const std::string& dateBox, const WindowContext& context, Messages& messages,
                      QWidget* parent = nullptr, const std::function<void()>& focusNext = {});

} // namespace kiostra::sales
