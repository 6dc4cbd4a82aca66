/*
 * Sets up a small shop in a temporary install so that window tests start from the same state.
 * SetUp() makes the install, then the store, then the context and settings that the windows read,
 * and StoreBuilder adds the long-named records to that store. The window functions build on this,
 * so they belong between SetUp() and TearDown(). Each hands its window to the caller, who must
 * drop it before the fixture's store and context go.
 */
#include "tests/ui/WindowShop.h"

#include "common/SharedState.h"
#include "items/ItemsWindow.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"
#include "sales/SalesWindow.h"
#include "shell/MainWindow.h"
#include "tests/sales/SalesFixture.h"
#include "tests/support/StoreBuilder.h"

#include <QTableWidget>

namespace kiostra::test {

void WindowShop::SetUp()
{
    install_ = std::make_unique<TempInstall>();
    resetSharedState();
    CurrentMinuteStamp = 13654321;
    db_ = CreateSalesStore(install_->programDir() / "1234.mdb");
    db_->execute("UPDATE taytothta SET ariummos_katasthmatos = '1234', Onomasia_katasthmatos = 'ΚΙΟΣΚΙ'");
    context = WindowContext{"ΤΑΜΙΑΣ", {true, true, true}, "\\1234.mdb", 1234, 2, 340.75};
    EventsLive = true;
    // The till's settings are the point-of-sale store's; the shop adds its code and name.
    for (auto [key, value] : {std::pair{"Kvdikos", "1234"}, {"Epvnymia", "ΚΙΟΣΚΙ"}})
        settings::save("Zentara", "Stoixeia", key, value);
    StoreBuilder shop(*db_);
    const int64_t supplier = shop.supplier("ΑΛΦΑ ΧΑΡΤΙΚΑ ΑΕ", "1", "ΛΕΩΦΟΡΟΣ ΑΛΕΞΑΝΔΡΑΣ 112");
    // A customer whose name and address fill the 20 characters the list shows of each.
    longNamedCustomer = shop.customer("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ", "7", "ΛΕΩΦΟΡΟΣ ΚΗΦΙΣΙΑΣ 124");
    // The category and departments are the point-of-sale store's.
    // An item with the longest code, barcode and description.
    PurchaseLine item;
    item.code = "123456789012345";
    item.description = "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ 3 ΘΕΜΑΤΩΝ";
    item.category = "ΧΑΡΤΙΚΑ";
    item.department = 2;
    item.retailPrice = 4.5;
    item.unitValue = 3;
    item.pieces = 1250;
    item.supplier = supplier;
    item.date = QDate(2026, 1, 15);
    item.barcode = "5201234567890";
    shop.purchase(item);
    // The catalogue lists items of a supplier.
    db_->execute("UPDATE Eidos SET aa_promhueyth = ? WHERE aa_promhueyth IS NULL OR aa_promhueyth = 0", {supplier});
    settings::save("Kiostra", "Installation", "CredentialKey", "12345");
}

void WindowShop::TearDown()
{
    // The session works on *db_, so it goes first. The store's file was made under the install's
    // program directory, so the store goes before install_.
    session_.reset();
    db_.reset();
    resetSharedState();
    install_.reset();
}

sales::SalesSession& WindowShop::session()
{
    // Built on the first call and kept, so later calls in a test see the same session and its
    // state.
    if (!session_)
        session_ = std::make_unique<sales::SalesSession>(*db_, context, messages);
    return *session_;
}

std::unique_ptr<QWidget> WindowShop::mainWindow()
{
    auto w = std::make_unique<shell::MainWindow>(context, messages);
    w->setEndProgram([] {});
    EXPECT_TRUE(w->load());
    return w;
}

std::unique_ptr<QWidget> WindowShop::salesWindow(int lines)
{
    auto w = std::make_unique<sales::SalesWindow>(context, messages);
    EXPECT_TRUE(w->load());
    auto* grid = w->findChild<QTableWidget*>("Grid1_0");
    // Items with stock enough for 28 lines between them.
    const char* codes[] = {"A1", "C3", "D4", "E5"};
    // The first empty row is asked for again on each pass, because the code just typed fills one.
    // With lines = 5 the codes are A1, C3, D4, E5 and A1 again, and the check below expects row 6
    // to be the next empty one.
    for (int i = 0; i < lines && grid; ++i) {
        const int row = w->session().firstEmptyRow();
        grid->setCurrentCell(row, 1);
        grid->item(row, 1)->setText(codes[i % 4]);
    }
    EXPECT_EQ(w->session().firstEmptyRow(), lines + 1);
    return w;
}

std::unique_ptr<QWidget> WindowShop::itemsWindow(const char* search)
{
    auto w = std::make_unique<items::ItemsWindow>(context, messages);
    w->text1(1)->setText(QString::fromUtf8(search));
    w->searchCatalogue(1);
    return w;
}

items::PurchaseForm WindowShop::purchaseLine()
{
    items::PurchaseForm f;
    f.box[items::box::CodeSearch] = "A100";
    f.box[items::box::DescriptionSearch] = "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ 3 ΘΕΜΑΤΩΝ";
    return f;
}

} // namespace kiostra::test
