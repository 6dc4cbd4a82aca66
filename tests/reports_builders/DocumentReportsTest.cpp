// Sales-document, VAT, return, purchase and catalogue reports on a small store.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

class DocumentReportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        documentType(1, "ΑΠΟΔΕΙΞΗ", 0);
        documentType(2, "ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", 1);
        documentType(3, "ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ", 2);
        documentType(4, "ΠΑΛΙΟ", 0, true);
        customer(1, "ΛΙΑΝΙΚΗ");
        customer(2, "ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣΙΟΣ ΚΑΙ ΣΙΑ");
        customer(3, "ΣΒΗΣΜΕΝΟΣ", true);
        dateFrom = d(2026, 12, 1);
        dateTo = d(2026, 12, 13);
    }
    void amounts(int64_t aa, double net0, double vat0, double net18, double vat18)
    {
        exec("UPDATE Timologio SET Fpa0_olikh_ajia = ?, Fpa0_fpa = ?, Fpa16_Olikh_ajia = ?, Fpa16_Fpa = ? WHERE AA = ?",
             {net0, vat0, net18, vat18, aa});
    }
};

TEST_F(DocumentReportTest, SalesDocumentsPrintEachDocumentWithItsLinesAndTotals)
{
    document(1, 1, 2, "2026-12-13", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣΙΟΣ ΚΑΙ ΣΙΑ", 12.3);
    amounts(1, 0, 0, 10.42, 1.88);
    documentLine(1, 1, "A1", "ΜΟΛΥΒΙ", 2, 4.2, 0.76);
    documentLine(2, 1, "B2", "ΓΟΜΑ", 1, 6.22, 1.12);
    document(2, 1, 1, "2026-12-01", "ΛΙΑΝΙΚΗ", 5); // without lines: left out without a word
    document(3, 1, 1, "2026-12-02", "ΛΙΑΝΙΚΗ", 1);
    documentLine(3, 3, "C3", "ΣΒΗΣΤΡΑ", 1, 1, 0);
    document(4, 4, 1, "2026-12-02", "ΛΙΑΝΙΚΗ", 9); // of a deleted type
    documentLine(4, 4, "C3", "ΣΒΗΣΤΡΑ", 1, 9, 0);
    document(5, 1, 1, "2026-11-30", "ΛΙΑΝΙΚΗ", 7); // before the period
    documentLine(5, 5, "C3", "ΣΒΗΣΤΡΑ", 1, 7, 0);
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
    criteria.customers = {1};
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
    for (int64_t t : {1, 2, 3}) {
        document(t, t, 1, "2026-12-05", "ΛΙΑΝΙΚΗ");
        amounts(t, 0.4, 0, 1.0 / 3.0, 0.06); // 0,33 printed, three times
    }
    document(4, 4, 1, "2026-12-05", "ΛΙΑΝΙΚΗ"); // deleted type
    amounts(4, 100, 0, 0, 0);
    document(5, 1, 1, "2026-12-05", "ΛΙΑΝΙΚΗ", 0, true); // replaced document
    amounts(5, 100, 0, 0, 0);
    run("5");
    const Lines r = rows();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "1|ΑΠΟΔΕΙΞΗ|0,40|0,00|0,00|0,00|0,00|0,00|0,33|0,06|0,00|0,00 @");
    EXPECT_EQ(r[1], "2|ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ|0,40|0,00|0,00|0,00|0,00|0,00|0,33|0,06|0,00|0,00 @14803422 +");
    EXPECT_EQ(r[3], "||1,20|0,00|0,00|0,00|0,00|0,00|0,99|0,18|0,00|0,00 @14803422 +");
    EXPECT_TRUE(tg_->writes().back().font.Bold);

    criteria.documentTypes = {2};
    run("5");
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(tg_->PageOrientation(), 1);
}

TEST_F(DocumentReportTest, ReturnReportsKeepToTheirKindOfDocument)
{
    document(1, 1, 2, "2026-12-05", "ΠΩΛΗΣΗ");
    documentLine(1, 1, "A1", "ΠΩΛΗΘΕΝ", 1);
    document(2, 2, 2, "2026-12-06", "ΕΠΙΣΤΡΟΦΗ");
    documentLine(2, 2, "B2", "ΕΠΙΣΤΡΑΦΗΚΕ", 3);
    documentLine(3, 2, "B3", "ΣΒΗΣΜΕΝΗ ΓΡΑΜΜΗ", 3, 0, 0, true);
    document(3, 3, 1, "2026-12-07", "ΠΡΟΣ ΠΡΟΜΗΘΕΥΤΗ");
    documentLine(4, 3, "C1", "ΓΥΡΙΣΕ ΠΙΣΩ", 4);
    documentLine(5, 3, "C2", "ΑΛΛΟ ΕΙΔΟΣ", 1);
    document(4, 3, 3, "2026-12-07", "ΣΒΗΣΜΕΝΟΣ ΠΕΛΑΤΗΣ");
    documentLine(6, 4, "C9", "ΔΕΝ ΦΑΙΝΕΤΑΙ", 1);

    run("11");
    EXPECT_EQ(rows(), (Lines{"|||| @", "1|ΠΑΠΑΔΟΠΟΥΛΟΣ ΑΝΑΣΤΑΣΙΟΣ ΚΑΙ ΣΙΑ|06/12/2026|B2|ΕΠΙΣΤΡΑΦΗΚΕ|3 @13822458 +"}));
    EXPECT_TRUE(wrote("Δελτία επιστροφής ειδών από 01/12/2026 έως 13/12/2026\r\r"));

    run("10");
    EXPECT_EQ(rows(),
              (Lines{"|||| @", "1|ΛΙΑΝΙΚΗ|07/12/2026|C2|ΑΛΛΟ ΕΙΔΟΣ|1 @13822458 +",
                     "2|ΛΙΑΝΙΚΗ|07/12/2026|C1|ΓΥΡΙΣΕ ΠΙΣΩ|4 @0 +"}));
    EXPECT_EQ(tg_->writes()[1].args[1], "AA  |Προμηθευτής|Ημερ/νία|Κωδικός|Είδος|Τεμ  ");

    criteria.customers = {2};
    run("10");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(wrote(" Δεν βρέθηκαν δελτία επιστροφής ειδών πρός προμηθευτές για το παραπάνω διάστημα\r"));
}

TEST_F(DocumentReportTest, SupplierPurchasesGoDocumentByDocumentWithTheirTotals)
{
    supplier(1, "ΑΛΦΑ");
    supplier(2, "ΒΗΤΑ");
    auto purchase = [&](int64_t aa, int64_t sup, const char* date, const char* number, const char* code, int64_t pieces,
                        double value) {
        item(aa, code, "ΕΙΔΟΣ " + std::string(code), date);
        exec("UPDATE Eidos SET aa_promhueyth = ?, Nr_Deltio_Apostolhs = ?, posothta = ?, Yposynolo = ? WHERE AA = ?",
             {sup, number, pieces, value, aa});
    };
    purchase(1, 1, "2026-12-05", "9", "A1", 2, 4);
    purchase(2, 1, "2026-12-05", "9", "A2", 1, 1.5);
    purchase(3, 1, "2026-12-05", "10", "A3", 3, 3);
    purchase(4, 2, "2026-12-05", "9", "B1", 1, 7);
    exec("INSERT INTO Ajies_timologioy (Hmeromhnia, Ariumos, Prohmueyths, Synolo, FPA, Posothta)"
         " VALUES ('2026-12-05 00:00:00', 10, 1, 3.5, 0.63, 3)");
    run("9");
    EXPECT_EQ(rows(),
              (Lines{"|||| @", "1|A3|ΕΙΔΟΣ A3|3|3,00 @14803422 +", "1|A1|ΕΙΔΟΣ A1|2|4,00 @14803422 +",
                     "2|A2|ΕΙΔΟΣ A2|1|1,50 @0 +", "||||5,50 @14803422 +", "|||| @", "1|B1|ΕΙΔΟΣ B1|1|7,00 @14803422 +",
                     "||||7,00 @0 +"}));
    EXPECT_TRUE(wrote("Σύνολο  =        3,50"));
    EXPECT_TRUE(wrote("ΦΠΑ     =        0,63"));
    EXPECT_TRUE(wrote("Τεμάχια =           3"));
    EXPECT_TRUE(wrote("Hμερομηνία: 05/12/2026  αρ. δελτίου: 10"));

    criteria.suppliers = {2};
    dateFrom = dateTo = d(2026, 12, 6);
    run("9");
    EXPECT_EQ(writes().back(), "WriteText(Δεν υπάρχουν στοιχεία προς εκτύπωση)");
}

TEST_F(DocumentReportTest, CatalogueAndSupplierReports)
{
    supplier(1, "ΑΛΦΑ");
    supplier(2, "ΒΗΤΑ");
    supplier(3, "ΣΒΗΣΜΕΝΟΣ", "", true);
    auto row = [&](int64_t aa, const char* code, const char* description, int64_t sup, const char* date,
                   const char* barcode = "") {
        item(aa, code, description, date);
        exec("UPDATE Eidos SET aa_promhueyth = ?, barcode = ? WHERE AA = ?", {sup, barcode, aa});
    };
    row(1, "A1", "ΜΟΛΥΒΙ", 1, "1800-01-01");
    row(2, "A2", "ΓΟΜΑ", 1, "1800-01-01");
    row(3, "B1", "ΤΕΤΡΑΔΙΟ", 2, "1800-01-01");
    row(4, "A1", "ΜΟΛΥΒΙ", 2, "2026-12-01"); // a purchase of A1 from the other supplier
    row(5, "A1", "ΜΟΛΥΒΙ", 2, "2026-12-02");
    row(6, "O'1", "ΚΟΛΛΑ", 3, "1800-01-01"); // deleted supplier
    row(7, "Q'1", "ΜΑΡΚΑΔΟΡΟΣ", 1, "1800-01-01", "A2X");

    run("12");
    EXPECT_EQ(rows(),
              (Lines{"||| @", "1|ΑΛΦΑ|ΓΟΜΑ @13822458 +", "2||ΜΑΡΚΑΔΟΡΟΣ @0 +", "3||ΜΟΛΥΒΙ @13822458 +",
                     "1|ΒΗΤΑ|ΤΕΤΡΑΔΙΟ @0 +"}));
    EXPECT_EQ(tg_->PageHeaderText(), "|Ποια είδη αγοράζω από τον προμηθευτή");

    criteria.suppliers = {3};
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
    exec("DROP TABLE Eidh_timologioy");
    document(1, 1, 1, "2026-12-05", "ΛΙΑΝΙΚΗ");
    run("4");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_EQ(messages_.last().text.rfind("Η εκτύπωση δεν ολοκληρώθηκε.", 0), 0u);
    EXPECT_FALSE(wrote("Δεν υπάρχουν"));

    // The report connection cannot write.
    run("5");
    EXPECT_THROW(window_->context().ReportDb->execute("DELETE FROM Timologio"), DbError);
}

} // namespace
} // namespace kiostra::test
