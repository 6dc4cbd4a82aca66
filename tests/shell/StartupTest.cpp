/*
 * Checks what happens around the program's start: the single-instance lock and disk space test,
 * the report of unwritable settings, the search for store files, the rules for the store menu and
 * store codes, the choice of companion program, and the note shown while a store's close waits.
 * The tests call the shell functions directly and read the outcome from return values, the
 * scripted messages or the visible windows. Files and settings come from the fixture's temporary
 * installation.
 */
#include "tests/shell/ShellFixture.h"

#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "platform/Environment.h"
#include "platform/Settings.h"
#include "platform/StoreFileSharing.h"
#include "shell/CloseWaitNote.h"
#include "shell/StoreOpen.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace kiostra::test {
namespace {

using shell::StartCheck;

class StartupTest : public ShellTest {};

// The test itself plays the first instance by holding the lock under the name checkStart uses. The
// second start must then leave its lock pointer null and show no message.
TEST_F(StartupTest, SecondInstanceEndsSilently)
{
    env::InstanceLock first("Kiostra");
    ASSERT_TRUE(first.acquired());
    std::unique_ptr<env::InstanceLock> lock;
    EXPECT_EQ(shell::checkStart(messages, lock), StartCheck::SecondInstance);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(lock, nullptr);
}

// The minute stamp cannot be kept when the settings file cannot be written: the user is told
// which file, once.
TEST_F(StartupTest, SettingsThatCannotBeSavedAreReported)
{
    shell::tellWhenSettingsCannotBeSaved(messages);
    const auto file = install.settingsDir() / "zentara.settings";
    std::filesystem::remove(file);
    // A directory with something in it now stands under the settings file's name, so the file can
    // be neither written nor put in its place. Both saves below fail, with different values, yet
    // one message is expected.
    std::filesystem::create_directories(file / "in-the-way");
    settings::save("Zentara", "Stoixeia", "Kelvadi", "13654321");
    settings::save("Zentara", "Stoixeia", "Kelvadi", "13654322");
    // The handler works with this test's messages object, so it is taken off before that object
    // goes.
    settings::setWriteFailureHandler({});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_NE(messages.last().text.find("«" + file.string() + "»"), std::string::npos) << messages.last().text;
    std::filesystem::remove_all(file);
}

TEST_F(StartupTest, FreeSpaceThresholdIsOneThousandKilobytes)
{
    struct Case {
        uintmax_t freeBytes;
        StartCheck expected;
    };
    const Case cases[] = {
        {0, StartCheck::LowDiskSpace},
        {1'023'999, StartCheck::LowDiskSpace}, // 999.999 KB
        {1'024'000, StartCheck::Continue},     // exactly 1000 KB passes
        {50'000'000, StartCheck::Continue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        messages.shown.clear();
        env::setFreeBytesOverride([&](const std::filesystem::path&) { return c.freeBytes; });
        // Declared inside the loop so that each case releases its lock at the end. Kept longer,
        // the lock from the 1'024'000 case would make the next start a second instance.
        std::unique_ptr<env::InstanceLock> lock;
        EXPECT_EQ(shell::checkStart(messages, lock), c.expected);
        if (c.expected == StartCheck::LowDiskSpace) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.last().title, "ΜΗ ΕΠΑΡΚΗΣ χώρος στο δίσκο");
            EXPECT_EQ(messages.last().text,
                      "Δεν υπάρχει αρκετός διαθέσιμος χώρος στο δίσκο\rΕλάχιστη απαίτηση το 1ΜΒ.");
            EXPECT_EQ(messages.last().icon, MsgIcon::Information);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_NE(lock, nullptr); // the lock is held for the life of the program
        }
    }
}

// A name counts by its extension's ending in any case, so 0001.MDB and even notes.xmdb are found,
// while a bare mdb and 9999.mdb.d are not. QORVEX.mdb and vastora.mdb are left out by name. The
// result is expected in sorted order.
TEST_F(StartupTest, ScanFindsStoreFilesOnly)
{
    for (const char* name :
         {"1234.mdb", "0001.MDB", "QORVEX.mdb", "vastora.mdb", "notes.xmdb", "logo.jpg", "mdb", "zentara.ini"})
        std::ofstream(install.programDir() / name) << "x";
    std::filesystem::create_directories(install.programDir() / "9999.mdb.d");

    EXPECT_EQ(shell::ScanStoreFiles(), (std::vector<std::string>{"0001.MDB", "1234.mdb", "notes.xmdb"}));
}

TEST_F(StartupTest, StoreMenuNeedsTwoStoresAndTheHiddenKeysRight)
{
    EXPECT_TRUE(shell::storeMenuEnabled(2, true));
    EXPECT_FALSE(shell::storeMenuEnabled(2, false));
    EXPECT_FALSE(shell::storeMenuEnabled(1, true));
    EXPECT_FALSE(shell::storeMenuEnabled(0, true));
}

// A code becomes part of a file name, so length alone is not enough: ../1 has four characters but
// would lead out of the folder. Full-width digits are refused too, as only ASCII 0 to 9 count.
TEST_F(StartupTest, OnlyFourDigitCodesNameAStore)
{
    for (const char* good : {"0000", "0007", "1234"})
        EXPECT_TRUE(shell::isFourDigitCode(good)) << good;
    for (const char* bad : {"", "7", "007", "00077", "../1", "12a4", " 123", "１２３４"})
        EXPECT_FALSE(shell::isFourDigitCode(bad)) << bad;
}

// Once KELVADI.EXE is present, true in either spelling selects morvani.exe, though no such file is
// made here. Any other value, or no setting, gives kelvadi.exe.
TEST_F(StartupTest, CompanionFollowsTheCentralStoreSetting)
{
    EXPECT_EQ(shell::chooseCompanion(), ""); // no updater in the program folder: nothing starts
    std::ofstream(install.programDir() / "KELVADI.EXE") << "x";
    const std::pair<const char*, const char*> cases[] = {
        {"True", "morvani.exe"},  {"true", "morvani.exe"}, {"False", "kelvadi.exe"},
        {"false", "kelvadi.exe"}, {"xyz", "kelvadi.exe"},  {nullptr, "kelvadi.exe"},
    };
    for (const auto& [central, companion] : cases) {
        SCOPED_TRACE(central ? central : "<none>");
        // The null case must remove the setting, or the value xyz from the case before would still
        // be read.
        if (central)
            settings::save("Zentara", "Stoixeia", "EinaiToKentriko", central);
        else
            settings::remove("Zentara", "Stoixeia", "EinaiToKentriko");
        EXPECT_EQ(shell::chooseCompanion(), companion);
    }
}

// The store's close that waits for another account's copy shows its note in a window of its own,
// its lines as given, and takes it away once the wait is over: a wait that ends just after the note
// showed keeps it up long enough to be seen (0.7 s), a longer one takes it away at once.
TEST_F(StartupTest, AStoresCloseThatWaitsShowsItsNoteUntilTheWaitIsOver)
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    const auto note = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CloseWait" && w->isVisible())
                return qobject_cast<QLabel*>(w);
        return static_cast<QLabel*>(nullptr);
    };
    shell::showCloseWaits();
    const Clock::time_point showing = Clock::now();
    storefile::closeWaitNote()("Περιμένετε: η αντιγραφή.\rΜην κλείσετε τον υπολογιστή.");
    ASSERT_NE(note(), nullptr);
    EXPECT_EQ(note()->text().toStdString(), "Περιμένετε: η αντιγραφή.\nΜην κλείσετε τον υπολογιστή.");
    storefile::closeWaitNote()("Περιμένετε: η αντιγραφή.\rΜην κλείσετε τον υπολογιστή.");
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return w->objectName() == "CloseWait"; }),
              1)
        << "a note given again is shown once";
    storefile::closeWaitNote()("");
    // The call that ends the wait returns only when the note has had its 0.7 s. The 690 ms limit
    // leaves 10 ms for timer rounding.
    EXPECT_GE(Clock::now() - showing, 690ms) << "the note flashed";
    EXPECT_EQ(note(), nullptr);

    storefile::closeWaitNote()("Περιμένετε.");
    ASSERT_NE(note(), nullptr);
    // Sleeping 800 ms uses up the 0.7 s beforehand, so ending the wait has nothing left to hold
    // for and must return within 300 ms.
    std::this_thread::sleep_for(800ms);
    const Clock::time_point over = Clock::now();
    storefile::closeWaitNote()("");
    EXPECT_LT(Clock::now() - over, 300ms) << "a note shown long enough stayed after the wait";
    EXPECT_EQ(note(), nullptr);
}

} // namespace
} // namespace kiostra::test
