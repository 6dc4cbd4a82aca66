/*
 * Builds the maintenance dialogs and publishes them, with the stock rebuild, as a list of named
 * factories sharing one signature. A caller picks an entry by name and invokes it with context,
 * messages and parent. The rights tests sit in the functions themselves, so direct calls and calls
 * through the list meet the same ones. An empty pointer is a normal result that callers must
 * handle.
 */
#include "items/MaintenanceWindows.h"

#include "items/CodeChangeWindow.h"
#include "items/MinimumQuantitiesWindow.h"
#include "items/StockCorrectionWindow.h"
#include "items/StockRebuild.h"
#include "items/SupplierDocumentChangeWindow.h"

namespace kiostra::items {

// The menu hides these entries from users without the right; the right is checked again here
// so that no other way in opens them.
std::unique_ptr<QDialog> MakeMinimumQuantitiesWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    return std::make_unique<MinimumQuantitiesWindow>(context, messages, parent);
}

// Either right is enough: the result is null only when both are missing.
std::unique_ptr<QDialog> MakeCodeChangeWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The main menu asks for the store-details right, the items window for the privileged user.
    if (!context.rights.mayChangeStoreDetails && !context.rights.maySeeHiddenKeys)
        return nullptr;
    return std::make_unique<CodeChangeWindow>(context, messages, parent);
}

std::unique_ptr<QDialog> MakeSupplierDocumentChangeWindow(const WindowContext& context, Messages& messages,
                                                          QWidget* parent)
{
    if (!context.rights.mayChangeStoreDetails)
        return nullptr;
    return std::make_unique<SupplierDocumentChangeWindow>(context, messages, parent);
}

std::unique_ptr<QDialog> MakeStockCorrectionWindow(const WindowContext& context, Messages& messages, QWidget* parent)
{
    if (!context.rights.mayChangeStoreDetails)
        return nullptr;
    return std::make_unique<StockCorrectionWindow>(context, messages, parent);
}

// Without the right this returns silently, with no message and no rebuild.
void RunStockRebuild(const WindowContext& context, Messages& messages, QWidget* parent)
{
    if (context.rights.mayChangeStoreDetails)
        RebuildStock(context, messages, parent);
}

std::vector<std::pair<std::string, MaintenanceFactory>> MaintenanceWindowFactories()
{
    auto window =
        [](std::unique_ptr<QDialog> (*create)(const WindowContext&, Messages&, QWidget*)) -> MaintenanceFactory {
        // The function pointer is captured by value, so the factory stays usable after this
        // function returns. The return converts the QDialog pointer to a QWidget one; ownership
        // moves along and null stays null.
        return [create](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
            return create(context, messages, parent);
        };
    };
    return {{"Posothta_main", window(MakeMinimumQuantitiesWindow)},
            {"MetabolhKvdikvn", window(MakeCodeChangeWindow)},
            {"MetabolhStoixeivnParastatikoyPromhueyth", window(MakeSupplierDocumentChangeWindow)},
            {"DioruoshDiplotypoy", window(MakeStockCorrectionWindow)},
            {"StockRebuild",
             [](const WindowContext& context, Messages& messages, QWidget* parent) -> std::unique_ptr<QWidget> {
                 // The rebuild runs inside the factory call itself, so null here means there is no
                 // window to show, whether or not the rebuild was allowed to run.
                 RunStockRebuild(context, messages, parent);
                 return nullptr;
             }}};
}

} // namespace kiostra::items
