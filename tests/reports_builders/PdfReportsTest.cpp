// A few reports printed to PDF keep their Greek texts.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "reports/PagePreview.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kiostra::test {
namespace {

std::string pdfText(const QString& file)
{
    QProcess p;
    p.start("/usr/bin/pdftotext", {file, "-"});
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput().toStdString();
}

class PdfReportTest : public ReportTest {
protected:
    // Builds the report on the real preview control and prints it into a PDF.
    std::string printed(const std::string& number, bool supplierWindow = false)
    {
        ReportPreviewWindow w(windowSpec(number, supplierWindow), nullptr, messages_);
        auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return {};
        const QString file = dir.filePath(QString::fromStdString("report" + number + ".pdf"));
        EXPECT_TRUE(preview->printToPdf(file.toStdString()));
        return pdfText(file);
    }
    QTemporaryDir dir;
};

TEST_F(PdfReportTest, SalesDocumentsAndSupplierCardHoldTheirGreekTexts)
{
    documentType(1, "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ");
    customer(1, "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ");
    document(1, 1, 1, "2026-12-05", "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", 12.4);
    documentLine(1, 1, "A1", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", 2, 10, 2.4);
    dateFrom = d(2026, 12, 1);
    dateTo = d(2026, 12, 31);
    const std::string sales = printed("4");
    for (const char* text : {"Παραστατικά", "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", "Σύνολο = 12,40", "Σελίδα 1"})
        EXPECT_NE(sales.find(text), std::string::npos) << text << "\n" << sales;

    supplier(1, "ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ", "2026-01-01");
    exec("INSERT INTO kinhshs_promhueytvn (AA, aa_promhueyth, hmeromhnia, xrevsh, pistvsh, Sxolia)"
         " VALUES (1, 1, '2026-12-02 00:00:00', 150, 0, 'ΤΙΜΟΛΟΓΙΟ ΑΓΟΡΑΣ')");
    supplierChoice = {1, "ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ"};
    const std::string card = printed("1", true);
    for (const char* text : {"Καρτέλα προμηθευτή ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ", "ΤΙΜΟΛΟΓΙΟ ΑΓΟΡΑΣ", "Υπόλοιπο", "150,00"})
        EXPECT_NE(card.find(text), std::string::npos) << text << "\n" << card;

    const std::string empty = printed("7");
    EXPECT_NE(empty.find("Δεν υπάρχουν φθορές για το παραπάνω διάστημα"), std::string::npos) << empty;
}

} // namespace
} // namespace kiostra::test
