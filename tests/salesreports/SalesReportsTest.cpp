// Reports 1 to 9 through the real report window, on a recording preview.
#include "common/SharedState.h"
#include "sales/DocumentSearch.h"
#include "sales/SalesSession.h"
#include "salesreports/SalesReportData.h"
#include "tests/salesreports/SalesReportsFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace kiostra::test {
namespace {

using Rows = std::vector<std::string>;
// Both constants begin with the " @" that rows() puts between a row's text and its shade.
constexpr const char* P = " @13822458"; // shaded
constexpr const char* N = " @0";        // plain

// Takes a std::string because two plain character pointers cannot be added with +.
std::string r(const std::string& text, const char* shade)
{
    return text + shade;
}

// An item list entry as the criteria window lists it.
std::string item(const std::string& code, const std::string& description)
{
    return salesreports::itemListEntry(salesreports::itemSearchShown(code, description, ""), code);
}

// Compares whole strings, so a text that merely contains `s` does not count.
bool has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The sections are all sales, customer returns, supplier returns and sales by card, so a card sale
// counts in the first and the last. The sales total is 15,00 + 9,70 = 24,70. The changed document
// (7.50) and the sale on the deleted type (10.00) are not in it.
TEST_F(SalesReportsTest, TakingsPerDayAndOperatorInFourSections)
{
    struct Case {
        std::vector<std::string> operators;
        Rows rows;
        std::vector<std::string> sentences;
    };
    // Day rows and subtotals take turns in shade and each section starts shaded again. The red
    // totals have no shade, so their text ends in "@". For ΜΑΡΙΑ alone the last two sections are
    // empty and give a sentence in place of a table.
    const Case cases[] = {
        {{},
         {r("1|01/12/2026|2,00|ΓΙΑΝΝΗΣ|", P), r("2|01/12/2026|13,00|ΜΑΡΙΑ|", N), r("||||15,00", P),
          r("3|02/12/2026|2,00|ΓΙΑΝΝΗΣ|", N), r("4|02/12/2026|7,70|ΜΑΡΙΑ|", P), r("||||9,70", N), "!|Σύνολο|||24,70 @",
          r("1|02/12/2026|1,50|ΜΑΡΙΑ|", P), r("||||1,50", N), "!|Σύνολο|||1,50 @", r("1|03/12/2026|4,00|ΓΙΑΝΝΗΣ|", P),
          r("||||4,00", N), "!|Σύνολο|||4,00 @", r("1|01/12/2026|2,00|ΓΙΑΝΝΗΣ|", P), r("||||2,00", N),
          "!|Σύνολο|||2,00 @"},
         {}},
        {{"ΜΑΡΙΑ"},
         {r("1|01/12/2026|13,00|ΜΑΡΙΑ|", P), r("||||13,00", N), r("2|02/12/2026|7,70|ΜΑΡΙΑ|", P), r("||||7,70", N),
          "!|Σύνολο|||20,70 @", r("1|02/12/2026|1,50|ΜΑΡΙΑ|", P), r("||||1,50", N), "!|Σύνολο|||1,50 @"},
         {"\rΔεν βρέθηκαν επιστροφές  προς προμηθευτές  για το παραπάνω χρονικό διάστημα\r",
          "\rΔεν βρέθηκαν πωλήσεις με κάρτες για παραπάνω χρονικό διάστημα\r"}},
    };
    for (const Case& c : cases) {
        criteria_.operators = c.operators;
        run("1");
        EXPECT_EQ(rows(), c.rows);
        for (const auto& s : c.sentences)
            EXPECT_TRUE(has(texts(), s)) << s;
        EXPECT_EQ(texts().front(), "\rΠροβολή ταμείου από 01/12/2026 έως 03/12/2026\r");
        EXPECT_TRUE(tg_->ended());
    }
}

// A till sells by card while the takings are built: the card section never shows a sale
// that the all-sales section above it missed, and the till does not wait for the report.
TEST_F(SalesReportsTest, TakingsSectionsAgreeWhileATillSells)
{
    // Records the title first and then runs `sell`, so the sale lands in the middle of the build.
    // The exchange empties `sell` before calling it, so it runs once even if the title text comes
    // again.
    struct SellsAfterTheFirstSection : RecordingPreview {
        std::function<void()> sell;
        void WriteText(std::string_view text) override
        {
            RecordingPreview::WriteText(text);
            if (sell && text.find("Προβολή ταμείου από") != std::string_view::npos)
                std::exchange(sell, nullptr)();
        }
    };
    run("1");
    const Rows undisturbed = rows();

    db_->execute("PRAGMA busy_timeout = 0"); // the till: made to wait, it would fail at once
    auto control = std::make_unique<SellsAfterTheFirstSection>();
    bool sold = false;
    control->sell = [&] {
        // The flag is set inside the macro, so it stays false when the sale throws. The fixture's
        // sold() is written with its class name because the local flag hides it.
        EXPECT_NO_THROW({
            sell(saleType_, {2026, 12, 1}, {SalesReportsTest::sold("A1", 1, 50.00)}, "ΓΙΑΝΝΗΣ", 2); // by card
            sold = true;
        });
    };
    run("1", QDate(2026, 12, 1), QDate(2026, 12, 3), std::move(control));
    // Without this check, equal rows could simply mean that no sale took place.
    ASSERT_TRUE(sold);
    EXPECT_EQ(rows(), undisturbed);

    run("1"); // the next build sees the sale in both sections
    const Rows after = rows();
    // 2.00 + 50.00 by the same operator on 01/12 gives 52,00, once among all sales and once by
    // card. The total of all sales rises from 24,70 to 74,70.
    EXPECT_EQ(std::count(after.begin(), after.end(), r("1|01/12/2026|52,00|ΓΙΑΝΝΗΣ|", P)), 2);
    EXPECT_TRUE(has(after, "!|Σύνολο|||74,70 @")); // all sales
    EXPECT_TRUE(has(after, "!|Σύνολο|||52,00 @")); // by card
}

TEST_F(SalesReportsTest, TakingsOperatorFilterMatchesTheStoredFirst25Characters)
{
    const std::string longName = "ΑΝΑΣΤΑΣΙΑ ΠΑΠΑΔΟΠΟΥΛΟΥ-Ο'ΝΙΛ"; // 28 characters, a quote
    sell(saleType_, {2026, 12, 3}, {sold("A1", 1, 5.00)}, longName.c_str());
    // The filter is given the whole name while the row shows it cut after the quote, its 25th
    // character. The cut is in characters, not bytes: Greek letters take two bytes each in UTF-8.
    criteria_.operators = {longName};
    run("1");
    ASSERT_GE(rows().size(), 3u);
    EXPECT_EQ(rows()[0], r("1|03/12/2026|5,00|ΑΝΑΣΤΑΣΙΑ ΠΑΠΑΔΟΠΟΥΛΟΥ-Ο'|", P));
    // Row 1, between the two that are checked, is the day's subtotal.
    EXPECT_EQ(rows()[2], "!|Σύνολο|||5,00 @");
}

// A card sale changed later on a till: the change shows no payment dialog, so the replacement
// is paid as the sale it replaces and stays in the card section.
TEST_F(SalesReportsTest, ACardSaleChangedStaysInTheCardSection)
{
    // One ball at 10.00, paid by card, which is payment 2.
    const int64_t card = sell(saleType_, {2026, 12, 3}, {sold("C3")}, "ΓΙΑΝΝΗΣ", 2);
    // The till works under another operator, so the replacement can be told from the original by
    // its name in the report.
    shop_->context().userName = "ΜΑΡΙΑ";
    sales::SalesSession till(*db_, shop_->context(), messages_);
    till.loadLists();
    till.reset();
    bool chosen = false;
    // Queued before the search window opens, because OpenDocumentSearch() returns only when the
    // search is over. The timer fires in the window's own event loop and plays the user there.
    QTimer::singleShot(0, [&] {
        sales::DocumentSearchWindow* w = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The window is made inside the call under test, so it is looked up among the
                // visible top-level widgets, for up to two seconds.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* s = qobject_cast<sales::DocumentSearchWindow*>(top); s && s->isVisible())
                        w = s;
                return w != nullptr;
            },
            2000);
        if (!w)
            return;
        // Both ends of the search are set to the day of the card sale. Another document carries
        // that date too, so the loop below picks the result by its AA.
        for (const char* name : {"Text1_0", "Text1_1"})
            w->findChild<QLineEdit*>(name)->setText("03/12/2026");
        w->findChild<QPushButton*>("Command1_2")->click();
        auto* list = w->findChild<QListWidget*>("DBList1");
        for (size_t i = 0; i < w->results().size(); ++i)
            if (w->results()[i].aa == card) {
                // List rows stand in the order of results(), so index i serves both. A real click
                // on the row is sent, as a user would choose it.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(int(i))).center());
                chosen = true;
            }
        // Ends the search with the chosen document on the till, which the edit below relies on.
        QTest::keyClick(w, Qt::Key_F10);
    });
    sales::OpenDocumentSearch(*db_, till, messages_);
    ASSERT_TRUE(chosen);
    // Two balls where there was one, so the replacement is worth 20.00.
    till.cellEdited(1, sales::col::Quantity, "2");
    // The answer has to be queued before issue() is called, as no user is there to give it.
    messages_.answers = {MsgResult::Yes};
    ASSERT_EQ(till.issue(), Outcome::Done);
    // The original must be marked deleted by the change, or the card section would hold its 10.00
    // beside the new 20.00.
    ASSERT_NE(db_->scalar("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {card})->toInt64(), 0);

    run("1");
    const Rows all = rows();
    // The card section is the last table: its rows follow the third section's total.
    const auto cardRows = std::find(all.begin(), all.end(), "!|Σύνολο|||4,00 @") + 1;
    ASSERT_LE(cardRows, all.end());
    // The earlier card sale of 2,00 stays and the changed one shows once, at its new value and
    // under the new operator: 22,00 in all.
    EXPECT_EQ(Rows(cardRows, all.end()),
              (Rows{r("1|01/12/2026|2,00|ΓΙΑΝΝΗΣ|", P), r("||||2,00", N), r("2|03/12/2026|20,00|ΜΑΡΙΑ|", P),
                    r("||||20,00", N), "!|Σύνολο|||22,00 @"}));
}

// January 2025 lies before every document and purchase of the store. The whole list of texts is
// compared in order, so spacing and carriage returns count.
TEST_F(SalesReportsTest, EmptyPeriodGivesEverySentence)
{
    struct Case {
        const char* number;
        std::vector<std::string> texts;
    };
    // Report 1 writes its four sentences with no title when nothing is found, while reports 2, 3,
    // 4 and 7 title each section first. Report 5 has its title in the page header, so only an
    // empty text comes before its sentence.
    const Case cases[] = {
        {"1",
         {"\rΔεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα\r",
          "\rΔεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα\r",
          "\rΔεν βρέθηκαν επιστροφές  προς προμηθευτές  για το παραπάνω χρονικό διάστημα\r",
          "\rΔεν βρέθηκαν πωλήσεις με κάρτες για παραπάνω χρονικό διάστημα\r"}},
        {"2",
         {"Πωλήσεις ανά κατηγορία  συνοπτικά  από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα\r",
          "\rΕπιστροφές ανά κατηγορία  συνοπτικά \r από 01/01/2025 έως 31/01/2025\r",
          "\rΔεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα\r",
          "\rΕπιστροφές σε προμηθευτές ανά κατηγορία  \rσυνοπτικά από 01/01/2025 έως 31/01/2025\r",
          "\rΔεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα\r"}},
        {"3",
         {"Πωλήσεις από 01/01/2025 έως 31/01/2025\r", "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα\r",
          "Επιστροφές από 01/01/2025 έως 31/01/2025\r", "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα\r",
          "Επιστροφές προς προμηθευτές από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα\r"}},
        {"4",
         {"Πωλήσεις περιόδου αναλυτικά ανα ημέρα από 01/01/2025 έως 31/01/2025\r", "(Επιστροφές δεν περιλμβάνονται)\r",
          "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα\r",
          "Επιστροφές αναλυτικά ανα ημέρα από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα\r",
          "Επιστροφές προς προμηθευτές αναλυτικά ανα ημέρα από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα\r"}},
        {"5", {"", " Δεν βρέθηκαν αγορές για το παραπάνω διάστημα"}},
        {"7",
         {"Πωλήσεις ανά κατηγορία ειδών  συνοπτικά  από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν πωλήσεις για το παραπάνω διάστημα\r",
          "Επιστροφές ανά κατηγορία  ειδών  συνοπτικά  από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν επιστροφές για το παραπάνω διάστημα\r",
          "Επιστροφές σε προμηθευτές ανά κατηγορία  ειδών \r συνοπτικά  από 01/01/2025 έως 31/01/2025\r",
          "Δεν βρέθηκαν επιστροφές  σε προμηθευτές για το παραπάνω διάστημα\r"}},
    };
    for (const Case& c : cases) {
        run(c.number, QDate(2025, 1, 1), QDate(2025, 1, 31));
        EXPECT_EQ(texts(), c.texts) << c.number;
        EXPECT_TRUE(rows().empty()) << c.number;
        EXPECT_TRUE(tg_->ended()) << c.number;
    }
}

// ΧΑΡΤΙΚΑ has 5 pieces: A1 2 + 1 and B2 1 + 1. The five pieces of the changed sale, the three on
// the deleted line and the X9 whose item row is gone are all left out. The ball sold on the
// deleted type counts, which makes 2 for ΠΑΙΧΝΙΔΙΑ.
TEST_F(SalesReportsTest, CategorySummaryCountsPiecesOfLiveLinesWithAnItemRow)
{
    struct Case {
        std::vector<std::string> categories;
        Rows rows;
    };
    // The second case shows that blanks after a chosen category do not stop it from matching. No
    // toy was returned, so the other two sections add no row.
    const Case cases[] = {
        {{},
         {r("1|ΠΑΙΧΝΙΔΙΑ|2", P), r("2|ΤΥΠΟΣ|1", N), r("3|ΧΑΡΤΙΚΑ|5", P), "!|Σύνολο|8 @",
          // the shade goes on from the previous section
          r("1|ΧΑΡΤΙΚΑ|1", N), "!|Σύνολο|1 @", r("1|ΧΑΡΤΙΚΑ|2", P), "!|Σύνολο|2 @"}},
        {{"ΠΑΙΧΝΙΔΙΑ  "}, {r("1|ΠΑΙΧΝΙΔΙΑ|2", P), "!|Σύνολο|2 @"}},
    };
    for (const Case& c : cases) {
        criteria_.categories = c.categories;
        run("2");
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(SalesReportsTest, ItemSalesAskWhatToCoverAndJoinRunsAtOneUnitPrice)
{
    struct Case {
        int content;
        std::vector<std::string> items;
        Rows rows;
    };
    // Answer 0 lists the items without the newspaper, 1 the newspaper alone and 2 the items chosen
    // in the criteria. Rows run by description, and numbering starts again in each section.
    const Case cases[] = {
        {0,
         {},
         {r("1|A1|ΜΟΛΥΒΙ|3|1,50|4,50", P), r("2|C3|ΜΠΑΛΑ|2|10,00|20,00", N), r("3|B2|ΤΕΤΡΑΔΙΟ|2|2,00|4,00", P),
          "!||Σύνολο|7||28,50 @", r("1|A1|ΜΟΛΥΒΙ|1|1,50|1,50", N), "!||Σύνολο|1||1,50 @",
          r("1|B2|ΤΕΤΡΑΔΙΟ|2|2,00|4,00", P), "!||Σύνολο|2||4,00 @"}},
        {1, {}, {r("1|P1|ΕΦΗΜΕΡΙΔΑ|1|1,20|1,20", P), "!||Σύνολο|1||1,20 @"}},
        {2,
         {item("B2", "ΤΕΤΡΑΔΙΟ")},
         {r("1|B2|ΤΕΤΡΑΔΙΟ|2|2,00|4,00", P), "!||Σύνολο|2||4,00 @", r("1|B2|ΤΕΤΡΑΔΙΟ|2|2,00|4,00", N),
          "!||Σύνολο|2||4,00 @"}},
    };
    for (const Case& c : cases) {
        // Starting from fresh prompts also sets `asked` back to 0, so the check below sees the
        // questions of this run alone: one for the whole report, not one per section.
        prompts_ = {};
        prompts_.content = c.content;
        criteria_.items = c.items;
        run("3");
        EXPECT_EQ(prompts_.asked, 1);
        EXPECT_EQ(rows(), c.rows) << c.content;
    }
}

TEST_F(SalesReportsTest, ItemSalesSplitRunsWhenTheRoundedUnitPriceChanges)
{
    // One item sold as 1 for 1.00, 1 for 1.50, 2 for 2.00 and 3 for 3.00 on 05/12.
    shop_->changeStock("C3", 10);
    // The unit prices come out as 1.00, 1.50, 1.00 and 1.00. Only neighbouring lines are joined,
    // so the last two make one row of 5 pieces and the first stays apart although its price is the
    // same.
    const int64_t sale =
        sell(saleType_, {2026, 12, 5},
             {sold("C3", 1, 1.00), sold("C3", 1, 1.50), sold("C3", 2, 2.00), sold("C3", 3, 3.00)}, "ΜΑΡΙΑ");
    // No pieces, which no till stores: its value is its unit price.
    line(34, sale, 3, "C3", "ΜΠΑΛΑ", 0, 3.00);
    run("3", QDate(2026, 12, 5), QDate(2026, 12, 5));
    // The line without pieces is printed as 0 x 3,00 = 0,00 and adds nothing: the total is 1.00 +
    // 1.50 + 5.00 = 7,50 for 7 pieces.
    EXPECT_EQ(rows(),
              (Rows{r("1|C3|ΜΠΑΛΑ|1|1,00|1,00", P), r("2|C3|ΜΠΑΛΑ|1|1,50|1,50", N), r("3|C3|ΜΠΑΛΑ|5|1,00|5,00", P),
                    r("4|C3|ΜΠΑΛΑ|0|3,00|0,00", N), "!||Σύνολο|7||7,50 @"}));
}

// The rows without their shade.
Rows unshaded(const Rows& rows)
{
    // Cuts at the last " @", so one inside the text itself would stay.
    Rows out;
    for (const std::string& row : rows)
        out.push_back(row.substr(0, row.rfind(" @")));
    return out;
}

// Lines 100 to 100 + n - 1 of one sale (of `type`) on 05/12 of item C3, the k-th of k pieces
// (or of one piece when `onePiece`) for 10.00 each: written at once, as no till issues so many.
void manyLines(Database& db, int64_t type, int n, bool onePiece)
{
    // The document number is fixed at 30, so this can run once per store. The tests add further
    // lines to that document themselves.
    db.execute("INSERT INTO Timologio (AA, AA_eisoys_parastatikoy, Hmeromhnia) VALUES (30, ?, '2026-12-05 00:00:00')",
               {type});
    // The recursive query counts k from 1 to n. Either way a piece costs 10.00, so only the
    // quantities differ between the two kinds of line.
    db.execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?)"
               " INSERT INTO Eidh_timologioy (AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh, Posothta, ajiaSeEyro)"
               " SELECT 99 + k, 30, 3, 'C3', 'ΜΠΑΛΑ', CASE WHEN ? THEN 1 ELSE k END,"
               " CASE WHEN ? THEN 10.0 ELSE k * 10.0 END FROM n",
               {n, onePiece, onePiece});
}

// 700 lines come out as one row of 700 x 10,00 = 7.000,00. The same item at 15.00 has to start a
// row of its own, and 7000 + 15 + 1.50 gives the total of 7.016,50.
TEST_F(SalesReportsTest, RunsLongerThanAPartOfTheLinesStayWhole)
{
    // The lines reach the builders a few hundred at a time; an item row that spans two parts
    // is still one row.
    manyLines(*db_, saleType_, 700, true);
    line(900, 30, 3, "C3", "ΜΠΑΛΑ", 1, 15.00);
    line(901, 30, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);
    run("3", QDate(2026, 12, 5), QDate(2026, 12, 5));
    EXPECT_EQ(unshaded(rows()),
              (Rows{"1|A1|ΜΟΛΥΒΙ|1|1,50|1,50", "2|C3|ΜΠΑΛΑ|700|10,00|7.000,00", "3|C3|ΜΠΑΛΑ|1|15,00|15,00",
                    "!||Σύνολο|702||7.016,50"}));
}

// The pieces add up to 600 x 601 / 2 = 180.300, at 10.00 each 1.803.000,00. A subtotal started
// afresh with a new part would come out smaller. The expected grand total has its pieces without a
// thousands separator, unlike the rows above it.
TEST_F(SalesReportsTest, CategoryBreakdownCarriesItsTotalsAcrossPartsOfTheLines)
{
    // 600 groups of one item (k pieces for k times 10.00) fill more than a part.
    manyLines(*db_, saleType_, 600, false);
    line(901, 30, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);
    run("6", QDate(2026, 12, 5), QDate(2026, 12, 5));
    EXPECT_EQ(unshaded(rows()),
              (Rows{"1|ΠΑΙΧΝΙΔΙΑ|ΜΠΑΛΑ|C3|180.300|10,00|1.803.000,00", "!|Μερικό σύνολο|||180.300||1.803.000,00",
                    "2|ΧΑΡΤΙΚΑ|ΜΟΛΥΒΙ|A1|1|1,50|1,50", "!||||1||1,50", "!| Γενικό σύνολο|||180301||1.803.001,50"}));
}

// On 02/12 this report has 14,70 where report 1 has 9,70: the ball sold on the deleted type adds
// 10.00, and the X9 without an item row takes off 5.00.
TEST_F(SalesReportsTest, DailyDetailShowsEachDayOnceWithSubtotals)
{
    run("4");
    // The date stands only on a day's first row, and the numbering runs on over the days but
    // starts again with each section. Item rows and the blank rows between days take turns in
    // shade; the red totals do not use up a turn.
    EXPECT_EQ(rows(),
              (Rows{r("1|01/12/2026|A1|ΜΟΛΥΒΙ|2|1,50|3,00", P), r("2||C3|ΜΠΑΛΑ|1|10,00|10,00", N),
                    r("3||B2|ΤΕΤΡΑΔΙΟ|1|2,00|2,00", P), "!|||Σύνολο|4||15,00 @", r("|||||", N),
                    r("4|02/12/2026|P1|ΕΦΗΜΕΡΙΔΑ|1|1,20|1,20", P), r("5||A1|ΜΟΛΥΒΙ|1|1,50|1,50", N),
                    r("6||C3|ΜΠΑΛΑ|1|10,00|10,00", P), r("7||B2|ΤΕΤΡΑΔΙΟ|1|2,00|2,00", N), "!|||Σύνολο|4||14,70 @",
                    r("|||||", P), "!||Συνολικά||8||29,70 @12513500",
                    // the shade runs on into the next section
                    r("1|02/12/2026|A1|ΜΟΛΥΒΙ|1|1,50|1,50", N), "!|||Σύνολο|1||1,50 @", r("|||||", P),
                    "!||Συνολικά||1||1,50 @12513500", r("1|03/12/2026|B2|ΤΕΤΡΑΔΙΟ|2|2,00|4,00", N),
                    "!|||Σύνολο|2||4,00 @", r("|||||", P), "!||Συνολικά||2||4,00 @12513500"}));
    criteria_.items = {item("A1", "ΜΟΛΥΒΙ")};
    run("4");
    EXPECT_EQ(rows()[0], r("1|01/12/2026|A1|ΜΟΛΥΒΙ|2|1,50|3,00", P));
    EXPECT_EQ(rows()[1], "!|||Σύνολο|2||3,00 @");
}

// One item on one day on two receipts: the unit prices are compared as the report keeps them
// (single precision), so 1,05 for 3 and 0,35 for 1 are one price, and 1,00 for 3 and 0,33
// for 1 are two.
TEST_F(SalesReportsTest, DailyDetailJoinsReceiptsOfOneItemAtOneUnitPrice)
{
    struct Sale {
        int pieces;
        double value;
    };
    struct Case {
        Sale first, second;
        Rows rows;
    };
    // 0.70 / 7 can differ from 0.10 in the last digit of a double, which single precision rounds
    // away. The fifth case prints 0,33 on both of its rows and still keeps them apart, as 0.3333
    // is not 0.33.
    const Case cases[] = {
        {{3, 1.05}, {1, 0.35}, {"1|05/12/2026|C3|ΜΠΑΛΑ|4|0,35|1,40"}},
        {{7, 0.70}, {1, 0.10}, {"1|05/12/2026|C3|ΜΠΑΛΑ|8|0,10|0,80"}},
        {{3, 0.30}, {6, 0.60}, {"1|05/12/2026|C3|ΜΠΑΛΑ|9|0,10|0,90"}},
        {{6, 1.38}, {2, 0.46}, {"1|05/12/2026|C3|ΜΠΑΛΑ|8|0,23|1,84"}},
        {{3, 1.00}, {1, 0.33}, {"1|05/12/2026|C3|ΜΠΑΛΑ|3|0,33|1,00", "2||C3|ΜΠΑΛΑ|1|0,33|0,33"}},
        {{2, 2.00}, {1, 1.50}, {"1|05/12/2026|C3|ΜΠΑΛΑ|2|1,00|2,00", "2||C3|ΜΠΑΛΑ|1|1,50|1,50"}},
    };
    for (const Case& c : cases) {
        // Each case sells from the same stock, and 10 covers the largest of them, 3 + 6 pieces.
        shop_->changeStock("C3", 10);
        const int64_t first =
            sell(saleType_, {2026, 12, 5}, {SalesReportsTest::sold("C3", c.first.pieces, c.first.value)}, "ΜΑΡΙΑ");
        const int64_t second =
            sell(saleType_, {2026, 12, 5}, {SalesReportsTest::sold("C3", c.second.pieces, c.second.value)}, "ΜΑΡΙΑ");
        run("4", QDate(2026, 12, 5), QDate(2026, 12, 5));
        // Totals begin with "!" and the blank rows between days with "|", so what is left are the
        // item rows, here without their shade.
        Rows items;
        for (const std::string& row : rows())
            if (row[0] != '!' && row[0] != '|')
                items.push_back(row.substr(0, row.find(" @")));
        EXPECT_EQ(items, c.rows) << c.first.pieces << " for " << c.first.value << ", " << c.second.pieces << " for "
                                 << c.second.value;
        // The next case's receipts alone on the day.
        db_->execute("DELETE FROM Eidh_timologioy WHERE AA_timologioy IN (?, ?)", {first, second});
        db_->execute("DELETE FROM Timologio WHERE AA IN (?, ?)", {first, second});
    }
}

// 1026 typed for 2026: a thousand years of calendar around a few days of lines. The reports
// read day by day cost what the lines cost, and print what the true period prints.
TEST_F(SalesReportsTest, AMistypedThousandYearPeriodBuildsAsFastAsItsLines)
{
    // Only the rows are compared with those of the short period, since the titles name the period
    // and differ.
    for (const char* number : {"4", "8"}) {
        run(number, QDate(2026, 12, 1), QDate(2026, 12, 31));
        const Rows expected = rows();
        // Guards the comparison below, which two empty reports would pass as well.
        ASSERT_GT(expected.size(), 5u) << number;
        QElapsedTimer took;
        took.start();
        run(number, QDate(1026, 1, 1), QDate(2026, 12, 31));
        EXPECT_LT(took.elapsed(), 3000) << "report " << number;
        EXPECT_EQ(rows(), expected) << "report " << number;
        EXPECT_TRUE(tg_->ended()) << "report " << number;
        // The long period must not bring up a message either.
        EXPECT_TRUE(messages_.shown.empty()) << "report " << number;
    }
}

TEST_F(SalesReportsTest, PurchasesPerCategoryWithVatBlocksThatKeepLargeAmountsWhole)
{
    // 5 pieces cost 1.250.000,00 and sell for 1.500.000,00, wider than the room the VAT lines
    // leave for small amounts.
    purchase(40, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-02", 5, 250000.00, 300000.00, 6);
    run("5");
    // A row gives the value at the selling price before the cost, while a VAT line gives the cost
    // first. Numbering starts again in each category and the shade runs on.
    EXPECT_EQ(rows(),
              (Rows{r("1|C3|ΜΠΑΛΑ|3|30,00|18,00|4,5", P), r("2|C3|ΜΠΑΛΑ|5|1.500.000,00|1.250.000,00|4,5", N),
                    r("1|A1|ΜΟΛΥΒΙ|10|15,00|8,00|18", P), r("2|B2|ΤΕΤΡΑΔΙΟ|5|10,00|5,00|18", N)}));
    const auto t = texts();
    EXPECT_EQ(tg_->PageHeaderText(), "|Αγορές ανα κατηγορία από 01/12/2026 έως 03/12/2026");
    EXPECT_TRUE(has(t, "ΠΑΙΧΝΙΔΙΑ"));
    // 18.00 + 1,250,000.00 at cost and 30.00 + 1,500,000.00 at selling price. Wide amounts push
    // the line out and are not cut, while small ones are padded to a fixed width as in the next
    // two lines.
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ 4,5%= 1.250.018,00 / 1.500.030,00"));
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ   4%=       0,00 /       0,00"));
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ  18%=      13,00 /      25,00"));
}

// Report 5's VAT lines of the toys, and of the stationery with the glue bought at 4 % beside
// the 18 % rows.
const Rows kToysVatLines = {"Αξια σε ΦΠΑ   4%=       0,00 /       0,00", "Αξια σε ΦΠΑ   8%=       0,00 /       0,00",
                            "Αξια σε ΦΠΑ  18%=       0,00 /       0,00", "Αξια σε ΦΠΑ  36%=       0,00 /       0,00",
                            "Αξια σε ΦΠΑ   0%=       0,00 /       0,00", "Αξια σε ΦΠΑ 4,5%=      18,00 /      30,00",
                            "Αξια σε ΦΠΑ   9%=       0,00 /       0,00", "Αξια σε ΦΠΑ  19%=       0,00 /       0,00"};
// The 4 % line is the glue, 4 pieces at 0.50 and 1.00. The 18 % line is 10 pencils and 5
// notebooks: 8.00 + 5.00 at cost and 15.00 + 10.00 at selling price.
const Rows kStationeryVatLines = {
    "Αξια σε ΦΠΑ   4%=       2,00 /       4,00", "Αξια σε ΦΠΑ   8%=       0,00 /       0,00",
    "Αξια σε ΦΠΑ  18%=      13,00 /      25,00", "Αξια σε ΦΠΑ  36%=       0,00 /       0,00",
    "Αξια σε ΦΠΑ   0%=       0,00 /       0,00", "Αξια σε ΦΠΑ 4,5%=       0,00 /       0,00",
    "Αξια σε ΦΠΑ   9%=       0,00 /       0,00", "Αξια σε ΦΠΑ  19%=       0,00 /       0,00"};

// A category's VAT block: each rate on a line of its own, its label followed by its two
// amounts, and an empty line between the block and the next category's name.
TEST_F(SalesReportsTest, PurchasesVatBlockPutsEachRateOnALineOfItsOwn)
{
    purchase(41, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", "2026-12-02", 4, 0.50, 1.00, 1); // 4 % beside the 18 % rows
    const Rows& toys = kToysVatLines;
    const Rows& stationery = kStationeryVatLines;

    // Written: the one category chosen, from its block to the end of the document.
    criteria_.categories = {"ΧΑΡΤΙΚΑ"};
    run("5");
    // The text is taken from the first rate to the end of the document, where one empty line
    // follows the last rate.
    Rows written = stationery;
    written.emplace_back();
    EXPECT_EQ(tg_->linesFrom("Αξια σε ΦΠΑ"), written);

    // On the page, both categories: the names and the rates each on a line of their own.
    criteria_.categories.clear();
    expectVatBlocksOnPage("5", toys, stationery);
}

// A category's name and its VAT lines that do not fit in what is left of a page start on the
// next one, amounts unchanged.
TEST_F(SalesReportsTest, PurchasesCategoryNameAndVatBlockNeverStraddleAPage)
{
    // The shared stationery lines include this purchase, so it has to be in the store before they
    // are compared.
    purchase(41, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", "2026-12-02", 4, 0.50, 1.00, 1);
    expectCategoryBlocksNeverStraddleAPage("5", kToysVatLines, kStationeryVatLines);
}

// Categories and items count together: 19 categories and one item pass, 20 and one do not. The one
// category repeated counts each time.
TEST_F(SalesReportsTest, SelectionLimitOfTwentyRefusesBeforeAnyPage)
{
    for (const char* number : {"6", "7", "8"}) {
        for (int chosen : {20, 21}) {
            // Messages pile up over the runs of one test, so the count below needs a clean start.
            messages_.shown.clear();
            criteria_.categories.assign(size_t(chosen - 1), "ΧΑΡΤΙΚΑ");
            criteria_.items = {item("A1", "ΜΟΛΥΒΙ")};
            run(number);
            // A refused report must not have begun a document on the control at all, so no
            // half-built page is shown.
            EXPECT_EQ(tg_->started(), chosen == 20) << number;
            EXPECT_EQ(messages_.shown.size(), chosen == 20 ? 0u : 1u) << number;
            if (chosen == 21) {
                EXPECT_EQ(messages_.last().text, "Εχετε επιλέξει πολλά είδη (μέγιστο 20) ");
                EXPECT_EQ(messages_.last().title, "Προσοχή");
                EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
            }
        }
    }
}

// A category's name stands on its first row only. The subtotal of a section's last category has no
// label, while the ones before it read "Μερικό σύνολο".
TEST_F(SalesReportsTest, CategoryBreakdownWithSubtotalsAndGrandTotals)
{
    run("6");
    EXPECT_EQ(tg_->PageOrientation(), 1);
    // Item rows and subtotals take turns in shade, across the sections too. A grand total shows
    // the shade that is next without using it up, so the row after it has the same one.
    EXPECT_EQ(
        rows(),
        (Rows{r("1|ΠΑΙΧΝΙΔΙΑ|ΜΠΑΛΑ|C3|2|10,00|20,00", P), "!|Μερικό σύνολο|||2||20,00 @0",
              r("2|ΤΥΠΟΣ|ΕΦΗΜΕΡΙΔΑ|P1|1|1,20|1,20", P), "!|Μερικό σύνολο|||1||1,20 @0",
              r("3|ΧΑΡΤΙΚΑ|ΜΟΛΥΒΙ|A1|3|1,50|4,50", P), r("4||ΤΕΤΡΑΔΙΟ|B2|2|2,00|4,00", N), "!||||5||8,50 @13822458",
              "!| Γενικό σύνολο|||8||29,70 @0", r("1|ΧΑΡΤΙΚΑ|ΜΟΛΥΒΙ|A1|1|1,50|1,50", N), "!||||1||1,50 @13822458",
              "!| Γενικό σύνολο|||1||1,50 @0", r("1|ΧΑΡΤΙΚΑ|ΤΕΤΡΑΔΙΟ|B2|2|2,00|4,00", N), "!||||2||4,00 @13822458",
              "!| Γενικό σύνολο|||2||4,00 @0"}));
}

TEST_F(SalesReportsTest, CategoryTotalsPerSectionNarrowedByCategoriesAndItems)
{
    struct Case {
        std::vector<std::string> categories, items;
        Rows rows;
    };
    // In the second case the two filters narrow each other: C3 is chosen but is no stationery, so
    // only A1 is left. The supplier returned B2 alone, so that section has no row.
    const Case cases[] = {
        {{},
         {},
         {r("1|ΠΑΙΧΝΙΔΙΑ|2|20,00", P), r("2|ΤΥΠΟΣ|1|1,20", N), r("3|ΧΑΡΤΙΚΑ|5|8,50", P), "!| Γενικό σύνολο|8|29,70 @0",
          r("1|ΧΑΡΤΙΚΑ|1|1,50", N), "!| Γενικό σύνολο|1|1,50 @13822458", r("1|ΧΑΡΤΙΚΑ|2|4,00", P),
          "!| Γενικό σύνολο|2|4,00 @0"}},
        {{"ΧΑΡΤΙΚΑ"},
         {item("A1", "ΜΟΛΥΒΙ"), item("C3", "ΜΠΑΛΑ")},
         {r("1|ΧΑΡΤΙΚΑ|3|4,50", P), "!| Γενικό σύνολο|3|4,50 @0", r("1|ΧΑΡΤΙΚΑ|1|1,50", N),
          "!| Γενικό σύνολο|1|1,50 @13822458"}},
    };
    for (const Case& c : cases) {
        criteria_.categories = c.categories;
        criteria_.items = c.items;
        run("7");
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(SalesReportsTest, CategoryTotalsSkipAMiddleCategoryOfNoPieces)
{
    // Together with the newspaper sold in the fixture this makes 1 + 1 - 3 = -1 piece, worth
    // -1.20.
    sell(saleType_, {2026, 12, 1}, {sold("P1"), sold("P1", -3)}, "ΜΑΡΙΑ"); // the press category nets below 0 pieces
    run("7");
    const Rows got = rows();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], r("1|ΠΑΙΧΝΙΔΙΑ|2|20,00", P));
    // The category after the skipped one takes number 2 and the next shade, so nothing shows the
    // gap.
    EXPECT_EQ(got[1], r("2|ΧΑΡΤΙΚΑ|5|8,50", N));
    // The skipped category still counts in the total: 2 + 5 - 1 = 6 pieces and 20.00 + 8.50 - 1.20
    // = 27,30.
    EXPECT_EQ(got[2], "!| Γενικό σύνολο|6|27,30 @13822458");
}

TEST_F(SalesReportsTest, CategoryDateListsDayByDayShowingChangesOnly)
{
    run("8");
    // The date is printed when it changes and the category when it or the date does, so ΠΑΙΧΝΙΔΙΑ
    // is named again on 02/12. Numbering runs on over the days, and each section starts again at 1
    // with a shaded row.
    EXPECT_EQ(rows(),
              (Rows{r("1|ΠΑΙΧΝΙΔΙΑ|01/12/2026|ΜΠΑΛΑ|C3|1|10,00|10,00", P), r("2|ΧΑΡΤΙΚΑ||ΜΟΛΥΒΙ|A1|2|1,50|3,00", N),
                    r("3|||ΤΕΤΡΑΔΙΟ|B2|1|2,00|2,00", P), r("4|ΠΑΙΧΝΙΔΙΑ|02/12/2026|ΜΠΑΛΑ|C3|1|10,00|10,00", N),
                    r("5|ΤΥΠΟΣ||ΕΦΗΜΕΡΙΔΑ|P1|1|1,20|1,20", P), r("6|ΧΑΡΤΙΚΑ||ΜΟΛΥΒΙ|A1|1|1,50|1,50", N),
                    r("7|||ΤΕΤΡΑΔΙΟ|B2|1|2,00|2,00", P), "!|||||||29,70 @0",
                    r("1|ΧΑΡΤΙΚΑ|02/12/2026|ΜΟΛΥΒΙ|A1|1|1,50|1,50", P), "!|||||||1,50 @0",
                    r("1|ΧΑΡΤΙΚΑ|03/12/2026|ΤΕΤΡΑΔΙΟ|B2|2|2,00|4,00", P), "!|||||||4,00 @0"}));
    // 10.00 for 3 pieces: 3,33 a piece, 9,99 the row
    sell(saleType_, {2026, 12, 5}, {sold("C3", 3, 10.00)}, "ΜΑΡΙΑ");
    run("8", QDate(2026, 12, 5), QDate(2026, 12, 5));
    // The row's value is the rounded unit price times the pieces, 3 x 3.33. Report 4 differs here,
    // as it keeps the value of the lines: 3 pieces for 1.00 stay 1,00 there.
    EXPECT_EQ(rows()[0], r("1|ΠΑΙΧΝΙΔΙΑ|05/12/2026|ΜΠΑΛΑ|C3|3|3,33|9,99", P));
}

TEST_F(SalesReportsTest, OrderQuantitiesListStockInTheAskedRange)
{
    struct Case {
        std::pair<int, int> range;
        Rows rows;
        const char* sentence;
    };
    // The stock is C3 3, A1 7, B2 -2 and P1 5. The range 0 to 10 leaves out B2, and the press item
    // P1 is not listed although its 5 would fit. A reversed range is not turned round: 5 to 2
    // finds nothing, while 2 to 5 would include C3.
    const Case cases[] = {
        {{0, 1}, {}, "Δεν βρέθηκαν είδη με την παραπάνω ποσότητα "},
        {{0, 10},
         {"!|ΠΑΙΧΝΙΔΙΑ||||" + std::string(P), r("1|C3|ΜΠΑΛΑ|3|10,00", N), "!|ΧΑΡΤΙΚΑ||||" + std::string(P),
          r("1|A1|ΜΟΛΥΒΙ|7|1,50", N)},
         nullptr},
        {{5, 2}, {}, "Δεν βρέθηκαν είδη με την παραπάνω ποσότητα "},
    };
    for (const Case& c : cases) {
        prompts_.range = c.range;
        run("9");
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(texts()[0],
                  "Είδη στην αποθήκη με ποσότητα από  " + std::to_string(c.range.first) + " έως " +
                      std::to_string(c.range.second) + "\r");
        // A null sentence stands for a case that lists items.
        if (c.sentence) {
            EXPECT_EQ(texts().back(), c.sentence);
        }
    }
}

// Report 9's category row heads its items: at every height of page 1's foot it stands on the
// page of the category's first item, under the column titles there.
TEST_F(SalesReportsTest, AnOrderCategoryRowStandsOnThePageOfItsFirstItem)
{
    // Wide enough for the pencil (7 in stock) and for the toys added below with 1 each. The
    // notebook at -2 stays out, so the pencil is the first item of its category.
    prompts_.range = {0, 10};
    int moved = 0;
    for (int toys = 1; toys <= 70; ++toys) {
        const std::string code = "T" + std::to_string(100 + toys);
        // Toys come before stationery in the report, so each one added pushes the ΧΑΡΤΙΚΑ row
        // further down. Numbers from 501 keep clear of the fixture's own rows.
        catalogueItem(500 + toys, code.c_str(), ("ΑΥΤΟΚΙΝΗΤΟ " + std::to_string(toys)).c_str(), "ΠΑΙΧΝΙΔΙΑ", 2, 1, 1,
                      1);
        // The first 34 toys are only stored. The report is laid out from the 35th on, once for
        // each further toy.
        if (toys < 35)
            continue;
        SCOPED_TRACE(std::to_string(toys) + " toys");
        const std::vector<LaidOutPage> pages = laidOutPages("9");
        int categoryPage = -1, itemPage = -1;
        bool headed = false; // right under the titles of a page after the first
        for (size_t p = 0; p < pages.size(); ++p) {
            // Starts empty on each page, so the last line of one page is not taken for the line
            // above the first of the next.
            std::string above;
            for (const PageLine& line : pageLines(pages[p])) {
                if (line.text == "ΧΑΡΤΙΚΑ") {
                    categoryPage = int(p);
                    // True when the line just above is the row of column titles, which begins with
                    // "AA": the category row then opens the rows of a later page.
                    headed = p > 0 && above.rfind("AA", 0) == 0;
                } else if (line.text.find("ΜΟΛΥΒΙ") != std::string::npos) {
                    itemPage = int(p);
                }
                above = line.text;
            }
        }
        ASSERT_GE(categoryPage, 0);
        // An item that was never found leaves its page at -1 and fails here too.
        EXPECT_EQ(categoryPage, itemPage) << "the category apart from its first item";
        moved += headed;
    }
    // Without one step where the category row opened a new page, the equal page numbers above
    // would say nothing about a break.
    EXPECT_GT(moved, 0) << "the category never came to a page's foot";
}

} // namespace
} // namespace kiostra::test
