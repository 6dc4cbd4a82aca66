// One store, one file: a copy of a store's file, a name in other letters and a second name (a
// link) of a store's file in the program folder make no second store. The store check, Brelvo's
// list, the store choice, a start and the store details refuse them alike, and a till sells, in
// the session and at every later start, into the one file its code names.
#include "tests/masters/MastersFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "masters/MenuGate.h"
#include "masters/StoreDetailsWindow.h"
#include "newcompany/NewCompany.h"
#include "platform/Settings.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "shell/StoreSelectionWindow.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShownWindow.h"
#include "tests/support/StoreBuilder.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <utility>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;

std::string reg(const char* name)
{
    return settings::get("Zentara", "Stoixeia", name, "absent");
}

const std::string kNotAStore =
    "δεν είναι όνομα καταστήματος: ένα κατάστημα έχει για όνομα τον κωδικό του, π.χ. 0001.mdb";

// Store 0001.mdb with an item in stock and a till's settings, and beside it in the program
// folder what an owner's file manager, an old disk or a link leaves: a copy, the same code in
// capitals, a symbolic and a hard link to 0001.mdb, and a link to a store kept on another disk.
class StoreIdentityTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        context_.userName = "BOSS";
        context_.rights = {true, true, true};
        db().execute("UPDATE taytothta SET ariummos_katasthmatos = '0001', Onomasia_katasthmatos = 'ΑΘΗΝΑ'");
        stockAndTill(db());
        settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
        settings::save("Zentara", "Stoixeia", "Epvnymia", "ΑΘΗΝΑ");

        db().backupInto(folder() / "0001 - Copy.mdb");
        db().backupInto(folder() / "0001.MDB");
        fs::create_symlink("0001.mdb", folder() / "0002.mdb");
        fs::create_hard_link(folder() / "0001.mdb", folder() / "0003.mdb");
        fs::create_directories(elsewhere().parent_path());
        {
            auto other = Database::open(elsewhere(), Database::OpenMode::Create);
            CreateStoreSchema(*other);
            other->execute("UPDATE taytothta SET ariummos_katasthmatos = '0004', Onomasia_katasthmatos = 'ΠΑΤΡΑ'");
            stockAndTill(*other);
        }
        fs::create_symlink(elsewhere(), folder() / "0004.mdb");
    }

    fs::path folder() const { return install_->programDir(); }
    fs::path elsewhere() const { return install_->root() / "other-disk" / "0004.mdb"; }

    static void stockAndTill(Database& store)
    {
        StoreBuilder shop(store);
        shop.category("ΡΟΦΗΜΑΤΑ");
        shop.department(1, "ΓΕΝΙΚΟ", 3);
        PurchaseLine bought;
        bought.category = "ΡΟΦΗΜΑΤΑ";
        bought.supplier = shop.supplier("ΧΟΝΔΡΙΚΗ", "099999999");
        bought.date = QDate(2026, 3, 1);
        bought.code = "A1";
        bought.description = "Καφές";
        bought.retailPrice = 4;
        bought.unitValue = 2.5;
        bought.pieces = 1000;
        shop.purchase(bought);
        shop.documentType("ΑΠΟΔΕΙΞΗ", "Α", DocumentKind::Sale);
        shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000");
    }

    // `count` sales of a till on the context's current store, as its sales window issues them.
    static void sell(const WindowContext& till, int count)
    {
        auto store = Database::open(currentStorePath(till));
        StoreBuilder shop(*store);
        shop.tillSettings(store->scalar("SELECT AA FROM Parastatika")->toInt64(),
                          store->scalar("SELECT AA FROM Pelatologio")->toInt64());
        for (int i = 0; i < count; ++i)
            shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
    }

    // The documents in each file that holds a store's tables (a link counts as its file).
    std::map<std::string, int64_t> salesPerFile()
    {
        std::map<std::string, int64_t> out;
        for (const fs::path& file :
             {folder() / "0001.mdb", folder() / "0001 - Copy.mdb", folder() / "0001.MDB", elsewhere()})
            out[file.filename() == "0004.mdb" ? "elsewhere" : file.filename().string()] =
                Database::open(file, Database::OpenMode::ReadOnly)->scalar("SELECT COUNT(*) FROM Timologio")->toInt64();
        return out;
    }

    std::string problem(const char* name)
    {
        const fs::path file = folder() / name;
        return fileProblemText(checkDatabaseFile(file, FileRole::Store), file, FileRole::Store);
    }

    // A start of a till of these settings on the store `code`, in a process of its own, that
    // sells 5 when it opens a store.
    std::string startAndSell(const char* code)
    {
        return inChildProcess([&]() -> std::string {
            settings::save("Zentara", "Stoixeia", "Kvdikos", code);
            WindowContext till;
            ScriptedMessages said;
            const shell::StoreOpenResult r = shell::OpenStoreDatabase(till, said);
            if (r.outcome != shell::StoreOpenOutcome::Opened)
                return "not opened: " + (said.shown.empty() ? std::string("nothing said") : said.last().text) +
                    " / Kvdikos " + reg("Kvdikos");
            sell(till, 5);
            return "sold in " + till.storeFile;
        });
    }
};

TEST_F(StoreIdentityTest, TheStoreCheckTakesOneNamePerFile)
{
    struct Case {
        const char* name;
        FileState state;
        const char* sameFileAs;
    };
    const Case cases[] = {
        {"0001.mdb", FileState::Ours, ""},
        {"0001 - Copy.mdb", FileState::NotStoreName, ""},
        {"0001.MDB", FileState::NotStoreName, ""},
        {"0002.mdb", FileState::SecondName, "0001.mdb"},
        {"0003.mdb", FileState::SecondName, "0001.mdb"}, // of two hard links, the first name
        {"0004.mdb", FileState::Ours, ""},               // the one name of a store on another disk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileCheck check = checkDatabaseFile(folder() / c.name, FileRole::Store);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.sameFileAs, c.sameFileAs);
    }
    const std::string copy = (folder() / "0001 - Copy.mdb").string();
    EXPECT_EQ(problem("0001 - Copy.mdb"),
              "Το αρχείο της βάσης εργασίας «" + copy +
                  "» δεν μπορεί να ανοίξει: το όνομά του δεν είναι όνομα καταστήματος.\r"
                  "Το αρχείο ενός καταστήματος έχει για όνομα τον κωδικό του, π.χ. 0001.mdb.");
    EXPECT_EQ(problem("0002.mdb"),
              "Το αρχείο της βάσης εργασίας «" + (folder() / "0002.mdb").string() + "» είναι άλλο όνομα του αρχείου «" +
                  (folder() / "0001.mdb").string() +
                  "» και δεν μπορεί να ανοίξει ως δεύτερο κατάστημα.\r"
                  "Το κατάστημα αυτού του αρχείου είναι το 0001.mdb.");

    // A symbolic link goes after its file, whatever their names; of two links to a file outside
    // the folder, the first name is its store.
    fs::create_symlink("0001.mdb", folder() / "0000.mdb");
    EXPECT_EQ(checkDatabaseFile(folder() / "0000.mdb", FileRole::Store).sameFileAs, "0001.mdb");
    EXPECT_TRUE(checkDatabaseFile(folder() / "0001.mdb", FileRole::Store).ok());
    fs::create_symlink(elsewhere(), folder() / "0005.mdb");
    EXPECT_TRUE(checkDatabaseFile(folder() / "0004.mdb", FileRole::Store).ok());
    EXPECT_EQ(checkDatabaseFile(folder() / "0005.mdb", FileRole::Store).sameFileAs, "0004.mdb");
}

TEST_F(StoreIdentityTest, TheStoreChoiceListsEveryOtherNameGreyedWithItsReason)
{
    shell::StoreSelectionWindow window(context_, messages_);
    window.show();
    auto* list = window.findChild<QListWidget*>("List1_0");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
        const bool store = i < 2;
        EXPECT_EQ(bool(list->item(i)->flags() & Qt::ItemIsSelectable), store) << i;
        EXPECT_EQ(bool(list->item(i)->flags() & Qt::ItemIsEnabled), store) << i;
    }
    EXPECT_EQ(texts,
              (QStringList{"ΑΘΗΝΑ", "ΠΑΤΡΑ", QString::fromStdString("0001 - Copy.mdb: " + kNotAStore),
                           QString::fromStdString("0001.MDB: " + kNotAStore),
                           "0002.mdb: άλλο όνομα του αρχείου 0001.mdb", "0003.mdb: άλλο όνομα του αρχείου 0001.mdb"}));

    // Each reason is read whole in the window's width, without scrolling sideways.
    list->doItemsLayout();
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(list->visualItemRect(list->item(i)).width(), list->viewport()->width()) << i;

    // Asked for by name all the same, each is refused in the check's words and nothing changes.
    for (const char* name : {"0001 - Copy.mdb", "0001.MDB", "0002.mdb", "0003.mdb"}) {
        SCOPED_TRACE(name);
        messages_.shown.clear();
        EXPECT_FALSE(shell::chooseStore(context_, messages_, name));
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, problem(name));
        EXPECT_EQ(context_.storeFile, "\\0001.mdb");
        EXPECT_EQ(reg("Kvdikos"), "0001");
    }
}

TEST_F(StoreIdentityTest, BrelvoListsEachNumberUnderOneFile)
{
    std::map<std::string, std::string> listed; // file name -> as the list shows it
    std::map<std::string, int> numbers;
    for (const newcompany::CompanyEntry& e : newcompany::listCompanies(folder())) {
        listed[e.file.filename().string()] = e.display();
        if (e.readable)
            ++numbers[e.number];
    }
    EXPECT_EQ(numbers, (std::map<std::string, int>{{"0001", 1}, {"0004", 1}}));
    EXPECT_EQ(listed,
              (std::map<std::string, std::string>{
                  {"0001 - Copy.mdb", "0001 - Copy.mdb  (" + kNotAStore + ")"},
                  {"0001.MDB", "0001.MDB  (" + kNotAStore + ")"},
                  {"0001.mdb", "0001  ΑΘΗΝΑ"},
                  {"0002.mdb", "0002.mdb  (άλλο όνομα του αρχείου 0001.mdb)"},
                  {"0003.mdb", "0003.mdb  (άλλο όνομα του αρχείου 0001.mdb)"},
                  {"0004.mdb", "0004  ΠΑΤΡΑ"},
              }));
}

// Every way a user might make another name current is refused; the till then sells in the
// session, and a start of another till of these settings in a process of its own sells again:
// every sale lands in 0001.mdb. A start on a second name opens nothing and keeps the settings.
TEST_F(StoreIdentityTest, EverySaleLandsInTheOneFileOfTheStoresCode)
{
    for (const char* name : {"0001 - Copy.mdb", "0001.MDB", "0002.mdb", "0003.mdb"})
        EXPECT_FALSE(shell::chooseStore(context_, messages_, name)) << name;
    ASSERT_TRUE(shell::chooseStore(context_, messages_, "0001.mdb"));
    sell(context_, 5);
    CounterDatabase.reset();
    CounterTable.reset();

    EXPECT_EQ(startAndSell("0001"), "sold in \\0001.mdb");
    EXPECT_EQ(startAndSell("0004"), "sold in \\0004.mdb");
    for (const char* code : {"0002", "0003"}) {
        const std::string name = std::string(code) + ".mdb";
        EXPECT_EQ(startAndSell(code), "not opened: " + problem(name.c_str()) + " / Kvdikos " + code);
    }
    EXPECT_EQ(
        salesPerFile(),
        (std::map<std::string, int64_t>{{"0001.mdb", 10}, {"0001 - Copy.mdb", 0}, {"0001.MDB", 0}, {"elsewhere", 5}}));
}

// Typed in the code box, then Tab, as a user leaves it.
void typeCode(masters::StoreDetailsWindow& w, const char* code)
{
    QLineEdit* box = w.findChild<QLineEdit*>("Text1_0");
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->selectAll();
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Tab);
}

// A code whose file is a second name of the store shown, or whose only file is in capitals: the
// check's words, the store shown stays, no new store is offered, and the close writes the shown
// store's own code into its row.
TEST_F(StoreIdentityTest, TheStoreDetailsMakeNoOtherNameCurrent)
{
    db().backupInto(folder() / "0005.MDB");
    struct Case {
        const char* typed;
        const char* file;
    };
    const Case cases[] = {{"2", "0002.mdb"}, {"3", "0003.mdb"}, {"5", "0005.MDB"}};
    {
        masters::StoreDetailsWindow w(context_, messages_);
        ASSERT_TRUE(ShownActive(&w));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            messages_.shown.clear();
            typeCode(w, c.typed);
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.last().text, problem(c.file));
            EXPECT_EQ(w.findChild<QLineEdit*>("Text1_0")->text().toStdString(), "0001");
            EXPECT_EQ(w.findChild<QLineEdit*>("Text1_1")->text().toStdString(), "ΑΘΗΝΑ");
            EXPECT_FALSE(w.findChild<QPushButton*>("Command1_3")->isEnabled());
            EXPECT_EQ(context_.storeFile, "\\0001.mdb");
        }
        QTest::mouseClick(w.findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
        w.queryUnload();
    }
    EXPECT_EQ(reg("Kvdikos"), "0001");
    EXPECT_EQ(value("SELECT ariummos_katasthmatos FROM taytothta").toText(), "0001");
    EXPECT_EQ(Database::open(folder() / "0005.MDB", Database::OpenMode::ReadOnly)
                  ->scalar("SELECT ariummos_katasthmatos FROM taytothta")
                  ->toText(),
              "0001");
}

// Beside the stores, the template and the users' file each under two codes (a symbolic and a hard
// link), a store's file an owner keeps under a name of his own with a code's hard link to it, and
// a shortcut of his own to 0001.mdb.
class OtherFileUnderACodeTest : public StoreIdentityTest {
protected:
    void SetUp() override
    {
        StoreIdentityTest::SetUp();
        WriteStoreTemplate(folder() / kTemplateFile);
        createUserDatabase(folder() / "qorvex.mdb");
        db().backupInto(folder() / "kept.mdb");
        fs::create_symlink("vastora.mdb", folder() / "0005.mdb");
        fs::create_hard_link(folder() / "vastora.mdb", folder() / "0006.mdb");
        fs::create_symlink("qorvex.mdb", folder() / "0007.mdb");
        fs::create_hard_link(folder() / "qorvex.mdb", folder() / "0008.mdb");
        fs::create_hard_link(folder() / "kept.mdb", folder() / "0009.mdb");
        fs::create_symlink("0001.mdb", folder() / "shortcut.mdb");
    }

    static constexpr std::pair<const char*, const char*> kRefused[] = {
        {"0005.mdb", "vastora.mdb"}, {"0006.mdb", "vastora.mdb"}, {"0007.mdb", "qorvex.mdb"},
        {"0008.mdb", "qorvex.mdb"},  {"0009.mdb", "kept.mdb"},
    };

    // The code and name in a file's row: the template's stay "0000" and empty.
    std::string row(const fs::path& file)
    {
        auto store = Database::open(file, Database::OpenMode::ReadOnly);
        return store->scalar("SELECT ariummos_katasthmatos FROM taytothta")->toText() + " " +
            store->scalar("SELECT Onomasia_katasthmatos FROM taytothta")->toText();
    }
};

TEST_F(OtherFileUnderACodeTest, TheStoreCheckRefusesACodeThatLeadsToAFileOfAnotherName)
{
    for (const auto& [name, first] : kRefused) {
        SCOPED_TRACE(name);
        const FileCheck check = checkDatabaseFile(folder() / name, FileRole::Store);
        EXPECT_EQ(check.state, FileState::SecondName);
        EXPECT_EQ(check.sameFileAs, first);
    }
    // A store keeps its name beside a shortcut to it and its second code; one on another disk too.
    for (const char* store : {"0001.mdb", "0004.mdb"})
        EXPECT_TRUE(checkDatabaseFile(folder() / store, FileRole::Store).ok()) << store;
    EXPECT_EQ(checkDatabaseFile(folder() / "0003.mdb", FileRole::Store).sameFileAs, "0001.mdb");
    EXPECT_EQ(problem("0006.mdb"),
              "Το αρχείο της βάσης εργασίας «" + (folder() / "0006.mdb").string() + "» είναι άλλο όνομα του αρχείου «" +
                  (folder() / "vastora.mdb").string() +
                  "» και δεν μπορεί να ανοίξει ως κατάστημα.\r"
                  "Το αρχείο ενός καταστήματος έχει για όνομα μόνο τον κωδικό του, π.χ. 0001.mdb.");
}

// The store choice greys each with the name it leads to and refuses it by name, Brelvo's list
// says so, and a start on it opens nothing: no till ever sells into the template or the users'
// file, and the template stays as every new store is copied from it.
TEST_F(OtherFileUnderACodeTest, NoListChoiceOrStartTakesIt)
{
    std::map<std::string, Qt::ItemFlags> listed;
    {
        shell::StoreSelectionWindow window(context_, messages_);
        window.show();
        auto* list = window.findChild<QListWidget*>("List1_0");
        for (int i = 0; i < list->count(); ++i)
            listed[list->item(i)->text().toStdString()] = list->item(i)->flags();
    }
    std::map<std::string, std::string> brelvo;
    for (const newcompany::CompanyEntry& e : newcompany::listCompanies(folder()))
        brelvo[e.file.filename().string()] = e.display();

    for (const auto& [name, first] : kRefused) {
        SCOPED_TRACE(name);
        const std::string reason = std::string("άλλο όνομα του αρχείου ") + first;
        const auto entry = listed.find(std::string(name) + ": " + reason);
        ASSERT_NE(entry, listed.end());
        EXPECT_FALSE(bool(entry->second & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)));
        EXPECT_EQ(brelvo[name], std::string(name) + "  (" + reason + ")");

        messages_.shown.clear();
        EXPECT_FALSE(shell::chooseStore(context_, messages_, name));
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, problem(name));
        EXPECT_EQ(context_.storeFile, "\\0001.mdb");

        const std::string code = std::string(name).substr(0, 4);
        EXPECT_EQ(startAndSell(code.c_str()), "not opened: " + problem(name) + " / Kvdikos " + code);
    }
    EXPECT_EQ(row(folder() / "vastora.mdb"), "0000 ");
    EXPECT_EQ(Database::open(folder() / "vastora.mdb", Database::OpenMode::ReadOnly)
                  ->scalar("SELECT COUNT(*) FROM Timologio")
                  ->toInt64(),
              0);
}

// The template's codes typed in the store details are refused in the check's words; the name
// typed then goes into the store shown, never into the template.
TEST_F(OtherFileUnderACodeTest, TheStoreDetailsNeverShowTheTemplate)
{
    {
        masters::StoreDetailsWindow w(context_, messages_);
        ASSERT_TRUE(ShownActive(&w));
        for (const char* typed : {"5", "6"}) {
            SCOPED_TRACE(typed);
            messages_.shown.clear();
            typeCode(w, typed);
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.last().text, problem(("000" + std::string(typed) + ".mdb").c_str()));
            EXPECT_EQ(w.findChild<QLineEdit*>("Text1_0")->text().toStdString(), "0001");
        }
        w.findChild<QLineEdit*>("Text1_1")->setText("ΝΕΟ ΟΝΟΜΑ");
        w.queryUnload();
    }
    EXPECT_EQ(row(folder() / "vastora.mdb"), "0000 ");
    EXPECT_EQ(row(folder() / "0001.mdb"), "0001 ΝΕΟ ΟΝΟΜΑ");
}

// A store details window whose file is renamed, replaced or given a name that goes before it
// while it is open: its close writes the typed name into no file and into no setting, says why,
// and leaves no store for the main window to follow, so no till sells into another file than the
// one the store's code named when the window showed it.
TEST_F(OtherFileUnderACodeTest, TheStoreDetailsWriteNothingOnceTheirFileIsNoLongerTheStore)
{
    const std::string notSaved = "\rΤα στοιχεία του καταστήματος δεν αποθηκεύτηκαν.";
    const auto moved = [&](const std::string& name) {
        const fs::path file = folder() / name;
        return fileProblemText({FileState::Replaced, ""}, file, FileRole::Store);
    };
    struct Case {
        const char* what;
        const char* code;
        std::function<void(const fs::path& store, const fs::path& away)> change;
        bool refusedByTheCheck; // the file is the one shown, but the check no longer takes it
    };
    const Case cases[] = {
        {"renamed", "0011", [](const fs::path& store, const fs::path& away) { fs::rename(store, away); }, false},
        {"replaced by a copy", "0012",
         [](const fs::path& store, const fs::path& away) {
             fs::rename(store, away);
             fs::copy_file(away, store);
         },
         false},
        {"replaced by a link to the template", "0013",
         [](const fs::path& store, const fs::path& away) {
             fs::rename(store, away);
             fs::create_symlink("vastora.mdb", store);
         },
         false},
        {"given a name of the owner's own", "0014",
         [](const fs::path& store, const fs::path& away) { fs::create_hard_link(store, away); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.code) + ".mdb";
        const fs::path store = folder() / name;
        const fs::path away = folder() / (std::string(c.code) + " - old.mdb");
        db().backupInto(store);
        context_.storeFile = "\\" + name;
        masters::resetMenuGroupRecord();
        {
            masters::StoreDetailsWindow w(context_, messages_);
            ASSERT_TRUE(ShownActive(&w));
            ASSERT_EQ(w.findChild<QLineEdit*>("Text1_1")->text().toStdString(), "ΑΘΗΝΑ");
            w.findChild<QLineEdit*>("Text1_1")->setText("ΝΕΟ ΟΝΟΜΑ");
            c.change(store, away);
            messages_.shown.clear();
            w.queryUnload();
        }
        EXPECT_EQ(messages_.shown.size(), 1u);
        if (!messages_.shown.empty()) {
            EXPECT_EQ(messages_.last().text, c.refusedByTheCheck ? problem(name.c_str()) + notSaved : moved(name));
            EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        }
        for (const fs::path& file : {store, away, folder() / "vastora.mdb"}) {
            if (fs::exists(file)) {
                EXPECT_EQ(row(file).find("ΝΕΟ"), std::string::npos) << file.filename();
            }
        }
        EXPECT_EQ(reg("Epvnymia"), "ΑΘΗΝΑ");
        EXPECT_EQ(reg("Kvdikos"), c.code);
        EXPECT_TRUE(context_.storeFile.empty());
        EXPECT_FALSE(shell::followStoreDetails(context_, messages_));
        EXPECT_FALSE(masters::menuGroupEnabled(masters::MenuGroup::Kinh));
    }
    EXPECT_EQ(row(folder() / "vastora.mdb"), "0000 ");
}

// The code of the store shown typed again once a link to the template has taken its file's
// name: the code box looks at the file anew and refuses it, so the window never shows the
// template as that store, and its close writes into neither.
TEST_F(OtherFileUnderACodeTest, TheCodeBoxLooksAgainAtTheFileUnderTheCodeShown)
{
    const fs::path store = folder() / "0015.mdb";
    db().backupInto(store);
    context_.storeFile = "\\0015.mdb";
    {
        masters::StoreDetailsWindow w(context_, messages_);
        ASSERT_TRUE(ShownActive(&w));
        fs::rename(store, folder() / "0015 - old.mdb");
        fs::create_symlink("vastora.mdb", store);
        messages_.shown.clear();
        typeCode(w, "15");
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, problem("0015.mdb"));
        EXPECT_EQ(w.findChild<QLineEdit*>("Text1_1")->text().toStdString(), "ΑΘΗΝΑ");
        w.findChild<QLineEdit*>("Text1_1")->setText("ΝΕΟ ΟΝΟΜΑ");
        w.queryUnload();
    }
    EXPECT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(row(folder() / "vastora.mdb"), "0000 ");
    EXPECT_EQ(row(folder() / "0015 - old.mdb"), "0001 ΑΘΗΝΑ");
}

} // namespace
} // namespace kiostra::test
