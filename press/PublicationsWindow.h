#pragma once
// The publications list window `Entypo` and the publishers window `Ekdotes`, both on the
// master-file frame. Modal; F12 hides them and their opener unloads them.
#include "masters/MasterFrame.h"

#include <memory>

class QLabel;

namespace kiostra::press {

std::unique_ptr<masters::MasterFileWindow> MakePublicationsWindow(const WindowContext& context, Messages& messages,
                                                                  QWidget* parent = nullptr);
std::unique_ptr<masters::MasterFileWindow> MakePublishersWindow(const WindowContext& context, Messages& messages,
                                                                QWidget* parent = nullptr);

void ShowPublications(const WindowContext& context, Messages& messages, QWidget* parent);
void ShowPublishers(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::press
