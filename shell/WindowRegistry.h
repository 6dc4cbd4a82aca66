#pragma once
// The windows of the other subsystems register here under their names ("Timologhsh",
// "StoixeiaKatasthmatos", ...); the main window opens them from its menus. An entry whose
// window is not registered stays disabled.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace kiostra {
class Messages;
struct WindowContext;
} // namespace kiostra

namespace kiostra::shell {

// Creates the window (a QDialog for the modal ones) with the given parent, the main window's
// context (the user, the rights and the euro settings) and the message service it reports through; or, for an action such as the stock rebuild, performs it and
// returns nothing. Who owns the window once created is said in docs/ARCHITECTURE.md.
using WindowFactory =
    std::function<std::unique_ptr<QWidget>(WindowContext& context, Messages& messages, QWidget* parent)>;

void registerWindow(std::string name, WindowFactory factory);
void unregisterWindow(std::string_view name);
bool isWindowRegistered(std::string_view name);
std::unique_ptr<QWidget> createWindow(std::string_view name, WindowContext& context, Messages& messages,
                                      QWidget* parent);

} // namespace kiostra::shell
