// Changing the store in the store-details window: the main window follows the store the window
// leaves current, every store file holds its own code, and a store that cannot serve is refused
// at the code box.
#include "tests/masters/MastersFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "masters/MenuGate.h"
#include "masters/StoreDetails.h"
#include "masters/StoreDetailsWindow.h"
#include "newcompany/NewCompany.h"
#include "platform/Settings.h"
#include "shell/MainWindow.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "shell/WindowRegistry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/ShownWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <functional>
#include <iterator>

namespace kiostra::test {
namespace {

using namespace masters;
namespace fs = std::filesystem;

std::string reg(const char* name)
{
    return settings::get("Zentara", "Stoixeia", name, "absent");
}

std::string caption(const std::string& code, const std::string& name)
{
    return "Πρακτορείο τύπου και περιοδικών με κωδικό " + code + " >>> " + name;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StoreSwitchTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        context_.userName = "BOSS";
        context_.rights = {true, true, true};
        WriteStoreTemplate(folder() / "vastora.mdb");
        db().execute("UPDATE taytothta SET ariummos_katasthmatos = '0001', Onomasia_katasthmatos = 'ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ'");
        makeStore("0003", "0003", "ΠΡΑΚΤΟΡΕΙΟ ΠΑΤΡΑ");
        startOnStore1();
    }
    void TearDown() override
    {
        main_.reset();
        shell::unregisterWindow("StoixeiaKatasthmatos");
        setMenuGroupSetter({});
        MastersTest::TearDown();
    }

    fs::path folder() const { return install_->programDir(); }

    // A store file under `file`'s code whose row holds `code` and `name`.
    fs::path makeStore(const std::string& file, const std::string& code, const std::string& name)
    {
        const fs::path path = folder() / (file + ".mdb");
        WriteStoreTemplate(path);
        Database::open(path)->execute("UPDATE taytothta SET ariummos_katasthmatos = ?, Onomasia_katasthmatos = ?",
                                      {Value(code), Value(name)});
        return path;
    }

    // The settings of a till on store 0001, as a start reads them.
    void startOnStore1()
    {
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
        settings::save("Zentara", "Stoixeia", "Epvnymia", "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ");
    }

    // The main window loaded as a start loads it, with the real store-details window behind its
    // menu entry, as the program registers it.
    shell::MainWindow& loadMainWindow()
    {
        main_.reset();
        CounterDatabase.reset();
        CounterTable.reset();
        shell::registerWindow("StoixeiaKatasthmatos",
                              [](WindowContext& c, Messages& m, QWidget* parent) -> std::unique_ptr<QWidget> {
                                  showStoreDetails(c, m, parent);
                                  return nullptr;
                              });
        main_ = std::make_unique<shell::MainWindow>(context_, messages_);
        main_->setEndProgram([] {});
        setMenuGroupSetter([w = main_.get()](MenuGroup g, bool on) {
            const char* names[] = {"kinh", "pela", "para", "ektypo"};
            w->setMenuGroupEnabled(names[int(g)], on);
        });
        EXPECT_TRUE(main_->load());
        return *main_;
    }

    // Ctrl+S's store details, `steps` done in them from the keyboard, then "Εξοδος ".
    void throughStoreDetails(const std::function<void(StoreDetailsWindow&)>& steps)
    {
        bool done = false;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<StoreDetailsWindow*>(QApplication::activeModalWidget());
            if (w && ShownActive(w)) {
                steps(*w);
                done = true;
            }
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                QTest::mouseClick(modal->findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
        });
        main_->dispatch("stoix(10)");
        EXPECT_TRUE(done) << "the store details were not reached";
    }

    std::unique_ptr<shell::MainWindow> main_;
};

// Typed in the code box of the window, then Tab, as a user leaves it.
void typeCode(StoreDetailsWindow& w, const char* code)
{
    QLineEdit* box = w.findChild<QLineEdit*>("Text1_0");
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->selectAll();
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Greek letters reach a box as text, which keyClicks cannot send.
void typeGreek(QWidget* box, const QString& text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void createFromCode(StoreDetailsWindow& w, const char* code)
{
    typeCode(w, code);
    ASSERT_EQ(QApplication::focusWidget(), w.findChild<QPushButton*>("Command1_3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
}

// Whatever the store details leave current is the store the main window names and sells in:
// its caption, the counters that number its documents, and the store its ticker and minute
// timer read.
TEST_F(StoreSwitchTest, TheMainWindowFollowsTheStoreTheDetailsLeaveCurrent)
{
    struct Case {
        const char* what;
        std::function<void(StoreDetailsWindow&)> steps;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"another store's code", [](StoreDetailsWindow& w) { typeCode(w, "3"); }, "0003", "ΠΡΑΚΤΟΡΕΙΟ ΠΑΤΡΑ"},
        {"a new store",
         [](StoreDetailsWindow& w) {
             createFromCode(w, "2");
             ASSERT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>("Text1_1"));
             typeGreek(QApplication::focusWidget(), "ΝΕΟ ΚΑΤΑΣΤΗΜΑ");
         },
         "0002", "ΝΕΟ ΚΑΤΑΣΤΗΜΑ"},
        {"the store shown", [](StoreDetailsWindow&) {}, "0001", "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOnStore1();
        messages_.shown.clear();
        shell::MainWindow& main = loadMainWindow();
        ASSERT_EQ(main.windowTitle().toStdString(), caption("0001", "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ"));
        const int tickerBefore = main.shortageTicker().interval();

        throughStoreDetails(c.steps);
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
        const fs::path store = folder() / (std::string(c.code) + ".mdb");
        EXPECT_EQ(reg("Kvdikos"), c.code);
        EXPECT_EQ(main.windowTitle().toStdString(), caption(c.code, c.name));
        ASSERT_NE(CounterDatabase, nullptr);
        EXPECT_EQ(CounterDatabase->path(), store);
        EXPECT_EQ(main.dataSourcePath(), store.string());
        EXPECT_EQ(main.shortageTicker().interval(), tickerBefore);
        EXPECT_TRUE(main.minuteTimer().running());
        for (const char* g : {"kinh", "pela", "para", "ektypo"})
            EXPECT_TRUE(main.menuGroupEnabled(g)) << g;
        // The next document drawn is numbered in that store.
        const int32_t next = NextCounterValue("eidos");
        EXPECT_EQ(Database::open(store)->scalar("SELECT eidos FROM aa_auto")->toInt64(), next);
    }
}

// A new store left for another before its close, and a store an earlier version made that way:
// the file's code is the store's everywhere, so that Brelvo lists it under it, a choice makes
// it the store of the next start, and the store details write it into the row.
TEST_F(StoreSwitchTest, AStoreFileHoldsItsOwnCodeBeforeItIsNamed)
{
    struct Case {
        const char* what;
        const char* code;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a new store left unnamed for another store", "0002",
         [this] {
             StoreDetailsWindow w(context_, messages_);
             ASSERT_TRUE(ShownActive(&w));
             createFromCode(w, "2");
             ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
             typeCode(w, "0001");
             EXPECT_EQ(w.findChild<QLineEdit*>("Text1_1")->text().toStdString(), "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ");
             QTest::mouseClick(w.findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
             w.queryUnload();
         }},
        {"a store an earlier version left with the template's code", "0004", [this] { makeStore("0004", "0000", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context_.storeFile = "\\0001.mdb";
        messages_.shown.clear();
        c.make();
        const std::string fileName = std::string(c.code) + ".mdb";
        const fs::path file = folder() / fileName;
        CounterDatabase.reset();
        CounterTable.reset();

        bool listed = false;
        for (const newcompany::CompanyEntry& e : newcompany::listCompanies(folder()))
            if (e.file.filename() == fileName) {
                listed = true;
                EXPECT_EQ(e.number, c.code);
                EXPECT_EQ(e.display(), std::string(c.code) + "  ");
            }
        EXPECT_TRUE(listed);

        // Chosen in "Επιλογή καταστήματος", then the program started anew.
        ASSERT_TRUE(shell::chooseStore(context_, messages_, fileName));
        EXPECT_EQ(reg("Kvdikos"), c.code);
        EXPECT_EQ(reg("Epvnymia"), "Αγνωστη");
        WindowContext next;
        EXPECT_EQ(shell::OpenStoreDatabase(next, messages_).outcome, shell::StoreOpenOutcome::Opened);
        EXPECT_EQ(next.storeFile, "\\" + fileName);
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;

        // The store details on it show its code and write it into its row.
        {
            StoreDetailsWindow w(next, messages_);
            EXPECT_EQ(w.findChild<QLineEdit*>("Text1_0")->text().toStdString(), c.code);
            w.queryUnload();
        }
        EXPECT_EQ(reg("Kvdikos"), c.code);
        CounterDatabase.reset();
        CounterTable.reset();
        const auto store = Database::open(file, Database::OpenMode::ReadOnly);
        EXPECT_EQ(store->scalar("SELECT ariummos_katasthmatos FROM taytothta")->toText(), c.code);
        EXPECT_EQ(store->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "");
    }
}

// A code typed in the code box that names a file the store check refuses: the check's message,
// and the window goes on showing the store it showed, which "Εξοδος " then keeps. Each case runs
// in a process of its own, as the user it needs.
TEST_F(StoreSwitchTest, AStoreThatCannotServeIsRefusedAtTheCodeBox)
{
    const fs::path other = folder() / "0003.mdb";
    const auto said = [&](const std::string& cause) {
        return "Το αρχείο της βάσης εργασίας «" + other.string() + "» " + cause;
    };
    struct Case {
        const char* what;
        std::function<std::string()> setting; // in the case's process: "" or why it cannot be tried
        std::string message;
    };
    const Case cases[] = {
        {"a store the user may only read",
         [&]() -> std::string {
             if (::geteuid() == 0) {
                 // Another user, for whom only the file is closed: root may write any file.
                 for (const auto& e : fs::recursive_directory_iterator(install_->root()))
                     ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
                 ::chmod(install_->root().c_str(), 0755);
             }
             ::chmod(other.c_str(), 0444);
             if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                 return "the test may not become another user";
             return ::access(other.c_str(), W_OK) == 0 ? "the file stays writable" : "";
         },
         said("δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\rΕλέγξτε τα δικαιώματα του αρχείου.")},
        {"a damaged file",
         [&] {
             std::ofstream(other, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
             return std::string();
         },
         said("είναι κατεστραμμένο και δεν μπορεί να ανοίξει.\rΕπαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = inChildProcess([&]() -> std::string {
            if (const std::string why = c.setting(); !why.empty())
                return "skip: " + why;
            const std::string before = bytesOf(other);
            std::string out;
            {
                StoreDetailsWindow w(context_, messages_);
                if (!ShownActive(&w))
                    return "the window was not shown";
                typeCode(w, "3");
                auto* name = w.findChild<QLineEdit*>("Text1_1");
                out += "said: " + (messages_.shown.empty() ? "nothing" : messages_.last().text) + "\n";
                out += "code: " + w.findChild<QLineEdit*>("Text1_0")->text().toStdString() + "\n";
                out += "name: " + name->text().toStdString() + "\n";
                out += "create: " + std::string(w.findChild<QPushButton*>("Command1_3")->isEnabled() ? "on" : "off") +
                    "\n";
                QTest::mouseClick(w.findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
                w.queryUnload();
            }
            out += "store: " + context_.storeFile + " " + reg("Kvdikos") + " " + reg("Epvnymia") + "\n";
            out += std::string("file: ") + (bytesOf(other) == before ? "untouched" : "changed");
            return out;
        });
        if (answer.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << answer.substr(6);
        EXPECT_EQ(answer,
                  "said: " + c.message +
                      "\ncode: 0001\nname: ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ\ncreate: off\nstore: \\0001.mdb 0001 ΠΡΑΚΤΟΡΕΙΟ "
                      "ΑΘΗΝΑ\nfile: untouched");
    }
}

// Two tills on store 0001, each with a settings folder of its own, both in the store details:
// the other till, in a process of its own, names the store and closes; then this till, whose
// window still shows the old name, changes another box and closes. The name the other till
// typed stays, this till's box is stored, and this till names the store as it is stored.
TEST_F(StoreSwitchTest, AStaleStoreDetailsWindowKeepsWhatAnotherTillTyped)
{
    shell::MainWindow& main = loadMainWindow();
    std::string otherTill;
    throughStoreDetails([&](StoreDetailsWindow& w) {
        // The cursor goes to the name box first: leaving the code box shows the store anew.
        auto* name = w.findChild<QLineEdit*>("Text1_1");
        name->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
        otherTill = inChildProcess(
            [&]() -> std::string {
                ::setenv("KIOSTRA_SETTINGS_DIR", (install_->root() / "other-till").c_str(), 1);
                WindowContext context = context_;
                ScriptedMessages messages;
                // Not painted: the painter's helper threads stayed behind in this till's parent.
                StoreDetailsWindow other(context, messages);
                auto* otherName = other.findChild<QLineEdit*>("Text1_1");
                otherName->selectAll();
                typeGreek(otherName, "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ");
                other.findChild<QPushButton*>("Command1_0")->click();
                other.queryUnload();
                return reg("Epvnymia");
            },
            60);
        // This till's window still shows the name it loaded.
        ASSERT_EQ(name->text().toStdString(), "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ");
        auto* place = w.findChild<QLineEdit*>("Text1_5");
        place->setFocus(Qt::TabFocusReason);
        place->selectAll();
        typeGreek(place, "ΒΟΛΟΣ");
    });
    EXPECT_EQ(otherTill, "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ");
    EXPECT_EQ(db().scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText(), "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ");
    EXPECT_EQ(db().scalar("SELECT ToposApostolhs FROM taytothta")->toText(), "ΒΟΛΟΣ");
    EXPECT_EQ(reg("Epvnymia"), "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ");
    EXPECT_EQ(main.windowTitle().toStdString(), caption("0001", "ΠΡΑΚΤΟΡΕΙΟ ΒΟΛΟΣ"));
}

// With one store in the folder the store choice is greyed; a store made in the store details is
// offered there as soon as they close, whether it is left current or not.
TEST_F(StoreSwitchTest, AStoreMadeInTheDetailsIsOfferedForChoiceAtOnce)
{
    fs::remove(folder() / "0003.mdb");
    struct Case {
        const char* what;
        std::function<void(StoreDetailsWindow&)> steps;
    };
    const Case cases[] = {
        {"named and left current",
         [](StoreDetailsWindow& w) {
             createFromCode(w, "2");
             typeGreek(QApplication::focusWidget(), "ΝΕΟ ΚΑΤΑΣΤΗΜΑ");
         }},
        {"left for a code without a store",
         [](StoreDetailsWindow& w) {
             createFromCode(w, "2");
             typeCode(w, "5");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOnStore1();
        messages_.shown.clear();
        main_.reset();
        CounterDatabase.reset();
        CounterTable.reset();
        fs::remove(folder() / "0002.mdb");
        shell::MainWindow& main = loadMainWindow();
        ASSERT_FALSE(main.menuGroupEnabled("kat"));
        ASSERT_FALSE(main.item("katasthma(10)")->isEnabled());

        throughStoreDetails(c.steps);
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
        ASSERT_TRUE(fs::exists(folder() / "0002.mdb"));
        EXPECT_TRUE(main.menuGroupEnabled("kat"));
        EXPECT_TRUE(main.item("katasthma(10)")->isEnabled());
    }
}

} // namespace
} // namespace kiostra::test
