// gtest main with an offscreen application object, so widgets and event processing work.
#include "platform/ProcessHook.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/TemporaryHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What a case installs in the process (a clock, a fake free space, a window's hook) never
// reaches the next case, even when the case stops half-way.
class ResetHooksAfterEachCase : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { kiostra::resetProcessHooks(); }
};

} // namespace

int main(int argc, char** argv)
{
    const kiostra::test::TemporaryHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    kiostra::test::pinNumericLocaleUnlessAsked();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetHooksAfterEachCase); // gtest owns it
    return RUN_ALL_TESTS();
}
