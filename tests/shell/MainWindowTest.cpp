/*
 * Drives the main window through login, store opening, menus, timers and exit, and checks what it
 * leaves behind in messages, settings and the shared globals. The tests share one fixture: it
 * writes a store and the settings that point to it, then load() logs a user in, builds a window
 * and loads it. Window factories are registered by name, so a test can tell which window a menu
 * entry asked for. Store contents are changed through openStore(), while CounterDatabase and
 * CurrentMinuteStamp are read to see whether a store is open and which stamp was set.
 */
#include "tests/shell/ShellFixture.h"

#include "platform/Recordset.h"
#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Settings.h"
#include "shell/MainActions.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace kiostra::test {
namespace {

using shell::MainWindow;

// Title expected for store 0001, whose name is written as Πρώτο: it appears in capitals and keeps
// its accent. Without a store the title ends after "περιοδικών", as
// WithoutAStoreTheStoreMenusAreOffAndTimersIdle checks.
constexpr const char* kStoreCaption = "Πρακτορείο τύπου και περιοδικών με κωδικό 0001 >>> ΠΡΏΤΟ";

class MainWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeStore("0001", "Πρώτο");
        // These two settings make 0001 the current store. Tests that need a first start remove
        // them again with deleteApplication(), while the store file itself stays in place.
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
        settings::save("Zentara", "Stoixeia", "Epvnymia", "Πρώτο");
    }
    void TearDown() override
    {
        // The registry outlives a test, but its factories capture the fixture or the test's
        // locals, so their names are taken out here. A name can be listed twice or be unregistered
        // already (UnusableStoreFileIsReportedAndChangesNothing does both), so removing an absent
        // name has to be harmless.
        for (const auto& name : registered)
            shell::unregisterWindow(name);
        // The window works with references to the fixture's context and messages, so it goes
        // before the base class tears down.
        window.reset();
        ShellTest::TearDown();
    }
    // Can be called repeatedly in one test. The new window is constructed while the previous one
    // still exists; the assignment then destroys the previous one, before load() runs on the new.
    // Nothing here resets opened, ends or messages.shown, so tests that loop clear what they
    // count.
    MainWindow& load(const std::string& user, const UserRights& rights, bool expectLoaded = true)
    {
        logIn(user, rights);
        window = std::make_unique<MainWindow>(context, messages);
        // Set before load(), so that an end requested during the load would be counted too.
        window->setEndProgram([this] { ++ends; });
        // EXPECT rather than ASSERT: a googletest ASSERT returns without a value, which does not
        // compile in a method that returns a reference.
        EXPECT_EQ(window->load(), expectLoaded);
        return *window;
    }
    // A window that only counts how often the menu asked for it.
    void registerCounter(const std::string& name)
    {
        registered.push_back(name);
        shell::registerWindow(name,
                              [this, name](const WindowContext&, Messages&, QWidget*) -> std::unique_ptr<QWidget> {
                                  ++opened[name];
                                  // With no window to show, a test can trigger a modal entry
                                  // without being held up waiting for it to close.
                                  return nullptr;
                              });
    }
    bool visible(const char* id) { return window->item(id)->isVisible(); }
    bool enabled(const char* id) { return window->item(id)->isEnabled(); }
    // A QMenu's own isVisible() says whether it is popped up at the moment. Whether the group is
    // present in the menu bar is a property of its menuAction().
    bool groupVisible(const char* g) { return window->group(g)->menuAction()->isVisible(); }
    bool groupEnabled(const char* g) { return window->group(g)->menuAction()->isEnabled(); }

    std::unique_ptr<MainWindow> window;
    // Names to unregister in TearDown(). A test that calls shell::registerWindow() itself has to
    // add its name here.
    std::vector<std::string> registered;
    // Calls per window name, counted by the registerCounter() factories. Reading a name that was
    // not opened inserts it with 0, so the tests can compare without looking it up first.
    std::map<std::string, int> opened;
    int ends = 0;
};

TEST_F(MainWindowTest, OpensTheCurrentStore)
{
    load("ANNA", {true, true, true});
    EXPECT_EQ(window->windowTitle().toStdString(), kStoreCaption);
    EXPECT_EQ(context.storeCode, 1);
    // The context holds the file name with a leading backslash, whereas dataSourcePath() gives the
    // full path below the program directory.
    EXPECT_EQ(context.storeFile, "\\0001.mdb");
    EXPECT_DOUBLE_EQ(context.euroRate, 340.75);
    EXPECT_EQ(context.euroMode, 2);
    EXPECT_EQ(setting("LeitoyrgiaSeEuro"), "2");
    EXPECT_NE(CounterDatabase, nullptr);
    // Compared with the global rather than a literal, because this test sets no clock of its own.
    // It shows that the stamp in memory and the saved one agree after the load.
    EXPECT_EQ(setting("Kelvadi"), std::to_string(CurrentMinuteStamp));
    EXPECT_EQ(window->shortageTicker().interval(), 32768);
    EXPECT_EQ(window->minuteTimer().interval(), 60000);
    EXPECT_TRUE(window->minuteTimer().running());
    EXPECT_EQ(window->dataSourcePath(), (install.programDir() / "0001.mdb").string());
    EXPECT_TRUE(messages.shown.empty());
    for (const char* g : {"kinh", "pela", "para", "ektypo"})
        EXPECT_TRUE(groupEnabled(g)) << g;
}

TEST_F(MainWindowTest, MissingStoreFileClearsTheSettingsAndEnds)
{
    // 0007 is a well-formed code with no file behind it. That is handled differently from a
    // malformed code: the store settings are cleared, so the next start does not look for the same
    // file again.
    settings::save("Zentara", "Stoixeia", "Kvdikos", "0007");
    load("ANNA", {true, true, true}, false);
    EXPECT_TRUE(window->ended());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, "Δεν βρέθηκε η βάση εργασίας για το κατάστημα. Ξεκινήστε ξανά το πρόγραμμα");
    EXPECT_EQ(messages.last().title, "Προσοχή");
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(setting("Kvdikos"), "<none>");
    EXPECT_EQ(setting("Epvnymia"), "<none>");
    EXPECT_EQ(setting("LeitoyrgiaSeEuro"), "<none>");
}

TEST_F(MainWindowTest, NoStoreAndNoRightToRepairEnds)
{
    settings::deleteApplication("Zentara");
    // The first right decides here. Without it the load ends with the critical message; with it,
    // the same empty settings lead to the store details, as in
    // FirstStartLeadsTheRightfulUserToTheStoreDetails.
    load("ANNA", {false, true, true}, false);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text,
              "Δεν έχετε το δικαίωμα να μεταβάλλετε τη βάση\r Ζητήστε βοήθεια από το διαχειρηστή συστήματαος");
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(context.storeFile, "");
}

TEST_F(MainWindowTest, CodeThatIsNotFourDigitsOpensNoStore)
{
    // "0000" does have four digits but is refused as well: its number would be 0, the storeCode
    // that stands for no store.
    for (const char* code : {"0000", "1", "../0001", "abcd"}) {
        SCOPED_TRACE(code);
        settings::save("Zentara", "Stoixeia", "Kvdikos", code);
        messages.shown.clear();
        // The first right is withheld so that a refused code makes load() return false. A user who
        // has it would be led on to the store details instead.
        load("ANNA", {false, true, true}, false);
        EXPECT_EQ(context.storeCode, 0);
        EXPECT_EQ(context.storeFile, "");
        EXPECT_FALSE(CounterDatabase);
    }
}

TEST_F(MainWindowTest, FirstStartLeadsTheRightfulUserToTheStoreDetails)
{
    settings::deleteApplication("Zentara");
    // Registered by hand because this factory returns a real dialog; the name is listed so that
    // TearDown() removes a factory that refers to the local counter.
    registered.push_back("StoixeiaKatasthmatos");
    int shown = 0;
    shell::registerWindow("StoixeiaKatasthmatos",
                          [&](const WindowContext&, Messages&, QWidget* parent) -> std::unique_ptr<QWidget> {
                              ++shown;
                              // The zero timer fires once an event loop runs, which is after the
                              // load has put the dialog up and is waiting for it. Being tied to
                              // the dialog, it is dropped if the dialog is destroyed first.
                              auto details = std::make_unique<QDialog>(parent);
                              // The details window is where the first store gets its code.
                              QTimer::singleShot(0, details.get(), [d = details.get()] {
                                  settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
                                  d->accept();
                              });
                              return details;
                          });
    load("ANNA", {true, false, true});
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.shown.empty());
    // The settings were empty when the load began, so a code of 1 proves that they are read again
    // after the dialog closes and that the same load goes on to open the store.
    EXPECT_EQ(context.storeCode, 1);
    EXPECT_EQ(window->shortageTicker().interval(), 32768);
    EXPECT_TRUE(groupEnabled("kinh"));
}

TEST_F(MainWindowTest, WithoutAStoreTheStoreMenusAreOffAndTimersIdle)
{
    settings::deleteApplication("Zentara");
    load("ANNA", {true, true, true}); // no store-details window yet: the window stays up
    for (const char* g : {"kinh", "pela", "para", "ektypo"})
        EXPECT_FALSE(groupEnabled(g)) << g;
    // The ticker gets its interval of 32768 when a store is opened, so 0 shows that this part of
    // the load was not reached.
    EXPECT_EQ(window->shortageTicker().interval(), 0);
    EXPECT_FALSE(window->minuteTimer().running());
    EXPECT_EQ(window->windowTitle().toStdString(), "Πρακτορείο τύπου και περιοδικών");
}

// A store file that is there but cannot be used is reported by name and cause; the settings
// and the file stay exactly as they were, and the store details (which would write over the
// settings) are not opened.
TEST_F(MainWindowTest, UnusableStoreFileIsReportedAndChangesNothing)
{
    const auto store = install.programDir() / "0001.mdb";
    for (BadFile kind : {BadFile::Empty, BadFile::RandomBytes, BadFile::CutShort, BadFile::ForeignSchema}) {
        SCOPED_TRACE(badFileName(kind));
        // The previous pass left a damaged file, so a sound store is made afresh before the next
        // kind of damage is applied.
        std::filesystem::remove(store);
        makeStore("0001", "Πρώτο");
        spoil(store, kind);
        // A setting that has nothing to do with opening the store, there to show that unrelated
        // values survive too.
        settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", "41");
        const std::string before = bytesOf(store);
        registerCounter("StoixeiaKatasthmatos");
        messages.shown.clear();
        opened.clear();

        load("ANNA", {true, true, true}, false);
        EXPECT_TRUE(window->ended());
        EXPECT_EQ(opened["StoixeiaKatasthmatos"], 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.last().text;
        EXPECT_NE(text.find("«" + store.string() + "»"), std::string::npos) << text;
        EXPECT_NE(text.find(kind == BadFile::ForeignSchema ? "δεν είναι αρχείο του προγράμματος" : "κατεστραμμένο"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("αντίγραφο ασφαλείας"), std::string::npos) << text;
        // SQLite's own error texts, such as "file is not a database", contain this word, so
        // finding it would mean that raw engine text had reached the user.
        EXPECT_EQ(text.find("database"), std::string::npos) << "engine text shown: " << text;
        EXPECT_EQ(bytesOf(store), before);
        EXPECT_EQ(setting("Kvdikos"), "0001");
        EXPECT_EQ(setting("Epvnymia"), "Πρώτο");
        EXPECT_EQ(setting("ParastatikoTameiakhs"), "41");
        // SQLite creates a -wal file beside a database it opens in write-ahead mode; finding one
        // would mean that the refused file had left something next to it.
        EXPECT_FALSE(std::filesystem::exists(install.programDir() / "0001.mdb-wal"));
        shell::unregisterWindow("StoixeiaKatasthmatos");
    }
}

// Another program holding the store locked: "try again", and a retry once it lets go opens it.
TEST_F(MainWindowTest, BusyStoreCanBeTriedAgain)
{
    auto holder = openStore("0001");
    // In write-ahead mode BEGIN EXCLUSIVE alone still lets other connections read. The exclusive
    // locking mode, set before the transaction, keeps them out altogether. The update writes the
    // column back to itself, so the store's data does not change.
    holder->execute("PRAGMA locking_mode=EXCLUSIVE");
    holder->execute("BEGIN EXCLUSIVE");
    holder->execute("UPDATE taytothta SET Onomasia_katasthmatos = Onomasia_katasthmatos");

    // First answer: try again (still busy); second: give up.
    messages.answers = {MsgResult::Retry, MsgResult::Cancel};
    registerCounter("StoixeiaKatasthmatos");
    load("ANNA", {true, true, true}, false);
    EXPECT_TRUE(window->ended());
    EXPECT_EQ(opened["StoixeiaKatasthmatos"], 0);
    // Two attempts, two messages: the first is answered with Retry, the store is still locked, and
    // Cancel on the second ends the program. Unlike a missing file, a busy one leaves the settings
    // alone.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.last().buttons, MsgButtons::RetryCancel);
    EXPECT_NE(messages.last().text.find("«" + (install.programDir() / "0001.mdb").string() + "»"), std::string::npos);
    EXPECT_NE(messages.last().text.find("Δοκιμάστε ξανά"), std::string::npos) << messages.last().text;
    EXPECT_EQ(setting("Kvdikos"), "0001");
    EXPECT_EQ(setting("Epvnymia"), "Πρώτο");

    // The other program lets go while the message is up: the retry opens the store.
    struct ReleaseOnShow : ScriptedMessages {
        // Points to the test's unique_ptr, so reset() in show() destroys the connection itself.
        // That rolls its transaction back and frees the lock before the Retry answer is returned;
        // a further call would find it empty and do nothing.
        std::unique_ptr<Database>* holder = nullptr;
        MsgResult show(const MessageRequest& r) override
        {
            holder->reset();
            return ScriptedMessages::show(r);
        }
        using Messages::show;
    } release;
    release.holder = &holder;
    release.answers = {MsgResult::Retry};
    logIn("ANNA", {true, true, true});
    // Built by hand because load() passes the fixture's messages, and this window needs the ones
    // that release the lock.
    window = std::make_unique<MainWindow>(context, release);
    EXPECT_TRUE(window->load());
    EXPECT_EQ(release.shown.size(), 1u);
    EXPECT_EQ(window->windowTitle().toStdString(), kStoreCaption);
}

// What one user should see. hidden entries must be both invisible and disabled, hiddenGroups are
// absent from the menu bar, and disabledGroups stay visible but cannot be opened. Entries and
// groups not listed are not checked.
struct RightsCase {
    const char* user;
    UserRights rights;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    std::vector<const char*> hiddenGroups;
    std::vector<const char*> disabledGroups;
};

TEST_F(MainWindowTest, MenusFollowTheRights)
{
    // The rights work separately: ELENI has just the first, which brings kin(80) and par(10),
    // while the missing second hides ektyp(15) and ektyp(20) and the missing third hides the group
    // st. User "1" holds all three and still sees little beyond sales, so the user code outweighs
    // the rights.
    const RightsCase cases[] = {
        {"1",
         {true, true, true},
         {"kin(20)", "ext(10)"},
         {"kin(50)", "kin(60)", "kin(80)", "kin(85)", "kin(90)", "kin(110)", "pel(10)", "par(10)", "ektyp(10)",
          "stoix(10)", "katasthma(10)"},
         {"pela", "para", "ektypo", "st", "kat"},
         {}},
        {"ANNA",
         {false, false, false},
         {"kin(20)", "kin(50)", "kin(60)", "pel(10)", "pel(15)", "ektyp(10)"},
         {"kin(80)", "kin(85)", "kin(90)", "kin(110)", "pel(12)", "par(30)", "ektyp(15)", "ektyp(20)"},
         {"st"},
         {"para"}},
        {"BOSS",
         {true, true, true},
         {"kin(80)", "kin(85)", "kin(90)", "kin(110)", "ektyp(15)", "ektyp(20)", "stoix(10)", "stoix(15)", "par(10)",
          "par(20)"},
         {"kin(30)", "kin(40)", "kin(70)", "kin(100)", "pel(12)", "pel(20)", "par(30)", "stoix(20)"},
         {},
         {}},
        {"ELENI", {true, false, false}, {"kin(80)", "par(10)"}, {"ektyp(15)", "ektyp(20)"}, {"st"}, {}},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.user);
        load(c.user, c.rights);
        // Shown entries are checked for visibility alone, since an entry such as kin(50) is
        // visible but disabled while its window is not registered.
        for (const char* id : c.shown)
            EXPECT_TRUE(visible(id)) << id;
        for (const char* id : c.hidden) {
            EXPECT_FALSE(visible(id)) << id;
            EXPECT_FALSE(enabled(id)) << id; // hidden entries are disabled too
        }
        for (const char* g : c.hiddenGroups)
            EXPECT_FALSE(groupVisible(g)) << g;
        for (const char* g : c.disabledGroups) {
            EXPECT_TRUE(groupVisible(g)) << g;
            EXPECT_FALSE(groupEnabled(g)) << g;
        }
    }
}

TEST_F(MainWindowTest, EntriesWithoutTheirWindowAreDisabled)
{
    load("BOSS", {true, true, true});
    EXPECT_TRUE(visible("kin(50)"));
    EXPECT_FALSE(enabled("kin(50)"));
    registerCounter("Eidh");
    // Loaded again after the registration, so the test does not require a window that is already
    // loaded to notice a newly registered one.
    load("BOSS", {true, true, true});
    EXPECT_TRUE(enabled("kin(50)"));
    EXPECT_EQ(window->item("kin(50)")->text().toStdString(), "Κατάλογος ειδών");
    EXPECT_EQ(window->item("kin(50)")->shortcut(), QKeySequence("Ctrl+U"));
}

// A window the menu opens gets the main window's message service and context (the one the
// login made, not a copy, so that it sees the values of the moment) and lives as long as its
// kind says: a modal one until it closes; a modeless one until it closes or the main window
// goes, one copy at a time; a criteria window (which unloads itself from its exit button)
// until it closes, the main window goes, or a fresh copy replaces it - the earlier copy going
// before the fresh one is made, since its destructor lets go of what the fresh one sets up.
TEST_F(MainWindowTest, MenuWindowsLiveAsLongAsTheirKindSays)
{
    // QPointer turns null when its dialog is destroyed, so these lists record how many copies were
    // made and which of them still live, without owning them.
    std::map<std::string, std::vector<QPointer<QDialog>>> made;
    std::vector<Messages*> given;
    std::vector<const WindowContext*> contexts;
    for (const char* name : {"Posothta_main", "Eidh", "FEktypvseis"}) {
        registered.push_back(name);
        shell::registerWindow(
            name, [&, name](const WindowContext& c, Messages& m, QWidget* parent) -> std::unique_ptr<QWidget> {
                given.push_back(&m);
                contexts.push_back(&c);
                for (const QPointer<QDialog>& earlier : made[name])
                    EXPECT_TRUE(earlier.isNull()) << name << ": a fresh copy made while an earlier one lives";
                auto w = std::make_unique<QDialog>(parent);
                // Closes the modal window from within its own event loop; otherwise dispatch()
                // would wait for it and not return.
                if (std::string_view(name) == "Posothta_main")
                    QTimer::singleShot(0, w.get(), &QDialog::accept);
                made[name].push_back(w.get());
                return w;
            });
    }
    load("BOSS", {true, true, true});
    auto alive = [&](const char* name, size_t i) { return !made[name].at(i).isNull(); };
    // deleteLater() takes effect through a posted event, and no event loop runs between these
    // steps, so the pending deletions are delivered by hand.
    auto runDeferredDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    // What the criteria windows' exit button does.
    auto unload = [](QDialog* w) {
        w->hide();
        w->deleteLater();
    };

    window->dispatch("kin(60)");
    ASSERT_EQ(made["Posothta_main"].size(), 1u);
    // Checked without delivering deferred deletes: the modal window has to be gone by the time
    // dispatch() returns.
    EXPECT_FALSE(alive("Posothta_main", 0)) << "a modal window outlived its closing";

    window->dispatch("kin(50)");
    window->dispatch("kin(50)");
    ASSERT_EQ(made["Eidh"].size(), 1u) << "a second copy of a modeless window";
    EXPECT_TRUE(made["Eidh"][0]->isVisible());
    made["Eidh"][0]->close();
    runDeferredDeletes();
    EXPECT_FALSE(alive("Eidh", 0)) << "a closed modeless window stayed";
    window->dispatch("kin(50)");
    ASSERT_EQ(made["Eidh"].size(), 2u);

    window->dispatch("ektyp(10)");
    window->dispatch("ektyp(10)");
    ASSERT_EQ(made["FEktypvseis"].size(), 2u);
    EXPECT_TRUE(made["FEktypvseis"][1]->isVisible());
    made["FEktypvseis"][1]->close();
    runDeferredDeletes();
    EXPECT_FALSE(alive("FEktypvseis", 1)) << "a closed criteria window stayed";
    window->dispatch("ektyp(10)");
    // Leaves copy 2 hidden with its deletion pending. The next dispatch() must destroy it before
    // making copy 3, which the factory checks, and the deletions delivered after that must not
    // upset the replacement. The last dispatch() then replaces copy 3 with copy 4.
    unload(made["FEktypvseis"][2]);
    window->dispatch("ektyp(10)"); // before the unload has run
    runDeferredDeletes();
    window->dispatch("ektyp(10)"); // after it
    ASSERT_EQ(made["FEktypvseis"].size(), 5u);

    window.reset();
    runDeferredDeletes();
    EXPECT_FALSE(alive("Eidh", 1)) << "an open modeless window outlived the main window";
    EXPECT_FALSE(alive("FEktypvseis", 4)) << "a criteria window outlived the main window";
    // Eight windows were made in total: one Posothta_main, two Eidh and five FEktypvseis.
    // Comparing addresses proves that they received the fixture's own objects and not copies.
    EXPECT_EQ(given, std::vector<Messages*>(8, &messages));
    EXPECT_EQ(contexts, std::vector<const WindowContext*>(8, &context));
}

TEST_F(MainWindowTest, AHiddenEntryRefusesEvenWhenTriggered)
{
    struct Case {
        const char* user;
        UserRights rights;
        const char* id;
        const char* target;
        bool opens;
    };
    const Case cases[] = {
        {"ANNA", {false, true, true}, "kin(80)", "MetabolhKvdikvn", false},
        {"ANNA", {true, true, true}, "kin(80)", "MetabolhKvdikvn", true},
        {"ANNA", {false, true, true}, "par(20)", "kathgories", false}, // Ctrl+K in a disabled menu
        {"ANNA", {true, true, true}, "par(20)", "kathgories", true},
        {"ANNA", {true, false, true}, "ektyp(15)", "FEktypvseis2", false},
        {"ANNA", {true, true, false}, "stoix(10)", "StoixeiaKatasthmatos", false},
        {"1", {true, true, true}, "kin(60)", "Posothta_main", false}, // Ctrl+L
        {"1", {true, true, true}, "pel(10)", "Pelatologio", false},
        {"ANNA", {true, true, true}, "kin(70)", "Entypo", false}, // hidden in every configuration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.id);
        opened.clear();
        registerCounter(c.target);
        load(c.user, c.rights);
        // The entry is asked for in two ways, through its action and directly by dispatch(). An
        // allowed entry therefore counts 2 and a refused one 0; a count of 1 would mean that the
        // two ways disagree.
        window->item(c.id)->trigger();
        window->dispatch(c.id);
        EXPECT_EQ(opened[c.target], c.opens ? 2 : 0);
    }
}

TEST_F(MainWindowTest, ShortcutOfAHiddenEntryDoesNothing)
{
    registerCounter("Posothta_main");
    // Ctrl+L: the minimum quantities, hidden from the sales-only user.
    const std::pair<const char*, int> cases[] = {{"1", 0}, {"ANNA", 1}};
    for (const auto& [user, expected] : cases) {
        SCOPED_TRACE(user);
        opened.clear();
        load(user, {true, true, true});
        window->show();
        window->activateWindow();
        // Qt delivers shortcuts to the active window, and activateWindow() is merely a request to
        // the window system, so the window is also made active directly before the key is sent.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(opened["Posothta_main"], expected);
    }
}

TEST_F(MainWindowTest, SalesEntryNeedsTheRetailSettings)
{
    struct Case {
        const char* document; // nullptr: not set at all
        const char* customer;
        const char* title; // nullptr: the sales window opens
    };
    // The document is checked before the customer: with both unset, the message is the one about
    // the document. Unset, empty and "-1" all count as not chosen for the document, and unset and
    // "-1" for the customer.
    const Case cases[] = {
        {nullptr, nullptr, "Ορίστε το δελτίο λιανικής πώλησης"}, {"", "5", "Ορίστε το δελτίο λιανικής πώλησης"},
        {"-1", "5", "Ορίστε το δελτίο λιανικής πώλησης"},        {"3", nullptr, "Ορίστε το πελάτη λιανικής πώλησης"},
        {"3", "-1", "Ορίστε το πελάτη λιανικής πώλησης"},        {"3", "5", nullptr},
    };
    registerCounter("Timologhsh");
    load("1", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document ? c.document : "<none>") + "/" + (c.customer ? c.customer : "<none>"));
        // Both are removed first so that a value from the previous case cannot stand in for one
        // this case leaves unset. The window is not reloaded, so the entry has to read the
        // settings at each use.
        settings::remove("Zentara", "Stoixeia", "ParastatikoTameiakhs");
        settings::remove("Zentara", "Stoixeia", "PelathsLianikhs");
        if (c.document)
            settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", c.document);
        if (c.customer)
            settings::save("Zentara", "Stoixeia", "PelathsLianikhs", c.customer);
        messages.shown.clear();
        opened.clear();
        window->dispatch("kin(20)");
        if (c.title) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.last().title, c.title);
            EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
            EXPECT_EQ(opened["Timologhsh"], 0);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(opened["Timologhsh"], 1);
        }
    }
}

TEST_F(MainWindowTest, ShortageTickerListsTheShortItems)
{
    {
        auto db = openStore("0001");
        int aa = 1;
        // (description, watched, minimum, stock): A, B and C are short; D has stock, E is unwatched.
        const std::tuple<const char*, bool, int, int> items[] = {
            {"C", true, 5, 5}, {"A", true, 2, 0}, {"D", true, 1, 9}, {"B", true, 3, -1}, {"E", false, 9, 0}};
        for (const auto& [desc, watched, minimum, stock] : items) {
            db->execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, Perigrafh) VALUES (0, ?, ?, ?)",
                        {aa, std::string("K") + desc, desc});
            db->execute("INSERT INTO Posothta_eidvn (einaiDiagrameno, AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas,"
                        " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (0, ?, ?, ?, ?, ?, ?)",
                        {aa, aa, std::string("K") + desc, stock, watched, minimum});
            ++aa;
        }
    }
    // The sales entry opens a window of its own.
    settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", "3");
    settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "5");
    registered.push_back("Timologhsh");
    QPointer<QWidget> sales;
    shell::registerWindow("Timologhsh", [&](const WindowContext&, Messages&, QWidget* parent) {
        // Qt::Window makes this a window of its own although it has a parent; a plain child would
        // be drawn inside the main window and would stay invisible while that is not shown.
        auto w = std::make_unique<QWidget>(parent, Qt::Window);
        sales = w.get();
        return w;
    });
    load("ANNA", {});
    std::vector<std::string> panel;
    window->setShortagePanel([&](const std::string& text) { panel.push_back(text); });

    // No sales window: nothing is touched and the interval stays.
    window->shortageTicker().setInterval(1000);
    window->shortageTick();
    EXPECT_TRUE(panel.empty());
    EXPECT_EQ(window->shortageTicker().interval(), 1000);

    window->dispatch("kin(20)");
    ASSERT_TRUE(sales && sales->isVisible());
    window->shortageTick();
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel.back(), "A -- B -- C -- ");
    EXPECT_EQ(window->shortageTicker().interval(), 45000);

    // With stock 100 no item is at or below its minimum, the highest being 9. The second tick has
    // to query the store again to notice.
    openStore("0001")->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100");
    window->shortageTick();
    EXPECT_EQ(panel.back(), "Δεν υπάρχουν ελλείψεις");

    // Closed again, before and after it is deleted: the ticker rests.
    sales->close();
    // In the first pass the window is closed but not yet destroyed; delivering the deferred delete
    // at the end of that pass makes the second one run with the window gone. The panel stays at
    // the two texts it already had.
    for (int deleted = 0; deleted < 2; ++deleted) {
        SCOPED_TRACE(deleted);
        window->shortageTicker().setInterval(1000);
        window->shortageTick();
        EXPECT_EQ(panel.size(), 2u);
        EXPECT_EQ(window->shortageTicker().interval(), 1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sales.isNull());
}

TEST_F(MainWindowTest, MinuteTimerKeepsAboveTheLastExport)
{
    // The clock is fixed before the load and gives stamp 14016065, the number that
    // LastExportMessage shows as 13/12/2026 09:05. Divided by 1440 it leaves 545 minutes, which is
    // 09:05.
    setMinuteClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5)); });
    load("ANNA", {});
    struct Case {
        std::optional<int64_t> lastExport;
        int32_t expected;
    };
    // The order matters: after the first case has lifted the stamp to 14100002, the next expects
    // 14016065 again, so each tick starts from the clock and not from the previous stamp. An
    // export stamp that is greater than the clock's is exceeded by 2, and a missing one changes
    // nothing.
    const Case cases[] = {
        {14'100'000, 14'100'002}, // an export stamped in the future lifts the stamp
        {14'016'065, 14'016'065}, // equal values are left alone
        {14'000'000, 14'016'065},
        {std::nullopt, 14'016'065},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastExport ? *c.lastExport : -1);
        openStore("0001")->execute("UPDATE taytothta SET AriumosTeleytaiasEjagvghs = ?",
                                   {c.lastExport ? Value(static_cast<long long>(*c.lastExport)) : Value()});
        window->minuteTick();
        EXPECT_EQ(CurrentMinuteStamp, c.expected);
        EXPECT_EQ(setting("Kelvadi"), std::to_string(c.expected));
        EXPECT_TRUE(window->minuteTimer().enabled());
    }
}

TEST_F(MainWindowTest, SalesPauseStopsBothTimers)
{
    load("ANNA", {});
    window->setTimersEnabled(false);
    EXPECT_FALSE(window->shortageTicker().running());
    EXPECT_FALSE(window->minuteTimer().running());
    // Pausing must not lose the interval, since the ticker is expected to run again once the pause
    // is over.
    EXPECT_EQ(window->shortageTicker().interval(), 32768);
    window->setTimersEnabled(true);
    EXPECT_TRUE(window->shortageTicker().running());
    EXPECT_TRUE(window->minuteTimer().running());
}

TEST_F(MainWindowTest, ExitWritesTheLastUseDateAndEnds)
{
    load("ANNA", {});
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the exit has already run when the checks
    // below are made.
    QCoreApplication::sendEvent(window.get(), &f12);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(window->ended());
    EXPECT_EQ(setting("Hmeromhnia"), QDate::currentDate().toString("dd/MM/yyyy").toStdString());
    EXPECT_FALSE(CounterDatabase);
    window->close(); // closing afterwards does not run the exit twice
    EXPECT_EQ(ends, 1);
}

// SIGTERM (a shutdown; SIGHUP and SIGINT alike) ends the program as its exit does, from the event
// loop: a modal window waiting for an answer is closed first, so that what opened it goes on with
// the store still open; a signal once the end is under way changes nothing.
TEST_F(MainWindowTest, ASignalEndsTheProgramAsItsExitOnceNoWindowWaits)
{
    load("ANNA", {});
    // Has to come before the first raise(): by default SIGTERM would end the test process itself.
    shell::endAsTheProgramHoweverAsked();
    // Starts at -1 so that a dialog that never returned cannot be taken for one that returned
    // before the exit ran, which gives 0.
    int endsAfterTheDialog = -1;
    bool storeOpenAfterTheDialog = false;
    // Queued so that the dialog runs inside the event loop of qWaitFor() below. The signal arrives
    // in the dialog's nested loop, exec() returns, the two values are noted, and only then may the
    // outer loop run the exit.
    QTimer::singleShot(0, window.get(), [&] {
        QDialog asking(window.get());
        asking.setModal(true);
        QTimer::singleShot(50, &asking, [] { std::raise(SIGTERM); });
        asking.exec();
        endsAfterTheDialog = ends;
        storeOpenAfterTheDialog = CounterDatabase != nullptr;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 10000)) << "the signal did not end the program";
    EXPECT_EQ(endsAfterTheDialog, 0) << "the exit came before the dialog was closed";
    EXPECT_TRUE(storeOpenAfterTheDialog) << "the store closed under the dialog's opener";
    EXPECT_TRUE(window->ended());
    EXPECT_FALSE(CounterDatabase);
    EXPECT_EQ(setting("Hmeromhnia"), QDate::currentDate().toString("dd/MM/yyyy").toStdString());
    std::raise(SIGHUP);
    // Signals are acted on from the event loop, so it gets time to run; checking at once would
    // pass even if a second exit were on its way.
    QTest::qWait(300);
    EXPECT_EQ(ends, 1) << "a signal during the end ran the exit again";
}

// A signal that comes while the main window loads ends the program once the window is loaded,
// from the event loop: run in the middle of the load, the exit closed the store that the load then
// opened, and its end came before any event loop ran, where nothing took it.
TEST_F(MainWindowTest, ASignalDuringTheLoadEndsTheProgramOnceLoaded)
{
    shell::endAsTheProgramHoweverAsked();
    logIn("ANNA", {});
    window = std::make_unique<MainWindow>(context, messages);
    window->setEndProgram([this] { ++ends; });
    // Raised between construction and load(), which is why this test does not use the fixture's
    // load(). raise() returns after the handler has run, so the signal is already waiting when the
    // load begins.
    std::raise(SIGTERM); // the load's first look at the events finds it
    ASSERT_TRUE(window->load());
    EXPECT_EQ(ends, 0) << "the exit ran during the load";
    EXPECT_TRUE(CounterDatabase) << "the store is closed after the load";
    EXPECT_FALSE(window->ended());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000)) << "the signal was lost";
    EXPECT_TRUE(window->ended());
    EXPECT_FALSE(CounterDatabase);
    EXPECT_EQ(setting("Hmeromhnia"), QDate::currentDate().toString("dd/MM/yyyy").toStdString());
}

TEST_F(MainWindowTest, LastExportMessage)
{
    load("BOSS", {true, true, true});
    openStore("0001")->execute("UPDATE taytothta SET TeleytaioArxeioEmail = 'x0001.zip', "
                               "AriumosTeleytaiasEjagvghs = 14016065");
    window->dispatch("stoix(15)");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().title, "Τελευταία ενημέρωση");
    EXPECT_EQ(messages.last().text,
              "Το τελευταίο αρχείο που έφυγε με e-mail είναι το x0001.zip\r"
              "Τελευταίος αριθμός ΑΑ = 14016065   = 13/12/2026 τη: 09:05");

    // A store whose export was never recorded shows no number and no date.
    openStore("0001")->execute("UPDATE taytothta SET TeleytaioArxeioEmail = NULL, AriumosTeleytaiasEjagvghs = NULL");
    window->dispatch("stoix(15)");
    EXPECT_EQ(messages.last().text, "Το τελευταίο αρχείο που έφυγε με e-mail είναι το \rΤελευταίος αριθμός ΑΑ = ");
}

TEST_F(MainWindowTest, DeletingReturnedPressItemsAsksFirst)
{
    load("BOSS", {true, true, true});
    {
        auto db = openStore("0001");
        // (press, returned): only the first is removed.
        const std::pair<bool, bool> rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
        int aa = 1;
        for (const auto& [press, returned] : rows)
            db->execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, EinaiTyposOrZentara, Exei_epistraffei)"
                        " VALUES (0, ?, ?, ?, ?)",
                        {aa, "K" + std::to_string(aa), press, returned}),
                ++aa;
    }
    messages.answers = {MsgResult::No};
    // -1 means that the user declined, as opposed to 0 for nothing found. The Yes that follows
    // must still count 1, which it could not if the declined call had deleted the row.
    EXPECT_EQ(shell::DeleteReturnedPressItems(currentStorePath(context), messages), -1);
    EXPECT_EQ(messages.last().title, "Διαγραφή ειδών τύπου που έχει επιστραφεί");
    EXPECT_EQ(messages.last().text, "Θα γίνει μηδενισμός των περιοδικών που έχουν επιστραφεί");
    EXPECT_EQ(messages.last().buttons, MsgButtons::YesNo);
    // With Yes a second message reports the result, so last() is now that report and no longer the
    // question.
    messages.answers = {MsgResult::Yes};
    EXPECT_EQ(shell::DeleteReturnedPressItems(currentStorePath(context), messages), 1);
    EXPECT_EQ(messages.last().text, "Έσβησαν συνολικά 1 περιοδικά");
    EXPECT_EQ(messages.last().title, "Αποτελέσματα");
    EXPECT_EQ(openStore("0001")->scalar("SELECT count(*) FROM Eidos")->toInt64(), 3);
    messages.answers = {MsgResult::Yes};
    EXPECT_EQ(shell::DeleteReturnedPressItems(currentStorePath(context), messages), 0);
    EXPECT_EQ(messages.last().text, "Έσβησαν συνολικά 0 περιοδικά");
}

} // namespace
} // namespace kiostra::test
