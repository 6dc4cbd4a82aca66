// Laying out long report tables (10,000 and 20,000 rows: the time must grow linearly) and
// printing the 10,000-row document to PDF.
#include "reports/PagePreview.h"
#include "reports/ReportLayout.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace kiostra;

namespace {

std::unique_ptr<PagePreview> build(int rows)
{
    auto tg = std::make_unique<PagePreview>();
    // The callbacks capture the raw pointer because tg itself is moved out to the caller. The
    // object stays at the same heap address, so the pointer holds for as long as the document
    // lives.
    tg->NewPage = [p = tg.get()] { p->PageFooterText("Σελίδα %d "); };
    tg->BeforeFooter = [p = tg.get()] { p->PageFooterText("Σελίδα %d"); };
    tg->MarginLeft(350);
    tg->MarginTop(850);
    tg->MarginRight(450);
    tg->Font().Name = "Arial greek";
    tg->Font().Size = 11;
    tg->StartDocument();
    tg->PageHeaderText("|Υπόλοιπα αποθήκης");
    const char* format = ">800|4200|_>1500|_>1500|_>2000";
    const char* header = "A/A|Περιγραφή|Ποσότητα|Τιμή|Αξία";
    tg->AddTable(format, header, "|||", kShadePeach);
    bool toggle = false;
    for (int i = 1; i <= rows; ++i) {
        // Row 100 gets quantity 3, price 2,50 and amount 6,50: 100 % 97 is 3, and the last cell is
        // twice that with ",50" appended. The text varies by row without a random source.
        std::string row = std::to_string(i) + "|Είδος περιοδικό τεύχος " + std::to_string(i) + "|" +
            std::to_string(i % 97) + "|2,50|" + std::to_string(i % 97 * 2) + ",50";
        tg->AddTable(format, header, row, Shade(), toggle ? Shade(kShadeGrey) : Shade(0), true);
        toggle = !toggle;
    }
    tg->EndDocument();
    return tg;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already chosen in the environment. This must come
    // before QApplication, which reads the variable as it starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    build(500); // warm the font caches

    auto t0 = std::chrono::steady_clock::now();
    auto small = build(10000);
    const double t10 = seconds(t0);
    t0 = std::chrono::steady_clock::now();
    auto large = build(20000);
    const double t20 = seconds(t0);

    QTemporaryDir dir;
    t0 = std::chrono::steady_clock::now();
    small->printToPdf(dir.filePath("bench.pdf").toStdString());
    const double tPdf = seconds(t0);

    std::printf("layout 10000 rows: %.3f s (%d pages)\n", t10, small->PageCount());
    std::printf("layout 20000 rows: %.3f s (%d pages)\n", t20, large->PageCount());
    // Strictly linear layout gives 2.00x, so the limit leaves a tenth for noise: 1.0 s and 2.1 s
    // pass, 1.0 s and 2.3 s fail. The PDF time has no limit and does not affect the exit code.
    std::printf("growth 20000/10000: %.2fx (limit 2.20x) %s\n", t20 / t10, t20 / t10 <= 2.2 ? "OK" : "TOO SLOW");
    std::printf("pdf of 10000 rows: %.3f s\n", tPdf);
    return t20 / t10 <= 2.2 ? 0 : 1;
}
