// Stock, shortage, wastage and press-note reports built on a small store and compared call by
// call through the recording preview.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "tests/support/CellColumns.h"

#include <QAction>

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

class StockReportTest : public ReportTest {
protected:
    // A goods catalogue row with its cost fields and VAT code, and its stock.
    void goods(int64_t aa, const std::string& code, const std::string& description, int vat, double unitCost,
               double documentPrice, int64_t inStock)
    {
        item(aa, code, description);
        exec("UPDATE Eidos SET fpa = ?, Ajia_ana_temaxio = ?, Ajia_deltioy = ? WHERE AA = ?",
             {vat, unitCost, documentPrice, aa});
        stock(code, inStock);
    }
    void press(int64_t aa, const std::string& code, const std::string& title, int64_t inStock)
    {
        item(aa, code, title, "2026-12-01", true);
        exec("UPDATE Eidos SET Kvdikos_ekdoshs = ?, Perigrafh_teyxoys = ? WHERE AA = ?",
             {"K" + code, "ΤΕΥΧΟΣ " + code, aa});
        stock(code, inStock);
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
    goods(1, "A1", "ΜΟΛΥΒΙ", 1, 0.5, 9, 4);
    goods(2, "B2", "ΓΟΜΑ", 1, 0, 2.5, 4); // no unit cost: the document price stands in
    goods(3, "C3", "ΤΕΤΡΑΔΙΟ", 3, 1, 0, 2);
    goods(4, "D4", "ΧΑΡΤΙ", 7, 3, 0, 1);   // an unknown VAT code adds to no line
    goods(5, "E5", "ΣΒΗΣΤΡΑ", 1, 1, 0, 0); // nothing in stock
    press(6, "P1", "ΚΑΘΗΜΕΡΙΝΗ", 3);       // press stays out of the goods section
    run("1");
    EXPECT_EQ(rows(),
              (Lines{"|||||| @", "1|B2|ΓΟΜΑ|4|2,50|10,00|4 @14803422 +", "2|A1|ΜΟΛΥΒΙ|4|0,50|2,00|4 @0 +",
                     "3|C3|ΤΕΤΡΑΔΙΟ|2|1,00|2,00|18 @14803422 +", "4|D4|ΧΑΡΤΙ|1|3,00|3,00| @0 +"}));
    EXPECT_EQ(valueLines(),
              (Lines{"WriteText(Αξια σε ΦΠΑ  0%     = 0,00)", "WriteText(Αξια σε ΦΠΑ  4%     = 12,00)",
                     "WriteText(Αξια σε ΦΠΑ  8%     = 0,00)", "WriteText(Αξια σε ΦΠΑ 18%    = 2,00)",
                     "WriteText(Αξια σε ΦΠΑ 36%    = 0,00)"}));
    EXPECT_FALSE(wrote("Μόνο περιοδικά"));
    EXPECT_TRUE(tg_->ended());

    // Chosen codes narrow the report; the codes travel as values.
    criteria.itemCodes = {"C3", "X' OR 1=1"};
    run("1");
    EXPECT_EQ(rows(), (Lines{"|||||| @", "1|C3|ΤΕΤΡΑΔΙΟ|2|1,00|2,00|18 @14803422 +"}));
}

TEST_F(StockReportTest, PressSectionsAndTheirSentences)
{
    press(1, "P1", "ΚΑΘΗΜΕΡΙΝΗ", 3);
    press(2, "P2", "ΑΥΓΗ", 2);
    press(3, "P3", "ΒΗΜΑ", 0);
    goods(4, "A1", "ΜΟΛΥΒΙ", 1, 1, 0, 5);
    // "Μόνο έντυπα": the press section alone, then the value lines, all zero.
    run("1");
    EXPECT_TRUE(wrote("Υπόλοιπα ειδών (Μόνο περιοδικά και τύπος)\r"));
    EXPECT_FALSE(wrote("Εκτός τύπος"));
    EXPECT_EQ(rows(), (Lines{"1|P2|ΑΥΓΗ|KP2|ΤΕΥΧΟΣ P2|2 @", "2|P1|ΚΑΘΗΜΕΡΙΝΗ|KP1|ΤΕΥΧΟΣ P1|3 @14803422 +"}));
    ASSERT_EQ(valueLines().size(), 5u);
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
    item(1, "S1", "ΧΑΡΤΙ ΑΝΑΦΟΡΑΣ");
    stock("S1", 2, 2, true, 1); // equal to its minimum: listed
    item(2, "S2", "ΦΑΚΕΛΟΣ");
    stock("S2", 5, 2, true, 2); // above it
    item(3, "S3", "ΣΥΝΔΕΤΗΡΕΣ");
    stock("S3", 0, 3, false, 3); // not watched
    item(4, "S4", "ΜΕΛΑΝΙ");
    stock("S4", 1, 4, true, 4);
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
    press(10, "W1", "ΠΕΡΙΟΔΙΚΟ", 5);
    press(11, "W2", "ΕΒΔΟΜΑΔΙΑΙΟ", 4);
    press(12, "W3", "ΜΗΝΙΑΙΟ", 9);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 1.2 WHERE AA = 10");
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 2 WHERE AA IN (11, 12)");
    auto line = [&](int64_t aa, int64_t itemAa, const char* day, int64_t copies) {
        exec(
            "INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES (?, ?, ?, ?)",
            {aa, itemAa, std::string(day) + " 00:00:00", copies});
    };
    line(1, 10, "2026-12-10", 7);
    line(2, 11, "2026-12-01", 2);
    line(3, 12, "2026-11-30", 1); // the day before the period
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
    press(10, "W1", "ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ ΚΥΡΙΑΚΗΣ ΑΘΗΝΩΝ ΚΑΙ ΠΕΙΡΑΙΩΣ", 1234567);
    press(11, "W2", "ΕΒΔΟΜΑΔΙΑΙΟΠΕΡΙΟΔΙΚΟΜΟΔΑΣ", 3);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 12345.67,"
         " Kvdikos_ekdoshs = '0123-05032005-0001234', Perigrafh_teyxoys = 'ΤΕΥΧΟΣ ΕΙΔΙΚΗΣ ΕΚΔΟΣΗΣ ΧΡΙΣΤΟΥΓΕΝΝΩΝ'");
    exec("INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES"
         " (1, 10, '2026-12-10 00:00:00', 7654321), (2, 11, '2026-12-11 00:00:00', 2)");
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
    press(10, "W1", "ΠΕΡΙΟΔΙΚΟ", 1);
    press(11, "W2", "ΕΒΔΟΜΑΔΙΑΙΟ", 1);
    exec("UPDATE Eidos SET Exei_epistraffei = -1, timh_pvlhshs = 0.125");
    exec("INSERT INTO Eidh_parastatikoy (AA, AA_eidoys, HmeromhniaEpistrofhs, PosothtaEpistrofhs)"
         " VALUES (1, 10, '2026-12-10 00:00:00', 0), (2, 11, '2026-12-11 00:00:00', 0)");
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
        for (int i = 1; i <= 21; ++i)
            exec("INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (?, ?, ?)",
                 {i, std::to_string(i), "ΕΚΔΟΤΗΣ " + std::to_string(i)});
        press(20, "E1", "ΕΦΗΜΕΡΙΔΑ", 0);
        press(21, "E2", "ΣΒΗΣΜΕΝΟ", 0);
        exec("UPDATE Eidos SET timh_pvlhshs = 0.8 WHERE AA = 20");
        exec("UPDATE Eidos SET einaiDiagrameno = 7 WHERE AA = 21");
        note(1, 0, "ΑΡΓΟΣ", 1, "2026-12-13", 77);
        noteLine(1, 1, 20, 12);
        noteLine(2, 1, 21, 3);
        note(2, 0, "ΒΙΒΛΙΟΠΩΛΕΙΟ", 2, "2026-12-13", 5); // its only line names a deleted item
        noteLine(3, 2, 21, 1);
        note(3, 1, "ΑΡΓΟΣ", 1, "2026-12-13", 8); // a return note
        noteLine(4, 3, 20, 4);
        dateFrom = dateTo = d(2026, 12, 13);
    }
    void note(int64_t aa, int kind, const char* publisher, int64_t publisherAa, const char* date, int64_t number)
    {
        exec("INSERT INTO Parastatiko_paralabhs (AA, eidos_parastatikoy, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos)"
             " VALUES (?, ?, ?, ?, ?, ?)",
             {aa, kind, publisher, publisherAa, std::string(date) + " 00:00:00", number});
    }
    void noteLine(int64_t aa, int64_t noteAa, int64_t itemAa, int64_t quantity)
    {
        exec(
            "INSERT INTO Eidh_parastatikoy (AA, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy) VALUES (?, ?, ?, ?)",
            {aa, noteAa, itemAa, quantity});
    }
};

TEST_F(PressNoteReportTest, ReceiptNotesOfADayWithTheirHeadingsAndLines)
{
    run("3");
    EXPECT_TRUE(wrote("Δελτία παραλαβής από 13/12/2026 έως 13/12/2026"));
    EXPECT_TRUE(wrote("ΑΡΓΟΣ                     της 13/12/2026 με αριθμό     77"));
    EXPECT_FALSE(wrote("ΒΙΒΛΙΟΠΩΛΕΙΟ"));
    EXPECT_EQ(rows(), (Lines{"1|ΕΦΗΜΕΡΙΔΑ|KE1|ΤΕΥΧΟΣ E1|0,80|12,00 @"}));

    run("2");
    EXPECT_TRUE(wrote("Δελτία επιστροφής  από 13/12/2026 έως 13/12/2026"));
    EXPECT_EQ(rows(), (Lines{"1|ΕΦΗΜΕΡΙΔΑ|KE1|ΤΕΥΧΟΣ E1|0,80|4,00 @"}));

    dateFrom = dateTo = d(2026, 12, 14);
    run("3");
    EXPECT_TRUE(wrote("Δεν υπάρχουν δελτία  με τα στοιχεία αυτά\r"));
}

TEST_F(PressNoteReportTest, MoreThanTwentyPublishersAreRefused)
{
    for (int64_t i = 1; i <= 20; ++i)
        criteria.publishers.push_back(i);
    run("3");
    EXPECT_TRUE(tg_->ended());
    EXPECT_TRUE(messages_.shown.empty());

    criteria.publishers.push_back(21);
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
    SetReportWindowRunner([&](ReportPreviewWindow& w) {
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
    press(22, "E3", "ΜΟΝΟ ΠΑΡΑΛΑΒΗ", 0);
    note(4, 0, "ΑΡΓΟΣ", 1, "2019-05-02", 3);
    noteLine(5, 4, 22, 2);
    criteria.itemCodes = {"E3"};
    run("8");
    EXPECT_EQ(rows(), (Lines{"||||| @", "1|ΑΡΓΟΣ|02/05/2019|3|E3|ΜΟΝΟ ΠΑΡΑΛΑΒΗ @14803422 +"}));
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν βρέθηκαν έντυπα με τα στοιχεία αυτά)");

    criteria.itemCodes.clear();
    run("8");
    const Lines r = rows();
    // Receipts by date (the deleted item left out), then the return section with its own numbering.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1], "1|ΑΡΓΟΣ|02/05/2019|3|E3|ΜΟΝΟ ΠΑΡΑΛΑΒΗ @14803422 +");
    EXPECT_EQ(r[2], "2|ΑΡΓΟΣ|13/12/2026|77|E1|ΕΦΗΜΕΡΙΔΑ @0 +");
    EXPECT_EQ(r[3], "||||| @");
    EXPECT_EQ(r[4], "1|ΑΡΓΟΣ|13/12/2026|8|E1|ΕΦΗΜΕΡΙΔΑ @14803422 +");
}

} // namespace
} // namespace kiostra::test
