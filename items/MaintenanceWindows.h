#pragma once
// What the main window opens from its menu `kin`. Each create function gives the loaded
// window (a modal QDialog the caller owns: it shows it with exec() and lets it go), or nothing
// for a user without the right:
//   kin(60)  "Ελάχιστες ποσότητες"                          Posothta_main                           MakeMinimumQuantitiesWindow
//   kin(80)  "Μεταβολή στοιχείων είδους"                    MetabolhKvdikvn                         MakeCodeChangeWindow
//   kin(85)  "Μεταβολή στοιχείων παραστατικού προμηθευτή"   MetabolhStoixeivnParastatikoyPromhueyth MakeSupplierDocumentChangeWindow
//   kin(90)  "Διόρθωση διπλότυπου - ποσότητες"              DioruoshDiplotypoy                      MakeStockCorrectionWindow
//   kin(110) "Ανακατασκευή Αγορες-πωλήσεις = αποθήκη"       StockRebuild (an action)                RunStockRebuild
// The minimum-quantities window asks for the shortage ticker through setShortageTickerHook
// (MinimumQuantities.h) when it closes, and prints through setShortageReportOpener.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kiostra {
class Messages;
struct WindowContext;
} // namespace kiostra

namespace kiostra::items {

std::unique_ptr<QDialog> MakeMinimumQuantitiesWindow(const WindowContext& context, Messages& messages, QWidget* parent);
std::unique_ptr<QDialog> MakeCodeChangeWindow(const WindowContext& context, Messages& messages, QWidget* parent);
std::unique_ptr<QDialog> MakeSupplierDocumentChangeWindow(const WindowContext& context, Messages& messages,
                                                          QWidget* parent);
std::unique_ptr<QDialog> MakeStockCorrectionWindow(const WindowContext& context, Messages& messages, QWidget* parent);
// The date prompt and the rebuild; no window stays.
void RunStockRebuild(const WindowContext& context, Messages& messages, QWidget* parent);

// The names above with their factories, for the main window's window registry.
using MaintenanceFactory =
    std::function<std::unique_ptr<QWidget>(const WindowContext& context, Messages& messages, QWidget* parent)>;
std::vector<std::pair<std::string, MaintenanceFactory>> MaintenanceWindowFactories();

} // namespace kiostra::items
