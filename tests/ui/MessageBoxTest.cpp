// The message boxes as a cashier sees them: the whole title shows, also over a short question.
#include "widgets/KeptKeys.h"
#include "widgets/QtMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kiostra::test {
namespace {

TEST(MessageBox, IsWideEnoughForItsTitle)
{
    struct Case {
        const char* text;
        const char* title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    const Case cases[] = {
        {"Να εκτυπωθεί το δελτίο;", "Εκτύπωση δελτίου", MsgIcon::Question, MsgButtons::YesNo},
        {"Να γίνει η μεταβολή του παραστατικού;", "Μεταβολή", MsgIcon::Question, MsgButtons::YesNo},
        {"Δεν έχετε ορίσει εκδότες", "Προσοχή", MsgIcon::Critical, MsgButtons::Ok},
        {"Λάθος", "Προσοχή στο κωδικό έκδοσης", MsgIcon::Critical, MsgButtons::Ok},
    };
    // The title bar's font is bold; beside the text it holds the window's icon and three buttons,
    // each about a line high.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        int width = 0;
        QTimer::singleShot(0, [&width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                return;
            }
            width = box->frameGeometry().width();
            box->done(0);
        });
        QtMessages().show(c.text, c.title, c.icon, c.buttons);
        EXPECT_GE(width, fm.horizontalAdvance(QString::fromUtf8(c.title)) + 4 * fm.height() + 16);
    }
}

// Keys at a message box: only a key pressed for the message answers it. One typed as it shows
// (before it could be read) or a scan's (digits and Enter at a scanner's pace) is dropped with a
// sound and the message stays; Enter or Escape pressed once it is on the screen answers at once.
TEST(MessageBox, IsAnsweredOnlyByAKeyPressedForIt)
{
    struct Step {
        int afterMs;      // after the box showed
        const char* keys; // "\r" Enter, "\x1b" Escape
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool answered;    // by the keys
        MsgResult answer; // when answered
        bool sound;
    };
    const Case cases[] = {
        {"Enter as it shows", {{0, "\r"}}, false, MsgResult::Ok, true},
        {"a scan as it shows", {{100, "5201\r"}}, false, MsgResult::Ok, true},
        {"a scan once it is read", {{800, "520000300023\r"}}, false, MsgResult::Ok, true},
        {"Enter once it is read", {{800, "\r"}}, true, MsgResult::Yes, false},
        {"Escape once it is read", {{800, "\x1b"}}, true, MsgResult::No, false},
        {"a scan, then Enter", {{100, "5201\r"}, {1200, "\r"}}, true, MsgResult::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int beeps = BeepsSoFar();
        bool leftOpen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                return;
            }
            QWindow* handle = box->windowHandle();
            for (const Step& step : c.steps)
                QTimer::singleShot(step.afterMs, box, [handle, keys = QString::fromUtf8(step.keys)] {
                    for (const QChar k : keys) {
                        const int code = k == u'\r' ? int(Qt::Key_Return)
                            : k == u'\x1b'          ? int(Qt::Key_Escape)
                                                    : QTest::asciiToKey(k.toLatin1());
                        qt_handleKeyEvent(handle, QEvent::KeyPress, code, Qt::NoModifier, QString(k));
                        qt_handleKeyEvent(handle, QEvent::KeyRelease, code, Qt::NoModifier, QString(k));
                    }
                });
            // Left unanswered, the box is closed after the keys had their chance.
            QTimer::singleShot(c.steps.back().afterMs + 600, box, [box, &leftOpen] {
                leftOpen = true;
                box->done(0);
            });
        });
        const MsgResult answer =
            QtMessages().show("Η ταμειακή δεν απαντά", "Προσοχή", MsgIcon::Question, MsgButtons::YesNo);
        EXPECT_EQ(!leftOpen, c.answered);
        if (c.answered) {
            EXPECT_EQ(answer, c.answer);
        }
        EXPECT_EQ(BeepsSoFar() > beeps, c.sound);
    }
}

} // namespace
} // namespace kiostra::test
