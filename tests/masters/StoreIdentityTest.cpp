// One store, one file: a copy of a store's file, a name in other letters and a second name (a
// link) of a store's file in the program folder make no second store. The store check, Brelvo's
// list, the store choice, a start and the store details refuse them alike, and a till sells, in
// the session and at every later start, into the one file its code names.
#include "tests/masters/MastersFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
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

#include <map>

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

    const auto start = [&](const char* code) {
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
    };
    EXPECT_EQ(start("0001"), "sold in \\0001.mdb");
    EXPECT_EQ(start("0004"), "sold in \\0004.mdb");
    for (const char* code : {"0002", "0003"}) {
        const std::string name = std::string(code) + ".mdb";
        EXPECT_EQ(start(code), "not opened: " + problem(name.c_str()) + " / Kvdikos " + code);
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

} // namespace
} // namespace kiostra::test
