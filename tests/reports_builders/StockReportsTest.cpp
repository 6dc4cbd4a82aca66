// Stock, shortage, wastage and press-note reports built on a small store and compared call by
// call through the recording preview.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "platform/Regional.h"
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "tests/support/CellColumns.h"
#include "tests/support/PageLines.h"

#include <QAction>

#include <algorithm>
#include <iterator>
#include <map>

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

class StockReportTest : public ReportTest {
protected:
    // Goods bought from the wholesaler: `unitValue` one piece on his document with VAT (`vat`
    // as the items window codes it), the pieces in stock, the minimum watched when one is given.
    void bought(const std::string& code, const std::string& description, int vat, double unitValue, int64_t pieces,
                std::optional<int64_t> watchedMinimum = std::nullopt)
    {
        PurchaseLine line;
        line.code = code;
        line.description = description;
        line.vatCode = vat;
        line.retailPrice = unitValue;
        line.unitValue = unitValue;
        line.pieces = pieces;
        line.supplier = wholesaler();
        line.date = d(2026, 11, 2);
        line.watchedMinimum = watchedMinimum;
        buy(line);
    }
    // A goods catalogue row with its cost fields and VAT code, and its stock, as an older
    // session left it (a purchase always gives the unit cost).
    void goods(const std::string& code, const std::string& description, int vat, double unitCost, double documentPrice,
               int64_t inStock)
    {
        const int64_t aa = item(code, description);
        exec("UPDATE Eidos SET fpa = ?, Ajia_ana_temaxio = ?, Ajia_deltioy = ? WHERE AA = ?",
             {vat, unitCost, documentPrice, aa});
        stock(code, inStock);
    }
    // A press item received on ΑΡΓΟΣ's note of 1/12 under the publication's code, with `copies`
    // left in stock (one received and taken off through the code-change window for none);
    // returns the item code the receipt gave it.
    std::string received(const std::string& publication, const std::string& title, int64_t copies)
    {
        if (argos_ == 0) {
            argos_ = shop().publisher("ΑΡΓΟΣ");
            shop().pressDepartment(1);
        }
        shop().publication(publication, title, 1, "977" + publication);
        const std::string code =
            shop()
                .pressReceipt({argos_,
                               d(2026, 12, 1),
                               "1",
                               {{issueOf(publication), "ΤΕΥΧΟΣ " + publication, 1, std::max<int64_t>(copies, 1)}}})
                .at(0);
        if (copies == 0)
            shop().changeStock(code, 0);
        return code;
    }
    static std::string issueOf(const std::string& publication) { return publication + "-01122005-1"; }
    int64_t argos_ = 0;
    // A press item under the code the test lists (a receipt gives its items codes of its own),
    // with its stock as set apart from its notes; returns its AA.
    int64_t press(const std::string& code, const std::string& title, int64_t inStock)
    {
        const int64_t aa = item(code, title, "2026-12-01", true);
        exec("UPDATE Eidos SET Kvdikos_ekdoshs = ?, Perigrafh_teyxoys = ? WHERE AA = ?",
             {"K" + code, "ΤΕΥΧΟΣ " + code, aa});
        stock(code, inStock);
        return aa;
    }
    std::vector<std::string> valueLines() const
    {
        Lines out;
        for (const std::string& w : writes())
            if (w.rfind("WriteText(Αξια σε ΦΠΑ", 0) == 0)
                out.push_back(w);
        return out;
    }
};

TEST_F(StockReportTest, GoodsBalanceValuesEachRowAtCostAndSumsItPerVatRate)
{
    criteria.onlyPress = false;
    bought("A1", "ΜΟΛΥΒΙ", 1, 0.52, 4);   // 0,50 without its 4 %
    goods("B2", "ΓΟΜΑ", 1, 0, 2.5, 4);    // no unit cost: the document price stands in
    bought("C3", "ΤΕΤΡΑΔΙΟ", 3, 1.18, 2); // 1,00 without its 18 %
    bought("D4", "ΧΑΡΤΙ", 7, 3.27, 1);    // 3,00 without its 9 %
    bought("E5", "ΣΒΗΣΤΡΑ", 1, 1.04, 1);
    shop().changeStock("E5", 0);       // nothing in stock
    received("0001", "ΚΑΘΗΜΕΡΙΝΗ", 3); // press stays out of the goods section
    run("1");
    EXPECT_EQ(rows(),
              (Lines{"|||||| @", "1|B2|ΓΟΜΑ|4|2,50|10,00|4 @14803422 +", "2|A1|ΜΟΛΥΒΙ|4|0,50|2,00|4 @0 +",
                     "3|C3|ΤΕΤΡΑΔΙΟ|2|1,00|2,00|18 @14803422 +", "4|D4|ΧΑΡΤΙ|1|3,00|3,00|9 @0 +"}));
    EXPECT_EQ(valueLines(),
              (Lines{"WriteText(Αξια σε ΦΠΑ  0%     = 0,00)", "WriteText(Αξια σε ΦΠΑ  4%     = 12,00)",
                     "WriteText(Αξια σε ΦΠΑ  8%     = 0,00)", "WriteText(Αξια σε ΦΠΑ 18%    = 2,00)",
                     "WriteText(Αξια σε ΦΠΑ 36%    = 0,00)", "WriteText(Αξια σε ΦΠΑ 4,5%    = 0,00)",
                     "WriteText(Αξια σε ΦΠΑ  9%     = 3,00)", "WriteText(Αξια σε ΦΠΑ 19%    = 0,00)"}));
    EXPECT_FALSE(wrote("Μόνο περιοδικά"));
    EXPECT_TRUE(tg_->ended());

    // Chosen codes narrow the report; the codes travel as values.
    criteria.itemCodes = {"C3", "X' OR 1=1"};
    run("1");
    EXPECT_EQ(rows(), (Lines{"|||||| @", "1|C3|ΤΕΤΡΑΔΙΟ|2|1,00|2,00|18 @14803422 +"}));
}

// Goods at the three rates the department and item windows added (codes 6, 7 and 8) show
// their rate as the sales reports print it and have a value line each; the value lines add up
// to the goods' value, whatever the codes (an unknown code shows no rate and adds to no line).
TEST_F(StockReportTest, GoodsBalanceShowsEveryRateAndItsValueLinesAddUpToTheGoods)
{
    criteria.onlyPress = false;
    struct Case {
        int code;
        const char* cell;
        const char* line; // the value line's label
        double unitValue; // with VAT
        double cost;      // one piece without VAT
    };
    const Case cases[] = {
        {6, "4,5", "Αξια σε ΦΠΑ 4,5%    = ", 2.09, 2.00},
        {7, "9", "Αξια σε ΦΠΑ  9%     = ", 3.27, 3.00},
        {8, "19", "Αξια σε ΦΠΑ 19%    = ", 1.19, 1.00},
        {3, "18", "Αξια σε ΦΠΑ 18%    = ", 1.18, 1.00},
    };
    for (const Case& c : cases)
        bought("V" + std::to_string(c.code), "ΕΙΔΟΣ " + std::to_string(c.code), c.code, c.unitValue, 5);
    run("1");
    const Lines r = rows();
    ASSERT_EQ(r.size(), std::size(cases) + 1);
    std::map<std::string, std::string> cellOf; // by code
    double goodsValue = 0;
    for (size_t i = 1; i < r.size(); ++i) {
        const std::string body = r[i].substr(0, r[i].find(" @"));
        std::vector<std::string> cells;
        for (size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
            bar = body.find('|', at);
            cells.push_back(body.substr(at, bar == std::string::npos ? bar : bar - at));
        }
        ASSERT_EQ(cells.size(), 7u) << body;
        cellOf[cells[1]] = cells[6];
        goodsValue += regional::parseNumber(cells[5]).value_or(0);
    }
    std::map<std::string, double> lineOf;
    double lines = 0;
    for (const std::string& w : valueLines()) {
        const std::string text = w.substr(std::string("WriteText(").size(), w.size() - 11);
        const size_t eq = text.find("= ") + 2;
        lineOf[text.substr(0, eq)] = regional::parseNumber(text.substr(eq)).value_or(-1);
        lines += lineOf[text.substr(0, eq)];
    }
    EXPECT_EQ(lineOf.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(cellOf["V" + std::to_string(c.code)], c.cell);
        EXPECT_DOUBLE_EQ(lineOf[c.line], 5 * c.cost);
    }
    EXPECT_NEAR(lines, goodsValue, 0.001);

    // A code no rate stands for, as an older session may have left it: no rate, no line.
    goods("W9", "ΑΓΝΩΣΤΟ", 9, 4, 4, 1);
    run("1");
    EXPECT_EQ(rows().back(), "5|W9|ΑΓΝΩΣΤΟ|1|4,00|4,00| @14803422 +");
}

// The value per VAT rate prints one rate a line, in what is written and on the laid-out page.
TEST_F(StockReportTest, GoodsBalanceValueLinesStandEachOnALineOfItsOwn)
{
    criteria.onlyPress = false;
    bought("A1", "ΜΟΛΥΒΙ", 1, 0.52, 4);
    bought("C3", "ΤΕΤΡΑΔΙΟ", 3, 1.18, 2);
    const Lines expected = {"Αξια σε ΦΠΑ  0%     = 0,00", "Αξια σε ΦΠΑ  4%     = 2,00", "Αξια σε ΦΠΑ  8%     = 0,00",
                            "Αξια σε ΦΠΑ 18%    = 2,00",  "Αξια σε ΦΠΑ 36%    = 0,00",  "Αξια σε ΦΠΑ 4,5%    = 0,00",
                            "Αξια σε ΦΠΑ  9%     = 0,00", "Αξια σε ΦΠΑ 19%    = 0,00"};

    // What is written from the first value line to the end, cut at its line breaks.
    run("1");
    EXPECT_EQ(tg_->linesFrom("Αξια σε ΦΠΑ"), expected);

    // The page: the texts placed on one baseline make one line.
    StockReportInput input;
    input.number = "1";
    input.criteria = criteria;
    ReportPreviewWindow w(ReportWindowFor(StockReportCatalogue(), input), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    Lines onPage;
    for (const PageLine& line : pageLines(preview->layout()->page(0)))
        if (line.text.find("Αξια σε ΦΠΑ") != std::string::npos)
            onPage.push_back(line.text);
    EXPECT_EQ(onPage, expected);
}

TEST_F(StockReportTest, PressSectionsAndTheirSentences)
{
    const std::string p1 = received("0001", "ΚΑΘΗΜΕΡΙΝΗ", 3);
    const std::string p2 = received("0002", "ΑΥΓΗ", 2);
    received("0003", "ΒΗΜΑ", 0);
    bought("A1", "ΜΟΛΥΒΙ", 1, 1.04, 5);
    // "Μόνο έντυπα": the press section alone, then the value lines, all zero.
    run("1");
    EXPECT_TRUE(wrote("Υπόλοιπα ειδών (Μόνο περιοδικά και τύπος)\r"));
    EXPECT_FALSE(wrote("Εκτός τύπος"));
    EXPECT_EQ(rows(),
              (Lines{"1|" + p2 + "|ΑΥΓΗ|" + issueOf("0002") + "|ΤΕΥΧΟΣ 0002|2 @",
                     "2|" + p1 + "|ΚΑΘΗΜΕΡΙΝΗ|" + issueOf("0001") + "|ΤΕΥΧΟΣ 0001|3 @14803422 +"}));
    ASSERT_EQ(valueLines().size(), 8u);
    for (const std::string& line : valueLines())
        EXPECT_NE(line.find("= 0,00"), std::string::npos) << line;

    // Goods asked for but none in stock among the chosen codes: the goods sentence, then the
    // press section for the same codes, which finds nothing either and ends the document.
    criteria.onlyPress = false;
    criteria.itemCodes = {"ZZ"};
    run("1");
    const Lines w = writes();
    ASSERT_GE(w.size(), 2u);
    EXPECT_TRUE(wrote("Δεν  υπάρχουν υπόλοιπα για είδη, που δεν αποτελούν τύπο ή περιοδικά"));
    EXPECT_EQ(w.back(), "WriteParagraph(Δεν  υπάρχουν υπόλοιπα περιοδικών ή τύπου )");
    EXPECT_TRUE(valueLines().empty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(StockReportTest, ShortageListsWatchedItemsAtOrBelowTheirMinimumAndShowsTheDotMatrixItem)
{
    // Items without an issue description, as an older session stored them: a purchase stores
    // "0", which the report prints in the issue column.
    stock("S1", 2, 2, true, item("S1", "ΧΑΡΤΙ ΑΝΑΦΟΡΑΣ")); // equal to its minimum: listed
    stock("S2", 5, 2, true, item("S2", "ΦΑΚΕΛΟΣ"));        // above it
    stock("S3", 0, 3, false, item("S3", "ΣΥΝΔΕΤΗΡΕΣ"));    // not watched
    stock("S4", 1, 4, true, item("S4", "ΜΕΛΑΝΙ"));
    run("6");
    EXPECT_EQ(rows(), (Lines{"1|ΜΕΛΑΝΙ|||1|4 @", "2|ΧΑΡΤΙ ΑΝΑΦΟΡΑΣ|||2|2 @0 +"}));
    EXPECT_EQ(tg_->PageHeaderText(), "|Είδη με ποσότητα μικρότερη από την ορισμένη ώς ελάχιστη 13/12/2026 - 09:05");
    EXPECT_TRUE(window_->printItem(6)->isVisible());

    exec("UPDATE Posothta_eidvn SET Na_exei_elaxisth_posothta = 0");
    run("6");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(wrote("Δεν υπάρχουν είδη κάτω από την ελάχιστη ποσότητα\r"));
    EXPECT_FALSE(window_->printItem(6)->isVisible());
}

TEST_F(StockReportTest, WastageRowsAndTheirTotalsOverTheTypedPeriod)
{
    // Returned press items whose stock disagrees with what went back (7 returned of 5), which
    // the returns window refuses: rows written directly.
    const int64_t w1 = press("W1", "ΠΕΡΙΟΔΙΚΟ", 5);
    const int64_t w2 = press("W2", "ΕΒΔΟΜΑΔΙΑΙΟ", 4);
    const int64_t w3 = press("W3", "ΜΗΝΙΑΙΟ", 9);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 1.2 WHERE AA = ?", {w1});
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 2 WHERE AA IN (?, ?)", {w2, w3});
    auto line = [&](int64_t aa, int64_t itemAa, const char* day, int64_t copies) {
        exec(
            "INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES (?, ?, ?, ?)",
            {aa, itemAa, std::string(day) + " 00:00:00", copies});
    };
    line(1, w1, "2026-12-10", 7);
    line(2, w2, "2026-12-01", 2);
    line(3, w3, "2026-11-30", 1); // the day before the period
    criteria.dateFromText = "1/12/2026";
    criteria.dateToText = "13/12/2026";
    run("7");
    EXPECT_TRUE(wrote("Εκτύπωση σε φθορές εντύπων από 01/12/2026 έως 13/12/2026"));
    EXPECT_EQ(rows(),
              (Lines{"||||||||| @", "1|01/12/2026|ΕΒΔΟΜΑΔΙΑΙΟ|KW2|ΤΕΥΧΟΣ W2|4|2,00|2|2|4,00 @0 +",
                     "2|10/12/2026|ΠΕΡΙΟΔΙΚΟ|KW1|ΤΕΥΧΟΣ W1|5|1,20|7|-2|-2,40 @14803422 +", "|||||||9|0|1,60 @ +"}));
    const RecordedCall totals = tg_->writes().back();
    EXPECT_TRUE(totals.font.Bold);
    EXPECT_EQ(totals.textColor, 0);
    EXPECT_TRUE(wrote("Εκτύπωση σε φθορές εντύπων από 01/12/2026 έως 13/12/2026\r\r"));

    criteria.dateFromText = criteria.dateToText = "14/12/2026";
    run("7");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν υπάρχουν φθορές για το παραπάνω διάστημα)");
}

TEST_F(StockReportTest, WastageCellsStayInsideTheirColumnsOnThePage)
{
    // Long titles, codes and descriptions, and figures wider than their columns.
    // Figures wider than any stock a receipt or return leaves: rows written directly.
    const int64_t w1 = press("W1", "ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ ΚΥΡΙΑΚΗΣ ΑΘΗΝΩΝ ΚΑΙ ΠΕΙΡΑΙΩΣ", 1234567);
    const int64_t w2 = press("W2", "ΕΒΔΟΜΑΔΙΑΙΟΠΕΡΙΟΔΙΚΟΜΟΔΑΣ", 3);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 12345.67,"
         " Kvdikos_ekdoshs = '0123-05032005-0001234', Perigrafh_teyxoys = 'ΤΕΥΧΟΣ ΕΙΔΙΚΗΣ ΕΚΔΟΣΗΣ ΧΡΙΣΤΟΥΓΕΝΝΩΝ'");
    exec("INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES"
         " (1, ?, '2026-12-10 00:00:00', 7654321), (2, ?, '2026-12-11 00:00:00', 2)",
         {w1, w2});
    criteria.dateFromText = "1/12/2026";
    criteria.dateToText = "13/12/2026";
    StockReportInput input;
    input.number = "7";
    input.criteria = criteria;
    ReportPreviewWindow w(ReportWindowFor(StockReportCatalogue(), input), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    const CellCheck check = checkCellsInColumns(
        *preview->layout(), ">_600|_^1200|<_2500|<_1800|_1800|>_1100|>_1100|>_1100|>_1200|>_1600", 250);
    EXPECT_GE(check.cells, 30);
    for (const std::string& o : check.outside)
        ADD_FAILURE() << o;
    // Nothing is lost: every word and every figure is drawn whole.
    QStringList drawn;
    for (const QString& t : check.texts)
        drawn += t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char* word : {"ΚΑΘΗΜΕΡΙΝΗ", "ΠΕΙΡΑΙΩΣ", "0123-05032005-0001234", "ΧΡΙΣΤΟΥΓΕΝΝΩΝ", "Ποσότητα", "αποθήκη",
                             "επιστράφει", "1234567", "12.345,67", "7654321", "-6419754", "-79.256.164.365,18"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(word))) << word << "\n" << drawn.join(' ').toStdString();
}

// The value total adds the values and is rounded when shown: two differences worth 0,125
// each show 0,13 apiece and total 0,25, not the 0,26 of their rounded cells.
TEST_F(StockReportTest, WastageValueTotalAddsTheValuesNotTheirRoundedCells)
{
    // A price of a tenth of a cent, which no window takes: rows written directly.
    const int64_t w1 = press("W1", "ΠΕΡΙΟΔΙΚΟ", 1);
    const int64_t w2 = press("W2", "ΕΒΔΟΜΑΔΙΑΙΟ", 1);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 0.125");
    exec("INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs)"
         " VALUES (1, ?, '2026-12-10 00:00:00', 0), (2, ?, '2026-12-11 00:00:00', 0)",
         {w1, w2});
    criteria.dateFromText = "1/12/2026";
    criteria.dateToText = "13/12/2026";
    run("7");
    EXPECT_EQ(rows(),
              (Lines{"||||||||| @", "1|10/12/2026|ΠΕΡΙΟΔΙΚΟ|KW1|ΤΕΥΧΟΣ W1|1|0,13|0|1|0,13 @0 +",
                     "2|11/12/2026|ΕΒΔΟΜΑΔΙΑΙΟ|KW2|ΤΕΥΧΟΣ W2|1|0,13|0|1|0,13 @14803422 +", "|||||||0|2|0,25 @ +"}));
}

class PressNoteReportTest : public StockReportTest {
protected:
    void SetUp() override
    {
        StockReportTest::SetUp();
        argos = shop().publisher("ΑΡΓΟΣ");
        const int64_t bookshop = shop().publisher("ΒΙΒΛΙΟΠΩΛΕΙΟ");
        publishers = {argos, bookshop};
        for (int i = 3; i <= 21; ++i)
            publishers.push_back(shop().publisher("ΕΚΔΟΤΗΣ " + std::to_string(i)));
        shop().pressDepartment(1);
        shop().publication("0001", "ΕΦΗΜΕΡΙΔΑ", 0.8, "9770001");
        shop().publication("0002", "ΣΒΗΣΜΕΝΟ", 1, "9770002");
        shop().publication("0003", "ΜΟΝΟ ΠΑΡΑΛΑΒΗ", 1, "9770003");
        const auto received = shop().pressReceipt(
            {argos, d(2026, 12, 13), "77", {{e1Issue, "ΤΕΥΧΟΣ E1", 0.8, 12}, {"0002-13122005-1", "ΤΕΥΧΟΣ E2", 1, 3}}});
        e1 = received.at(0);
        // Its only line names an item deleted since.
        shop().pressReceipt({bookshop, d(2026, 12, 13), "5", {{"0002-13122005-2", "ΤΕΥΧΟΣ E2", 1, 1}}});
        // Four copies left at the return (the return note's report shows that stock), all returned.
        shop().changeStock(e1, 4);
        shop().pressReturn({argos, d(2026, 12, 13), 8, {{e1, 4}}});
        // The item deleted while notes name it, as an older session left it: the receipt's own
        // deletion takes its line with it.
        exec("UPDATE Eidos SET einaiDiagrameno = 7 WHERE Perigrafh = 'ΣΒΗΣΜΕΝΟ'");
        dateFrom = dateTo = d(2026, 12, 13);
    }
    const std::string e1Issue = "0001-13122005-1"; // issue codes run within one decade
    int64_t argos = 0;
    std::vector<int64_t> publishers; // ΑΡΓΟΣ, ΒΙΒΛΙΟΠΩΛΕΙΟ and 19 more
    std::string e1;                  // the item code the receipt gave the newspaper
};

TEST_F(PressNoteReportTest, ReceiptNotesOfADayWithTheirHeadingsAndLines)
{
    run("3");
    EXPECT_TRUE(wrote("Δελτία παραλαβής από 13/12/2026 έως 13/12/2026"));
    EXPECT_TRUE(wrote("ΑΡΓΟΣ                     της 13/12/2026 με αριθμό     77"));
    EXPECT_FALSE(wrote("ΒΙΒΛΙΟΠΩΛΕΙΟ"));
    EXPECT_EQ(rows(), (Lines{"1|ΕΦΗΜΕΡΙΔΑ|" + e1Issue + "|ΤΕΥΧΟΣ E1|0,80|12,00 @"}));

    run("2");
    EXPECT_TRUE(wrote("Δελτία επιστροφής  από 13/12/2026 έως 13/12/2026"));
    EXPECT_EQ(rows(), (Lines{"1|ΕΦΗΜΕΡΙΔΑ|" + e1Issue + "|ΤΕΥΧΟΣ E1|0,80|4,00 @"}));

    dateFrom = dateTo = d(2026, 12, 14);
    run("3");
    EXPECT_TRUE(wrote("Δεν υπάρχουν δελτία  με τα στοιχεία αυτά\r"));
}

TEST_F(PressNoteReportTest, MoreThanTwentyPublishersAreRefused)
{
    criteria.publishers.assign(publishers.begin(), publishers.begin() + 20);
    run("3");
    EXPECT_TRUE(tg_->ended());
    EXPECT_TRUE(messages_.shown.empty());

    criteria.publishers.push_back(publishers.back());
    run("3");
    EXPECT_FALSE(tg_->started());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Εχετε επιλέξει πολλούς εκδότες");
    EXPECT_EQ(messages_.last().title, "Παρα πολλές επιλογές");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
}

TEST_F(PressNoteReportTest, ReceiptWindowEntryPointAsksForReportThreeOfTheNoteDay)
{
    ReportRequest asked;
    int pages = 0;
    setReportWindowRunner([&](ReportPreviewWindow& w) {
        asked = w.spec().request;
        pages = w.Tg().PageCount();
    });
    ShowPressReceiptNotesReport(d(2026, 12, 13), context_, messages_);
    EXPECT_EQ(asked.number, "3");
    EXPECT_EQ(asked.from, d(2026, 12, 13));
    EXPECT_EQ(asked.to, d(2026, 12, 13));
    EXPECT_GE(pages, 1);
    // A note date that is not a date leaves the period as it was.
    ShowPressReceiptNotesReport(QDate(), context_, messages_);
    EXPECT_EQ(asked.from, d(2026, 12, 13));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PressNoteReportTest, ItemHistoryListsReceiptsThenReturnsAtAnyDate)
{
    const std::string e3 =
        shop().pressReceipt({argos, d(2019, 5, 2), "3", {{"0003-02052005-1", "ΤΕΥΧΟΣ E3", 1, 2}}}).at(0);
    criteria.itemCodes = {e3};
    run("8");
    EXPECT_EQ(rows(), (Lines{"||||| @", "1|ΑΡΓΟΣ|02/05/2019|3|" + e3 + "|ΜΟΝΟ ΠΑΡΑΛΑΒΗ @14803422 +"}));
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν βρέθηκαν έντυπα με τα στοιχεία αυτά)");

    criteria.itemCodes.clear();
    run("8");
    const Lines r = rows();
    // Receipts by date (the deleted item left out), then the return section with its own numbering.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1], "1|ΑΡΓΟΣ|02/05/2019|3|" + e3 + "|ΜΟΝΟ ΠΑΡΑΛΑΒΗ @14803422 +");
    EXPECT_EQ(r[2], "2|ΑΡΓΟΣ|13/12/2026|77|" + e1 + "|ΕΦΗΜΕΡΙΔΑ @0 +");
    EXPECT_EQ(r[3], "||||| @");
    EXPECT_EQ(r[4], "1|ΑΡΓΟΣ|13/12/2026|8|" + e1 + "|ΕΦΗΜΕΡΙΔΑ @14803422 +");
}

} // namespace
} // namespace kiostra::test
