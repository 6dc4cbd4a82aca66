#pragma once
// What the main window opens from its menu `kin`. Each create function gives the loaded
// window (a modal QDialog; the caller shows it with exec() and deletes it afterwards):
//   kin(60)  "Ελάχιστες ποσότητες"                          Posothta_main                           CreateMinimumQuantitiesWindow
//   kin(80)  "Μεταβολή στοιχείων είδους"                    MetabolhKvdikvn                         CreateCodeChangeWindow
//   kin(85)  "Μεταβολή στοιχείων παραστατικού προμηθευτή"   MetabolhStoixeivnParastatikoyPromhueyth CreateSupplierDocumentChangeWindow
//   kin(90)  "Διόρθωση διπλότυπου - ποσότητες"              DioruoshDiplotypoy                      CreateStockCorrectionWindow
//   kin(110) "Ανακατασκευή Αγορες-πωλήσεις = αποθήκη"       StockRebuild (an action)                RunStockRebuild
// The minimum-quantities window asks for the shortage ticker through SetShortageTickerHook
// (MinimumQuantities.h) when it closes, and prints through SetShortageReportOpener.
#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kiostra::items {

QDialog* CreateMinimumQuantitiesWindow(QWidget* parent);
QDialog* CreateCodeChangeWindow(QWidget* parent);
QDialog* CreateSupplierDocumentChangeWindow(QWidget* parent);
QDialog* CreateStockCorrectionWindow(QWidget* parent);
// The date prompt and the rebuild; returns nothing (no window stays).
QWidget* RunStockRebuild(QWidget* parent);

// The names above with their factories, for the main window's window registry.
std::vector<std::pair<std::string, std::function<QWidget*(QWidget*)>>> MaintenanceWindowFactories();

} // namespace kiostra::items
