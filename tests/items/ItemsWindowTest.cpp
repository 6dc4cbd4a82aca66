#include "tests/items/ItemsFixture.h"

#include "common/SharedState.h"
#include "items/ItemsLineDialogs.h"
#include "common/PagedListModel.h"
#include "items/ItemsWindow.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/PendingKeys.h"
#include "tests/support/ShownWindow.h"
#include "widgets/KeptKeys.h"
#include "widgets/QtMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace kiostra::test {
namespace {

class ItemsWindowTest : public ItemsTest {
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        window_ = std::make_unique<items::ItemsWindow>(context_, messages_);
        window_->show();
    }
    void TearDown() override
    {
        window_.reset();
        ItemsTest::TearDown();
    }
    template <typename T> T* child(const QString& name)
    {
        auto* w = window_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* box(int i) { return child<QLineEdit>(QString("Text1_%1").arg(i)); }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }
    void leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }
    void enterLine(const char* pieces = "5", const char* unit = "2")
    {
        combo("Combo1_2")->setCurrentIndex(0);
        box(8)->setText("12");
        box(2)->setText("A100");
        box(16)->setText("5201");
        box(17)->setText("999");
        box(4)->setText("ΤΕΤΡΑΔΙΟ");
        combo("Combo2_0")->setCurrentIndex(0);
        combo("Combo1_1")->setCurrentIndex(0); // ΓΕΝΙΚΟ, 18 %
        combo("Combo1_0")->setCurrentIndex(3);
        box(7)->setText(pieces);
        leave(box(7));
        box(18)->setText(unit);
        leave(box(18));
    }
    // Typed from the keyboard into box `i`, the focus moved there as the cashier moves it.
    void typeInto(int i, const QString& text)
    {
        box(i)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents(); // entering a box selects its text
        QTest::keyClicks(box(i), text);
    }
    void pressF10() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10); }
    // The two ways a purchase line is stored.
    struct InsertWay {
        const char* how;
        std::function<void()> insert;
    };
    std::vector<InsertWay> insertWays()
    {
        return {{"F10", [this] { pressF10(); }},
                {"the insert button", [this] { QTest::mouseClick(child<QPushButton>("Command1_0"), Qt::LeftButton); }}};
    }
    // No purchase stored and no message shown yet, for the next case of a table.
    void startAfresh()
    {
        db().execute("DELETE FROM Eidos");
        db().execute("DELETE FROM Posothta_eidvn");
        db().execute("DELETE FROM Ajies_timologioy");
        messages_.shown.clear();
    }
    // The window on the screen with the keyboard at the supplier, where a line begins (leaving
    // the search box, where the focus starts, resets the entry).
    ::testing::AssertionResult shownAtSupplier()
    {
        auto shown = ShownActive(window_.get());
        combo("Combo1_2")->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return shown;
    }
    std::unique_ptr<items::ItemsWindow> window_;
};

TEST_F(ItemsWindowTest, LoadsWithItsListsAndDefaults)
{
    EXPECT_EQ(window_->windowTitle(), "Κατάλογος ειδών");
    EXPECT_EQ(combo("Combo1_0")->currentText(), "18");
    EXPECT_EQ(combo("Combo1_0")->count(), 8);
    EXPECT_EQ(combo("Combo1_0")->itemData(5).toInt(), 6);
    EXPECT_EQ(combo("Combo1_2")->count(), 2);
    EXPECT_EQ(combo("Combo1_2")->currentIndex(), -1);
    EXPECT_EQ(combo("Combo1_1")->itemText(1), "ΤΡΟΦΙΜΑ" + QString(8, ' ') + "   4,5");
    EXPECT_EQ(box(9)->text(), "13/12/2026");
    EXPECT_FALSE(child<QPushButton>("Command1_1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1_6")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Command1_8")->isHidden());
    EXPECT_TRUE(box(14)->isHidden());
}

// A purchase line is typed from the keyboard: Enter walks the entry in the order of the screen,
// row by row, through the lists of the entry too.
TEST_F(ItemsWindowTest, EnterWalksTheEntryInTheOrderOfTheScreen)
{
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QStringList order = {"Combo1_2", "Text1_9",  "Text1_8",  "Text1_2",  "Text1_16", "Text1_17", "Text1_20",
                         "Text1_4",  "Combo2_0", "Combo1_0", "Text1_7",  "Text1_18", "Text1_19", "Text1_5",
                         "Text1_6",  "Text1_15", "Combo1_1", "Check1_1", "Text1_13"};
    combo("Combo1_2")->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // The date is typed only where the user may change it (leaving the search reset the entry).
    if (!box(9)->isEnabled())
        order.removeOne("Text1_9");
    QStringList walked;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        walked << (focus ? focus->objectName() : QString("nothing"));
        if (focus)
            QTest::keyClick(focus, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(walked.join(' ').toStdString(), order.join(' ').toStdString());
}

TEST_F(ItemsWindowTest, TypedDateIsFilteredThenFormatted)
{
    box(9)->clear();
    QTest::keyClicks(box(9), "13.12.2026");
    EXPECT_EQ(box(9)->text(), "13-12-2026");
    leave(box(9));
    EXPECT_EQ(box(9)->text(), "13/12/2026");
    QTest::keyClicks(box(6), "1a5");
    EXPECT_EQ(box(6)->text(), "1,5");
    QTest::keyClicks(box(5), "2x");
    EXPECT_EQ(box(5)->text(), "02");
}

// The percent boxes take five typed characters but show their formatted value whole.
TEST_F(ItemsWindowTest, PercentBoxesShowTheirFormattedValueWhole)
{
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {20, "100", "100,000"}, {20, "12,5", "12,500"}, {20, "999,9", "999,900"},
        {19, "100", "100,00"},  {19, "7,25", "7,25"},
    };
    for (const Case& c : cases) {
        box(c.box)->clear();
        QTest::keyClicks(box(c.box), c.typed);
        leave(box(c.box));
        EXPECT_EQ(box(c.box)->text().toStdString(), c.shown) << c.box << " " << c.typed;
        EXPECT_GE(box(c.box)->width(), QFontMetrics(box(c.box)->font()).horizontalAdvance(box(c.box)->text()))
            << c.box << " " << c.shown;
    }
    for (int i : {19, 20}) {
        box(i)->clear();
        QTest::keyClicks(box(i), "123456");
        EXPECT_EQ(box(i)->text().toStdString(), "12345") << i;
    }
}

TEST_F(ItemsWindowTest, EntryRecalculatesAndF10StoresTheLine)
{
    enterLine();
    EXPECT_EQ(box(6)->text(), "2,36");
    EXPECT_EQ(box(15)->text(), "10");
    EXPECT_EQ(child<QLabel>("Label2_38")->text(), "1,8");
    QTest::keyClick(box(4), Qt::Key_F10);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos").toInt(), 2);
    EXPECT_EQ(value("SELECT synolo_posothtas FROM Posothta_eidvn").toInt(), 5);
    // Ready for the next line of the same document.
    EXPECT_EQ(box(2)->text(), "");
    EXPECT_EQ(box(8)->text(), "12");
    EXPECT_EQ(combo("Combo1_2")->currentText(), "ΑΛΦΑ");
    EXPECT_EQ(combo("Combo1_0")->currentText(), "0");
    auto* entries = child<QListWidget>("DBList1_2");
    ASSERT_EQ(entries->count(), 1);
    EXPECT_EQ(child<QLineEdit>("Text2_0")->text(), "10,00");
    EXPECT_EQ(child<QLineEdit>("Text2_1")->text(), "1,80");
    EXPECT_EQ(child<QLabel>("Label1_0")->text(), "11,80");
    EXPECT_TRUE(child<QPushButton>("Command1_6")->isEnabled()); // totals row of today

    // Picking the entry loads it for change and deletion; the deletion empties the document.
    window_->pickFromList(2, 0);
    EXPECT_EQ(box(2)->text(), "A100");
    EXPECT_FALSE(box(2)->isEnabled());
    EXPECT_EQ(box(10)->text(), "5");
    EXPECT_TRUE(child<QPushButton>("Command1_1")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Command1_2")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1_0")->isEnabled());
    child<QPushButton>("Command1_2")->click();
    EXPECT_EQ(entries->count(), 0);
    EXPECT_EQ(value("SELECT synolo_posothtas FROM Posothta_eidvn").toInt(), 0);
    EXPECT_EQ(child<QLineEdit>("Text2_0")->text(), "0,00");
    EXPECT_FALSE(child<QPushButton>("Command1_2")->isEnabled());
}

// One net value per piece (value less the discount per piece, typed as a value or as a percent)
// makes the line's value, its VAT and its unit cost, whichever key ends the typing.
TEST_F(ItemsWindowTest, DiscountedLineStoresItsNetFigures)
{
    struct Case {
        const char* name;
        const char* pieces;
        const char* unit;
        int discountBox; // Text1(5) value per piece, Text1(19) percent
        const char* typed;
        bool tabBeforeF10;
        double value, vat, unitCost;
        const char* noteValue;
        const char* noteVat;
    };
    const Case cases[] = {
        {"value per piece, F10 in the box", "50", "0,30", 5, "0,05", false, 12.5, 2.25, 0.21, "12,50", "2,25"},
        {"value per piece, Tab then F10", "50", "0,30", 5, "0,05", true, 12.5, 2.25, 0.21, "12,50", "2,25"},
        {"percent, F10 in the box", "4", "2,50", 19, "10", false, 9, 1.62, 1.91, "9,00", "1,62"},
    };
    ASSERT_TRUE(shownAtSupplier());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        enterLine(c.pieces, c.unit);
        typeInto(c.discountBox, c.typed);
        if (c.tabBeforeF10)
            QTest::keyClick(box(c.discountBox), Qt::Key_Tab);
        pressF10();
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
        const auto r = row("SELECT Yposynolo, AjiaFPA, Ajia_ana_temaxio FROM Eidos WHERE Hmeromhnia_Deltioy <> ?",
                           {kCatalogueDate});
        ASSERT_EQ(r.size(), 3u);
        EXPECT_NEAR(r.at("Yposynolo").toDouble(), c.value, 1e-6);
        EXPECT_NEAR(r.at("AjiaFPA").toDouble(), c.vat, 1e-6);
        EXPECT_NEAR(r.at("Ajia_ana_temaxio").toDouble(), c.unitCost, 1e-6);
        auto* entries = child<QListWidget>("DBList1_2");
        ASSERT_EQ(entries->count(), 1);
        EXPECT_TRUE(entries->item(0)->text().trimmed().endsWith(c.noteValue)) << entries->item(0)->text().toStdString();
        EXPECT_EQ(child<QLineEdit>("Text2_0")->text().toStdString(), c.noteValue);
        EXPECT_EQ(child<QLineEdit>("Text2_1")->text().toStdString(), c.noteVat);
    }
}

// A discount per piece above the value per piece would make a negative cost: refused, nothing
// stored, the entry kept for correction.
TEST_F(ItemsWindowTest, DiscountAboveTheValuePerPieceIsRefused)
{
    ASSERT_TRUE(shownAtSupplier());
    enterLine("50", "0,30");
    const std::string before = dump();
    typeInto(5, "0,50");
    pressF10();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Η αξία της έκπτωσης είναι μεγαλύτερη από την αξία του τεμαχίου");
    EXPECT_EQ(messages_.last().title, "Προσοχή");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(box(2)->text(), "A100");
    EXPECT_EQ(box(5)->text(), "0,5");
}

// A retail price typed on the line is what the item sells at: the discount and the pieces make the
// line's value and VAT but leave the price; its own inputs (value per piece, profit, VAT rate)
// reckon it again when their number changes, not when the cashier only passes through them. 30
// pieces at 18 %, the price typed before the box the case types in.
TEST_F(ItemsWindowTest, TypedRetailPriceIsReplacedOnlyByItsInputs)
{
    constexpr int kVatList = -1; // two entries down the VAT list, 18 → 4,5, on the 4,5 % department
    struct Case {
        const char* name;
        const char* unit;
        const char* typedPrice;
        int next; // the box typed after the price
        const char* typed;
        bool tabOut; // Tab out of it and F10, else F10 while in it
        const char* shownPrice;
        const char* shownValue;
        const char* shownVat;
        double storedPrice, storedValue, storedVat;
    };
    const Case cases[] = {
        {"discount percent, F10 in the box", "0,80", "1,50", 19, "10", false, "", "", "", 1.50, 21.6, 3.88},
        {"discount value, Tab out", "0,20", "0,40", 5, "0,05", true, "0,40", "4,5", "0,81", 0.40, 4.5, 0.81},
        {"pieces, F10 in the box", "0,80", "1,50", 7, "40", false, "", "", "", 1.50, 32, 5.76},
        {"value per piece, Tab out", "0,80", "1,50", 18, "1", true, "1,18", "30", "5,4", 1.18, 30, 5.4},
        {"value per piece passed through, Tab out", "0,80", "1,50", 18, "", true, "1,50", "24", "4,32", 1.50, 24, 4.32},
        {"value per piece retyped as 0,8, F10 in the box", "0,80", "1,50", 18, "0,8", false, "", "", "", 1.50, 24,
         4.32},
        {"profit retyped, Tab out", "0,80", "1,50", 20, "0", true, "1,50", "24", "4,32", 1.50, 24, 4.32},
        {"profit, Tab out", "0,80", "1,50", 20, "10", true, "1,03", "24", "4,32", 1.03, 24, 4.32},
        {"VAT rate chosen, Tab out", "0,80", "1,50", kVatList, "", true, "0,83", "24", "1,08", 0.83, 24, 1.08},
    };
    ASSERT_TRUE(shownAtSupplier());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        box(20)->setText("0");
        enterLine("30", c.unit);
        typeInto(6, c.typedPrice);
        if (c.next == kVatList) {
            combo("Combo1_1")->setCurrentIndex(1);
            combo("Combo1_0")->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(combo("Combo1_0"), Qt::Key_Down);
            QTest::keyClick(combo("Combo1_0"), Qt::Key_Down);
            ASSERT_EQ(combo("Combo1_0")->currentText(), "4,5");
        } else {
            typeInto(c.next, c.typed);
        }
        if (c.tabOut) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(box(6)->text().toStdString(), c.shownPrice);
            EXPECT_EQ(box(15)->text().toStdString(), c.shownValue);
            EXPECT_EQ(child<QLabel>("Label2_38")->text().toStdString(), c.shownVat);
        }
        pressF10();
        EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
        const auto stored = [&](const std::string& rowDate) {
            return row("SELECT timh_pvlhshs, Yposynolo, AjiaFPA FROM Eidos WHERE Hmeromhnia_Deltioy " + rowDate + " ?",
                       {kCatalogueDate});
        };
        const auto catalogue = stored("=");
        const auto purchase = stored("<>");
        ASSERT_EQ(catalogue.size(), 3u);
        ASSERT_EQ(purchase.size(), 3u);
        EXPECT_NEAR(catalogue.at("timh_pvlhshs").toDouble(), c.storedPrice, 1e-6);
        EXPECT_NEAR(purchase.at("timh_pvlhshs").toDouble(), c.storedPrice, 1e-6);
        EXPECT_NEAR(purchase.at("Yposynolo").toDouble(), c.storedValue, 1e-6);
        EXPECT_NEAR(purchase.at("AjiaFPA").toDouble(), c.storedVat, 1e-6);
    }
}

// A stored purchase shown for a change: a price retyped on it stays when the cashier passes through
// the value per piece it was shown with, though that box held another value on the line before.
TEST_F(ItemsWindowTest, PriceRetypedOnAShownPurchaseStaysThroughItsValue)
{
    ASSERT_TRUE(shownAtSupplier());
    enterLine("5", "2");
    window_->insertPurchase();
    box(18)->setText("0,80");
    leave(box(18));
    box(0)->setText("A1");
    QTRY_COMPARE_WITH_TIMEOUT(child<QListView>("DBList1_0")->model()->rowCount(), 1, 2000);
    window_->pickFromList(0, 0);
    window_->pickFromList(1, 0);
    ASSERT_EQ(box(18)->text(), "2,0000");
    typeInto(6, "3,00");
    typeInto(18, "");
    QTest::keyClick(box(18), Qt::Key_Tab);
    EXPECT_EQ(box(6)->text(), "3,00");
    child<QPushButton>("Command1_1")->click();
    EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
    EXPECT_NEAR(value("SELECT timh_pvlhshs FROM Eidos WHERE Hmeromhnia_Deltioy <> ?", {kCatalogueDate}).toDouble(), 3.0,
                1e-6);
}

TEST_F(ItemsWindowTest, SearchRunsOnSecondTickAfterLastChange)
{
    enterLine();
    window_->insertPurchase();
    auto* list = child<QListView>("DBList1_0");
    box(0)->setText("A");
    box(0)->setText("A1");
    EXPECT_EQ(list->model()->rowCount(), 0);
    QTest::qWait(250);
    EXPECT_EQ(list->model()->rowCount(), 0); // one tick only
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 2000);

    // A catalogue pick prepares a new purchase of the item.
    window_->pickFromList(0, 0);
    EXPECT_EQ(box(2)->text(), "A100");
    EXPECT_FALSE(box(2)->isEnabled());
    EXPECT_FALSE(box(16)->isEnabled());
    EXPECT_TRUE(box(17)->isEnabled());
    EXPECT_EQ(box(7)->text(), "0");
    EXPECT_EQ(box(13)->text(), "0");
    EXPECT_EQ(child<QListWidget>("DBList1_1")->count(), 1);
    EXPECT_TRUE(child<QPushButton>("Command1_0")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1_1")->isEnabled());

    // A purchase picked from the item's purchases may be changed but not deleted.
    window_->pickFromList(1, 0);
    EXPECT_EQ(box(7)->text(), "5");
    EXPECT_EQ(box(10)->text(), "5");
    EXPECT_TRUE(child<QPushButton>("Command1_1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1_2")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Command1_0")->isEnabled());
    EXPECT_EQ(child<QListWidget>("DBList1_2")->count(), 1); // the row's document is listed

    // Changing it to 8 pieces raises the stock by 3 and clears the entry.
    box(7)->setText("8");
    child<QPushButton>("Command1_1")->click();
    EXPECT_EQ(value("SELECT synolo_posothtas FROM Posothta_eidvn").toInt(), 8);
    EXPECT_EQ(value("SELECT Posothta FROM Ajies_timologioy").toInt(), 8);
    EXPECT_EQ(combo("Combo1_2")->currentIndex(), -1);
    EXPECT_FALSE(child<QPushButton>("Command1_1")->isEnabled());
}

TEST_F(ItemsWindowTest, BroadSearchShowsAPageAndReadsMoreAsTheListScrolls)
{
    {
        // Catalogue rows written directly: 700 purchases would take the test far longer.
        Transaction tx(db());
        for (int i = 0; i < 700; ++i) {
            const std::string code = "P" + std::to_string(1000 + i);
            db().execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy, aa_promhueyth)"
                         " VALUES (?, ?, 'ΠΡΟΪΟΝ', '1800-01-01 00:00:00', ?)",
                         {5000 + i, code, alpha_});
            db().execute("INSERT INTO Posothta_eidvn (AA, Kvdikos_eidoys) VALUES (?, ?)", {5000 + i, code});
        }
        tx.commit();
    }
    auto* list = child<QListView>("DBList1_0");
    window_->show();
    box(0)->setText("P");
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 2000);
    EXPECT_EQ(list->model()->rowCount(), PagedListModel::kDefaultPage);
    EXPECT_EQ(list->model()->index(0, 0).data().toString().trimmed().left(5), "P1000");
    list->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > PagedListModel::kDefaultPage, 2000);
    while (list->model()->canFetchMore({}))
        list->model()->fetchMore({});
    EXPECT_EQ(list->model()->rowCount(), 700);
    // A pick from a later page prepares that item.
    window_->pickFromList(0, 650);
    EXPECT_EQ(box(2)->text(), "P1650");
}

// The box takes ten digits; the stock row keeps a 32-bit whole number.
TEST_F(ItemsWindowTest, MinimumQuantityBeyondThirtyTwoBitsIsRefused)
{
    struct Case {
        const char* typed;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {{"1500", "1.500,00", false}, {"2147483648", "0", true}, {"9999999999", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.shown.clear();
        box(13)->setText(c.typed);
        leave(box(13));
        EXPECT_EQ(box(13)->text(), c.shown);
        ASSERT_EQ(messages_.shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(messages_.last().text, items::kMinimumTooLarge);
        }
        EXPECT_TRUE(window_->isVisible());
        EXPECT_FALSE(window_->isBusy());
    }
}

// Only the exit button, F12 and the close box end the window.
TEST_F(ItemsWindowTest, EscapeLeavesTheWindowOpen)
{
    for (QWidget* w : {static_cast<QWidget*>(box(4)), static_cast<QWidget*>(child<QListView>("DBList1_0")),
                       static_cast<QWidget*>(window_.get())}) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(window_->isVisible()) << w->objectName().toStdString();
    }
    QTest::keyClick(box(4), Qt::Key_F12);
    EXPECT_FALSE(window_->isVisible());
}

// A read that fails (here the tables are gone under the window) is reported; the search
// timer, the list picks, the purchases listing and the stock readout all go on afterwards.
TEST_F(ItemsWindowTest, FailingReadsAreReportedAndTheWindowGoesOn)
{
    enterLine();
    window_->insertPurchase();
    auto* catalogue = child<QListView>("DBList1_0");
    box(0)->setText("A1");
    QTRY_COMPARE_WITH_TIMEOUT(catalogue->model()->rowCount(), 1, 2000);
    window_->pickFromList(0, 0);
    ASSERT_EQ(child<QListWidget>("DBList1_1")->count(), 1);

    auto failsWithAMessage = [&](const char* what, const std::function<void()>& act) {
        SCOPED_TRACE(what);
        messages_.shown.clear();
        act();
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text.rfind(items::kActionFailed, 0), 0u) << messages_.last().text;
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        EXPECT_FALSE(window_->isBusy());
        EXPECT_TRUE(window_->isVisible());
    };
    db().execute("ALTER TABLE Posothta_eidvn RENAME TO Posothta_allou");
    failsWithAMessage("catalogue pick", [&] { window_->pickFromList(0, 0); });
    failsWithAMessage("purchase pick", [&] { window_->pickFromList(1, 0); });
    db().execute("ALTER TABLE Eidos RENAME TO Eidos_allou");
    failsWithAMessage("search timer", [&] {
        box(0)->setText("A10");
        QTRY_VERIFY_WITH_TIMEOUT(!messages_.shown.empty(), 2000);
    });

    // With the store whole again the window works as before.
    db().execute("ALTER TABLE Eidos_allou RENAME TO Eidos");
    db().execute("ALTER TABLE Posothta_allou RENAME TO Posothta_eidvn");
    messages_.shown.clear();
    box(0)->setText("A1");
    QTRY_COMPARE_WITH_TIMEOUT(catalogue->model()->rowCount(), 1, 2000);
    window_->pickFromList(0, 0);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(box(2)->text(), "A100");
}

TEST_F(ItemsWindowTest, OpeningWithoutStoreReportsInsteadOfFailing)
{
    context_.storeFile = "\\0009.mdb";
    EXPECT_EQ(items::MakeItemsWindow(context_, messages_), nullptr);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
}

TEST_F(ItemsWindowTest, ClearKeepsDateAndNumberOnly)
{
    enterLine();
    child<QPushButton>("Command1_5")->click();
    EXPECT_EQ(combo("Combo1_2")->currentIndex(), -1);
    EXPECT_EQ(combo("Combo1_0")->currentText(), "0");
    EXPECT_EQ(box(8)->text(), "12");
    EXPECT_EQ(box(9)->text(), "13/12/2026");
    EXPECT_EQ(box(2)->text(), "");
    EXPECT_EQ(child<QLabel>("Label2_38")->text(), "0,00");
    EXPECT_FALSE(box(9)->isEnabled()); // only a privileged user may change the date
}

// Codes typed right as a line is stored wait while the window stores it; they reach the code
// box, where the insert leaves the focus for the next line, and their Enter moves on from there
// as in every box: nothing typed is dropped.
TEST_F(ItemsWindowTest, CodesTypedAsALineIsStoredReachTheNextLine)
{
    ASSERT_TRUE(shownAtSupplier());
    auto* entries = child<QListWidget>("DBList1_2");
    for (const InsertWay& c : insertWays()) {
        SCOPED_TRACE(c.how);
        startAfresh();
        enterLine();
        box(18)->setFocus();
        PendingKeys keys(window_.get(), {"A200", "5202"});
        // Typed while the line is stored, they wait until it shows among the document's entries,
        // and come after whatever the window posted for itself meanwhile, as the window system's
        // keys do (a box selects its text once it has the focus).
        QObject::connect(
            entries->model(), &QAbstractItemModel::rowsInserted, &keys,
            [&keys] { QTimer::singleShot(0, &keys, [&keys] { keys.queue(); }); }, Qt::SingleShotConnection);
        c.insert();
        QApplication::processEvents();
        ASSERT_TRUE(keys.delivered());
        EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos WHERE Kvdikos = 'A100'").toInt(), 2);
        EXPECT_EQ(box(2)->text(), "A200");
        EXPECT_EQ(box(16)->text(), "5202");
        EXPECT_EQ(QApplication::focusWidget(), box(17));
        EXPECT_TRUE(messages_.shown.empty()) << (messages_.shown.empty() ? "" : messages_.last().text);
    }
}

// A barcode scanned right after the code's Enter keeps every digit, however the window system
// hands the keys over: the barcode box selects its text as the focus comes to it, before the first
// digit, never once some digits are in (the next would overwrite them: "0000300023" was stored).
TEST_F(ItemsWindowTest, ABarcodeTypedRightAfterTheCodeKeepsEveryDigit)
{
    struct Case {
        const char* how;
        QStringList batches; // each handed over at once, what the window posted running after it
    };
    const Case cases[] = {
        {"all at once", {"A100\r520000300023\r"}},
        {"the first two digits with the code", {"A100\r52", "0000300023\r"}},
        {"the first digit with the code", {"A100\r5", "20000300023\r"}},
    };
    ASSERT_TRUE(shownAtSupplier());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startAfresh();
        combo("Combo1_2")->setCurrentIndex(0);
        box(2)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box(16)->setText("999");
        for (const QString& keys : c.batches) {
            HandOverKeys(window_.get(), keys);
            QApplication::processEvents();
        }
        EXPECT_EQ(box(2)->text(), "A100");
        EXPECT_EQ(box(16)->text().toStdString(), "520000300023");
        EXPECT_EQ(QApplication::focusWidget(), box(17));
        EXPECT_TRUE(messages_.shown.empty()) << (messages_.shown.empty() ? "" : messages_.last().text);
    }
}

// The next line typed while a line is stored, as a scanner types it (a code and Enter, a barcode
// of 12 digits and Enter): no key reaches the line being stored or a box the insert empties;
// once it is stored, every key goes into the next line as typed.
TEST_F(ItemsWindowTest, TheNextLineTypedWhileALineIsStoredKeepsEveryKey)
{
    ASSERT_TRUE(shownAtSupplier());
    auto* entries = child<QListWidget>("DBList1_2");
    // As the window system hands keys over: to the window, which gives them to its focus widget.
    const auto type = [this](const QString& entry) {
        QWindow* handle = window_->windowHandle();
        const auto key = [handle](int code, const QString& text) {
            qt_handleKeyEvent(handle, QEvent::KeyPress, code, Qt::NoModifier, text);
            qt_handleKeyEvent(handle, QEvent::KeyRelease, code, Qt::NoModifier, text);
        };
        for (const QChar c : entry)
            key(QTest::asciiToKey(c.toLatin1()), QString(c));
        key(Qt::Key_Return, QStringLiteral("\r"));
    };
    for (const InsertWay& c : insertWays()) {
        SCOPED_TRACE(c.how);
        startAfresh();
        enterLine();
        box(18)->setFocus();
        // Typed while the line is stored: as the document's entries are read again.
        QObject::connect(
            entries->model(), &QAbstractItemModel::rowsInserted, window_.get(),
            [&type] {
                type("A200");
                type("520000300023");
            },
            Qt::SingleShotConnection);
        c.insert();
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == box(17); }, 2000));
        QTest::qWait(20);
        EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos WHERE Kvdikos = 'A100'").toInt(), 2);
        EXPECT_EQ(value("SELECT synolo_posothtas FROM Posothta_eidvn").toInt(), 5);
        EXPECT_EQ(box(2)->text(), "A200");
        EXPECT_EQ(box(16)->text(), "520000300023");
        EXPECT_EQ(QApplication::focusWidget(), box(17));
        EXPECT_TRUE(messages_.shown.empty()) << (messages_.shown.empty() ? "" : messages_.last().text);
    }
}

// A code typed at once over a refused line's message answers nothing: its keys and its Enter are
// dropped with a sound, and the message stays for the user to read.
TEST_F(ItemsWindowTest, ACodeTypedOverARefusedLinesMessageLeavesItUp)
{
    QtMessages boxes;
    window_ = std::make_unique<items::ItemsWindow>(context_, boxes);
    window_->show();
    ASSERT_TRUE(shownAtSupplier());
    enterLine();
    box(17)->clear();
    const int beeps = BeepsSoFar();
    QString shown;
    bool leftOpen = false;
    // Once the message is up, from its own loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!message || !message->isVisible())
            return;
        poll.stop();
        shown = message->text();
        HandOverKeys(message, "A200\r");
        QTimer::singleShot(500, message, [message, &leftOpen] {
            leftOpen = true;
            message->done(0);
        });
    });
    poll.start(10);
    pressF10();
    EXPECT_EQ(shown.toStdString(), "Δεν έχετε ορίσει barcode για την Αργος ΝΕΤ");
    EXPECT_TRUE(leftOpen);
    EXPECT_GT(BeepsSoFar(), beeps);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos").toInt(), 0);
    window_.reset();
}

TEST_F(ItemsWindowTest, RefusedInsertKeepsTheEntry)
{
    enterLine();
    box(17)->clear();
    QTest::keyClick(box(4), Qt::Key_F10);
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει barcode για την Αργος ΝΕΤ");
    EXPECT_EQ(box(2)->text(), "A100");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos").toInt(), 0);
}

} // namespace
} // namespace kiostra::test

namespace kiostra::test {
namespace {

TEST(LineValueDialogs, ReadTheEntryAndRecomputeOnLeavingValue)
{
    items::PurchaseForm line;
    line.vatPosition = 3; // 18
    line.box[items::box::UnitValue] = "118";
    line.box[items::box::DiscountValue] = "0";
    line.box[items::box::Pieces] = "3";
    line.vatLabel = "5,4";
    items::VatRemovalDialog removal([&] { return line; });
    removal.refresh();
    EXPECT_EQ(removal.box(0)->text(), "18");
    EXPECT_EQ(removal.box(1)->text(), "118");
    EXPECT_EQ(removal.box(2)->text(), "100,00");
    EXPECT_EQ(removal.box(3)->text(), "18,00");
    EXPECT_FALSE(removal.box(1)->isReadOnly());
    EXPECT_TRUE(removal.box(2)->isReadOnly());
    struct Case {
        const char* typed;
        const char* withoutVat;
        const char* vat;
    };
    for (const Case& c : {Case{"236", "200,00", "36,00"}, Case{"", "0", "36,00"}}) {
        removal.box(1)->setText(c.typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(removal.box(1), &out);
        EXPECT_EQ(removal.box(2)->text(), c.withoutVat) << c.typed;
        EXPECT_EQ(removal.box(3)->text(), c.vat) << c.typed;
    }
    // Re-showing after the entry changed shows the new figures.
    line.box[items::box::UnitValue] = "10";
    line.box[items::box::DiscountValue] = "1";
    items::LineValueDialog value([&] { return line; });
    value.refresh();
    EXPECT_EQ(value.box(0)->text(), "3");
    EXPECT_EQ(value.box(3)->text(), "5,40");
    EXPECT_EQ(value.box(4)->text(), "27,00");
}

} // namespace
} // namespace kiostra::test
