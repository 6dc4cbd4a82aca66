#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace kiostra {

namespace {

// focusNextPrevChild is protected; reached through a member pointer it keeps its override.
struct FocusStep : QWidget {
    static bool next(QWidget* w) { return (w->*(&FocusStep::focusNextPrevChild))(true); }
};

} // namespace

WindowKeys::WindowKeys(QWidget* window, Seen seen) : QObject(window), window_(window), seen_(seen)
{
    setObjectName(QStringLiteral("kiostraWindowKeys"));
    if (seen == Seen::AfterControls)
        window->installEventFilter(this);
    else if (seen == Seen::BeforeControls)
        qApp->installEventFilter(this);
}

void WindowKeys::watch(QWidget* control)
{
    if (control)
        control->installEventFilter(this);
}

void WindowKeys::ignoreEscape()
{
    onEscape = [] {};
}

void WindowKeys::leaveEnterTo(QWidget* control)
{
    leftTo_.emplace_back(control);
}

void WindowKeys::onEnterIn(QWidget* control, std::function<void()> action)
{
    enterIn_.emplace_back(control, std::move(action));
}

void WindowKeys::moveOn(QWidget* window)
{
    if (window)
        FocusStep::next(window);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    switch (seen_) {
    case Seen::AfterControls:
        if (w != window_)
            return false;
        // The key comes up from the focused control: that control has it.
        return handle(window_->focusWidget(), static_cast<QKeyEvent*>(event));
    case Seen::BeforeControls:
        if (w->window() != window_)
            return false;
        return handle(w, static_cast<QKeyEvent*>(event));
    case Seen::InControls: return handle(w, static_cast<QKeyEvent*>(event));
    }
    return false;
}

bool WindowKeys::handle(QWidget* owner, QKeyEvent* key)
{
    const auto run = [](const std::function<void()>& action) {
        if (!action)
            return false;
        action();
        return true;
    };
    switch (key->key()) {
    case Qt::Key_F10:
        if (key->isAutoRepeat() && !f10Repeats)
            return bool(onF10);
        return run(onF10);
    case Qt::Key_F12: return run(onF12);
    case Qt::Key_Escape: return run(onEscape);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (enterAlone && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        return enterKey(owner);
    default: return false;
    }
}

bool WindowKeys::enterKey(QWidget* owner)
{
    for (const auto& [control, action] : enterIn_) {
        if (control && control == owner) {
            action();
            return true;
        }
    }
    // The window's own focus: a key kept for it may come while another window is in front.
    const QWidget* focus = window_->focusWidget();
    for (const auto& control : leftTo_)
        if (control && focus && (focus == control || control->isAncestorOf(focus)))
            return false;
    if (seen_ != Seen::AfterControls) {
        if (auto* button = qobject_cast<QPushButton*>(owner)) {
            if (onButton == OnButton::LeftToButton)
                return false;
            button->click();
            return true;
        }
    }
    if (enter == Enter::PassedOn || (enter == Enter::MovesOnFromBoxes && !qobject_cast<QLineEdit*>(owner)))
        return false;
    moveOn(window_);
    return true;
}

} // namespace kiostra
