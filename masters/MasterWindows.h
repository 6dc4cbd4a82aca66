#pragma once
// The five master-file windows. The show functions are what the main window's menu calls:
// each shows its window modally and unloads it when it has hidden itself.
//   par(10) document types      showDocumentTypes
//   par(15) product categories  showProductCategories
//   par(20) departments         showDepartments
//   pel(10) customers           showCustomers
//   pel(15) suppliers           showSuppliers
// The make functions give the loaded window without showing it (tests drive it by object name).
#include "masters/MasterFrame.h"

#include <memory>

class QWidget;

namespace kiostra::masters {

std::unique_ptr<MasterFileWindow> makeDocumentTypesWindow(QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> makeProductCategoriesWindow(QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> makeDepartmentsWindow(QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> makeSuppliersWindow(QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> makeCustomersWindow(QWidget* parent = nullptr);

void showDocumentTypes(QWidget* parent);
void showProductCategories(QWidget* parent);
void showDepartments(QWidget* parent);
void showSuppliers(QWidget* parent);
void showCustomers(QWidget* parent);

} // namespace kiostra::masters
