// Kiostra: the counter and back office of a press agency.
#include "widgets/GreekQtTexts.h"
#include "widgets/GuardedApplication.h"
#include "items/ItemsWindow.h"
#include "items/MaintenanceWindows.h"
#include "items/MinimumQuantities.h"
#include "masters/MasterWindows.h"
#include "masters/MenuGate.h"
#include "masters/StoreDetailsWindow.h"
#include "common/WindowContext.h"
#include "platform/Messages.h"
#include "press/PublicationsWindow.h"
#include "press/ReceiptWindow.h"
#include "press/ReturnsWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/StockReports.h"
#include "reports/SupplierCriteriaWindow.h"
#include "shell/CloseWaitNote.h"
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
void registerModal(const char* name, void (*show)(const WindowContext&, Messages&, QWidget*))
{
    shell::registerWindow(
        name, [show](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            show(context, messages, parent);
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
    // The store details set the context's euro mode on their save.
    shell::registerWindow("StoixeiaKatasthmatos",
                          [](WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
                              masters::showStoreDetails(context, messages, parent);
                              return nullptr;
                          });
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
    shell::registerWindow(
        "Paralabh", [](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            return press::MakeReceiptWindow(context, messages, parent);
        });
    // The receipt window prints its delivery notes of the day through report "3".
    press::ReceiptWindow::setNotesReport(
        [](const WindowContext& context, Messages& messages, QWidget* parent, const QDate& day) {
            ShowPressReceiptNotesReport(day, context, messages, parent);
        });
    registerModal("Entypo", press::ShowPublications);
    registerModal("Ekdotes", press::ShowPublishers);

    shell::registerWindow(
        "Eidh", [](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            return items::MakeItemsWindow(context, messages, parent);
        });
    for (auto& [name, factory] : items::MaintenanceWindowFactories())
        shell::registerWindow(name, factory);
    // Closing the minimum-quantities window refreshes the shortage ticker soon after.
    items::setShortageTickerHook([](int ms) {
        if (auto* main = shell::MainWindow::instance())
            main->shortageTicker().setInterval(ms);
    });

    // Behind the hidden "Επιστροφή εντύπων" entry, which stays hidden and disabled.
    shell::registerWindow(
        "Apostolh", [](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            return press::MakeReturnsWindow(context, messages, parent);
        });

    // The report criteria windows; the minimum-quantities window prints report 6.
    shell::registerWindow("FEktypvseis", [](const WindowContext& context, Messages& messages, QWidget* parent) {
        return MakeStockCriteriaWindow(context, messages, parent);
    });
    shell::registerWindow("PEktypvseis", [](const WindowContext& context, Messages& messages, QWidget* parent) {
        return MakeSupplierCriteriaWindow(context, messages, parent);
    });
    items::setShortageReportOpener([](const std::string& number, const WindowContext& context, Messages& messages,
                                      QWidget* parent) { ShowStockReportFor(number, context, messages, parent); });

    sales::setMainTimerPause([](bool enabled) {
        if (auto* main = shell::MainWindow::instance())
            main->setTimersEnabled(enabled);
    });
    shell::registerWindow("Timologhsh",
                          [](WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
                              std::unique_ptr<sales::SalesWindow> w = sales::OpenSalesWindow(context, messages, parent);
                              auto* main = shell::MainWindow::instance();
                              if (!w || !main)
                                  return w;
                              QPointer<sales::SalesWindow> guard(w.get());
                              main->setShortagePanel([guard](const std::string& text) {
                                  if (guard)
                                      guard->setShortageText(text);
                              });
                              w->showShortages = [guard, c = &context, m = &messages] {
                                  if (std::unique_ptr<QDialog> d = items::MakeMinimumQuantitiesWindow(*c, *m, guard))
                                      d->exec();
                              };
                              return w;
                          });

    // A fresh criteria window each time; the main window deletes the earlier copy.
    shell::registerWindow(
        "FEktypvseis2",
        [](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            return std::make_unique<salesreports::SalesReportCriteriaWindow>(context, messages, parent);
        });
}

} // namespace

int main(int argc, char** argv)
{
    // Every window reports through these boxes; so does the application, when a failure
    // escapes a handler, so that the program goes on.
    QtMessages messages;
    GuardedApplication app(argc, argv, messages);
    QApplication::setApplicationName("Kiostra");
    InstallGreekQtTexts(); // the printer dialog and the standard buttons in Greek
    registerWindows();
    shell::showCloseWaits();
    shell::endAsTheProgramHoweverAsked();
    const int code = shell::runKiostra(messages);
    // Every window is gone: the store's last connection closes here if the main window's exit did
    // not close it (a start that ended early), and a close that waits for another account's copy
    // of the store says why on screen.
    shell::closeStoreAsTheProgramEnds();
    return code;
}
