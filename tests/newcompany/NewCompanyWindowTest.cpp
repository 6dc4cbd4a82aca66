#include "newcompany/NewCompanyWindow.h"
#include "platform/NewFile.h"

#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using newcompany::NewCompanyWindow;

class NewCompanyWindowTest : public NewCompanyTest {
protected:
    std::unique_ptr<NewCompanyWindow> openWindow()
    {
        auto w = std::make_unique<NewCompanyWindow>(messages, folder());
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    template <class T> static T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(name);
        EXPECT_TRUE(c) << name;
        return c;
    }
    static QStringList listed(QWidget& w)
    {
        QStringList out;
        auto* list = child<QListWidget>(w, "List1_0");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void choose(QWidget& w, int row)
    {
        auto* list = child<QListWidget>(w, "List1_0");
        list->setCurrentRow(row);
    }

    ScriptedMessages messages;
};

// A scratch folder that a killed run left behind goes when the program starts.
TEST_F(NewCompanyWindowTest, StartingRemovesWhatAnInterruptedRunLeft)
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = ".brelvo-" + newfile::thisComputer() + "-" + std::to_string(gone) + "-k1L2d3";
    fs::create_directory(folder() / left);
    writeFile(left + "/copy.mdb", std::string(8192, 'c'));
    auto w = openWindow();
    EXPECT_EQ(scratchFolders(), 0);
}

TEST_F(NewCompanyWindowTest, WithoutStoresOnlyTheExitWorks)
{
    auto w = openWindow();
    EXPECT_TRUE(listed(*w).isEmpty());
    EXPECT_FALSE(child<QPushButton>(*w, "Command1_0")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*w, "Command1_2")->isEnabled());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Άνοιγμα νέας χρήσης"));
    child<QPushButton>(*w, "Command1_1")->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(NewCompanyWindowTest, CreatesFromTheChosenStoreAndRefillsTheList)
{
    makeStore("0001", "Πρώτο");
    auto w = openWindow();
    auto* number = child<QLineEdit>(*w, "Text1_0");
    auto* name = child<QLineEdit>(*w, "Text1_1");
    auto* zero = child<QCheckBox>(*w, "Check1_0");
    auto* create = child<QPushButton>(*w, "Command1_0");

    create->click(); // nothing chosen
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, "Δεν έχετε επιλέξει εταιρεία");
    EXPECT_EQ(messages.last().title, "Προσοχή");

    choose(*w, 0);
    QTest::keyClicks(number, "00x5"); // digits only, four at most
    EXPECT_EQ(number->text(), "005");
    create->click();
    EXPECT_EQ(messages.last().text, "Ο αριθμός της εταιρείας πρέπει να είναι με τέσσερεις αριθμούς π.χ 0123");
    QTest::keyClicks(number, "59");
    EXPECT_EQ(number->text(), "0055");
    name->setText(QString::fromUtf8("Χρήση 2027"));
    zero->setChecked(true);

    messages.answers = {MsgResult::Cancel};
    create->click();
    EXPECT_EQ(messages.last().text, "Nα δημιουργήσω την εταιρεία;");
    EXPECT_EQ(messages.last().title, "Δημιουργία εταιρείας");
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(messages.last().defaultButton, 1);
    EXPECT_FALSE(fs::exists(folder() / "0055.mdb"));
    EXPECT_EQ(number->text(), "0055");

    messages.answers = {MsgResult::Ok};
    const size_t shownBefore = messages.shown.size();
    create->click();
    EXPECT_EQ(messages.shown.size(), shownBefore + 1) << messages.last().text;
    EXPECT_TRUE(fs::exists(folder() / "0055.mdb"));
    EXPECT_EQ(listed(*w), QStringList({QString::fromUtf8("0001  Πρώτο"), QString::fromUtf8("0055  Χρήση 2027")}));
    EXPECT_TRUE(number->text().isEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(zero->isChecked());
    EXPECT_FALSE(w->busy());
}

TEST_F(NewCompanyWindowTest, AFailedCreationSaysWhyAndKeepsTheBoxes)
{
    writeFile("0003.mdb", "damaged bytes");
    auto w = openWindow();
    choose(*w, 0);
    child<QLineEdit>(*w, "Text1_0")->setText("0004");
    child<QLineEdit>(*w, "Text1_1")->setText("Νέα");
    messages.answers = {MsgResult::Ok};
    child<QPushButton>(*w, "Command1_0")->click();
    EXPECT_EQ(messages.last().text,
              "Δεν ήταν δυνατή η αντιγραφή της εταιρείας.\n"
              "Το αρχείο 0003.mdb δεν είναι βάση καταστήματος ή είναι κατεστραμμένο.");
    EXPECT_EQ(child<QLineEdit>(*w, "Text1_0")->text(), "0004");
    EXPECT_FALSE(fs::exists(folder() / "0004.mdb"));
}

TEST_F(NewCompanyWindowTest, DeletesOnlyAfterAYes)
{
    makeStore("0001", "Πρώτο");
    makeStore("0002", "Δεύτερο");
    auto w = openWindow();
    auto* del = child<QPushButton>(*w, "Command1_2");

    del->click();
    EXPECT_EQ(messages.last().text, "Δεν έχετε επιλέξει την εταιρεία");

    choose(*w, 1);
    del->click(); // no answer scripted: the default, No
    EXPECT_EQ(messages.last().text, "Να γίνει η διαγραφή της εταιρείας;");
    EXPECT_EQ(messages.last().title, "Διαγραφή εταιρείας");
    EXPECT_EQ(messages.last().defaultButton, 2);
    EXPECT_TRUE(fs::exists(folder() / "0002.mdb"));

    choose(*w, 1);
    messages.answers = {MsgResult::Yes};
    del->click();
    EXPECT_FALSE(fs::exists(folder() / "0002.mdb"));
    EXPECT_EQ(listed(*w), QStringList({QString::fromUtf8("0001  Πρώτο")}));

    // Emptying the list leaves both buttons enabled; they then say nothing is chosen.
    choose(*w, 0);
    messages.answers = {MsgResult::Yes};
    del->click();
    EXPECT_TRUE(listed(*w).isEmpty());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*w, "Command1_0")->isEnabled());
    del->click();
    EXPECT_EQ(messages.last().text, "Δεν έχετε επιλέξει την εταιρεία");
}

TEST_F(NewCompanyWindowTest, EnterMovesOnAndPressesAFocusedButton)
{
    makeStore("0001", "Πρώτο");
    auto w = openWindow();
    auto* list = child<QListWidget>(*w, "List1_0");
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(*w, "Text1_0"));
    // Enter with a modifier held stays with the box; the keypad's Enter moves on.
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, held);
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(*w, "Text1_0")) << held;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QCheckBox>(*w, "Check1_0"));
    child<QPushButton>(*w, "Command1_1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
}

} // namespace
} // namespace kiostra::test
