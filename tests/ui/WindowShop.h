#pragma once
// A small shop for opening any window: the point-of-sale store (document types, a retail
// customer, items with stock, a supplier, a product category and register departments), a
// supplier and a customer of long names, the settings of a till without a register, scripted
// message boxes.
#include "common/WindowContext.h"
#include "items/ItemsForm.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <memory>

class QWidget;

namespace kiostra::sales {
class SalesSession;
}

namespace kiostra::test {

class WindowShop : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    Database& db() { return *db_; }
    sales::SalesSession& session();
    // The main window after its load; the sales window after its load with `lines` lines.
    std::unique_ptr<QWidget> mainWindow();
    std::unique_ptr<QWidget> salesWindow(int lines = 0);
    // The items window after a search of the descriptions beginning with `search`.
    std::unique_ptr<QWidget> itemsWindow(const char* search);
    // A purchase line as the items window hands it to its line dialogs.
    static items::PurchaseForm purchaseLine();

    std::unique_ptr<TempInstall> install_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<sales::SalesSession> session_;
    ScriptedMessages messages;
    WindowContext context; // the cashier with every right
    QLineEdit printerBox;  // the store-details box the printer list writes into
    int64_t longNamedCustomer = 0;
};

} // namespace kiostra::test
