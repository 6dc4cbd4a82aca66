// The programs' application object: a failure escaping a handler is shown and logged, and the
// program goes on. This executable runs under that application object.
#include "widgets/GuardedApplication.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace kiostra::test {
namespace {

ScriptedMessages& messages()
{
    static ScriptedMessages m;
    return m;
}

// A receiver whose handler fails on the first event and counts the events it takes.
class Failing : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (++handled == 1)
            throw std::runtime_error("database is locked");
        return true;
    }
};

TEST(GuardedApplication, FailureInAHandlerIsShownAndTheProgramGoesOn)
{
    messages().shown.clear();
    Failing f;
    // Delivered by the event loop, as a click or a timer would be.
    QCoreApplication::postEvent(&f, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&f, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.handled, 2);
    ASSERT_EQ(messages().shown.size(), 1u);
    EXPECT_EQ(messages().last().text, std::string(kEscapedFailure) + "\rdatabase is locked");
    EXPECT_EQ(messages().last().icon, MsgIcon::Critical);

    // A slot run by a timer that throws: the loop keeps running and the next timer fires.
    messages().shown.clear();
    bool later = false;
    QTimer::singleShot(0, [] { throw DbError(5, "database is locked"); });
    QTimer::singleShot(10, [&later] { later = true; });
    QElapsedTimer clock;
    clock.start();
    while (!later && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(later);
    EXPECT_EQ(messages().shown.size(), 1u);
}

} // namespace
} // namespace kiostra::test

int main(int argc, char** argv)
{
    const kiostra::test::TemporaryHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kiostra::GuardedApplication app(argc, argv, kiostra::test::messages());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
