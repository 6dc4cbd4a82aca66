#include "database/FileCheck.h"
#include "newcompany/NewCompanyWindow.h"
#include "platform/NewFile.h"

#include "tests/newcompany/NewCompanyFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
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
    static QLineEdit* number(QWidget& w) { return child<QLineEdit>(w, "Text1_0"); }
    // The darkest grey the list draws in an entry's place (0 black, 255 white).
    static int darkest(QListWidget& list, QListWidgetItem* item)
    {
        const QImage shot = list.viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect place = list.visualItemRect(item).intersected(list.viewport()->rect());
        int least = 255;
        for (int y = int(place.top() * ratio); y < int((place.bottom() + 1) * ratio); ++y)
            for (int x = int(place.left() * ratio); x < int((place.right() + 1) * ratio); ++x)
                least = std::min(least, qGray(shot.pixel(x, y)));
        return least;
    }

    ScriptedMessages messages;
};

// This process, all its threads, as another user until the scope ends: the tests run as root,
// whom no file's mode stops. Root stays the saved user, who takes the process back.
class AsUser {
public:
    explicit AsUser(unsigned uid)
    {
        if (::geteuid() != 0) {
            why_ = "the test does not run as root";
            return;
        }
        groups_.resize(size_t(std::max(0, ::getgroups(0, nullptr))));
        groups_.resize(size_t(std::max(0, ::getgroups(int(groups_.size()), groups_.data()))));
        switched_ = true;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, 0) != 0 || ::setresuid(uid, uid, 0) != 0)
            why_ = "the test may not become another user";
    }
    ~AsUser()
    {
        if (switched_ &&
            (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
             ::setgroups(groups_.size(), groups_.data()) != 0))
            std::abort(); // every later test would run as the other user
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    const std::string& why() const { return why_; }

private:
    std::vector<gid_t> groups_;
    bool switched_ = false;
    std::string why_;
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

// Beside the store, its copy, its code in capitals, two links to its file and a damaged file:
// each is listed greyed with why, wrapped within the list's width, and neither a click, nor a
// key, nor Δημιουργία or the deletion makes anything of it; the store stays as it was.
TEST_F(NewCompanyWindowTest, FilesTheStoreCheckRefusesAreGreyedWrappedAndNeverChosen)
{
    const fs::path store = storeWithOtherNames();
    const std::string storeBytes = readFile(store);
    const Snapshot before = snapshot();
    auto w = openWindow();
    auto* list = child<QListWidget>(*w, "List1_0");
    auto* create = child<QPushButton>(*w, "Command1_0");
    auto* del = child<QPushButton>(*w, "Command1_2");
    const std::string notAStore =
        "  (δεν είναι όνομα καταστήματος: ένα κατάστημα έχει για όνομα τον κωδικό του, π.χ. 0001.mdb)";
    const std::set<std::string> refused = {
        "0001 - Copy.mdb" + notAStore, "0001.MDB" + notAStore, "0002.mdb  (άλλο όνομα του αρχείου 0001.mdb)",
        "0003.mdb  (άλλο όνομα του αρχείου 0001.mdb)", "0005.mdb  (κατεστραμμένο αρχείο)"};
    ASSERT_EQ(list->count(), 6);
    std::set<std::string> greyed;
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const std::string text = item->text().toStdString();
        SCOPED_TRACE(text);
        const bool isStore = text == "0001  ΑΘΗΝΑ";
        EXPECT_EQ(bool(item->flags() & Qt::ItemIsEnabled), isStore);
        EXPECT_EQ(bool(item->flags() & Qt::ItemIsSelectable), isStore);
        if (!isStore)
            greyed.insert(text);
        // Read whole: within the list's width, on as many lines as the words need there.
        list->scrollToItem(item);
        const QRect place = list->visualItemRect(item);
        EXPECT_GE(place.left(), 0);
        EXPECT_LE(place.right(), list->viewport()->width() - 1);
        EXPECT_GE(place.height(),
                  metrics.boundingRect(QRect(0, 0, place.width(), 10000), Qt::TextWordWrap, item->text()).height());
        // Drawn in black for the store, in grey for the others.
        const int least = darkest(*list, item);
        if (isStore) {
            EXPECT_LT(least, 60);
        } else {
            EXPECT_GT(least, 100);
            EXPECT_LT(least, 230); // drawn all the same
        }
    }
    EXPECT_EQ(greyed, refused);

    number(*w)->setText("0009");
    child<QLineEdit>(*w, "Text1_1")->setText("Νέα");
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (!refused.count(item->text().toStdString()))
            continue;
        SCOPED_TRACE(item->text().toStdString());
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        EXPECT_TRUE(list->selectedItems().isEmpty());
        list->setCurrentItem(item);
        messages.answers = {MsgResult::Ok}; // were it asked, the creation would go on
        create->click();
        EXPECT_EQ(messages.last().text, "Δεν έχετε επιλέξει εταιρεία");
        messages.answers = {MsgResult::Yes};
        const size_t said = messages.shown.size();
        del->click(); // disabled, or it says nothing is chosen
        if (messages.shown.size() > said) {
            EXPECT_EQ(messages.last().text, "Δεν έχετε επιλέξει την εταιρεία");
        }
    }

    // Whatever key moves through the list, or types the start of an entry, lands on the store.
    list->setCurrentItem(nullptr);
    list->setFocus();
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up,
                              Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_0}) {
        QTest::keyClick(list, key);
        for (QListWidgetItem* item : list->selectedItems())
            EXPECT_EQ(item->text().toStdString(), "0001  ΑΘΗΝΑ") << key;
        if (QListWidgetItem* current = list->currentItem()) {
            EXPECT_TRUE(current->flags() & Qt::ItemIsEnabled) << key << " " << current->text().toStdString();
        }
    }

    EXPECT_FALSE(fs::exists(folder() / "0009.mdb"));
    EXPECT_EQ(readFile(store), storeBytes);
    EXPECT_EQ(withoutReaderFiles(snapshot()), before);
}

// The backups a file manager leaves beside a store sort above it by name. The stores come first,
// in the store choice's order, in sight as the window opens; the refused files follow, by name.
TEST_F(NewCompanyWindowTest, TheStoresStandAboveTheirCopiesInSightAsTheWindowOpens)
{
    const fs::path store = makeStore("0001", "ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ");
    makeStore("0002", "ΧΡΗΣΗ 2026");
    for (const char* copy : {"0001 - Copy.mdb", "0001 - Copy (2).mdb", "0001 - Copy (3).mdb"})
        fs::copy_file(store, folder() / copy);
    writeFile("0000.mdb", "damaged bytes");
    auto w = openWindow();
    auto* list = child<QListWidget>(*w, "List1_0");
    const std::string notAStore =
        "  (δεν είναι όνομα καταστήματος: ένα κατάστημα έχει για όνομα τον κωδικό του, π.χ. 0001.mdb)";
    const QStringList expected = {QString::fromUtf8("0001  ΠΡΑΚΤΟΡΕΙΟ ΑΘΗΝΑ"),
                                  QString::fromUtf8("0002  ΧΡΗΣΗ 2026"),
                                  QString::fromUtf8("0000.mdb  (κατεστραμμένο αρχείο)"),
                                  QString::fromStdString("0001 - Copy (2).mdb" + notAStore),
                                  QString::fromStdString("0001 - Copy (3).mdb" + notAStore),
                                  QString::fromStdString("0001 - Copy.mdb" + notAStore)};
    EXPECT_EQ(listed(*w).join('\n').toStdString(), expected.join('\n').toStdString());
    // Whole in the list's view, unscrolled, and chosen by the first Down.
    for (const QString& shown : expected.mid(0, 2)) {
        SCOPED_TRACE(shown.toStdString());
        const QList<QListWidgetItem*> found = list->findItems(shown, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(found[0])));
    }
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 0);
}

// A new period only reads its source: a store its user may read but not write (a period closed
// and set read-only, another account's store) is offered in black and copied, and the copy is
// its maker's to write. The source stays byte for byte as it was, with no log or index left
// beside it that would shut its writers out; its deletion is refused as before.
TEST_F(NewCompanyWindowTest, AStoreItsUserMayOnlyReadGivesANewPeriod)
{
    const struct {
        const char* what;
        unsigned owner;
        fs::perms mode;
    } cases[] = {
        {"a period set read-only", kNobody, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"another account's store", kAnotherUser,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = makeStore("0001", "ΧΡΗΣΗ 2025");
        fillStore(store);
        shareFolder(folder(), 0777);
        ASSERT_EQ(::chown(store.c_str(), c.owner, c.owner), 0);
        fs::permissions(store, c.mode);
        const std::string storeBytes = readFile(store);
        {
            const AsUser nobody(kNobody);
            if (!nobody.why().empty())
                GTEST_SKIP() << nobody.why();
            ASSERT_NE(::access(store.c_str(), W_OK), 0);
            auto w = openWindow();
            auto* list = child<QListWidget>(*w, "List1_0");
            ASSERT_EQ(listed(*w), QStringList({QString::fromUtf8("0001  ΧΡΗΣΗ 2025")}));
            EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsEnabled);
            EXPECT_LT(darkest(*list, list->item(0)), 60);
            QTRY_VERIFY(list->hasFocus());
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClicks(number(*w), "0002");
            child<QLineEdit>(*w, "Text1_1")->setText(QString::fromUtf8("ΧΡΗΣΗ 2026"));
            messages.answers = {MsgResult::Ok};
            child<QPushButton>(*w, "Command1_0")->click();
            EXPECT_EQ(messages.last().text, "Nα δημιουργήσω την εταιρεία;"); // and nothing after it
            EXPECT_EQ(listed(*w),
                      QStringList({QString::fromUtf8("0001  ΧΡΗΣΗ 2025"), QString::fromUtf8("0002  ΧΡΗΣΗ 2026")}));
            EXPECT_EQ(::access((folder() / "0002.mdb").c_str(), W_OK), 0);

            choose(*w, 0);
            messages.answers = {MsgResult::Yes};
            child<QPushButton>(*w, "Command1_2")->click();
            EXPECT_EQ(messages.last().icon, MsgIcon::Critical) << messages.last().text;
            EXPECT_EQ(listed(*w).size(), 2);
        }
        EXPECT_EQ(readFile(store), storeBytes);
        EXPECT_FALSE(fs::exists(store.string() + "-wal"));
        EXPECT_FALSE(fs::exists(store.string() + "-shm"));
        EXPECT_EQ(scratchFolders(), 0);
        expectNewPeriod(store, folder() / "0002.mdb", "0002", "ΧΡΗΣΗ 2026", false);

        fs::remove_all(folder());
        fs::create_directories(folder());
    }
}

// A file that was a store when the list was filled and is none when Δημιουργία is pressed: the
// store check's words, no new period, the list shows the file as it now is and the boxes keep
// what was typed.
TEST_F(NewCompanyWindowTest, AFileThatIsNoStoreAnyMoreGivesNoNewPeriod)
{
    const struct {
        const char* what;
        std::function<void(const fs::path& store, const fs::path& file)> change;
        const char* shown;
    } cases[] = {
        {"a hard link", [](const fs::path& store, const fs::path& file) { fs::create_hard_link(store, file); },
         "0002.mdb  (άλλο όνομα του αρχείου 0001.mdb)"},
        {"a symbolic link", [](const fs::path&, const fs::path& file) { fs::create_symlink("0001.mdb", file); },
         "0002.mdb  (άλλο όνομα του αρχείου 0001.mdb)"},
        {"damaged", [this](const fs::path&, const fs::path&) { writeFile("0002.mdb", "damaged bytes"); },
         "0002.mdb  (κατεστραμμένο αρχείο)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = makeStore("0001", "Πρώτο");
        fillStore(store);
        const fs::path file = makeStore("0002", "Δεύτερο");
        auto w = openWindow();
        ASSERT_EQ(listed(*w), QStringList({QString::fromUtf8("0001  Πρώτο"), QString::fromUtf8("0002  Δεύτερο")}));
        fs::remove(file);
        c.change(store, file);
        const std::string storeBytes = readFile(store);
        const Snapshot before = snapshot();

        choose(*w, 1);
        number(*w)->setText("0009");
        child<QLineEdit>(*w, "Text1_1")->setText("Νέα");
        messages.answers = {MsgResult::Ok};
        child<QPushButton>(*w, "Command1_0")->click();
        EXPECT_EQ(messages.last().text,
                  fileProblemText(checkDatabaseFile(file, FileRole::Store), file, FileRole::Store));
        EXPECT_EQ(messages.last().title, "Προσοχή");
        EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
        EXPECT_FALSE(fs::exists(folder() / "0009.mdb"));
        EXPECT_EQ(scratchFolders(), 0);
        EXPECT_EQ(readFile(store), storeBytes);
        EXPECT_EQ(withoutReaderFiles(snapshot()), withoutReaderFiles(before));
        EXPECT_EQ(number(*w)->text(), "0009");
        EXPECT_EQ(listed(*w), QStringList({QString::fromUtf8("0001  Πρώτο"), QString::fromUtf8(c.shown)}));
        EXPECT_FALSE(child<QListWidget>(*w, "List1_0")->item(1)->flags() & Qt::ItemIsEnabled);

        w.reset();
        fs::remove_all(folder());
        fs::create_directories(folder());
    }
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
