/*
 * Filters the events of one window and the widgets inside it, so that a few keys are handled ahead
 * of the focused control. A handled key stops here; any other goes on as usual.
 */
#include "salesreports/WindowKeys.h"

#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kiostra::salesreports {

WindowKeys::WindowKeys(QWidget* window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
    for (QWidget* w : window->findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A dialog whose parent is the window is found by findChildren too, but it is its own
    // window(), so its keys are left alone.
    if (static_cast<QWidget*>(watched)->window() != window_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_F10:
        if (onF10) onF10();
        return bool(onF10);
    case Qt::Key_F12:
        if (onF12) onF12();
        return bool(onF12);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused push button is pressed by the windows' common set-up.
        if (qobject_cast<QPushButton*>(window_->focusWidget()))
            return false;
        if (QWidget* focus = window_->focusWidget()) {
            // As a Tab would: on to the next control.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The Tab passes this filter again and falls to the default case, so it reaches the
            // control.
            QCoreApplication::sendEvent(focus, &tab);
        }
        return true;
    default:
        return false;
    }
}

} // namespace kiostra::salesreports
