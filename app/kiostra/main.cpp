// Kiostra: the counter and back office of a press agency.
#include "widgets/GuardedApplication.h"
#include "items/ItemsWindow.h"
#include "items/MaintenanceWindows.h"
#include "items/MinimumQuantities.h"
#include "masters/MasterWindows.h"
#include "masters/MenuGate.h"
#include "masters/StoreDetailsWindow.h"
#include "platform/Messages.h"
#include "press/PublicationsWindow.h"
#include "press/ReceiptWindow.h"
#include "press/ReturnsWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/StockReports.h"
#include "reports/SupplierCriteriaWindow.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "sales/SalesWindow.h"
#include "salesreports/SalesReportCriteriaWindow.h"
#include "widgets/QtMessages.h"

#include <QApplication>
#include <QPointer>

namespace {

using namespace kiostra;

// A modal window of another subsystem: shown and unloaded by its own function.
void registerModal(const char* name, void (*show)(QWidget*))
{
    shell::registerWindow(name, [show](QWidget* parent) -> QWidget* {
        show(parent);
        return nullptr;
    });
}

const char* groupName(masters::MenuGroup g)
{
    switch (g) {
    case masters::MenuGroup::Kinh: return "kinh";
    case masters::MenuGroup::Pela: return "pela";
    case masters::MenuGroup::Para: return "para";
    case masters::MenuGroup::Ektypo: return "ektypo";
    }
    return "";
}

void registerWindows()
{
    registerModal("StoixeiaKatasthmatos", masters::showStoreDetails);
    registerModal("Parastatika", masters::showDocumentTypes);
    registerModal("Kathgories_Proiontvn", masters::showProductCategories);
    registerModal("kathgories", masters::showDepartments);
    registerModal("Pelatologio", masters::showCustomers);
    registerModal("Promhueytes", masters::showSuppliers);
    // The store details switch the main window's menu groups.
    masters::setMenuGroupSetter([](masters::MenuGroup g, bool on) {
        if (auto* main = shell::MainWindow::instance())
            main->setMenuGroupEnabled(groupName(g), on);
    });

    // Receipt of press: the menu entries stay hidden and disabled in this configuration, but
    // they would open these windows.
    shell::registerWindow("Paralabh", [](QWidget* parent) { return press::OpenReceiptWindow(parent); });
    // The receipt window prints its delivery notes of the day through report "3".
    press::ReceiptWindow::setNotesReport(
        [](QWidget* parent, const QDate& day) { ShowPressReceiptNotesReport(day, Messages::instance(), parent); });
    registerModal("Entypo", press::ShowPublications);
    registerModal("Ekdotes", press::ShowPublishers);

    shell::registerWindow("Eidh", [](QWidget* parent) -> QWidget* { return items::ShowItemsWindow(parent); });
    for (auto& [name, factory] : items::MaintenanceWindowFactories())
        shell::registerWindow(name, factory);
    // Closing the minimum-quantities window refreshes the shortage ticker soon after.
    items::SetShortageTickerHook([](int ms) {
        if (auto* main = shell::MainWindow::instance())
            main->shortageTicker().setInterval(ms);
    });

    // Behind the hidden "Επιστροφή εντύπων" entry, which stays hidden and disabled.
    shell::registerWindow("Apostolh", [](QWidget* parent) { return press::OpenReturnsWindow(parent); });

    // The report criteria windows; the minimum-quantities window prints report 6.
    shell::registerWindow("FEktypvseis", CreateStockCriteriaWindow);
    shell::registerWindow("PEktypvseis", CreateSupplierCriteriaWindow);
    items::SetShortageReportOpener([](QWidget* parent) { ShowShortageReport(Messages::instance(), parent); });

    sales::setMainTimerPause([](bool enabled) {
        if (auto* main = shell::MainWindow::instance())
            main->setTimersEnabled(enabled);
    });
    shell::registerWindow("Timologhsh", [](QWidget* parent) -> QWidget* {
        sales::SalesWindow* w = sales::OpenSalesWindow(parent);
        auto* main = shell::MainWindow::instance();
        if (!w || !main)
            return w;
        QPointer<sales::SalesWindow> guard(w);
        main->setShortagePanel([guard](const std::string& text) {
            if (guard)
                guard->setShortageText(text);
        });
        w->showShortages = [guard] {
            QDialog* d = items::CreateMinimumQuantitiesWindow(guard);
            if (d) {
                d->exec();
                delete d;
            }
        };
        return w;
    });

    // A fresh criteria window each time; the main window deletes the earlier copy.
    shell::registerWindow("FEktypvseis2", [](QWidget* parent) -> QWidget* {
        return new salesreports::SalesReportCriteriaWindow(Messages::instance(), parent);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // No window's failure takes the till down: what escapes a handler is shown and logged.
    GuardedApplication app(argc, argv, Messages::instance());
    QApplication::setApplicationName("Kiostra");
    QtMessages messages;
    Messages::setInstance(&messages);
    registerWindows();
    return shell::runKiostra();
}
