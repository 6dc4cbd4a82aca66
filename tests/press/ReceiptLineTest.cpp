// A delivery line from insertion to deletion, on a real store file: the press item, its stock
// row and the note line, field by field.
#include "press/Receipt.h"
#include "tests/press/PressFixture.h"

#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

using namespace press;

// Drives the receipt operations straight against the store, without a window: every test starts
// with one receipt note open, adds lines to it from a struct of box texts, then reads the tables
// back with SQL. SetUp creates that note after the base fixture, and `note` carries its key to
// every later insertion. `add` takes a line that must succeed and returns the item and line
// numbers later steps act on, while refusal tests build their boxes with `line` and call the
// operation themselves. Answers to questions are queued in `messages_` before the call that asks,
// and numbers drawn from aa_auto show whether a refused operation got as far as writing.
class ReceiptLineTest : public PressTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below already use its store, context and
        // messages.
        PressTest::SetUp();
        NoteHeader h{1, "ΑΡΓΟΣ", "000123", QDate(2026, 12, 14)};
        note.aa = *FindOrCreateReceiptNote(db(), context_.storeCode, h, messages_);
        // The number is kept as typed, zeros included: the item row stores this text, while the
        // note row stores it as the integer 123.
        note.number = "000123";
        note.date = QDate(2026, 12, 14);
    }

    // Gives a line that passes the checks, as the texts a user would type with a decimal comma. A
    // test then spoils or changes single boxes, so that a refusal can be put down to that box. The
    // minimum of 3,00 and its tick reach the stock row.
    LineBoxes line(const char* issueCode, const char* quantity, const char* df)
    {
        LineBoxes b;
        b.itemCode = "STALE"; // whatever an earlier lookup left must not be stored
        b.title = "ΚΑΘΗΜΕΡΙΝΗ";
        b.issueCode = issueCode;
        b.issueDescription = "ΦΥΛΛΟ 12";
        b.price = "1,50";
        b.quantity = quantity;
        b.minimum = "3,00";
        b.commission = "12,5";
        b.df = df;
        b.watchMinimum = true;
        return b;
    }

    AddedLine add(const char* issueCode, const char* quantity, const char* df)
    {
        LineBoxes b = line(issueCode, quantity, df);
        auto r = AddReceiptLine(db(), note, b, messages_);
        // A refusal explains itself only through the messages, so the last one goes into the
        // failure text. The empty check covers a failure that showed none.
        EXPECT_TRUE(r.has_value()) << (messages_.shown.empty() ? "" : messages_.last().text);
        // On a refusal the test goes on with a default AddedLine instead of reading an empty
        // optional; the expectation above has already failed it.
        return r.value_or(AddedLine{});
    }

    // Looks the row up by the exact item code and not by item number, so it also finds a row whose
    // item is deleted or gone, and misses one whose code has a trailing blank.
    int64_t stock(const std::string& code)
    {
        return count("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {code});
    }

    OpenNote note;
};

TEST_F(ReceiptLineTest, NoteIsFoundAgainByDatePublisherAndNumber)
{
    EXPECT_EQ(note.aa, 11);
    EXPECT_EQ(value("SELECT Ariumos FROM Parastatiko_paralabhs WHERE AA = 11").toInt64(), 123);
    EXPECT_EQ(value("SELECT Ekdoths FROM Parastatiko_paralabhs WHERE AA = 11").toText(), "ΑΡΓΟΣ");
    // "123" finds the note made from "000123", since the stored number is an integer and leading
    // zeros do not count.
    EXPECT_EQ(*FindOrCreateReceiptNote(db(), context_.storeCode, {1, "ΑΡΓΟΣ", "123", QDate(2026, 12, 14)}, messages_),
              11);
    // A return note with the same key is another note.
    db().execute("UPDATE Parastatiko_paralabhs SET eidos_parastatikoy = 1 WHERE AA = 11");
    // Note 11 no longer matches once its kind is 1, so the same header draws the next number, 12.
    EXPECT_EQ(*FindOrCreateReceiptNote(db(), context_.storeCode, {1, "ΑΡΓΟΣ", "123", QDate(2026, 12, 14)}, messages_),
              12);

    // Each header lacks a single thing, the publisher or the number, so the text shown tells which
    // check refused it. A number of blanks counts as none.
    const std::pair<NoteHeader, const char*> refusals[] = {
        {{std::nullopt, "", "5", QDate(2026, 12, 14)}, "Δεν έχετε επιλέξει τον εκδότη"},
        {{1, "ΑΡΓΟΣ", "  ", QDate(2026, 12, 14)}, "Δεν έχετε δώσει τον αριθμό του παραστατικού"},
    };
    for (const auto& [header, text] : refusals) {
        EXPECT_FALSE(FindOrCreateReceiptNote(db(), context_.storeCode, header, messages_));
        EXPECT_EQ(messages_.last().text, text);
    }
    context_.storeCode = 0;
    // The header is complete here, so only the store code of 0 can cause the refusal.
    EXPECT_FALSE(FindOrCreateReceiptNote(db(), context_.storeCode, {1, "ΑΡΓΟΣ", "5", QDate(2026, 12, 14)}, messages_));
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει το κωδικό καταστήματος");
}

TEST_F(ReceiptLineTest, InsertStoresItemStockAndLineFieldByField)
{
    const AddedLine added = add("1234-05032005-1", "10", "-2");
    EXPECT_EQ(added.itemCode, "520123456048411");
    EXPECT_EQ(added.stored.itemAa, 101);
    // Items, stock rows and lines draw from separate counters, hence 101, 51 and 201 for the first
    // line of a fresh store.
    EXPECT_EQ(added.stored.lineAa, 201);

    auto item = db().openQuery("SELECT * FROM Eidos WHERE AA = 101");
    ASSERT_FALSE(item->eof());
    EXPECT_EQ(item->field("einaiDiagrameno").toInt64(), 0);
    // The column holds the minute at which the item was stored. The same-day rule reads it later,
    // which is why other tests move it back by days to age a line.
    EXPECT_EQ(item->field("AA_katasthmatos").toInt64(), CurrentMinuteStamp);
    EXPECT_EQ(item->field("Kvdikos").toText(), "520123456048411");
    EXPECT_EQ(item->field("barcode").toText(), "520123456048411");
    EXPECT_EQ(item->field("Kvdikos_ekdoshs").toText(), "1234-05032005-1");
    EXPECT_EQ(item->field("Perigrafh").toText(), "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_EQ(item->field("fpa").toInt64(), 5);
    EXPECT_DOUBLE_EQ(item->field("promhueia").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(item->field("timh_pvlhshs").toDouble(), 1.5);
    EXPECT_EQ(item->field("posothta").toInt64(), 10);
    // The text of the note's number goes here with its zeros, unlike Ariumos in the note row.
    EXPECT_EQ(item->field("Nr_Deltio_Apostolhs").toText(), "000123");
    EXPECT_EQ(item->field("Hmeromhnia_Deltioy").toText(), "2026-12-14 00:00:00");
    EXPECT_EQ(item->field("Kathgoria_tameiakhs").toInt64(), 7);
    EXPECT_EQ(item->field("teyxos").toText(), "");
    EXPECT_EQ(item->field("Perigrafh_teyxoys").toText(), "ΦΥΛΛΟ 12");
    EXPECT_FALSE(item->field("Exei_epistraffei").toBool());
    EXPECT_EQ(item->field("EinaiTyposOrZentara").toInt64(), -1);
    EXPECT_EQ(item->field("KATHGORIA_PROIONTOS").toText(), "ΤΥΠΟΣ");
    EXPECT_EQ(item->field("BarcodeSthnArgos").toText(), "N1234");

    auto st = db().openQuery("SELECT * FROM Posothta_eidvn WHERE Kvdikos_eidoys = '520123456048411'");
    ASSERT_FALSE(st->eof());
    EXPECT_EQ(st->field("AA").toInt64(), 51);
    EXPECT_EQ(st->field("aa_eidoys").toInt64(), 101);
    // Copies received and ΔΦ are summed for the stock, 10 + (-2) = 8, while the note line below
    // keeps them apart as 10 and -2. Later changes and deletions need both parts to work out the
    // difference.
    EXPECT_EQ(st->field("synolo_posothtas").toInt64(), 8); // quantity + ΔΦ
    EXPECT_TRUE(st->field("Na_exei_elaxisth_posothta").toBool());
    EXPECT_EQ(st->field("Elaxisth_posothta").toInt64(), 3);

    auto l = db().openQuery("SELECT * FROM Eidh_parastatikoy WHERE AA = 201");
    ASSERT_FALSE(l->eof());
    EXPECT_EQ(l->field("AA_parastatikoy").toInt64(), note.aa);
    EXPECT_EQ(l->field("AA_eidoys").toInt64(), 101);
    EXPECT_EQ(l->field("Pososthta_parastatikoy").toInt64(), 10);
    EXPECT_EQ(l->field("DF").toInt64(), -2);
    EXPECT_EQ(l->field("HmeromhniaEpistrofhs").toText(), "1980-01-01 00:00:00");
    EXPECT_EQ(l->field("einaiDiagrameno").toInt64(), 0);

    // Reads the line back the way a started note does, which also proves that the join from line
    // to item holds.
    const auto lines = PressStore(db()).noteLines(note.aa);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].itemCode, "520123456048411");
    EXPECT_EQ(lines[0].df, -2);
}

TEST_F(ReceiptLineTest, ExistingStockRowIsIncreasedAndItsWatchReplaced)
{
    // A stock row whose item is gone, as a new period carries the stock of press items over.
    db().execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas,"
                 " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (7, 99, '520123456048411', 4, 0, 0)");
    add("1234-05032005-1", "10", "1");
    // 4 carried over + 10 received + 1 ΔΦ = 15.
    EXPECT_EQ(stock("520123456048411"), 15);
    // The row was found by item code alone and keeps its old item number 99, although the new item
    // has another. Code that looks for stock by aa_eidoys would miss such a row.
    EXPECT_EQ(count("SELECT aa_eidoys FROM Posothta_eidvn WHERE AA = 7"), 99);
    // The watch is overwritten and not merged: the minimum goes from 0 to the 3 of the new line.
    EXPECT_EQ(count("SELECT Elaxisth_posothta FROM Posothta_eidvn WHERE AA = 7"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 1);
}

TEST_F(ReceiptLineTest, LiveDuplicateIsRefusedAndWritesNothing)
{
    // An unrelated item of the same title comes first, so the message below has to name the item
    // that really collides.
    add("1234-05032005-1", "10", "0");
    // 01/03/2000 and 01/01/2001 share a suffix; so do these two codes.
    add("1234-01032000-1", "1", "0");
    LineBoxes b = line("1234-01012001-1", "4", "0");
    // The new issue code differs from every stored one; what collides is the item code derived
    // from it. The message therefore names the stored issue, 1234-01032000-1, and the day it was
    // received.
    EXPECT_FALSE(AddReceiptLine(db(), note, b, messages_));
    EXPECT_EQ(messages_.last().text,
              "Το είδος έχει τον ίδιο κωδικό με το ΚΑΘΗΜΕΡΙΝΗ με περιγραφή 1234-01032000-1"
              "\rΤο είδος το παραλάβατε τη 14/12/2026");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_parastatikoy"), 2);
    // The counter stood at 100 and the two stored items took 101 and 102. The refused line drew no
    // number, so the check comes before the draw.
    EXPECT_EQ(count("SELECT eidos FROM aa_auto"), 102);
}

TEST_F(ReceiptLineTest, ChecksRunInOrderAndAStaleItemCodeIsNeverStored)
{
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing. Each one spoils
        // one box of an otherwise valid line.
        void (*edit)(LineBoxes&);
        // Null means that the box fails while being parsed, where only the fixed start of the
        // message is compared.
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        // The item code comes from the issue code as it stands, whatever the hidden box holds.
        {[](LineBoxes& b) { b.issueCode = "1234-05032010-1"; }, "Δεν έχετε δώσει σωστά το κωδικό έκδοσης του εντύπου",
         "Προσοχή στο κωδικό"},
        {[](LineBoxes& b) { b.issueCode = "9999-05032005-1"; }, "Δεν έχετε δώσει σωστά το κωδικό έκδοσης του εντύπου",
         "Προσοχή στο κωδικό"},
        {[](LineBoxes& b) { b.title = "  "; }, "Δεν έχετε δώσει τη περιγραφή του εντύπου", "Προσοχή"},
        {[](LineBoxes& b) { b.price = "1.5"; }, "Δεν έχετε δώσει σωστά τη τιμή του εντύπου", "Προσοχή στη τιμή"},
        {[](LineBoxes& b) { b.quantity = ""; }, "Δεν έχετε δώσει τη ποσότητα παραλαβής", "Προσοχή στη ποσότητα"},
        {[](LineBoxes& b) { b.issueDescription = ""; }, "Δεν έχετε δώσει τη περιγραφή του τεύχους",
         "Προσοχή στη περιγραφή"},
        // Boxes no check covers are parsed before the first write.
        {[](LineBoxes& b) { b.minimum = "ΠΟΛΛΑ"; }, nullptr, "Προσοχή"},
        {[](LineBoxes& b) { b.df = "x"; }, nullptr, "Προσοχή"},
        {[](LineBoxes& b) { b.quantity = "99999999999"; }, nullptr, "Προσοχή"},
    };
    for (const auto& c : cases) {
        LineBoxes b = line("1234-05032005-1", "10", "0");
        c.edit(b);
        // Cleared for each case, so that the count below proves one message per refusal: the first
        // failure ends the operation.
        messages_.shown.clear();
        EXPECT_FALSE(AddReceiptLine(db(), note, b, messages_));
        ASSERT_EQ(messages_.shown.size(), 1u);
        // The parse failures end in a description of the error that is not pinned here. `rfind`
        // with position 0 matches only at the start, so it works as a "starts with" test.
        if (c.text)
            EXPECT_EQ(messages_.last().text, c.text);
        else
            EXPECT_EQ(messages_.last().text.rfind("Λαθος κατά την καταχώρηση \rΠεριγραφή λάθους ", 0), 0u)
                << messages_.last().text;
        EXPECT_EQ(messages_.last().title, c.title);
    }
    EXPECT_EQ(count("SELECT count(*) FROM Eidos"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 0);
    // The item counter is still at its starting 100: all nine refusals came before a number was
    // drawn.
    EXPECT_EQ(count("SELECT eidos FROM aa_auto"), 100);
}

TEST_F(ReceiptLineTest, FailedInsertLeavesNoOrphanItem)
{
    // A stock row the engine refuses to change: the item drawn before it must go too.
    db().execute("INSERT INTO Posothta_eidvn (AA, Kvdikos_eidoys, synolo_posothtas) VALUES (7, '520123456048411', 1)");
    // The trigger fires on UPDATE only, so the row inserted above is needed: it makes the receipt
    // increase an existing stock row instead of inserting one. The abort then comes in the middle
    // of the operation, after the item is written.
    db().execute("CREATE TRIGGER refuse BEFORE UPDATE ON Posothta_eidvn BEGIN SELECT RAISE(ABORT, 'locked'); END");
    LineBoxes b = line("1234-05032005-1", "10", "0");
    EXPECT_FALSE(AddReceiptLine(db(), note, b, messages_));
    EXPECT_EQ(messages_.last().title, "Προσοχή");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    // No item remains although it was written before the failure, so the writes must succeed or be
    // undone together.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_parastatikoy"), 0);
}

TEST_F(ReceiptLineTest, FullChangeAndIncreaseOnly)
{
    // Without this right the permitted change depends on the item's stamp and on whether its stock
    // has moved; with it neither would be looked at.
    context_.rights.maySeeHiddenKeys = false;
    const AddedLine a = add("1234-05032005-1", "10", "0");
    const std::string code = a.itemCode;
    // The 0 is the ΔΦ of the line as shown. With the line's quantity it gives the stock expected
    // if nothing has moved, here 10 + 0.
    ChosenLine chosen = ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, 0, messages_);
    EXPECT_EQ(chosen.mode, ChangeMode::Full); // stamped today, stock unmoved
    EXPECT_TRUE(messages_.shown.empty());

    LineBoxes b = line("1234-05032005-1", "12", "-1");
    b.commission = "";
    b.price = "1,80";
    messages_.answers = {MsgResult::Yes};
    // {10, 0} is the quantity and ΔΦ the caller last saw, and the boxes hold the new values. The
    // stock changes by the difference between the two, so a caller must pass the pair left by the
    // previous change, as the later calls do with {12, -1} and {17, -1}.
    auto df = ModifyReceiptLine(db(), context_.rights, a.stored.lineAa, ChangeMode::Full, {10, 0}, b, messages_);
    ASSERT_TRUE(df.written);
    EXPECT_EQ(df.df, -1);
    EXPECT_EQ(count("SELECT posothta FROM Eidos WHERE AA = ?", {a.stored.itemAa}), 12);
    // An empty commission box is stored as 0 and does not keep the earlier 12.5.
    EXPECT_DOUBLE_EQ(value("SELECT promhueia FROM Eidos WHERE AA = ?", {a.stored.itemAa}).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value("SELECT timh_pvlhshs FROM Eidos WHERE AA = ?", {a.stored.itemAa}).toDouble(), 1.8);
    EXPECT_EQ(count("SELECT Pososthta_parastatikoy FROM Eidh_parastatikoy WHERE AA = ?", {a.stored.lineAa}), 12);
    EXPECT_EQ(count("SELECT DF FROM Eidh_parastatikoy WHERE AA = ?", {a.stored.lineAa}), -1);
    EXPECT_EQ(stock(code), 11); // grew by (12 - 10) + (-1 - 0)

    // A sale of one copy moves the stock: only copies may be added now, after a Yes.
    db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas - 1");
    messages_.answers = {MsgResult::No};
    // The stock is 10 but the line accounts for 12 + (-1) = 11, so it counts as moved. Answering
    // No leaves no change open at all.
    EXPECT_EQ(ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, -1, messages_).mode, ChangeMode::None);
    EXPECT_EQ(messages_.last().text,
              "Το είδος έχει κινηθεί και δεν μπορεί να γίνει η μεταβολή\rΘέλετε να γίνει αύξηση τις ποσότητας;");
    // The second button, No, is the default, so Enter pressed by habit does not start an increase.
    EXPECT_EQ(messages_.last().defaultButton, 2);
    messages_.answers = {MsgResult::Yes};
    EXPECT_EQ(ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, -1, messages_).mode, ChangeMode::IncreaseOnly);

    LineBoxes more = line("1234-05032005-1", "5", "7");
    messages_.answers = {MsgResult::Yes};
    // In this mode the quantity box holds copies to add, not a new total: 12 + 5 = 17 on the item
    // and the line, 10 + 5 = 15 in stock. The 7 typed as ΔΦ is ignored, and the result reports the
    // stored -1.
    df = ModifyReceiptLine(db(), context_.rights, a.stored.lineAa, ChangeMode::IncreaseOnly, {12, -1}, more, messages_);
    ASSERT_TRUE(df.written);
    EXPECT_EQ(df.df, -1); // ΔΦ stays
    EXPECT_EQ(count("SELECT posothta FROM Eidos WHERE AA = ?", {a.stored.itemAa}), 17);
    EXPECT_EQ(count("SELECT Pososthta_parastatikoy FROM Eidh_parastatikoy WHERE AA = ?", {a.stored.lineAa}), 17);
    EXPECT_EQ(stock(code), 15);

    // A full change is refused inside the operation once the stock has moved.
    messages_.answers = {MsgResult::Yes};
    // {17, -1} matches what is stored, so the refusal comes from the stock alone: 15 where the
    // line accounts for 16. The operation repeats the check itself and does not rely on the mode
    // the caller passes.
    EXPECT_FALSE(
        ModifyReceiptLine(db(), context_.rights, a.stored.lineAa, ChangeMode::Full, {17, -1}, b, messages_).written);
    EXPECT_EQ(stock(code), 15);
}

TEST_F(ReceiptLineTest, SameDayRuleForAUserWithoutTheHiddenKeysRight)
{
    context_.rights.maySeeHiddenKeys = false;
    const AddedLine a = add("1234-05032005-1", "10", "0");
    // Stamped yesterday, stock unmoved: the information question, Yes by default.
    db().execute("UPDATE Eidos SET AA_katasthmatos = ?", {ComputeMinuteStamp(kNow.addDays(-1))});
    messages_.answers = {MsgResult::Yes};
    // The stock still agrees with the line, so the older stamp by itself limits this user to
    // adding copies.
    EXPECT_EQ(ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, 0, messages_).mode, ChangeMode::IncreaseOnly);
    EXPECT_EQ(messages_.last().text,
              "Δεν έχετε το δικαίωμα μεταβολής στοιχείων.\rΤο δελτίο έχει καταχωρηθεί με "
              "διαφορετική ημερομηνία\rΘέλετε να αυξήσετε τη ποσότητα;");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
    EXPECT_EQ(messages_.last().defaultButton, 1);
    // Deletion is refused inside the operation as well.
    messages_.answers = {MsgResult::Yes};
    // Yes is already queued, so the refusal comes from the rule and not from the answer.
    EXPECT_FALSE(DeleteReceiptLine(db(), context_.rights, a.stored.lineAa, {10, 0}, messages_).written);
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidos WHERE AA = ?", {a.stored.itemAa}), 0);

    // An increase of 0 today stamps the item again: the full change is back.
    messages_.answers = {MsgResult::Yes};
    ASSERT_TRUE(ModifyReceiptLine(db(), context_.rights, a.stored.lineAa, ChangeMode::IncreaseOnly, {10, 0},
                                  line("1234-05032005-1", "0", "0"), messages_)
                    .written);
    // The increase renewed the stamp and left the stock at 10, so both conditions for a full
    // change hold again.
    EXPECT_EQ(ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, 0, messages_).mode, ChangeMode::Full);

    // The privileged user changes anything.
    db().execute("UPDATE Eidos SET AA_katasthmatos = ?", {ComputeMinuteStamp(kNow.addDays(-5))});
    // The item is now five days old and its stock is 1 instead of 10, so either condition alone
    // would stop a user without the right.
    db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1");
    context_.rights.maySeeHiddenKeys = true;
    // Earlier questions are dropped, so that the empty list below proves this choice asked
    // nothing.
    messages_.shown.clear();
    EXPECT_EQ(ChooseReceiptLine(db(), context_.rights, a.stored.lineAa, 0, messages_).mode, ChangeMode::Full);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ReceiptLineTest, DeletionSoftDeletesAndGivesTheStockBack)
{
    context_.rights.maySeeHiddenKeys = true;
    const AddedLine a = add("1234-05032005-1", "10", "2");
    const std::string code = a.itemCode;
    messages_.answers = {MsgResult::Yes};
    ASSERT_TRUE(DeleteReceiptLine(db(), context_.rights, a.stored.lineAa, {10, 2}, messages_).written);
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidos WHERE AA = ?", {a.stored.itemAa}), 57);
    // Both codes are overwritten with the deletion number, which frees the real ones for a new
    // receipt of the same issue.
    EXPECT_EQ(value("SELECT Kvdikos FROM Eidos WHERE AA = ?", {a.stored.itemAa}).toText(), ";57");
    EXPECT_EQ(value("SELECT Kvdikos_ekdoshs FROM Eidos WHERE AA = ?", {a.stored.itemAa}).toText(), ";57");
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidh_parastatikoy WHERE AA = ?", {a.stored.lineAa}), 58);
    // The stock gives back quantity and ΔΦ together: 12 - (10 + 2) = 0. The row itself stays, with
    // its watch turned off.
    EXPECT_EQ(stock(code), 0);
    EXPECT_EQ(count("SELECT Na_exei_elaxisth_posothta FROM Posothta_eidvn"), 0);
    EXPECT_TRUE(PressStore(db()).noteLines(note.aa).empty());

    // The same issue can be received again; its stock row is found and increased.
    add("1234-05032005-1", "4", "0");
    // The emptied row is used again, 0 + 4, and no second row appears for the code.
    EXPECT_EQ(stock(code), 4);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 1);
}

TEST_F(ReceiptLineTest, DeletionRefusals)
{
    context_.rights.maySeeHiddenKeys = true;
    const AddedLine returned = add("1234-05032005-1", "10", "0");
    const AddedLine sold = add("1234-06032005-1", "10", "0");
    const AddedLine other = add("1234-07032005-1", "10", "0");
    StoreBuilder shop(db());
    shop.pressReturn({argos_, kNow.date(), 1, {{returned.itemCode, 10}}});
    // Makes sure the return really marked the item, or the first refusal below would have nothing
    // to rest on.
    ASSERT_NE(count("SELECT Exei_epistraffei FROM Eidos WHERE AA = ?", {returned.stored.itemAa}), 0);
    // A sale line of a replaced document counts as well: the copy sold was changed into another issue.
    shop.tillSettings(shop.documentType("ΑΠΟΔΕΙΞΗ", "Α", DocumentKind::Sale),
                      shop.customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000"));
    const int64_t sale = shop.sell({.date = kNow.date(), .lines = {{sold.itemCode, 1, 0, std::nullopt}}});
    shop.sell({.date = kNow.date(), .lines = {{other.itemCode, 1, 0, std::nullopt}}, .replaces = sale});
    // Only the replaced document still mentions this item, since no live sale line is left. A
    // check that looked at live lines alone would let the deletion through.
    ASSERT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = ? AND einaiDiagrameno = 0", {sold.itemCode}),
              0);
    // Read after the return and the sales are set up, so that only the deletions tried below could
    // move it.
    const int64_t deletions = count("SELECT AA_sbhmeno FROM aa_auto");
    const std::pair<int64_t, const char*> cases[] = {
        {returned.stored.lineAa,
         "To έντυπο έχει επιστραφεί και δεν μπορεί να διαγραφεί.\rΔιαγράψετε το πρώτα από τις επιστροφές"},
        {sold.stored.lineAa, "Το έντυπο έχει κινηθεί και δεν μπορεί να διαγραφεί."},
    };
    for (const auto& [lineAa, text] : cases) {
        messages_.answers = {MsgResult::Yes};
        // {10, 0} matches both stored lines, so neither refusal can come from an out-of-date
        // screen.
        EXPECT_FALSE(DeleteReceiptLine(db(), context_.rights, lineAa, {10, 0}, messages_).written);
        EXPECT_EQ(messages_.last().text, text);
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    }
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE einaiDiagrameno <> 0"), 0);
    // No deletion number was used up: the refusals come before the counter is touched.
    EXPECT_EQ(count("SELECT AA_sbhmeno FROM aa_auto"), deletions);
}

TEST_F(ReceiptLineTest, RepairTrimsCodesAndAddsMissingStockRows)
{
    const AddedLine a = add("1234-05032005-1", "10", "2");
    const AddedLine b = add("1234-06032005-1", "5", "0");
    db().execute("DELETE FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {a.itemCode});
    // After the deletion above only the second item's row is left, and its code now ends in a
    // blank, so a lookup by the exact code misses it.
    db().execute("UPDATE Posothta_eidvn SET Kvdikos_eidoys = Kvdikos_eidoys || ' '");
    // A repair line carries the item number, its code and the quantity, but no ΔΦ. That is why a
    // row made again for the first item holds 10, where it held 12 before.
    const std::vector<RepairLine> lines{{a.stored.itemAa, a.itemCode, 10}, {b.stored.itemAa, b.itemCode, 5}};
    // The result counts rows added, not codes trimmed. Codes must be trimmed before missing rows
    // are looked for, or the second item would seem to have none and get a duplicate.
    EXPECT_EQ(RepairStockRows(db(), lines), 1);
    EXPECT_EQ(stock(b.itemCode), 5);
    EXPECT_EQ(stock(a.itemCode), 10); // the quantity without its ΔΦ
    EXPECT_EQ(count("SELECT aa_eidoys FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {a.itemCode}), a.stored.itemAa);
    // A second run finds every row in place and adds nothing, so the repair can be repeated
    // without counting stock twice.
    EXPECT_EQ(RepairStockRows(db(), lines), 0);
}

} // namespace
} // namespace kiostra::test
