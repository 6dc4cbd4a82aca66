#pragma once
// The busy state of a window: while an action runs the hourglass shows and a second action
// (a second click, a key) is dropped. Hold it through a HourglassScope, so that an early return or
// a throw can never leave the window busy.
namespace kiostra {

class Hourglass {
public:
    // False when an action is running already.
    bool enter();
    void leave();
    bool busy() const { return busy_; }
private:
    bool busy_ = false;
};

class HourglassScope {
public:
    explicit HourglassScope(Hourglass& h);
    ~HourglassScope();
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
    bool entered() const { return entered_; }
private:
    Hourglass& h_;
    bool entered_;
};

} // namespace kiostra
