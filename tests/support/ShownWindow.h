#pragma once
// A window shown, on the screen and holding the keyboard: where a key press reaches it.
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kiostra::test {

inline ::testing::AssertionResult ShownActive(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return ::testing::AssertionFailure() << "the window was not exposed";
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return ::testing::AssertionFailure() << "the window did not become active";
    return ::testing::AssertionSuccess();
}

} // namespace kiostra::test
