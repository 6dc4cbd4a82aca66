// The publishers and publications windows and their search patterns.
#include "masters/MasterFrame.h"
#include "press/JetPattern.h"
#include "press/Publications.h"
#include "press/PublicationsWindow.h"
#include "press/Publishers.h"
#include "tests/press/PressFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

using namespace press;

// ToSqlLike writes a pattern for SQL LIKE and says whether it selects exactly the same texts;
// where it is wider, JetMatch has to decide on the rows that LIKE lets through.
TEST(JetPattern, KeepsTheOldPatternCharactersAndEscapesLikeOnes)
{
    struct Case {
        const char* pattern;
        const char* sql;
        bool exact;
    };
    // LIKE has no digit or set of characters, so "#" and "[ΑΒ]" widen to "_" and exact becomes
    // false. A bracket that is not closed stands for itself and stays exact, and "%" and "_" in
    // the pattern are escaped so that they match only themselves.
    const Case cases[] = {
        {"ΚΑ*", "ΚΑ%", true},    {"Κ?Θ*", "Κ_Θ%", true}, {"50%*", "50\\%%", true}, {"A_B*", "A\\_B%", true},
        {"###*", "___%", false}, {"[ΑΒ]*", "_%", false}, {"[ΑΒ*", "[ΑΒ%", true},
    };
    for (const auto& c : cases) {
        const JetLike l = ToSqlLike(c.pattern);
        EXPECT_EQ(l.sql, c.sql) << c.pattern;
        EXPECT_EQ(l.exact, c.exact) << c.pattern;
    }
    // "?" takes one character, not one byte, so "Κ?Θ" matches "ΚΑΘ". "[!Α-Γ]" rejects "ΒΕ" because
    // Β lies within the range, and "50%*" rejects "500" because the percent sign is literal.
    const std::tuple<const char*, const char*, bool> matches[] = {
        {"###*", "0815", true},      {"###*", "ΤΑ12", false},  {"ΤΤ#*", "ΤΤ1", true},
        {"κα*", "ΚΑΘΗΜΕΡΙΝΗ", true}, {"[!Α-Γ]*", "ΔΕ", true},  {"[!Α-Γ]*", "ΒΕ", false},
        {"Κ?Θ", "ΚΑΘ", true},        {"50%*", "50%ΕΚΠ", true}, {"50%*", "500", false},
    };
    for (const auto& [pattern, text, expected] : matches)
        EXPECT_EQ(JetMatch(pattern, text), expected) << pattern << " " << text;
}

class PublishersTest : public PressTest {};

TEST_F(PublishersTest, InsertDrawsTheCounterAndRefusesDuplicates)
{
    // The next number drawn is 42, which becomes both the row's id and, as text, its code.
    db().execute("UPDATE aa_auto SET Ekdotes = 41");
    EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "  ΚΑΘΗΜΕΡΙΝΕΣ ΕΚΔΟΣΕΙΣ ", messages_), Outcome::Done);
    EXPECT_EQ(value("SELECT kvdikos FROM Ekdotes WHERE AA = 42").toText(), "42");
    EXPECT_EQ(value("SELECT Perigrafh FROM Ekdotes WHERE AA = 42").toText(), "ΚΑΘΗΜΕΡΙΝΕΣ ΕΚΔΟΣΕΙΣ");
    EXPECT_EQ(count("SELECT AA_katasthmatos FROM Ekdotes WHERE AA = 42"), CurrentMinuteStamp);

    // Failed stands for a duplicate found in the store, Refused for an entry turned back by a
    // check. The count of 3 is the fixture's two publishers and number 42.
    EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "ΑΡΓΟΣ", messages_), Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Εχει καταχωρηθεί εκδότης με όμοια στοιχεία\rΠροσέξετε το κωδικό ή την περιγραφή");
    EXPECT_EQ(count("SELECT count(*) FROM Ekdotes"), 3);

    EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "  ", messages_), Outcome::Refused);
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει την περιγραφή του εκδότη");
    // The description is blank here as well, so the message about the store shows that the store
    // code is checked first.
    context_.storeCode = 0;
    EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "", messages_), Outcome::Refused);
    EXPECT_EQ(messages_.last().text, "Δεν έχει οριστεί ο κωδικός του καταστήματος");
}

TEST_F(PublishersTest, DeleteOnlyForThePrivilegedAndOnlyWhenNoNoteNamesIt)
{
    context_.rights.maySeeHiddenKeys = false;
    EXPECT_EQ(DeletePublisher(db(), context_.rights, europe_, messages_), Outcome::Refused);
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Ekdotes WHERE AA = ?", {europe_}), 0);

    context_.rights.maySeeHiddenKeys = true;
    // A deleted return note still names ΑΡΓΟΣ.
    db().execute("INSERT INTO Parastatiko_paralabhs (AA, einaiDiagrameno, aa_ekdoth, eidos_parastatikoy)"
                 " VALUES (1, 5, ?, 1)",
                 {argos_});
    EXPECT_EQ(DeletePublisher(db(), context_.rights, argos_, messages_), Outcome::Refused);
    EXPECT_EQ(messages_.last().text, " Ο εκδότης χρησιμοποιείτε και δεν μπορεί να διαγραφεί");

    // Answers the question that comes before the deletion.
    messages_.answers = {MsgResult::Ok};
    EXPECT_EQ(DeletePublisher(db(), context_.rights, europe_, messages_), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να γίνει η διαγραφή του Εκδότη;");
    // The fixture leaves AA_sbhmeno at 56, so this deletion takes 57. The row stays, marked with
    // that serial, and its code and description are overwritten with ";57", which frees the old
    // texts for a new publisher.
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Ekdotes WHERE AA = ?", {europe_}), 57);
    EXPECT_EQ(value("SELECT kvdikos FROM Ekdotes WHERE AA = ?", {europe_}).toText(), ";57");
    EXPECT_EQ(value("SELECT Perigrafh FROM Ekdotes WHERE AA = ?", {europe_}).toText(), ";57");
    // The description is free again at once.
    EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "ΕΥΡΩΠΗ", messages_), Outcome::Done);
}

TEST_F(PublishersTest, WindowShowsDeleteOnlyToThePrivilegedUser)
{
    for (bool privileged : {false, true}) {
        context_.rights.maySeeHiddenKeys = privileged;
        auto w = MakePublishersWindow(context_, messages_);
        // The window is not shown in this test, so isVisible would be false for both users;
        // isVisibleTo tells whether the button would appear along with its window.
        EXPECT_EQ(w->command(masters::masterCmd::Delete)->isVisibleTo(w.get()), privileged);
        ASSERT_EQ(w->list()->count(), 2);
        EXPECT_EQ(w->list()->item(0)->text(), "ΑΡΓΟΣ");
        // A click shows the publisher, a double click enables the change.
        QListWidgetItem* item = w->list()->item(1);
        // The list's signals are raised directly, which runs the window's handlers without needing
        // mouse positions.
        emit w->list()->itemClicked(item);
        EXPECT_EQ(w->text(1)->text(), "ΕΥΡΩΠΗ");
        EXPECT_FALSE(w->command(masters::masterCmd::Modify)->isEnabled());
        emit w->list()->itemDoubleClicked(item);
        EXPECT_TRUE(w->command(masters::masterCmd::Modify)->isEnabled());
    }
    auto w = MakePublishersWindow(context_, messages_);
    w->text(1)->setText("ΝΕΟΣ");
    w->command(masters::masterCmd::Insert)->click();
    EXPECT_EQ(w->list()->count(), 3);
    EXPECT_EQ(w->text(1)->text(), "");
}

// A young store's deletion serials are as small as its publishers' codes (their ids) and may
// equal a name typed as digits: a deleted publisher must neither collide with a live one nor
// keep a later one out.
TEST_F(PublishersTest, DeleteInTheWindowWhenTheSerialEqualsALiveCodeOrName)
{
    struct Case {
        const char* name;
        int serialBefore;       // AA_sbhmeno before the delete
        const char* liveDigits; // a live publisher named with digits, or none
    };
    // The serials come out as 2, 7 and 4. ΕΥΡΩΠΗ has code 2, a live publisher is named "7" in the
    // second case, and in the third the insert after the deletion draws 4. The semicolon before
    // the serial keeps such texts apart.
    const Case cases[] = {
        {"serial equals the code of ΕΥΡΩΠΗ", 1, nullptr},
        {"serial equals a live publisher's name", 6, "7"},
        {"the next publisher's code equals the serial", 3, nullptr},
    };
    context_.rights.maySeeHiddenKeys = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case added and sets the counter back, so that the publisher to
        // be deleted gets id 3 in each case.
        db().execute("DELETE FROM Ekdotes WHERE AA > 2");
        db().execute("UPDATE aa_auto SET Ekdotes = 2, AA_sbhmeno = ?", {c.serialBefore});
        ASSERT_EQ(InsertPublisher(db(), context_.storeCode, "ΝΕΟΙ ΟΡΙΖΟΝΤΕΣ", messages_), Outcome::Done);
        const int64_t gone = value("SELECT AA FROM Ekdotes WHERE Perigrafh = 'ΝΕΟΙ ΟΡΙΖΟΝΤΕΣ'").toInt64();
        ASSERT_EQ(gone, 3);
        if (c.liveDigits) {
            ASSERT_EQ(InsertPublisher(db(), context_.storeCode, c.liveDigits, messages_), Outcome::Done);
        }
        const int serial = c.serialBefore + 1;

        auto w = MakePublishersWindow(context_, messages_);
        const int listed = w->list()->count();
        // value(0) gives a null pointer when the name is not listed, which the assertion then
        // reports.
        QListWidgetItem* item = w->list()->findItems("ΝΕΟΙ ΟΡΙΖΟΝΤΕΣ", Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        emit w->list()->itemClicked(item);
        emit w->list()->itemDoubleClicked(item);
        // Forgets earlier messages, so that the count below covers the deletion alone: the
        // question, and no duplicate message after it.
        messages_.shown.clear();
        messages_.answers = {MsgResult::Ok};
        w->command(masters::masterCmd::Delete)->click();
        ASSERT_FALSE(messages_.shown.empty());
        EXPECT_EQ(messages_.last().text, "Να γίνει η διαγραφή του Εκδότη;");
        EXPECT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(count("SELECT einaiDiagrameno FROM Ekdotes WHERE AA = ?", {gone}), serial);
        EXPECT_EQ(w->list()->count(), listed - 1);
        // The live publishers keep what they had.
        EXPECT_EQ(value("SELECT kvdikos FROM Ekdotes WHERE AA = ?", {europe_}).toText(), "2");
        EXPECT_EQ(value("SELECT Perigrafh FROM Ekdotes WHERE AA = ?", {europe_}).toText(), "ΕΥΡΩΠΗ");

        // The old name is free again, and so is every code still to come.
        messages_.shown.clear();
        w->text(1)->setText("ΝΕΟΙ ΟΡΙΖΟΝΤΕΣ");
        w->command(masters::masterCmd::Insert)->click();
        EXPECT_EQ(messages_.shown.size(), 0u);
        EXPECT_EQ(w->list()->count(), listed);
        EXPECT_EQ(InsertPublisher(db(), context_.storeCode, "ΑΛΛΟΣ", messages_), Outcome::Done);
        // Uses the serial's digits as a name, which the deleted row must not occupy. The second
        // case is left out because its live publisher already bears the name "7".
        if (!c.liveDigits) {
            EXPECT_EQ(InsertPublisher(db(), context_.storeCode, std::to_string(serial), messages_), Outcome::Done);
        }
    }
}

class PublicationsTest : public PressTest {
protected:
    // A complete entry that passes the checks, with the price typed with a decimal comma. The
    // tests spoil one box of a copy or store it as it is.
    PublicationBoxes boxes() { return {"4321", "ΤΑ ΝΕΑ ΤΗΣ ΚΥΡΙΑΚΗΣ", "2,50", "5", "10", "520999", "N4321", true}; }
};

TEST_F(PublicationsTest, ChecksInOrderThenStores)
{
    struct Case {
        void (*edit)(PublicationBoxes&);
        const char* text;
        const char* title;
    };
    // Each case spoils a single box, so the message can come only from the check on that box. The
    // price ",," has no digits and counts as not given.
    const Case cases[] = {
        {[](PublicationBoxes& b) { b.code = " "; }, "Δεν έχετε ορίσει το κωδικό της Αργος", "Προσοχή στο κωδικό"},
        {[](PublicationBoxes& b) { b.title = ""; }, "Δεν έχετε ορίσει την περιγραφή του εντύπου",
         "Προσοχή στη περιγραφή"},
        {[](PublicationBoxes& b) { b.price = ",,"; }, "Δεν έχετε ορίσει την  τιμή", "Προσοχή στη τιμή"},
        {[](PublicationBoxes& b) { b.commission = ""; }, "Δεν έχετε ορίσει την  προμήθεια", "Προσοχή στη τιμή"},
        {[](PublicationBoxes& b) { b.networkBarcode = " "; }, "Δεν έχετε ορίσει το barcode για την ΑργοςΝΕΤ",
         "Προσοχή στη τιμή"},
    };
    for (const auto& c : cases) {
        PublicationBoxes b = boxes();
        c.edit(b);
        EXPECT_EQ(InsertPublication(db(), context_.storeCode, b, messages_), Outcome::Refused);
        EXPECT_EQ(messages_.last().text, c.text);
        EXPECT_EQ(messages_.last().title, c.title);
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    }
    EXPECT_EQ(InsertPublication(db(), context_.storeCode, boxes(), messages_), Outcome::Done);
    const auto p = PressStore(db()).publicationByCode("4321");
    ASSERT_TRUE(p);
    // The fixture leaves the publications counter at 3, so the refused entries above have used no
    // number.
    EXPECT_EQ(p->aa, 4);
    EXPECT_DOUBLE_EQ(p->price, 2.5);
    EXPECT_EQ(p->minimum, 5);
    EXPECT_EQ(p->barcode, "520999");
    EXPECT_EQ(p->networkBarcode, "N4321");

    // A duplicate code: the message, no row, and the counter value is gone.
    EXPECT_EQ(InsertPublication(db(), context_.storeCode, boxes(), messages_), Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Υπάρχουν όμοια στοιχεία\rΠροσέξετε το κωδικό, ή τη περιγραφή ");
    EXPECT_EQ(count("SELECT count(*) FROM Entypa"), 4);
}

TEST_F(PublicationsTest, ListSearchAndCodeMask)
{
    auto texts = [this](const std::string& search) {
        std::vector<std::string> out;
        for (const auto& e : PublicationList(db(), search))
            out.push_back(e.text);
        return out;
    };
    // A search without a star matches beginnings, in either case of letters. A lone quote must
    // find nothing rather than break the query. "[ΒΚ]*" becomes "_%" in SQL, which would let
    // through all three titles, so the result of 2 depends on the finer match afterwards.
    EXPECT_EQ(texts("*").size(), 3u);
    EXPECT_EQ(texts("ΚΑ"), std::vector<std::string>{" 1234 ΚΑΘΗΜΕΡΙΝΗ                  1,50"});
    EXPECT_EQ(texts("τα").size(), 1u);
    EXPECT_EQ(texts("'").size(), 0u);
    EXPECT_EQ(texts("[ΒΚ]*").size(), 2u);

    // This row is marked deleted, yet its code still counts when the last one is looked up, so a
    // used code is not suggested as free. The answer is the highest matching code with the text
    // "+1" after it, not the sum.
    db().execute(
        "INSERT INTO Entypa (AA, einaiDiagrameno, PerigrafhEidoys, KvdikosSthnArgos) VALUES (9, 4, 'Χ', '9120')");
    EXPECT_EQ(LastCodeByMask(db(), "####", messages_), "9120  +1");
    EXPECT_EQ(LastCodeByMask(db(), "ΤΤ##", messages_), "");
    EXPECT_EQ(LastCodeByMask(db(), "ΤΑ##", messages_), "ΤΑ12  +1");
    EXPECT_TRUE(messages_.shown.empty());
    // A blank mask brings a message, while a mask without matches gives an empty answer silently.
    EXPECT_EQ(LastCodeByMask(db(), "   ", messages_), "");
    EXPECT_EQ(messages_.last().text, "Δεν έχετε δώσει τη μάσκα");
}

TEST_F(PublicationsTest, ListCarriesItsColumnHeadingAboveIt)
{
    auto w = MakePublicationsWindow(context_, messages_);
    // Visibility and final positions can be checked only once the window is shown.
    w->show();
    auto* heading = w->findChild<QLabel*>("Label1_1");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "κωδ.    Τίτλος                     Αξια");
    EXPECT_TRUE(heading->isVisible());
    // In the list's font, so that the words stand over their columns.
    EXPECT_EQ(heading->font(), w->list()->font());
    // Positions are relative to the parent widget, so the comparisons below mean something only if
    // heading and list share one.
    EXPECT_EQ(heading->parentWidget(), w->list()->parentWidget());
    EXPECT_LE(heading->geometry().bottom(), w->list()->geometry().top());
    EXPECT_GE(heading->geometry().top(), w->findChild<QLabel*>("Label1_0")->geometry().bottom());
}

TEST_F(PublicationsTest, WindowFillsBarcodesAndEmptiesItsEntryAfterAnInsert)
{
    auto w = MakePublicationsWindow(context_, messages_);
    w->show();
    // Focus changes reach the boxes only in the active window, and the steps below rely on them.
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->list()->count(), 3);
    EXPECT_EQ(w->text(6)->text(), "*");
    EXPECT_EQ(w->text(8)->text(), "####");
    w->text(0)->setFocus();
    QTest::keyClicks(w->text(0), "5555");
    // Leaves the code box; by now its text must stand in both barcode boxes, 5 and 7, which the
    // user has not touched.
    w->text(1)->setFocus();
    EXPECT_EQ(w->text(5)->text(), "5555");
    EXPECT_EQ(w->text(7)->text(), "5555");
    w->text(1)->setText("ΝΕΟ");
    w->text(2)->setFocus();
    QTest::keyClicks(w->text(2), "2.5"); // the full stop arrives as a comma
    // Moving on from the price box brings its text to two decimals.
    w->text(3)->setFocus();
    EXPECT_EQ(w->text(2)->text(), "2,50");
    QTest::keyClicks(w->text(3), "0");
    w->text(4)->setFocus();
    QTest::keyClicks(w->text(4), "10");
    // F10 stores the entry as the insert button would, without a click. The minimum typed as 0 is
    // saved as a publication with no minimum to watch.
    QTest::keyClick(w->text(4), Qt::Key_F10);
    EXPECT_EQ(count("SELECT count(*) FROM Entypa WHERE KvdikosSthnArgos = '5555' AND Na_exei_elaxisth_posothta = 0"),
              1);
    EXPECT_EQ(w->list()->count(), 4);
    EXPECT_EQ(w->text(2)->text(), "");
    // Looks up the last code with the mask "####" already in box 8; 5555 is now above 0815 and
    // 1234.
    w->findChild<QPushButton*>("Command1_2")->click();
    EXPECT_EQ(w->findChild<QLabel*>("Label1_5")->text(), "5555  +1");
    // The list follows the search box as its text changes, with no button pressed; only ΚΑΘΗΜΕΡΙΝΗ
    // begins with these letters.
    w->text(6)->setText("ΚΑ");
    EXPECT_EQ(w->list()->count(), 1);
}

} // namespace
} // namespace kiostra::test
