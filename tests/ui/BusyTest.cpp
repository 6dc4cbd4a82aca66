// The one busy state of the windows: a second action is refused while one runs, the wait
// pointer shows where the window asked for it, and nothing stays busy however the action ends.
#include "widgets/BusyGuard.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kiostra::test {
namespace {

// overrideCursor() is null while no override is set, so it is checked before its shape is read.
bool programWait()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// A widget without a cursor of its own reports an inherited one; the attribute tells that this
// window itself was given the wait pointer.
bool windowWait(const QWidget& w)
{
    return w.testAttribute(Qt::WA_SetCursor) && w.cursor().shape() == Qt::WaitCursor;
}

TEST(Busy, OneActionAtATimeWithThePointerItAskedFor)
{
    struct Case {
        const char* name;
        bool overWindow;
        Hourglass::Pointer pointer;
        bool programPointer, windowPointer;
    };
    // The pointer goes over the window or over the program depending on how the Hourglass was
    // made. The Unchanged rows show that the busy state works without any pointer.
    const Case cases[] = {
        {"program", false, Hourglass::Pointer::Wait, true, false},
        {"window", true, Hourglass::Pointer::Wait, false, true},
        {"program, pointer unchanged", false, Hourglass::Pointer::Unchanged, false, false},
        {"window, pointer unchanged", true, Hourglass::Pointer::Unchanged, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        auto h = c.overWindow ? std::make_unique<Hourglass>(&window) : std::make_unique<Hourglass>();
        {
            HourglassScope first(*h, c.pointer);
            EXPECT_TRUE(first.entered());
            EXPECT_TRUE(*h);
            EXPECT_EQ(programWait(), c.programPointer);
            EXPECT_EQ(windowWait(window), c.windowPointer);
            // Refused because first still holds h. Neither its end() nor its destructor, which
            // runs before first's, may release what it never got.
            HourglassScope second(*h, c.pointer);
            EXPECT_FALSE(second.entered());
            second.end();
            EXPECT_TRUE(*h) << "a refused second action must not end the first";
        }
        EXPECT_FALSE(*h);
        EXPECT_FALSE(programWait());
        EXPECT_FALSE(windowWait(window));
    }
}

TEST(Busy, EndsEarlyOrOnAThrowAndTheModalBoxTakesTheNormalPointer)
{
    Hourglass h;
    try {
        HourglassScope busy(h);
        {
            NormalPointerScope asking; // a message box over the busy window
            EXPECT_FALSE(programWait());
        }
        EXPECT_TRUE(programWait());
        // Ending early frees h at once, so again can enter while busy is still in scope. The throw
        // then destroys again first and busy, already ended, after it.
        busy.end();
        EXPECT_FALSE(h);
        EXPECT_FALSE(programWait());
        HourglassScope again(h);
        throw std::runtime_error("action failed");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(h);
    EXPECT_FALSE(programWait());
}

} // namespace
} // namespace kiostra::test
