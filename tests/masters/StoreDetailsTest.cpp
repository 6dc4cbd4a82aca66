// The store-details window and its functions: load and save of the settings mirror, the code
// box, closing with and without a store, a new store from the template, the printer list.
#include "tests/masters/MastersFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/FileCheck.h"
#include "database/SchemaUpgrade.h"
#include "database/StoreSchema.h"
#include "masters/MenuGate.h"
#include "masters/PrinterList.h"
#include "masters/StoreDetails.h"
#include "masters/StoreDetailsWindow.h"
#include "platform/Environment.h"
#include "platform/NewFile.h"
#include "platform/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShownWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

using namespace masters;

std::string reg(const char* name, const char* def = "absent")
{
    return settings::get("Zentara", "Stoixeia", name, def);
}

class StoreDetailsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        WriteStoreTemplate(install_->programDir() / "vastora.mdb");
        db().execute(
            "UPDATE taytothta SET ariummos_katasthmatos = '0001', Onomasia_katasthmatos = 'ΠΡΑΚΤΟΡΕΙΟ', "
            "DeltioEpistrofhs = 12, Promhueia = 12.5, kathgoria = 1, ParastatikoTameiakhs = 0, PelathsLianikhs = 1, "
            "NaGinetePolhsh = -1, UyraTameiakhs = 0, TyPosTameiakhsMhxanhs = 3, IDnodeNumber = 7");
        db().execute(
            "INSERT INTO kathgories_eidvn (einaiDiagrameno, aa, kvdikos, perigrafh, fpa_kathgorias, fpa_kathgorias_text, tmhma_mhxanhs) VALUES "
            "(0, 1, '1', 'ΤΥΠΟΣ', 5, '0', 4), (0, 2, '2', 'ΒΙΒΛΙΑ ΚΑΙ ΧΑΡΤΙΚΑ ΕΙΔΗ', 3, '18', 11), (9, 3, '9', 'ΑΑ', 3, '18', 200)");
        db().execute(
            "INSERT INTO Parastatika (einaiDiagrameno, AA, kvdikos, perigrafh) VALUES (0, 21, '1', 'ΑΠΟΔΕΙΞΗ')");
        db().execute(
            "INSERT INTO Pelatologio (einaiDiagrameno, AA, Epvnymia, AFM) VALUES (0, 31, 'ΑΛΦΑ', '1'), (0, 32, 'ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ', '2')");
    }
};

TEST_F(StoreDetailsTest, OpeningShowsTheStoreRowAndRewritesTheRegistryFromIt)
{
    settings::save("Zentara", "Stoixeia", "SP300_Delay", "25");
    StoreDetailsState s;
    s.context = &context_;
    LoadStoreDetails(s);
    EXPECT_EQ(s.text[0], "0001");
    EXPECT_EQ(s.text[1], "ΠΡΑΚΤΟΡΕΙΟ");
    EXPECT_EQ(s.text[4], "12");
    EXPECT_EQ(s.text[11], "12,5");
    EXPECT_EQ(s.text[12], "7");
    EXPECT_EQ(s.text[13], "25");
    // Department list by description, padded to 16, then the VAT text; ids are the numbers.
    ASSERT_EQ(s.departments.entries.size(), 2u);
    EXPECT_EQ(s.departments.entries[0].text, "ΒΙΒΛΙΑ ΚΑΙ ΧΑΡΤ  18");
    EXPECT_EQ(s.departments.entries[1].text, "ΤΥΠΟΣ            0");
    EXPECT_EQ(s.departments.chosen, 1);
    EXPECT_EQ(s.customers.chosen, 1);
    EXPECT_TRUE(s.salesWithoutStock);
    EXPECT_FALSE(s.com1);
    EXPECT_TRUE(s.com2);
    EXPECT_EQ(s.model, 3);
    EXPECT_TRUE(s.fourDecimals); // its default when absent

    EXPECT_EQ(reg("Kvdikos"), "0001");
    EXPECT_EQ(reg("Epvnymia"), "ΠΡΑΚΤΟΡΕΙΟ");
    EXPECT_EQ(reg("kathgoria"), "4");
    EXPECT_EQ(reg("ParastatikoTameiakhs"), "21");
    EXPECT_EQ(reg("PelathsLianikhs"), "32");
    EXPECT_EQ(reg("NaGinetePolhsh"), "-1");
    EXPECT_EQ(reg("UyraTameiakhs"), "2");
    EXPECT_EQ(reg("TyPosTameiakhsMhxanhs"), "3");
    EXPECT_EQ(reg(" MeTesseraDekadika"), "-1");
    EXPECT_EQ(reg("LeitoyrgiaSeEuro"), "2");
    EXPECT_EQ(context_.storeCode, 1);
    EXPECT_TRUE(context_.fourDecimalPrices);
}

TEST_F(StoreDetailsTest, WindowFitsTheLowestScreenTheProgramRunsOn)
{
    // Start-up switches a lower screen to 1024 x 768; the exit button must stay reachable.
    StoreDetailsWindow w(context_, messages_);
    const QSize size = w.sizeHint();
    EXPECT_LE(size.height(), 738) << size.width() << "x" << size.height();
    EXPECT_LE(size.width(), 1024) << size.width() << "x" << size.height();
}

TEST_F(StoreDetailsTest, LeavingTheCodeBoxPadsItAndShowsThatStoreOrNone)
{
    StoreDetailsState s;
    s.context = &context_;
    LoadStoreDetails(s);
    struct Case {
        const char* typed;
        const char* shown;
        bool hasStore;
    };
    for (const Case& c : {Case{"7", "0007", false}, Case{"", "0000", false}, Case{" 1 ", "0001", true}}) {
        s.text[0] = c.typed;
        LeaveCodeBox(s, messages_);
        EXPECT_EQ(s.text[0], c.shown) << c.typed;
        EXPECT_EQ(!context_.storeFile.empty(), c.hasStore) << c.typed;
        EXPECT_EQ(s.createEnabled, !c.hasStore) << c.typed;
        if (!c.hasStore) {
            EXPECT_TRUE(s.text[1].empty());
            EXPECT_TRUE(s.departments.entries.empty());
            EXPECT_TRUE(s.customers.entries.empty());
        } else {
            EXPECT_EQ(s.text[1], "ΠΡΑΚΤΟΡΕΙΟ");
            EXPECT_EQ(s.departments.entries.size(), 2u);
        }
    }
    // Another store's code shows that store and puts its settings into the registry at once.
    WriteStoreTemplate(install_->programDir() / "0005.mdb");
    Database::open(install_->programDir() / "0005.mdb")
        ->execute("UPDATE taytothta SET ariummos_katasthmatos = '0005', Onomasia_katasthmatos = 'ΠΕΜΠΤΟ'");
    s.text[0] = "5";
    LeaveCodeBox(s, messages_);
    EXPECT_EQ(context_.storeFile, "\\0005.mdb");
    EXPECT_EQ(s.text[1], "ΠΕΜΠΤΟ");
    EXPECT_EQ(reg("Epvnymia"), "ΠΕΜΠΤΟ");
    EXPECT_EQ(reg("Kvdikos"), "0005");
    EXPECT_TRUE(s.departments.entries.empty());
    // The code is never more than a store code when a path is built from it.
    EXPECT_TRUE(findStoreFile("../0001").empty());
    EXPECT_TRUE(findStoreFile("00a1").empty());
}

TEST_F(StoreDetailsTest, ClosingWithoutAStoreDeletesEverySettingAndDisablesTheMenus)
{
    settings::save("Zentara", "Stoixeia", "SP300_Delay", "30");
    settings::save("Zentara", "Stoixeia", "EinaiToKentriko", "True");
    StoreDetailsWindow w(context_, messages_);
    box(w, 0)->setText("7");
    w.leaveBox(0);
    EXPECT_TRUE(button(w, 3)->isEnabled());
    w.queryUnload();
    EXPECT_EQ(reg("Kvdikos"), "absent");
    EXPECT_EQ(reg("SP300_Delay"), "absent");
    EXPECT_EQ(reg("EinaiToKentriko"), "absent");
    for (MenuGroup g : {MenuGroup::Kinh, MenuGroup::Pela, MenuGroup::Para, MenuGroup::Ektypo})
        EXPECT_FALSE(menuGroupEnabled(g));
    // The table is not written.
    EXPECT_EQ(value("SELECT ariummos_katasthmatos FROM taytothta").toText(), "0001");
}

TEST_F(StoreDetailsTest, ClosingWithAStoreWritesTheRowAndTheRegistry)
{
    StoreDetailsWindow w(context_, messages_);
    box(w, 1)->setText("ΝΕΟ ΟΝΟΜΑ");
    box(w, 12)->setText("");
    box(w, 8)->setText("");
    w.findChild<QComboBox*>("Combo1_1")->setCurrentIndex(-1);
    w.findChild<QRadioButton*>("SSOption1_0")->setChecked(true);
    w.leaveBox(8);
    EXPECT_EQ(box(w, 8)->text(), "0");
    w.queryUnload();
    EXPECT_EQ(value("SELECT Onomasia_katasthmatos FROM taytothta").toText(), "ΝΕΟ ΟΝΟΜΑ");
    EXPECT_EQ(value("SELECT IDnodeNumber FROM taytothta").toInt64(), 1);
    EXPECT_EQ(value("SELECT ParastatikoTameiakhs FROM taytothta").toInt64(), -1);
    EXPECT_EQ(value("SELECT UyraTameiakhs FROM taytothta").toInt64(), -1);
    EXPECT_EQ(value("SELECT ArxikhProouhsh FROM taytothta").toInt64(), 0);
    EXPECT_EQ(reg("Epvnymia"), "ΝΕΟ ΟΝΟΜΑ");
    EXPECT_EQ(reg("IDnodeNumber"), "1");
    EXPECT_EQ(reg("ParastatikoTameiakhs"), "-1");
    EXPECT_EQ(reg("UyraTameiakhs"), "1");
    // No register document: the menu group kinh was disabled by the save, then the close
    // enables the groups again.
    EXPECT_TRUE(menuGroupEnabled(MenuGroup::Kinh));
    EXPECT_TRUE(menuGroupEnabled(MenuGroup::Para));
    // A second unload (the opener's after the close box) writes nothing more.
    db().execute("UPDATE taytothta SET Onomasia_katasthmatos = 'ΑΛΛΟ'");
    w.queryUnload();
    EXPECT_EQ(value("SELECT Onomasia_katasthmatos FROM taytothta").toText(), "ΑΛΛΟ");
}

TEST_F(StoreDetailsTest, NumberBoxesTakeTheirValuesWhenLeft)
{
    StoreDetailsState s;
    s.context = &context_;
    struct Case {
        int box;
        const char* typed;
        const char* left;
    };
    for (const Case& c : {Case{13, "5", "10"}, Case{13, "", "10"}, Case{13, "ΧΧ", "10"}, Case{13, "9", "10"},
                          Case{13, "25", "25"}, Case{8, "", "0"}, Case{11, "", "0"}, Case{10, "46", "46"}}) {
        s.text[size_t(c.box)] = c.typed;
        LeaveNumberBox(s, c.box);
        EXPECT_EQ(s.text[size_t(c.box)], c.left) << c.box << " " << c.typed;
    }
}

TEST_F(StoreDetailsTest, ANodeBeyondAByteKeepsTheFieldButReachesTheRegistry)
{
    StoreDetailsState s;
    s.context = &context_;
    LoadStoreDetails(s);
    s.text[12] = "300";
    CloseStoreDetails(s, messages_);
    EXPECT_EQ(value("SELECT IDnodeNumber FROM taytothta").toInt64(), 7);
    EXPECT_EQ(reg("IDnodeNumber"), "300");
}

TEST_F(StoreDetailsTest, NewStoreFromTheTemplateOpensUpgradesAndCarriesItsCodeAndName)
{
    StoreDetailsWindow w(context_, messages_);
    box(w, 0)->setText("2");
    w.leaveBox(0);
    EXPECT_EQ(box(w, 0)->text(), "0002");
    ASSERT_TRUE(button(w, 3)->isEnabled());
    button(w, 3)->click();
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    const auto file = install_->programDir() / "0002.mdb";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(context_.storeFile, "\\0002.mdb");
    EXPECT_EQ(box(w, 0)->text(), "0002");
    EXPECT_FALSE(button(w, 3)->isEnabled());
    EXPECT_NE(CounterDatabase, nullptr);
    EXPECT_EQ(w.findChild<QComboBox*>("Combo1_0")->count(), 0); // the template's empty lists
    for (MenuGroup g : {MenuGroup::Kinh, MenuGroup::Pela, MenuGroup::Para, MenuGroup::Ektypo})
        EXPECT_FALSE(menuGroupEnabled(g));

    box(w, 1)->setText("ΚΑΤΑΣΤΗΜΑ ΔΥΟ");
    w.queryUnload();
    EXPECT_EQ(context_.storeCode, 2);
    EXPECT_EQ(reg("Kvdikos"), "0002");
    EXPECT_EQ(reg("kathgoria"), "-1");
    // Without a register document the retail customer is left as the registry had it.
    EXPECT_EQ(reg("PelathsLianikhs"), "32");
    EXPECT_TRUE(menuGroupEnabled(MenuGroup::Kinh));

    CounterDatabase.reset();
    CounterTable.reset();
    auto store = Database::open(file);
    EXPECT_EQ(store->scalar("SELECT ariummos_katasthmatos FROM taytothta")->toText(), "0002");
    EXPECT_EQ(store->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "ΚΑΤΑΣΤΗΜΑ ΔΥΟ");
    EXPECT_EQ(store->scalar("SELECT kathgoria FROM taytothta")->toInt64(), -1);
    EXPECT_TRUE(UpgradeSchema(*store, messages_).ok());
}

TEST_F(StoreDetailsTest, LeavingTheCodeBoxForTheCreateButtonRunsBeforeTheClick)
{
    StoreDetailsWindow w(context_, messages_);
    ASSERT_TRUE(ShownActive(&w));
    // Leave the code box for the name box: a code without a store offers the creation.
    box(w, 0)->setFocus();
    box(w, 0)->setText("2");
    QTest::mouseClick(box(w, 1), Qt::LeftButton);
    EXPECT_EQ(box(w, 0)->text(), "0002");
    ASSERT_TRUE(button(w, 3)->isEnabled());
    // Change the code and go straight to the button: the box is left before the click acts.
    box(w, 0)->setFocus();
    box(w, 0)->setText("3");
    QTest::mouseClick(button(w, 3), Qt::LeftButton);
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    EXPECT_TRUE(std::filesystem::exists(install_->programDir() / "0003.mdb"));
    EXPECT_FALSE(std::filesystem::exists(install_->programDir() / "0002.mdb"));
    EXPECT_EQ(box(w, 0)->text(), "0003");
    EXPECT_EQ(QApplication::focusWidget(), box(w, 1));
    CounterDatabase.reset();
    CounterTable.reset();
}

// From the keyboard alone: a new code typed and the box left with Tab or Enter, the next stop
// is the create button, which Space presses; a code with a store skips the button to the name.
TEST_F(StoreDetailsTest, TabFromANewCodeReachesTheCreateButton)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        int focusBox;     // the box that takes the focus, or -1 for the create button
        const char* made; // the store Space on the button makes
    };
    const Case cases[] = {
        {"2", Qt::Key_Tab, -1, "0002.mdb"},
        {"0003", Qt::Key_Return, -1, "0003.mdb"},
        {"1", Qt::Key_Tab, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Tab ? " Tab" : " Enter"));
        messages_.shown.clear();
        StoreDetailsWindow w(context_, messages_);
        ASSERT_TRUE(ShownActive(&w));
        QLineEdit* code = box(w, 0);
        code->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return code->hasFocus(); }));
        code->selectAll();
        QTest::keyClicks(code, c.typed);
        QTest::keyClick(code, c.key);
        QWidget* expected = c.focusBox < 0 ? static_cast<QWidget*>(button(w, 3)) : box(w, c.focusBox);
        ASSERT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        if (!c.made)
            continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
        EXPECT_TRUE(std::filesystem::exists(install_->programDir() / c.made));
        EXPECT_EQ(QApplication::focusWidget(), box(w, 1));
        EXPECT_TRUE(box(w, 1)->text().isEmpty());
        w.queryUnload();
        CounterDatabase.reset();
        CounterTable.reset();
    }
}

// A new store's row holds the template's code and no name until the close writes them: going
// back into the code box after the creation and leaving it again must not put that code, or
// an empty name, into the store and the settings.
TEST_F(StoreDetailsTest, ANewStoreKeepsItsCodeAndNameWhenTheCodeBoxIsLeftAgain)
{
    namespace fs = std::filesystem;
    const fs::path made = install_->programDir() / "0001.mdb";
    struct Case {
        const char* how;
        bool byClick; // back into the code box and out of it by clicks, else by Shift+Tab and Tab
    };
    for (const Case& c : {Case{"Shift+Tab, Tab", false}, Case{"clicks", true}}) {
        SCOPED_TRACE(c.how);
        // No store at all: the first run.
        db_.reset();
        CounterDatabase.reset();
        CounterTable.reset();
        fs::remove(made);
        context_.storeFile.clear();
        context_.storeCode = 0;
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0000");
        messages_.shown.clear();

        StoreDetailsWindow w(context_, messages_);
        ASSERT_TRUE(ShownActive(&w));
        QLineEdit* code = box(w, 0);
        QLineEdit* name = box(w, 1);
        code->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return code->hasFocus(); }));
        QTest::keyClicks(code, "0001");
        QTest::keyClick(code, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button(w, 3));
        QTest::keyClick(button(w, 3), Qt::Key_Space);
        ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
        ASSERT_TRUE(fs::exists(made));
        ASSERT_EQ(QApplication::focusWidget(), name);
        for (QChar ch : QString("ΝΕΟ ΚΑΤΑΣΤΗΜΑ")) // Greek keys, which keyClicks cannot send
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);

        if (c.byClick) {
            QTest::mouseClick(code, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return code->hasFocus(); }));
            QTest::mouseClick(name, Qt::LeftButton);
        } else {
            QTest::keyClick(name, Qt::Key_Tab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), code);
            QTest::keyClick(code, Qt::Key_Tab);
        }
        EXPECT_EQ(code->text().toStdString(), "0001");
        EXPECT_EQ(name->text().toStdString(), "ΝΕΟ ΚΑΤΑΣΤΗΜΑ");
        QTest::mouseClick(button(w, storeCmd::Exit), Qt::LeftButton);
        w.queryUnload();

        EXPECT_EQ(reg("Kvdikos"), "0001");
        EXPECT_EQ(reg("Epvnymia"), "ΝΕΟ ΚΑΤΑΣΤΗΜΑ");
        EXPECT_EQ(context_.storeCode, 1);
        CounterDatabase.reset();
        CounterTable.reset();
        db_ = Database::open(made);
        EXPECT_EQ(value("SELECT ariummos_katasthmatos FROM taytothta").toText(), "0001");
        EXPECT_EQ(value("SELECT Onomasia_katasthmatos FROM taytothta").toText(), "ΝΕΟ ΚΑΤΑΣΤΗΜΑ");
    }
}

TEST_F(StoreDetailsTest, CreationNeverReplacesAnExistingStoreAndReportsAMissingTemplate)
{
    const auto existing = install_->programDir() / "0001.mdb";
    const auto sizeBefore = std::filesystem::file_size(existing);
    struct Case {
        const char* code;
        bool removeTemplate;
        const char* text;
        const char* title;
    };
    for (const Case& c :
         {Case{"0001", false,
               "Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό 58\rκαι περιγραφή Υπάρχει ήδη κατάστημα με "
               "αυτόν τον κωδικό.",
               "Προσοχή"},
          Case{"0003", true, "Το αρχείο vastora.mdb που χρειάζεται για τη δημιουργία του καταστήματος δε βρέθηκε",
               "Προχοχή"}}) {
        if (c.removeTemplate)
            std::filesystem::remove(install_->programDir() / "vastora.mdb");
        context_.storeFile.clear();
        StoreDetailsState s;
        s.context = &context_;
        s.text[0] = c.code;
        s.text[1] = "ΟΝΟΜΑ";
        messages_.shown.clear();
        EXPECT_FALSE(CreateStoreDatabase(s, messages_));
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, c.text);
        EXPECT_EQ(messages_.last().title, c.title);
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        EXPECT_TRUE(s.text[0].empty());
        EXPECT_TRUE(s.text[1].empty());
        EXPECT_TRUE(context_.storeFile.empty());
    }
    EXPECT_EQ(std::filesystem::file_size(existing), sizeBefore);
    EXPECT_EQ(value("SELECT ariummos_katasthmatos FROM taytothta").toText(), "0001");
    EXPECT_FALSE(std::filesystem::exists(install_->programDir() / "0003.mdb"));
}

// A new store is made in a process ended (as by a power cut) after each step in turn: its code
// is then free, and made again without a message, or its store is whole; nothing else of the
// cut stays in the folder once a store is made. An empty file a cut of an earlier version left
// under the code does not hold the code either.
TEST_F(StoreDetailsTest, ANewStoreAppearsWholeOrNotAtAllWhereverItsMakingIsCut)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    const fs::path made = folder / "0002.mdb";
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();
    const auto create = [&] {
        context_.storeFile.clear();
        StoreDetailsState s;
        s.context = &context_;
        s.text[0] = "0002";
        LeaveCodeBox(s, messages_);
        if (!s.createEnabled)
            return std::string("the code is held by ") + (fs::exists(made) ? "an existing file" : "nothing");
        messages_.shown.clear();
        const bool done = CreateStoreDatabase(s, messages_);
        CounterDatabase.reset();
        CounterTable.reset();
        return done && messages_.shown.empty() ? std::string()
            : messages_.shown.empty()          ? "not made"
                                               : messages_.last().text;
    };
    // After a cut: the store whole (then removed) or its code free; the code is then taken anew.
    const auto expectWholeOrFree = [&](const std::string& when, bool emptyLeftover = false) {
        SCOPED_TRACE(when);
        if (fs::exists(made) && !emptyLeftover) {
            EXPECT_TRUE(checkDatabaseFile(made, FileRole::Store).ok()) << fs::file_size(made) << " bytes";
            fs::remove(made);
        }
        EXPECT_EQ(create(), "");
        ASSERT_TRUE(fs::exists(made));
        auto store = Database::open(made, Database::OpenMode::Peek);
        EXPECT_EQ(store->scalar("PRAGMA integrity_check")->toText(), "ok");
        store.reset();
        std::set<std::string> expected = before;
        expected.insert("0002.mdb");
        EXPECT_EQ(listing(), expected) << "left in the folder";
        fs::remove(made);
    };

    bool finished = false;
    for (int cut = 0; !finished && cut < 20; ++cut) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            storeCreationStepDone() = [cut](int step) {
                if (step == cut)
                    ::raise(SIGKILL);
            };
            create();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status);
        expectWholeOrFree("cut after step " + std::to_string(cut));
    }
    EXPECT_TRUE(finished);

    std::ofstream(made.string(), std::ios::binary).flush(); // the empty file of an older cut
    ASSERT_EQ(fs::file_size(made), 0u);
    expectWholeOrFree("an empty file left under the code", true);
}

// ---- Creations beside other processes ---------------------------------------------------------

const std::string kCreated = "created";
const std::string kExists =
    "Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό 58\rκαι περιγραφή Υπάρχει ήδη κατάστημα με αυτόν τον "
    "κωδικό.";

// The creation of `code` as the window runs it: "created", or the message it showed.
std::string createStore(WindowContext& context, ScriptedMessages& messages, const std::string& code)
{
    context.storeFile.clear();
    StoreDetailsState s;
    s.context = &context;
    s.text[0] = code;
    messages.shown.clear();
    const bool made = CreateStoreDatabase(s, messages);
    if (!messages.shown.empty())
        return messages.last().text;
    return made ? kCreated : "not made";
}

// Blocks until the other end is closed.
void waitFor(int fd)
{
    char c;
    while (::read(fd, &c, 1) > 0) {}
}

// Two tills create one code at the same moment over the empty file a cut of an older version
// left under it. Both finish their copies together and the second stops a moment after its look
// at the name: exactly one gets the store and the other is told, as without the empty file,
// that it exists; the one told "created" draws its numbers in the store under the code.
TEST_F(StoreDetailsTest, TwoCreatorsOfOneCodeOverAnEmptyFileGiveOneStoreAndOneRefusal)
{
    namespace fs = std::filesystem;
    const fs::path made = install_->programDir() / "0002.mdb";
    std::map<std::string, int> outcomes;
    for (int round = 0; round < 24; ++round) {
        std::ofstream(made.string(), std::ios::binary).flush();
        int arrived[2], release[2], said[2];
        ASSERT_EQ(::pipe(arrived), 0);
        ASSERT_EQ(::pipe(release), 0);
        ASSERT_EQ(::pipe(said), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] != 0)
                continue;
            ::close(arrived[0]);
            ::close(release[1]);
            ::close(said[0]);
            storeCreationStepDone() = [&, i](int step) {
                if (step == 2) { // both copies made: the two reach the name together
                    (void)!::write(arrived[1], "x", 1);
                    waitFor(release[0]);
                }
                if (step == 3 && i == 1)
                    ::usleep(2000); // as a loaded machine holds a process between two steps
            };
            std::string text = createStore(context_, messages_, "0002");
            if (text == kCreated) {
                for (int draw = 0; draw < 3; ++draw)
                    text += " " + std::to_string(NextCounterValue("timologio"));
            }
            text += "\n";
            (void)!::write(said[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(arrived[1]);
        ::close(release[0]);
        ::close(said[1]);
        char c;
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(::read(arrived[0], &c, 1), 1) << "a creator did not reach the name";
        ::close(release[1]);
        const std::string text = readAll(said[0]);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
        ::close(arrived[0]);
        ::close(said[0]);

        std::vector<std::string> said2;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            said2.push_back(text.substr(start, end - start));
        std::sort(said2.begin(), said2.end());
        ++outcomes[said2.size() == 2 ? said2[0] + " | " + said2[1] : text];
        auto store = Database::open(made, Database::OpenMode::Peek);
        ++outcomes["numbers drawn in the store under the code: " +
                   store->scalar("SELECT timologio FROM aa_auto")->toText()];
        store.reset();
        fs::remove(made);
    }
    std::string all;
    for (const auto& [what, times] : outcomes)
        all += std::to_string(times) + " × " + what + "\n";
    EXPECT_EQ(outcomes,
              (std::map<std::string, int>{{kCreated + " 1 2 3 | " + kExists, 24},
                                          {"numbers drawn in the store under the code: 3", 24}}))
        << all;
}

// A copy beside its place is removed only when certainly abandoned: made on this computer by a
// process that is gone, or older than any creation takes. A copy of another computer sharing
// the folder, or of an earlier version that named none, may be a creation under way.
TEST_F(StoreDetailsTest, ACopyLeftBesideAStoreIsRemovedOnlyWhenCertainlyAbandoned)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string here = newfile::thisComputer();
    const std::string elsewhere = here == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
    struct Case {
        std::string name;
        int hoursOld;
        bool kept;
    };
    const std::string g = std::to_string(gone);
    const std::string mine = std::to_string(::getpid());
    // Past the system's range, though its low 32 bits are this process's number.
    const std::string beyond = std::to_string((1ll << 32) + ::getpid());
    const Case cases[] = {
        {".0007.mdb-" + here + "-" + g + "-a1b2c3", 0, false},                    // its maker is gone
        {".0007.mdb-" + here + "-" + g + "-a1b2c3-journal", 0, false},            // ... with its journal
        {".0007.mdb-" + here + "-" + g + "-v1w2x3-journal", 0, false},            // a journal whose copy is gone
        {".0007.mdb-" + here + "-" + g + "-v1w2x3-wal", 0, false},                // ... and the engine's other files
        {".0007.mdb-" + here + "-" + g + "-v1w2x3-shm", 0, false},                //
        {".0007.mdb-" + here + "-" + mine + "-d4e5f6", 0, true},                  // its maker runs
        {".0007.mdb-" + here + "-" + mine + "-d4e5f6-journal", 0, true},          // ... and its journal
        {".0007.mdb-" + here + "-" + mine + "-e5f6g7-journal", 0, true},          // ... even alone
        {".0007.mdb-" + elsewhere + "-" + g + "-g7h8i9", 0, true},                // another computer's
        {".0007.mdb-" + elsewhere + "-" + g + "-j1k2l3", 25, false},              // ... long forgotten
        {".0007.mdb-" + g + "-m4n5o6", 0, true},                                  // an earlier version's
        {".0007.mdb-" + g + "-p7q8r9", 25, false},                                // ... long forgotten
        {".0007.mdb-" + here + "-" + mine + "-s1t2u3", 25, false},                // its number taken over
        {".0007.mdb-" + here + "-" + beyond + "-w1x2y3", 0, false},               // a number no process has
        {".0007.mdb-" + here + "-" + std::string(30, '9') + "-z1a2b3", 0, false}, // ... nor any type holds
        {".0001.mdb-old-backup", 48, true},                                       // the user's own file
        {".0007.mdb-" + here + "-" + g + "-a1b2c3.bak", 48, true},                // ... whatever it is named after
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.name, std::ios::binary) << "part of a copy";
        if (c.hoursOld)
            fs::last_write_time(folder / c.name, fs::file_time_type::clock::now() - std::chrono::hours(c.hoursOld));
    }
    EXPECT_EQ(createStore(context_, messages_, "0003"), kCreated);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
}

// A creation under way in another process space (another computer, or a container, sharing the
// program folder), whose process number names no process here, keeps its copy while this
// computer creates another store, and ends with its store.
TEST_F(StoreDetailsTest, ACreationUnderWayInAnotherProcessSpaceKeepsItsCopy)
{
    namespace fs = std::filesystem;
    // A number no process has here, for the other space's creator.
    pid_t number = 0;
    for (pid_t candidate = 30000; candidate > 20000 && !number; --candidate)
        if (::kill(candidate, 0) != 0 && errno == ESRCH)
            number = candidate;
    ASSERT_NE(number, 0);
    int arrived[2], release[2], said[2];
    ASSERT_EQ(::pipe(arrived), 0);
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(said), 0);
    const pid_t outer = ::fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        ::close(arrived[0]);
        ::close(release[1]);
        ::close(said[0]);
        const auto tell = [&](const std::string& text) { (void)!::write(said[1], text.data(), text.size()); };
        if (::unshare(CLONE_NEWPID) != 0) {
            tell(std::string("skip: no process space of its own: ") + std::strerror(errno));
            ::_exit(0);
        }
        // The first process of the new space is its init; the creator is its child, under the
        // number chosen.
        const pid_t init = ::fork();
        if (init == 0) {
            std::ofstream("/proc/sys/kernel/ns_last_pid") << number - 1;
            const pid_t creator = ::fork();
            if (creator == 0) {
                if (::getpid() != number) {
                    tell("skip: the creator has number " + std::to_string(::getpid()));
                    ::_exit(0);
                }
                storeCreationStepDone() = [&](int step) {
                    if (step == 1) { // the template copied beside the store's place
                        (void)!::write(arrived[1], "x", 1);
                        waitFor(release[0]);
                    }
                };
                tell(createStore(context_, messages_, "0002"));
                ::_exit(0);
            }
            ::waitpid(creator, nullptr, 0);
            ::_exit(0);
        }
        ::waitpid(init, nullptr, 0);
        ::_exit(0);
    }
    ::close(arrived[1]);
    ::close(release[0]);
    ::close(said[1]);
    char c;
    const bool underWay = ::read(arrived[0], &c, 1) == 1;
    std::string here;
    bool copyKept = false;
    if (underWay) {
        here = createStore(context_, messages_, "0003");
        for (const auto& entry : fs::directory_iterator(install_->programDir()))
            copyKept |= entry.path().filename().string().rfind(".0002.mdb-", 0) == 0;
    }
    ::close(release[1]);
    const std::string there = readAll(said[0]);
    ::waitpid(outer, nullptr, 0);
    ::close(arrived[0]);
    ::close(said[0]);
    if (there.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << there.substr(6);
    ASSERT_TRUE(underWay) << there;
    EXPECT_EQ(here, kCreated);
    EXPECT_TRUE(copyKept);
    EXPECT_EQ(there, kCreated);
    EXPECT_TRUE(checkDatabaseFile(install_->programDir() / "0002.mdb", FileRole::Store).ok());
}

// A store file named in capitals (brought from another system) holds its code as any other: the
// code shows that store and no second file is made beside it. An empty file in capitals is what
// a cut left, and a creation takes its place.
TEST_F(StoreDetailsTest, AStoreFileNamedInCapitalsHoldsItsCode)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    struct Case {
        const char* file;
        bool whole;
        bool createEnabled;
        const std::string& said;
        std::set<std::string> named; // the files of the code afterwards
    };
    for (const Case& c : {Case{"4323.MDB", true, false, kExists, {"4323.MDB"}},
                          Case{"4323.Mdb", false, true, kCreated, {"4323.mdb"}}}) {
        SCOPED_TRACE(c.file);
        if (c.whole)
            WriteStoreTemplate(folder / c.file);
        else
            std::ofstream(folder / c.file, std::ios::binary).flush();
        context_.storeFile.clear();
        StoreDetailsState s;
        s.context = &context_;
        s.text[0] = "4323";
        LeaveCodeBox(s, messages_);
        EXPECT_EQ(s.createEnabled, c.createEnabled);
        EXPECT_EQ(createStore(context_, messages_, "4323"), c.said);
        CounterDatabase.reset();
        CounterTable.reset();
        std::set<std::string> named;
        for (const auto& entry : newfile::entriesNamed(folder, "4323.mdb"))
            named.insert(entry.filename().string());
        EXPECT_EQ(named, c.named);
        for (const auto& entry : newfile::entriesNamed(folder, "4323.mdb"))
            fs::remove(entry);
    }
}

// Why a creation failed, in Greek after its number, each cause made real in a process of its own.
TEST_F(StoreDetailsTest, ACreationThatFailsSaysItsCauseInGreek)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    const auto text = [](int number, const std::string& cause) {
        return "Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό " + std::to_string(number) +
            "\rκαι περιγραφή " + cause;
    };
    // Makes the program folder what the case needs in the process that runs it; "" or why not.
    using Setting = std::function<std::string()>;
    const auto mountedOver = [&](const char* type, const std::string& data, unsigned long flags) -> std::string {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "the test may not mount";
        if (std::string(type) == "bind") {
            if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | flags, nullptr) != 0)
                return std::string("no bind mount: ") + std::strerror(errno);
            return "";
        }
        if (::mount("kiostra", folder.c_str(), type, flags, data.c_str()) != 0)
            return std::string("no ") + type + ": " + std::strerror(errno);
        WriteStoreTemplate(folder / "vastora.mdb");
        return "";
    };
    struct Case {
        const char* what;
        const char* code;
        Setting setting;
        std::string said;
    };
    const Case cases[] = {
        {"a store of the code", "0001", [] { return std::string(); }, kExists},
        {"a folder on a read-only disk", "0005", [&] { return mountedOver("bind", "", MS_RDONLY); },
         text(75, "Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: ο δίσκος του είναι μόνο για ανάγνωση.")},
        {"a folder the user may not write", "0005",
         [&]() -> std::string {
             if (::geteuid() != 0)
                 return ::access(folder.c_str(), W_OK) == 0 ? "the folder is writable" : "";
             // The test's own folders only, up to the system's temporary folder.
             for (fs::path p = folder; p.parent_path() != fs::temp_directory_path(); p = p.parent_path())
                 ::chmod(p.c_str(), 0755);
             ::chmod(folder.parent_path().c_str(), 0755);
             ::chmod((folder / "vastora.mdb").c_str(), 0644);
             if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                 return "the test may not become another user";
             return "";
         },
         text(75,
              "Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτόν.\r"
              "Ελέγξτε τα δικαιώματα του φακέλου.")},
        {"a full disk", "0005",
         [&] {
             return mountedOver("tmpfs", "size=" + std::to_string(fs::file_size(folder / "vastora.mdb") + 65536), 0);
         },
         text(61, "Δεν υπάρχει αρκετός χώρος στο δίσκο.")},
        {"the copy removed under way", "0005",
         [&] {
             storeCreationStepDone() = [&](int step) {
                 if (step == 2)
                     for (const auto& entry : fs::directory_iterator(folder))
                         if (entry.path().filename().string().rfind(".0005.mdb-", 0) == 0)
                             fs::remove(entry.path());
             };
             return std::string();
         },
         text(75, "Ένα αρχείο της δημιουργίας δεν βρέθηκε: το μετακίνησε ή το διέγραψε άλλο πρόγραμμα.")},
        // A template that is there is told by what keeps it from being copied, never as missing.
        {"a damaged template", "0005",
         [&] {
             std::ofstream(folder / "vastora.mdb", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
             return std::string();
         },
         text(3000,
              "Το αρχείο «" + (folder / "vastora.mdb").string() +
                  "» που χρειάζεται για τη δημιουργία του καταστήματος είναι κατεστραμμένο και δεν μπορεί να "
                  "ανοίξει.\rΕπαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.")},
        {"a template only another user may read", "0005",
         [&]() -> std::string {
             const fs::path made = folder / "vastora.mdb";
             shareFolder(folder, 0777);
             WriteStoreTemplate(made);
             if (::chown(made.c_str(), kAnotherUser, kAnotherUser) != 0 || ::chmod(made.c_str(), 0600) != 0)
                 return "the test may not give the template to another user";
             return becomeUser(kNobody, 022);
         },
         text(75,
              "Το αρχείο «" + (folder / "vastora.mdb").string() +
                  "» που χρειάζεται για τη δημιουργία του καταστήματος δεν μπορεί να διαβαστεί: δεν επιτρέπεται η "
                  "πρόσβαση σε αυτό.\rΕλέγξτε τα δικαιώματα του αρχείου.")},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = inChildProcess([&] {
            if (const std::string why = c.setting(); !why.empty())
                return "skip: " + why;
            return createStore(context_, messages_, c.code);
        });
        if (said.rfind("skip: ", 0) == 0) {
            notTried += std::string(c.what) + ": " + said.substr(6) + "; ";
            continue;
        }
        EXPECT_EQ(said, c.said);
        EXPECT_FALSE(fs::exists(folder / (std::string(c.code) + ".mdb")) && std::string(c.code) != "0001");
    }
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

// The creation lock of a program folder that two user accounts share. A creator of one user
// (umask 077) killed while it holds the lock leaves a lock the other user's creation takes. What
// the lock cannot be taken on (a file another user shut to the others, a FIFO, a folder, a link
// under its name) refuses the creation at once, naming the file to remove and who may remove it.
TEST_F(StoreDetailsTest, TheCreationLockServesEveryUserOfASharedFolderOrIsNamed)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    const fs::path lock = folder / newfile::CreationLock::kFileName;
    const auto text = [](const std::string& cause) {
        return "Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό 75\rκαι περιγραφή " + cause;
    };
    const std::string removeIt =
        "\rΔιαγράψτε το .kiostra-creation.lock από το φάκελο του προγράμματος και δοκιμάστε ξανά.";
    const std::string ownerMust =
        "\rΜόνο ο κάτοχός του ή ο διαχειριστής του υπολογιστή μπορεί να διαγράψει το .kiostra-creation.lock.";
    const std::string shutFile = "Το αρχείο .kiostra-creation.lock του φακέλου του προγράμματος δεν μπορεί να "
                                 "ανοιχτεί: το έφτιαξε άλλος χρήστης χωρίς δικαιώματα για τους υπόλοιπους.";
    const auto inPlaceOf = [](const std::string& what) {
        return "Στη θέση του αρχείου .kiostra-creation.lock του φακέλου του προγράμματος υπάρχει " + what +
            ", όχι αρχείο.";
    };
    // Leaves under the lock's name what the case needs, as the other user; "" or why not.
    const auto killedCreator = [&]() -> std::string {
        return inChildProcess([&] {
                   if (std::string why = becomeUser(kAnotherUser, 077); !why.empty())
                       return why;
                   storeCreationStepDone() = [](int step) {
                       if (step == 3) // the look at the names done, under the lock
                           ::raise(SIGKILL);
                   };
                   return createStore(context_, messages_, "0002");
               }) == "ended by signal 9"
            ? ""
            : "the other user's creator did not stop under the lock";
    };
    const auto owned = [&](int made) {
        return made == 0 && ::lchown(lock.c_str(), kAnotherUser, kAnotherUser) == 0 ? "" : "not made";
    };
    struct Case {
        const char* what;
        unsigned folderMode;
        std::function<std::string()> leave;
        std::string said;
    };
    const Case cases[] = {
        {"another user's creator killed under the lock", 0777, killedCreator, kCreated},
        {"... in a sticky folder", 01777, killedCreator, kCreated},
        {"another user's lock file shut to the others", 0777,
         [&] { return owned(::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600))); }, text(shutFile + removeIt)},
        {"... in a sticky folder", 01777,
         [&] { return owned(::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600))); }, text(shutFile + ownerMust)},
        {"another user's FIFO", 01777, [&] { return owned(::mkfifo(lock.c_str(), 0644)); },
         text(inPlaceOf("σωλήνας (FIFO)") + ownerMust)},
        {"... shut to the others", 0777, [&] { return owned(::mkfifo(lock.c_str(), 0600)); },
         text(inPlaceOf("σωλήνας (FIFO)") + removeIt)},
        {"a folder", 0777, [&] { return owned(::mkdir(lock.c_str(), 0755)); }, text(inPlaceOf("φάκελος") + removeIt)},
        {"a link to the template", 01777, [&] { return owned(::symlink("vastora.mdb", lock.c_str())); },
         text(inPlaceOf("σύνδεσμος") + ownerMust)},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shareFolder(folder, c.folderMode);
        if (const std::string why = c.leave(); !why.empty()) {
            notTried += std::string(c.what) + ": " + why + "; ";
        } else {
            ASSERT_TRUE(fs::exists(fs::symlink_status(lock)));
            const std::string said = inChildProcess(
                [&] {
                    const std::string refused = becomeUser(kNobody, 022);
                    return refused.empty() ? createStore(context_, messages_, "0003") : "skip: " + refused;
                },
                20);
            if (said.rfind("skip: ", 0) == 0) {
                notTried += std::string(c.what) + ": " + said.substr(6) + "; ";
            } else {
                EXPECT_EQ(said, c.said);
                EXPECT_EQ(fs::exists(folder / "0003.mdb"), c.said == kCreated);
                if (c.said != kCreated) {
                    EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "what the user must remove stays";
                }
            }
        }
        for (const char* made : {"0002.mdb", "0003.mdb", newfile::CreationLock::kFileName})
            fs::remove(folder / made);
    }
    shareFolder(folder, 0755);
    if (!notTried.empty())
        GTEST_SKIP() << "not tried here: " << notTried;
}

TEST_F(StoreDetailsTest, UnprivilegedUserKeepsOnlyThePortModelAndTicks)
{
    context_.rights.mayChangeStoreDetails = false;
    StoreDetailsWindow w(context_, messages_);
    w.show();
    for (int f = 1; f <= 4; ++f)
        EXPECT_FALSE(w.findChild<QWidget*>(QString("Frame1_%1").arg(f))->isEnabled()) << f;
    for (int f : {5, 6})
        EXPECT_TRUE(w.findChild<QWidget*>(QString("Frame1_%1").arg(f))->isEnabled()) << f;
    // A click on a model option or a tick writes its value at once.
    w.findChild<QRadioButton*>("SSOption1_3")->click();
    EXPECT_EQ(reg("TyPosTameiakhsMhxanhs"), "2");
    context_.fourDecimalPrices = true;
    w.findChild<QAbstractButton*>("SSCheck2_1")->click();
    EXPECT_EQ(reg(" MeTesseraDekadika"), "0");
    EXPECT_FALSE(context_.fourDecimalPrices);
}

// ---- Printer list --------------------------------------------------------------------------

TEST_F(MastersTest, PrinterListWritesTheChosenPrinterAndNothingWithoutAChoice)
{
    struct Case {
        std::vector<std::string> printers;
        int pick;
        bool byEnter;
        const char* result;
    };
    for (const Case& c : {Case{{}, -1, false, "ΠΑΛΙΟΣ"}, Case{{"HP", "Epson LQ"}, -1, true, "ΠΑΛΙΟΣ"},
                          Case{{"HP", "Epson LQ"}, 1, false, "Epson LQ"}, Case{{"HP", "Epson LQ"}, 0, true, "HP"}}) {
        setPrinterSource([&] { return c.printers; });
        QLineEdit target("ΠΑΛΙΟΣ");
        PrinterList list(&target);
        list.show();
        ASSERT_EQ(list.list()->count(), int(c.printers.size()));
        if (c.pick >= 0)
            list.list()->setCurrentRow(c.pick);
        if (c.byEnter) {
            QTest::keyClick(list.list(), Qt::Key_Return);
        } else if (c.pick >= 0) {
            emit list.list()->itemDoubleClicked(list.list()->item(c.pick));
        }
        if (c.pick >= 0 || c.byEnter) {
            EXPECT_FALSE(list.isVisible());
        }
        list.unload();
        EXPECT_EQ(target.text().toStdString(), c.result);
    }
    setPrinterSource({});
}

TEST_F(StoreDetailsTest, PrinterListIsChosenFromWithTheNormalPointer)
{
    // The button's action holds the hourglass; the list it opens is for choosing.
    setPrinterSource([] { return std::vector<std::string>{"HP", "Epson LQ"}; });
    StoreDetailsWindow w(context_, messages_);
    w.show();
    bool hourglassOverList = true;
    bool listOpened = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* list = qobject_cast<PrinterList*>(modal);
        listOpened = list != nullptr;
        hourglassOverList = QApplication::overrideCursor() != nullptr;
        if (!list) {
            if (modal)
                modal->close(); // whatever opened instead must not hold the test
            return;
        }
        list->list()->setCurrentRow(1);
        QTest::keyClick(list->list(), Qt::Key_Return);
    });
    button(w, storeCmd::DotMatrixPrinters)->click();
    setPrinterSource({});
    EXPECT_TRUE(listOpened);
    EXPECT_FALSE(hourglassOverList);
    EXPECT_EQ(box(w, storeBox::DotMatrixPrinter)->text().toStdString(), "Epson LQ");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- Two tills on one store ----------------------------------------------------------------

// Another till closes its store details on the store while this window shows it: each part this
// window left as it showed it keeps what the other till stored, in the row and in this till's
// settings, and what this window changed is written.
TEST_F(StoreDetailsTest, APartLeftAsShownKeepsWhatAnotherTillStoredMeanwhile)
{
    struct Case {
        const char* column;  // what the other till's close wrote
        Value written;       // and its value
        const char* setting; // this till's setting that follows it
        const char* settingValue;
    };
    const Case cases[] = {
        {"Onomasia_katasthmatos", Value("ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ"), "Epvnymia", "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ"},
        {"EktypvthsINKORlaser", Value("HP LASERJET"), "EktypvthsINKORlaser", "HP LASERJET"},
        {"DeltioEpistrofhs", Value(40), "DeltioEpistrofhs", "40"},
        {"TelikhProouhsh", Value(3), "TelikhProouhsh", "3"},
        {"Promhueia", Value(8.5), "Promhueia", "8,5"},
        {"kathgoria", Value(0), "kathgoria", "11"},
        {"ParastatikoTameiakhs", Value(-1), "ParastatikoTameiakhs", "-1"},
        {"PelathsLianikhs", Value(0), "PelathsLianikhs", "31"},
        {"NaGinetePolhsh", Value(0), "NaGinetePolhsh", "0"},
        // The register is the till's own: the row keeps the other till's, the settings this one's.
        {"UyraTameiakhs", Value(-1), "UyraTameiakhs", "2"},
        {"TyPosTameiakhsMhxanhs", Value(2), "TyPosTameiakhsMhxanhs", "3"},
        {"IDnodeNumber", Value(9), "IDnodeNumber", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const std::string column = c.column;
        const Value before = value("SELECT " + column + " FROM taytothta");
        StoreDetailsState s;
        s.context = &context_;
        LoadStoreDetails(s);
        db().execute("UPDATE taytothta SET " + column + " = ?", {c.written});
        s.text[storeBox::Destination] = "ΛΑΡΙΣΑ";
        CloseStoreDetails(s, messages_);
        const Value stored = value("SELECT " + column + " FROM taytothta");
        EXPECT_TRUE(stored == c.written) << stored.toText();
        EXPECT_EQ(reg(c.setting), c.settingValue);
        EXPECT_EQ(value("SELECT ToposProorismoy FROM taytothta").toText(), "ΛΑΡΙΣΑ");
        EXPECT_EQ(reg("ToposProorismoy"), "ΛΑΡΙΣΑ");
        db().execute("UPDATE taytothta SET " + column + " = ?, ToposProorismoy = ''", {before});
    }
}

// Two tills on two register models share the store: each one's store details, opened and left
// with a tick changed, show and keep that till's own model, port and node, while the store's
// field follows the last save; a till with no register of its own takes the store's.
TEST_F(StoreDetailsTest, EachTillKeepsItsOwnRegisterThroughAnyNumberOfVisits)
{
    struct Till {
        std::filesystem::path settings;
        const char *model, *port, *node; // its own settings; none: it has none yet
    };
    const Till tills[] = {
        {install_->settingsDir(), "1", "1", "0"},
        {install_->root() / "till-b", "3", "2", "5"},
    };
    struct SettingsOf {
        explicit SettingsOf(const std::filesystem::path& dir)
        {
            std::filesystem::create_directories(dir);
            qputenv("KIOSTRA_SETTINGS_DIR", QByteArray::fromStdString(dir.string()));
        }
        ~SettingsOf() { qputenv("KIOSTRA_SETTINGS_DIR", QByteArray::fromStdString(kept.string())); }
        std::filesystem::path kept = env::settingsDir();
    };
    for (const Till& t : tills) {
        const SettingsOf till(t.settings);
        settings::save("Zentara", "Stoixeia", "TyPosTameiakhsMhxanhs", t.model);
        settings::save("Zentara", "Stoixeia", "UyraTameiakhs", t.port);
        settings::save("Zentara", "Stoixeia", "IDnodeNumber", t.node);
    }
    auto visit = [&](const std::filesystem::path& settingsDir) {
        const SettingsOf till(settingsDir);
        StoreDetailsWindow w(context_, messages_);
        w.show();
        const int model = reg("TyPosTameiakhsMhxanhs", "0")[0] - '0';
        for (int m = 1; m <= 3; ++m)
            EXPECT_EQ(w.findChild<QRadioButton*>(QString("SSOption1_%1").arg(m + 1))->isChecked(), m == model) << m;
        w.findChild<QAbstractButton*>("SSCheck1_0")->click();
        w.findChild<QPushButton*>("Command1_0")->click();
        w.queryUnload();
    };
    for (int round = 0; round < 3; ++round)
        for (const Till& t : tills) {
            SCOPED_TRACE(t.settings.filename().string() + " round " + std::to_string(round));
            visit(t.settings);
            const SettingsOf till(t.settings);
            EXPECT_EQ(reg("TyPosTameiakhsMhxanhs"), t.model);
            EXPECT_EQ(reg("UyraTameiakhs"), t.port);
            EXPECT_EQ(reg("IDnodeNumber"), t.node);
            EXPECT_EQ(value("SELECT TyPosTameiakhsMhxanhs FROM taytothta").toText(), t.model);
        }
    // A till that has no register of its own yet starts from the one the store names.
    const std::filesystem::path fresh = install_->root() / "till-c";
    visit(fresh);
    const SettingsOf till(fresh);
    EXPECT_EQ(reg("TyPosTameiakhsMhxanhs"), "3");
    EXPECT_EQ(reg("UyraTameiakhs"), "2");
    EXPECT_EQ(reg("IDnodeNumber"), "5");
}

// A store the window shows anew (another store's code in the code box, a new store) is the one
// its close measures changes from: another till's name for it stays.
TEST_F(StoreDetailsTest, AStoreShownAnewIsWrittenBackWhereChangedSinceItWasShown)
{
    namespace fs = std::filesystem;
    const fs::path folder = install_->programDir();
    WriteStoreTemplate(folder / "0005.mdb");
    Database::open(folder / "0005.mdb")
        ->execute("UPDATE taytothta SET ariummos_katasthmatos = '0005', Onomasia_katasthmatos = 'ΠΕΜΠΤΟ'");
    struct Case {
        const char* what;
        std::function<void(StoreDetailsState&)> show;
        const char* code;
    };
    const Case cases[] = {
        {"another store's code",
         [&](StoreDetailsState& s) {
             s.text[storeBox::Code] = "5";
             LeaveCodeBox(s, messages_);
         },
         "0005"},
        {"a new store",
         [&](StoreDetailsState& s) {
             s.text[storeBox::Code] = "2";
             LeaveCodeBox(s, messages_);
             ASSERT_TRUE(CreateStoreDatabase(s, messages_)) << messages_.last().text;
         },
         "0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context_.storeFile = "\\0001.mdb";
        StoreDetailsState s;
        s.context = &context_;
        LoadStoreDetails(s);
        c.show(s);
        ASSERT_EQ(context_.storeFile, "\\" + std::string(c.code) + ".mdb");
        const fs::path file = folder / (std::string(c.code) + ".mdb");
        Database::open(file)->execute("UPDATE taytothta SET Onomasia_katasthmatos = 'ΑΠΟ ΑΛΛΟ ΤΑΜΕΙΟ'");
        s.text[storeBox::Destination] = "ΛΑΡΙΣΑ";
        CloseStoreDetails(s, messages_);
        CounterDatabase.reset();
        CounterTable.reset();
        auto store = Database::open(file);
        EXPECT_EQ(store->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "ΑΠΟ ΑΛΛΟ ΤΑΜΕΙΟ");
        EXPECT_EQ(store->scalar("SELECT ToposProorismoy FROM taytothta")->toText(), "ΛΑΡΙΣΑ");
        EXPECT_EQ(reg("Kvdikos"), c.code);
        EXPECT_EQ(reg("Epvnymia"), "ΑΠΟ ΑΛΛΟ ΤΑΜΕΙΟ");
    }
}

} // namespace
} // namespace kiostra::test
