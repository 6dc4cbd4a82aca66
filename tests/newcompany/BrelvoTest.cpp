// The Brelvo program as it starts: its own application object and window. A failure that
// escapes an event handler is shown and the window stays up and usable. This executable has its
// own main, as the program creates the application object itself.
#include "newcompany/Brelvo.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TemporaryHome.h"
#include "tests/newcompany/NewCompanyFixture.h"
#include "widgets/GuardedApplication.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace kiostra::test {
namespace {

// What the user saw once the failure had gone through the event loop.
struct Seen {
    bool windowUp = false;
    QStringList listed;
    bool deleteEnabled = false;
};

Seen& seen()
{
    static Seen s;
    return s;
}

QWidget* brelvoWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Brelvo_kentrikh")
            return w;
    return nullptr;
}

// Runs when the program creates its application object: a handler fails as a locked store
// would make it, then the user looks at the window, picks the store and leaves.
void actAsUser()
{
    QTimer::singleShot(0, qApp, [] { throw DbError(5, "database is locked"); });
    QTimer::singleShot(0, qApp, [] {
        QWidget* w = brelvoWindow();
        if (!w)
            return;
        seen().windowUp = w->isVisible();
        auto* list = w->findChild<QListWidget*>("List1_0");
        for (int i = 0; i < list->count(); ++i)
            seen().listed << list->item(i)->text();
        list->setCurrentRow(0);
        seen().deleteEnabled = w->findChild<QPushButton*>("Command1_2")->isEnabled();
        w->findChild<QPushButton*>("Command1_1")->click(); // Εξοδος
    });
    // A program that hangs fails the test instead of the run.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
}

class BrelvoTest : public NewCompanyTest {};

TEST_F(BrelvoTest, AFailureInAHandlerIsShownAndTheWindowStaysUsable)
{
    makeStore("0001", "ΚΕΝΤΡΙΚΟ");
    ScriptedMessages messages;
    qAddPreRoutine(actAsUser);
    int argc = 1;
    char name[] = "Brelvo";
    char* argv[] = {name, nullptr};
    const int code = newcompany::runBrelvo(argc, argv, messages);

    EXPECT_EQ(code, 0); // the window closed through its exit button
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, std::string(kEscapedFailure) + "\rdatabase is locked");
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(seen().windowUp);
    ASSERT_EQ(seen().listed.size(), 1);
    EXPECT_TRUE(seen().listed[0].contains(QString::fromUtf8("ΚΕΝΤΡΙΚΟ"))) << seen().listed[0].toStdString();
    EXPECT_TRUE(seen().deleteEnabled);
}

} // namespace
} // namespace kiostra::test

int main(int argc, char** argv)
{
    const kiostra::test::TemporaryHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
