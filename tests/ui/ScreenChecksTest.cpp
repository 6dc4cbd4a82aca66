// The bounds of the checks on a real X server: a modal window whose keys never come fails the
// check at once, saying which window waited, and the check goes on to its end.
#include "tests/support/ScreenChecks.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

TEST(ModalWatch, ClosesAModalWindowWhoseKeysNeverComeAndSaysWhich)
{
    struct Case {
        const char* name;
        int answeredAfterMs; // -1: never
        bool fails;
    };
    const Case cases[] = {
        {"answered in time", 50, false},
        {"never answered", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        dialog.setWindowTitle("Πληρωμή");
        if (c.answeredAfterMs >= 0)
            QTimer::singleShot(c.answeredAfterMs, &dialog, &QDialog::accept);
        QElapsedTimer clock;
        clock.start();
        int result = -1;
        const auto run = [&] {
            ModalWatch watch(3000);
            result = dialog.exec();
        };
        if (c.fails) {
            EXPECT_NONFATAL_FAILURE(run(), "«Πληρωμή» (QDialog) waited");
            EXPECT_EQ(result, QDialog::Rejected);
        } else {
            run();
            EXPECT_EQ(result, QDialog::Accepted);
        }
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

} // namespace
} // namespace kiostra::test
