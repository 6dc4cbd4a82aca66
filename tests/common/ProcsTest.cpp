#include "common/Procs.h"

#include "platform/Environment.h"
#include "widgets/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <memory>

#include <gtest/gtest.h>

using namespace kiostra;

namespace {

struct TruncateCase {
    double amount;
    bool fourDecimals;
    double expected;
};

TEST(TruncateAmount, CutsAfterRoundingAtTheFifthDecimal)
{
    const TruncateCase cases[] = {
        {12.3456, false, 12.34},
        {12.3456, true, 12.3456},
        {7.999996, false, 8.00}, // the fifth-decimal rounding comes first
        {7.999994, false, 7.99},
        {-5.678, false, -5.67}, // a negative amount keeps two decimals too
        {-5.678, true, -5.678},
        {-0.004, false, 0.0},
        {0.004, false, 0.0},
        {0.005, false, 0.0}, // cut, not rounded
        {0.009, false, 0.0},
        {1.234567, true, 1.2345}, // 1.23457 first, then cut
        {1.234567, false, 1.23},
        {12.34, false, 12.34}, // binary 12.339999… must not become 12.33
        {0.29, false, 0.29},
        {1.15, false, 1.15},
        {4.35, false, 4.35},
        {100.4 - 50.6, false, 49.8},
        {0.1 + 0.2, false, 0.3},
        {19.99 * 3, false, 59.97},
        {999999999.999, false, 999999999.99},
        {1234567890.129, false, 1234567890.12}, // beyond nine digits nothing is lost
        {0.0, true, 0.0},
    };
    for (const auto& c : cases) {
        const double got = TruncateAmount(c.amount, c.fourDecimals);
        EXPECT_EQ(got, c.expected) << c.amount << (c.fourDecimals ? " (4)" : " (2)");
        EXPECT_FALSE(std::signbit(got) && got == 0) << "negative zero from " << c.amount;
    }
}

TEST(TwoDigitChecksum, SumsWindows1253Codes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "38"},               // 294 mod 256 = 38
        {"?/", "10"},                // 110 mod 100
        {"", "00"},     {"d", "00"}, // 100
        {"\x09", "09"},              // one digit is padded
        {"ΑΒΓ", "70"},               // 0xC1 + 0xC2 + 0xC3 = 582; 582 mod 256 = 70
        {"€", "28"},                 // 0x80 in the Greek page
        {"中", "63"},                // not in the page: "?"
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(TwoDigitChecksum(text), expected) << text;
}

struct AlignCase {
    const char* text;
    int width;
    const char* left;
    const char* right;
    const char* trimmed;
};

TEST(Align, FixedWidthColumns)
{
    const AlignCase cases[] = {
        {" 12,50 ", 8, "12,50   ", "   12,50", "12,50"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 25, "ABCDEFGHIJKLMNOPQRSTUVWXY", "FGHIJKLMNOPQRSTUVWXYZ1234",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"},
        {"abc", 0, "", "", "abc"},
        {"   ", 3, "   ", "   ", ""},
        {"", 2, "  ", "  ", ""},
        {"Αθήνα", 7, "Αθήνα  ", "  Αθήνα", "Αθήνα"}, // characters, not bytes
        {"Καλημέρα", 4, "Καλη", "μέρα", "Καλημέρα"},
        {"  a b  ", 3, "a b", "a b", "a b"}, // inner blanks stay
    };
    for (const auto& c : cases) {
        std::string l = c.text, r = c.text;
        EXPECT_EQ(AlignLeft(l, c.width), c.left) << "'" << c.text << "' in " << c.width;
        EXPECT_EQ(AlignRight(r, c.width), c.right) << "'" << c.text << "' in " << c.width;
        EXPECT_EQ(l, c.trimmed);
        EXPECT_EQ(r, c.trimmed);
    }
}

TEST(CentreForm, Placement)
{
    // 1024 x 738 work area at 15 twips per pixel, a 9000 x 6000 window.
    TwipPoint p = centredPosition(0, 0, 1024, 738, 15, 15, 9000, 6000);
    EXPECT_EQ(p.left, 3180);
    EXPECT_EQ(p.top, 2535);
    // A work area that does not start at the origin (task bar on the left / top).
    p = centredPosition(40, 30, 1064, 768, 15, 15, 9000, 6000);
    EXPECT_EQ(p.left, 600 + 3180);
    EXPECT_EQ(p.top, 450 + 2535);
    // Larger than the work area: left of / above it, the odd twip truncated toward zero.
    p = centredPosition(0, 0, 100, 100, 15, 15, 2001, 1503);
    EXPECT_EQ(p.left, -250);
    EXPECT_EQ(p.top, -1);
}

TEST(CentreForm, MovesAWindowIntoTheMiddleOfTheWorkArea)
{
    QWidget w;
    w.resize(200, 100);
    CentreForm(&w);
    const env::WorkArea a = env::workArea();
    const QSize size = w.frameGeometry().size();
    EXPECT_EQ(w.frameGeometry().left(), a.left + (a.right - a.left - size.width()) / 2);
    EXPECT_EQ(w.frameGeometry().top(), a.top + (a.bottom - a.top - size.height()) / 2);
    EXPECT_EQ(w.size(), QSize(200, 100));
    CentreForm(nullptr); // harmless
}

void type(QLineEdit& box, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &release);
    }
}

void pressKey(QLineEdit& box, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&box, &press);
}

struct TypingCase {
    bool digits;
    bool upper;
    int maxLength;
    const char* typed;
    const char* result;
};

TEST(TextBoxStyles, FilterOnlyWhatIsTyped)
{
    const TypingCase cases[] = {
        {true, false, 32767, "a1b2-3,4 5", "12345"},
        {false, true, 32767, "abc xyz 12", "ABC XYZ 12"},
        {false, true, 32767, "αβγ άέ ς", "ΑΒΓ ΆΈ Σ"},
        {true, true, 32767, "a1b2", "12"}, // a letter is refused, not made a capital
        {false, true, 3, "abcd", "ABC"},   // the box's limit still holds
        {false, false, 32767, "aB1", "aB1"},
    };
    for (const auto& c : cases) {
        QLineEdit box;
        box.setMaxLength(c.maxLength);
        if (c.digits)
            SetDigitsOnly(&box);
        if (c.upper)
            SetUpperCase(&box);
        if (c.upper)
            SetUpperCase(&box); // set twice, as windows do on every reload
        type(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.text().toStdString(), c.result) << c.typed;
    }
}

TEST(TextBoxStyles, CodeAndEditingKeysPass)
{
    QLineEdit box;
    SetDigitsOnly(&box);
    SetUpperCase(&box);
    box.setText("ab12"); // text set by code is not filtered
    EXPECT_EQ(box.text(), "ab12");
    pressKey(box, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(box.text(), "ab1");
    pressKey(box, Qt::Key_A, Qt::ControlModifier, "\x01"); // select all
    type(box, "7");
    EXPECT_EQ(box.text(), "7");
}

// A window with a date box and a box after it, shown and active so that focus moves as a user's
// would.
struct DateBoxWindow {
    DateBoxWindow()
    {
        window->resize(200, 80);
        date->move(0, 0);
        next->move(0, 40);
        MakeDateBox(date);
        window->show();
        window->activateWindow();
        for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        date->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* date = new QLineEdit(window.get());
    QLineEdit* next = new QLineEdit(window.get());
};

TEST(DateBox, KeysBecomeDashesAndADateIsRewrittenOnLeaving)
{
    struct Case {
        const char* typed;
        const char* left; // the text once the focus has moved on
    };
    const Case cases[] = {
        {"1/2/26", "01/02/2026"},
        {"1a2b2026", "01/02/2026"},
        {"31/2/2026", "31-2-2026"}, // not a date: left as typed
        {"12345678901", "1234567890"},
    };
    for (const Case& c : cases) {
        DateBoxWindow w;
        ASSERT_TRUE(w.date->hasFocus());
        type(*w.date, QString::fromUtf8(c.typed));
        w.next->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(w.date->text().toStdString(), c.left) << c.typed;
    }
}

TEST(DateBox, DestroyedWhileItHasTheFocusItsFilterLeavesItAlone)
{
    // The box loses the focus while it is destroyed, when it is no line edit any more: its
    // filter must not treat it as one (the sanitizer build stops the run on such a cast).
    DateBoxWindow w;
    ASSERT_TRUE(w.date->hasFocus());
    type(*w.date, "1/2/26");
    delete w.date;
    QApplication::processEvents();
    EXPECT_TRUE(w.window->isVisible());
}

TEST(ListBoxExtent, LongLinesScrollSideways)
{
    QListWidget list;
    list.resize(120, 100);
    list.addItem(QString(200, QChar('X')));
    SetListBoxExtent(&list);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(list.textElideMode(), Qt::ElideNone);
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
}

} // namespace
