#pragma once
// A process-wide value outside the shared state: a function the program installs at start
// (the main window's timer pause, the report windows' runner) or a test installs (a fixed
// clock, a fake free space), or a record kept beside such a function. Each one registers
// itself when it is made, so that resetProcessHooks() puts every one back to the value it
// was made with; the tests run it between cases. Keep such a value in a ProcessHook, in a
// function-local static where its first use may come early:
//
//     std::function<void(bool)>& timerPause()
//     {
//         static ProcessHook<std::function<void(bool)>> pause;
//         return *pause;
//     }
#include <utility>

namespace kiostra {

// Back to the start value of every hook made so far. Not for use while another thread
// reads a hook.
void resetProcessHooks();

class ProcessHookBase {
public:
    ProcessHookBase(const ProcessHookBase&) = delete;
    ProcessHookBase& operator=(const ProcessHookBase&) = delete;
    virtual void reset() = 0;

protected:
    ProcessHookBase();
    ~ProcessHookBase();
};

template <class T> class ProcessHook final : public ProcessHookBase {
public:
    explicit ProcessHook(T start = T{}) : start_(start), value_(std::move(start)) {}
    ~ProcessHook() = default;

    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    void reset() override { value_ = start_; }

private:
    const T start_;
    T value_;
};

} // namespace kiostra
