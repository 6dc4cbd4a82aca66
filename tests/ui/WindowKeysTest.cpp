// The keys the windows share, through the real windows: Enter in a box moves on to where Tab
// goes (or stays, in the windows that leave Enter alone), F12 and Escape close the window or
// leave it open, each window as it always has. A focused button answering Enter is checked for
// every window in WindowFitTest. A list whose row is chosen by a click is chosen from the
// keyboard too.
#include "items/CodeChangeWindow.h"
#include "items/ItemsLineDialogs.h"
#include "items/ItemsWindow.h"
#include "items/MinimumQuantitiesWindow.h"
#include "items/SupplierDocumentChangeWindow.h"
#include "masters/MasterWindows.h"
#include "masters/StoreDetailsWindow.h"
#include "newcompany/NewCompanyWindow.h"
#include "press/PublicationsWindow.h"
#include "platform/Settings.h"
#include "press/PressFinders.h"
#include "press/ReceiptWindow.h"
#include "press/ReturnFinderWindows.h"
#include "press/ReturnsWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/SupplierCriteriaWindow.h"
#include "sales/DocumentSearch.h"
#include "sales/DrawerWindow.h"
#include "sales/ItemFinderWindows.h"
#include "sales/PaymentDialog.h"
#include "salesreports/SalesReportCriteriaWindow.h"
#include "salesreports/SalesReportPrompts.h"
#include "shell/LoginWindow.h"
#include "shell/StoreSelectionWindow.h"
#include "tests/sales/SalesFixture.h"
#include "tests/ui/WindowShop.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/ShownWindow.h"
#include "widgets/WindowHelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace kiostra::test {
namespace {

enum class OnEnter { MovesOn, Stays };
constexpr bool Closes = true, StaysOpen = false;

struct KeyCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(WindowShop&)> make;
    const char* box; // a text box of the window, for Enter
    OnEnter enter;
    bool f12;
    bool escape;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

template <typename W> std::unique_ptr<QWidget> made(WindowShop&)
{
    return std::make_unique<W>();
}
template <typename W> std::unique_ptr<QWidget> reporting(WindowShop& s)
{
    return std::make_unique<W>(s.messages);
}
template <typename W> std::unique_ptr<QWidget> withContext(WindowShop& s)
{
    return std::make_unique<W>(s.context, s.messages);
}
template <auto Make> std::unique_ptr<QWidget> master(WindowShop& s)
{
    return Make(s.context, s.messages, nullptr);
}

std::vector<KeyCase> keyCases()
{
    using namespace kiostra;
    return {
        {"Login", reporting<shell::LoginWindow>, "Text1_0", OnEnter::MovesOn, Closes, StaysOpen},
        {"StoreSelection", withContext<shell::StoreSelectionWindow>, nullptr, OnEnter::Stays, Closes, StaysOpen},
        // The store details and the master files give Escape no meaning: it would close them and
        // lose what was typed (the store details would save it as "Εξοδος" does).
        {"StoreDetails", withContext<masters::StoreDetailsWindow>, "Text1_1", OnEnter::MovesOn, StaysOpen, StaysOpen},
        {"Customers", [](WindowShop& s) { return masters::MakeCustomersWindow(s.context, s.messages); }, "Text1_1",
         OnEnter::MovesOn, Closes, StaysOpen},
        {"Departments", master<masters::MakeDepartmentsWindow>, "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"ProductCategories", master<masters::MakeProductCategoriesWindow>, "Text1_1", OnEnter::MovesOn, Closes,
         StaysOpen},
        {"DocumentTypes", master<masters::MakeDocumentTypesWindow>, "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"Suppliers", master<masters::MakeSuppliersWindow>, "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"Publishers", master<press::MakePublishersWindow>, "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"Publications", master<press::MakePublicationsWindow>, "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"Items", withContext<items::ItemsWindow>, "Text1_4", OnEnter::MovesOn, Closes, StaysOpen},
        {"VatRemoval", [](WindowShop&) { return std::make_unique<items::VatRemovalDialog>(WindowShop::purchaseLine); },
         "Text1_1", OnEnter::MovesOn, StaysOpen, Closes},
        {"CodeChange", [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         "Text1_0", OnEnter::MovesOn, Closes, StaysOpen},
        {"SupplierDocumentChange",
         [](WindowShop& s) { return std::make_unique<items::SupplierDocumentChangeWindow>(s.context, s.messages); },
         "Text1_0", OnEnter::MovesOn, Closes, StaysOpen},
        {"MinimumQuantities",
         [](WindowShop& s) { return std::make_unique<items::MinimumQuantitiesWindow>(s.context, s.messages); }, nullptr,
         OnEnter::Stays, Closes, Closes},
        {"Payment",
         [](WindowShop& s) {
             return std::make_unique<sales::PaymentDialog>("Να γίνει η εκτύπωση;", "1.234,56", s.messages);
         },
         "Text1_4", OnEnter::MovesOn, Closes, Closes},
        {"Drawer",
         [](WindowShop& s) {
             return std::make_unique<sales::DrawerWindow>(QDate::currentDate(), s.context, s.messages);
         },
         nullptr, OnEnter::Stays, Closes, Closes},
        {"DocumentSearch",
         [](WindowShop& s) { return std::make_unique<sales::DocumentSearchWindow>(s.db(), s.session(), s.messages); },
         "Text1_0", OnEnter::MovesOn, Closes, Closes},
        {"CodeFinder", [](WindowShop& s) { return std::make_unique<sales::CodeFinderWindow>(s.db(), s.messages); },
         "Text1_1", OnEnter::MovesOn, StaysOpen, Closes},
        {"Sales", [](WindowShop& s) { return s.salesWindow(); }, "Text1_3", OnEnter::MovesOn, Closes, StaysOpen},
        // The press windows give Escape no meaning: it would take the open note off the screen.
        {"Receipt",
         [](WindowShop& s) {
             settings::save("Zentara", "Stoixeia", "kathgoria", "7");
             return std::make_unique<press::ReceiptWindow>(s.context, s.messages);
         },
         "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"Returns", [](WindowShop& s) { return std::make_unique<press::ReturnsWindow>(s.context, s.messages); },
         "Text1_1", OnEnter::MovesOn, Closes, StaysOpen},
        {"TitleFinder", [](WindowShop& s) { return std::make_unique<press::TitleFinderWindow>(s.db(), s.messages); },
         nullptr, OnEnter::Stays, Closes, Closes},
        {"ReceiptItemFinder",
         [](WindowShop& s) { return std::make_unique<press::ReceiptItemFinderWindow>(s.db(), s.messages); }, "Text1_0",
         OnEnter::MovesOn, StaysOpen, Closes},
        {"ReturnableItemFinder",
         [](WindowShop& s) { return std::make_unique<press::ReturnableItemFinder>(s.db(), s.messages); }, nullptr,
         OnEnter::Stays, Closes, Closes},
        // The report windows and prompts give Escape no meaning: it would lose the ticks or answer.
        {"StockReportCriteria",
         [](WindowShop& s) { return std::make_unique<StockCriteriaWindow>(s.context, s.messages); }, "Text1_0",
         OnEnter::MovesOn, Closes, StaysOpen},
        {"SupplierReportCriteria",
         [](WindowShop& s) { return std::make_unique<SupplierCriteriaWindow>(s.context, s.messages); }, "Text1_0",
         OnEnter::MovesOn, Closes, StaysOpen},
        {"SalesReportCriteria",
         [](WindowShop& s) { return std::make_unique<salesreports::SalesReportCriteriaWindow>(s.context, s.messages); },
         "Text1_0", OnEnter::MovesOn, Closes, StaysOpen},
        {"QuantityRangePrompt", made<salesreports::QuantityRangePrompt>, "Text1_0", OnEnter::MovesOn, StaysOpen,
         StaysOpen},
        {"ContentChoicePrompt", made<salesreports::ContentChoicePrompt>, nullptr, OnEnter::Stays, StaysOpen, StaysOpen},
        {"DaysBackPrompt", made<salesreports::DaysBackPrompt>, "Text1_0", OnEnter::MovesOn, StaysOpen, StaysOpen},
    };
}

class WindowKeysTable : public WindowShop, public ::testing::WithParamInterface<KeyCase> {
protected:
    void SetUp() override
    {
        WindowShop::SetUp();
        owned = GetParam().make(*this);
        ASSERT_TRUE(owned);
        window = owned.get();
        ASSERT_TRUE(ShownActive(window));
    }
    void TearDown() override
    {
        // A window that deletes itself when it closes is gone already.
        if (!window)
            (void)owned.release();
        owned.reset();
        WindowShop::TearDown();
    }
    // After a key that may close the window (and delete it later).
    bool open()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window && window->isVisible();
    }
    QWidget* focusedIn(Qt::Key key, QLineEdit* box)
    {
        box->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        QTest::keyClick(box, key);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    std::unique_ptr<QWidget> owned;
    QPointer<QWidget> window;
};

TEST_P(WindowKeysTable, EnterInABoxMovesOnAsTab)
{
    if (!GetParam().box)
        GTEST_SKIP() << "no text box";
    auto* box = window->findChild<QLineEdit*>(GetParam().box);
    ASSERT_TRUE(box) << GetParam().box;
    QWidget* afterEnter = focusedIn(Qt::Key_Return, box);
    if (GetParam().enter == OnEnter::Stays) {
        EXPECT_EQ(afterEnter, box);
        return;
    }
    ASSERT_TRUE(open()) << "Enter closed the window";
    QWidget* afterTab = focusedIn(Qt::Key_Tab, box);
    ASSERT_NE(afterTab, box);
    EXPECT_EQ(afterEnter, afterTab) << (afterEnter ? afterEnter->objectName().toStdString() : "nothing")
                                    << " instead of " << afterTab->objectName().toStdString();
    EXPECT_TRUE(open());
}

TEST_P(WindowKeysTable, F12ClosesOrLeavesOpen)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.data(), Qt::Key_F12);
    EXPECT_EQ(!open(), GetParam().f12);
}

TEST_P(WindowKeysTable, EscapeClosesOrIsIgnored)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.data(), Qt::Key_Escape);
    EXPECT_EQ(!open(), GetParam().escape);
}

// A window that gives Escape nothing keeps what was typed in it.
TEST_P(WindowKeysTable, IgnoredEscapeKeepsWhatWasTyped)
{
    auto* box = GetParam().box ? window->findChild<QLineEdit*>(GetParam().box) : nullptr;
    if (GetParam().escape == Closes || !box || box->isReadOnly())
        GTEST_SKIP() << "Escape closes the window, or no box to type in";
    box->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->selectAll();
    QTest::keyClicks(box, "xartika12");
    const QString typed = box->text();
    ASSERT_FALSE(typed.isEmpty());
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(open()) << "Escape closed the window";
    EXPECT_EQ(box->text(), typed);
}

// Keys typed as a box is entered (handed over right as the focus comes to it, before what the
// window posted on the entry runs) give what they give typed a moment later: what the box does
// on entry (select its text, put the caret at its end) is done before the first key comes, never
// once some keys are in, where the next would overwrite them.
TEST_P(WindowKeysTable, KeysTypedAsABoxIsEnteredGiveWhatTheyGiveTypedLater)
{
    const auto typed = [](QLineEdit* box, bool atOnce) {
        box->clearFocus();
        QApplication::processEvents();
        box->setText(QStringLiteral("987"));
        box->setFocus(Qt::TabFocusReason);
        if (!atOnce)
            QApplication::processEvents();
        HandOverKeys(box, QStringLiteral("1"));
        QApplication::processEvents(); // what the window posted as the box was entered
        HandOverKeys(box, QStringLiteral("2"));
        // In a box that takes no scan, a key at a scanner's pace waits for the end of its burst.
        QTest::qWait(100);
        return box->text();
    };
    int boxes = 0;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisible() || !box->isEnabled() || box->isReadOnly() || !(box->focusPolicy() & Qt::TabFocus) ||
            box->maxLength() < 5 || box->window() != window || qobject_cast<QComboBox*>(box->parentWidget()))
            continue;
        ++boxes;
        const QString later = typed(box, false);
        EXPECT_EQ(typed(box, true).toStdString(), later.toStdString()) << box->objectName().toStdString();
        ASSERT_TRUE(open()) << "typing into " << box->objectName().toStdString() << " closed the window";
    }
    if (!boxes)
        GTEST_SKIP() << "no text box";
}

// A tick box or option chosen by its access key is chosen as the key comes, not a moment later:
// a key typed right after it (Enter, F10) finds the choice made. A key that several controls of
// the window share only moves the focus, and is left out.
TEST_P(WindowKeysTable, AnAccessKeyChoosesAtOnce)
{
    QMap<QKeySequence, int> uses;
    const auto accessKey = [](QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return QKeySequence::mnemonic(b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->buddy() ? QKeySequence::mnemonic(l->text()) : QKeySequence();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return QKeySequence::mnemonic(g->title());
        return QKeySequence();
    };
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && !accessKey(w).isEmpty())
            ++uses[accessKey(w)];
    int chosen = 0;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const QKeySequence key = accessKey(b);
        if (!b->isCheckable() || key.isEmpty() || uses.value(key) > 1 || !b->isVisible() || !b->isEnabled())
            continue;
        ++chosen;
        const bool expected = b->autoExclusive() || !b->isChecked();
        const QKeyCombination k = key[0];
        HandOverKeys(window, {{k.key(), k.keyboardModifiers(), QString(QChar(char16_t(k.key()))).toLower()}});
        EXPECT_EQ(b->isChecked(), expected) << b->objectName().toStdString() << " " << b->text().toStdString();
        (void)QTest::qWaitFor([&] { return b->isChecked() == expected && !b->isDown(); }, 500);
        ASSERT_TRUE(open());
    }
    if (!chosen)
        GTEST_SKIP() << "no tick box or option with an access key of its own";
}

// However a box that selects its text on entry is entered, its text ends selected once the
// entry's events have run (a click's press puts the caret where it lands, a window may fill the
// box right after giving it the focus), and keys typed as it is entered are all kept.
TEST(SelectOnEntry, TheTextEndsSelectedAndNoTypedKeyIsLost)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(box);
    SelectOnFocus(box);
    ASSERT_TRUE(ShownActive(&window));
    struct Case {
        const char* how;
        std::function<void()> enter;
        QString typed; // handed over with the entry, then once its events have run
        QString text;
        bool allSelected;
    };
    const Case cases[] = {
        {"a click", [&] { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); }, "", "987", true},
        {"filled after the focus came",
         [&] {
             box->setFocus(Qt::OtherFocusReason);
             box->setText("555");
         },
         "", "555", true},
        {"Tab, keys at once", [&] { HandOverKeys(before, "\t"); }, "12", "12", false},
        {"from the window, keys at once", [&] { box->setFocus(Qt::OtherFocusReason); }, "12", "12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        before->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        box->setText("987");
        c.enter();
        if (!c.typed.isEmpty())
            HandOverKeys(box, c.typed.left(1));
        QApplication::processEvents();
        HandOverKeys(box, c.typed.mid(1));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->text().toStdString(), c.text.toStdString());
        EXPECT_EQ(box->hasSelectedText() && box->selectedText() == box->text(), c.allSelected);
    }
}

// The keyboard going to another window and coming back is no entry: the box that had it keeps
// what was typed unselected, so the keys that follow go on after it. A box the window's
// activation enters for the first time still selects its text.
TEST(SelectOnEntry, TheKeyboardComingBackSelectsNothing)
{
    QWidget window, other;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(box);
    SelectOnFocus(box);
    box->setText("987");
    ASSERT_TRUE(ShownActive(&window));
    EXPECT_EQ(box->selectedText().toStdString(), "987") << "the window's first activation entered the box";
    HandOverKeys(box, "20");
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 2000));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 2000));
    QApplication::processEvents();
    EXPECT_FALSE(box->hasSelectedText()) << box->selectedText().toStdString();
    HandOverKeys(box, "0");
    QApplication::processEvents();
    EXPECT_EQ(box->text().toStdString(), "200");
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowKeysTable, ::testing::ValuesIn(keyCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A key pressed in a list of a window, and a box that then shows the chosen row's value.
struct ListKeyStep {
    const char* list;
    const char* box;
    const char* shows;
};

struct ListKeyCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(WindowShop&)> make;
    std::vector<ListKeyStep> steps;
    const char* staysDisabled = nullptr; // a button that a double click alone enables
};

void PrintTo(const ListKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ListKeyCase> listKeyCases()
{
    using namespace kiostra;
    return {
        {"Departments", master<masters::MakeDepartmentsWindow>, {{"DBList1", "Text1_1", "ΤΜΗΜΑ 1"}}, "Command1_1"},
        {"ProductCategories",
         master<masters::MakeProductCategoriesWindow>,
         {{"DBList1", "Text1_1", "ΧΑΡΤΙΚΑ"}},
         "Command1_1"},
        {"DocumentTypes",
         master<masters::MakeDocumentTypesWindow>,
         {{"DBList1", "Text1_1", "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ"}},
         "Command1_1"},
        {"Suppliers", master<masters::MakeSuppliersWindow>, {{"DBList1", "Text1_1", "ΑΛΦΑ ΧΑΡΤΙΚΑ ΑΕ"}}, "Command1_1"},
        {"Customers",
         master<masters::MakeCustomersWindow>,
         {{"DBList1", "Text1_1", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"}},
         "Command1_1"},
        {"Publishers", master<press::MakePublishersWindow>, {{"DBList1", "Text1_1", "ΕΚΔΟΣΕΙΣ ΑΘΗΝΩΝ"}}, "Command1_1"},
        {"Publications", master<press::MakePublicationsWindow>, {{"DBList1", "Text1_1", "ΕΦΗΜΕΡΙΔΑ"}}, "Command1_1"},
        {"CodeChange",
         [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         {{"DBList1_0", "Text1_2", "D4"}}},
        // The catalogue, then the item's purchases, then the entries of that purchase's document.
        {"Items",
         [](WindowShop& s) { return s.itemsWindow("ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ"); },
         {{"DBList1_0", "Text1_2", "123456789012345"},
          {"DBList1_1", "Text1_7", "1.250"},
          {"DBList1_2", "Text1_7", "1.250"}}},
    };
}

class ListKeysTable : public WindowShop, public ::testing::WithParamInterface<ListKeyCase> {};

TEST_P(ListKeysTable, DownChoosesTheRowAsAClickDoes)
{
    std::unique_ptr<QWidget> window = GetParam().make(*this);
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const ListKeyStep& step : GetParam().steps) {
        auto* list = window->findChild<QAbstractItemView*>(step.list);
        auto* box = window->findChild<QLineEdit*>(step.box);
        ASSERT_TRUE(list && box) << step.list << " " << step.box;
        // Lists that fill on a timer or after an earlier pick have their rows by now.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isEnabled() && list->model()->rowCount() > 0; }))
            << step.list << " has no row to choose";
        box->clear();
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentIndex({});
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(box->text().toStdString(), step.shows)
            << step.list << " current " << list->currentIndex().row() << " of " << list->model()->rowCount();
    }
    if (const char* button = GetParam().staysDisabled) {
        EXPECT_FALSE(window->findChild<QPushButton*>(button)->isEnabled()) << "a key is no double click";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ListKeysTable, ::testing::ValuesIn(listKeyCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A list reached with Tab marks its first entry without choosing it; the first Down chooses
// that entry instead of passing over it to the second.
TEST_F(WindowShop, ListTakenWithTabChoosesItsMarkedEntryOnTheFirstDown)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(WindowShop&)> make;
        ListKeyStep step;
    };
    const Case cases[] = {
        {"CodeChange",
         [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         {"DBList1_0", "Text1_2", "D4"}},
        {"Items",
         [](WindowShop& s) { return s.itemsWindow("ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ"); },
         {"DBList1_0", "Text1_2", "123456789012345"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make(*this);
        ASSERT_TRUE(ShownActive(window.get()));
        auto* list = window->findChild<QAbstractItemView*>(c.step.list);
        auto* box = window->findChild<QLineEdit*>(c.step.box);
        ASSERT_TRUE(list && box);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() > 0; }));
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
        ASSERT_EQ(list->currentIndex().row(), 0);
        ASSERT_FALSE(list->selectionModel()->isSelected(list->currentIndex()));
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(box->text().toStdString(), c.step.shows);
        EXPECT_EQ(list->currentIndex().row(), 0);
    }
}

// A window that opens with the focus in its list, where Qt marks the first entry without
// choosing it: the window's action says, or does, nothing chosen; the first Up or Down
// chooses the marked entry, the next Down the one after.
TEST_F(WindowShop, AListFocusedOnOpeningChoosesItsMarkedEntryOnTheFirstArrow)
{
    // A second store, for a second entry in the lists of stores.
    CreateSalesStore(install_->programDir() / "5678.mdb")
        ->execute("UPDATE taytothta SET ariummos_katasthmatos = '5678', Onomasia_katasthmatos = 'ΠΕΡΙΠΤΕΡΟ'");
    const auto f10 = [](QWidget& w) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F10);
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(WindowShop&)> make;
        std::function<void(QWidget&)> act; // the window's main action
        const char* refusal;               // what the action says with nothing chosen (nullptr: nothing)
    };
    const Case windows[] = {
        {"Stock", [](WindowShop& s) { return std::make_unique<StockCriteriaWindow>(s.context, s.messages); }, f10,
         "Δεν έχετε επιλέξει την εκτύπωση"},
        {"Supplier", [](WindowShop& s) { return std::make_unique<SupplierCriteriaWindow>(s.context, s.messages); }, f10,
         "Δεν έχετε επιλέξει την εκτύπωση"},
        {"Sales",
         [](WindowShop& s) { return std::make_unique<salesreports::SalesReportCriteriaWindow>(s.context, s.messages); },
         f10, "Δεν έχετε επιλέξει την εκτύπωση"},
        {"StoreSelection",
         [](WindowShop& s) { return std::make_unique<shell::StoreSelectionWindow>(s.context, s.messages); }, f10,
         nullptr},
        {"NewCompany",
         [](WindowShop& s) {
             return std::make_unique<newcompany::NewCompanyWindow>(s.messages, s.install_->programDir());
         },
         [](QWidget& w) { w.findChild<QPushButton*>("Command1_0")->click(); }, "Δεν έχετε επιλέξει εταιρεία"},
    };
    const std::pair<std::vector<Qt::Key>, int> keys[] = {
        {{Qt::Key_Up}, 0}, {{Qt::Key_Down}, 0}, {{Qt::Key_Down, Qt::Key_Down}, 1}};
    for (const Case& c : windows) {
        for (const auto& [pressed, chosen] : keys) {
            SCOPED_TRACE(std::string(c.name) + ", keys " + std::to_string(pressed.size()) + ", first " +
                         (pressed.front() == Qt::Key_Up ? "Up" : "Down"));
            messages.shown.clear();
            std::unique_ptr<QWidget> window = c.make(*this);
            ASSERT_TRUE(ShownActive(window.get()));
            auto* list = window->findChild<QAbstractItemView*>("List1_0");
            ASSERT_TRUE(list);
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); })) << "the list has no focus on opening";
            ASSERT_GE(list->model()->rowCount(), 2);
            const auto chosenRow = [list] {
                const QModelIndex current = list->currentIndex();
                return current.isValid() && list->selectionModel()->isSelected(current) ? current.row() : -1;
            };
            EXPECT_EQ(chosenRow(), -1);
            c.act(*window);
            if (c.refusal) {
                ASSERT_EQ(messages.shown.size(), 1u);
                EXPECT_EQ(messages.last().text, c.refusal);
            } else {
                EXPECT_TRUE(messages.shown.empty());
            }
            ASSERT_TRUE(window->isVisible()) << "the action ran with nothing chosen";
            for (Qt::Key key : pressed)
                QTest::keyClick(list, key);
            EXPECT_EQ(chosenRow(), chosen);
        }
    }
}

// Tab goes through a window in the order its controls stand on the screen, lists included.
TEST_F(WindowShop, TabReachesAListWhereItStands)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(WindowShop&)> make;
        std::vector<const char*> tabs; // the control with the focus, then each one Tab reaches
    };
    const Case cases[] = {
        // The item list under the search boxes, then the code frame on the right.
        {"CodeChange",
         [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         {"Text1_0", "Text1_1", "DBList1_0", "Text1_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make(*this);
        ASSERT_TRUE(ShownActive(window.get()));
        auto* first = window->findChild<QWidget*>(c.tabs.front());
        ASSERT_TRUE(first);
        first->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
        for (size_t i = 1; i < c.tabs.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            EXPECT_EQ(focus->objectName().toStdString(), c.tabs[i]) << "Tab " << i;
        }
    }
}

} // namespace
} // namespace kiostra::test
