// The windows driven by object name: what they pass to the operations and how they return.
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "items/MaintenanceCommon.h"

TEST(DateBoxes, KeysAndLeavingRewriteTheText)
{
    using kiostra::DateBoxKey;
    using kiostra::NormaliseDateText;
    // The second argument is a code that passes unchanged, 127 or 128 here, as do digits and
    // backspace. A full stop or a Greek letter turns into a hyphen.
    EXPECT_EQ(DateBoxKey(U'7', 127), U'7');
    EXPECT_EQ(DateBoxKey(8, 127), char32_t(8));
    EXPECT_EQ(DateBoxKey(127, 127), char32_t(127));
    EXPECT_EQ(DateBoxKey(U'.', 127), U'-');
    EXPECT_EQ(DateBoxKey(U'α', 128), U'-');
    EXPECT_EQ(DateBoxKey(128, 128), char32_t(128));
    // Day and month are padded to two digits and hyphens become slashes. 31-13-2025 has no
    // thirteenth month, so it stays exactly as typed, and an empty box stays empty.
    EXPECT_EQ(NormaliseDateText("1-2-2025"), "01/02/2025");
    EXPECT_EQ(NormaliseDateText("10-10-2001"), "10/10/2001");
    EXPECT_EQ(NormaliseDateText("31-13-2025"), "31-13-2025");
    EXPECT_EQ(NormaliseDateText(""), "");
}

#include "common/SharedState.h"
#include "items/CodeChangeWindow.h"
#include "items/StockCorrectionWindow.h"
#include "items/StockRebuildWindow.h"
#include "items/SupplierDocumentChangeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QTest>

namespace kiostra::test {
namespace {

// The windows share no common type that offers these boxes, so the helpers are templates and find
// a control by its object name and index. A wrong index gives a null pointer, which the callers
// dereference unchecked.
template <class W> QLineEdit* box(W& w, int i)
{
    return w.template findChild<QLineEdit*>(QString("Text1_%1").arg(i));
}
template <class W> QPushButton* command(W& w, int i)
{
    return w.template findChild<QPushButton*>(QString("Command1_%1").arg(i));
}
// Trimming removes padding around an entry, so that the comparisons rest on its text alone.
QStringList entries(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text().trimmed();
    return out;
}
// Emits the signal directly, without a mouse event, so the list's current row does not move. The
// row must exist, since the item pointer is passed on as it is.
void click(QListWidget* l, int row)
{
    emit l->itemClicked(l->item(row));
}

// Adds nothing to the fixture; it gives the window tests a suite name of their own.
class MaintenanceWindowsTest : public MaintenanceTest {};

// Follows one item through the window: search, pick, change of code, then the state left behind
// for the next pick. The ticks are called by hand, so the test neither waits nor depends on an
// event loop.
TEST_F(MaintenanceWindowsTest, CodeChangeWindowSearchesPicksAndChanges)
{
    // The two departments differ in tmhma_mhxanhs, 3 and 5, which is the number an item's
    // department refers to.
    db().execute(
        "INSERT INTO kathgories_eidvn (einaiDiagrameno, AA, kvdikos, perigrafh, fpa_kathgorias_text, tmhma_mhxanhs)"
        " VALUES (0, 1, '1', 'ΧΑΡΤΙΚΑ', '24', 3), (0, 2, '2', 'ΠΑΙΧΝΙΔΙΑ', '13', 5)");
    db().execute("INSERT INTO Kathgories_proiontvn (einaiDiagrameno, AA, Perigrafh) VALUES (0, 1, 'ΓΡΑΦΙΚΗ ΥΛΗ')");
    const int64_t pen =
        addItem({.code = "100", .description = "ΣΤΥΛΟ", .returned = true, .barcode = "5201", .department = 5});
    addStock("100", 7, pen);
    const int64_t glue = addItem({.code = "200", .description = "ΚΟΛΛΑ", .barcode = "6201", .department = 3});
    addStock("200", 1, glue);

    items::CodeChangeWindow w(context_, messages_);
    auto* list = w.findChild<QListWidget*>("DBList1_0");
    ASSERT_TRUE(w.searchTimer().isActive());
    // The opening search waits 10 ms; a search armed by typing uses a 100 ms tick instead.
    EXPECT_EQ(w.searchTimer().interval(), 10);
    w.searchTick(); // the first tick lists every catalogue row of other goods
    EXPECT_FALSE(w.searchTimer().isActive());
    EXPECT_EQ(list->count(), 2);

    // Typing arms the search; it runs at the second tick after the last change.
    box(w, 0)->setText("62");
    EXPECT_EQ(w.searchCountdown(), 2);
    EXPECT_EQ(w.searchTimer().interval(), 100);
    // The countdown falls from 2 to 1, so the list still holds both rows. The next tick runs the
    // search, and 62 matches barcode 6201 but not 5201.
    w.searchTick();
    EXPECT_EQ(list->count(), 2);
    w.searchTick();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains("ΚΟΛΛΑ"));

    box(w, 0)->setText("");
    w.searchTick();
    w.searchTick();
    ASSERT_EQ(list->count(), 2);
    // The pen was inserted first yet stands second, because ΚΟΛΛΑ comes before ΣΤΥΛΟ by
    // description. The click on row 1 relies on that order.
    ASSERT_TRUE(list->item(1)->text().contains("ΣΤΥΛΟ"));
    click(list, 1);
    EXPECT_EQ(box(w, 2)->text(), "100");
    EXPECT_EQ(box(w, 4)->text(), "ΣΤΥΛΟ");
    EXPECT_EQ(box(w, 6)->text(), "5201");
    // The 7 comes from the stock row and the price from the 2.5 that addItem writes, shown with a
    // decimal comma and two digits.
    EXPECT_EQ(box(w, 9)->text(), "7");
    EXPECT_EQ(box(w, 11)->text(), "2,50");
    EXPECT_TRUE(w.findChild<QCheckBox*>("Check2_0")->isChecked());
    auto* department = w.findChild<QComboBox*>("Combo1_1");
    // The department is shown but cannot be edited. Its data is the number 5, not the row's AA 2,
    // and its label pads the nine-letter name to 18 characters before the VAT text.
    EXPECT_FALSE(department->isEnabled());
    EXPECT_EQ(department->currentData().toLongLong(), 5);
    EXPECT_EQ(department->currentText().toStdString(), std::string("ΠΑΙΧΝΙΔΙΑ") + std::string(9, ' ') + "13");

    auto* category = w.findChild<QComboBox*>("Combo1_0");
    category->setCurrentIndex(0);
    box(w, 3)->setText("150");
    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled.
    messages_.answers = {MsgResult::Yes};
    command(w, 1)->click();
    // The item row and its stock row must take the new code together; otherwise stock looked up by
    // code would no longer find its item.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '150'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn WHERE Kvdikos_eidoys = '150'"), 1);
    // The common end: the same search refreshed, every box emptied, the category kept.
    for (int i = 2; i <= 12; ++i)
        EXPECT_TRUE(box(w, i)->text().isEmpty()) << i;
    EXPECT_EQ(department->currentIndex(), -1);
    EXPECT_EQ(category->currentText(), "ΓΡΑΦΙΚΗ ΥΛΗ");
    EXPECT_TRUE(entries(list).filter("150").size() == 1);

    // With nothing picked the stock button refuses instead of touching every row.
    box(w, 10)->setText("3");
    // The change above emptied the picked item, so box 10 has a quantity but no row to go to. The
    // stock rows hold 7 and 1, so a 3 could come from this button alone.
    command(w, 7)->click();
    EXPECT_EQ(messages_.last().text, items::kNoItemPicked);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn WHERE synolo_posothtas = 3"), 0);

    // F12 hides the window but keeps what it shows for the next showing.
    w.show();
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_FALSE(w.isVisible());
    // Both rows are still listed, which shows that hiding did not clear the search result.
    EXPECT_EQ(list->count(), 2);
}

// Takes a document from supplier to list to details to change, then does a second change in the
// same window to see that nothing carries over from the first.
TEST_F(MaintenanceWindowsTest, SupplierDocumentWindowWalksTheFourSteps)
{
    const int64_t alpha = addSupplier("ΑΛΦΑ");
    const int64_t beta = addSupplier("ΒΗΤΑ");
    // A document exists here as an item row plus a totals row that agree on supplier, number and
    // date. Both must be present, because a change has to reach the two tables.
    addItem({.code = "1",
             .description = "ΠΡΩΤΟ",
             .pieces = 1,
             .date = "2026-12-01 00:00:00",
             .supplier = alpha,
             .number = "117"});
    addItem({.code = "2",
             .description = "ΔΕΥΤΕΡΟ",
             .pieces = 1,
             .date = "2026-11-01 00:00:00",
             .supplier = alpha,
             .number = "40"});
    addTotals(alpha, "2026-12-01 00:00:00", 117, 10, 2, 1);
    addTotals(alpha, "2026-11-01 00:00:00", 40, 3, 1, 1);

    items::SupplierDocumentChangeWindow w(context_, messages_);
    auto* suppliers = w.findChild<QListWidget*>("DBList1_0");
    auto* documents = w.findChild<QListWidget*>("DBList1_1");
    auto* frame3 = w.findChild<QGroupBox*>("Frame1_2");
    auto* frame4 = w.findChild<QGroupBox*>("Frame1_3");
    // Both ends of the date range start at the fixed clock's day.
    EXPECT_EQ(box(w, 0)->text(), "13/12/2026");
    EXPECT_EQ(box(w, 1)->text(), "13/12/2026");
    EXPECT_FALSE(frame3->isEnabled());
    EXPECT_FALSE(frame4->isEnabled());
    EXPECT_EQ(entries(suppliers), (QStringList{"ΑΛΦΑ", "ΒΗΤΑ"}));

    // Read day first, this is month 13, so the pick is refused and step 3 stays closed. It is not
    // reinterpreted as 13 January.
    box(w, 0)->setText("1/13/2026");
    click(suppliers, 0);
    EXPECT_EQ(messages_.last().text, "Η ημερομηνία δεν είναι σωστή");
    EXPECT_FALSE(frame3->isEnabled());

    box(w, 0)->setText("01/10/2026");
    click(suppliers, 0);
    // The range from 1 October to 13 December covers both documents, and the later one is listed
    // first.
    EXPECT_EQ(entries(documents), (QStringList{"01-12-2026 117", "01-11-2026 40"}));
    EXPECT_TRUE(frame3->isEnabled());
    EXPECT_FALSE(frame4->isEnabled());

    click(documents, 0);
    // Picking the document fills the details from its own supplier, date and number, lists its
    // items and opens step 4.
    EXPECT_EQ(box(w, 3)->text(), "ΑΛΦΑ");
    EXPECT_EQ(box(w, 2)->text(), "01/12/2026");
    EXPECT_EQ(box(w, 5)->text(), "117");
    EXPECT_EQ(entries(w.findChild<QListWidget*>("DBList1_2")), QStringList{"ΠΡΩΤΟ"});
    EXPECT_TRUE(frame4->isEnabled());

    auto* combo = w.findChild<QComboBox*>("DBCombo1_0");
    // Index 1 is ΒΗΤΑ. Emitting the signal does not move the combo by itself, so the later check
    // of its text shows that the window handled the choice.
    emit combo->activated(1);
    messages_.answers = {MsgResult::Yes};
    command(w, 1)->click();
    EXPECT_EQ(messages_.last().text, "Να γίνει η μεταβολή της επωνυμίας;");
    // The supplier changes in the item row and in the totals row, while number 117 stays.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE aa_promhueyth = ? AND Nr_Deltio_Apostolhs = '117'", {beta}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Ajies_timologioy WHERE Prohmueyths = ? AND Ariumos = 117", {beta}), 1);
    // Back to step 2; the combo keeps the supplier.
    EXPECT_FALSE(frame3->isEnabled());
    EXPECT_FALSE(frame4->isEnabled());
    EXPECT_EQ(documents->count(), 0);
    EXPECT_TRUE(box(w, 5)->text().isEmpty());
    EXPECT_EQ(combo->currentText(), "ΒΗΤΑ");

    // A following date change of another document changes only its date.
    click(suppliers, 0);
    // Document 117 now belongs to ΒΗΤΑ, so ΑΛΦΑ is left with number 40.
    EXPECT_EQ(entries(documents), QStringList{"01-11-2026 40"});
    click(documents, 0);
    box(w, 4)->setText("02/11/2026");
    messages_.answers = {MsgResult::Yes};
    command(w, 2)->click();
    // The combo still shows ΒΗΤΑ from the earlier change, so finding the row under ΑΛΦΑ proves
    // that the date button does not apply the leftover supplier.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE aa_promhueyth = ? AND Hmeromhnia_Deltioy = '2026-11-02 00:00:00'"
                    " AND Nr_Deltio_Apostolhs = '40'",
                    {alpha}),
              1);
    // The totals row must get the new date too, or it would no longer agree with its items.
    EXPECT_EQ(
        count("SELECT count(*) FROM Ajies_timologioy WHERE Prohmueyths = ? AND Hmeromhnia = '2026-11-02 00:00:00'",
              {alpha}),
        1);
}

// Steps 2 and 3 from the keyboard: the keys that move through a list, and Space, choose the
// entry they land on as a click does.
TEST_F(MaintenanceWindowsTest, SupplierDocumentWindowChoosesWithTheKeys)
{
    const int64_t alpha = addSupplier("ΑΛΦΑ");
    addItem({.code = "1",
             .description = "ΠΡΩΤΟ",
             .pieces = 1,
             .date = "2026-12-01 00:00:00",
             .supplier = alpha,
             .number = "117"});
    addTotals(alpha, "2026-12-01 00:00:00", 117, 10, 2, 1);
    items::SupplierDocumentChangeWindow w(context_, messages_);
    box(w, 0)->setText("01/10/2026");
    auto* suppliers = w.findChild<QListWidget*>("DBList1_0");
    auto* documents = w.findChild<QListWidget*>("DBList1_1");
    // There is one supplier, so Down can only land on ΑΛΦΑ, and its documents load without a
    // click.
    QTest::keyClick(suppliers, Qt::Key_Down);
    EXPECT_EQ(entries(documents), QStringList{"01-12-2026 117"});
    EXPECT_TRUE(w.findChild<QGroupBox*>("Frame1_2")->isEnabled());
    QTest::keyClick(documents, Qt::Key_Space);
    EXPECT_EQ(box(w, 5)->text(), "117");
    EXPECT_TRUE(w.findChild<QGroupBox*>("Frame1_3")->isEnabled());
}

// Code A has a row with 3 pieces and an empty one, so the empty row is the duplicate to remove and
// the stock survives.
TEST_F(MaintenanceWindowsTest, StockCorrectionWindowRemovesWhatItLists)
{
    addItem({.code = "A", .description = "ΑΛΦΑ"});
    addStock("A", 3);
    addStock("A", 0);
    items::StockCorrectionWindow w(context_, messages_);
    auto* list = w.findChild<QListWidget*>("DBList1_0");
    // The list is filled by the constructor; no search or button is needed first.
    EXPECT_EQ(entries(list), QStringList{"A    ΑΛΦΑ"});
    messages_.answers = {MsgResult::Yes};
    command(w, 1)->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 1);
    // Nothing is listed any more, so this click gives the notice without a question, and no answer
    // has to be queued.
    command(w, 1)->click();
    EXPECT_EQ(messages_.last().text, "Δεν υπάρχει τίποτε για διόρθωση");
}

TEST_F(MaintenanceWindowsTest, RebuildPromptOffersTheYearsLastDay)
{
    items::StockRebuildPrompt prompt;
    auto* date = box(prompt, 0);
    // The year comes from the fixed clock, 2026, not from the day on which the test runs.
    EXPECT_EQ(date->text(), "31/12/2026");
    EXPECT_EQ(prompt.windowTitle(), "Αποκατάσταση");
    date->clear();
    prompt.show();
    date->setFocus();
    // Letters act as separators while typing: a and b each become a hyphen, which leaves 1-2-2025.
    QTest::keyClicks(date, "1a2b2025");
    EXPECT_EQ(date->text(), "1-2-2025");
    // The event is sent by hand, because a real change of focus depends on the window system.
    // Leaving the box pads the date and turns its hyphens into slashes.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(date, &leave);
    EXPECT_EQ(prompt.dateText(), "01/02/2025");
    command(prompt, 3)->click();
    EXPECT_FALSE(prompt.isVisible());
}

} // namespace
} // namespace kiostra::test

#include "items/MaintenanceWindows.h"

namespace kiostra::test {
namespace {

// A factory returns null when the right is missing. Code change opens with either right, supplier
// documents and stock correction need the store-details right, and minimum quantities opens in all
// four cases.
TEST_F(MaintenanceWindowsTest, MenuWindowsOpenOnlyWithTheirRight)
{
    // The first two flags are the rights given; the last two say which windows must then exist.
    struct Case {
        const char* name;
        bool storeDetails;
        bool hiddenKeys;
        bool codeChange;
        bool others;
    };
    const Case cases[] = {
        {"both rights", true, true, true, true},
        {"store details only", true, false, true, true},
        {"privileged only", false, true, true, false},
        {"neither", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context_.rights.mayChangeStoreDetails = c.storeDetails;
        context_.rights.maySeeHiddenKeys = c.hiddenKeys;
        // Held by unique_ptr with no parent, so the windows of one case are destroyed before the
        // next case changes the rights.
        std::unique_ptr<QDialog> code = items::MakeCodeChangeWindow(context_, messages_, nullptr);
        std::unique_ptr<QDialog> document = items::MakeSupplierDocumentChangeWindow(context_, messages_, nullptr);
        std::unique_ptr<QDialog> correction = items::MakeStockCorrectionWindow(context_, messages_, nullptr);
        std::unique_ptr<QDialog> minimum = items::MakeMinimumQuantitiesWindow(context_, messages_, nullptr);
        EXPECT_EQ(code != nullptr, c.codeChange);
        EXPECT_EQ(document != nullptr, c.others);
        EXPECT_EQ(correction != nullptr, c.others);
        EXPECT_NE(minimum, nullptr);
    }
    // The loop makes four windows; the menu's list has five factories, so adding or dropping one
    // must be matched here.
    EXPECT_EQ(items::MaintenanceWindowFactories().size(), 5u);
}

} // namespace
} // namespace kiostra::test
