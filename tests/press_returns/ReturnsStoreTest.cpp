// The statements of the returns: notes with their movement, lines, changes and deletions,
// each action all or nothing.
#include "tests/press_returns/ReturnsFixture.h"

#include "press/ReturnsStore.h"

namespace kiostra::test {
namespace {

using press::QuantityChange;
using press::ReturnsStore;

// The fixture leaves the counters at known values, 10 for notes, 50 for movements, 100 for lines
// and 70 for deletions. The ids and serials expected below are therefore the next numbers, and a
// count that has not moved shows that a failed action gave its number back.
class ReturnsStoreTest : public ReturnsTest {
protected:
    ReturnsStore store() { return ReturnsStore(*db); }
};

TEST_F(ReturnsStoreTest, CreatedNoteOwnsOneMovementWithItsText)
{
    ReturnsStore s = store();
    const auto id = s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
    // The counters stood at 10 and 50, and a new row takes the value plus one.
    EXPECT_EQ(id.note, 11);
    EXPECT_EQ(id.movement, 51);
    Statement note = db->prepare("SELECT einaiDiagrameno, AA_katasthmatos, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos,"
                                 " eidos_parastatikoy, AA_kinhshs FROM Parastatiko_paralabhs WHERE AA = 11");
    ASSERT_TRUE(note.step());
    EXPECT_EQ(note.column(0).toInt64(), 0);
    EXPECT_EQ(note.column(1).toInt64(), CurrentMinuteStamp);
    EXPECT_EQ(note.column(2).toText(), "ΑΡΓΟΣ");
    EXPECT_EQ(note.column(3).toInt64(), argos);
    EXPECT_EQ(note.column(4).toText(), "2024-05-03 00:00:00");
    EXPECT_EQ(note.column(5).toInt64(), 57);
    // The number is passed twice: 57 goes into the note's column, and the text "57" ends the
    // movement's comment.
    EXPECT_EQ(note.column(6).toInt64(), 1);
    // This column is the link from the note to its movement, and later changes of quantity reach
    // the debit through it.
    EXPECT_EQ(note.column(7).toInt64(), 51);
    Statement mv =
        db->prepare("SELECT einaisbhmeno, AA_katasthmatos, aa_promhueyth, hmeromhnia, xrevsh, pistvsh, Sxolia,"
                    " Pedio10, Pedio11, Pedio12, Pedio13 FROM kinhshs_promhueytvn WHERE AA = 51");
    ASSERT_TRUE(mv.step());
    EXPECT_EQ(mv.column(0).toInt64(), 0);
    EXPECT_EQ(mv.column(1).toInt64(), CurrentMinuteStamp);
    EXPECT_EQ(mv.column(2).toInt64(), 0);
    EXPECT_EQ(mv.column(3).toText(), "2024-05-03 00:00:00");
    // A new movement has neither debit nor credit; the debit moves only when a line's quantity is
    // changed.
    EXPECT_EQ(mv.column(4).toDouble(), 0);
    EXPECT_EQ(mv.column(5).toDouble(), 0);
    EXPECT_EQ(mv.column(6).toText(), "Επιστροφή  εντύπων τη: 03/05/2024 με αριθμό δελτίου 57");
    EXPECT_EQ(mv.column(7).toInt64(), 0);
    EXPECT_EQ(mv.column(8).toInt64(), -1);
    EXPECT_EQ(mv.column(9).toInt64(), 0);
    EXPECT_EQ(mv.column(10).toInt64(), 0);
}

TEST_F(ReturnsStoreTest, NoteIsFoundOnlyByItsFullKeyAmongLiveReturnNotes)
{
    ReturnsStore s = store();
    const auto id = s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
    struct Case {
        const char* what;
        QDate date;
        int64_t publisher;
        int32_t number;
        bool found;
    };
    // The refused cases each differ from the stored note in one part of the key, so a part dropped
    // from the search shows up as a wrong hit. The last one is the fixture's own delivery note,
    // which has the asked date, publisher and number but is of another kind.
    const Case cases[] = {
        {"same key", QDate(2024, 5, 3), argos, 57, true},
        {"other publisher", QDate(2024, 5, 3), europe, 57, false},
        {"other date", QDate(2024, 5, 4), argos, 57, false},
        {"other number", QDate(2024, 5, 3), argos, 58, false},
        {"delivery note of that key", QDate(2024, 4, 30), argos, 900, false},
    };
    for (const Case& c : cases) {
        const auto found = s.findNote(c.date, c.publisher, c.number);
        EXPECT_EQ(found.has_value(), c.found) << c.what;
        if (found && c.found) {
            EXPECT_EQ(found->note, id.note);
            EXPECT_EQ(found->movement, id.movement);
        }
    }
    // A row is live while this flag is 0. Deletion writes a serial into it, so the search has to
    // test for 0 and not for one particular mark.
    db->execute("UPDATE Parastatiko_paralabhs SET einaiDiagrameno = 80 WHERE AA = ?", {id.note});
    EXPECT_FALSE(s.findNote(QDate(2024, 5, 3), argos, 57)) << "a deleted note";
}

TEST_F(ReturnsStoreTest, NoteIsNotLeftWithoutItsMovement)
{
    // The note's insert fails after the movement's: neither row stays, nor the counter draws.
    db->execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Parastatiko_paralabhs BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ReturnsStore s = store();
    // ABORT undoes only the statement that failed. The movement written before it disappears only
    // if the store rolls back the whole transaction, counter included.
    EXPECT_THROW(s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57"), DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM kinhshs_promhueytvn"), 0);
    EXPECT_EQ(count("SELECT K_promhueytes FROM aa_auto"), 50);
}

// The debit is rounded three times: as stored, after the old value is taken off, and after the new
// one is added. Rounding once at the end would give 3 in the first case, 0 - 4.5 + 7.5, instead of
// 4. The quantities and prices are exact in binary, so the halves are true ties.
TEST_F(ReturnsStoreTest, DebitMovesByTheValueOfEachChangeRoundedHalfToEven)
{
    struct Case {
        double debit;
        float oldQty, oldPrice, newQty, newPrice;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 3, 1.5f, 5, 1.5f, 4}, // -4.5 rounds to -4, 7.5 - 4 = 3.5 rounds to 4
        {0, 5, 1.5f, 7, 1.5f, 2}, // -7.5 rounds to -8, 10.5 - 8 = 2.5 rounds to 2
        {2.5, 1, 1, 1, 1, 2},     // the stored debit is rounded first
        {10, 4, 2.5f, 0, 2.5f, 0},
    };
    for (const Case& c : cases) {
        QuantityChange ch;
        ch.pickedQuantity = c.oldQty;
        ch.pickedPrice = c.oldPrice;
        ch.newQuantityValue = c.newQty;
        ch.newPrice = c.newPrice;
        EXPECT_EQ(press::AdjustedDebit(c.debit, ch), c.expected) << c.debit << " " << c.oldQty << "->" << c.newQty;
    }
}

TEST_F(ReturnsStoreTest, LineAndItsItemMarkAreWrittenTogether)
{
    ReturnsStore s = store();
    const auto note = s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
    db->execute("CREATE TRIGGER refuse BEFORE INSERT ON Eidh_parastatikoy BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger is created after the note, so only the line is refused. The item must not stay
    // marked as returned when no line says so, and the line counter must still stand at 100.
    EXPECT_THROW(s.addLine({note.note, daily1, 7, 5, QDate(2024, 5, 3)}), DbError);
    EXPECT_EQ(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0);
    EXPECT_EQ(count("SELECT Eidh_parastatikoy FROM aa_auto"), 100);
}

// The mark on the item is shared by all its return lines, so a deletion may clear it only when no
// other live return line names the item. The quantity given to deleteLine is the one stored on
// that line, 2 for a and 3 for b.
TEST_F(ReturnsStoreTest, DeletionKeepsTheMarkWhileAnotherReturnLineNamesTheItem)
{
    ReturnsStore s = store();
    const auto first = s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
    const auto second = s.createNote(QDate(2024, 5, 4), argos, "ΑΡΓΟΣ", 58, "58");
    const int64_t a = s.addLine({first.note, daily1, 7, 2, QDate(2024, 5, 3)});
    const int64_t b = s.addLine({second.note, daily1, 7, 3, QDate(2024, 5, 4)});
    EXPECT_TRUE(s.deleteLine(a, 2));
    EXPECT_NE(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0) << "line b still returns the item";
    EXPECT_TRUE(s.deleteLine(b, 3));
    EXPECT_EQ(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {daily1}), 0);
    // Both lines soft-deleted with their own serials.
    Statement st = db->prepare("SELECT einaiDiagrameno, AA_eidoys, AA_parastatikoy FROM Eidh_parastatikoy"
                               " WHERE AA IN (?, ?) ORDER BY AA");
    st.bindAll({a, b});
    // Deletion draws the next serial, 71 and then 72, and writes it over both the flag and the
    // item's number, while the note's number becomes 0. A deleted line can therefore no longer be
    // reached through its item or its note. Ordering by AA puts the line deleted first in front.
    for (int64_t serial : {71, 72}) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.column(0).toInt64(), serial);
        EXPECT_EQ(st.column(1).toInt64(), serial);
        EXPECT_EQ(st.column(2).toInt64(), 0);
    }
    // The delivery line of the item is not a return line: it never kept the mark.
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidh_parastatikoy WHERE AA_parastatikoy = ? AND AA_eidoys = ?",
                    {deliveryNote, daily1}),
              0);
}

TEST_F(ReturnsStoreTest, ChangeOfAVanishedLineLeavesTheDebit)
{
    ReturnsStore s = store();
    const auto note = s.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
    QuantityChange ch;
    ch.line = 9999;
    ch.movement = note.movement;
    ch.newQuantity = 3;
    ch.newQuantityValue = 3;
    ch.newPrice = 2;
    // The missing line must be noticed before the new debit is kept; otherwise the movement would
    // be charged for 3 copies at 2 that no line holds.
    EXPECT_THROW((void)s.changeQuantity(ch), DbError);
    EXPECT_EQ(value("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {note.movement}).toDouble(), 0);
}

// Only the two file conflicts shown here are worth another attempt. A duplicate key would fail the
// same way again, so it has to come out after a single call. The test needs at least three
// attempts to be allowed and fewer than ten, and leaves the exact limit open.
TEST_F(ReturnsStoreTest, FileConflictsAreTriedAgainAndThenReported)
{
    int calls = 0;
    press::RetryOnFileConflict([&] {
        if (++calls < 3)
            throw DbError(dberr::FileInUse, "busy");
    });
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_THROW(press::RetryOnFileConflict([&] {
                     ++calls;
                     throw DbError(dberr::PathFileAccess, "locked");
                 }),
                 DbError);
    EXPECT_GT(calls, 1);
    EXPECT_LT(calls, 10);
    calls = 0;
    EXPECT_THROW(press::RetryOnFileConflict([&] {
                     ++calls;
                     throw DbError(dberr::DuplicateKey, "dup");
                 }),
                 DbError);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kiostra::test
