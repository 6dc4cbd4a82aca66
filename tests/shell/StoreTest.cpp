#include "tests/shell/ShellFixture.h"

#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "platform/Settings.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/StoreSelection.h"
#include "shell/StoreSelectionWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <fstream>
#include <map>

namespace kiostra::test {
namespace {

class StoreSelectionTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeStore("0001", "Πρώτο");
        makeStore("0002", "Δεύτερο");
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
        settings::save("Zentara", "Stoixeia", "Epvnymia", "Πρώτο");
        // Settings that store selection must leave alone.
        settings::save("Zentara", "Stoixeia", "TyPosTameiakhsMhxanhs", "3");
        settings::save("Zentara", "Stoixeia", "IDnodeNumber", "7");

        auto db = openStore("0002");
        // Departments by description: A (7), B (3), C (12); a deleted one sorts first.
        const std::tuple<int, const char*, int, int> departments[] = {
            {1, "C", 12, 0}, {2, "A", 7, 0}, {3, "B", 3, 0}, {4, "0", 99, 5}};
        for (const auto& [aa, desc, number, deleted] : departments)
            db->execute("INSERT INTO kathgories_eidvn (einaiDiagrameno, AA, kvdikos, perigrafh, tmhma_mhxanhs)"
                        " VALUES (?, ?, ?, ?, ?)",
                        {deleted, aa, std::to_string(aa), desc, number});
        db->execute(
            "INSERT INTO Parastatika (einaiDiagrameno, AA, kvdikos, perigrafh) VALUES (0, 41, 'A', 'Απόδειξη')");
        db->execute(
            "INSERT INTO Parastatika (einaiDiagrameno, AA, kvdikos, perigrafh) VALUES (0, 42, 'B', 'Τιμολόγιο')");
        db->execute(
            "INSERT INTO Pelatologio (einaiDiagrameno, AA, kvdikos, Epvnymia, AFM) VALUES (0, 77, '1', 'Λιανική', '1')");
        db->execute("UPDATE taytothta SET Promhueia = 10, kathgoria = 2, ParastatikoTameiakhs = 1,"
                    " PelathsLianikhs = -1, NaGinetePolhsh = -1, UyraTameiakhs = -1, LeitoyrgiaSeEuro = 0,"
                    " DeltioEpistrofhs = 0, ToposApostolhs = '  ', TyPosTameiakhsMhxanhs = 1, IDnodeNumber = 2");
        db->execute("INSERT INTO IsothmiaEyro (einaiDiagrameno, AA, hmeromhnia, Isothmia) VALUES"
                    " (0, 1, '2001-06-01 00:00:00', 340.5), (0, 2, '2002-01-01 00:00:00', 340.75),"
                    " (0, 3, '2000-01-01 00:00:00', 300)");
    }
};

TEST_F(StoreSelectionTest, ListsStoresByTheirNames)
{
    std::ofstream(install.programDir() / "junk.mdb") << "not a database";
    const auto stores = shell::loadStoreList(shell::ScanStoreFiles());
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].name, "Πρώτο");
    EXPECT_EQ(stores[0].fileName, "0001.mdb");
    EXPECT_EQ(stores[1].name, "Δεύτερο");
    EXPECT_EQ(shell::currentStoreLabel(), "0001 >>> ΠΡΏΤΟ");
}

TEST_F(StoreSelectionTest, ChoiceCopiesTheStoreSettings)
{
    context.euroMode = 2;
    ASSERT_TRUE(shell::chooseStore(context, messages, "0002.mdb"));
    EXPECT_TRUE(messages.shown.empty());
    const std::pair<const char*, const char*> expected[] = {
        {"Kvdikos", "0002"},        {"Epvnymia", "Δεύτερο"},        {"Promhueia", "10,0"},
        {"kathgoria", "12"},        {"ParastatikoTameiakhs", "42"}, {"PelathsLianikhs", "-1"},
        {"NaGinetePolhsh", "True"}, {"UyraTameiakhs", "1"},         {"LeitoyrgiaSeEuro", "0"},
        {"DeltioEpistrofhs", "0"},  {"ToposApostolhs", ""},         {"TyPosTameiakhsMhxanhs", "3"}, // not copied
        {"IDnodeNumber", "7"},                                                                      // not copied
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(setting(name), value) << name;
    EXPECT_EQ(context.storeCode, 2);
    EXPECT_EQ(context.storeFile, "\\0002.mdb");
    EXPECT_EQ(context.euroMode, 0);
    EXPECT_FLOAT_EQ(float(context.euroRate), 340.75f); // the latest date's rate
    ASSERT_NE(CounterDatabase, nullptr);
    EXPECT_EQ(CounterDatabase->path(), install.programDir() / "0002.mdb");
}

TEST_F(StoreSelectionTest, EuroRateIsZeroWithoutRates)
{
    // Each step changes the rates further; the rate of the latest date counts.
    struct Case {
        const char* sql;
        double expected;
    };
    const Case cases[] = {
        {"SELECT 1", 340.75},
        {"DELETE FROM IsothmiaEyro WHERE AA = 2", 340.5},
        {"UPDATE IsothmiaEyro SET Isothmia = NULL WHERE AA = 1", 0.0},
        {"DELETE FROM IsothmiaEyro", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto db = openStore("0002");
        db->execute(c.sql);
        EXPECT_FLOAT_EQ(float(shell::latestEuroRate(*db)), float(c.expected));
    }
    context.euroRate = 1.0;
    ASSERT_TRUE(shell::chooseStore(context, messages, "0002.mdb"));
    EXPECT_DOUBLE_EQ(context.euroRate, 0.0);
}

TEST_F(StoreSelectionTest, BlankNameAndPositionsPastTheListWrite)
{
    openStore("0002")->execute("UPDATE taytothta SET Onomasia_katasthmatos = '   ', kathgoria = 3,"
                               " ParastatikoTameiakhs = -1, PelathsLianikhs = 0, Promhueia = 0,"
                               " UyraTameiakhs = 0, LeitoyrgiaSeEuro = -1");
    ASSERT_TRUE(shell::chooseStore(context, messages, "0002.mdb"));
    EXPECT_EQ(setting("Epvnymia"), "Αγνωστη");
    EXPECT_EQ(setting("kathgoria"), "-1");
    EXPECT_EQ(setting("ParastatikoTameiakhs"), "-1");
    EXPECT_EQ(setting("PelathsLianikhs"), "77");
    EXPECT_EQ(setting("Promhueia"), "0");
    EXPECT_EQ(setting("UyraTameiakhs"), "2");
    EXPECT_EQ(setting("LeitoyrgiaSeEuro"), "2");
    EXPECT_EQ(context.euroMode, 2);
    EXPECT_EQ(shell::currentStoreLabel(), "0002 >>> ΑΓΝΩΣΤΗ");
}

TEST_F(StoreSelectionTest, TheChosenFileBecomesCurrent)
{
    // A store file whose row names another code: the file the user chose is opened.
    std::filesystem::copy_file(install.programDir() / "0002.mdb", install.programDir() / "0003.mdb");
    ASSERT_TRUE(shell::chooseStore(context, messages, "0003.mdb"));
    EXPECT_EQ(context.storeFile, "\\0003.mdb");
    EXPECT_EQ(CounterDatabase->path(), install.programDir() / "0003.mdb");
}

// Listing the stores only reads: every file stays byte for byte as it was, and a file that
// is not a store of ours is named as unreadable.
TEST_F(StoreSelectionTest, ListingChangesNoFileAndNamesTheUnreadable)
{
    openStore("0001")->execute("PRAGMA journal_mode=DELETE"); // a store copied in from elsewhere
    const std::pair<const char*, BadFile> bad[] = {
        {"0003.mdb", BadFile::Empty}, {"0004.mdb", BadFile::RandomBytes}, {"0005.mdb", BadFile::ForeignSchema}};
    for (const auto& [file, kind] : bad)
        spoil(install.programDir() / file, kind);
    // The engine's side files (-wal, -shm) of a store in WAL mode may come and go; the
    // database files themselves must not change.
    const auto databases = [this] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(install.programDir()))
            if (entry.path().extension() == ".mdb")
                files[entry.path().filename().string()] = bytesOf(entry.path());
        return files;
    };
    const auto before = databases();

    std::vector<shell::UnreadableStore> unreadable;
    const auto stores = shell::loadStoreList(shell::ScanStoreFiles(), &unreadable);
    ASSERT_EQ(stores.size(), 2u);
    ASSERT_EQ(unreadable.size(), 3u);
    EXPECT_EQ(unreadable[0].fileName, "0003.mdb");
    EXPECT_EQ(unreadable[0].state, FileState::Damaged);
    EXPECT_EQ(unreadable[1].state, FileState::Damaged);
    EXPECT_EQ(unreadable[2].state, FileState::Foreign);
    EXPECT_EQ(shell::unreadableStoreText(unreadable[2]), "0005.mdb: δεν είναι βάση καταστήματος");

    auto after = databases();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(after[name] == bytes) << name << " changed";

    // The window lists them, and they cannot be chosen.
    shell::StoreSelectionWindow window(context, messages);
    window.show();
    auto* list = window.findChild<QListWidget*>("List1_0");
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(2)->text().toStdString(), "0003.mdb: κατεστραμμένο αρχείο");
    EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsSelectable);

    // Choosing such a file by name says which file and why, and applies nothing.
    EXPECT_FALSE(shell::chooseStore(context, messages, "0005.mdb"));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.last().text.find("«" + (install.programDir() / "0005.mdb").string() + "»"), std::string::npos);
    EXPECT_EQ(setting("Kvdikos"), "0001");
    EXPECT_TRUE(bytesOf(install.programDir() / "0005.mdb") == before.at("0005.mdb"));
}

TEST_F(StoreSelectionTest, UnreadableStoresApplyNothing)
{
    std::ofstream(install.programDir() / "junk.mdb") << "not a database";
    // A row whose code no path may be built from, in a file that is not named by a code.
    openStore("0002")->execute("UPDATE taytothta SET ariummos_katasthmatos = '2/..'");
    std::filesystem::copy_file(install.programDir() / "0002.mdb", install.programDir() / "other.mdb");
    for (const char* file : {"junk.mdb", "other.mdb", "missing.mdb", "../0001.mdb", "qorvex.mdb"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(shell::chooseStore(context, messages, file));
        EXPECT_EQ(setting("Kvdikos"), "0001");
        EXPECT_EQ(context.storeFile, "");
    }
    // A file named by a code is that code's store, whatever its row holds.
    EXPECT_TRUE(shell::chooseStore(context, messages, "0002.mdb"));
    EXPECT_EQ(setting("Kvdikos"), "0002");
    EXPECT_EQ(context.storeFile, "\\0002.mdb");
}

TEST_F(StoreSelectionTest, OldStoreIsUpgradedWhenChosen)
{
    openStore("0002")->execute("UPDATE taytothta SET EkdoshBashs = 8");
    ASSERT_TRUE(shell::chooseStore(context, messages, "0002.mdb"));
    EXPECT_EQ(openStore("0002")->scalar("SELECT EkdoshBashs FROM taytothta")->toInt(), 9);
}

// A chosen store whose upgrade fails switches nothing: settings, file, counters and euro rate
// all stay those of the store already current, and the user is told.
TEST_F(StoreSelectionTest, FailedUpgradeLeavesThePreviousStoreCurrent)
{
    openStore("0001")->execute("INSERT INTO IsothmiaEyro (einaiDiagrameno, AA, hmeromhnia, Isothmia) VALUES"
                               " (0, 1, '2001-06-01 00:00:00', 300)");
    ASSERT_TRUE(shell::chooseStore(context, messages, "0001.mdb"));
    const double rate = context.euroRate;
    ASSERT_NE(CounterDatabase, nullptr);
    const std::filesystem::path counters = CounterDatabase->path();
    std::map<std::string, std::string> before;
    for (const char* name : {"Kvdikos", "Epvnymia", "ParastatikoTameiakhs", "kathgoria", "NaGinetePolhsh"})
        before[name] = setting(name);

    openStore("0002")->execute("UPDATE taytothta SET EkdoshBashs = 42"); // a version no step knows
    messages.shown.clear();
    EXPECT_FALSE(shell::chooseStore(context, messages, "0002.mdb"));
    for (const auto& [name, value] : before)
        EXPECT_EQ(setting(name), value) << name;
    EXPECT_EQ(context.storeCode, 1);
    EXPECT_EQ(context.storeFile, "\\0001.mdb");
    EXPECT_DOUBLE_EQ(context.euroRate, rate);
    ASSERT_NE(CounterDatabase, nullptr);
    EXPECT_EQ(CounterDatabase->path(), counters);
    // The conversion message, then the window says which store stays current.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, std::string(shell::kStoreNotChosen) + "0001 >>> ΠΡΏΤΟ");
}

TEST_F(StoreSelectionTest, WindowChoosesWithF10AndLeavesWithF12)
{
    logIn("BOSS", {true, true, true});
    shell::MainWindow main(context, messages);
    main.setEndProgram([] {});
    ASSERT_TRUE(main.load());
    EXPECT_TRUE(main.item("katasthma(10)")->isEnabled()); // two stores, privileged user

    {
        // Nothing selected: F10 does nothing; F12 leaves without a change.
        shell::StoreSelectionWindow window(context, messages, &main);
        window.show();
        auto* list = window.findChild<QListWidget*>("List1_0");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(window.findChild<QLabel*>("Label1_2")->text().toStdString(), "0001 >>> ΠΡΏΤΟ");
        QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &f10);
        EXPECT_TRUE(window.isVisible());
        list->setCurrentRow(1);
        QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &f12);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(setting("Kvdikos"), "0001");
    }

    // Through the menu: choose the second store.
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<shell::StoreSelectionWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QListWidget*>("List1_0")->setCurrentRow(1);
        QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &f10);
    });
    ASSERT_EQ(context.euroMode, 2); // the load works in euro
    main.dispatch("katasthma(10)");
    EXPECT_EQ(setting("Kvdikos"), "0002");
    // The context the main window hands its windows now holds the chosen store's euro mode.
    EXPECT_EQ(&main.context(), &context);
    EXPECT_EQ(context.euroMode, 0);
    EXPECT_EQ(main.windowTitle().toStdString(), "Πρακτορείο τύπου και περιοδικών με κωδικό 0002 >>> ΔΕΎΤΕΡΟ");
    // The ticker and the minute timer now read the chosen store.
    EXPECT_EQ(main.dataSourcePath(), (install.programDir() / "0002.mdb").string());
    // So does every action and window from now on: the context holds the chosen file, and the
    // last-export message reads that store at the click.
    EXPECT_EQ(context.storeFile, "\\0002.mdb");
    openStore("0002")->execute("UPDATE taytothta SET TeleytaioArxeioEmail = 'x0002.zip'");
    messages.shown.clear();
    main.dispatch("stoix(15)");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text.rfind("Το τελευταίο αρχείο που έφυγε με e-mail είναι το x0002.zip\r", 0), 0u)
        << messages.last().text;
}

} // namespace
} // namespace kiostra::test
