/*
 * Checks how users are stored and found, how login attempts are judged and counted, and how the
 * login window and its user maintenance behave. The cases work at three levels: the user database
 * directly, a LoginSession that gets a name and password per attempt, and a LoginWindow driven
 * through its named widgets. Two counts run side by side: the session's own, which ends the
 * program at the fourth failure, and one kept per name in the settings, which outlives the session
 * and makes the name wait. What the user would be told is read back from the fixture's `messages`,
 * which several cases clear between steps so that one message can be expected.
 */
#include "tests/shell/ShellFixture.h"

#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "database/Cipher.h"
#include "platform/Settings.h"
#include "shell/Login.h"
#include "shell/LoginWindow.h"
#include "tests/support/ShownWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <vector>

namespace kiostra::test {
namespace {

using shell::LoginResult;

// The texts are compared whole, so the trailing blank and the capitals without accents are part of
// what is expected.
constexpr const char* kWrongLogin = "Εχετε δώσει λάθος Ονομα ή κωδικό ";
constexpr const char* kWrongLoginTitle = "Εισαγωγή Ονόματος / κωδικού";
constexpr const char* kMissingCredentials = "Δεν έχετε δώσει το Ονομα του χρήστη ή το κωδικό του";

// Gives each case a fresh user database on top of the shell fixture. Cases for the window move it
// into the window, and `users` is null from then on.
class LoginTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        users = makeUserDatabase();
    }
    std::unique_ptr<Database> users;
};

// The name is given in small letters with blanks around it, and the expected cipher text is that
// of the trimmed capitals, so both are applied before enciphering. The password column must hold
// an encoded Argon2id hash in which the password cannot be read.
TEST_F(LoginTest, NamesAreEncipheredAndPasswordsHashed)
{
    addTestUser(*users, " nikos ", "pw1", {});
    Statement s = users->prepare("SELECT uname, upass FROM codes");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column(0).toText(), EncipherText("NIKOS", std::string_view("12345")));
    EXPECT_EQ(s.column(1).toText().rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(s.column(1).toText().find("PW1"), std::string::npos);
}

TEST_F(LoginTest, LoginIgnoresCaseAndSurroundingBlanks)
{
    // The two users differ in name, password and every right. The Greek one shows that capitals
    // are made beyond ASCII too: "μαρια" with "κωδ7" must find ΜΑΡΙΑ.
    addTestUser(*users, "ABC", "PASS1", {true, false, true});
    addTestUser(*users, "ΜΑΡΙΑ", "ΚΩΔ7", {false, true, false});
    struct Case {
        const char* name;
        const char* password;
        bool matches;
        const char* user;
    };
    const Case cases[] = {
        {"ABC", "PASS1", true, "ABC"},
        {"  abc  ", " pass1 ", true, "ABC"},
        {"μαρια", "κωδ7", true, "ΜΑΡΙΑ"},
        {"ABC", "PASS2", false, ""},
        {"ABD", "PASS1", false, ""},
        {"ABC", "ΚΩΔ7", false, ""}, // another user's password
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        auto found = findUser(*users, c.name, c.password);
        ASSERT_EQ(found.has_value(), c.matches);
        if (found) {
            EXPECT_EQ(found->name, c.user);
        }
    }
}

// The three rights are given in the order store details, all reports, hidden keys. The middle one
// is false, so a session that mixed up the order or granted everything would fail here.
TEST_F(LoginTest, SuccessfulLoginSetsTheUserAndRights)
{
    addTestUser(*users, "ABC", "PASS1", {true, false, true});
    shell::LoginSession session(*users);
    EXPECT_EQ(session.attempt(messages, "abc", "pass1"), LoginResult::LoggedIn);
    EXPECT_EQ(session.loggedIn().userName, "ABC");
    EXPECT_TRUE(session.loggedIn().rights.mayChangeStoreDetails);
    EXPECT_FALSE(session.loggedIn().rights.maySeeAllReports);
    EXPECT_TRUE(session.loggedIn().rights.maySeeHiddenKeys);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LoginTest, AdministratorCredentialIsExactAndNotCounted)
{
    setAdministrator("BOSS", "SECRET9");
    struct Case {
        const char* name;
        const char* password;
        LoginResult expected;
    };
    const Case cases[] = {
        {"BOSS", "SECRET9", LoginResult::Administrator},
        {"boss", "SECRET9", LoginResult::Administrator}, // the name is compared in capitals
        {" BOSS", "SECRET9", LoginResult::Failed},       // never trimmed
        {"BOSS", "secret9", LoginResult::Failed},        // the password exactly as typed
        {"BOSS", "", LoginResult::Failed},
    };
    // Three of the five cases fail, so three messages are expected in the end. The cases share one
    // administrator name, and three failures are still one short of the four from which a name has
    // to wait, so the outcome of each case comes from its credentials alone.
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.name + "]/" + c.password);
        // Start each case fresh so that the fourth failure does not end the table early.
        shell::LoginSession fresh(*users);
        EXPECT_EQ(fresh.attempt(messages, c.name, c.password), c.expected);
        EXPECT_EQ(fresh.failures(), c.expected == LoginResult::Failed ? 1 : 0);
        failures += fresh.failures();
    }
    EXPECT_EQ(int(messages.shown.size()), failures);
}

// The administrator's login neither adds to the session's count nor resets it: after three
// failures it still stands at 3, so the next wrong login is the fourth and ends the program.
TEST_F(LoginTest, AdministratorBetweenFailuresDoesNotCount)
{
    setAdministrator("BOSS", "SECRET9");
    shell::LoginSession session(*users);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session.attempt(messages, "X", "Y"), LoginResult::Failed);
    EXPECT_EQ(session.attempt(messages, "BOSS", "SECRET9"), LoginResult::Administrator);
    EXPECT_EQ(session.failures(), 3);
    EXPECT_EQ(session.attempt(messages, "X", "Y"), LoginResult::EndProgram);
}

TEST_F(LoginTest, MissingCredentialKeyIsReportedAndNotCounted)
{
    addTestUser(*users, "ABC", "PASS1", {});
    // The key is removed only after the user is stored, so it is the login attempt that meets its
    // absence. The attempt fails with the exception's own text, and as the user did nothing wrong
    // it does not bring the end of the program nearer.
    settings::remove("Kiostra", "Installation", "CredentialKey");
    shell::LoginSession session(*users);
    EXPECT_EQ(session.attempt(messages, "ABC", "PASS1"), LoginResult::Failed);
    EXPECT_EQ(session.failures(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, MissingCredentialKey().what());
    EXPECT_TRUE(session.loggedIn().userName.empty());
}

// With no administrator set up, an empty name and password must not pass as equal to settings that
// are not there.
TEST_F(LoginTest, NoAdministratorSettingsOpenNothing)
{
    shell::LoginSession session(*users);
    EXPECT_EQ(session.attempt(messages, "", ""), LoginResult::Failed);
    EXPECT_FALSE(shell::isAdministrator("", ""));
}

TEST_F(LoginTest, FourWrongLoginsEndTheProgram)
{
    addTestUser(*users, "ABC", "PASS1", {});
    shell::LoginWindow window(messages);
    // The window takes the database over, so nothing after this line may use `users`.
    window.useUserDatabase(std::move(users));
    auto* name = window.findChild<QLineEdit*>("Text1_0");
    auto* password = window.findChild<QLineEdit*>("Text1_1");
    auto* check = window.findChild<QPushButton*>("Command1_0");
    ASSERT_TRUE(name && password && check);
    name->setText("ABC");
    password->setText("WRONG");
    // Each click must add exactly one message. The program goes on after attempts 1 to 3 and ends
    // at 4, where the dialog is also rejected and no user is set.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        check->click();
        ASSERT_EQ(int(messages.shown.size()), attempt);
        EXPECT_EQ(messages.last().text, kWrongLogin);
        EXPECT_EQ(messages.last().title, kWrongLoginTitle);
        EXPECT_EQ(messages.last().icon, MsgIcon::Information);
        EXPECT_EQ(window.endProgram(), attempt == 4);
        EXPECT_EQ(name->text(), "ABC"); // the boxes keep their text
    }
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(window.loggedIn().userName.empty());
}

// A cashier with no mouse: name, Enter, password, Enter (onto the check button), Enter.
TEST_F(LoginTest, LogsInWithTheKeyboardAndEnterOnly)
{
    addTestUser(*users, "ABC", "PASS1", {});
    shell::LoginWindow window(messages);
    window.useUserDatabase(std::move(users));
    // Keyboard focus needs an active window; without one, QApplication::focusWidget() may be null
    // and the keys below would have no target.
    ASSERT_TRUE(ShownActive(&window));
    auto* name = window.findChild<QLineEdit*>("Text1_0");
    auto* password = window.findChild<QLineEdit*>("Text1_1");
    ASSERT_TRUE(name && password);
    name->setFocus();
    // Keys go to whichever widget has the focus, not to a named box, so a wrong move of the focus
    // sends the text astray and fails the case.
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), password);
    QTest::keyClicks(QApplication::focusWidget(), "pass1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window.findChild<QPushButton*>("Command1_0"));
    // This is the Enter of the number pad, a different Qt key from the Return used above; the
    // check button must answer to it as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.loggedIn().userName, "ABC");
    EXPECT_TRUE(messages.shown.empty());
}

// Ending the program after the fourth failure does not reset the count: the next start
// refuses that name for a while, even with the right password, while other names go on.
TEST_F(LoginTest, FailuresOutliveTheProgramAndMakeTheNameWait)
{
    addTestUser(*users, "ABC", "PASS1", {});
    addTestUser(*users, "XYZ", "PASS2", {});
    {
        // The session lives only in this block, so what the next one knows about the name can only
        // come from what was stored. "abc" three times and "ABC " once count as four failures of
        // one name.
        shell::LoginSession first(*users);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(first.attempt(messages, "abc", "WRONG"), LoginResult::Failed);
        ASSERT_EQ(first.attempt(messages, "ABC ", "WRONG"), LoginResult::EndProgram);
    }
    messages.shown.clear();
    shell::LoginSession next(*users); // the next start
    // This session uses the real clock, and the wait after four failures is 30 seconds, so the
    // right password is refused here as long as the case itself runs faster than that.
    EXPECT_EQ(next.attempt(messages, "ABC", "PASS1"), LoginResult::Failed);
    EXPECT_TRUE(next.loggedIn().userName.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text.rfind("Εχουν γίνει πολλές λάθος προσπάθειες με αυτό το όνομα.", 0), 0u)
        << messages.last().text;
    EXPECT_EQ(next.failures(), 1); // a refused attempt is a failure of this window too
    EXPECT_EQ(next.attempt(messages, "XYZ", "PASS2"), LoginResult::LoggedIn);
}

// The wait doubles with each further failure and ends; a good login clears the record.
TEST_F(LoginTest, WaitGrowsAndASuccessClearsIt)
{
    struct Step {
        int failures;
        int64_t delay;
    };
    // The wait starts at the fourth failure with 30 s and doubles: the sixth gives 30 * 2 * 2 =
    // 120. At 40 failures the doubling would give 30 * 2^36 s, so the expected 3600 shows an upper
    // limit of one hour that does not overflow.
    for (const Step& c : {Step{1, 0}, Step{3, 0}, Step{4, 30}, Step{5, 60}, Step{6, 120}, Step{40, 3600}})
        EXPECT_EQ(shell::loginDelaySeconds(c.failures), c.delay) << c.failures;

    addTestUser(*users, "ABC", "PASS1", {});
    // The time the sessions see, in seconds, moved by hand so that the case need not wait. The
    // sessions' clocks refer to this variable, so it has to outlive them; it is declared before
    // them for that.
    int64_t t = 1'000'000;
    const auto start = [&] {
        auto session = std::make_unique<shell::LoginSession>(*users);
        session->clock = [&t] { return t; };
        return session;
    };
    // Four failures at 1,000,000 make the name wait until 1,000,030. The attempt at 1,000,029 is
    // refused; the one at 1,000,030 is checked, is the fifth failure and sets a wait of 60 s,
    // until 1,000,090. At 1,000,089 even the right password is refused with 1 second left, and at
    // 1,000,090 it logs in.
    auto s1 = start();
    for (int i = 0; i < 4; ++i)
        s1->attempt(messages, "ABC", "WRONG");
    auto s2 = start();
    t += 29;
    EXPECT_EQ(s2->attempt(messages, "ABC", "WRONG"), LoginResult::Failed);
    EXPECT_EQ(s2->failures(), 1); // refused unchecked, but counted by the window
    t += 1;
    EXPECT_EQ(s2->attempt(messages, "ABC", "WRONG"), LoginResult::Failed);
    EXPECT_EQ(s2->failures(), 2); // checked: the name's fifth failure
    t += 59;
    EXPECT_EQ(s2->attempt(messages, "ABC", "PASS1"), LoginResult::Failed);
    EXPECT_NE(messages.last().text.find("1 δευτερόλεπτα"), std::string::npos) << messages.last().text;
    t += 1;
    EXPECT_EQ(s2->attempt(messages, "ABC", "PASS1"), LoginResult::LoggedIn);
    // The record is kept under a fingerprint of the name, not the name itself. Getting the given
    // default back means that the entry is gone.
    EXPECT_EQ(settings::get("Kiostra", shell::kLoginFailuresSection, Fingerprint("ABC"), "<none>"), "<none>");
    // With the record cleared, three new failures bring no wait. Had the five earlier ones been
    // kept, the first failure here would be the sixth and the right password would be refused.
    auto s3 = start();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s3->attempt(messages, "ABC", "WRONG"), LoginResult::Failed);
    EXPECT_EQ(s3->attempt(messages, "ABC", "PASS1"), LoginResult::LoggedIn);
}

// The administrator's name waits like any other: a wrong administrator password is a failure,
// during the wait even the right one opens nothing, and the fourth refusal ends the program.
TEST_F(LoginTest, AdministratorNameWaitsLikeAnyOther)
{
    setAdministrator("BOSS", "SECRET9");
    int64_t t = 2'000'000;
    const auto start = [&] {
        auto session = std::make_unique<shell::LoginSession>(*users);
        session->clock = [&t] { return t; };
        return session;
    };
    // Four wrong passwords at 2,000,000 make the name wait until 2,000,030. The refusals below
    // come at 2,000,010, and the last login at exactly 2,000,030, when the wait has run out.
    auto first = start();
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(first->attempt(messages, "BOSS", "WRONG"), i == 4 ? LoginResult::EndProgram : LoginResult::Failed);

    t += 10; // the next start, inside the 30 s wait
    auto next = start();
    struct Case {
        const char* name;
        const char* password;
        LoginResult expected;
    };
    // The third name has blanks around it. Such a name never opens the administrator's login, yet
    // it shares the wait of the trimmed one, so adding blanks is no way round it.
    const Case during[] = {
        {"BOSS", "SECRET9", LoginResult::Failed},
        {"boss", "SECRET9", LoginResult::Failed},
        {" BOSS ", "SECRET9", LoginResult::Failed},
        {"BOSS", "WRONG", LoginResult::EndProgram},
    };
    for (const Case& c : during) {
        SCOPED_TRACE(std::string("[") + c.name + "]/" + c.password);
        messages.shown.clear();
        EXPECT_EQ(next->attempt(messages, c.name, c.password), c.expected);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text.rfind("Εχουν γίνει πολλές λάθος προσπάθειες με αυτό το όνομα.", 0), 0u)
            << messages.last().text;
    }
    EXPECT_EQ(next->failures(), 4);

    t += 20; // the wait is over; the refusals did not stretch it
    auto later = start();
    EXPECT_EQ(later->attempt(messages, "BOSS", "SECRET9"), LoginResult::Administrator);
    EXPECT_EQ(later->failures(), 0);
}

// A name nobody has answers no sooner than a known name with a wrong password: it costs the
// same hashing work. The work is the CPU time of this thread, which a busy machine stretches far
// less than the wall clock; the runs are taken in turns and their medians compared.
TEST_F(LoginTest, UnknownNameTakesAsLongAsAKnownOne)
{
    // The cost is given outright because an Argon2id hash carries its own parameters: what is
    // stored here sets the work of checking the known name.
    addUser(*users, "ABC", "PASS1", {}, HashCost::Interactive);
    // Counts the CPU time of the calling thread only; hashing done on another thread would not
    // show up.
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const auto work = [&](const char* name) {
        const double t0 = cpuSeconds();
        EXPECT_FALSE(findUser(*users, name, "WRONG"));
        return cpuSeconds() - t0;
    };
    // Takes the vector by value, because nth_element reorders it and the callers use theirs again.
    // It must not be empty; of seven values it gives the one at index 3 in sorted order.
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> known, unknown;
    for (int i = 0; i < 7; ++i) {
        known.push_back(work("ABC"));
        unknown.push_back(work("NOBODY"));
    }
    // Only an answer that comes too soon fails. With a known median of 0.06 s, the unknown name
    // must cost more than 0.03 s, a margin that allows for noise but not for leaving out the
    // hashing.
    EXPECT_GT(median(unknown), median(known) * 0.5)
        << "known " << median(known) << " s, unknown " << median(unknown) << " s of CPU";
}

// The users file and the settings holding the credential key are readable by their owner only.
TEST(UserDatabaseFile, IsReadableByItsOwnerOnly)
{
    TempInstall install;
    const auto path = install.programDir() / kUserDatabaseFile;
    createUserDatabase(path);
    // The mask covers every group and other bit. The 0644 set further down leaves 044 under it,
    // which must be gone once the file has been opened.
    const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    EXPECT_EQ(std::filesystem::status(path).permissions() & others, std::filesystem::perms::none);
    // A copy that came in readable by all is closed when it is opened.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    // Opened only for its effect on the file's mode; the database it returns is dropped at once.
    openUserDatabase(path);
    EXPECT_EQ(std::filesystem::status(path).permissions() & others, std::filesystem::perms::none);
    settings::save("Kiostra", "Installation", "CredentialKey", "54321");
    EXPECT_EQ(std::filesystem::status(install.settingsDir() / "kiostra.settings").permissions() & others,
              std::filesystem::perms::none);
}

// Three failures are the most that neither end the program nor make the name wait, so the fourth
// attempt is still checked and its right password counts.
TEST_F(LoginTest, ThirdFailureThenRightPasswordLogsIn)
{
    addTestUser(*users, "ABC", "PASS1", {});
    shell::LoginWindow window(messages);
    window.useUserDatabase(std::move(users));
    window.findChild<QLineEdit*>("Text1_0")->setText("abc");
    auto* password = window.findChild<QLineEdit*>("Text1_1");
    password->setText("X");
    for (int i = 0; i < 3; ++i)
        window.checkLogin();
    password->setText("PASS1");
    window.checkLogin();
    EXPECT_FALSE(window.endProgram());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.loggedIn().userName, "ABC");
}

// Starts each case with the administrator logged in and the window expanded for maintenance. Boxes
// 0 and 1 are the login's name and password, boxes 2 and 3 those of the user being edited; button
// 2 adds, 3 changes and 4 deletes.
class MaintenanceTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        setAdministrator("BOSS", "SECRET9");
        window = std::make_unique<shell::LoginWindow>(messages);
        // The plain pointer is taken before the move, as `users` is null afterwards. It lets the
        // cases look into the database the window works on.
        raw = users.get();
        window->useUserDatabase(std::move(users));
        // The widgets are found by object name, so renaming one in the window makes these return
        // null.
        box = [this](int i) { return window->findChild<QLineEdit*>(QString("Text1_%1").arg(i)); };
        button = [this](int i) { return window->findChild<QPushButton*>(QString("Command1_%1").arg(i)); };
        tick = [this](int i) { return window->findChild<QCheckBox*>(QString("SSCheck1_%1").arg(i)); };
        list = window->findChild<QListWidget*>("List1");
        box(0)->setText("BOSS");
        box(1)->setText("SECRET9");
        window->checkLogin();
    }
    // Gives null when no entry has exactly this name. The cases below ask again after a change
    // instead of keeping the item, which would dangle if the list were filled anew.
    QListWidgetItem* entry(const QString& name)
    {
        auto found = list->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    std::unique_ptr<shell::LoginWindow> window;
    Database* raw = nullptr;
    std::function<QLineEdit*(int)> box;
    std::function<QPushButton*(int)> button;
    std::function<QCheckBox*(int)> tick;
    QListWidget* list = nullptr;
};

TEST_F(MaintenanceTest, AdministratorExpandsTheWindow)
{
    EXPECT_TRUE(window->expanded());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(box(0)->text(), "BOSS"); // nothing else changes
    EXPECT_FALSE(button(3)->isEnabled());
    EXPECT_FALSE(button(4)->isEnabled());
}

TEST_F(MaintenanceTest, AddRefusesABlankNameOrPassword)
{
    // Names and passwords of blanks alone count as missing, just like empty ones.
    const std::pair<const char*, const char*> cases[] = {{"", "PW"}, {"NEW", ""}, {"   ", "PW"}, {"NEW", "  "}};
    for (const auto& [name, password] : cases) {
        messages.shown.clear();
        box(2)->setText(name);
        box(3)->setText(password);
        button(2)->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text, kMissingCredentials);
        EXPECT_EQ(messages.last().title, "Προσοχή");
    }
    EXPECT_EQ(list->count(), 0);
}

// The keys preview a user as a click does, the first Up or Down the user the list marks when
// it takes the focus; change and delete still wait for a double click.
TEST_F(MaintenanceTest, TheKeysPreviewAUserAsAClickDoes)
{
    for (const char* name : {"NIKOS", "MARIA"}) {
        box(2)->setText(name);
        box(3)->setText("pw");
        button(2)->click();
    }
    ASSERT_TRUE(messages.shown.empty());
    ASSERT_EQ(list->count(), 2);
    ASSERT_TRUE(ShownActive(window.get()));
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        int shown; // the entry whose user the boxes show
    };
    const Case cases[] = {
        {"Up", {Qt::Key_Up}, 0},
        {"Down", {Qt::Key_Down}, 0},
        {"Down Down", {Qt::Key_Down, Qt::Key_Down}, 1},
        {"Down Down Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 0},
        {"Space", {Qt::Key_Space}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i : {2, 3})
            box(i)->clear();
        // The focus goes to another widget first, so that the list really receives it anew in
        // every case. With no current row and no selection left, each case starts as if the list
        // had not been used.
        box(2)->setFocus(Qt::OtherFocusReason);
        list->setCurrentRow(-1);
        list->clearSelection();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
        for (Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        // Compared with the text of the list's own entry, so the case does not depend on the order
        // in which the list shows the two users.
        EXPECT_EQ(box(2)->text(), list->item(c.shown)->text());
        EXPECT_EQ(list->currentRow(), c.shown);
        EXPECT_FALSE(button(3)->isEnabled());
        EXPECT_FALSE(button(4)->isEnabled());
    }
}

TEST_F(MaintenanceTest, AddChangeAndDeleteAUser)
{
    box(2)->setText("nikos");
    box(3)->setText("pw1");
    tick(1)->setChecked(true);
    button(2)->click();
    ASSERT_TRUE(messages.shown.empty());
    QListWidgetItem* item = entry("NIKOS");
    ASSERT_NE(item, nullptr);
    // Kept to compare later: the change must leave the user under the same number, and after the
    // delete nothing may be found under it.
    const int64_t aa = item->data(Qt::UserRole).toLongLong();

    // A click shows the user without its password and allows nothing.
    tick(1)->setChecked(false);
    // The signal is emitted directly, which needs no shown window or mouse position. The box was
    // unticked just before, so finding it ticked proves that the click filled it from the stored
    // user.
    emit list->itemClicked(item);
    EXPECT_EQ(box(2)->text(), "NIKOS");
    EXPECT_TRUE(box(3)->text().isEmpty());
    EXPECT_TRUE(tick(1)->isChecked());
    EXPECT_FALSE(button(3)->isEnabled());

    // A double click allows the change; an empty password box keeps the password.
    emit list->itemDoubleClicked(item);
    ASSERT_TRUE(button(3)->isEnabled());
    tick(0)->setChecked(true);
    button(3)->click();
    ASSERT_TRUE(messages.shown.empty());
    EXPECT_FALSE(button(3)->isEnabled());
    EXPECT_FALSE(button(4)->isEnabled());
    // The old password still works although its box was empty at the change. The second right
    // comes from the adding and the first from the change, hence true, true, false.
    auto user = findUser(*raw, "NIKOS", "PW1");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->aa, aa);
    EXPECT_EQ(user->rights, (UserRights{true, true, false}));

    // A new password replaces the old one.
    emit list->itemDoubleClicked(entry("NIKOS"));
    box(3)->setText("pw2");
    button(3)->click();
    EXPECT_FALSE(findUser(*raw, "NIKOS", "PW1").has_value());
    EXPECT_TRUE(findUser(*raw, "NIKOS", "PW2").has_value());

    // Delete: Cancel keeps the user, OK removes it and empties the four boxes.
    emit list->itemDoubleClicked(entry("NIKOS"));
    // Sets the answer the next question gets. After Cancel the delete button must stay enabled,
    // since a click on a disabled button does nothing and the second click below follows without a
    // new double click.
    messages.answers = {MsgResult::Cancel};
    button(4)->click();
    EXPECT_EQ(messages.last().text, "Να γίνει η διαγραφή του χρήστη; ");
    EXPECT_EQ(messages.last().title, "Διαγραφή χρήστη");
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
    EXPECT_NE(entry("NIKOS"), nullptr);
    messages.answers = {MsgResult::Ok};
    button(4)->click();
    EXPECT_EQ(entry("NIKOS"), nullptr);
    EXPECT_FALSE(userById(*raw, aa).has_value());
    // The login's own two boxes are emptied along with the two of the deleted user.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(box(i)->text().isEmpty()) << i;
    EXPECT_FALSE(button(3)->isEnabled());
    EXPECT_FALSE(button(4)->isEnabled());
}

TEST_F(MaintenanceTest, ADuplicateNameIsRefusedWithAMessage)
{
    // The user is put in behind the window's back, so the refusal cannot rest on what its list
    // shows. "Nikos" and "NIKOS" are one name, and the count below must stay at one row.
    addTestUser(*raw, "NIKOS", "PW1", {});
    box(2)->setText("Nikos");
    box(3)->setText("other");
    button(2)->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    Statement s = raw->prepare("SELECT count(*) FROM codes");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column(0).toInt64(), 1);
}

TEST_F(MaintenanceTest, MaintenanceButtonsDoNothingWhileCollapsed)
{
    box(0)->setText("ABC");
    box(1)->setText("WRONG");
    window->checkLogin(); // an ordinary attempt collapses the window
    ASSERT_FALSE(window->expanded());
    messages.shown.clear();
    box(2)->setText("INTRUDER");
    box(3)->setText("PW");
    // Called directly rather than through the button, so the method itself has to refuse while the
    // window is collapsed, whatever state the button is in.
    window->addUserClicked();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ShellTest, MissingUserDatabaseIsReportedAndEndsTheProgram)
{
    shell::LoginWindow window(messages);
    EXPECT_FALSE(window.openUserDatabase());
    EXPECT_TRUE(window.endProgram());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(std::filesystem::exists(install.programDir() / kUserDatabaseFile)); // never created
}

// A users file that is there but is not one of ours is named in the message and left as it was.
TEST_F(ShellTest, UnusableUserDatabaseIsNamedAndLeftAlone)
{
    const auto path = install.programDir() / kUserDatabaseFile;
    for (BadFile kind : {BadFile::Empty, BadFile::RandomBytes, BadFile::ForeignSchema}) {
        SCOPED_TRACE(badFileName(kind));
        spoil(path, kind);
        // The bytes are kept to show that the failed opening wrote nothing into the file. They are
        // compared with == inside EXPECT_TRUE, so a failure does not print the whole content.
        const std::string before = bytesOf(path);
        messages.shown.clear();
        shell::LoginWindow window(messages);
        EXPECT_FALSE(window.openUserDatabase());
        EXPECT_TRUE(window.endProgram());
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.last().text;
        EXPECT_NE(text.find("αρχείο χρηστών «" + path.string() + "»"), std::string::npos) << text;
        // The user's text is Greek, so this English word in it would mean that the engine's own
        // message had come through.
        EXPECT_EQ(text.find("database"), std::string::npos) << "engine text shown: " << text;
        EXPECT_TRUE(bytesOf(path) == before);
    }
}

TEST(UserDatabaseFile, IsCreatedOnlyWhereNoneExists)
{
    TempInstall install;
    const auto path = install.programDir() / kUserDatabaseFile;
    createUserDatabase(path);
    // Creating over an existing file must throw and not replace it; the last line shows that the
    // first file can still be opened after the refused attempt.
    EXPECT_THROW(createUserDatabase(path), DbError);
    EXPECT_THROW(openUserDatabase(install.programDir() / "missing.mdb"), DbError);
    EXPECT_NO_THROW(openUserDatabase(path));
}

} // namespace
} // namespace kiostra::test
