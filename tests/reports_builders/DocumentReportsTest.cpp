// Sales-document, VAT, return, purchase and catalogue reports on a small store.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Regional.h"
#include "reports/ReportQueries.h"
#include "reports/PagePreview.h"
#include "tests/support/CellColumns.h"
#include "tests/support/PageLines.h"
#include "tests/support/StoreGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

// The cells of a table row as written: "1|A|2" gives 1, A and 2.
Lines CellsOf(const std::string& row)
{
    Lines cells;
    for (size_t at = 0;;) {
        const size_t bar = row.find('|', at);
        cells.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos)
            return cells;
        at = bar + 1;
    }
}

class DocumentReportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        sale = shop().documentType("ΑΠΟΔΕΙΞΗ", "Α", DocumentKind::Sale);
        customerReturn = shop().documentType("ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", "Β", DocumentKind::CustomerReturn);
        supplierReturn = shop().documentType("ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ", "Γ", DocumentKind::SupplierReturn);
        oldType = shop().documentType("ΠΑΛΙΟ", "Δ", DocumentKind::Sale);
        retail = shop().customer("ΛΙΑΝΙΚΗ", "101");
        papadopoulos = shop().customer("ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣΙΟΣ ΚΑΙ ΣΙΑ", "102");
        goneCustomer = shop().customer("ΣΒΗΣΜΕΝΟΣ", "103");
        shop().tillSettings(sale, retail);
        dateFrom = d(2026, 12, 1);
        dateTo = d(2026, 12, 13);
    }
    // The old type and the customer deleted while documents of theirs are kept, as an older
    // session left them: the master files refuse to delete what a document uses.
    void retireOldTypeAndCustomer()
    {
        exec("UPDATE Parastatika SET einaiDiagrameno = 4 WHERE AA = ?", {oldType});
        exec("UPDATE Pelatologio SET einaiDiagrameno = 3 WHERE AA = ?", {goneCustomer});
    }
    // Net values and VAT unrounded, which no till stores: the totals must add the printed cells.
    void amounts(int64_t aa, double net0, double vat0, double net18, double vat18)
    {
        exec("UPDATE Timologio SET Fpa0_olikh_ajia = ?, Fpa0_fpa = ?, Fpa16_Olikh_ajia = ?, Fpa16_Fpa = ? WHERE AA = ?",
             {net0, vat0, net18, vat18, aa});
    }
    int64_t sale = 0, customerReturn = 0, supplierReturn = 0, oldType = 0;
    int64_t retail = 0, papadopoulos = 0, goneCustomer = 0;
};

TEST_F(DocumentReportTest, SalesDocumentsPrintEachDocumentWithItsLinesAndTotals)
{
    stocked("A1", "ΜΟΛΥΒΙ", 3, 2.48);
    stocked("B2", "ΓΟΜΑ", 3, 7.34);
    stocked("C3", "ΣΒΗΣΤΡΑ", 5, 1);
    issue(sale, papadopoulos, d(2026, 12, 13), {sold("A1", 2), sold("B2")}); // 10,42 and 1,88 VAT at 18 %
    // Without lines, which no till issues: left out without a word.
    document(sale, retail, "2026-12-01", "ΛΙΑΝΙΚΗ", 5, false, 2);
    issue(sale, retail, d(2026, 12, 2), {sold("C3")});
    issue(oldType, retail, d(2026, 12, 2), {sold("C3", 1, 9.0)}); // of a deleted type
    issue(sale, retail, d(2026, 11, 30), {sold("C3", 1, 7.0)});   // before the period
    retireOldTypeAndCustomer();
    run("4");
    EXPECT_EQ(rows(),
              (Lines{"1|ΣΒΗΣΤΡΑ|1,00|1,00|0,00 @", "1|ΜΟΛΥΒΙ|2,00|4,20|0,76 @", "2|ΓΟΜΑ|1,00|6,22|1,12 @14803422 +"}));
    EXPECT_TRUE(wrote("ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣ της 13/12/2026 με σειρά Α και αριθμό 1.   Αξίας 12,3"));
    EXPECT_FALSE(wrote("αριθμό 2."));
    const auto calls = tg_->writes();
    const RecordedCall& total = calls.back();
    EXPECT_EQ(total.text(), "WriteText(Σύνολο = 12,30\r)");
    EXPECT_EQ(total.textColor, 255);
    EXPECT_EQ(calls[calls.size() - 3].text(), "WriteText(Αξία πρό ΦΠΑ=10,42)");
    EXPECT_EQ(calls[calls.size() - 2].text(), "WriteText(Αξία ΦΠΑ συνολικά= 1,88)");
    EXPECT_EQ(tg_->TextColor(), 0);

    // Only the chosen customer; exactly twenty are accepted.
    criteria.customers = {retail};
    run("4");
    EXPECT_EQ(rows(), (Lines{"1|ΣΒΗΣΤΡΑ|1,00|1,00|0,00 @"}));
    for (int64_t i = 100; i < 119; ++i)
        criteria.customers.push_back(i);
    run("4");
    EXPECT_TRUE(tg_->ended());
    EXPECT_TRUE(messages_.shown.empty());

    dateFrom = dateTo = d(2027, 1, 1);
    run("4");
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν υπάρχουν δελτία  με τα στοιχεία αυτά\r)");
}

// The second document's heading at every height of page 1's foot: it stands on the page of its
// column titles and first line, heading that page when it does not fit with them.
TEST_F(DocumentReportTest, ADocumentsHeadingStandsOnThePageOfItsFirstLine)
{
    const int64_t first = document(sale, retail, "2026-12-02", "ΛΙΑΝΙΚΗ", 10);
    const int64_t second = document(sale, papadopoulos, "2026-12-03", "ΠΑΠΑΔΟΠΟΥΛΟΣ", 3);
    for (const char* item : {"ΓΟΜΑ", "ΞΥΣΤΡΑ", "ΧΑΡΑΚΑΣ"})
        documentLine(second, "B2", item, 1, 1);
    const std::string heading = "ΠΑΠΑΔΟΠΟΥΛΟΣ της 03/12/2026";
    int lines = 0, moved = 0;
    while (lines < 90) {
        documentLine(first, "A1", "ΜΟΛΥΒΙ " + std::to_string(++lines) + "Α", 1, 1);
        if (lines < 30)
            continue;
        SCOPED_TRACE(std::to_string(lines) + " lines in the first document");
        ReportPreviewWindow w(windowSpec("4"), nullptr, context_, messages_);
        auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
        ASSERT_NE(preview, nullptr);
        int headingPage = -1, titlesPage = -1, rowPage = -1, lastRowPage = -1;
        bool headsPage = false;
        for (int p = 0; p < preview->layout()->pageCount(); ++p) {
            const std::vector<PageLine> page = pageLines(preview->layout()->page(p));
            for (size_t i = 0; i < page.size(); ++i) {
                const std::string& text = page[i].text;
                if (text.find("ΜΟΛΥΒΙ " + std::to_string(lines) + "Α") != std::string::npos)
                    lastRowPage = p;
                else if (text.find(heading) != std::string::npos) {
                    headingPage = p;
                    // Above it only the page's header, in the top margin.
                    headsPage = std::all_of(page.begin(), page.begin() + long(i),
                                            [](const PageLine& l) { return l.baseline < 850; });
                } else if (headingPage >= 0 && titlesPage < 0 && text.find("Είδος") != std::string::npos)
                    titlesPage = p;
                else if (text.find("ΓΟΜΑ") != std::string::npos)
                    rowPage = p;
            }
        }
        ASSERT_GE(headingPage, 0);
        EXPECT_EQ(headingPage, titlesPage) << "the heading apart from its column titles";
        EXPECT_EQ(headingPage, rowPage) << "the heading apart from its first line";
        moved += headsPage && headingPage > lastRowPage;
    }
    EXPECT_GT(moved, 0) << "the heading never came to a page's foot";
}

TEST_F(DocumentReportTest, TwentyOneCustomersLeaveThePreviewEmpty)
{
    for (int64_t i = 1; i <= 21; ++i)
        criteria.customers.push_back(i);
    run("4");
    EXPECT_FALSE(tg_->started());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Εχετε επιλέξει πολλόυς πελάτες Μέγιστο 20 ");
    EXPECT_EQ(messages_.last().title, "Παρα πολλές επιλογές");
}

TEST_F(DocumentReportTest, VatReportTotalsEqualThePrintedCells)
{
    for (int64_t t : {sale, customerReturn, supplierReturn})
        amounts(document(t, retail, "2026-12-05", "ΛΙΑΝΙΚΗ"), 0.4, 0, 1.0 / 3.0, 0.06); // 0,33 printed, three times
    amounts(document(oldType, retail, "2026-12-05", "ΛΙΑΝΙΚΗ"), 100, 0, 0, 0);          // deleted type
    amounts(document(sale, retail, "2026-12-05", "ΛΙΑΝΙΚΗ", 0, true), 100, 0, 0, 0);    // replaced document
    retireOldTypeAndCustomer();
    run("5");
    const Lines r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "1|ΑΠΟΔΕΙΞΗ|0,40|0,00|0,33|0,06 @");
    EXPECT_EQ(r[1], "2|ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ|0,40|0,00|0,33|0,06 @14803422 +");
    EXPECT_EQ(r[3], "||1,20|0,00|0,99|0,18 @14803422 +");
    EXPECT_TRUE(tg_->writes().back().font.Bold);
    // Only the rates the documents carry take columns, at the report's size.
    const auto calls = tg_->writes();
    const auto first =
        std::find_if(calls.begin(), calls.end(), [](const RecordedCall& c) { return c.member == "AddTable"; });
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(first->args[0], ">600|2800|>1300|>1000|>1300|>1300");
    EXPECT_EQ(first->args[1], "A/A|Παραστατικό|Αξια σε 0|ΦΠΑ |Αξια σε 18|ΦΠΑ 18%");
    EXPECT_EQ(first->font.Size, 11);

    criteria.documentTypes = {customerReturn};
    run("5");
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(tg_->PageOrientation(), 1);
}

// The eight rates a till sells at, a code each as the items window codes them, in the order the
// VAT report lists them; a document of its own type at each, and a ninth with a line at each.
struct RateCase {
    int code;
    const char* rate;
    double retail; // one piece with VAT
};
const RateCase kRateCases[] = {{5, "0", 1.00},  {1, "4", 1.04},   {2, "8", 1.08}, {3, "18", 1.18},
                               {4, "36", 1.36}, {6, "4,5", 2.09}, {7, "9", 1.09}, {8, "19", 1.19}};

class VatRatesReportTest : public DocumentReportTest {
protected:
    void SetUp() override
    {
        DocumentReportTest::SetUp();
        std::vector<SaleLine> mixed;
        for (size_t i = 0; i < std::size(kRateCases); ++i) {
            const RateCase& c = kRateCases[i];
            const std::string code = "R" + std::to_string(c.code);
            stocked(code, "ΕΙΔΟΣ " + std::string(c.rate), c.code, c.retail);
            const int64_t type =
                shop().documentType("ΤΥΠΟΣ " + std::to_string(i + 1), std::to_string(i + 1), DocumentKind::Sale);
            documents.push_back(issue(type, retail, d(2026, 12, 5), {sold(code, 3)}));
            mixed.push_back(sold(code, int64_t(i) + 1));
        }
        const int64_t type = shop().documentType("ΤΥΠΟΣ 9", "9", DocumentKind::Sale);
        documents.push_back(issue(type, retail, d(2026, 12, 6), mixed));
    }
    static int64_t cents(const std::string& text)
    {
        const auto v = regional::parseNumber(text);
        EXPECT_TRUE(v.has_value()) << text;
        return std::llround(v.value_or(0) * 100);
    }
    int64_t storedCents(const std::string& sql, int64_t document, const Params& more = {})
    {
        Params p{document};
        p.insert(p.end(), more.begin(), more.end());
        return std::llround(db().scalar(sql, p)->toDouble() * 100);
    }
    int64_t totalOf(int64_t document)
    {
        return storedCents("SELECT Synolikh_ajia FROM Timologio WHERE AA = ?", document);
    }
    std::vector<int64_t> documents; // one at each rate in the cases' order, then the mixed one
};

TEST_F(VatRatesReportTest, VatReportGivesEveryRateItsColumnsAndTheyAddUpToTheDocuments)
{
    run("5");
    std::vector<std::vector<std::string>> table;
    std::string header;
    for (const RecordedCall& c : tg_->writes())
        if (c.member == "AddTable") {
            header = c.args[1];
            table.push_back(CellsOf(c.args[2]));
        }
    std::string expectedHeader = "A/A|Παραστατικό";
    for (const RateCase& c : kRateCases)
        expectedHeader += "|Αξια σε " + std::string(c.rate) + "|ΦΠΑ " + (c.code == 5 ? "" : c.rate + std::string("%"));
    EXPECT_EQ(header, expectedHeader);
    ASSERT_EQ(table.size(), documents.size() + 1);

    std::vector<int64_t> columnSums(16, 0);
    int64_t rangeTotal = 0;
    for (size_t row = 0; row < documents.size(); ++row) {
        SCOPED_TRACE("document " + std::to_string(row + 1));
        const std::vector<std::string>& cells = table[row];
        ASSERT_EQ(cells.size(), 18u);
        EXPECT_EQ(cells[1], "ΤΥΠΟΣ " + std::to_string(row + 1));
        int64_t sum = 0;
        for (size_t k = 0; k < 16; ++k) {
            const int64_t v = cents(cells[k + 2]);
            sum += v;
            columnSums[k] += v;
            // A document at one rate has its amounts in that rate's columns only.
            if (row < std::size(kRateCases) && k / 2 != row) {
                EXPECT_EQ(v, 0) << "column " << k + 2;
            }
        }
        if (row < std::size(kRateCases)) {
            EXPECT_GT(cents(cells[2 + 2 * row]), 0);
        }
        EXPECT_EQ(sum, totalOf(documents[row]));
        rangeTotal += totalOf(documents[row]);
        // The rates the head keeps no pair for are those of the lines.
        for (size_t k = 5; k < 8; ++k) {
            const Params rate{regional::parseNumber(kRateCases[k].rate).value()};
            EXPECT_EQ(cents(cells[2 + 2 * k]),
                      storedCents("SELECT total(Ajia_meta_thn_ekptvsh) FROM Eidh_timologioy"
                                  " WHERE AA_timologioy = ? AND fpa = ?",
                                  documents[row], rate))
                << kRateCases[k].rate;
            EXPECT_EQ(cents(cells[3 + 2 * k]),
                      storedCents("SELECT total(AjiaFPA) FROM Eidh_timologioy WHERE AA_timologioy = ? AND fpa = ?",
                                  documents[row], rate))
                << kRateCases[k].rate;
        }
    }
    const std::vector<std::string>& totals = table.back();
    int64_t printedTotal = 0;
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(cents(totals[k + 2]), columnSums[k]) << "column " << k + 2;
        printedTotal += cents(totals[k + 2]);
    }
    EXPECT_EQ(printedTotal, rangeTotal);
}

// The documents report counts them too: each document's value before VAT and its VAT make its
// total.
TEST_F(VatRatesReportTest, SalesDocumentsValueAndVatMakeEachDocumentsTotal)
{
    run("4");
    const auto calls = tg_->writes();
    int checked = 0;
    for (size_t i = 2; i < calls.size(); ++i) {
        const std::string total = calls[i].args.empty() ? "" : calls[i].args[0];
        if (calls[i].member != "WriteText" || total.rfind("Σύνολο = ", 0) != 0)
            continue;
        const std::string net = calls[i - 2].args.at(0), vat = calls[i - 1].args.at(0);
        ASSERT_EQ(net.rfind("Αξία πρό ΦΠΑ=", 0), 0u) << net;
        ASSERT_EQ(vat.rfind("Αξία ΦΠΑ συνολικά= ", 0), 0u) << vat;
        EXPECT_EQ(
            cents(net.substr(std::string("Αξία πρό ΦΠΑ=").size())) +
                cents(vat.substr(std::string("Αξία ΦΠΑ συνολικά= ").size())),
            cents(total.substr(std::string("Σύνολο = ").size(), total.size() - std::string("Σύνολο = ").size() - 1)))
            << total;
        ++checked;
    }
    EXPECT_EQ(checked, int(documents.size()));
}

// With all eight rates and amounts of five and six figures the landscape page still holds
// every cell whole inside its column, neither cut nor spilling over.
TEST_F(VatRatesReportTest, VatReportOfEightRatesKeepsEveryCellWholeOnThePage)
{
    std::vector<SaleLine> large;
    for (const RateCase& c : kRateCases)
        large.push_back(sold("R" + std::to_string(c.code), 1, 98765.43));
    issue(sale, retail, d(2026, 12, 7), large);
    issue(sale, retail, d(2026, 12, 7), large);

    run("5");
    QStringList figures;
    std::string format;
    for (const RecordedCall& c : tg_->writes())
        if (c.member == "AddTable") {
            format = c.args[0];
            EXPECT_EQ(c.font.Size, 8);
            for (const std::string& cell : CellsOf(c.args[2]))
                if (regional::parseNumber(cell))
                    figures.push_back(QString::fromStdString(cell));
        }
    ASSERT_EQ(std::count(format.begin(), format.end(), '|'), 17);
    EXPECT_TRUE(figures.contains(QStringLiteral("197.530,86"))) << figures.join(' ').toStdString();

    ReportPreviewWindow w(windowSpec("5"), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->layout()->pageCount(), 1);
    const CellCheck check = checkCellsInColumns(*preview->layout(), format, 340);
    for (const std::string& o : check.outside)
        ADD_FAILURE() << o;
    for (const PlacedText& t : preview->layout()->page(0).texts)
        EXPECT_EQ(t.clip, 0) << t.text.toStdString() << " is cut";
    for (const QString& f : figures)
        EXPECT_TRUE(check.texts.contains(f)) << f.toStdString();
}

TEST_F(DocumentReportTest, ReturnReportsKeepToTheirKindOfDocument)
{
    stocked("A1", "ΠΩΛΗΘΕΝ", 3, 1);
    stocked("B2", "ΕΠΙΣΤΡΑΦΗΚΕ", 3, 1);
    stocked("C1", "ΓΥΡΙΣΕ ΠΙΣΩ", 3, 1);
    stocked("C2", "ΑΛΛΟ ΕΙΔΟΣ", 3, 1);
    stocked("C9", "ΔΕΝ ΦΑΙΝΕΤΑΙ", 3, 1);
    issue(sale, papadopoulos, d(2026, 12, 5), {sold("A1")});
    const int64_t returned = issue(customerReturn, papadopoulos, d(2026, 12, 6), {sold("B2", 3)});
    // A deleted line on a live document, as an older session left it: a change retires the
    // whole document.
    documentLine(returned, "B3", "ΣΒΗΣΜΕΝΗ ΓΡΑΜΜΗ", 3, 0, 0, true);
    issue(supplierReturn, retail, d(2026, 12, 7), {sold("C1", 4), sold("C2")});
    issue(supplierReturn, goneCustomer, d(2026, 12, 7), {sold("C9")});
    retireOldTypeAndCustomer();

    run("11");
    EXPECT_EQ(rows(), (Lines{"|||| @", "1|ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣΙΟΣ ΚΑΙ ΣΙΑ|06/12/2026|B2|ΕΠΙΣΤΡΑΦΗΚΕ|3 @13822458 +"}));
    EXPECT_TRUE(wrote("Δελτία επιστροφής ειδών από 01/12/2026 έως 13/12/2026\r\r"));

    run("10");
    EXPECT_EQ(rows(),
              (Lines{"|||| @", "1|ΛΙΑΝΙΚΗ|07/12/2026|C2|ΑΛΛΟ ΕΙΔΟΣ|1 @13822458 +",
                     "2|ΛΙΑΝΙΚΗ|07/12/2026|C1|ΓΥΡΙΣΕ ΠΙΣΩ|4 @0 +"}));
    EXPECT_EQ(tg_->writes()[1].args[1], "AA  |Προμηθευτής|Ημερ/νία|Κωδικός|Είδος|Τεμ  ");

    criteria.customers = {papadopoulos};
    run("10");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(wrote(" Δεν βρέθηκαν δελτία επιστροφής ειδών πρός προμηθευτές για το παραπάνω διάστημα\r"));
}

TEST_F(DocumentReportTest, SupplierPurchasesGoDocumentByDocumentWithTheirTotals)
{
    const int64_t alpha = shop().supplier("ΑΛΦΑ", "104");
    const int64_t beta = shop().supplier("ΒΗΤΑ", "105");
    // `value`: the line's value without VAT (18 %).
    auto purchase = [&](int64_t sup, const char* number, const char* code, int64_t pieces, double value) {
        PurchaseLine line;
        line.code = code;
        line.description = "ΕΙΔΟΣ " + std::string(code);
        line.retailPrice = 10;
        line.unitValue = value * 1.18 / double(pieces);
        line.pieces = pieces;
        line.supplier = sup;
        line.documentNumber = number;
        line.date = d(2026, 12, 5);
        buy(line);
    };
    purchase(alpha, "9", "A1", 2, 4);
    purchase(alpha, "9", "A2", 1, 1.5);
    purchase(alpha, "10", "A3", 3, 3);
    purchase(beta, "9", "B1", 1, 7);
    shop().supplierDocumentTotals(alpha, d(2026, 12, 5), "10", 3.5, 0.63);
    // The documents numbered 9 without stored totals, as an older session left them (every
    // purchase keeps them now): the report adds up their lines instead.
    exec("DELETE FROM Ajies_timologioy WHERE Ariumos = 9");
    run("9");
    EXPECT_EQ(rows(),
              (Lines{"|||| @", "1|A3|ΕΙΔΟΣ A3|3|3,00 @14803422 +", "1|A1|ΕΙΔΟΣ A1|2|4,00 @14803422 +",
                     "2|A2|ΕΙΔΟΣ A2|1|1,50 @0 +", "||||5,50 @14803422 +", "|||| @", "1|B1|ΕΙΔΟΣ B1|1|7,00 @14803422 +",
                     "||||7,00 @0 +"}));
    EXPECT_TRUE(wrote("Σύνολο  =        3,50"));
    EXPECT_TRUE(wrote("ΦΠΑ     =        0,63"));
    EXPECT_TRUE(wrote("Τεμάχια =           3"));
    EXPECT_TRUE(wrote("Hμερομηνία: 05/12/2026  αρ. δελτίου: 10"));

    criteria.suppliers = {beta};
    dateFrom = dateTo = d(2026, 12, 6);
    run("9");
    EXPECT_EQ(writes().back(), "WriteText(Δεν υπάρχουν στοιχεία προς εκτύπωση)");
}

TEST_F(DocumentReportTest, CatalogueAndSupplierReports)
{
    const int64_t alpha = shop().supplier("ΑΛΦΑ", "106");
    const int64_t beta = shop().supplier("ΒΗΤΑ", "107");
    const int64_t gone = shop().supplier("ΣΒΗΣΜΕΝΟΣ", "108");
    auto row = [&](const char* code, const char* description, int64_t sup, const QDate& date,
                   const char* barcode = "") {
        PurchaseLine line;
        line.code = code;
        line.description = description;
        line.retailPrice = 1;
        line.unitValue = 1;
        line.pieces = 1;
        line.supplier = sup;
        line.date = date;
        line.barcode = barcode;
        buy(line);
    };
    // Purchases of A1 from the other supplier; the catalogue row names the last one's supplier.
    row("A1", "ΜΟΛΥΒΙ", beta, d(2026, 12, 1));
    row("A1", "ΜΟΛΥΒΙ", beta, d(2026, 12, 2));
    row("A1", "ΜΟΛΥΒΙ", alpha, d(2026, 12, 3));
    row("A2", "ΓΟΜΑ", alpha, d(2026, 12, 3));
    row("B1", "ΤΕΤΡΑΔΙΟ", beta, d(2026, 12, 3));
    row("O'1", "ΚΟΛΛΑ", gone, d(2026, 12, 3));
    row("Q'1", "ΜΑΡΚΑΔΟΡΟΣ", alpha, d(2026, 12, 3), "A2X");
    // A supplier deleted with his items kept, as an older session left it: the suppliers
    // window refuses to delete a supplier with items.
    exec("UPDATE Promhueytes SET einaiSbhmeno = 5 WHERE AA = ?", {gone});

    run("12");
    EXPECT_EQ(rows(),
              (Lines{"||| @", "1|ΑΛΦΑ|ΓΟΜΑ @13822458 +", "2||ΜΑΡΚΑΔΟΡΟΣ @0 +", "3||ΜΟΛΥΒΙ @13822458 +",
                     "1|ΒΗΤΑ|ΤΕΤΡΑΔΙΟ @0 +"}));
    EXPECT_EQ(tg_->PageHeaderText(), "|Ποια είδη αγοράζω από τον προμηθευτή");

    criteria.suppliers = {gone};
    run("12");
    EXPECT_EQ(writes().back(), "WriteText(Δεν βρέθηκαν είδη για το προμηθευτή)");

    // A code with a quote, and a code that is another item's barcode.
    criteria.itemCodes = {"A1", "Q'1", "A2X"};
    run("13");
    EXPECT_EQ(rows(),
              (Lines{"|||| @", "1|A1|ΜΟΛΥΒΙ|ΑΛΦΑ @13822458 +", "2|A1|ΜΟΛΥΒΙ|ΒΗΤΑ @0 +",
                     "3|Q'1|ΜΑΡΚΑΔΟΡΟΣ|ΑΛΦΑ @13822458 +"}));
    criteria.itemCodes = {"O'1"};
    run("13");
    EXPECT_EQ(writes().back(), "WriteText(Δεν βρέθηκαν προμηθευτές)");
}

TEST_F(DocumentReportTest, AFailingBuilderShowsAMessageAndNeverTheNothingFoundSentence)
{
    stocked("A1", "ΜΟΛΥΒΙ", 3, 1);
    issue(sale, retail, d(2026, 12, 5), {sold("A1")});
    exec("DROP TABLE Eidh_timologioy");
    run("4");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_EQ(messages_.last().text.rfind("Η εκτύπωση δεν ολοκληρώθηκε.", 0), 0u);
    EXPECT_FALSE(wrote("Δεν υπάρχουν"));

    // The report connection cannot write.
    run("5");
    EXPECT_THROW(window_->context().ReportDb->execute("DELETE FROM Timologio"), DbError);
}

// Report 4's lines come as the engine's sort of the period's lines gives them (by document type,
// customer, date, document and line), over a year as over a week; the year's first row comes
// before the engine has read the year (page 1 waited for that sort).
TEST(DocumentLinesTest, LinesComeInTheReportsOrderAndAYearsFirstRowComesAtOnce)
{
    TempInstall install;
    auto db = Database::open(install.programDir() / "0001.mdb", Database::OpenMode::Create);
    CreateStoreSchema(*db);
    StoreSizes sizes;
    sizes.items = 500;
    sizes.documents = 4000;
    sizes.lines = 12000;
    sizes.purchases = 200;
    GenerateStore(*db, sizes, 7);
    // Customers' names that the order holds equal, a second type of sale and two types without
    // a description, whose documents the order mixes.
    db->execute("INSERT INTO Parastatika (AA, kvdikos, perigrafh, Eisagei_sthn_apouhkh, DenMetexeiStoTameio,"
                " einaiDiagrameno) VALUES (9, '9', 'ΑΠΟΔΕΙΞΗ ΕΠΙΣΤΡΟΦΗΣ ΧΡΗΜΑΤΩΝ', 0, 0, 0),"
                " (10, '10', NULL, 0, 0, 0), (11, '11', NULL, 0, 0, 0)");
    db->execute("UPDATE Timologio SET AA_eisoys_parastatikoy = 9 WHERE AA % 7 = 0");
    db->execute("UPDATE Timologio SET AA_eisoys_parastatikoy = 10 WHERE AA % 211 = 0");
    db->execute("UPDATE Timologio SET AA_eisoys_parastatikoy = 11 WHERE AA % 223 = 0");
    db->execute("UPDATE Timologio SET Epvnymia = 'Παπαδόπουλος' WHERE AA % 5 = 1");
    db->execute("UPDATE Timologio SET Epvnymia = 'ΠΑΠΑΔΟΠΟΥΛΟΣ' WHERE AA % 5 = 2");
    db->execute("ANALYZE");

    struct Case {
        const char* name;
        QDate from, to;
        bool firstRowAtOnce;
    };
    const Case cases[] = {
        {"a year", QDate(sizes.startYear, 1, 1), QDate(sizes.startYear, 12, 31), true},
        {"a week", QDate(sizes.startYear, 3, 2), QDate(sizes.startYear, 3, 8), false},
    };
    const auto rowText = [](const Statement& st) {
        std::string text;
        for (int i = 0; i < st.columnCount(); ++i)
            text += st.column(i).toText() + "|";
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows;
        int64_t steps = 0, stepsAtFirstRow = -1;
        db->whileRunning([&] { return ++steps, true; }, 100);
        reportdata::DocumentLines(*db, {c.from, c.to, {}, {}}, [&](const Statement& st) {
            if (rows.empty())
                stepsAtFirstRow = steps;
            rows.push_back(rowText(st));
        });
        db->whileRunning({});

        // The period's lines sorted by the engine.
        std::vector<std::string> sorted;
        Statement st = db->prepare(
            "SELECT Timologio.AA, Timologio.Epvnymia, Timologio.Hmeromhnia, Timologio.Shra, Timologio.Ariumos,"
            " Timologio.Synolikh_ajia, Parastatika.perigrafh, Timologio.Fpa0_olikh_ajia, Timologio.Fpa4_olikh_ajia,"
            " Timologio.Fpa8_Olikh_ajia, Timologio.Fpa16_Olikh_ajia, Timologio.FPa36_Olikh_ajia, Timologio.Fpa0_fpa,"
            " Timologio.FPa4_Fpa, Timologio.Fpa8_Fpa, Timologio.Fpa16_Fpa, Timologio.Fpa36_Fpa,"
            " Eidh_timologioy.Perigrafh, Eidh_timologioy.Posothta, Eidh_timologioy.Ajia_meta_thn_ekptvsh,"
            " Eidh_timologioy.AjiaFPA, Eidh_timologioy.fpa, Eidh_timologioy.einaiDiagrameno"
            " FROM Timologio JOIN Parastatika ON Timologio.AA_eisoys_parastatikoy ="
            " Parastatika.aa JOIN Eidh_timologioy ON Eidh_timologioy.AA_timologioy = Timologio.AA"
            " WHERE Parastatika.einaiDiagrameno = 0 AND Timologio.einaiDiagrameno = 0 AND Timologio.Hmeromhnia >= ?"
            " AND Timologio.Hmeromhnia < ? ORDER BY Parastatika.perigrafh, Timologio.Epvnymia, Timologio.Hmeromhnia,"
            " Timologio.AA, Eidh_timologioy.AA");
        st.bindAll({regional::toDbText(c.from), regional::toDbText(c.to.addDays(1))});
        while (st.step())
            sorted.push_back(rowText(st));
        ASSERT_GT(sorted.size(), 100u);
        EXPECT_TRUE(rows == sorted) << rows.size() << " rows against " << sorted.size();
        if (c.firstRowAtOnce) {
            EXPECT_LT(stepsAtFirstRow * 20, steps)
                << stepsAtFirstRow << " of " << steps << " steps before the first row";
        }
    }
}

} // namespace
} // namespace kiostra::test
