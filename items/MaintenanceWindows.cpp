#include "items/MaintenanceWindows.h"

#include "items/CodeChangeWindow.h"
#include "items/MinimumQuantitiesWindow.h"
#include "items/StockCorrectionWindow.h"
#include "items/StockRebuild.h"
#include "items/SupplierDocumentChangeWindow.h"

namespace kiostra::items {

QDialog* CreateMinimumQuantitiesWindow(QWidget* parent) { return new MinimumQuantitiesWindow(parent); }
QDialog* CreateCodeChangeWindow(QWidget* parent) { return new CodeChangeWindow(parent); }
QDialog* CreateSupplierDocumentChangeWindow(QWidget* parent) { return new SupplierDocumentChangeWindow(parent); }
QDialog* CreateStockCorrectionWindow(QWidget* parent) { return new StockCorrectionWindow(parent); }

QWidget* RunStockRebuild(QWidget* parent)
{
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
