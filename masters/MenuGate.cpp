/*
 * Keeps the last state given to each menu group and passes every change on to the setter, if one
 * is installed.
 */
#include "masters/MenuGate.h"

#include "platform/ProcessHook.h"

#include <array>

namespace kiostra::masters {

namespace {
MenuGroupSetter& setterSlot()
{
    static ProcessHook<MenuGroupSetter> s;
    return *s;
}
std::array<bool, 4>& record()
{
    static ProcessHook<std::array<bool, 4>> r{{true, true, true, true}};
    return *r;
}
} // namespace

void setMenuGroupSetter(MenuGroupSetter setter)
{
    setterSlot() = std::move(setter);
}

void setMenuGroupEnabled(MenuGroup group, bool enabled)
{
    // Recorded before the setter runs, so a setter that calls menuGroupEnabled already reads the
    // new state.
    record()[size_t(group)] = enabled;
    if (setterSlot())
        setterSlot()(group, enabled);
}

bool menuGroupEnabled(MenuGroup group)
{
    return record()[size_t(group)];
}

void resetMenuGroupRecord()
{
    record() = {true, true, true, true};
}

} // namespace kiostra::masters
