/*
 * Lets one action at a time hold an Hourglass and undoes each pointer change it made. enter()
 * notes whether it set a pointer and leave() goes by that note, while a scope that was refused
 * entry leaves the running action alone.
 */
#include "widgets/BusyGuard.h"

#include <QApplication>
#include <QWidget>

namespace kiostra {

bool Hourglass::enter(Pointer pointer)
{
    if (busy_)
        return false;
    busy_ = true;
    waitPointer_ = pointer == Pointer::Wait && (window_ || qApp);
    if (waitPointer_ && window_)
        window_->setCursor(Qt::WaitCursor);
    else if (waitPointer_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

void Hourglass::leave()
{
    if (!busy_)
        return;
    busy_ = false;
    if (waitPointer_ && window_)
        window_->unsetCursor();
    else if (waitPointer_ && qApp)
        QApplication::restoreOverrideCursor();
    waitPointer_ = false;
}

HourglassScope::HourglassScope(Hourglass& h, Hourglass::Pointer pointer) : h_(h), entered_(h.enter(pointer)) {}

HourglassScope::~HourglassScope()
{
    end();
}

void HourglassScope::end()
{
    if (!entered_)
        return;
    entered_ = false;
    h_.leave();
}

// Looks only at the program-wide override; a wait cursor set on a single window is not touched.
NormalPointerScope::NormalPointerScope() : restored_(qApp && QApplication::overrideCursor())
{
    if (restored_)
        QApplication::restoreOverrideCursor();
}

NormalPointerScope::~NormalPointerScope()
{
    if (restored_ && qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

} // namespace kiostra
