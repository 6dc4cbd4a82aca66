/*
 * Keeps one map from window name to factory for the whole program; registering a name again
 * replaces its factory, and a name with an empty factory counts as not registered.
 */
#include "shell/WindowRegistry.h"

#include <QWidget>

#include <map>

namespace kiostra::shell {

namespace {
// The map is built on first use, so registration works even during static initialisation.
// std::less<> lets a string_view be looked up without building a string.
std::map<std::string, WindowFactory, std::less<>>& registry()
{
    static std::map<std::string, WindowFactory, std::less<>> windows;
    return windows;
}
} // namespace

void registerWindow(std::string name, WindowFactory factory)
{
    registry()[std::move(name)] = std::move(factory);
}

void unregisterWindow(std::string_view name)
{
    auto it = registry().find(name);
    if (it != registry().end())
        registry().erase(it);
}

bool isWindowRegistered(std::string_view name)
{
    auto it = registry().find(name);
    return it != registry().end() && it->second;
}

std::unique_ptr<QWidget> createWindow(std::string_view name, WindowContext& context, Messages& messages,
                                      QWidget* parent)
{
    auto it = registry().find(name);
    if (it == registry().end() || !it->second)
        return nullptr;
    return it->second(context, messages, parent);
}

} // namespace kiostra::shell
