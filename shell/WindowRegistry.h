#pragma once
// The windows of the other subsystems register here under their names ("Timologhsh",
// "StoixeiaKatasthmatos", ...); the main window opens them from its menus. An entry whose
// window is not registered stays disabled.
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace kiostra::shell {

// Creates the window (a QDialog for the modal ones) with the given parent; or, for an action
// such as the stock rebuild, performs it and returns nullptr.
using WindowFactory = std::function<QWidget*(QWidget* parent)>;

void registerWindow(std::string name, WindowFactory factory);
void unregisterWindow(std::string_view name);
bool isWindowRegistered(std::string_view name);
QWidget* createWindow(std::string_view name, QWidget* parent);

} // namespace kiostra::shell
