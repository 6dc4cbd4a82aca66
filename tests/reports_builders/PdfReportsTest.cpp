// A few reports printed to PDF keep their Greek texts.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "reports/PagePreview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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
        ReportPreviewWindow w(windowSpec(number, supplierWindow), nullptr, context_, messages_);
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
    const int64_t receipt = shop().documentType("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "Α", DocumentKind::Sale);
    const int64_t retail = shop().customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "121");
    shop().tillSettings(receipt, retail);
    stocked("A1", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", 3, 6.2);
    issue(receipt, retail, d(2026, 12, 5), {sold("A1", 2)});
    dateFrom = d(2026, 12, 1);
    dateTo = d(2026, 12, 31);
    const std::string sales = printed("4");
    for (const char* text : {"Παραστατικά", "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", "Σύνολο = 12,40", "Σελίδα 1"})
        EXPECT_NE(sales.find(text), std::string::npos) << text << "\n" << sales;

    const int64_t supplier = shop().supplierZeroedOn("ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ", "120", d(2026, 1, 1));
    // Written directly: no window writes a supplier's debit.
    exec("INSERT INTO kinhshs_promhueytvn (AA, aa_promhueyth, hmeromhnia, xrevsh, pistvsh, Sxolia)"
         " VALUES (1, ?, '2026-12-02 00:00:00', 150, 0, 'ΤΙΜΟΛΟΓΙΟ ΑΓΟΡΑΣ')",
         {supplier});
    supplierChoice = {supplier, "ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ"};
    const std::string card = printed("1", true);
    for (const char* text : {"Καρτέλα προμηθευτή ΠΡΟΜΗΘΕΥΤΗΣ ΧΑΡΤΙΚΩΝ", "ΤΙΜΟΛΟΓΙΟ ΑΓΟΡΑΣ", "Υπόλοιπο", "150,00"})
        EXPECT_NE(card.find(text), std::string::npos) << text << "\n" << card;

    const std::string empty = printed("7");
    EXPECT_NE(empty.find("Δεν υπάρχουν φθορές για το παραπάνω διάστημα"), std::string::npos) << empty;
}

// "Επιλογή εκτυπωτή" and the printer dialog's print to file: the file is the printer from then
// on, and the report printed there keeps its text, Greek included, to be searched and copied.
TEST_F(PdfReportTest, PrintToFileChosenInThePrinterDialogKeepsTheText)
{
    criteria.onlyPress = false;
    stocked("A1", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", 3, 6.2);
    ReportPreviewWindow w(windowSpec("1"), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    const QString file = dir.filePath(QStringLiteral("υπόλοιπα.pdf"));
    bool answered = false;
    // The dialog as the user fills it: its last printer entry is the file, named in its box.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        watch.stop();
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (printers && name) {
            printers->setCurrentIndex(printers->count() - 1);
            name->setText(file);
            answered = true;
        }
        dialog->accept();
    });
    watch.start(10);
    preview->ChoosePrinter(0);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(preview->PrinterAvailable());
    EXPECT_EQ(preview->PrinterName(), file.toStdString());

    preview->PrintAction(PreviewControl::PrintAll);
    const std::string text = pdfText(file);
    for (const char* t : {"Υπόλοιπα ειδών (Εκτός τύπος και περιοδικά)", "ΤΕΤΡΑΔΙΟ ΣΠΙΡΑΛ", "Αξια σε ΦΠΑ 18%"})
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

} // namespace
} // namespace kiostra::test
