// The five master-file windows driven by object name: insert, click and double click, modify,
// soft delete, duplicates, the checks of each window, the usage refusals, keys, busy guard and
// the copy permit flag.
#include "tests/masters/MastersFixture.h"

#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "masters/MasterWindows.h"
#include "platform/Settings.h"
#include "tests/support/StoreBuilder.h"
#include "widgets/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>

namespace kiostra::test {
namespace {

using masters::MasterFileWindow;
using Boxes = std::vector<std::pair<int, QString>>;

enum class Overwrite { Serial, SemicolonSerial, SecondSerial, Unchanged };

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<MasterFileWindow>(const WindowContext&, Messages&)> make;
    Boxes valid; // a complete entry
    const char* table;
    const char* mark; // the deletion mark's field
    std::vector<std::pair<const char*, Overwrite>> overwrites;
    const char* duplicate;    // the window's message for a duplicate insert
    const char* counterName;  // id counter of the table
    bool reinsertAfterDelete; // the same entry is accepted again after a delete
    int firstBox;             // where the focus is when the window opens
};

std::vector<WindowCase> windowCases()
{
    return {
        {"DocumentTypes",
         [](const WindowContext& c, Messages& m) { return masters::MakeDocumentTypesWindow(c, m); },
         {{0, "1"}, {1, "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ"}, {2, "Α"}, {3, "10"}},
         "Parastatika",
         "einaiDiagrameno",
         {{"kvdikos", Overwrite::Serial}, {"perigrafh", Overwrite::SemicolonSerial}, {"Shra", Overwrite::Serial}},
         "Εχει καταχωρηθεί παραστατικό με όμοια στοιχεία\rΠροσέξετε το κωδικό ή την περιγραφή",
         "parastatika",
         true,
         0},
        {"Categories",
         [](const WindowContext& c, Messages& m) { return masters::MakeProductCategoriesWindow(c, m); },
         {{0, "12"}, {1, "ΒΙΒΛΙΑ"}},
         "Kathgories_proiontvn",
         "einaiDiagrameno",
         {{"kvdikos", Overwrite::SecondSerial}, {"Perigrafh", Overwrite::Unchanged}},
         "Εχει καταχωρηθεί κατηγορία με όμοια στοιχεία\rΠροσέξετε  τη  περιγραφή",
         "Ekdotes",
         false,
         1},
        {"Departments",
         [](const WindowContext& c, Messages& m) { return masters::MakeDepartmentsWindow(c, m); },
         {{1, "ΠΕΡΙΟΔΙΚΑ"}, {2, "5"}},
         "kathgories_eidvn",
         "einaiDiagrameno",
         {{"kvdikos", Overwrite::SecondSerial}, {"perigrafh", Overwrite::SemicolonSerial}},
         "Υπάρχουν όμοια στοιχεία\rΠροσέξετε το κωδικό,την περιγραφή ή τη κατηγορία της μηχανής",
         "kathgories_eidvn",
         true,
         1},
        {"Suppliers",
         [](const WindowContext& c, Messages& m) { return masters::MakeSuppliersWindow(c, m); },
         {{1, "ΑΡΓΟΣ ΑΕ"}, {3, "ΛΕΩΦ. ΚΗΦΙΣΟΥ 1"}, {8, "094000000"}},
         "Promhueytes",
         "einaiSbhmeno",
         {{"kvdikos", Overwrite::SemicolonSerial},
          {"epvnymia", Overwrite::SemicolonSerial},
          {"AFM", Overwrite::SemicolonSerial}},
         "Ο προμηθευτήw υπάρχει ήδη καταχωρημένος\rΕλέγξετε Κωδικό, επωνυμία και ΑΦΜ",
         "Promhueytes",
         true,
         1},
        {"Customers",
         [](const WindowContext& c, Messages& m) { return masters::MakeCustomersWindow(c, m); },
         {{1, "ΠΑΠΑΔΟΠΟΥΛΟΣ"}, {3, "ΕΡΜΟΥ 5"}, {6, "012345678"}},
         "Pelatologio",
         "einaiDiagrameno",
         {{"Epvnymia", Overwrite::SemicolonSerial}, {"AFM", Overwrite::SemicolonSerial}},
         "Ο πελάτης υπάρχει ήδη καταχωρημένος\rΕλέγξετε Κωδικό, επωνυμία και ΑΦΜ",
         "pelatologio",
         true,
         1},
    };
}

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class MasterWindowsTest : public MastersTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    std::unique_ptr<MasterFileWindow> open()
    {
        auto w = GetParam().make(context_, messages_);
        w->show();
        return w;
    }
    void fill(QDialog& w, const Boxes& boxes)
    {
        for (const auto& [i, t] : boxes)
            type(w, i, t);
    }
    int64_t rows() { return count(std::string("SELECT count(*) FROM ") + GetParam().table); }
};

TEST_P(MasterWindowsTest, InsertModifyAndSoftDeleteWithTheWindowsSerials)
{
    const WindowCase& c = GetParam();
    auto w = open();
    fill(*w, c.valid);
    QTest::keyClick(box(*w, 1), Qt::Key_F10);
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    ASSERT_EQ(rows(), 1);
    const int64_t id = counter(c.counterName);
    EXPECT_EQ(value(std::string("SELECT AA FROM ") + c.table).toInt64(), id);
    EXPECT_EQ(value(std::string("SELECT AA_katasthmatos FROM ") + c.table).toInt64(), kStamp);
    EXPECT_EQ(value(std::string("SELECT ") + c.mark + " FROM " + c.table).toInt64(), 0);
    // The clear after a successful insert.
    EXPECT_TRUE(box(*w, 1)->text().isEmpty());
    ASSERT_EQ(dbList(*w)->count(), 1);

    // Modify the row of the double click.
    doubleClickEntry(*w, 0);
    for (const auto& [i, t] : c.valid) {
        if (i == 1) {
            EXPECT_EQ(box(*w, 1)->text(), t);
        }
    }
    ASSERT_TRUE(button(*w, 1)->isEnabled());
    CurrentMinuteStamp = kStamp + 5;
    type(*w, 1, box(*w, 1)->text() + " Β");
    button(*w, 1)->click();
    ASSERT_TRUE(messages_.shown.empty() || messages_.last().icon == MsgIcon::Question) << messages_.last().text;
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(value(std::string("SELECT AA_katasthmatos FROM ") + c.table).toInt64(), kStamp + 5);
    EXPECT_TRUE(dbList(*w)->item(0)->text().contains(" Β"));

    // Soft delete: the mark takes the next deletion serial. The serials go into codes as bare
    // numbers and live codes are numbers too (a department's code is the text of its id), so
    // the small serials of a fresh store must not collide with a live code.
    const int64_t serialBefore = counter("AA_sbhmeno");
    doubleClickEntry(*w, 0);
    std::string before[8];
    for (size_t i = 0; i < c.overwrites.size(); ++i)
        before[i] = value(std::string("SELECT ") + c.overwrites[i].first + " FROM " + c.table).toText();
    button(*w, 2)->click();
    EXPECT_EQ(messages_.last().icon, MsgIcon::Question);
    const int64_t serial = serialBefore + 1;
    EXPECT_EQ(value(std::string("SELECT ") + c.mark + " FROM " + c.table).toInt64(), serial);
    for (size_t i = 0; i < c.overwrites.size(); ++i) {
        std::string got = value(std::string("SELECT ") + c.overwrites[i].first + " FROM " + c.table).toText();
        switch (c.overwrites[i].second) {
        case Overwrite::Serial: EXPECT_EQ(got, std::to_string(serial)) << c.overwrites[i].first; break;
        case Overwrite::SemicolonSerial: EXPECT_EQ(got, ";" + std::to_string(serial)) << c.overwrites[i].first; break;
        case Overwrite::SecondSerial: EXPECT_EQ(got, std::to_string(serial + 1)) << c.overwrites[i].first; break;
        case Overwrite::Unchanged: EXPECT_EQ(got, before[i]) << c.overwrites[i].first; break;
        }
    }
    EXPECT_EQ(dbList(*w)->count(), 0);
    EXPECT_EQ(rows(), 1);

    // The same entry again, as it stood when it was deleted.
    messages_.shown.clear();
    fill(*w, c.valid);
    type(*w, 1, box(*w, 1)->text() + " Β");
    button(*w, 0)->click();
    if (c.reinsertAfterDelete) {
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
        EXPECT_EQ(dbList(*w)->count(), 1);
    } else {
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, c.duplicate);
    }
}

TEST_P(MasterWindowsTest, DuplicateIsRefusedWithTheWindowsOwnMessageAndKeepsTheBoxes)
{
    const WindowCase& c = GetParam();
    auto w = open();
    fill(*w, c.valid);
    button(*w, 0)->click();
    ASSERT_EQ(rows(), 1);
    fill(*w, c.valid);
    button(*w, 0)->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, c.duplicate);
    EXPECT_EQ(messages_.last().title, "Προσοχή");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(dbList(*w)->count(), 1);
    for (const auto& [i, t] : c.valid)
        EXPECT_EQ(box(*w, i)->text(), t) << "Text1_" << i;
    // The window stays usable.
    EXPECT_FALSE(w->isBusy());
}

TEST_P(MasterWindowsTest, ClickPreviewsDoubleClickChoosesAndALaterClickTakesTheChoiceAway)
{
    const WindowCase& c = GetParam();
    auto w = open();
    const char* names[] = {"ΑΑΑ", "ΒΒΒ", "ΓΓΓ"};
    for (int i = 0; i < 3; ++i) {
        Boxes b = c.valid;
        for (auto& [index, t] : b) {
            if (index == 1)
                t = names[i];
            else
                t = t.left(t.size() - 1) + QString::number(i + 1);
        }
        fill(*w, b);
        button(*w, 0)->click();
    }
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    ASSERT_EQ(dbList(*w)->count(), 3);
    clickEntry(*w, 0);
    EXPECT_FALSE(button(*w, 1)->isEnabled());
    doubleClickEntry(*w, 1);
    EXPECT_TRUE(button(*w, 1)->isEnabled());
    EXPECT_TRUE(button(*w, 2)->isEnabled());
    clickEntry(*w, 2);
    EXPECT_EQ(box(*w, 1)->text(), "ΓΓΓ");
    EXPECT_FALSE(button(*w, 1)->isEnabled());
    EXPECT_FALSE(button(*w, 2)->isEnabled());
    // F10 after a double click inserts the boxes as a new row; the chosen one is unchanged.
    doubleClickEntry(*w, 0);
    type(*w, 1, "ΔΔΔ");
    if (c.name == std::string("Departments"))
        type(*w, 2, "9");
    else
        for (const auto& [index, t] : c.valid)
            if (index != 1)
                type(*w, index, t.left(t.size() - 1) + "7");
    QTest::keyClick(box(*w, 1), Qt::Key_F10);
    EXPECT_EQ(dbList(*w)->count(), 4);
    EXPECT_EQ(count(std::string("SELECT count(*) FROM ") + c.table + " WHERE " +
                    (c.name == std::string("Customers")       ? "Epvnymia"
                         : c.name == std::string("Suppliers") ? "epvnymia"
                                                              : "perigrafh") +
                    " = 'ΑΑΑ'"),
              1);
}

TEST_P(MasterWindowsTest, NoStoreCodeRefusesTheInsert)
{
    const WindowCase& c = GetParam();
    context_.storeCode = 0;
    auto w = open();
    fill(*w, c.valid);
    button(*w, 0)->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.last().text == "Δεν έχει οριστεί ο κωδικός του καταστήματος" ||
                messages_.last().text == "Ο κωδικός του καταστήματος δεν έχει οριστεί");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_EQ(rows(), 0);
}

TEST_P(MasterWindowsTest, CancelAtTheDeleteQuestionChangesNothing)
{
    const WindowCase& c = GetParam();
    auto w = open();
    fill(*w, c.valid);
    button(*w, 0)->click();
    doubleClickEntry(*w, 0);
    const int64_t serials = counter("AA_sbhmeno");
    messages_.answers.push_back(MsgResult::Cancel);
    button(*w, 2)->click();
    EXPECT_EQ(counter("AA_sbhmeno"), serials);
    EXPECT_EQ(value(std::string("SELECT ") + c.mark + " FROM " + c.table).toInt64(), 0);
    EXPECT_EQ(dbList(*w)->count(), 1);
}

// Typing at once goes into the first box, not into the list beside it.
TEST_P(MasterWindowsTest, OpensWithTheFocusInTheFirstBox)
{
    auto w = open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(QApplication::focusWidget(), box(*w, GetParam().firstBox))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

TEST_P(MasterWindowsTest, F12HidesAndEnterMovesToTheNextControl)
{
    auto w = open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    box(*w, 1)->setFocus();
    QApplication::processEvents();
    QWidget* before = QApplication::focusWidget();
    QTest::keyClick(box(*w, 1), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), before);
    EXPECT_EQ(rows(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_FALSE(w->isVisible());
}

// Entries as long as the boxes hold: the list and the window keep the size and place they had
// when the window opened on an empty table.
TEST_P(MasterWindowsTest, KeepsItsSizeAndPlaceAsLongEntriesAreAdded)
{
    const WindowCase& c = GetParam();
    auto w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    const QRect opened = w->frameGeometry();
    const int listWidth = dbList(*w)->width();
    for (int k = 1; k <= 3; ++k) {
        for (const auto& [i, t] : c.valid) {
            QLineEdit* b = box(*w, i);
            QString text = t;
            if (AcceptsDigitsOnly(b))
                text[text.size() - 1] = QChar(u'0' + k);
            else
                text = QString::number(k) + QString(b->maxLength() - 1, u'Ω');
            type(*w, i, text);
        }
        button(*w, 0)->click();
        ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
        QApplication::processEvents();
        EXPECT_EQ(w->frameGeometry(), opened) << "after insert " << k;
        EXPECT_EQ(dbList(*w)->width(), listWidth) << "after insert " << k;
    }
    ASSERT_EQ(dbList(*w)->count(), 3);
    // The longest entries still show whole.
    const QFontMetrics fm(dbList(*w)->font());
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(fm.horizontalAdvance(dbList(*w)->item(i)->text()), dbList(*w)->viewport()->width())
            << dbList(*w)->item(i)->text().toStdString();
}

// A store file that cannot be opened: opening the window from its menu tells why, naming the
// file, and no empty window opens whose buttons would do nothing.
TEST_P(MasterWindowsTest, AStoreThatCannotBeOpenedIsReportedAndTheWindowStaysShut)
{
    const auto program = install_->programDir();
    std::filesystem::create_directory(program / "0003.mdb");
    std::ofstream(program / "0004.mdb") << "not a database, and more than a header's worth of text in it at that";
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {{"0002.mdb", "missing"}, {"0003.mdb", "a folder"}, {"0004.mdb", "damaged"}};
    for (const Case& c : cases) {
        messages_.shown.clear();
        context_.storeFile = std::string("\\") + c.file;
        auto w = GetParam().make(context_, messages_);
        bool opened = false;
        QTimer::singleShot(500, w.get(), [&] {
            opened = w->isVisible();
            w->reject();
        });
        EXPECT_EQ(w->exec(), QDialog::Rejected) << c.why;
        EXPECT_FALSE(opened) << c.why;
        ASSERT_EQ(messages_.shown.size(), 1u) << c.why;
        EXPECT_NE(messages_.last().text.find("Το αρχείο της βάσης εργασίας"), std::string::npos)
            << c.why << ": " << messages_.last().text;
        EXPECT_NE(messages_.last().text.find((program / c.file).string()), std::string::npos)
            << c.why << ": " << messages_.last().text;
        EXPECT_EQ(messages_.last().title, "Προσοχή") << c.why;
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MasterWindowsTest, ::testing::ValuesIn(windowCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& test) { return std::string(test.param.name); });

// ---- The checks of each window, in their order -------------------------------------------

struct CheckCase {
    const char* name;
    std::function<std::unique_ptr<MasterFileWindow>(const WindowContext&, Messages&)> make;
    Boxes boxes;
    const char* text;
    const char* title;
    MsgIcon icon;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class MasterChecksTest : public MastersTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MasterChecksTest, FirstFailingCheckShowsItsMessageAndNothingIsWritten)
{
    const CheckCase& c = GetParam();
    auto w = c.make(context_, messages_);
    for (const auto& [i, t] : c.boxes)
        type(*w, i, t);
    button(*w, 0)->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, c.text);
    EXPECT_EQ(messages_.last().title, c.title);
    EXPECT_EQ(messages_.last().icon, c.icon);
    EXPECT_EQ(dbList(*w)->count(), 0);
    for (const auto& [i, t] : c.boxes)
        EXPECT_EQ(box(*w, i)->text(), t);
}

const auto docs = [](const WindowContext& c, Messages& m) { return masters::MakeDocumentTypesWindow(c, m); };
const auto cats = [](const WindowContext& c, Messages& m) { return masters::MakeProductCategoriesWindow(c, m); };
const auto deps = [](const WindowContext& c, Messages& m) { return masters::MakeDepartmentsWindow(c, m); };
const auto sups = [](const WindowContext& c, Messages& m) { return masters::MakeSuppliersWindow(c, m); };
const auto custs = [](const WindowContext& c, Messages& m) { return masters::MakeCustomersWindow(c, m); };

INSTANTIATE_TEST_SUITE_P(
    Checks, MasterChecksTest,
    ::testing::Values(
        CheckCase{"DocCodeBeforeSeries",
                  docs,
                  {{0, " "}, {1, "Α"}, {2, ""}, {3, "1"}},
                  "Δεν έχετε ορίσει το κωδικό του παραστατικού",
                  "Προσοχή στο κωδικό",
                  MsgIcon::Critical},
        CheckCase{"DocDescription",
                  docs,
                  {{0, "1"}, {1, "  "}, {2, "Α"}, {3, "1"}},
                  "Δεν έχετε ορίσει την περιγραφή του παραστατικού",
                  "Προσοχή στη περιγραφή",
                  MsgIcon::Critical},
        CheckCase{"DocSeries",
                  docs,
                  {{0, "1"}, {1, "Α"}, {2, ""}, {3, "1"}},
                  "Δεν έχετε ορίσει τη σειρά του παραστατικού",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"DocNumber",
                  docs,
                  {{0, "1"}, {1, "Α"}, {2, "Α"}, {3, ""}},
                  "Δεν έχετε ορίσει τον αριθμό του παραστατικού",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"DocNumberOverflow",
                  docs,
                  {{0, "1"}, {1, "Α"}, {2, "Α"}, {3, "2147483648"}},
                  "Υπάρχει  λάθος κατα την καταχώρηση με αριθμό 6",
                  "Προσοχή λάθος",
                  MsgIcon::Critical},
        CheckCase{"CategoryDescription",
                  cats,
                  {{0, "1"}, {1, " "}},
                  "Δεν έχετε ορίσει την περιγραφή της κατηγορίας",
                  "Προσοχή στη περιγραφή",
                  MsgIcon::Critical},
        CheckCase{"DepartmentDescription",
                  deps,
                  {{1, "   "}, {2, "5"}},
                  "Δεν έχετε ορίσει την περιγραφή του τμήματος",
                  "Προσοχή στη περιγραφή",
                  MsgIcon::Critical},
        CheckCase{"DepartmentBlank",
                  deps,
                  {{1, "Α"}, {2, ""}},
                  "Δεν έχετε ορίσει το τμήμα της ταμειακής",
                  "Προσοχή στο τμήμα",
                  MsgIcon::Critical},
        CheckCase{"DepartmentZero",
                  deps,
                  {{1, "Α"}, {2, "0"}},
                  "Τα τμήματα μπορούν να οριστούν από το 1 - 30",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"DepartmentDoubleZero",
                  deps,
                  {{1, "Α"}, {2, "00"}},
                  "Τα τμήματα μπορούν να οριστούν από το 1 - 30",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"Department31",
                  deps,
                  {{1, "Α"}, {2, "31"}},
                  "Τα τμήματα μπορούν να οριστούν από το 1 - 30",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"Department99",
                  deps,
                  {{1, "Α"}, {2, "99"}},
                  "Τα τμήματα μπορούν να οριστούν από το 1 - 30",
                  "Προσοχή",
                  MsgIcon::Information},
        CheckCase{"SupplierName",
                  sups,
                  {{1, "  "}, {8, "1"}},
                  "Η επωνυμία του προμηθευτή δεν έχει οριστεί",
                  "Προσοχή",
                  MsgIcon::Critical},
        CheckCase{
            "SupplierTaxNumber", sups, {{1, "Α"}, {8, " "}}, "Δεν έχετε ορίσει το ΑΦΜ ", "Προσοχή", MsgIcon::Critical},
        CheckCase{"CustomerName",
                  custs,
                  {{1, ""}, {6, "1"}},
                  "Η επωνυμία του πελάτη δεν έχει οριστεί",
                  "Προσοχή",
                  MsgIcon::Critical},
        CheckCase{
            "CustomerTaxNumber", custs, {{1, "Α"}, {6, ""}}, "Δεν έχετε ορίσει το ΑΦΜ ", "Προσοχή", MsgIcon::Critical}),
    [](const ::testing::TestParamInfo<CheckCase>& test) { return std::string(test.param.name); });

// ---- Departments ---------------------------------------------------------------------------

TEST_F(MastersTest, DepartmentNumbersOneAndThirtyAreAcceptedAndListedByNumber)
{
    auto w = masters::MakeDepartmentsWindow(context_, messages_);
    const std::pair<QString, QString> rowsToAdd[] = {{"ΖΩΑ", "30"}, {"ΑΛΦΑ", "10"}, {"ΜΕΣΟ", "2"}, {"ΠΡΩΤΟ", "1"}};
    for (const auto& [d, n] : rowsToAdd) {
        type(*w, 1, d);
        type(*w, 2, n);
        button(*w, 0)->click();
    }
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    EXPECT_EQ(entries(*w), (QStringList{"  1  18 ΠΡΩΤΟ", "  2  18 ΜΕΣΟ", " 10  18 ΑΛΦΑ", " 30  18 ΖΩΑ"}));
    // The VAT choice goes in as code and text; a row's VAT comes back when it is loaded.
    auto* vat = w->findChild<QComboBox*>("Combo1_0");
    type(*w, 1, "ΜΕΙΩΜΕΝΟ");
    type(*w, 2, "3");
    vat->setCurrentIndex(5);
    button(*w, 0)->click();
    EXPECT_EQ(value("SELECT fpa_kathgorias FROM kathgories_eidvn WHERE perigrafh = 'ΜΕΙΩΜΕΝΟ'").toInt64(), 6);
    EXPECT_EQ(value("SELECT fpa_kathgorias_text FROM kathgories_eidvn WHERE perigrafh = 'ΜΕΙΩΜΕΝΟ'").toText(), "4,5");
    EXPECT_EQ(vat->currentIndex(), 3);
    clickEntry(*w, 2);
    EXPECT_EQ(vat->currentIndex(), 5);
    EXPECT_EQ(value("SELECT kvdikos FROM kathgories_eidvn WHERE perigrafh = 'ΜΕΙΩΜΕΝΟ'").toText(),
              value("SELECT aa FROM kathgories_eidvn WHERE perigrafh = 'ΜΕΙΩΜΕΝΟ'").toText());
}

TEST_F(MastersTest, DepartmentInUseOrPressDepartmentIsNotDeleted)
{
    auto w = masters::MakeDepartmentsWindow(context_, messages_);
    for (const auto& [d, n] : {std::pair{"ΤΥΠΟΣ", "4"}, std::pair{"ΒΙΒΛΙΑ", "7"}, std::pair{"ΔΩΡΑ", "9"}}) {
        type(*w, 1, d);
        type(*w, 2, n);
        button(*w, 0)->click();
    }
    // Deletion serials are written as plain numbers into the unique code, where the live
    // departments hold their ids: start the serials clear of them.
    db().execute("UPDATE aa_auto SET AA_sbhmeno = 100");
    // A deleted item row still holds department 7: alone, without the live catalogue row the
    // items window keeps beside every deleted purchase.
    db().execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, Kathgoria_tameiakhs) VALUES (55, 1, 'X', 7)");
    settings::save("Zentara", "Stoixeia", "Kathgoria", "4");
    // Listed by number: 4 (the press department), 7 (used by an item), 9.
    ASSERT_EQ(entries(*w).size(), 3);
    struct Case {
        int row;
        const char* text;
        MsgIcon icon;
    };
    for (const Case& c : {Case{0, "Το τμήμα δεν μπορεί να διαγραφεί ", MsgIcon::Critical},
                          Case{1, "Το τμήμα χρησιμοποιείται  και δεν μπορεί να διαγραφεί", MsgIcon::Information}}) {
        messages_.shown.clear();
        doubleClickEntry(*w, c.row);
        button(*w, 2)->click();
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, c.text);
        EXPECT_EQ(messages_.last().icon, c.icon);
    }
    EXPECT_EQ(count("SELECT count(*) FROM kathgories_eidvn WHERE einaiDiagrameno <> 0"), 0);
    // A press department that is not a number names none: department 9 goes.
    settings::save("Zentara", "Stoixeia", "kathgoria", "abc");
    messages_.shown.clear();
    doubleClickEntry(*w, 2);
    button(*w, 2)->click();
    EXPECT_EQ(messages_.last().text, "Να γίνει η διαγραφή της κατηγορίας;");
    EXPECT_EQ(value("SELECT tmhma_mhxanhs FROM kathgories_eidvn WHERE einaiDiagrameno <> 0").toInt64(), 200);
}

TEST_F(MastersTest, UnprivilegedUserSeesNoModifyOrDeleteButStillInserts)
{
    context_.rights.maySeeHiddenKeys = false;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<MasterFileWindow>(const WindowContext&, Messages&)> make;
        bool modifyVisible;
    };
    for (const Case& c :
         {Case{"departments", deps, false}, Case{"documents", docs, true}, Case{"customers", custs, true},
          Case{"suppliers", sups, true}, Case{"categories", cats, true}}) {
        auto w = c.make(context_, messages_);
        w->show();
        EXPECT_FALSE(button(*w, 2)->isVisible()) << c.name;
        EXPECT_EQ(button(*w, 1)->isVisible(), c.modifyVisible) << c.name;
    }
    context_.rights.maySeeHiddenKeys = true;
    auto w = masters::MakeDepartmentsWindow(context_, messages_);
    w->show();
    EXPECT_TRUE(button(*w, 1)->isVisible());
    EXPECT_TRUE(button(*w, 2)->isVisible());
    EXPECT_FALSE(button(*w, 5)->isVisible());
}

// ---- Document types ------------------------------------------------------------------------

TEST_F(MastersTest, DocumentTypeUsedByAnyDocumentIsNotDeletedAndTheTillFlagIsSetAtInsertOnly)
{
    auto w = masters::MakeDocumentTypesWindow(context_, messages_);
    type(*w, 0, "7");
    type(*w, 1, "ΤΙΜΟΛΟΓΙΟ");
    type(*w, 2, "Β");
    type(*w, 3, "100");
    w->findChild<QCheckBox*>("Check1_1")->setChecked(true);
    button(*w, 0)->click();
    EXPECT_EQ(entries(*w), QStringList{"    7 ΤΙΜΟΛΟΓΙΟ"});
    EXPECT_EQ(value("SELECT DenMetexeiStoTameio FROM Parastatika").toInt64(), -1);
    EXPECT_EQ(value("SELECT Ariumos FROM Parastatika").toInt64(), 100);

    doubleClickEntry(*w, 0);
    w->findChild<QCheckBox*>("Check1_1")->setChecked(false);
    w->findChild<QCheckBox*>("Check1_0")->setChecked(true);
    button(*w, 1)->click();
    EXPECT_EQ(value("SELECT DenMetexeiStoTameio FROM Parastatika").toInt64(), -1);
    EXPECT_EQ(value("SELECT Eisagei_sthn_apouhkh FROM Parastatika").toInt64(), -1);

    const int64_t id = value("SELECT AA FROM Parastatika").toInt64();
    // A retired document alone: a change of it would leave its live replacement of the type beside it.
    db().execute("INSERT INTO Timologio (einaiDiagrameno, AA, AA_eisoys_parastatikoy) VALUES (9, 1, ?)", {Value(id)});
    doubleClickEntry(*w, 0);
    messages_.shown.clear();
    button(*w, 2)->click();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Ο παραστατικό χρησιμοποιήτε  και δεν μπορεί να διαγραφεί");
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Parastatika").toInt64(), 0);
}

TEST_F(MastersTest, NextCodeButtonProposesZeroOnAnEmptyTableAndTheFollowingCodeAfter)
{
    auto w = masters::MakeDocumentTypesWindow(context_, messages_);
    button(*w, 4)->click();
    EXPECT_EQ(box(*w, 0)->text(), "0");
    for (const auto& [code, d] : {std::pair{"1", "Α"}, std::pair{"2", "Β"}}) {
        type(*w, 0, code);
        type(*w, 1, d);
        type(*w, 2, "Α");
        type(*w, 3, "0");
        button(*w, 0)->click();
    }
    button(*w, 4)->click();
    EXPECT_EQ(box(*w, 0)->text(), "3");
    EXPECT_TRUE(box(*w, 1)->text().isEmpty());
}

// ---- Customers -----------------------------------------------------------------------------

TEST_F(MastersTest, CustomerCodeIsItsIdAndACustomerInUseIsNotDeleted)
{
    auto w = masters::MakeCustomersWindow(context_, messages_);
    db().execute("UPDATE aa_auto SET pelatologio = 56");
    for (const auto& [n, afm] : {std::pair{"ΑΛΦΑ", "1"}, std::pair{"ΒΗΤΑ", "2"}, std::pair{"ΓΑΜΜΑ", "3"}}) {
        type(*w, 1, n);
        type(*w, 6, afm);
        button(*w, 0)->click();
    }
    EXPECT_EQ(value("SELECT kvdikos FROM Pelatologio WHERE Epvnymia = 'ΑΛΦΑ'").toText(), "57");
    clickEntry(*w, 0);
    EXPECT_EQ(box(*w, 0)->text(), "57");

    // ΑΛΦΑ is the retail customer; ΒΗΤΑ is named on a document changed over to ΓΑΜΜΑ since.
    {
        StoreBuilder shop(db());
        const auto customer = [this](const char* name) {
            return value("SELECT AA FROM Pelatologio WHERE Epvnymia = ?", {Value(std::string(name))}).toInt64();
        };
        const int64_t supplier = shop.supplier("ΧΑΡΤΙΚΑ ΑΕ", "999999999");
        shop.category("ΧΑΡΤΙΚΑ");
        shop.department(1, "ΓΕΝΙΚΟ", 3);
        shop.purchase({"A1", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 3, 1, 2.0, 1.0, 5, supplier, "1", QDate(2026, 12, 1), "5201"});
        shop.tillSettings(shop.documentType("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "Α", DocumentKind::Sale), customer("ΑΛΦΑ"));
        Sale sale;
        sale.type = value("SELECT AA FROM Parastatika").toInt64();
        sale.date = QDate(2026, 12, 2);
        sale.lines.push_back({"A1", 1, 0, std::nullopt});
        sale.customer = customer("ΒΗΤΑ");
        Sale change;
        change.lines = sale.lines;
        change.replaces = shop.sell(sale);
        change.customer = customer("ΓΑΜΜΑ");
        shop.sell(change);
    }
    settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "57");
    for (int row : {0, 1}) {
        messages_.shown.clear();
        doubleClickEntry(*w, row);
        button(*w, 2)->click();
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, "Ο πελάτης χρησιμοποιείται στο τιμολόγιο και δεν μπορεί να διαγραφεί");
    }
    EXPECT_EQ(dbList(*w)->count(), 3);
}

TEST_F(MastersTest, CustomerDeleteWorksWhateverTheRetailCustomerSettingHolds)
{
    // Absent, blank, not a number or "-1": no retail customer.
    for (const char* setting : {static_cast<const char*>(nullptr), "", "ΧΧ", "-1"}) {
        settings::deleteApplication("Zentara");
        if (setting)
            settings::save("Zentara", "Stoixeia", "PelathsLianikhs", setting);
        auto w = masters::MakeCustomersWindow(context_, messages_);
        type(*w, 1, "ΔΕΛΤΑ");
        type(*w, 6, "9");
        button(*w, 0)->click();
        doubleClickEntry(*w, 0);
        messages_.shown.clear();
        button(*w, 2)->click();
        ASSERT_EQ(messages_.shown.size(), 1u) << (setting ? setting : "absent");
        EXPECT_EQ(messages_.last().text, "Να διαγραφεί ο πελάτης");
        EXPECT_EQ(dbList(*w)->count(), 0);
    }
}

// Types text key by key, Greek letters included, as the keyboard would.
void keyIn(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

TEST_F(MastersTest, CustomerTaxNumberAndPostcodeTakeDigitsOnly)
{
    auto w = masters::MakeCustomersWindow(context_, messages_);
    w->show();
    keyIn(box(*w, 6), "12Α3");
    keyIn(box(*w, 5), "1234567");
    keyIn(box(*w, 1), "αβγ");
    EXPECT_EQ(box(*w, 6)->text(), "123");
    EXPECT_EQ(box(*w, 5)->text(), "123456");
    EXPECT_EQ(box(*w, 1)->text(), "ΑΒΓ");
}

// ---- Suppliers -----------------------------------------------------------------------------

TEST_F(MastersTest, SupplierWithLedgerOrItemRowsIsNotDeleted)
{
    auto w = masters::MakeSuppliersWindow(context_, messages_);
    for (const auto& [n, afm] : {std::pair{"Α", "1"}, std::pair{"Β", "2"}, std::pair{"Γ", "3"}}) {
        type(*w, 1, n);
        type(*w, 8, afm);
        button(*w, 0)->click();
    }
    const int64_t a = value("SELECT AA FROM Promhueytes WHERE epvnymia = 'Α'").toInt64();
    const int64_t b = value("SELECT AA FROM Promhueytes WHERE epvnymia = 'Β'").toInt64();
    // A deleted ledger row and a deleted item row alone: the product deletes neither without
    // leaving a live row of the supplier beside it.
    db().execute("INSERT INTO kinhshs_promhueytvn (einaisbhmeno, AA, aa_promhueyth) VALUES (3, 1, ?)", {Value(a)});
    db().execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, aa_promhueyth) VALUES (4, 1, 'Χ', ?)", {Value(b)});
    for (int row : {0, 1}) {
        messages_.shown.clear();
        doubleClickEntry(*w, row);
        button(*w, 2)->click();
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, "Ο προμηθευτής έχει κινήσεις και δεν μπορεί να διαγραφεί");
        EXPECT_EQ(messages_.last().title, "Διαγραφή προμηθευτή");
    }
    EXPECT_EQ(count("SELECT count(*) FROM Promhueytes WHERE einaiSbhmeno <> 0"), 0);
}

TEST_F(MastersTest, SupplierClearEmptiesTheHiddenCodeSoANewSupplierDoesNotInheritIt)
{
    db().execute(
        "INSERT INTO Promhueytes (einaiSbhmeno, AA, kvdikos, epvnymia, AFM) VALUES (0, 1, 'ΚΩΔ1', 'ΠΑΛΙΟΣ', '1')");
    auto w = masters::MakeSuppliersWindow(context_, messages_);
    doubleClickEntry(*w, 0);
    EXPECT_EQ(box(*w, 0)->text(), "ΚΩΔ1");
    button(*w, 4)->click();
    type(*w, 1, "ΝΕΟΣ");
    type(*w, 8, "2");
    button(*w, 0)->click();
    EXPECT_EQ(value("SELECT kvdikos FROM Promhueytes WHERE epvnymia = 'ΝΕΟΣ'").toText(), "");
}

TEST_F(MastersTest, CopyPermitFlagIsZeroDuringTheActionAndOneAfterWhereTheWindowWritesIt)
{
    // Records the flag while a box is shown, that is in the middle of the action.
    struct Spy : ScriptedMessages {
        std::vector<std::string> seen;
        MsgResult show(const MessageRequest& r) override
        {
            seen.push_back(settings::get("Zentara", "Stoixeia", "FileCopyPermit", "absent"));
            return ScriptedMessages::show(r);
        }
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<MasterFileWindow>(const WindowContext&, Messages&)> make;
        const char* during;
        const char* after;
    };
    for (const Case& c : {Case{"suppliers", sups, "0", "1"}, Case{"categories", cats, "0", "1"},
                          Case{"departments", deps, "absent", "1"}, Case{"documents", docs, "absent", "absent"},
                          Case{"customers", custs, "absent", "absent"}}) {
        settings::deleteApplication("Zentara");
        Spy spy;
        auto w = c.make(context_, spy);
        button(*w, 0)->click(); // refused by a check: a box in the middle of the action
        ASSERT_EQ(spy.seen.size(), 1u) << c.name;
        EXPECT_EQ(spy.seen[0], c.during) << c.name;
        EXPECT_EQ(settings::get("Zentara", "Stoixeia", "FileCopyPermit", "absent"), c.after) << c.name;
    }
    // F12 hides without the flag; the exit button writes it.
    settings::deleteApplication("Zentara");
    auto w = masters::MakeSuppliersWindow(context_, messages_);
    w->show();
    QTest::keyClick(box(*w, 1), Qt::Key_F12);
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "FileCopyPermit", "absent"), "absent");
    w->show();
    button(*w, 3)->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "FileCopyPermit", "absent"), "1");
}

TEST_F(MastersTest, ClicksWhileAnActionRunsAreIgnored)
{
    // While the delete question is on screen the user clicks insert and another entry.
    struct Intruder : ScriptedMessages {
        std::function<void()> during;
        MsgResult show(const MessageRequest& r) override
        {
            if (during) {
                auto d = std::move(during);
                during = nullptr;
                d();
            }
            return ScriptedMessages::show(r);
        }
    } intruder;
    auto w = masters::MakeCustomersWindow(context_, intruder);
    for (const auto& [n, afm] : {std::pair{"ΑΛΦΑ", "1"}, std::pair{"ΒΗΤΑ", "2"}}) {
        type(*w, 1, n);
        type(*w, 6, afm);
        button(*w, 0)->click();
    }
    doubleClickEntry(*w, 0);
    intruder.during = [&] {
        EXPECT_TRUE(w->isBusy());
        type(*w, 1, "ΤΡΙΤΟΣ");
        type(*w, 6, "3");
        button(*w, 0)->click();
        QTest::keyClick(box(*w, 1), Qt::Key_F10);
        doubleClickEntry(*w, 1);
    };
    button(*w, 2)->click();
    EXPECT_EQ(count("SELECT count(*) FROM Pelatologio"), 2);
    // The delete went to the row chosen before, not to the one clicked during it.
    EXPECT_EQ(value("SELECT Epvnymia FROM Pelatologio WHERE einaiDiagrameno = 0").toText(), "ΒΗΤΑ");
    EXPECT_FALSE(w->isBusy());
}

} // namespace
} // namespace kiostra::test

namespace kiostra::test {
namespace {

TEST_F(MastersTest, CaptionsComeFromZentaraIniOrTheBuiltInText)
{
    std::ofstream ini(install_->programDir() / "zentara.ini");
    ini << "[Pelatologio]\r\nCaption=  Customers of the shop  \r\n[TmhmataTameiakhsMhxanhs]\r\nCaption=Departments\r\n";
    ini.close();
    struct Case {
        std::function<std::unique_ptr<MasterFileWindow>(const WindowContext&, Messages&)> make;
        const char* caption;
    };
    for (const Case& c : {Case{custs, "Customers of the shop"}, Case{deps, "Departments"}, Case{docs, "Παραστατικά"},
                          Case{cats, "Κατηγορίες προϊόντων"}, Case{sups, "Προμηθευτές"}})
        EXPECT_EQ(c.make(context_, messages_)->windowTitle().toStdString(), c.caption);
}

} // namespace
} // namespace kiostra::test
