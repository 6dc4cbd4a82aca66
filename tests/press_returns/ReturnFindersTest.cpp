// The finders of the returns window on a real store: what each lists, what typed text means
// to the search, and what a choice hands back.
#include "tests/press_returns/ReturnsFixture.h"

#include "press/ReturnFinderWindows.h"
#include "press/JetPattern.h"
#include "press/ReturnFinders.h"
#include "tests/support/HandedKeys.h"
#include "widgets/KeptKeys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace kiostra::test {
namespace {

using press::IssueFinderKind;

class ReturnFindersTest : public ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        // A returned issue, a deleted one, goods that are not press, a long title.
        returned = receive({"977110048413", "0123-05032005-3", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 3", 1.5, 5, 0, 5, true});
        const int64_t deleted = receive({"977110048414", "0123-05032005-4", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 4", 1.5, 5, 0, 5});
        // Marked deleted with its codes kept, so that only the mark leaves it out.
        db->execute("UPDATE Eidos SET einaiDiagrameno = 77 WHERE AA = ?", {deleted});
        // Rows no window writes: an issue of a publication the list does not hold, none of it
        // left, and goods with an issue code typed in.
        db->execute(
            "INSERT INTO Eidos (AA, Kvdikos, Kvdikos_ekdoshs, Perigrafh, Perigrafh_teyxoys, EinaiTyposOrZentara)"
            " VALUES (300, '977300048411', '0300-05032005-1', 'ΠΟΛΥ ΜΑΚΡΥΣ ΤΙΤΛΟΣ ΕΝΤΥΠΟΥ', 'Α', -1),"
            " (301, 'A1', '0123-9', 'ΤΕΤΡΑΔΙΟ', 'Χ', 0)");
        db->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas)"
                    " VALUES (300, 300, '977300048411', 0)");
    }
    std::vector<std::string> texts(press::ReceivedIssueFinder& f)
    {
        std::vector<std::string> out;
        for (const auto& e : f.entries())
            out.push_back(e.text);
        return out;
    }

    int64_t returned = 0; // the returned issue
};

TEST_F(ReturnFindersTest, TypedTextBecomesALikeValueWithItsPatternCharacters)
{
    struct Case {
        const char* typed;
        const char* pattern;
        bool exact; // false: the rows found are checked against the typed pattern as well
    };
    const Case cases[] = {
        {"", "%", true},           {"ΚΑΘ", "ΚΑΘ%", true},         {"*", "%%", true},     {"Α?Β", "Α_Β%", true},
        {"100%", "100\\%%", true}, {"a_b\\", "a\\_b\\\\%", true}, {"Ο'Τ", "Ο'Τ%", true}, {"0123-#", "0123-_%", false},
        {"[ΚΤ]Α", "_Α%", false},   {"[!Κ]", "_%", false},         {"[Κ", "[Κ%", true}, // a set never closed is itself
    };
    for (const Case& c : cases) {
        const press::JetLike like = press::PrefixLike(c.typed);
        EXPECT_EQ(like.sql, c.pattern) << c.typed;
        EXPECT_EQ(like.exact, c.exact) << c.typed;
    }
}

TEST_F(ReturnFindersTest, EveryFinderKeepsTheDigitAndSetPatternsTyped)
{
    // Taken literally, none of these texts would find anything.
    struct IssueCase {
        IssueFinderKind kind;
        const char* typed;
        std::vector<std::string> found; // issue codes, titles for ByTitle
    };
    const IssueCase issueCases[] = {
        {IssueFinderKind::ByIssueCode, "01[23]#-", {"0123-05032005-1", "0123-05032005-2", "0124-05032005-1", "0123-9"}},
        {IssueFinderKind::ByIssueCode, "0#00-", {"0200-05032005-1", "0300-05032005-1"}},
        {IssueFinderKind::ByIssueCode, "0123-#####", {"0123-05032005-1", "0123-05032005-2"}},
        {IssueFinderKind::ByTitle, "[!Κ]", {"Ο'ΤΙΤΛΟΣ", "ΠΟΛΥ ΜΑΚΡΥΣ ΤΙΤΛΟΣ ΕΝΤΥΠΟΥ"}},
        {IssueFinderKind::ByDescription, "ΤΕΥΧΟΣ #", {"0123-05032005-1", "0123-05032005-2"}},
        {IssueFinderKind::ByDescription, "[ΑΕ]", {"0124-05032005-1", "0200-05032005-1", "0300-05032005-1"}},
    };
    for (const IssueCase& c : issueCases) {
        press::ReceivedIssueFinder f(c.kind, *db, messages);
        f.activate();
        f.box(press::issueFinderBox::Search)->setText(QString::fromStdString(c.typed));
        std::vector<std::string> got;
        for (const auto& e : f.entries())
            got.push_back(c.kind == IssueFinderKind::ByTitle ? e.title : e.issueCode);
        EXPECT_EQ(got, c.found) << c.typed;
    }

    press::IssueCodeBuilder b(*db, messages);
    b.box(press::codeBuilderBox::Title)->setText("[!Κ]");
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].code, "0200");
    b.box(press::codeBuilderBox::Title)->setText("ΚΑΘΗΜΕΡΙΝΗ#");
    EXPECT_TRUE(b.entries().empty()) << "# is one digit, not any character";

    press::ReturnableItemFinder r(*db, messages);
    r.activate();
    const std::pair<int, const char*> boxes[] = {{press::returnableBox::IssueCode, "0[!1]##-"},
                                                 {press::returnableBox::Code, "97711#"}};
    const std::vector<int64_t> expected[] = {{quoted}, {daily1, daily2}};
    for (size_t i = 0; i < std::size(boxes); ++i) {
        for (int k = 0; k < press::returnableBox::Count; ++k)
            r.box(k)->clear();
        r.box(boxes[i].first)->setText(boxes[i].second);
        std::vector<int64_t> ids;
        for (const auto& e : r.entries())
            ids.push_back(e.aa);
        EXPECT_EQ(ids, expected[i]) << boxes[i].second;
    }
}

TEST_F(ReturnFindersTest, ReceivedIssueFindersListLiveIssuesNotYetReturned)
{
    struct Case {
        IssueFinderKind kind;
        const char* first;
        const char* second;
        std::vector<std::string> issueCodes; // or titles for ByTitle
    };
    const Case cases[] = {
        {IssueFinderKind::ByDescription, "*", "ΚΑΘΗΜΕΡΙΝΗ", {"0123-05032005-1", "0123-05032005-2", "0124-05032005-1"}},
        {IssueFinderKind::ByDescription, "ΤΕΥΧΟΣ 2", "", {"0123-05032005-2"}},
        {IssueFinderKind::ByDescription, "", "καθημερινη κ", {"0124-05032005-1"}},
        {IssueFinderKind::ByDescription, "", "Ο'", {"0200-05032005-1"}},
        {IssueFinderKind::ByIssueCode, "0123-", "", {"0123-05032005-1", "0123-05032005-2", "0123-9"}},
        {IssueFinderKind::ByIssueCode, "0123-05032005-1 ", "", {}},
        {IssueFinderKind::ByTitle, "ΚΑΘ", "", {"ΚΑΘΗΜΕΡΙΝΗ", "ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗΣ"}},
    };
    for (const Case& c : cases) {
        const auto q = press::IssueSearch(c.kind, c.first, c.second);
        std::vector<std::string> got;
        Statement st = db->prepare(q.sql);
        st.bindAll(q.params);
        while (st.step()) {
            const auto e = press::ReadIssue(c.kind, st);
            got.push_back(c.kind == IssueFinderKind::ByTitle ? e.title : e.issueCode);
        }
        EXPECT_EQ(got, c.issueCodes) << c.first << " / " << c.second;
    }
}

TEST_F(ReturnFindersTest, IssueListShowsTheTitleCutToFifteen)
{
    const auto q = press::IssueSearch(IssueFinderKind::ByDescription, "", "ΠΟΛΥ");
    Statement st = db->prepare(q.sql);
    st.bindAll(q.params);
    ASSERT_TRUE(st.step());
    const auto e = press::ReadIssue(IssueFinderKind::ByDescription, st);
    EXPECT_EQ(e.text, "ΠΟΛΥ ΜΑΚΡΥΣ ΤΙΤ " + std::string("0300-05032005-1") + " " + std::string(14, ' ') + "Α");
    EXPECT_EQ(e.title, "ΠΟΛΥ ΜΑΚΡΥΣ ΤΙΤΛΟΣ ΕΝΤΥΠΟΥ");
}

TEST_F(ReturnFindersTest, DescriptionFinderSearchesOnlyWhileFieldEventsRun)
{
    press::ReceivedIssueFinder f(IssueFinderKind::ByDescription, *db, messages);
    int emptied = 0;
    f.onActivate = [&] { ++emptied; };
    EventsLive = false;
    f.box(press::issueFinderBox::Title)->setText("ΚΑΘ");
    f.box(press::issueFinderBox::Search)->setText("*");
    EXPECT_TRUE(f.entries().empty());
    EventsLive = true;
    f.activate();
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(f.entries().size(), 3u);
    f.box(press::issueFinderBox::Search)->setText("ΕΝ");
    EXPECT_EQ(f.entries().size(), 1u);
    // Enter on an empty list chooses nothing.
    f.box(press::issueFinderBox::Search)->setText("ΖΖΖ");
    std::vector<std::string> chosen;
    f.onChosen = [&](const press::IssueEntry& e) { chosen.push_back(e.issueCode); };
    QTest::keyClick(f.list(), Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ReturnFindersTest, BuilderJoinsCodeDateAndFinalCharacter)
{
    press::IssueCodeBuilder b(*db, messages);
    std::vector<std::string> built;
    b.onBuilt = [&](const std::string& code) { built.push_back(code); };
    EXPECT_EQ(b.entries().size(), 3u) << "every publication at start";
    b.box(press::codeBuilderBox::Title)->setText("*");
    EXPECT_EQ(b.entries().size(), 3u);
    b.box(press::codeBuilderBox::Title)->setText("Ο'");
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries()[0].text, "0200  Ο'ΤΙΤΛΟΣ");
    struct Case {
        const char* code;
        const char* date;
        const char* final;
        const char* expected; // nullptr: nothing built
    };
    const Case cases[] = {
        {"0123", "05032005", "1", "0123-05032005-1"},
        {"0123", "05032005", "", "0123-05032005"},
        {"0123", "1122", "", "0123-1122"},
        {"0123", "", "1", nullptr},
        {"  ", "05032005", "1", nullptr},
    };
    for (const Case& c : cases) {
        built.clear();
        b.box(press::codeBuilderBox::Code)->setText(c.code);
        b.box(press::codeBuilderBox::Date)->setText(c.date);
        b.box(press::codeBuilderBox::Final)->setText(c.final);
        QTest::keyClick(b.box(press::codeBuilderBox::Final), Qt::Key_Return);
        if (c.expected)
            EXPECT_EQ(built, std::vector<std::string>{c.expected});
        else
            EXPECT_TRUE(built.empty()) << c.code << "/" << c.date;
    }
    // Typing a title again empties the code, date and final character.
    b.box(press::codeBuilderBox::Title)->setText("ΚΑΘ");
    EXPECT_EQ(b.box(press::codeBuilderBox::Code)->text(), "");
    EXPECT_EQ(b.box(press::codeBuilderBox::Date)->text(), "");
    EXPECT_EQ(b.box(press::codeBuilderBox::Final)->text(), "");
    // A deleted publication is still offered.
    db->execute("UPDATE Entypa SET einaiDiagrameno = 5 WHERE AA = 2");
    b.box(press::codeBuilderBox::Title)->setText("ΚΑΘΗΜ");
    EXPECT_EQ(b.entries().size(), 2u);
}

TEST_F(ReturnFindersTest, ReturnableFinderListsItemsInStockByTheirReturnedMark)
{
    press::ReturnableItemFinder f(*db, messages);
    std::vector<std::pair<std::string, int64_t>> chosen;
    f.onChosen = [&](const press::ReturnableEntry& e) { chosen.emplace_back(e.code, e.aa); };
    f.activate();
    std::vector<int64_t> ids;
    for (const auto& e : f.entries())
        ids.push_back(e.aa);
    EXPECT_EQ(ids, (std::vector<int64_t>{daily1, daily2, quoted})) << "no stock row, no stock or returned: left out";
    f.notReturned()->click();
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].aa, returned);
    f.notReturned()->click();
    f.box(press::returnableBox::IssueCode)->setText(" 0123-05032005-2 ");
    ASSERT_EQ(f.entries().size(), 1u);
    EXPECT_EQ(f.entries()[0].text,
              "   977110048412 ΚΑΘΗΜΕΡΙΝΗ" + std::string(15, ' ') + "0123-05032005-2        ΤΕΥΧΟΣ 2");
    f.clickRow(0);
    EXPECT_EQ(chosen, (std::vector<std::pair<std::string, int64_t>>{{"977110048412", daily2}}));
    EXPECT_EQ(f.entries()[0].stock, 5);
}

// A code scanned onto a returns finder's list means nothing there: the list jumps to its row, the
// Enter is dropped with the sound and chooses nothing. A person's Enter then chooses the row shown,
// and Down then Enter the row below it; a character typed before Down is forgotten.
TEST_F(ReturnFindersTest, AScanOnTheListIsDroppedWithTheSoundAndNeverChooses)
{
    press::ReturnableItemFinder f(*db, messages);
    std::vector<int64_t> chosen;
    f.onChosen = [&](const press::ReturnableEntry& e) { chosen.push_back(e.aa); };
    f.activate();
    ASSERT_EQ(f.entries().size(), 3u);
    const int beeps = BeepsSoFar();
    QTest::keyClicks(f.list(), "977110048412");
    QTest::keyClick(f.list(), Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(BeepsSoFar(), beeps + 1);
    QTest::keyClick(f.list(), Qt::Key_Return);
    QTest::keyClicks(f.list(), "5");
    QTest::keyClick(f.list(), Qt::Key_Down); // forgets the typed text
    QTest::keyClick(f.list(), Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<int64_t>{daily2, quoted}));
    EXPECT_EQ(BeepsSoFar(), beeps + 1);
}

// Keys on a shown returns finder's list, as the window system hands them over: what a person types
// moves the list to the row that begins so, the blanks before its code skipped; Enter within the
// pause after it chooses nothing and is heard at once, after the pause it chooses the row jumped
// to. A scan with its Enter, at any pace a scanner types, chooses nothing and is heard.
TEST_F(ReturnFindersTest, TypingOnTheListJumpsToItsRowWhichEnterAfterThePauseChooses)
{
    const struct Case {
        const char* name;
        QString typed;
        int paceMs, enterAfterMs;
        int64_t chosen; // 0: none
    } cases[] = {
        {"a code, Enter 1 s later", "9772", 150, 1000, quoted},
        {"a code, Enter 0,3 s later", "9772", 150, 300, 0},
        {"a scan at 5 ms a key", "977200048411", 5, 5, 0},
        {"a scan at 80 ms a key", "977200048411", 80, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press::ReturnableItemFinder f(*db, messages);
        std::vector<int64_t> chosen;
        f.onChosen = [&](const press::ReturnableEntry& e) { chosen.push_back(e.aa); };
        f.activate();
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        ASSERT_EQ(f.focusWidget(), f.list());
        ASSERT_EQ(f.selectedRow(), 0);
        const int beeps = BeepsSoFar();
        TypeThenEnter(&f, c.typed, c.paceMs, c.enterAfterMs);
        QTest::qWait(100);
        EXPECT_EQ(chosen, c.chosen ? std::vector<int64_t>{c.chosen} : std::vector<int64_t>{});
        EXPECT_EQ(BeepsSoFar(), beeps + (c.chosen ? 0 : 1));
        EXPECT_EQ(f.selectedRow(), 2) << "the list shows the row typed";
        f.hide();
    }
}

} // namespace
} // namespace kiostra::test
