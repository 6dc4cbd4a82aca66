#pragma once
// The keys the sales-report windows see before their controls: Enter moves on to the next
// control (a focused push button is pressed instead, by SetUpControls); F10 and F12 run the
// window's two actions.
#include <QObject>

#include <functional>

class QWidget;

namespace kiostra::salesreports {

class WindowKeys : public QObject {
public:
    // Watches `window` and every widget inside it at the time of the call.
    explicit WindowKeys(QWidget* window);
    std::function<void()> onF10;
    std::function<void()> onF12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace kiostra::salesreports
