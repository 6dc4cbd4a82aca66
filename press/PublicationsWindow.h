#pragma once
// The publications list window `Entypo` and the publishers window `Ekdotes`, both on the
// master-file frame. Modal; F12 hides them and their opener unloads them.
#include "masters/MasterFrame.h"

#include <memory>

class QLabel;

namespace kiostra::press {

std::unique_ptr<masters::MasterFileWindow> MakePublicationsWindow(Messages& messages, QWidget* parent = nullptr);
std::unique_ptr<masters::MasterFileWindow> MakePublishersWindow(Messages& messages, QWidget* parent = nullptr);

void ShowPublications(Messages& messages, QWidget* parent);
void ShowPublishers(Messages& messages, QWidget* parent);

} // namespace kiostra::press
