#include "widgets/BusyGuard.h"

#include <QApplication>

namespace kiostra {

bool Hourglass::enter()
{
    if (busy_)
        return false;
    busy_ = true;
    if (qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

void Hourglass::leave()
{
    if (!busy_)
        return;
    busy_ = false;
    if (qApp)
        QApplication::restoreOverrideCursor();
}

HourglassScope::HourglassScope(Hourglass& h) : h_(h), entered_(h.enter()) {}

HourglassScope::~HourglassScope()
{
    if (entered_)
        h_.leave();
}

} // namespace kiostra
