#include "tests/ui/WindowShop.h"

#include "common/SharedState.h"
#include "items/ItemsWindow.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"
#include "sales/SalesWindow.h"
#include "shell/MainWindow.h"
#include "tests/sales/SalesFixture.h"

#include <QTableWidget>

namespace kiostra::test {

void WindowShop::SetUp()
{
    install_ = std::make_unique<TempInstall>();
    resetSharedState();
    db_ = CreateSalesStore(install_->programDir() / "1234.mdb");
    // An item with the longest code, barcode and description.
    db_->execute(
        "INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
        " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, barcode) VALUES (19, '123456789012345',"
        " 'ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ 3 ΘΕΜΑΤΩΝ', 3, 4.5, '1800-01-01 00:00:00', 1, '0', 0, 0, '5201234567890')");
    db_->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas)"
                 " VALUES (8, 19, '123456789012345', 1250)");
    db_->execute("UPDATE Eidos SET aa_promhueyth = 1"); // the catalogue lists items of a supplier
    db_->execute("UPDATE taytothta SET ariummos_katasthmatos = '1234', Onomasia_katasthmatos = 'ΚΙΟΣΚΙ'");
    db_->execute("INSERT INTO Promhueytes (AA, kvdikos, epvnymia, dieyuhnsh, AFM) VALUES (1, '1', 'ΑΛΦΑ ΧΑΡΤΙΚΑ ΑΕ',"
                 " 'ΛΕΩΦΟΡΟΣ ΑΛΕΞΑΝΔΡΑΣ 112', '1')");
    // A customer whose name and address fill the 20 characters the list shows of each.
    db_->execute("INSERT INTO Pelatologio (AA, Epvnymia, dieyuhnsh, AFM) VALUES (7, 'ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ',"
                 " 'ΛΕΩΦΟΡΟΣ ΚΗΦΙΣΙΑΣ 124', '7')");
    db_->execute("INSERT INTO Kathgories_proiontvn (AA, kvdikos, Perigrafh) VALUES (1, '1', 'ΧΑΡΤΙΚΑ')");
    db_->execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, fpa_kathgorias, fpa_kathgorias_text,"
                 " tmhma_mhxanhs) VALUES (1, '1', 'ΓΕΝΙΚΟ', 3, '18', 1), (2, '2', 'ΤΡΟΦΙΜΑ', 6, '4,5', 2)");
    CurrentStoreCode = 1234;
    StoreDatabaseFile = "\\1234.mdb";
    EuroRate = 340.75;
    EuroMode = 2;
    CurrentMinuteStamp = 13654321;
    context = WindowContext{"ΤΑΜΙΑΣ", {true, true, true}};
    EventsLive = true;
    for (auto [key, value] : {std::pair{"ParastatikoTameiakhs", "1"},
                              {"PelathsLianikhs", "1"},
                              {"YparxeiTameiakh", "-1"},
                              {"NaGinetePolhsh", "False"},
                              {"LeitoyrgiaSeEuro", "2"},
                              {"Kvdikos", "1234"},
                              {"Epvnymia", "ΚΙΟΣΚΙ"}})
        settings::save("Zentara", "Stoixeia", key, value);
    settings::save("Kiostra", "Installation", "CredentialKey", "12345");
}

void WindowShop::TearDown()
{
    session_.reset();
    db_.reset();
    resetSharedState();
    install_.reset();
}

sales::SalesSession& WindowShop::session()
{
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
