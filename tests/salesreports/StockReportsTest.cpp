// Reports 10 to 15 through the real report window, on a recording preview.
#include "common/SharedState.h"
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"
#include "tests/salesreports/SalesReportsFixture.h"
#include "tests/support/CellColumns.h"

#include <algorithm>

namespace kiostra::test {
namespace {

using Rows = std::vector<std::string>;
constexpr const char* P = " @13822458";
constexpr const char* N = " @0";

std::string r(const std::string& text, const char* shade)
{
    return text + shade;
}

bool has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(SalesReportsTest, CategoryLimitOfTwentyForReportsTenAndEleven)
{
    for (const char* number : {"10", "11"}) {
        for (int chosen : {20, 21}) {
            messages_.shown.clear();
            criteria_.categories.assign(size_t(chosen), "ΧΑΡΤΙΚΑ");
            run(number);
            EXPECT_EQ(tg_->started(), chosen == 20) << number;
            if (chosen == 21) {
                ASSERT_EQ(messages_.shown.size(), 1u);
                EXPECT_EQ(messages_.last().text, "Εχετε επιλέξει πολλές κατηγορίες (μέγιστο 20) ");
                EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
            }
        }
    }
}

TEST_F(SalesReportsTest, MovementIndexRanksBoughtPiecesAgainstStock)
{
    run("10");
    EXPECT_EQ(texts()[0], "Δείκτης κίνησης ειδών ανά κατηγορία\r");
    EXPECT_EQ(
        rows(),
        (Rows{r("1|ΧΑΡΤΙΚΑ|A1|ΜΟΛΥΒΙ|10,00|1,00|1,43|1,43", P), r("2|ΧΑΡΤΙΚΑ|B2|ΤΕΤΡΑΔΙΟ|5,00|1,00|-2,50|-2,50", N),
              r("3|ΠΑΙΧΝΙΔΙΑ|C3|ΜΠΑΛΑ|3,00|1,00|1,00|1,00", P)}));
    // 10 pieces in 2 rows against 3 in stock: 3,33 and 6,67
    purchase(41, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-05", 7, 6, 10, 6);
    criteria_.categories = {"ΠΑΙΧΝΙΔΙΑ"};
    run("10");
    EXPECT_EQ(rows(), (Rows{r("1|ΠΑΙΧΝΙΔΙΑ|C3|ΜΠΑΛΑ|10,00|2,00|3,33|6,67", P)}));
    criteria_.categories = {"ΤΥΠΟΣ"};
    run("10");
    EXPECT_EQ(texts().back(), "Δεν υπάρχουν στοιχεία για την επιλογή αυτή");
}

TEST_F(SalesReportsTest, MovementIndexCellsStayInsideTheirColumnsOnThePage)
{
    // A long category, code and description; a ratio too wide for its column even condensed.
    const char* code = "ΚΩΔ-0000000012345678";
    const char* description = "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ ΠΑΝΕΠΙΣΤΗΜΙΑΚΟ ΡΙΓΕ ΤΡΙΩΝ ΘΕΜΑΤΩΝ ΜΕ ΔΙΑΧΩΡΙΣΤΙΚΑ";
    catalogueItem(20, code, description, "ΣΧΟΛΙΚΑ ΕΙΔΗ ΓΡΑΦΕΙΟΥ", 3, 1, 1, 3);
    purchase(21, code, description, "ΣΧΟΛΙΚΑ ΕΙΔΗ ΓΡΑΦΕΙΟΥ", "2026-12-01", 1234567, 1, 1, 3);
    purchase(22, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-05", 7, 6, 10, 6);
    salesreports::SalesReportInput input;
    input.number = "10";
    input.criteria = criteria_;
    input.prompts = &prompts_;
    PreviewWindowSpec spec = ReportWindowFor(salesreports::SalesReportCatalogue(), input);
    ReportPreviewWindow w(std::move(spec), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    const CellCheck check = checkCellsInColumns(*preview->layout(), ">700|1400|1950|3500|>1200|>900|>400|>1000", 350);
    EXPECT_GE(check.cells, 40);
    for (const std::string& o : check.outside)
        ADD_FAILURE() << o;
    // Nothing is lost: the texts go on over lines (a code wider than its column is broken),
    // figures stay whole, and the ratio too wide even condensed is cut with a mark.
    const QString drawn = check.texts.join(QString());
    for (const char* text : {"ΣΧΟΛΙΚΑΕΙΔΗΓΡΑΦΕΙΟΥ", "ΚΩΔ-0000000012345678", "ΠΑΝΕΠΙΣΤΗΜΙΑΚΟ", "ΔΙΑΧΩΡΙΣΤΙΚΑ",
                             "1.234.567,00", "411.522,33\u2026", "411522,33", "3,33", "6,67"})
        EXPECT_TRUE(QString(drawn).remove(QLatin1Char(' ')).contains(QString::fromUtf8(text))) << text << "\n"
                                                                                               << drawn.toStdString();
}

TEST_F(SalesReportsTest, CategoryItemsListTheCatalogueWithTheCategoryOnce)
{
    run("11");
    EXPECT_EQ(rows(), (Rows{r("1|ΠΑΙΧΝΙΔΙΑ|ΜΠΑΛΑ|10", P), r("2|ΧΑΡΤΙΚΑ|ΜΟΛΥΒΙ|1,5", N), r("3| |ΤΕΤΡΑΔΙΟ|2", P)}));
    criteria_.categories = {"ΤΥΠΟΣ"};
    run("11");
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Εκτύπωση ειδών που περιέχονται στη κατηγορία\r",
                                        "Δεν βρέθηκαν στοιχεία προς εκτύπωση"}));
}

TEST_F(SalesReportsTest, AFailingQueryIsReportedNotPrintedAsNothingFound)
{
    db_->execute("ALTER TABLE Eidos RENAME COLUMN timh_pvlhshs TO timh");
    for (const char* number : {"11", "14"}) {
        messages_.shown.clear();
        run(number);
        ASSERT_EQ(messages_.shown.size(), 1u) << number;
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        EXPECT_FALSE(has(texts(), "Δεν βρέθηκαν στοιχεία προς εκτύπωση"));
        EXPECT_FALSE(has(texts(), "Δεν  υπάρχουν υπόλοιπα για είδη"));
        EXPECT_FALSE(window_->isVisible());
    }
}

TEST_F(SalesReportsTest, UnmovedItemsNeedOneCategoryAndSkipRecentDeliveries)
{
    catalogueItem(5, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 3, 0.5, 0.2, 6);
    catalogueItem(6, "E5", "ΞΥΣΤΡΑ", "ΧΑΡΤΙΚΑ", 3, 0.7, 0.3, 4);
    purchase(21, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", "2026-12-01", 6, 0.2, 0.5, 3);
    purchase(22, "E5", "ΞΥΣΤΡΑ", "ΧΑΡΤΙΚΑ", "2026-12-01", 2, 0.3, 0.7, 3);
    purchase(23, "E5", "ΞΥΣΤΡΑ", "ΧΑΡΤΙΚΑ", "2026-12-02", 2, 0.3, 0.7, 3);
    struct Case {
        std::vector<std::string> categories;
        int days;
        const char* message;
        MsgIcon icon;
        Rows rows;
        const char* header;
    };
    const Case cases[] = {
        {{}, 0, "Δεν έχετε επιλέξει κατηγορία προϊόντος", MsgIcon::Critical, {}, nullptr},
        {{"ΧΑΡΤΙΚΑ", "ΠΑΙΧΝΙΔΙΑ"},
         0,
         "Εχετε επιλέξει πολλές κατηγορίες (Εδώ μόνο 1) ",
         MsgIcon::Information,
         {},
         nullptr},
        {{"ΤΥΠΟΣ"},
         0,
         "Δεν βρέθηκαν είδη που δεν έχουν κινηθεί στο παραπάνω χρονικό διάστημα",
         MsgIcon::Information,
         {},
         nullptr},
        {{"ΧΑΡΤΙΚΑ "},
         0,
         nullptr,
         MsgIcon::None,
         {r("1|D4|ΓΟΜΑ|6", P), r("2|E5|ΞΥΣΤΡΑ|4", N)},
         "|Είδη που δεν έχουν κινηθεί από 01/12/2026 έως 03/12/2026"},
        {{"ΧΑΡΤΙΚΑ"},
         1,
         nullptr,
         MsgIcon::None,
         {r("1|D4|ΓΟΜΑ|6", P)},
         "|Είδη που δεν έχουν κινηθεί από 01/12/2026 έως 02/12/2026"},
    };
    for (const Case& c : cases) {
        messages_.shown.clear();
        prompts_ = {};
        prompts_.days = c.days;
        criteria_.categories = c.categories;
        run("12");
        if (c.message) {
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.last().text, c.message);
            EXPECT_EQ(messages_.last().icon, c.icon);
            EXPECT_EQ(prompts_.asked, 0);
            EXPECT_FALSE(tg_->started());
            continue;
        }
        EXPECT_EQ(prompts_.asked, 1);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(tg_->PageHeaderText(), c.header);
        // the moved end date is the report's own
        EXPECT_EQ(dynamic_cast<ReportPreviewWindow&>(*window_).spec().request.to, QDate(2026, 12, 3));
    }
}

TEST_F(SalesReportsTest, NegativeStockStartsPlainUnderACentredHeader)
{
    catalogueItem(7, "F6", "ΚΑΡΤΑ", "ΧΑΡΤΙΚΑ", 3, 0.5, 0.2, -1);
    db_->execute("UPDATE Posothta_eidvn SET einaiDiagrameno = 3 WHERE Kvdikos_eidoys = 'F6'");
    run("13");
    EXPECT_EQ(tg_->PageHeaderText(), "|Είδη με αρνητικές ποσότητες");
    EXPECT_EQ(rows(), (Rows{r("1|ΚΑΡΤΑ|ΧΑΡΤΙΚΑ|-1", N), r("2|ΤΕΤΡΑΔΙΟ|ΧΑΡΤΙΚΑ|-2", P)}));
    criteria_.categories = {"ΠΑΙΧΝΙΔΙΑ"};
    run("13");
    EXPECT_EQ(texts().back(), "Δεν βρέθηκαν είδη με αρνητικές ποσότητες");
}

TEST_F(SalesReportsTest, StockBalancesPerCategoryWithVatSummaries)
{
    // A leftover stock row of the same code counts nothing twice.
    db_->execute(
        "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (50, 0, 'A1', 0)");
    run("14");
    ASSERT_TRUE(messages_.shown.empty()) << messages_.last().text;
    ASSERT_TRUE(tg_->ended()) << ::testing::PrintToString(tg_->transcript());
    EXPECT_EQ(rows(),
              (Rows{r("1|C3|ΜΠΑΛΑ|3|6,00|18,00|30,00|4,5", P), r("1|A1|ΜΟΛΥΒΙ|7|0,80|5,60|10,50|18", N),
                    r("2|B2|ΤΕΤΡΑΔΙΟ|-2|1,00|-2,00|-4,00|18", P)}));
    const auto t = texts();
    EXPECT_EQ(t[0], "Υπόλοιπα ειδών αποθήκης\r");
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ 4,5%    = 18,00 / 30,00"));
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ  18%    = 3,60 / 6,50"));
    EXPECT_TRUE(has(t, "Αξια σε ΦΠΑ   0%     = 0,00 / 0,00"));
    EXPECT_EQ(tg_->MarginLeft(), 740);
    EXPECT_EQ(tg_->MarginRight(), 740);
    criteria_.categories = {"ΤΥΠΟΣ"};
    run("14");
    EXPECT_EQ(texts().back(), "Δεν  υπάρχουν υπόλοιπα για είδη");
}

// The value lines of a category in reports 14 (now) and 15 (at a date).
const Rows kValueLabelsNow = {
    "Αξια σε ΦΠΑ   0%     = ", "Αξια σε ΦΠΑ   4%     = ", "Αξια σε ΦΠΑ   8%     = ", "Αξια σε ΦΠΑ  18%    = ",
    "Αξια σε ΦΠΑ  36%    = ",  "Αξια σε ΦΠΑ 4,5%    = ",  "Αξια σε ΦΠΑ   9%    = ",  "Αξια σε ΦΠΑ  19%    = "};
const Rows kValueLabelsAtDate = {
    "Αξια σε ΦΠΑ   0%    = ", "Αξια σε ΦΠΑ   4%    = ", "Αξια σε ΦΠΑ   8%    = ", "Αξια σε ΦΠΑ  18%    = ",
    "Αξια σε ΦΠΑ  36%    = ", "Αξια σε ΦΠΑ 4,5%    = ", "Αξια σε ΦΠΑ   9%    = ", "Αξια σε ΦΠΑ  19%    = "};
struct ValueBlocks {
    const char* number;
    const Rows& labels;
    const char* zero;
    // The one rate with a value: 4,5 % for the toys, 18 % for the stationery.
    const char* toys;
    const char* stationery;

    Rows lines(size_t rate, const char* amounts) const
    {
        Rows out;
        for (size_t i = 0; i < labels.size(); ++i)
            out.push_back(labels[i] + (i == rate ? amounts : zero));
        return out;
    }
    Rows toyLines() const { return lines(5, toys); }
    Rows stationeryLines() const { return lines(3, stationery); }
};
const ValueBlocks kValueBlocks[] = {
    {"14", kValueLabelsNow, "0,00 / 0,00", "18,00 / 30,00", "3,60 / 6,50"},
    {"15", kValueLabelsAtDate, "0,00", "12,00", "7,40"},
};

// A category's values per VAT rate: each rate on a line of its own with its amounts, and an
// empty line between the block and the next category's name; in what is written and on the page.
TEST_F(SalesReportsTest, StockBalanceValueBlocksPutEachRateOnALineOfItsOwn)
{
    criteria_.fromBox = "03/12/2026";
    for (const ValueBlocks& c : kValueBlocks) {
        SCOPED_TRACE(c.number);
        const Rows toys = c.toyLines(), stationery = c.stationeryLines();

        // Written: the one category chosen, from its block to the end of the document.
        criteria_.categories = {"ΧΑΡΤΙΚΑ"};
        run(c.number);
        Rows written = stationery;
        written.emplace_back();
        EXPECT_EQ(tg_->linesFrom("Αξια σε ΦΠΑ"), written);

        // On the page, both categories: the names and the rates each on a line of their own.
        criteria_.categories.clear();
        expectVatBlocksOnPage(c.number, toys, stationery);
    }
}

// A category's name and its value lines that do not fit in what is left of a page start on
// the next one, amounts unchanged.
TEST_F(SalesReportsTest, StockBalanceCategoryNameAndValueBlockNeverStraddleAPage)
{
    criteria_.fromBox = "03/12/2026";
    for (const ValueBlocks& c : kValueBlocks)
        expectCategoryBlocksNeverStraddleAPage(c.number, c.toyLines(), c.stationeryLines());
}

TEST_F(SalesReportsTest, StockAtADateCountsEveryMovementUpToIt)
{
    struct Case {
        const char* date;
        Rows rows;
    };
    const Case cases[] = {
        // sales and supplier returns out, customer returns back in, deleted documents, lines
        // and types never; a document of the next day not yet
        {"03/12/2026",
         {r("1|C3|ΜΠΑΛΑ|2|6,00|12,00|4,5", P), r("1|A1|ΜΟΛΥΒΙ|8|0,80|6,40|18", N),
          r("2|B2|ΤΕΤΡΑΔΙΟ|1|1,00|1,00|18", P)}},
        {"01/12/2026", {r("1|C3|ΜΠΑΛΑ|2|6,00|12,00|4,5", P), r("1|A1|ΜΟΛΥΒΙ|8|0,80|6,40|18", N)}},
        {"04/12/2026",
         {r("1|C3|ΜΠΑΛΑ|2|6,00|12,00|4,5", P), r("1|A1|ΜΟΛΥΒΙ|7|0,80|5,60|18", N),
          r("2|B2|ΤΕΤΡΑΔΙΟ|1|1,00|1,00|18", P)}},
        {"30/11/2026", {}},
    };
    for (const Case& c : cases) {
        criteria_.fromBox = c.date;
        criteria_.toBox = "31/12/2030"; // has no effect
        run("15");
        EXPECT_EQ(rows(), c.rows) << c.date;
        EXPECT_EQ(texts()[0], std::string("Υπόλοιπα ειδών αποθήκης ") + c.date + "\r");
        if (c.rows.empty()) {
            EXPECT_EQ(texts().back(), "Δεν  υπάρχουν υπόλοιπα για είδη");
        }
    }
}

TEST_F(SalesReportsTest, StockAtADateListsACodeOnceAndCostsAnUncataloguedItemNothing)
{
    purchase(31, "C3", "ΜΠΑΛΑ ΜΕΓΑΛΗ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-02", 1, 6, 10, 6);
    purchase(32, "Z9", "ΣΒΟΥΡΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-01", 4, 2, 3, 6);
    criteria_.fromBox = "03/12/2026";
    criteria_.categories = {"ΠΑΙΧΝΙΔΙΑ"};
    run("15");
    EXPECT_EQ(rows(), (Rows{r("1|C3|ΜΠΑΛΑ ΜΕΓΑΛΗ|3|6,00|18,00|4,5", P), r("2|Z9|ΣΒΟΥΡΑ|4|0,00|0,00|", N)}));
    EXPECT_TRUE(has(texts(), "Αξια σε ΦΠΑ 4,5%    = 18,00"));
}

// The ball was bought as a toy and later as stationery: a chosen category lists it when any
// of its purchases up to the date is in it, once, under the latest of those purchases.
TEST_F(SalesReportsTest, StockAtADateListsAnItemInAnyCategoryItWasBoughtIn)
{
    purchase(31, "C3", "ΜΠΑΛΑ ΠΛΑΣΤΙΚΗ", "ΧΑΡΤΙΚΑ", "2026-12-02", 1, 6, 10, 6);
    const Rows stationery = {r("1|A1|ΜΟΛΥΒΙ|8|0,80|6,40|18", P), r("2|C3|ΜΠΑΛΑ ΠΛΑΣΤΙΚΗ|3|6,00|18,00|4,5", N),
                             r("3|B2|ΤΕΤΡΑΔΙΟ|1|1,00|1,00|18", P)};
    struct Case {
        std::vector<std::string> chosen;
        Rows rows;
    };
    const Case cases[] = {
        {{}, stationery},
        {{"ΧΑΡΤΙΚΑ"}, stationery},
        {{"ΠΑΙΧΝΙΔΙΑ", "ΧΑΡΤΙΚΑ"}, stationery},
        {{"ΠΑΙΧΝΙΔΙΑ"}, {r("1|C3|ΜΠΑΛΑ|3|6,00|18,00|4,5", P)}},
    };
    criteria_.fromBox = "03/12/2026";
    for (const Case& c : cases) {
        criteria_.categories = c.chosen;
        run("15");
        EXPECT_EQ(rows(), c.rows) << ::testing::PrintToString(c.chosen);
    }
}

} // namespace
} // namespace kiostra::test
