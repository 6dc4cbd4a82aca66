// The message boxes as a cashier sees them: the whole title shows, also over a short question.
#include "widgets/QtMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
} // namespace kiostra::test
