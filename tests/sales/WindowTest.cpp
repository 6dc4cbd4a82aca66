// The sales window and the payment dialog, offscreen, driven by object name.
#include "SalesFixture.h"

#include "common/SharedState.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesGrid.h"
#include "sales/SalesWindow.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/PendingKeys.h"
#include "tests/support/ShownWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <fstream>
#include <stdexcept>

namespace kiostra::test {
namespace {

class Window : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        sales::setMainTimerPause([this](bool on) { pauses.push_back(on); });
        w = std::make_unique<sales::SalesWindow>(context, messages);
        w->paymentPrompt = [this](const std::string& total) {
            prompted.push_back(total);
            if (onPrompt)
                onPrompt();
            return answer;
        };
        ASSERT_TRUE(w->load());
        grid = w->findChild<QTableWidget*>("Grid1_0");
        ASSERT_TRUE(grid);
    }
    void TearDown() override
    {
        w.reset();
        sales::setMainTimerPause({});
        SalesTest::TearDown();
    }
    QString text(const char* name) { return w->findChild<QLineEdit*>(name)->text(); }
    QString cell(int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); }
    // What committing an edit of a cell does.
    void type(int r, int c, const QString& t)
    {
        grid->setCurrentCell(r, c);
        grid->item(r, c)->setText(t);
    }
    void typeLine(const char* code) { type(w->session().firstEmptyRow(), 1, code); }
    void press(int key) { QTest::keyClick(grid, Qt::Key(key)); }
    // The open cell editor (the grid itself when none is open).
    QWidget* editor()
    {
        auto* e = grid->viewport()->findChild<QLineEdit*>();
        return e && e->isVisible() ? e : static_cast<QWidget*>(grid);
    }

    std::unique_ptr<sales::SalesWindow> w;
    QTableWidget* grid = nullptr;
    std::vector<bool> pauses;
    // The head as the cashier sees it: its boxes and its two lists.
    std::vector<std::string> headTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i <= sales::box::ReceiptName; ++i)
            if (i != sales::box::GrandTotal)
                texts.push_back(text(QString("Text1_%1").arg(i).toLatin1().constData()).toStdString());
        for (const char* list : {"Combo1_0", "Combo1_1"})
            texts.push_back(w->findChild<QComboBox*>(list)->currentText().toStdString());
        return texts;
    }
    void clearAction()
    {
        QTest::mouseClick(w->findChild<QPushButton*>("Command1_2"), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::vector<std::string> prompted;
    std::function<void()> onPrompt;
    sales::PaymentAnswer answer{true, 0, 0};
};

TEST_F(Window, LoadLaysOutTheWindow)
{
    EXPECT_EQ(w->windowTitle(), "Εκδοση δελτίων");
    EXPECT_EQ(grid->rowCount(), 200);
    EXPECT_EQ(grid->columnCount(), 18);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Περιγραφή  ");
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), "ΦΠA %");
    for (int c = 13; c <= 16; ++c)
        EXPECT_TRUE(grid->isColumnHidden(c));
    EXPECT_EQ(w->findChild<QComboBox*>("Combo1_0")->currentText(), "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ");
    EXPECT_EQ(w->findChild<QComboBox*>("Combo1_1")->currentText(), "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ");
    EXPECT_EQ(text("Text1_3"), QString::number(ids.retailCustomer));
    EXPECT_EQ(text("Text1_0"), "Α");
    EXPECT_EQ(w->findChild<QPushButton*>("Command1_4")->text(), "F10 Eκδοση       παραστατικού  ");
    EXPECT_EQ(w->findChild<QLabel*>("Label1_22")->text(), "340,75");
    // No register: stored without printing, and the box cannot be changed.
    EXPECT_TRUE(w->findChild<QCheckBox*>("SSCheck1_0")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("SSCheck1_0")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>("Command1_0")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>("Command1_1")->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(install.programDir() / "tim_eidh.txt"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Window, LineArithmeticThroughTheGrid)
{
    typeLine("A1");
    EXPECT_EQ(cell(1, 0), "1");
    const std::vector<std::pair<int, QString>> filled = {{17, "11,8"}, {7, "10"},  {8, "10"},  {9, "0"},
                                                         {10, "0"},    {11, "10"}, {12, "1,8"}};
    for (const auto& [c, t] : filled)
        EXPECT_EQ(cell(1, c), t) << c;
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 1);

    type(1, 9, "10");
    const std::vector<std::pair<int, QString>> discounted = {
        {8, "10"}, {10, "1"}, {11, "9"}, {12, "1,62"}, {17, "10,62"}};
    for (const auto& [c, t] : discounted)
        EXPECT_EQ(cell(1, c), t) << c;
    EXPECT_EQ(text("Text1_14"), "10,62");
    EXPECT_EQ(text("Text1_16"), "3.619");

    type(1, 5, "3");
    EXPECT_EQ(cell(1, 17), "31,86");
    EXPECT_EQ(cell(1, 12), "4,860");
    EXPECT_EQ(text("Text1_14"), "31,86");
    auto* summary = w->findChild<QTableWidget*>("Grid1_1");
    EXPECT_EQ(summary->item(4, 0)->text(), "18%");
    EXPECT_EQ(summary->item(4, 3)->text(), "31,86");
}

// A line total typed over: the line's net and VAT follow the price charged, on the screen and
// in the stored document, whatever the line's quantity, discount or rate.
TEST_F(Window, ATypedLineTotalCarriesItsNetAndVatIntoTheStoredDocument)
{
    context.rights.maySeeHiddenKeys = true; // may type over the total of any line
    // The code of a line, then what is typed: its quantity and discount (nullptr: none), its total.
    struct Typed {
        const char *code, *quantity, *discount, *total;
    };
    struct Case {
        Typed typed;
        std::array<double, 4> stored;               // the line's unit net price, net, VAT and total
        std::vector<std::pair<int, QString>> cells; // afterwards
    };
    const Case cases[] = {
        {{"A1", nullptr, nullptr, "15"},
         {12.712, 12.712, 2.288, 15},
         {{7, "12,712"}, {8, "12,712"}, {10, "0"}, {11, "12,712"}, {12, "2,288"}, {17, "15"}}},
        {{"A1", "3", "10", "30"},
         {9.416, 25.424, 4.576, 30},
         {{5, "3"}, {7, "9,416"}, {8, "28,249"}, {9, "10"}, {10, "2,825"}, {11, "25,424"}, {12, "4,576"}, {17, "30"}}},
        {{"E5", nullptr, nullptr, "12,5"},
         {11.962, 11.962, 0.538, 12.5},
         {{6, "4,5"}, {7, "11,962"}, {11, "11,962"}, {12, "0,538"}, {17, "12,5"}}},
    };
    for (const Case& c : cases) {
        const Typed& t = c.typed;
        const int row = w->session().firstEmptyRow();
        typeLine(t.code);
        if (t.quantity)
            type(row, 5, t.quantity);
        if (t.discount)
            type(row, 9, t.discount);
        type(row, 17, t.total);
        for (const auto& [column, text] : c.cells)
            EXPECT_EQ(cell(row, column), text) << t.code << " " << t.total << " column " << column;
    }
    // The 18 % row sums the new net and VAT, which add up to the totals charged.
    auto* summary = w->findChild<QTableWidget*>("Grid1_1");
    EXPECT_EQ(summary->item(4, 1)->text(), "38,136");
    EXPECT_EQ(summary->item(4, 2)->text(), "6,864");
    EXPECT_EQ(summary->item(4, 3)->text(), "45");
    EXPECT_EQ(text("Text1_14"), "57,50");

    w->issueAction();
    ASSERT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    auto lines = db->prepare("SELECT timh_xvris_fpa, Ajia_meta_thn_ekptvsh, AjiaFPA, ajiaSeEyro FROM Eidh_timologioy"
                             " WHERE AA_timologioy = 101 ORDER BY AA");
    for (const Case& c : cases) {
        ASSERT_TRUE(lines.step()) << c.typed.total;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(lines.column(i).toDouble(), c.stored[size_t(i)], 1e-9) << c.typed.total << " field " << i;
    }
    auto head = db->prepare("SELECT Fpa16_Olikh_ajia, Fpa16_Fpa, Synolikh_ajia FROM Timologio WHERE AA = 101");
    ASSERT_TRUE(head.step());
    EXPECT_NEAR(head.column(0).toDouble(), 38.136, 1e-9);
    EXPECT_NEAR(head.column(1).toDouble(), 6.864, 1e-9);
    EXPECT_NEAR(head.column(2).toDouble(), 57.5, 1e-9);
}

TEST_F(Window, ReceiptCapAtTwoHundredFiftyEuro)
{
    struct Case {
        std::vector<const char*> codes;
        bool refused;
    };
    const Case cases[] = {{{"D4"}, true}, {{"C3", "C3"}, false}};
    for (const auto& c : cases) {
        w->clearAction();
        messages.shown.clear();
        prompted.clear();
        answer.goOn = false; // stop at the payment dialog
        for (const char* code : c.codes)
            typeLine(code);
        w->issueAction();
        if (c.refused) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.last().text, sales::text::CapExceeded);
            EXPECT_EQ(messages.last().title, "Προσοχή στο σύνολο");
            EXPECT_TRUE(prompted.empty());
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(prompted, std::vector<std::string>{"250,00"});
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 0);
        EXPECT_FALSE(cell(1, 1).isEmpty()); // the lines stay
        EXPECT_TRUE(w->findChild<QPushButton*>("Command1_4")->isEnabled());
    }
}

TEST_F(Window, SaleThroughF10StoresAndClears)
{
    typeLine("5201");
    typeLine("B2");
    QTest::keyClick(grid, Qt::Key_F10);
    EXPECT_EQ(prompted, std::vector<std::string>{"13,80"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Eidh_timologioy WHERE AA_timologioy = 101"), 2);
    EXPECT_EQ(stockOf("A1"), 9);
    EXPECT_EQ(cell(1, 1), "");
    // The clear empties the totals: "0" in the boxes, nothing in the rates' grid.
    EXPECT_EQ(text("Text1_14"), "0");
    EXPECT_EQ(text("Text1_16"), "0");
    auto* summary = w->findChild<QTableWidget*>("Grid1_1");
    EXPECT_EQ(summary->item(4, 0)->text(), "18%");
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(summary->item(4, c)->text(), "") << c;
    EXPECT_EQ(text("Text1_1"), "2");
    // Timers stopped for the issue and running again after it.
    EXPECT_EQ(pauses, (std::vector<bool>{false, true}));
    EXPECT_TRUE(w->isEnabled());
}

// A payment prompt that fails must not leave the window busy, the issue button off or the
// wait pointer on: the next F10 issues the document.
TEST_F(Window, APaymentPromptThatThrowsLeavesTheWindowUsable)
{
    typeLine("A1");
    w->paymentPrompt = [](const std::string&) -> sales::PaymentAnswer { throw std::runtime_error("prompt failed"); };
    EXPECT_THROW(w->issueAction(), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w->findChild<QPushButton*>("Command1_4")->isEnabled());
    EXPECT_TRUE(w->isEnabled());
    w->paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
    QTest::keyClick(grid, Qt::Key_F10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Window, PaymentAmountIsTheEuroTotalWhateverTheRate)
{
    context.euroRate = 0; // a store whose rate table is empty
    typeLine("A1");
    EXPECT_EQ(text("Text1_16"), "0");
    answer.goOn = false;
    w->issueAction();
    EXPECT_EQ(prompted, std::vector<std::string>{"11,80"});
}

TEST_F(Window, EmptyGridAndCancelledPaymentStoreNothing)
{
    w->issueAction();
    EXPECT_EQ(messages.last().text, "Δεν υπάρχουν είδη προς τιμολόγηση");
    typeLine("A1");
    answer.goOn = false;
    w->issueAction();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 0);
    EXPECT_EQ(cell(1, 1), "A1");
    // Every action ends with the timers running, a refused one too.
    ASSERT_FALSE(pauses.empty());
    EXPECT_TRUE(pauses.back());
}

TEST_F(Window, GridKeysDeleteAndF5)
{
    set("NaGinetePolhsh", "True");
    typeLine("A1");
    typeLine("B2");
    typeLine("C3");
    grid->setCurrentCell(2, 1);
    press(Qt::Key_Delete);
    EXPECT_EQ(cell(2, 1), "C3");
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(3, 0), "");
    grid->setCurrentCell(1, 3);
    press(Qt::Key_F5);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(grid->currentColumn(), 1);
}

TEST_F(Window, DateBoxRefusesAUserWithoutTheRight)
{
    auto* date = w->findChild<QLineEdit*>("Text1_2");
    const QString today = date->text();
    w->show();
    date->setFocus();
    QApplication::processEvents();
    date->setText("01/01/2020");
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(date->text(), today);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, sales::text::NoDateRight);
}

TEST_F(Window, EnterMovesOnInTheHeadButNotInTheGrid)
{
    w->show();
    auto* dispatch = w->findChild<QLineEdit*>("Text1_10");
    dispatch->setFocus();
    QApplication::processEvents();
    QTest::keyClick(dispatch, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), dispatch);
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

// Qt's warnings while a test runs ("closeEditor called with an editor that does not belong to
// this view" and the like).
QStringList& caughtWarnings()
{
    static QStringList warnings;
    return warnings;
}

void catchWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        caughtWarnings() << text;
}

// The price and quantity cells typed as the window system hands the keys to the window: the
// numeric keypad's decimal key (X sends a full stop of the keypad) types the decimal comma.
TEST_F(Window, TheKeypadDecimalKeyTypesTheCommaInTheGridCells)
{
    context.rights.maySeeHiddenKeys = true; // may type over the price of any line
    ASSERT_TRUE(ShownActive(w.get()));
    typeLine("A1");
    struct Case {
        int column;
        const char* typed; // "," for the keypad's decimal key
        const char* total; // of the line once the cell is confirmed
    };
    // The quantity cell takes two characters, and a quantity is whole once confirmed.
    const Case cases[] = {{17, "12,25", "12,25"}, {5, ",5", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        grid->setFocus();
        grid->setCurrentCell(1, c.column);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
        for (QChar ch : QString::fromUtf8(c.typed)) {
            if (ch == u',')
                QTest::keyClick(w->windowHandle(), Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClick(w->windowHandle(), char(ch.toLatin1()));
        }
        auto* cellEditor = qobject_cast<QLineEdit*>(editor());
        ASSERT_TRUE(cellEditor) << "no cell editor open";
        EXPECT_EQ(cellEditor->text().toStdString(), c.typed);
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QApplication::processEvents();
        if (c.total) {
            EXPECT_EQ(cell(1, c.column).toStdString(), c.typed);
            EXPECT_EQ(cell(1, 17).toStdString(), c.total);
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
}

// A cashier types the code into the cell's editor and presses Enter, line after line.
TEST_F(Window, LinesTypedThroughTheCellEditorLeaveNoViewWarning)
{
    ASSERT_TRUE(ShownActive(w.get()));
    caughtWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchWarning);
    const char* codes[] = {"A1", "C3", "D4"};
    for (const char* code : codes) {
        grid->setFocus();
        grid->setCurrentCell(w->session().firstEmptyRow(), 1);
        const QString typed = QString::fromUtf8(code);
        QTest::keyClicks(grid, typed.left(1)); // the first key opens the editor
        ASSERT_NE(QApplication::focusWidget(), grid);
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(caughtWarnings().isEmpty()) << caughtWarnings().join('\n').toStdString();
    EXPECT_EQ(cell(1, 2), "ΤΕΤΡΑΔΙΟ");
    EXPECT_EQ(cell(2, 2), "ΤΣΑΝΤΑ");
    EXPECT_EQ(cell(3, 2), "ΑΤΖΕΝΤΑ");
}

// F3 leaves the chosen item's code in the line without filling it; the cashier then confirms the
// code in the cell, by typing it again or by opening the editor and pressing Enter, and the line
// fills. The editor commits a text equal to the cell's: that commit must still look the code up.
TEST_F(Window, ACodeLeftByTheDescriptionFinderFillsTheLineWhenConfirmed)
{
    struct Case {
        const char* how;
        std::function<void()> confirm;
    };
    const Case cases[] = {
        {"typed again",
         [this] {
             QTest::keyClicks(grid, "D"); // the first key opens the editor
             QTest::keyClicks(editor(), "4");
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
        {"F2 and Enter",
         [this] {
             QTest::keyClick(grid, Qt::Key_F2);
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
    };
    ASSERT_TRUE(ShownActive(w.get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTest::mouseClick(w->findChild<QPushButton*>("Command1_2"), Qt::LeftButton); // a new document
        grid->setFocus();
        // The description finder lists every item in stock; Enter takes the first, ΑΤΖΕΝΤΑ (D4).
        QTimer::singleShot(0, [] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
            QWidget* finder = QApplication::activeModalWidget();
            ASSERT_TRUE(finder);
            QTest::qWait(300); // the search runs once the typing pauses
            finder->activateWindow();
            (void)QTest::qWaitForWindowActive(finder);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (finder->isVisible()) {
                ADD_FAILURE() << "the finder took nothing";
                finder->hide();
            }
        });
        QTest::keyClick(grid, Qt::Key_F3);
        QApplication::processEvents();
        ASSERT_EQ(cell(1, 1), "D4");
        ASSERT_EQ(cell(1, 0), "");              // no lookup after F3
        QApplication::setActiveWindow(w.get()); // back from the finder, as a window manager does
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // A finder opening here would mean the code was not found: it is closed and the case fails.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a finder opened";
                modal->hide();
            }
        });
        watchdog.start(500);
        c.confirm();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(cell(1, 0), "1");
        EXPECT_EQ(cell(1, 2), "ΑΤΖΕΝΤΑ");
        EXPECT_EQ(cell(1, 17), "250,01");
        EXPECT_EQ(text("Text1_14"), "250,01");
        EXPECT_EQ(grid->currentRow(), 2);
    }
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// A barcode scanner types its digits and Enter into whatever has the focus.
void scan(const QString& code)
{
    for (const QChar c : code) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.toLatin1());
    }
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
}

// After the load, and after every issue (stored or not) and clear, a scan lands in the grid's
// current cell, never in a box of the head.
TEST_F(Window, AScanLandsInTheGridAfterTheLoadAndAfterEveryIssueAndClear)
{
    ASSERT_TRUE(ShownActive(w.get()));
    struct Step {
        const char* after;
        std::function<void()> act;
        int row; // where the scan lands
    };
    const Step steps[] = {
        {"load", [] {}, 1},
        {"issue",
         [this] {
             answer.goOn = true;
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
         },
         1},
        {"cancelled payment",
         [this] {
             answer.goOn = false;
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
         },
         2},
        {"clear", [this] { QTest::mouseClick(w->findChild<QPushButton*>("Command1_2"), Qt::LeftButton); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.after);
        step.act();
        QApplication::processEvents();
        scan("5201");
        EXPECT_EQ(cell(step.row, 1), "A1");
        EXPECT_EQ(cell(step.row, 2), "ΤΕΤΡΑΔΙΟ");
        EXPECT_EQ(grid->currentRow(), step.row + 1);
        EXPECT_EQ(grid->currentColumn(), 1);
        EXPECT_EQ(text("Text1_0"), "Α");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(db->scalar("SELECT Shra FROM Timologio")->toText(), "Α");
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

// A scanner's keys typed right as an action ends wait in the queue while the window is switched
// off or a modal window closes; once the window takes input again they all reach the grid as the
// cashier's next lines, and no box of the head takes any of them.
TEST_F(Window, KeysTypedAsAnActionEndsReachTheGridNeverTheHead)
{
    ASSERT_TRUE(ShownActive(w.get()));
    auto* issueButton = w->findChild<QPushButton*>("Command1_4");
    struct Line {
        std::string code, description;
    };
    struct Case {
        const char* action;
        QStringList typed;
        std::vector<Line> lines; // from the grid's row `firstRow`
        int firstRow;
        int stored; // receipts stored by the action
        std::function<void(PendingKeys&)> act;
    };
    const Line a1{"A1", "ΤΕΤΡΑΔΙΟ"}, b2{"B2", "ΣΤΥΛΟ"}, c3{"C3", "ΤΣΑΝΤΑ"}, e5{"E5", "ΒΙΒΛΙΟ"};
    const auto issueWithF10 = [this](PendingKeys& keys) {
        answer.goOn = true;
        keys.whenSwitchedOn();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    };
    const auto modalFrom = [this](const char* button) {
        return [this, button](PendingKeys& keys) {
            keys.whenTheModalWindowCloses();
            QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"issue, two scans", {"5201", "5202"}, {a1, b2}, 1, 1, issueWithF10},
        {"issue, a scan and a code", {"5203", "E5"}, {c3, e5}, 1, 1, issueWithF10},
        {"issue, four scans", {"5201", "5202", "5203", "5201"}, {a1, b2, c3, a1}, 1, 1, issueWithF10},
        {"payment cancelled after a click on the issue button",
         {"5202", "5203"},
         {b2, c3},
         2,
         0,
         [this, issueButton](PendingKeys& keys) {
             answer.goOn = false;
             onPrompt = [&keys] { keys.queue(); };
             QTest::mouseClick(issueButton, Qt::LeftButton);
         }},
        {"the drawer", {"5202", "5203"}, {b2, c3}, 2, 0, modalFrom("Command1_0")},
        {"a search left without a choice", {"5202", "5203"}, {b2, c3}, 1, 0, modalFrom("Command1_1")},
    };
    // A code the keys garble is not found and would open a finder, which waits for the cashier.
    w->session().finder = [](sales::FinderKind, int row) { ADD_FAILURE() << "a finder opened for line " << row; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        clearAction();
        const int64_t storedBefore = count("SELECT COUNT(*) FROM Timologio");
        scan("5201"); // the line of the document the action is about
        PendingKeys keys(w.get(), c.typed);
        std::vector<std::string> head;
        keys.beforeTheKeys = [&] { head = headTexts(); };
        c.act(keys);
        QTest::qWait(50);
        QApplication::processEvents();
        onPrompt = {};
        ASSERT_TRUE(keys.delivered());
        EXPECT_EQ(headTexts(), head);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cell(c.firstRow + int(i), 1).toStdString(), c.lines[i].code);
            EXPECT_EQ(cell(c.firstRow + int(i), 2).toStdString(), c.lines[i].description);
        }
        EXPECT_EQ(cell(c.firstRow + int(c.lines.size()), 1), "");
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == grid || grid->isAncestorOf(focus)))
            << (focus ? focus->objectName().toStdString() : "no focus");
        EXPECT_EQ(grid->currentRow(), c.firstRow + int(c.lines.size()));
        EXPECT_EQ(grid->currentColumn(), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio") - storedBefore, c.stored);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        messages.shown.clear();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio WHERE Shra <> 'Α'"), 0);
}

// A code left in an open cell by a click into a box of the head is looked up, and the box keeps
// the focus the cashier gave it.
TEST_F(Window, ACellLeftForABoxOfTheHeadLeavesTheFocusInTheBox)
{
    ASSERT_TRUE(ShownActive(w.get()));
    QTest::keyClicks(grid, "5"); // the first key opens the editor
    QTest::keyClicks(QApplication::focusWidget(), "201");
    auto* receiptName = w->findChild<QLineEdit*>("Text1_15");
    QTest::mouseClick(receiptName, Qt::LeftButton);
    receiptName->setFocus(Qt::MouseFocusReason);
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_EQ(cell(1, 1), "A1");
    EXPECT_EQ(QApplication::focusWidget(), receiptName);
    QTest::keyClicks(receiptName, "ABC");
    EXPECT_EQ(receiptName->text(), "ABC");
}

// Enter in the head moves through the boxes in the order of their numbered captions; from the
// receipt name, the last of them, it goes to the grid, where the cashier scans next.
TEST_F(Window, EnterInTheHeadFollowsTheNumberedBoxesAndEndsInTheGrid)
{
    ASSERT_TRUE(ShownActive(w.get()));
    struct Step {
        const char* from;
        const char* to;
    };
    const Step steps[] = {
        {"Text1_0", "Text1_1"},   // series, number
        {"Text1_10", "Text1_11"}, // dispatch, destination
        {"Text1_12", "Check1_0"}, // purpose, the VAT-0 option
        {"Check1_0", "Text1_15"}, // the receipt name
        {"Text1_15", "Grid1_0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.from);
        auto* from = w->findChild<QWidget*>(step.from);
        from->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), from);
        QTest::keyClick(from, Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->objectName().toStdString(), step.to);
    }
    scan("5201");
    EXPECT_EQ(cell(1, 1), "A1");
    EXPECT_EQ(cell(1, 2), "ΤΕΤΡΑΔΙΟ");
    EXPECT_EQ(grid->currentRow(), 2);
}

// The cashier reads a line's VAT rate as it is: a rate with decimals is not rounded and 0 % is
// not left blank.
TEST_F(Window, TheVatColumnShowsTheRateAsItIs)
{
    // The text the grid paints in a cell: its item's text passed through the column's delegate.
    struct Painted : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    auto painted = [this](int r, int c) {
        const QModelIndex index = grid->model()->index(r, c);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
        QStyleOptionViewItem option;
        const auto init = &Painted::initStyleOption;
        if (delegate)
            (delegate->*init)(&option, index);
        return option.text.toStdString();
    };
    const std::pair<std::string, std::string> lines[] = {{"E5", "4,5"}, {ids.pressItem, "0"}, {"A1", "18"}};
    for (const auto& [code, rate] : lines) {
        const int r = w->session().firstEmptyRow();
        typeLine(code.c_str());
        EXPECT_EQ(painted(r, sales::col::Vat), rate) << code;
    }
    // The other number columns keep their formats.
    EXPECT_EQ(painted(3, sales::col::NetPrice), "10,000");
}

TEST_F(Window, VatZeroOptionIsSaved)
{
    auto* option = w->findChild<QCheckBox*>("Check1_0");
    option->click();
    EXPECT_EQ(settings::get("Zentara", "Timologhsh", "EktypvshFPA0SthTameiakh"), "1");
    EXPECT_TRUE(w->session().skipVatZeroLines);
    option->click();
    EXPECT_EQ(settings::get("Zentara", "Timologhsh", "EktypvshFPA0SthTameiakh"), "0");
}

TEST_F(Window, F12ClosesWithLinesOnTheGrid)
{
    typeLine("A1");
    w->show();
    QTest::keyClick(grid, Qt::Key_F12);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SalesTest, RegisterSettingsDecideStoringWithoutPrinting)
{
    struct Case {
        const char* noRegister;
        const char* central;
        const char* model;
        bool message;
    };
    const Case cases[] = {
        {"-1", "False", "1", false}, // no register: no probe
        {"0", "True", "1", false},   // central store: no probe
        {"0", "False", "0", true},   // no model set: told once
    };
    for (const auto& c : cases) {
        set("YparxeiTameiakh", c.noRegister);
        set("EinaiToKentriko", c.central);
        set("TyPosTameiakhsMhxanhs", c.model);
        messages.shown.clear();
        sales::SalesWindow w(context, messages);
        ASSERT_TRUE(w.load());
        auto* box = w.findChild<QCheckBox*>("SSCheck1_0");
        EXPECT_TRUE(box->isChecked()) << c.model;
        EXPECT_FALSE(box->isEnabled()) << c.model;
        EXPECT_EQ(messages.shown.size(), c.message ? 1u : 0u) << c.model;
        if (c.message) {
            EXPECT_EQ(messages.last().text, "Δεν έχετε ορίσει τη ταμειακή μηχανή");
        }
    }
}

// ---- Payment dialog ----------------------------------------------------------------------

class Payment : public SalesTest {
protected:
    sales::PaymentDialog dialog{"Να γίνει η εκτύπωση του παραστατικού;", "100,00", messages};
    QLineEdit* box(int i) { return dialog.findChild<QLineEdit*>(QString("Text1_%1").arg(i)); }
    void pay(const QString& t)
    {
        box(4)->setText(t);
        dialog.paidAmountLeft();
    }
};

TEST_F(Payment, ShowsTheEuroTotalAndTheChange)
{
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Να γίνει η εκτύπωση του παραστατικού;");
    EXPECT_EQ(box(3)->text(), "100,00");
    EXPECT_EQ(box(4)->text(), "0,00");
    EXPECT_EQ(box(5)->text(), "0,00");
    struct Case {
        const char* paid;
        const char* shownPaid;
        const char* change;
    };
    const Case cases[] = {
        {"120", "120,00", "20,00"},  {"100", "100,00", "0,00"},
        {"12,5", "12,50", "-87,50"}, // below the amount: a negative change, OK still allowed
        {"0", "0", "-87,50"},        // exactly "0" recomputes nothing
        {"", "0,00", "-100,00"},
    };
    for (const auto& c : cases) {
        pay(c.paid);
        EXPECT_EQ(box(4)->text(), c.shownPaid) << c.paid;
        EXPECT_EQ(box(5)->text(), c.change) << c.paid;
    }
    EXPECT_TRUE(messages.shown.empty());
    pay("12α");
    EXPECT_EQ(messages.last().text, "Δεν έχουν δωθεί σωστές τιμές");
    EXPECT_EQ(box(5)->text(), "-100,00");
}

// With the cursor in the paid box, a click on OK does what Enter on OK does, also when the
// window system hands over the click's release together with its press (a quick click, a tap
// on a touchpad): the release then waits in the queue while the press moves the focus.
TEST_F(Payment, AClickOnOkFromThePaidBoxConfirms)
{
    struct Case {
        const char* click;
        const char* typed;
        bool releaseQueued;
        const char* change;
    };
    const Case cases[] = {
        {"click", "120", false, "20,00"},
        {"quick click", "120", true, "20,00"},
        {"quick click on a wrong amount", "1.2.3", true, "0,00"}, // kept as typed, no message
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        messages.shown.clear();
        sales::PaymentDialog d("?", "100,00", messages);
        ASSERT_TRUE(ShownActive(&d));
        auto* paid = d.findChild<QLineEdit*>("Text1_4");
        auto* ok = d.findChild<QPushButton*>("Command1_0");
        ASSERT_EQ(QApplication::focusWidget(), paid);
        paid->selectAll();
        QTest::keyClicks(paid, c.typed);
        const QPoint centre = ok->rect().center();
        if (c.releaseQueued) {
            auto* release =
                new QMouseEvent(QEvent::MouseButtonRelease, QPointF(centre), QPointF(ok->mapToGlobal(centre)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::postEvent(ok, release);
            QTest::mousePress(ok, Qt::LeftButton, {}, centre);
            QApplication::processEvents();
        } else {
            QTest::mouseClick(ok, Qt::LeftButton, {}, centre);
        }
        EXPECT_FALSE(ok->isDown());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.answer().goOn);
        EXPECT_EQ(d.findChild<QLineEdit*>("Text1_5")->text(), c.change);
        EXPECT_TRUE(messages.shown.empty());
        if (d.isVisible()) { // Escape still closes it
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(d.isVisible());
            d.hide();
        }
    }
}

TEST_F(Payment, AnyOtherKeyTypesTheDecimalComma)
{
    box(4)->clear();
    box(4)->setFocus();
    QTest::keyClicks(box(4), "12.5");
    EXPECT_EQ(box(4)->text(), "12,5");
}

// The dialog answers its caller: go on or stop, cash or card, and what was handed over. Every
// prompt starts on cash.
TEST_F(Payment, AnswersWhatTheOperatorChose)
{
    using Dialog = sales::PaymentDialog;
    const auto radio = [](Dialog& d, const char* name) { return d.findChild<QRadioButton*>(name); };
    const auto ok = [](Dialog& d) { d.findChild<QPushButton*>("Command1_0")->click(); };
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        sales::PaymentAnswer expected;
    };
    const Case cases[] = {
        {"card, then Escape",
         [&](Dialog& d) {
             radio(d, "Option1_2")->click();
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         {false, 2, 0}},
        {"OK at once", ok, {true, 0, 0}},
        {"F12", [](Dialog& d) { QTest::keyClick(&d, Qt::Key_F12); }, {false, 0, 0}},
        {"card, then cash, OK",
         [&](Dialog& d) {
             radio(d, "Option1_2")->click();
             radio(d, "Option1_0")->click();
             ok(d);
         },
         {true, 0, 0}},
        {"120 handed over by card, OK",
         [&](Dialog& d) {
             d.findChild<QLineEdit*>("Text1_4")->selectAll();
             QTest::keyClicks(d.findChild<QLineEdit*>("Text1_4"), "120");
             radio(d, "Option1_2")->click();
             ok(d);
         },
         {true, 2, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("?", "100,00", messages);
        ASSERT_TRUE(ShownActive(&d));
        EXPECT_TRUE(radio(d, "Option1_0")->isChecked());
        c.act(d);
        EXPECT_FALSE(d.isVisible());
        const sales::PaymentAnswer a = d.answer();
        EXPECT_EQ(a.goOn, c.expected.goOn);
        EXPECT_EQ(a.mode, c.expected.mode);
        EXPECT_DOUBLE_EQ(a.handedOver, c.expected.handedOver);
    }

    // The prompt the sales window shows returns the same answer once it closes.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->findChild<QLineEdit*>("Text1_4")->selectAll();
        QTest::keyClicks(d->findChild<QLineEdit*>("Text1_4"), "50");
        d->findChild<QRadioButton*>("Option1_2")->click();
        d->findChild<QPushButton*>("Command1_0")->click();
    });
    const sales::PaymentAnswer a = sales::RunPaymentPrompt("20,00", messages);
    EXPECT_TRUE(a.goOn);
    EXPECT_EQ(a.mode, 2);
    EXPECT_DOUBLE_EQ(a.handedOver, 50);
}

// The keys that go to the payment prompt once it holds the keyboard, in one batch, as when the
// cashier typed them while the program was busy.
class KeysForThePrompt : public QObject {
public:
    explicit KeysForThePrompt(std::vector<HandedKey> keys) : keys_(std::move(keys))
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow())
                return;
            poll_.stop();
            prompt_ = modal;
            handed_ = true;
            HandOverKeys(modal, keys_);
        });
        poll_.start();
        // Keys that leave the prompt open: it is closed after a while, so that the test goes on.
        guard_.setSingleShot(true);
        connect(&guard_, &QTimer::timeout, this, [this] {
            if (prompt_)
                static_cast<QDialog*>(prompt_.data())->reject();
        });
        guard_.start(2000);
    }
    // The keys went to the prompt and closed it themselves.
    bool confirmed() const { return handed_ && guard_.isActive(); }

private:
    std::vector<HandedKey> keys_;
    QTimer poll_, guard_;
    QPointer<QWidget> prompt_;
    bool handed_ = false;
};

const std::vector<HandedKey> kCardAndEnter{{Qt::Key_2, Qt::AltModifier, "2"}, {Qt::Key_Return, Qt::NoModifier, "\r"}};

// A payment chosen by its key is the answer whatever the pace of the keys after it: Alt+2 leaves
// the paid box for OK (euro mode), and the Enter typed right after it confirms a card payment.
TEST_F(Payment, ACardChosenByItsKeyIsTheAnswerHoweverSoonTheEnterFollows)
{
    KeysForThePrompt keys(kCardAndEnter);
    const sales::PaymentAnswer a = sales::RunPaymentPrompt("20,00", messages);
    EXPECT_TRUE(keys.confirmed()) << "the keys did not confirm the payment";
    EXPECT_TRUE(a.goOn);
    EXPECT_EQ(int(a.mode), 2);
}

// Through the sales window's own prompt, the document is stored as paid by card.
TEST_F(Window, ACardChosenByItsKeyHoweverSoonTheEnterFollowsIsStored)
{
    w->paymentPrompt = [this](const std::string& total) { return sales::RunPaymentPrompt(total, messages, w.get()); };
    typeLine("5201");
    KeysForThePrompt keys(kCardAndEnter);
    QTest::keyClick(grid, Qt::Key_F10);
    EXPECT_TRUE(keys.confirmed()) << "the keys did not confirm the payment";
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio WHERE Ejoflhsh = 2"), 1);
}

} // namespace
} // namespace kiostra::test
