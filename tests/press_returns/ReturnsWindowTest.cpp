// The returns window driven by its controls on a real store file: the note's header, the
// issue lookup, line entry, change and deletion, the keys and the finders it opens.
#include "tests/press_returns/ReturnsFixture.h"

#include "common/StoreSettings.h"
#include "press/NoteGrid.h"
#include "press/ReturnsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace kiostra::test {
namespace {

using press::ReturnsWindow;
namespace box = press::box;
namespace button = press::button;
namespace col = press::col;

// SetUp does not open the window, so a test can first change settings, clock or rows that the
// window reads while loading. The helpers build on one another: header fills the three boxes,
// startNote57 starts the note, identify looks an issue up, and returnCopies adds a line. Results
// are checked both on the screen and in the store, through the fixture's own connection.
class ReturnsWindowTest : public ReturnsTest {
protected:
    void open()
    {
        window = std::make_unique<ReturnsWindow>(context, messages);
        window->show();
        // The wait is limited and its result dropped, because some platforms never activate a
        // window. Tests must not rely on real keyboard focus, which is why focus events are sent
        // by hand.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get(), 500);
    }
    void TearDown() override
    {
        // The window goes first, while the fixed clock is still set; the base class then puts the
        // clock back.
        window.reset();
        ReturnsTest::TearDown();
    }
    // The method shares its name with the namespace alias. In box(box::Number) the inner name
    // stands before ::, where functions are not considered, so both can be used together.
    QLineEdit* box(int i) { return window->text1(i); }
    std::string text(int i) { return box(i)->text().toStdString(); }
    void leave(int i)
    {
        // Sends the event straight to the box, so the handler for leaving it runs before this
        // returns, without the focus really moving.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box(i), &out);
    }
    void header(const char* publisher, const char* number, const char* date)
    {
        // A name that is not in the list gives index -1, which clears the selection. The test of
        // the refusals uses this with an empty name.
        window->publisher()->setCurrentIndex(window->publisher()->findText(QString::fromUtf8(publisher)));
        box(box::Number)->setText(number);
        box(box::Date)->setText(date);
    }
    // Starts note 57 of 03/05/2024 to ΑΡΓΟΣ.
    void startNote57()
    {
        header("ΑΡΓΟΣ", "57", "03/05/2024");
        window->command(button::Start)->click();
        // A failed assertion returns from this helper only, and the test that called it goes on.
        ASSERT_NE(window->currentNote(), 0);
    }
    void identify(const char* issueCode)
    {
        // The lookup runs on leaving the box, not while typing. A code that names no issue opens
        // the finder, so a test that passes one has to replace runModal first.
        box(box::IssueCode)->setText(issueCode);
        leave(box::IssueCode);
    }
    void returnCopies(const char* issueCode, const char* copies)
    {
        identify(issueCode);
        box(box::Copies)->setText(copies);
        leave(box::Copies);
        window->command(button::Add)->click();
    }
    int64_t lines()
    {
        // Counts live return lines over all notes; the fixture's delivery lines are in the same
        // table and have to be left out.
        return count("SELECT COUNT(*) FROM Eidh_parastatikoy WHERE einaiDiagrameno = 0 AND AA_parastatikoy <> ?",
                     {deliveryNote});
    }

    std::unique_ptr<ReturnsWindow> window;
};

TEST_F(ReturnsWindowTest, ProposesTheNumberAfterTheLastNoteAndTomorrow)
{
    struct Case {
        const char* stored; // nullptr: no value
        const char* number;
        QDate today;
        const char* date;
    };
    // The number is the stored one plus one: leading zeros are dropped, so "00057" gives 58, and
    // no value or one that is not a number counts as 0 and gives 1. The date is the day after the
    // clock's, carried over the end of the year and into 29 February of a leap year.
    const Case cases[] = {
        {nullptr, "1", QDate(2024, 5, 2), "03/05/2024"}, {"0000", "1", QDate(2024, 5, 2), "03/05/2024"},
        {"57", "58", QDate(2024, 12, 31), "01/01/2025"}, {"00057", "58", QDate(2024, 2, 28), "29/02/2024"},
        {"ΧΧ", "1", QDate(2024, 5, 2), "03/05/2024"},
    };
    for (const Case& c : cases) {
        settings::remove("Zentara", "Stoixeia", "DeltioEpistrofhs");
        if (c.stored)
            settings::save("Zentara", "Stoixeia", "DeltioEpistrofhs", c.stored);
        const QDate day = c.today;
        // The day is captured by value because the clock keeps the function after this turn of the
        // loop.
        setMinuteClock([day] { return QDateTime(day, QTime(9, 0)); });
        open();
        EXPECT_EQ(text(box::Number), c.number) << (c.stored ? c.stored : "none");
        EXPECT_EQ(text(box::Date), c.date);
        // The proposals are made while the window loads, so a new window is needed for the next
        // case.
        window.reset();
    }
}

TEST_F(ReturnsWindowTest, WithoutPublishersNoNoteCanBegin)
{
    // Any nonzero flag marks a publisher as deleted; 3 is not special.
    db->execute("UPDATE Ekdotes SET einaiDiagrameno = 3");
    open();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.last().text, "Δεν έχετε ορίσει εκδότες");
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(window->command(button::Start)->isEnabled());
    EXPECT_EQ(text(box::Number), "");
    // Here the date stays today's and the number stays empty: the proposal of the next number and
    // of tomorrow is skipped when there is nobody to return to.
    EXPECT_EQ(text(box::Date), "02/05/2024");
}

TEST_F(ReturnsWindowTest, StartingCreatesTheNoteOnceAndReopensIt)
{
    open();
    EXPECT_EQ(window->publisher()->count(), 2) << "the deleted publisher is not offered";
    startNote57();
    EXPECT_EQ(storesettings::readLastReturnNote(), "57");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Parastatiko_paralabhs WHERE eidos_parastatikoy = 1"), 1);
    EXPECT_TRUE(window->command(button::Add)->isEnabled());
    EXPECT_TRUE(window->command(button::List)->isEnabled());
    EXPECT_FALSE(window->command(button::Change)->isEnabled());
    EXPECT_FALSE(window->command(button::Delete)->isEnabled());
    EXPECT_FALSE(box(box::Stock)->isEnabled());
    const int64_t note = window->currentNote();

    // A different value is planted so that a save on reopening would be seen, as it would put 57
    // back.
    settings::save("Zentara", "Stoixeia", "DeltioEpistrofhs", "120");
    // Publisher, number and date are unchanged, so the same key finds the existing note, and
    // neither a second note nor a second movement is made.
    window->command(button::Start)->click();
    EXPECT_EQ(window->currentNote(), note);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Parastatiko_paralabhs WHERE eidos_parastatikoy = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kinhshs_promhueytvn"), 1);
    EXPECT_EQ(storesettings::readLastReturnNote(), "120") << "opening a note saves nothing";
}

TEST_F(ReturnsWindowTest, HeaderRefusalsLeaveTheEntryAreaOff)
{
    open();
    struct Case {
        const char* publisher;
        const char* number;
        const char* date;
        const char* message;
        int32_t store = 1234;
    };
    // Each case has one thing wrong, so the message can be tied to it. Spaces alone count as no
    // number. The missing store code comes last because it is set in the context that the window
    // shares.
    const Case cases[] = {
        {"ΑΡΓΟΣ", "57", "32-01-2024", "Η ημερομηνία είναι λάθος"},
        {"", "57", "03/05/2024", "Δεν έχετε επιλέξει τον εκδότη"},
        {"ΑΡΓΟΣ", "  ", "03/05/2024", "Δεν έχετε δώσει τον αριθμό του παραστατικού"},
        {"ΑΡΓΟΣ", "57", "03/05/2024", "Δεν έχετε ορίσει το κωδικό καταστήματος", 0},
    };
    for (const Case& c : cases) {
        context.storeCode = c.store;
        header(c.publisher, c.number, c.date);
        window->command(button::Start)->click();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.last().text, c.message);
        // A refused header must leave no current note, or lines could be added to one that was
        // never checked.
        EXPECT_FALSE(window->command(button::Add)->isEnabled()) << c.message;
        EXPECT_EQ(window->currentNote(), 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Parastatiko_paralabhs WHERE eidos_parastatikoy = 1"), 0);
}

TEST_F(ReturnsWindowTest, DateBoxTurnsSeparatorsIntoDashesAndIsRewrittenOnLeaving)
{
    open();
    box(box::Date)->setFocus();
    box(box::Date)->clear();
    // Real key events are needed here: the separators are replaced as they are typed, before the
    // box is left. Leaving it then pads day and month and writes slashes.
    QTest::keyClicks(box(box::Date), "3/5.2024");
    EXPECT_EQ(text(box::Date), "3-5-2024");
    leave(box::Date);
    EXPECT_EQ(text(box::Date), "03/05/2024");
}

// Follows one return of 5 copies out of 7 from the lookup to the stored row, the grid and the
// totals. The line records what was in stock and what goes back, while the stock itself and the
// debit stay as they were.
TEST_F(ReturnsWindowTest, ReturnLineIsStoredFieldByFieldWithoutMovingStock)
{
    open();
    startNote57();
    identify("0123-05032005-1");
    EXPECT_EQ(window->itemTag(), std::to_string(daily1));
    EXPECT_EQ(text(box::Code), "977110048411");
    EXPECT_EQ(text(box::Title), "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_EQ(text(box::Description), "ΤΕΥΧΟΣ 1");
    EXPECT_EQ(text(box::Price), "1,50");
    EXPECT_EQ(text(box::Stock), "7");
    box(box::Copies)->setText("5");
    leave(box::Copies);
    // The clock stamp moves on after the issue was looked up, so finding it on the line and on the
    // item shows that it is read when the line is added and not earlier.
    const int64_t stamp = CurrentMinuteStamp + 3;
    CurrentMinuteStamp = int32_t(stamp);
    window->command(button::Add)->click();

    Statement st = db->prepare("SELECT einaiDiagrameno, AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys,"
                               " Pososthta_parastatikoy, Fuora, HmeromhniaEpistrofhs, PosothtaEpistrofhs, DF"
                               " FROM Eidh_parastatikoy WHERE AA_parastatikoy = ?");
    st.bindAll({window->currentNote()});
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column(0).toInt64(), 0);
    EXPECT_EQ(st.column(1).toInt64(), 101);
    EXPECT_EQ(st.column(2).toInt64(), stamp);
    EXPECT_EQ(st.column(4).toInt64(), daily1);
    EXPECT_EQ(st.column(5).toInt64(), 7);
    // Wear is the stock less the copies returned, 7 - 5 = 2.
    EXPECT_EQ(st.column(6).toInt64(), 2);
    // The return date is the one in the note's header, not the clock's day, which is 2 May.
    EXPECT_EQ(st.column(7).toText(), "2024-05-03 00:00:00");
    EXPECT_EQ(st.column(8).toInt64(), 5);
    EXPECT_EQ(st.column(9).toInt64(), 0);
    EXPECT_FALSE(st.step());
    EXPECT_NE(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0);
    EXPECT_EQ(count("SELECT AA_katasthmatos FROM Eidos WHERE AA = ?", {daily1}), stamp);
    EXPECT_EQ(count("SELECT synolo_posothtas FROM Posothta_eidvn WHERE aa_eidoys = ?", {daily1}), 7);
    EXPECT_EQ(value("SELECT xrevsh FROM kinhshs_promhueytvn").toDouble(), 0);

    // The grid row and the totals; the boxes ready for the next issue.
    EXPECT_EQ(window->cell(1, col::Number), "1");
    // The line's id and the copies received are kept in the grid too, in columns the user does not
    // see; a picked row is tied to its stored line through the id.
    EXPECT_EQ(window->cell(1, col::Code), "977110048411");
    EXPECT_EQ(window->cell(1, col::Stock), "7");
    EXPECT_EQ(window->cell(1, col::LineId), "101");
    EXPECT_EQ(window->cell(1, col::Received), "20");
    EXPECT_EQ(window->cell(1, col::Returned), "5");
    EXPECT_EQ(window->nextReturnRow(), 2);
    EXPECT_EQ(text(box::TotalPieces), "7");
    EXPECT_EQ(text(box::TotalReturned), "5");
    EXPECT_EQ(text(box::Price), "0");
    EXPECT_EQ(text(box::Stock), "0");
    EXPECT_EQ(text(box::Title), "");
    EXPECT_EQ(text(box::Copies), "");
}

TEST_F(ReturnsWindowTest, QuantityAboveTheStockIsRefused)
{
    open();
    startNote57();
    struct Case {
        const char* copies;
        bool stored;
    };
    // The limit is inclusive: all 5 copies may go back, which leaves a wear of 0. The refused
    // quantity comes first so that the line count can be checked at 0 and then at 1.
    const Case cases[] = {{"6", false}, {"5", true}}; // issue 2 holds 5 copies
    for (const Case& c : cases) {
        messages.shown.clear();
        returnCopies("0123-05032005-2", c.copies);
        EXPECT_EQ(lines(), c.stored ? 1 : 0) << c.copies;
        if (!c.stored) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.last().text,
                      "Η ποσότητα που θέλετε να επιστραφεί είναι μεγαλύτερη από τη διαθέσιμη στο κατάστημα");
            EXPECT_EQ(messages.last().icon, MsgIcon::Exclamation);
            // A refusal must also leave the item unmarked, not only keep the line out.
            EXPECT_EQ(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily2}), 0);
        }
    }
    EXPECT_EQ(count("SELECT Fuora FROM Eidh_parastatikoy WHERE AA_parastatikoy = ?", {window->currentNote()}), 0);
}

TEST_F(ReturnsWindowTest, ChecksComeInOrderBeforeAnythingIsStored)
{
    open();
    startNote57();
    // A typed title is not enough: only a lookup ties the entry to an item, and until then Add has
    // nothing to store. The missing quantity is reported only once an item is known.
    box(box::Title)->setText("ΚΑΘΗΜΕΡΙΝΗ");
    box(box::Copies)->setText("1");
    window->command(button::Add)->click();
    EXPECT_EQ(messages.last().text, "Δεν έχει επιλεγεί σωστός κωδικός εντύπου");
    identify("0123-05032005-1");
    box(box::Copies)->clear();
    window->command(button::Add)->click();
    EXPECT_EQ(messages.last().text, "Δεν έχετε δώσει τη ποσότητα επιστροφής");
    EXPECT_EQ(lines(), 0);
}

TEST_F(ReturnsWindowTest, IssueWithoutStockRowShowsNoStockOfThePreviousIssue)
{
    open();
    startNote57();
    identify("0123-05032005-1");
    EXPECT_EQ(text(box::Stock), "7");
    identify("0124-05032005-1"); // received, but its stock row is missing
    EXPECT_EQ(window->itemTag(), std::to_string(sunday));
    // The box must be emptied when the lookup finds no stock row. Otherwise the 7 of the previous
    // issue would remain and let copies be returned against the wrong stock.
    EXPECT_EQ(text(box::Stock), "");
    box(box::Copies)->setText("1");
    window->command(button::Add)->click();
    EXPECT_EQ(messages.last().text,
              "Η ποσότητα που θέλετε να επιστραφεί είναι μεγαλύτερη από τη διαθέσιμη στο κατάστημα");
    // An empty stock is taken as 0 when adding, so even one copy is above it, and the box then
    // shows the value that was used.
    EXPECT_EQ(text(box::Stock), "0");
    EXPECT_EQ(lines(), 0);
}

TEST_F(ReturnsWindowTest, ChangeStoresTheQuantityAndMovesTheDebit)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "5");
    // Picking a row turns the entry area to changing: the fields that name the issue are closed,
    // and only the copies stay open.
    window->pickRow(1);
    EXPECT_TRUE(window->command(button::Change)->isEnabled());
    EXPECT_FALSE(box(box::Title)->isEnabled());
    EXPECT_TRUE(box(box::Copies)->isEnabled());
    box(box::Copies)->setText("7");
    messages.answers = {MsgResult::Ok};
    window->command(button::Change)->click();
    EXPECT_EQ(messages.last().text, "Να γίνει η μεταβολή της ποσότητας;");
    EXPECT_EQ(count("SELECT PosothtaEpistrofhs FROM Eidh_parastatikoy WHERE AA = 101"), 7);
    // The wear is worked out again from the stock stored on the line: 7 - 7 = 0.
    EXPECT_EQ(count("SELECT Fuora FROM Eidh_parastatikoy WHERE AA = 101"), 0);
    // 0 - 5 x 1,50 = -7,5 -> -8; 7 x 1,50 - 8 = 2,5 -> 2.
    EXPECT_EQ(value("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {window->noteMovementId()}).toDouble(), 2);
    EXPECT_EQ(window->cell(1, col::Returned), "7");
    EXPECT_EQ(text(box::TotalReturned), "7");
    EXPECT_FALSE(window->command(button::Change)->isEnabled());
    // The pick ends with the change, so another click cannot apply it a second time against the
    // old quantity.
    EXPECT_EQ(window->pickedLineId(), 0);

    // Cancel writes nothing.
    window->pickRow(1);
    box(box::Copies)->setText("1");
    messages.answers = {MsgResult::Cancel};
    window->command(button::Change)->click();
    EXPECT_EQ(count("SELECT PosothtaEpistrofhs FROM Eidh_parastatikoy WHERE AA = 101"), 7);
}

TEST_F(ReturnsWindowTest, ChangeOfALineGoneMeanwhileIsReportedAndChangesNothing)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "5");
    window->pickRow(1);
    const double debit =
        value("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {window->noteMovementId()}).toDouble();
    // Another till removes the line after it was picked.
    db->execute("DELETE FROM Eidh_parastatikoy WHERE AA = 101");
    box(box::Copies)->setText("7");
    messages.answers = {MsgResult::Ok};
    window->command(button::Change)->click();
    EXPECT_EQ(messages.last().title, "Προσοχή λάθος");
    // Only the start of the message is compared, since the number and description of the error
    // follow it.
    EXPECT_EQ(messages.last().text.rfind("Λάθος με αριθμό ", 0), 0u) << messages.last().text;
    EXPECT_EQ(value("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {window->noteMovementId()}).toDouble(),
              debit);
    // The error path must undo the waiting state as well, or the window would stay blocked under
    // the busy cursor.
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The line stays picked for another try.
    EXPECT_NE(window->pickedLineId(), 0);
}

// A change or deletion is accepted only if the line still holds the quantity that was on the
// screen when it was picked. Otherwise the debit would be adjusted from an old value and the other
// window's work overwritten. On refusal nothing is written, and the outdated window loads the note
// again and drops its pick.
TEST_F(ReturnsWindowTest, ChangeOrDeletionFromAnOutOfDateScreenIsRefusedAndTheNoteShownAgain)
{
    // A second returns window, on its own connection to the store file, shows the same note.
    open();
    startNote57();
    returnCopies("0123-05032005-1", "5");
    ReturnsWindow second(context, messages);
    second.publisher()->setCurrentIndex(second.publisher()->findText("ΑΡΓΟΣ"));
    second.text1(box::Number)->setText("57");
    second.text1(box::Date)->setText("03/05/2024");
    second.command(button::Start)->click();
    ASSERT_EQ(second.currentNote(), window->currentNote());
    ASSERT_EQ(second.cell(1, col::Returned), "5");

    auto change = [&](ReturnsWindow& w, const char* copies) {
        w.text1(box::Copies)->setText(copies);
        messages.answers = {MsgResult::Ok};
        w.command(button::Change)->click();
    };
    auto remove = [&](ReturnsWindow& w) {
        messages.answers = {MsgResult::Ok};
        w.command(button::Delete)->click();
    };
    auto debit = [&] {
        return value("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {window->noteMovementId()}).toDouble();
    };
    struct Case {
        const char* firstChangesTo;  // nullptr: the first window deletes the line
        const char* secondChangesTo; // nullptr: the second window deletes it
        int64_t returned;            // stored on the line afterwards
        double debit;                // of the first window's changes alone
        const char* secondShows;     // the copies cell after the refusal
    };
    // The cases build on one another: each starts from the quantity and debit the last one left.
    // The deletion by the first window has to be last, because after it there is no line to pick.
    // It leaves the 4 copies and the debit of -2 on record.
    const Case cases[] = {
        {"7", "6", 7, 2, "7"},      // 0 - 5 x 1,50 -> -8; 7 x 1,50 - 8 -> 2
        {"4", nullptr, 4, -2, "4"}, // 2 - 7 x 1,50 -> -8; 4 x 1,50 - 8 -> -2
        {nullptr, "2", 4, -2, ""},
    };
    for (const Case& c : cases) {
        // Both windows pick before the first one acts, which is what makes the second one's view
        // out of date.
        second.pickRow(1);
        ASSERT_NE(second.pickedLineId(), 0);
        window->pickRow(1);
        if (c.firstChangesTo)
            change(*window, c.firstChangesTo);
        else
            remove(*window);
        // Drops the first window's question, so that the last message can only come from the
        // second window.
        messages.shown.clear();
        if (c.secondChangesTo)
            change(second, c.secondChangesTo);
        else
            remove(second);
        EXPECT_EQ(messages.last().text, press::kLineChangedMeanwhile);
        EXPECT_EQ(count("SELECT PosothtaEpistrofhs FROM Eidh_parastatikoy WHERE AA = 101"), c.returned);
        EXPECT_EQ(count("SELECT einaiDiagrameno = 0 FROM Eidh_parastatikoy WHERE AA = 101"), c.firstChangesTo ? 1 : 0);
        EXPECT_EQ(count("SELECT Exei_epistraffei <> 0 FROM Eidos WHERE AA = ?", {daily1}), c.firstChangesTo ? 1 : 0);
        EXPECT_EQ(debit(), c.debit);
        EXPECT_EQ(second.cell(1, col::Returned), c.secondShows);
        EXPECT_EQ(second.pickedLineId(), 0);
        EXPECT_FALSE(second.command(button::Change)->isEnabled());
    }
}

TEST_F(ReturnsWindowTest, PickFollowsTheSameDayRule)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "5");
    // The stamps count minutes, so 1440 less is exactly one day back. The rule looks at the stamp
    // on the item, which adding the line had just set to the current one.
    db->execute("UPDATE Eidos SET AA_katasthmatos = ? WHERE AA = ?", {CurrentMinuteStamp - 1440, daily1});
    struct Case {
        bool privileged;
        bool picked;
    };
    // An entry of another day can be picked only with the right; without it the row gives a
    // message and neither an id nor an enabled button.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        context.rights.maySeeHiddenKeys = c.privileged;
        messages.shown.clear();
        window->chooseRow(1);
        window->pickRow(1);
        EXPECT_EQ(window->command(button::Delete)->isEnabled(), c.picked);
        EXPECT_EQ(window->pickedLineId() != 0, c.picked);
        EXPECT_EQ(messages.shown.empty(), c.picked);
        if (!c.picked) {
            EXPECT_EQ(messages.last().text, "Το δελτίο έχει καταχωρηθεί σε διαφορετική ημερομηνία ");
        }
    }
    // A row without a line picks nothing.
    window->chooseRow(3);
    window->pickRow(3);
    EXPECT_EQ(window->pickedLineId(), 0);
}

TEST_F(ReturnsWindowTest, DeletionSoftDeletesTheLineAndClearsTheMark)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "5");
    window->pickRow(1);
    messages.answers = {MsgResult::Ok};
    window->command(button::Delete)->click();
    EXPECT_EQ(messages.last().text, "Να γίνει η διαγραφή του είδους;");
    // The deletion counter stood at 70. The serial replaces the flag and the item's number, and
    // the line is detached from its note, but the returned quantity stays readable on the row.
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidh_parastatikoy WHERE AA = 101"), 71);
    EXPECT_EQ(count("SELECT AA_eidoys FROM Eidh_parastatikoy WHERE AA = 101"), 71);
    EXPECT_EQ(count("SELECT AA_parastatikoy FROM Eidh_parastatikoy WHERE AA = 101"), 0);
    EXPECT_EQ(count("SELECT PosothtaEpistrofhs FROM Eidh_parastatikoy WHERE AA = 101"), 5);
    // This was the item's only return line, so its mark goes too and the item can be treated as
    // not returned.
    EXPECT_EQ(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0);
    EXPECT_EQ(window->gridRows(), 7);
    EXPECT_EQ(window->cell(1, col::Number), "");
    EXPECT_EQ(text(box::TotalPieces), "0");
}

TEST_F(ReturnsWindowTest, GridRowsFollowTheLinesOfTheNote)
{
    open();
    startNote57();
    EXPECT_EQ(window->gridRows(), 7);
    EXPECT_EQ(window->nextReturnRow(), 1);
    returnCopies("0123-05032005-1", "1");
    returnCopies("0123-05032005-2", "1");
    returnCopies("0200-05032005-1", "1");
    window->command(button::Start)->click(); // reloads from the store
    // An empty note shows 7 rows. After a reload the grid has row 0 for the headings, one row for
    // each of the three lines and a blank one, so 5 in all, with row 4 next to be filled.
    EXPECT_EQ(window->gridRows(), 5);
    EXPECT_EQ(window->nextReturnRow(), 4);
    EXPECT_EQ(window->cell(3, col::Title), "Ο'ΤΙΤΛΟΣ");
    EXPECT_EQ(window->cell(3, col::Price), "2,00");
    EXPECT_EQ(window->cell(4, col::Number), "");
    // The pieces are the stocks of the three lines, 7 + 5 + 4, and the copies returned are 1 + 1 +
    // 1.
    EXPECT_EQ(text(box::TotalPieces), "16");
    EXPECT_EQ(text(box::TotalReturned), "3");
    // Appending into the last row adds one.
    returnCopies("0123-05032005-1", "1");
    EXPECT_EQ(window->gridRows(), 6);
    EXPECT_EQ(window->nextReturnRow(), 5);
}

TEST_F(ReturnsWindowTest, F10AddsOnceAndOnlyWhenTheAddButtonIsEnabled)
{
    open();
    // Before a note is started the add button is disabled: F10 does nothing.
    QTest::keyClick(window->publisher(), Qt::Key_F10);
    EXPECT_TRUE(messages.shown.empty());
    startNote57();
    identify("0123-05032005-1");
    box(box::Copies)->setText("2");
    window->grid()->setFocus();
    // The key is sent to the grid, not to a box, to show that it works from there too. One stored
    // line shows that it is handled once on its way from the grid to the window.
    QTest::keyClick(window->grid(), Qt::Key_F10);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(window->cell(1, col::Returned), "2");
    EXPECT_EQ(text(box::TotalReturned), "2");
}

// The window gives Escape nothing to do: wherever the focus is, the window stays up with its
// note and what is typed.
TEST_F(ReturnsWindowTest, EscapeLeavesTheWindowAndItsNoteAlone)
{
    open();
    startNote57();
    identify("0123-05032005-1");
    box(box::Copies)->setText("2");
    // The key is tried from the boxes, the grid, the list of publishers, a button and the window
    // itself, since each may treat Escape in its own way before passing it on.
    QWidget* const places[] = {box(box::IssueCode),          box(box::Copies), window->grid(), window->publisher(),
                               window->command(button::Add), window.get()};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->objectName().toStdString());
        place->setFocus();
        QTest::keyClick(place, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->command(button::Add)->isEnabled());
        EXPECT_EQ(text(box::Copies), "2");
        // Brings the window back if Escape did hide it, so that one failing place does not make
        // the following ones fail too.
        window->show();
    }
    // Adding without a new lookup shows that the identified issue survived as well, not just the
    // text in the boxes.
    window->command(button::Add)->click();
    EXPECT_EQ(lines(), 1);
}

TEST_F(ReturnsWindowTest, EnteringAHeaderBoxEmptiesTheGridUntilStartedAgain)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "1");
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // Entering a header box means the header may change, so the lines on the screen may soon
    // belong to another note. The window clears the grid and closes the entry at once; the stored
    // line is untouched, and Start brings it back.
    QApplication::sendEvent(box(box::Number), &in);
    EXPECT_EQ(window->cell(1, col::Number), "");
    EXPECT_FALSE(window->command(button::Add)->isEnabled());
    window->command(button::Start)->click();
    EXPECT_EQ(window->cell(1, col::Number), "1");
}

TEST_F(ReturnsWindowTest, FailedLineLeavesBoxesAndGridAsTheyWere)
{
    open();
    startNote57();
    identify("0123-05032005-1");
    box(box::Copies)->setText("2");
    db->execute("CREATE TRIGGER refuse BEFORE INSERT ON Eidh_parastatikoy BEGIN SELECT RAISE(ABORT, 'disk'); END");
    window->command(button::Add)->click();
    // The text of the database error follows this prefix, so only the beginning is compared.
    EXPECT_EQ(messages.last().text.rfind("Λαθος κατά την καταχώρηση \rΠεριγραφή λάθους ", 0), 0u);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0);
    EXPECT_EQ(window->cell(1, col::Number), "");
    EXPECT_EQ(text(box::Copies), "2");
    EXPECT_FALSE(window->busy());
    db->execute("DROP TRIGGER refuse");
    // The second click succeeds without typing anything again, which it could not do if the
    // failure had cleared the boxes or the looked-up item.
    window->command(button::Add)->click();
    EXPECT_EQ(lines(), 1);
}

TEST_F(ReturnsWindowTest, UnknownIssueCodeOpensTheCodeFinderSeeded)
{
    open();
    startNote57();
    std::string seeded;
    // Replaces the modal run: the callback gets the finder ready filled, acts on it as the user
    // would, and returns as if it had been closed.
    window->runModal = [&](QDialog& d) {
        auto* f = dynamic_cast<press::ReceivedIssueFinder*>(&d);
        ASSERT_NE(f, nullptr);
        seeded = f->box(press::issueFinderBox::Search)->text().toStdString();
        QTest::keyClick(f, Qt::Key_Escape);
    };
    identify("0123-0503");
    EXPECT_EQ(seeded, "0123-0503");
    // Leaving the finder without a choice keeps the typed part of the code, so it can be
    // completed, but no item is identified.
    EXPECT_EQ(text(box::IssueCode), "0123-0503");
    EXPECT_EQ(window->itemTag(), "");
    // The finder chooses: the issue is looked up again.
    window->runModal = [&](QDialog& d) {
        auto& f = dynamic_cast<press::ReceivedIssueFinder&>(d);
        // Two received issues begin with the seed "0123-05"; the Sunday insert begins with 0124.
        // Rows count from 0, so row 1 is the second issue.
        ASSERT_EQ(f.entries().size(), 2u);
        f.selectRow(1);
        QTest::keyClick(f.list(), Qt::Key_Return);
    };
    identify("0123-05");
    EXPECT_EQ(text(box::IssueCode), "0123-05032005-2");
    EXPECT_EQ(window->itemTag(), std::to_string(daily2));
    EXPECT_EQ(text(box::Stock), "5");
}

TEST_F(ReturnsWindowTest, ListButtonBuildsTheCodeAndLooksItUp)
{
    open();
    startNote57();
    window->runModal = [&](QDialog& d) {
        auto& b = dynamic_cast<press::IssueCodeBuilder&>(d);
        // The longer title fits only the Sunday edition, so a single entry is left, and clicking
        // it fills in the publication's code.
        b.box(press::codeBuilderBox::Title)->setText("ΚΑΘΗΜΕΡΙΝΗ Κ");
        ASSERT_EQ(b.entries().size(), 1u);
        b.clickRow(0);
        EXPECT_EQ(b.box(press::codeBuilderBox::Code)->text().toStdString(), "0124");
        b.box(press::codeBuilderBox::Code)->setText("0123"); // typed by hand
        b.box(press::codeBuilderBox::Date)->setText("05032005");
        b.box(press::codeBuilderBox::Final)->setText("2");
        // Enter in the last box closes the builder and joins the three parts with dashes: 0123,
        // 05032005 and 2 become 0123-05032005-2. The window then looks that code up as if it had
        // been typed, which replaces the old title.
        QTest::keyClick(b.box(press::codeBuilderBox::Final), Qt::Key_Return);
        EXPECT_FALSE(b.isVisible());
    };
    box(box::Title)->setText("ΠΡΟΗΓΟΥΜΕΝΟ");
    window->command(button::List)->click();
    EXPECT_EQ(text(box::IssueCode), "0123-05032005-2");
    EXPECT_EQ(window->itemTag(), std::to_string(daily2));
    EXPECT_EQ(text(box::Title), "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_EQ(text(box::Stock), "5");
}

// The price box is closed at load, with a note current and after a reload, and only the list
// button opens it. The visible columns are compared as a whole, before and after lines are loaded,
// because filling the grid must not bring a hidden column back.
TEST_F(ReturnsWindowTest, PriceOpensOnlyThroughTheListButtonAndTheIssueNumberStaysHidden)
{
    open();
    auto shownColumns = [&] {
        std::vector<int> out;
        for (int c = 0; c < window->grid()->columnCount(); ++c)
            if (!window->grid()->isColumnHidden(c))
                out.push_back(c);
        return out;
    };
    const std::vector<int> shown{col::Number,      col::Code,  col::Title, col::IssueCode,
                                 col::Description, col::Price, col::Stock, col::Returned};
    EXPECT_FALSE(box(box::Price)->isEnabled()) << "at load";
    EXPECT_EQ(shownColumns(), shown) << "at load";
    startNote57();
    returnCopies("0123-05032005-1", "1");
    EXPECT_FALSE(box(box::Price)->isEnabled()) << "with a note current";
    window->command(button::Start)->click(); // lines loaded from the store
    EXPECT_EQ(shownColumns(), shown) << "with lines";
    EXPECT_FALSE(box(box::Price)->isEnabled());

    // The button itself opens the price box, whether or not the builder returns a code.
    window->runModal = [](QDialog&) {}; // the builder left without a code
    window->command(button::List)->click();
    EXPECT_TRUE(box(box::Price)->isEnabled()) << "after the list button";
    // A pick closes it again, and a click on the grid leaves it closed.
    window->pickRow(1);
    EXPECT_FALSE(box(box::Price)->isEnabled());
    window->chooseRow(1);
    EXPECT_FALSE(box(box::Price)->isEnabled());
    EXPECT_TRUE(box(box::IssueCode)->isEnabled());
}

TEST_F(ReturnsWindowTest, DescriptionStarListsEveryIssueOfTheTitle)
{
    open();
    startNote57();
    window->runModal = [&](QDialog& d) {
        auto& f = dynamic_cast<press::ReceivedIssueFinder&>(d);
        EXPECT_EQ(f.kind(), press::IssueFinderKind::ByDescription);
        EXPECT_EQ(f.box(press::issueFinderBox::Title)->text().toStdString(), "ΚΑΘΗΜΕΡΙΝΗ");
        // The title given also fits longer ones: the two weekday issues and the Sunday insert are
        // listed.
        ASSERT_EQ(f.entries().size(), 3u);
        // The finder must have taken its title before the entry boxes are emptied, since the box
        // no longer holds it at this point.
        EXPECT_EQ(text(box::Title), "") << "the finder's showing empties the entry boxes";
        f.selectRow(2);
        QTest::keyClick(f.list(), Qt::Key_Return);
    };
    box(box::Title)->setText("ΚΑΘΗΜΕΡΙΝΗ");
    box(box::Description)->setText("*");
    QTest::keyClick(box(box::Description), Qt::Key_Return);
    // The chosen row identifies the item completely, with its code and description, so no separate
    // lookup by code is needed.
    EXPECT_EQ(window->itemTag(), std::to_string(sunday));
    EXPECT_EQ(text(box::IssueCode), "0124-05032005-1");
    EXPECT_EQ(text(box::Description), "ΕΝΘΕΤΟ");
}

TEST_F(ReturnsWindowTest, EnterInTheTitleBoxOpensTheTitleFinderOrGoesToTheCopies)
{
    open();
    startNote57();
    int shown = 0;
    window->runModal = [&](QDialog& d) {
        ++shown;
        auto& f = dynamic_cast<press::ReceivedIssueFinder&>(d);
        EXPECT_EQ(f.kind(), press::IssueFinderKind::ByTitle);
        // The received issues under this beginning are three, but two share a title, so two
        // entries remain.
        ASSERT_EQ(f.entries().size(), 2u) << "each title once";
        f.selectRow(0);
        QTest::keyClick(f.list(), Qt::Key_Return);
    };
    box(box::Title)->setText("  ");
    QTest::keyClick(box(box::Title), Qt::Key_Return);
    EXPECT_EQ(shown, 0) << "a blank title opens nothing";
    box(box::Title)->setText("ΚΑΘ");
    QTest::keyClick(box(box::Title), Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    // The title finder fills in only the title. The item is still unknown, and identify has to
    // follow before Enter leads on to the copies.
    EXPECT_EQ(text(box::Title), "ΚΑΘΗΜΕΡΙΝΗ");
    identify("0123-05032005-1");
    box(box::Title)->setFocus();
    QTest::keyClick(box(box::Title), Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    // Where the window could not be activated there is no focus widget at all, so that is
    // accepted; the unchanged count above is the part that holds on any platform.
    EXPECT_TRUE(box(box::Copies)->hasFocus() || QApplication::focusWidget() == nullptr);
}

TEST_F(ReturnsWindowTest, F12HidesAndKeepsTheNote)
{
    open();
    startNote57();
    returnCopies("0123-05032005-1", "1");
    QTest::keyClick(box(box::Title), Qt::Key_F12);
    // The key hides the window and does not close the note, so showing it again brings back the
    // same grid and header without another Start.
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_EQ(window->cell(1, col::Number), "1");
    EXPECT_EQ(text(box::Number), "57");
}

} // namespace
} // namespace kiostra::test
