// The receipt window driven by its controls, with its real finders.
#include "press/NoteGrid.h"
#include "press/PressFinders.h"
#include "press/ReceiptWindow.h"
#include "tests/press/PressFixture.h"
#include "tests/support/HandedKeys.h"
#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

using namespace press;
using namespace press::receipt;

class ReceiptWindowTest : public PressTest {
protected:
    std::unique_ptr<ReceiptWindow> open()
    {
        auto w = std::make_unique<ReceiptWindow>(context_, messages_);
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // Starts note 55 of ΑΡΓΟΣ on the date box's day.
    void start(ReceiptWindow& w)
    {
        w.publisherList()->setCurrentIndex(0);
        w.text(box::Number)->setText("55");
        w.runButton(cmd::Start);
        ASSERT_TRUE(w.command(cmd::Insert)->isEnabled()) << (messages_.shown.empty() ? "" : messages_.last().text);
    }
    // Types into a box and leaves it for another.
    void typeAndLeave(ReceiptWindow& w, int index, const QString& text, int next)
    {
        w.text(index)->setFocus();
        w.text(index)->selectAll();
        QTest::keyClicks(w.text(index), text);
        w.text(next)->setFocus();
    }
    // A line of the daily's issue on note 1: its item, 520123456048411, is in stock.
    void addTheDailysIssue()
    {
        LineBoxes b;
        b.title = "ΚΑΘΗΜΕΡΙΝΗ";
        b.issueCode = "1234-05032005-1";
        b.issueDescription = "Α";
        b.price = "1";
        b.quantity = "3";
        b.minimum = "0";
        b.df = "0";
        ASSERT_TRUE(AddReceiptLine(db(), OpenNote{1, "1", QDate(2026, 12, 14)}, b, messages_));
    }
    QString cell(ReceiptWindow& w, int row, int column)
    {
        auto* item = w.grid()->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(ReceiptWindowTest, LoadStartsWithNoNoteOpen)
{
    auto w = open();
    EXPECT_TRUE(w->canShow());
    EXPECT_EQ(w->publisherList()->count(), 2);
    EXPECT_EQ(w->publisherList()->currentIndex(), -1);
    EXPECT_EQ(w->text(box::Date)->text(), "14/12/2026");
    EXPECT_EQ(w->text(box::Commission)->text(), "");
    for (int i : {box::Pieces, box::Df, box::DfTotal})
        EXPECT_EQ(w->text(i)->text(), "0") << i;
    EXPECT_FALSE(w->command(cmd::Insert)->isEnabled());
    EXPECT_FALSE(w->grid()->isEnabled());
    EXPECT_EQ(w->grid()->rowCount(), 6);
    // F10 with no note open inserts nothing, even after the clear button opened the boxes.
    w->runButton(cmd::Clear);
    QTest::keyClick(w->text(box::Title), Qt::Key_F10);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos"), 0);
}

TEST_F(ReceiptWindowTest, RefusesToShowWithoutPressDepartmentAndStartsNothingWithoutPublishers)
{
    settings::save("Zentara", "Stoixeia", "kathgoria", "");
    {
        ReceiptWindow w(context_, messages_);
        EXPECT_FALSE(w.canShow());
        EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει σε πίο τμήμα της ταμειακής μηχανής ανηκούν τα περιοδικά");
        EXPECT_EQ(messages_.last().title, "Σοβαρή παράληψη");
    }
    settings::save("Zentara", "Stoixeia", "kathgoria", "7");
    db().execute("UPDATE Ekdotes SET einaiDiagrameno = 3");
    ReceiptWindow w(context_, messages_);
    EXPECT_TRUE(w.canShow());
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει εκδότες");
    EXPECT_FALSE(w.command(cmd::Start)->isEnabled());
}

// Keys typed as the window system hands them to the window; "," stands for the numeric
// keypad's decimal key, which X sends as a full stop of the keypad.
void typeOnTheKeyboard(QWidget* window, const QString& typed)
{
    for (QChar c : typed) {
        if (c == u',')
            QTest::keyClick(window->windowHandle(), Qt::Key_Period, Qt::KeypadModifier);
        else
            QTest::keyClick(window->windowHandle(), char(c.toLatin1()));
    }
}

// The price box takes digits and the comma: the keypad's decimal key types the comma; a full
// stop of the main keyboard is refused as before.
TEST_F(ReceiptWindowTest, TheKeypadDecimalKeyTypesTheCommaInThePriceBox)
{
    const std::pair<const char*, const char*> cases[] = {{"4,5", "4,50"}, {"12,75", "12,75"}, {"4.5", "45,00"}};
    auto w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    start(*w);
    typeAndLeave(*w, box::IssueCode, "1234-05032005-1", box::IssueDescription);
    ASSERT_EQ(w->text(box::Price)->text(), "1,50");
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        QLineEdit* price = w->text(box::Price);
        price->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return price->hasFocus(); }));
        QApplication::processEvents(); // the box selects its text when entered
        price->selectAll();
        typeOnTheKeyboard(w.get(), QString::fromUtf8(typed));
        w->text(box::IssueDescription)->setFocus();
        EXPECT_EQ(price->text().toStdString(), shown);
    }
}

TEST_F(ReceiptWindowTest, LineKeyedThroughTheBoxesIsStoredAndShown)
{
    auto w = open();
    start(*w);
    typeAndLeave(*w, box::IssueCode, "1234-05032005-1", box::IssueDescription);
    EXPECT_EQ(w->text(box::ItemCode)->text(), "520123456048411");
    EXPECT_EQ(w->text(box::Title)->text(), "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_EQ(w->text(box::Price)->text(), "1,50");
    EXPECT_EQ(w->text(box::Minimum)->text(), "3");
    EXPECT_EQ(w->text(box::Commission)->text(), "12,5");
    EXPECT_TRUE(w->minimumTick()->isChecked());
    typeAndLeave(*w, box::IssueDescription, "fyllo", box::Df);
    EXPECT_EQ(w->text(box::IssueDescription)->text(), "FYLLO");
    typeAndLeave(*w, box::Df, "-1", box::Quantity);
    QTest::keyClicks(w->text(box::Quantity), "10");
    QTest::keyClick(w->text(box::Quantity), Qt::Key_F10);

    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '520123456048411'"), 1);
    EXPECT_EQ(cell(*w, 0, col::Number), "1");
    EXPECT_EQ(cell(*w, 0, col::ItemCode), "520123456048411");
    EXPECT_EQ(cell(*w, 0, col::Quantity), "10");
    EXPECT_EQ(cell(*w, 0, col::Df), "-1");
    EXPECT_EQ(w->nextFreeRow(), 2);
    EXPECT_EQ(w->text(box::Pieces)->text(), "10");
    EXPECT_EQ(w->text(box::DfTotal)->text(), "-1");
    // The boxes are ready for the next line.
    EXPECT_EQ(w->text(box::IssueCode)->text(), "");
    EXPECT_EQ(w->text(box::Quantity)->text(), "0");
    EXPECT_EQ(w->text(box::Commission)->text(), "10");

    // F10 inside the issue-code box, never left: the code typed there is the one stored.
    w->text(box::Title)->setFocus(); // leaving the quantity box puts the focus on the insert button
    typeAndLeave(*w, box::IssueCode, "1234-06032005-1", box::IssueDescription);
    w->text(box::IssueDescription)->setText("ΦΥΛΛΟ");
    w->text(box::Quantity)->setText("4");
    w->text(box::IssueCode)->setFocus();
    w->text(box::IssueCode)->setText("1234-07032005-1");
    QTest::keyClick(w->text(box::IssueCode), Qt::Key_F10);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos_ekdoshs = '1234-07032005-1'"
                    " AND Kvdikos = '520123456048431'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '520123456048411'"), 1);

    // A second start of the same note shows its lines; nothing new is stored.
    w->runButton(cmd::Start);
    EXPECT_EQ(w->grid()->rowCount(), 3);
    EXPECT_EQ(cell(*w, 1, col::Number), "2");
    EXPECT_EQ(w->nextFreeRow(), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Parastatiko_paralabhs"), 1);
}

TEST_F(ReceiptWindowTest, WrongIssueCodeTellsWhyAndLeavesNoItemCode)
{
    auto w = open();
    start(*w);
    w->text(box::ItemCode)->setText("520123456048411");
    typeAndLeave(*w, box::IssueCode, "9999-05032005-1", box::IssueDescription);
    EXPECT_EQ(w->text(box::ItemCode)->text(), "");
    EXPECT_EQ(messages_.last().text, "Το έντυπο δεν βρέθηκε στη λίστα ");
    EXPECT_EQ(messages_.last().title, "Αγνωστο έντυπο");
}

TEST_F(ReceiptWindowTest, TitleFinderWritesTitleAndCodeIntoTheWindow)
{
    auto w = open();
    start(*w);
    w->text(box::Title)->setFocus();
    w->text(box::Title)->setText("ΚΑ");
    QTimer::singleShot(0, [&] {
        TitleFinderWindow* f = w->titleFinder();
        ASSERT_TRUE(f->isVisible());
        EXPECT_EQ(f->searchBox()->text(), "ΚΑ");
        ASSERT_EQ(f->rowCount(), 1);
        EXPECT_EQ(f->rowText(0), "1234  ΚΑΘΗΜΕΡΙΝΗ");
        f->list()->setFocus();
        QTest::keyClick(f->list(), Qt::Key_Return);
    });
    QTest::keyClick(w->text(box::Title), Qt::Key_Return);
    EXPECT_EQ(w->text(box::Title)->text(), "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_EQ(w->text(box::IssueCode)->text(), "1234-");
    EXPECT_FALSE(w->titleFinder()->isVisible());

    // Esc leaves the title box empty and empties the code boxes.
    w->text(box::Title)->setFocus();
    QTimer::singleShot(0, [&] {
        TitleFinderWindow* f = w->titleFinder();
        EXPECT_EQ(f->rowCount(), 1);
        QTest::keyClick(f->searchBox(), Qt::Key_Escape);
    });
    QTest::keyClick(w->text(box::Title), Qt::Key_F4);
    EXPECT_EQ(w->text(box::Title)->text(), "");
    EXPECT_EQ(w->text(box::IssueCode)->text(), "");
}

// A scanner's code typed into the title finder, into its search box or onto its list, chooses
// nothing: the finder stays as it was, for the user's choice, and the scan is heard.
TEST_F(ReceiptWindowTest, AScanIntoTheTitleFinderChoosesNothing)
{
    auto w = open();
    start(*w);
    for (const bool ontoTheList : {false, true}) {
        SCOPED_TRACE(ontoTheList ? "onto the list" : "into the search box");
        w->text(box::Title)->setFocus();
        w->text(box::Title)->setText("ΚΑ");
        w->text(box::IssueCode)->clear();
        const int beeps = BeepsSoFar();
        QString searchAfter;
        int rowsAfter = -1;
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            TitleFinderWindow* f = w->titleFinder();
            QWidget* into = ontoTheList ? static_cast<QWidget*>(f->list()) : f->searchBox();
            into->setFocus();
            // As the window system hands over a scanner's keys, read in one go.
            for (const char c : std::string("5201234\r")) {
                const int key = c == '\r' ? int(Qt::Key_Return) : QTest::asciiToKey(c);
                qt_handleKeyEvent(f->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
                qt_handleKeyEvent(f->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c)));
            }
            QTest::qWait(200);
            stayed = f->isVisible();
            searchAfter = f->searchBox()->text();
            rowsAfter = f->rowCount();
            f->hide();
        });
        QTest::keyClick(w->text(box::Title), Qt::Key_Return);
        EXPECT_TRUE(stayed) << "the scan's Enter chose a line";
        EXPECT_EQ(searchAfter, "ΚΑ");
        EXPECT_EQ(rowsAfter, 1);
        EXPECT_EQ(BeepsSoFar(), beeps + 1);
        EXPECT_EQ(w->text(box::IssueCode)->text(), "");
    }
}

TEST_F(ReceiptWindowTest, ReceiptItemFinderWritesTheItemCode)
{
    auto w = open();
    start(*w);
    addTheDailysIssue();
    w->text(box::IssueCode)->setText("?");
    QTimer::singleShot(0, [&] {
        ReceiptItemFinderWindow* f = w->itemFinder();
        ASSERT_TRUE(f && f->isVisible());
        ASSERT_EQ(f->rowCount(), 1);
        EXPECT_EQ(f->rowText(0), "520123456048411 ΚΑΘΗΜΕΡΙΝΗ");
        QTest::keyClicks(f->codeBox(), "9");
        EXPECT_EQ(f->rowCount(), 0);
        f->codeBox()->clear();
        QTest::keyClick(f->list(), Qt::Key_Return);
    });
    w->openReceiptItemFinder(box::IssueCode);
    EXPECT_EQ(w->text(box::ItemCode)->text(), "520123456048411");
}

// A scanner's keys into a finder of the window: one key at a time, at the scanner's pace.
void typeAtPace(QWidget* finder, const std::string& keys, int paceMs)
{
    for (const char c : keys) {
        const int key = c == '\r' ? int(Qt::Key_Return) : QTest::asciiToKey(c);
        qt_handleKeyEvent(finder->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
        qt_handleKeyEvent(finder->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c)));
        QTest::qWait(paceMs);
    }
}

// A code typed onto the title finder's list or the item finder's and then Enter, at a scanner's
// pace or a wedge scanner's, chooses nothing and is heard once; so does a scan into the item
// finder's code box (whose search gives the list the keyboard), taken back out of the box. Typed
// without its Enter, the user's Enter a second later chooses the line shown.
TEST_F(ReceiptWindowTest, ACodeEndedByEnterOnAFindersListOrScannedIntoItsBoxChoosesNothing)
{
    auto w = open();
    start(*w);
    addTheDailysIssue();
    enum class Into { TitleList, ItemList, ItemCodeBox };
    struct Case {
        const char* name;
        Into into;
        std::string keys;
        std::vector<int> pacesMs;
    };
    const Case cases[] = {
        {"onto the title finder's list", Into::TitleList, "9003\r", {5, 40, 60, 80}},
        {"onto the item finder's list", Into::ItemList, "520123456048411\r", {5, 40, 60, 80}},
        {"into the item finder's code box, an item's code", Into::ItemCodeBox, "520123456048411\r", {5}},
        {"into the item finder's code box, a code of none", Into::ItemCodeBox, "5209999\r", {5}},
    };
    // Runs `typing` in the finder `into` names, opened as the user opens it; true when it stayed.
    const auto inFinder = [&](Into into, const std::function<void(ListFinderDialog*)>& typing) {
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            ListFinderDialog* f = into == Into::TitleList ? static_cast<ListFinderDialog*>(w->titleFinder())
                                                          : static_cast<ListFinderDialog*>(w->itemFinder());
            if (into != Into::TitleList)
                w->itemFinder()->codeBox()->clear(); // the search of the finder's last showing
            if (into == Into::ItemCodeBox)
                w->itemFinder()->codeBox()->setFocus();
            else
                f->list()->setFocus();
            typing(f);
            stayed = f->isVisible();
            f->hide();
        });
        if (into == Into::TitleList) {
            w->text(box::Title)->setFocus();
            w->text(box::Title)->setText("ΚΑ");
            QTest::keyClick(w->text(box::Title), Qt::Key_Return);
        } else {
            w->text(box::IssueCode)->setText("?");
            w->openReceiptItemFinder(box::IssueCode);
        }
        return stayed;
    };
    for (const Case& c : cases)
        for (const int paceMs : c.pacesMs) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(paceMs) + " ms a key");
            w->text(box::IssueCode)->clear();
            w->text(box::ItemCode)->clear();
            const int beeps = BeepsSoFar();
            EXPECT_TRUE(inFinder(c.into, [&](ListFinderDialog* f) {
                typeAtPace(f, c.keys, paceMs);
                QTest::qWait(1000);
                if (c.into == Into::ItemCodeBox) {
                    EXPECT_EQ(w->itemFinder()->codeBox()->text(), "") << "the scan was left in the box";
                }
            })) << "the code chose a line";
            EXPECT_EQ(BeepsSoFar(), beeps + 1);
            EXPECT_EQ(w->text(box::IssueCode)->text(), c.into == Into::TitleList ? "" : "?");
            EXPECT_EQ(w->text(box::ItemCode)->text(), "");
        }
    for (const Into into : {Into::TitleList, Into::ItemList}) {
        SCOPED_TRACE(into == Into::TitleList ? "the title finder, Enter a second later"
                                             : "the item finder, Enter a second later");
        w->text(box::IssueCode)->clear();
        EXPECT_FALSE(inFinder(into, [&](ListFinderDialog* f) {
            typeAtPace(f, "9003", 40);
            QTest::qWait(1000);
            typeAtPace(f, "\r", 0);
        }));
        if (into == Into::TitleList) {
            EXPECT_EQ(w->text(box::IssueCode)->text(), "1234-");
        }
    }
    EXPECT_EQ(w->text(box::ItemCode)->text(), "520123456048411");
}

// The receipt's press items 9001 ΑΘΛΗΤΙΚΗ, 9002 ΑΥΤΟΚΙΝΗΤΟ and 9003 ΓΥΝΑΙΚΑ, in stock, listed by
// their description in that order.
class ReceiptFinderKeys : public ReceiptWindowTest {
protected:
    void SetUp() override
    {
        ReceiptWindowTest::SetUp();
        db().execute(
            "INSERT INTO Eidos (AA, Kvdikos, Kvdikos_ekdoshs, Perigrafh, Perigrafh_teyxoys, EinaiTyposOrZentara,"
            " einaiDiagrameno) VALUES (901, '9001', '9001-01122026-1', 'ΑΘΛΗΤΙΚΗ', 'Α', -1, 0),"
            " (902, '9002', '9002-01122026-1', 'ΑΥΤΟΚΙΝΗΤΟ', 'Α', -1, 0),"
            " (903, '9003', '9003-01122026-1', 'ΓΥΝΑΙΚΑ', 'Α', -1, 0)");
        db().execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES"
                     " (901, 901, '9001', 5), (902, 902, '9002', 5), (903, 903, '9003', 5)");
        w = open();
        start(*w);
    }
    void TearDown() override
    {
        w.reset();
        ReceiptWindowTest::TearDown();
    }
    enum class Finder { Title, Item };
    // Opens the finder as the user does (Enter in the empty title box, "?" in the issue-code box),
    // runs `act` in it once it is active and hides it when `act` left it up; true when it stayed up.
    bool inFinder(Finder which, const std::function<void(ListFinderDialog*)>& act)
    {
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            ListFinderDialog* f = which == Finder::Title ? static_cast<ListFinderDialog*>(w->titleFinder())
                                                         : static_cast<ListFinderDialog*>(w->itemFinder());
            f->activateWindow();
            if (!QTest::qWaitForWindowActive(f))
                ADD_FAILURE() << "the finder did not become active";
            act(f);
            stayed = f->isVisible();
            f->hide();
        });
        w->text(box::IssueCode)->clear();
        w->text(box::ItemCode)->clear();
        if (which == Finder::Title) {
            w->text(box::Title)->setFocus();
            w->text(box::Title)->clear();
            QTest::keyClick(w->text(box::Title), Qt::Key_Return);
        } else {
            w->text(box::IssueCode)->setFocus();
            w->text(box::IssueCode)->setText("?");
            w->openReceiptItemFinder(box::IssueCode);
        }
        QApplication::setActiveWindow(w.get());
        return stayed;
    }
    // A click on the list's first row: the keys go to the list.
    static void clickFirstRow(ListFinderDialog* f)
    {
        QListView* list = f->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        ASSERT_EQ(f->focusWidget(), list);
        ASSERT_EQ(list->currentIndex().row(), 0);
    }

    std::unique_ptr<ReceiptWindow> w;
};

// A person's code typed into the item finder's code box and Enter choose the item the list shows
// for it, at a hand's pace, faster than a scanner with the Enter after a pause, with the keys
// rolled over, or with a digit taken back. A scan there (every key, its Enter too, at a scanner's
// pace) is taken back out of the box, chooses nothing, is heard once and told at the box.
TEST_F(ReceiptFinderKeys, APersonsCodeAndEnterInTheItemFindersCodeBoxChooseTheItemShown)
{
    const struct Case {
        const char* name;
        QString typed; // "\b" for Backspace
        std::vector<int> gapsMs;
        bool chosen;
    } cases[] = {
        {"45 ms a key", "9003\r", {45, 45, 45, 45}, true},
        {"150 ms a key", "9003\r", {150, 150, 150, 150}, true},
        {"250 ms a key", "9003\r", {250, 250, 250, 250}, true},
        {"35 ms a key, Enter 150 ms after", "9003\r", {35, 35, 35, 150}, true},
        {"keys rolled over, Enter 150 ms after", "9003\r", {15, 35, 15, 150}, true},
        {"a digit typed wrong and taken back", "9002\b3\r", {150, 150, 150, 250, 150, 150}, true},
        {"a scan, 5 ms a key", "9003\r", {5, 5, 5, 5}, false},
        {"a scan, 35 ms a key", "9003\r", {35, 35, 35, 35}, false},
        {"keys rolled over, the Enter too", "9003\r", {15, 35, 15, 35}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int beeps = -1;
        QString left;
        bool told = false;
        const bool stayed = inFinder(Finder::Item, [&](ListFinderDialog* f) {
            QLineEdit* code = w->itemFinder()->codeBox();
            code->clear(); // the search of the finder's last showing
            QTest::mouseClick(code, Qt::LeftButton);
            ASSERT_EQ(f->focusWidget(), code);
            QToolTip::hideText();
            QTest::qWait(300);
            const int before = BeepsSoFar();
            HandOverAtPace(f, TypedKeys(c.typed), c.gapsMs);
            QTest::qWait(300);
            beeps = BeepsSoFar() - before;
            left = code->text();
            told = QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(kTypedAsScanNotKept);
        });
        EXPECT_EQ(stayed, !c.chosen);
        EXPECT_EQ(w->text(box::ItemCode)->text(), c.chosen ? "9003" : "");
        EXPECT_EQ(beeps, c.chosen ? 0 : 1);
        if (!c.chosen) {
            EXPECT_EQ(left, "") << "a part of the scan was left in the box";
            EXPECT_TRUE(told) << "the scan was taken out without a word";
        }
    }
}

// What a person types on the title finder's list or the item finder's moves it to the first row
// below that begins so, the blanks before a code skipped, as a list's type-to-jump does: Enter
// within the pause after it chooses nothing and is heard at once, Enter after it chooses the row
// jumped to. A scan with its Enter onto the list chooses nothing and is heard.
TEST_F(ReceiptFinderKeys, TypingOnAFindersListJumpsToItsRowWhichEnterAfterThePauseChooses)
{
    const struct Case {
        const char* name;
        Finder finder;
        QString typed;
        int paceMs;       // between the characters
        int enterAfterMs; // after the last of them
        const char* title;
        const char* code; // the item code, or the issue code, written into the window
    } cases[] = {
        {"a code on the title list, Enter 1 s later", Finder::Title, "1234", 150, 1000, "ΚΑΘΗΜΕΡΙΝΗ", "1234-"},
        {"a code on the title list, Enter 0,3 s later", Finder::Title, "1234", 150, 300, "", ""},
        {"a letter on the title list, Enter 1 s later", Finder::Title, "τ", 150, 1000, "ΤΑ ΝΕΑ", "ΤΑ12-"},
        {"a letter on the title list, Enter 0,3 s later", Finder::Title, "Τ", 150, 300, "", ""},
        {"a scan onto the title list", Finder::Title, "1234", 5, 5, "", ""},
        {"a code on the item list, Enter 1 s later", Finder::Item, "9003", 150, 1000, "", "9003"},
        {"a code on the item list, Enter 0,3 s later", Finder::Item, "9003", 150, 300, "", ""},
        {"a scan onto the item list at 5 ms a key", Finder::Item, "9003", 5, 5, "", ""},
        {"a scan onto the item list at 80 ms a key", Finder::Item, "9003", 80, 80, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool chooses = QString(c.code) != "";
        int beeps = -1;
        QString shown;
        const bool stayed = inFinder(c.finder, [&](ListFinderDialog* f) {
            clickFirstRow(f);
            QTest::qWait(300);
            const int before = BeepsSoFar();
            TypeThenEnter(f, c.typed, c.paceMs, c.enterAfterMs);
            QTest::qWait(100);
            beeps = BeepsSoFar() - before;
            if (f->isVisible())
                shown = f->list()->currentIndex().data().toString().trimmed();
        });
        EXPECT_EQ(stayed, !chooses);
        EXPECT_EQ(beeps, chooses ? 0 : 1);
        if (c.finder == Finder::Title) {
            EXPECT_EQ(w->text(box::Title)->text(), c.title);
            EXPECT_EQ(w->text(box::IssueCode)->text(), c.code);
        } else {
            EXPECT_EQ(w->text(box::ItemCode)->text(), c.code);
        }
        if (!chooses) {
            // The list shows the row typed, for the next Enter to choose.
            EXPECT_TRUE(shown.startsWith(c.typed, Qt::CaseInsensitive)) << shown.toStdString();
        }
    }
}

TEST_F(ReceiptWindowTest, DoubleClickChangeAndDeleteThroughTheWindow)
{
    context_.rights.maySeeHiddenKeys = true;
    auto w = open();
    start(*w);
    typeAndLeave(*w, box::IssueCode, "1234-05032005-1", box::IssueDescription);
    w->text(box::IssueDescription)->setText("Α");
    w->text(box::Quantity)->setText("10");
    w->runButton(cmd::Insert);
    ASSERT_EQ(cell(*w, 0, col::Number), "1");

    w->chooseRow(0);
    EXPECT_EQ(w->changeMode(), ChangeMode::Full);
    EXPECT_TRUE(w->command(cmd::Modify)->isEnabled());
    EXPECT_TRUE(w->command(cmd::Delete)->isEnabled());
    EXPECT_FALSE(w->text(box::Title)->isEnabled());
    EXPECT_EQ(w->text(box::Quantity)->text(), "10");
    w->text(box::Quantity)->setText("12");
    messages_.answers = {MsgResult::Yes};
    w->runButton(cmd::Modify);
    EXPECT_EQ(cell(*w, 0, col::Quantity), "12");
    EXPECT_EQ(w->text(box::Pieces)->text(), "12");

    // The deletion right after the change takes off what the change stored.
    messages_.answers = {MsgResult::Yes};
    w->runButton(cmd::Delete);
    EXPECT_EQ(cell(*w, 0, col::Number), "");
    EXPECT_EQ(count("SELECT synolo_posothtas FROM Posothta_eidvn"), 0);
    EXPECT_EQ(w->text(box::Pieces)->text(), "0");
}

TEST_F(ReceiptWindowTest, LinesOfThousandsOfCopiesAreReadAsTheGridShowsThem)
{
    // The quantity box shows 1200 as "1.200" once left; the grid shows a line's quantity as
    // stored, "1200", whether the line is new, changed or loaded again.
    enum class Then { Change, Increase, Repair };
    struct Case {
        Then then;
        const char* issueCode;
        int64_t stock;         // afterwards
        const char* cellAfter; // the quantity cell afterwards
    };
    const Case cases[] = {
        {Then::Change, "1234-05032005-1", 1300, "1300"}, // 1200 - 1200 (before) + 1300
        {Then::Increase, "1234-06032005-1", 1205, "1205"},
        {Then::Repair, "1234-07032005-1", 1200, "1200"}, // the stock row made again from the line
    };
    auto w = open();
    start(*w);
    for (const Case& c : cases) {
        typeAndLeave(*w, box::IssueCode, c.issueCode, box::IssueDescription);
        w->text(box::IssueDescription)->setText("Α");
        typeAndLeave(*w, box::Quantity, "1200", box::Df);
        ASSERT_EQ(w->text(box::Quantity)->text(), "1.200");
        w->runButton(cmd::Insert);
    }
    auto stock = [&](const char* issueCode) {
        return count("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys ="
                     " (SELECT Kvdikos FROM Eidos WHERE Kvdikos_ekdoshs = ?)",
                     {issueCode});
    };
    for (int row = 0; row < 3; ++row) {
        const Case& c = cases[row];
        ASSERT_EQ(cell(*w, row, col::Quantity), "1200");
        ASSERT_EQ(stock(c.issueCode), 1200);
        switch (c.then) {
        case Then::Change:
            context_.rights.maySeeHiddenKeys = true;
            w->chooseRow(row);
            ASSERT_EQ(w->changeMode(), ChangeMode::Full);
            EXPECT_EQ(w->text(box::Quantity)->text(), "1200"); // the line's cell, as a loaded line gives it
            w->text(box::Quantity)->setText("1300");
            messages_.answers = {MsgResult::Yes};
            w->runButton(cmd::Modify);
            break;
        case Then::Increase:
            // Received on another day: a user without the right may only add copies.
            context_.rights.maySeeHiddenKeys = false;
            db().execute("UPDATE Eidos SET AA_katasthmatos = ? WHERE Kvdikos_ekdoshs = ?",
                         {ComputeMinuteStamp(kNow.addDays(-1)), c.issueCode});
            messages_.answers = {MsgResult::Yes};
            w->chooseRow(row);
            ASSERT_EQ(w->changeMode(), ChangeMode::IncreaseOnly);
            w->text(box::Quantity)->setText("5");
            messages_.answers = {MsgResult::Yes};
            w->runButton(cmd::Modify);
            break;
        case Then::Repair:
            db().execute("DELETE FROM Posothta_eidvn WHERE Kvdikos_eidoys ="
                         " (SELECT Kvdikos FROM Eidos WHERE Kvdikos_ekdoshs = ?)",
                         {c.issueCode});
            w->runButton(cmd::Repair);
            break;
        }
        EXPECT_EQ(stock(c.issueCode), c.stock) << c.issueCode;
        EXPECT_EQ(cell(*w, row, col::Quantity), c.cellAfter) << c.issueCode;
    }
    EXPECT_EQ(count("SELECT Pososthta_parastatikoy FROM Eidh_parastatikoy l JOIN Eidos e ON e.AA = l.AA_eidoys"
                    " WHERE e.Kvdikos_ekdoshs = '1234-06032005-1'"),
              1205);
    EXPECT_EQ(w->text(box::Pieces)->text(), "3.705");
    // The note started again shows each line as the work left it.
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown << cell(*w, row, col::Quantity);
    w->runButton(cmd::Start);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(*w, row, col::Quantity), shown[row]) << row;
    EXPECT_EQ(w->text(box::Pieces)->text(), "3.705");
}

TEST_F(ReceiptWindowTest, ChangeOrDeletionFromAnOutOfDateScreenIsRefusedAndTheNoteShownAgain)
{
    // Two windows on the one store file, each on its own connection, show the same line. The
    // first acts on it while the second still shows it as it was when chosen there.
    context_.rights.maySeeHiddenKeys = true;
    auto first = open();
    start(*first);
    typeAndLeave(*first, box::IssueCode, "1234-05032005-1", box::IssueDescription);
    first->text(box::IssueDescription)->setText("Α");
    first->text(box::Quantity)->setText("6");
    first->runButton(cmd::Insert);
    auto second = open();
    start(*second);
    ASSERT_EQ(cell(*second, 0, col::Quantity), "6");

    auto change = [&](ReceiptWindow& w, const char* quantity) {
        w.text(box::Quantity)->setText(quantity);
        messages_.answers = {MsgResult::Yes};
        w.runButton(cmd::Modify);
    };
    auto remove = [&](ReceiptWindow& w) {
        messages_.answers = {MsgResult::Yes};
        w.runButton(cmd::Delete);
    };
    struct Case {
        const char* firstChangesTo;  // nullptr: the first window deletes the line
        const char* secondChangesTo; // nullptr: the second window deletes it
        int64_t stock;
        const char* secondShows; // the quantity cell after the refusal
    };
    const Case cases[] = {
        {"11", "8", 11, "11"},
        {"12", nullptr, 12, "12"},
        {nullptr, "5", 0, ""},
    };
    for (const Case& c : cases) {
        second->chooseRow(0);
        ASSERT_EQ(second->changeMode(), ChangeMode::Full);
        first->chooseRow(0);
        if (c.firstChangesTo)
            change(*first, c.firstChangesTo);
        else
            remove(*first);
        messages_.shown.clear();
        if (c.secondChangesTo)
            change(*second, c.secondChangesTo);
        else
            remove(*second);
        EXPECT_EQ(messages_.last().text, kLineChangedMeanwhile);
        EXPECT_EQ(messages_.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(count("SELECT synolo_posothtas FROM Posothta_eidvn"), c.stock);
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE einaiDiagrameno = 0"), c.firstChangesTo ? 1 : 0);
        if (c.firstChangesTo) {
            EXPECT_EQ(count("SELECT Pososthta_parastatikoy + DF FROM Eidh_parastatikoy WHERE einaiDiagrameno = 0"),
                      c.stock);
        }
        // The second window shows the note as stored now, no line chosen.
        EXPECT_EQ(cell(*second, 0, col::Quantity), c.secondShows);
        EXPECT_FALSE(second->command(cmd::Modify)->isEnabled());
        EXPECT_FALSE(second->command(cmd::Delete)->isEnabled());
        EXPECT_EQ(second->changeMode(), ChangeMode::None);
    }
}

TEST_F(ReceiptWindowTest, F12HidesAndKeepsTheNote)
{
    auto w = open();
    start(*w);
    QTest::keyClick(w->text(box::IssueCode), Qt::Key_F12);
    EXPECT_FALSE(w->isVisible());
    w->show();
    EXPECT_TRUE(w->command(cmd::Insert)->isEnabled());
    EXPECT_EQ(w->text(box::Number)->text(), "55");
}

// The window gives Escape nothing to do: wherever the focus is, the window stays up with its
// note and what is typed (a cashier presses Escape at a message box that has already gone).
TEST_F(ReceiptWindowTest, EscapeLeavesTheWindowAndItsNoteAlone)
{
    auto w = open();
    start(*w);
    w->text(box::IssueDescription)->setText("ΦΥΛΛΟ 3");
    // The publisher list comes last: leaving it closes the note, as a new choice would.
    QWidget* const places[] = {w->text(box::IssueCode), w->text(box::IssueDescription),
                               w->text(box::Price),     w->grid(),
                               w->command(cmd::Insert), w.get(),
                               w->publisherList()};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->objectName().toStdString());
        place->setFocus();
        QTest::keyClick(place, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->command(cmd::Insert)->isEnabled());
        EXPECT_EQ(w->text(box::IssueDescription)->text(), "ΦΥΛΛΟ 3");
        w->show();
    }
}

TEST_F(ReceiptWindowTest, PrintRunsTheDaysReportWithTheNormalPointerAndLeavesNoneBehind)
{
    // The report window it opens is modal: the hourglass must not stay over it.
    struct Seen {
        int runs = 0;
        QDate day;
        bool hourglass = true;
    };
    auto seen = std::make_shared<Seen>();
    ReceiptWindow::setNotesReport([seen](const WindowContext&, Messages&, QWidget*, const QDate& day) {
        ++seen->runs;
        seen->day = day;
        seen->hourglass = QApplication::overrideCursor() != nullptr;
    });
    {
        auto w = open();
        w->text(box::Date)->setText("03/12/2026");
        w->runButton(cmd::Print);
    }
    ReceiptWindow::setNotesReport({});
    EXPECT_EQ(seen->runs, 1);
    EXPECT_EQ(seen->day, QDate(2026, 12, 3));
    EXPECT_FALSE(seen->hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace kiostra::test
