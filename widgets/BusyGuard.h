#pragma once
// The busy state of a window: while an action runs the hourglass shows and a second action
// (a second click, a key) is dropped. Hold it through a HourglassScope, so that an early return or
// a throw can never leave the window busy.
class QWidget;

namespace kiostra {

class Hourglass {
public:
    enum class Pointer { Wait, Unchanged };
    // The wait pointer over the whole program.
    Hourglass() = default;
    // The wait pointer over `window` only.
    explicit Hourglass(QWidget* window) : window_(window) {}
    // False when an action is running already.
    bool enter(Pointer pointer = Pointer::Wait);
    void leave();
    bool busy() const { return busy_; }
    explicit operator bool() const { return busy_; }

private:
    QWidget* window_ = nullptr;
    bool busy_ = false;
    bool waitPointer_ = false;
};

class HourglassScope {
public:
    explicit HourglassScope(Hourglass& h, Hourglass::Pointer pointer = Hourglass::Pointer::Wait);
    ~HourglassScope();
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
    bool entered() const { return entered_; }
    // Not busy any more from here (before a message box, which takes the normal pointer).
    void end();

private:
    Hourglass& h_;
    bool entered_;
};

// Inside a busy action, a modal window that asks the user something takes the normal pointer;
// the hourglass comes back when it closes (if there was one).
class NormalPointerScope {
public:
    NormalPointerScope();
    ~NormalPointerScope();
    NormalPointerScope(const NormalPointerScope&) = delete;
    NormalPointerScope& operator=(const NormalPointerScope&) = delete;

private:
    bool restored_;
};

} // namespace kiostra
