#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace kiostra;

TEST(ScriptedMessages, AnswersWithTheDefaultButtonWhenNothingIsQueued)
{
    struct Case {
        MsgButtons buttons;
        int defaultButton;
        MsgResult expected;
    };
    // Default buttons count from 1 in the order of the set's name, so 2 in AbortRetryIgnore is
    // Retry. Numbers outside the set, such as 5 for YesNo or 0, select the first button.
    const Case cases[] = {
        {MsgButtons::Ok, 1, MsgResult::Ok},
        {MsgButtons::OkCancel, 1, MsgResult::Ok},
        {MsgButtons::OkCancel, 2, MsgResult::Cancel},
        {MsgButtons::YesNo, 1, MsgResult::Yes},
        {MsgButtons::YesNo, 2, MsgResult::No},
        {MsgButtons::YesNoCancel, 2, MsgResult::No},
        {MsgButtons::YesNoCancel, 3, MsgResult::Cancel},
        {MsgButtons::RetryCancel, 1, MsgResult::Retry},
        {MsgButtons::RetryCancel, 2, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, 1, MsgResult::Abort},
        {MsgButtons::AbortRetryIgnore, 2, MsgResult::Retry},
        {MsgButtons::AbortRetryIgnore, 3, MsgResult::Ignore},
        {MsgButtons::YesNo, 5, MsgResult::Yes}, // a default beyond the buttons is the first
        {MsgButtons::OkCancel, 0, MsgResult::Ok},
    };
    for (const auto& c : cases) {
        ScriptedMessages m;
        EXPECT_EQ(m.show("q", "t", MsgIcon::Question, c.buttons, c.defaultButton), c.expected)
            << static_cast<int>(c.buttons) << "/" << c.defaultButton;
    }
}

TEST(ScriptedMessages, TakesQueuedAnswersInOrderAndRecordsEveryBox)
{
    ScriptedMessages m;
    // Both answers differ from the default buttons, Yes and Cancel, which shows that the queue
    // goes first. The third box finds it empty and gets Ok.
    m.answers = {MsgResult::No, MsgResult::Retry};
    EXPECT_EQ(m.show("Να διαγραφεί;", "Διαγραφή", MsgIcon::Question, MsgButtons::YesNo, 1), MsgResult::No);
    EXPECT_EQ(m.show("Η ταμειακή δεν απαντά", "", MsgIcon::Critical, MsgButtons::RetryCancel, 2), MsgResult::Retry);
    EXPECT_EQ(m.show("Τέλος"), MsgResult::Ok);
    // An ASSERT, because the indexing below needs all three entries.
    ASSERT_EQ(m.shown.size(), 3u);
    EXPECT_TRUE(m.answers.empty());
    EXPECT_EQ(m.shown[0].text, "Να διαγραφεί;");
    EXPECT_EQ(m.shown[0].title, "Διαγραφή");
    EXPECT_EQ(m.shown[1].icon, MsgIcon::Critical);
    EXPECT_EQ(m.shown[1].defaultButton, 2);
    // The short form: "Προσοχή", exclamation, one OK button.
    EXPECT_EQ(m.last().text, "Τέλος");
    EXPECT_EQ(m.last().title, "Προσοχή");
    EXPECT_EQ(m.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(m.last().buttons, MsgButtons::Ok);
}

// Where there is no screen to ask on (the real boxes without an application) the default
// button answers.
TEST(LoggedMessages, AnswersWithTheDefaultButton)
{
    LoggedMessages logged;
    // The defaults 2 and 1 give No and Retry, the same numbering as in ScriptedMessages.
    EXPECT_EQ(logged.show("Να διαγραφεί;", "Διαγραφή", MsgIcon::Question, MsgButtons::YesNo, 2), MsgResult::No);
    EXPECT_EQ(logged.show("Η ταμειακή δεν απαντά", "", MsgIcon::Critical, MsgButtons::RetryCancel, 1),
              MsgResult::Retry);
    EXPECT_EQ(logged.show("Τέλος"), MsgResult::Ok);
}
