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

std::unique_ptr<MasterFileWindow> MakeDocumentTypesWindow(const WindowContext& context, Messages& messages,
                                                          QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> MakeProductCategoriesWindow(const WindowContext& context, Messages& messages,
                                                              QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> MakeDepartmentsWindow(const WindowContext& context, Messages& messages,
                                                        QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> MakeSuppliersWindow(const WindowContext& context, Messages& messages,
                                                      QWidget* parent = nullptr);
std::unique_ptr<MasterFileWindow> MakeCustomersWindow(const WindowContext& context, Messages& messages,
                                                      QWidget* parent = nullptr);

void showDocumentTypes(const WindowContext& context, Messages& messages, QWidget* parent);
void showProductCategories(const WindowContext& context, Messages& messages, QWidget* parent);
void showDepartments(const WindowContext& context, Messages& messages, QWidget* parent);
void showSuppliers(const WindowContext& context, Messages& messages, QWidget* parent);
void showCustomers(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::masters
