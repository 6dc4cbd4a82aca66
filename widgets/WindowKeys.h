#pragma once
// The keys the windows answer alike: Enter moves on to the next field, F10 runs the window's main
// action, F12 closes it, Escape closes it or is ignored. Windows differ in where they see the keys
// (after or before their controls), in what Enter does on a button, in a grid or in a box of
// their own, and in the step that closes them; those are the options, set once the controls
// exist. Keys a window answers alone (F4, F5, typed characters) stay with the window.
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace kiostra {

class WindowKeys : public QObject {
public:
    enum class Seen {
        // What the focused control left unused, as the window's own keyPressEvent sees it.
        AfterControls,
        // Every control of the window, before the control sees the key (also controls made later).
        BeforeControls,
        // Only the controls given to watch(), before they see the key.
        InControls,
    };
    enum class Enter {
        MovesOn,          // to the next field, as Tab does
        MovesOnFromBoxes, // the same, from a text box only
        PassedOn,         // the window does nothing with Enter
    };
    enum class OnButton {
        LeftToButton, // SetUpControls presses a focused button
        Pressed,      // pressed here, again while the key repeats
    };

    WindowKeys(QWidget* window, Seen seen);
    // With Seen::InControls: the controls whose keys are seen.
    void watch(QWidget* control);

    Enter enter = Enter::MovesOn;
    // True: Enter with Shift, Ctrl or Alt held is left to the control.
    bool enterAlone = false;
    // Only seen before the controls: after them, a focused button has taken Enter already.
    OnButton onButton = OnButton::LeftToButton;
    std::function<void()> onF10;
    // False: a held F10 runs the action once.
    bool f10Repeats = true;
    std::function<void()> onF12;
    // Unset: the window's default (a dialog closes as rejected).
    std::function<void()> onEscape;
    void ignoreEscape();

    // Enter while the focus is in `control` or inside it is left to the control (a grid moves on
    // by itself).
    void leaveEnterTo(QWidget* control);
    // Enter on `control` runs `action` instead of moving on.
    void onEnterIn(QWidget* control, std::function<void()> action);

    // The next field, as Tab would reach it (the window's focusNextChild).
    static void moveOn(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handle(QWidget* owner, QKeyEvent* key);
    bool enterKey(QWidget* owner);

    QWidget* window_;
    Seen seen_;
    std::vector<QPointer<QWidget>> leftTo_;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> enterIn_;
};

} // namespace kiostra
