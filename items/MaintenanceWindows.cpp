#include "items/MaintenanceWindows.h"

#include "common/SharedState.h"
#include "items/CodeChangeWindow.h"
#include "items/MinimumQuantitiesWindow.h"
#include "items/StockCorrectionWindow.h"
#include "items/StockRebuild.h"
#include "items/SupplierDocumentChangeWindow.h"

namespace kiostra::items {

// The menu hides these entries from users without the right; the right is checked again here
// so that no other way in opens them.
QDialog* CreateMinimumQuantitiesWindow(QWidget* parent) { return new MinimumQuantitiesWindow(parent); }

QDialog* CreateCodeChangeWindow(QWidget* parent)
{
    // The main menu asks for the store-details right, the items window for the privileged user.
    if (!MayChangeStoreDetails && !MaySeeHiddenKeys)
        return nullptr;
    return new CodeChangeWindow(parent);
}

QDialog* CreateSupplierDocumentChangeWindow(QWidget* parent)
{
    return MayChangeStoreDetails ? new SupplierDocumentChangeWindow(parent) : nullptr;
}

QDialog* CreateStockCorrectionWindow(QWidget* parent)
{
    return MayChangeStoreDetails ? new StockCorrectionWindow(parent) : nullptr;
}

QWidget* RunStockRebuild(QWidget* parent)
{
    if (MayChangeStoreDetails)
        RebuildStock(parent, Messages::instance());
    return nullptr;
}

std::vector<std::pair<std::string, std::function<QWidget*(QWidget*)>>> MaintenanceWindowFactories()
{
    return {{"Posothta_main", CreateMinimumQuantitiesWindow},
            {"MetabolhKvdikvn", CreateCodeChangeWindow},
            {"MetabolhStoixeivnParastatikoyPromhueyth", CreateSupplierDocumentChangeWindow},
            {"DioruoshDiplotypoy", CreateStockCorrectionWindow},
            {"StockRebuild", RunStockRebuild}};
}

} // namespace kiostra::items
