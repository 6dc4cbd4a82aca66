// The report window frame and the layout idiom of the builders, driven through the
// recording preview (printer scripted) and the real one (no printer on this machine).
#include "common/SharedState.h"
#include "platform/CodePage.h"
#include "reports/PagePreview.h"
#include "reports/RecordingPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPrinterInfo>

#include <fstream>
#include <stdexcept>

namespace kiostra {
namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSharedState();
        ReportNumber = "1";
        Messages::setInstance(&messages);
    }
    void TearDown() override { Messages::setInstance(nullptr); }

    void writeIni(const std::string& utf8)
    {
        std::ofstream out(install.programDir() / "zentara.ini", std::ios::binary);
        out << codepage::utf8To1253(utf8);
    }

    // A window without a store database, on a recording control.
    std::unique_ptr<ReportPreviewWindow> window(PreviewWindowSpec spec, RecordingPreview*& tg)
    {
        auto control = std::make_unique<RecordingPreview>();
        tg = control.get();
        spec.openDatabase = false;
        return std::make_unique<ReportPreviewWindow>(std::move(spec), std::move(control), &messages);
    }

    test::TempInstall install;
    ScriptedMessages messages;
};

ReportEntry writesPages(std::vector<std::string> numbers)
{
    return {std::move(numbers), [](ReportContext& r) {
                r.SetupReportPage();
                r.Tg.StartDocument();
                r.Tg.WriteParagraph("Αναφορά " + r.reportNumber + r.LineBreak);
                r.Tg.EndDocument();
            }};
}

TEST_F(FrameTest, NoPrinterTitleComesFromTheIniFileAndDisablesPrinting)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    struct Case { const char* ini; const char* title; };
    const Case cases[] = {
        {"", kNoPrinterDefault},
        {"[ektypvsh]\r\ncaption=   Χωρίς εκτυπωτή  \r\n", "Χωρίς εκτυπωτή"},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        PreviewWindowSpec spec = stockReportWindowSpec({writesPages({"1"})});
        spec.openDatabase = false;
        ReportPreviewWindow w(spec, nullptr, &messages); // the real preview control
        w.ActivatePreviewWindow();
        EXPECT_EQ(w.windowTitle().toStdString(), c.title);
        EXPECT_FALSE(w.printItem(1)->isEnabled());
        EXPECT_FALSE(w.printItem(2)->isEnabled());
        EXPECT_TRUE(w.printItem(4)->isEnabled());
        w.FitPreviewControl();
        EXPECT_EQ(w.windowTitle().toStdString(), kNoPrinterOnResize);
        EXPECT_EQ(w.Tg().PageCount(), 1);
        // printing without a printer changes nothing and raises nothing
        w.RunPreviewMenu(4);
        EXPECT_FALSE(w.busy());
    }
}

TEST_F(FrameTest, PrinterNameInTitleBeforeAndAfterChoiceAndPrintActions)
{
    RecordingPreview* tg = nullptr;
    auto w = window(stockReportWindowSpec({writesPages({"1"})}), tg);
    tg->printerPresent = true;
    tg->printerName = "Laser";
    tg->printerAfterChoice = "Κουζίνα";
    w->ActivatePreviewWindow();
    EXPECT_EQ(w->windowTitle().toStdString(), "  στον  Laser");
    EXPECT_TRUE(w->printItem(1)->isEnabled());
    EXPECT_TRUE(w->printItem(2)->isEnabled());
    w->RunPreviewMenu(1);
    EXPECT_EQ(w->windowTitle().toStdString(), "  στον  Κουζίνα");
    w->RunPreviewMenu(2);
    w->RunPreviewMenu(4);
    w->RunPreviewMenu(6);
    EXPECT_EQ(tg->printed, (std::vector<int>{11, 8}));
    EXPECT_FALSE(w->printItem(6)->isVisible());
    w->show();
    w->RunPreviewMenu(10);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FrameTest, MenuCaptionsComeFromTheWindowsOwnSection)
{
    writeIni("[Ektypvsh]\r\nmenu1=Αναφορές\r\nsmenu2=Τύπωσε\r\n[pEktypvsh]\r\nsmenu5=Πίσω\r\n");
    RecordingPreview* tg = nullptr;
    auto stock = window(stockReportWindowSpec({}), tg);
    stock->ActivatePreviewWindow();
    EXPECT_EQ(stock->printMenu()->title().toStdString(), "Αναφορές");
    EXPECT_EQ(stock->printItem(2)->text().toStdString(), "Τύπωσε");
    EXPECT_EQ(stock->printItem(10)->text().toStdString(), "Επιστροφή");
    auto supplier = window(supplierReportWindowSpec({}), tg);
    supplier->ActivatePreviewWindow();
    EXPECT_EQ(supplier->printMenu()->title().toStdString(), "Εκτυπώσεις");
    EXPECT_EQ(supplier->printItem(10)->text().toStdString(), "Πίσω");
    EXPECT_EQ(supplier->printItem(6), nullptr);
}

TEST_F(FrameTest, DispatchRunsTheFirstMatchingBuilderOrNothing)
{
    struct Case { PreviewWindowSpec (*spec)(std::vector<ReportEntry>); const char* number; bool built; };
    const Case cases[] = {
        {stockReportWindowSpec, "2", true}, {stockReportWindowSpec, "3", true},
        {stockReportWindowSpec, "14", false}, {supplierReportWindowSpec, "4", false},
    };
    for (const Case& c : cases) {
        ReportNumber = c.number;
        RecordingPreview* tg = nullptr;
        auto w = window(c.spec({writesPages({"2", "3"}), writesPages({"3"})}), tg);
        EXPECT_EQ(tg->started(), c.built) << c.number;
        if (c.built) {
            ASSERT_EQ(tg->writes().size(), 1u);
            EXPECT_EQ(tg->writes()[0].args[0], std::string("Αναφορά ") + c.number + "\r");
        }
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(FrameTest, EveryPageFooterCarriesSelidaAndItsNumber)
{
    RecordingPreview* tg = nullptr;
    auto control = std::make_unique<RecordingPreview>();
    tg = control.get();
    tg->pagesAtEnd = 3;
    PreviewWindowSpec spec = stockReportWindowSpec({writesPages({"1"})});
    spec.openDatabase = false;
    ReportPreviewWindow w(spec, std::move(control), &messages);
    EXPECT_EQ(tg->footers, (std::vector<std::string>{"Σελίδα 1", "Σελίδα 2", "Σελίδα 3"}));

    // the real control: every laid-out page, page 1 included
    PreviewWindowSpec real = stockReportWindowSpec({{{"1"}, [](ReportContext& r) {
        r.SetupReportPage();
        r.Tg.StartDocument();
        r.startTable(">800|5000", "A/A|Είδος", "1|α", kShadePeach);
        for (int i = 2; i <= 150; ++i) r.appendRow(std::to_string(i) + "|είδος", kShadePeach, false);
        r.Tg.EndDocument();
    }}});
    real.openDatabase = false;
    ReportPreviewWindow rw(real, nullptr, &messages);
    auto* preview = dynamic_cast<PagePreview*>(&rw.Tg());
    ASSERT_NE(preview, nullptr);
    ASSERT_GE(preview->PageCount(), 3);
    for (int p = 0; p < preview->PageCount(); ++p)
        EXPECT_EQ(preview->layout()->pages()[size_t(p)].footer, "Σελίδα " + std::to_string(p + 1));
}

TEST_F(FrameTest, AFailingBuilderEndsTheDocumentAndTellsTheUser)
{
    RecordingPreview* tg = nullptr;
    auto w = window(stockReportWindowSpec({{{"1"}, [](ReportContext& r) {
        r.Tg.StartDocument();
        r.Tg.WriteParagraph("πριν");
        throw std::runtime_error("δεν υπάρχει πεδίο");
    }}}), tg);
    EXPECT_TRUE(tg->ended());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().text.find("δεν υπάρχει πεδίο"), std::string::npos);
    EXPECT_FALSE(w->busy());
}

TEST_F(FrameTest, MissingStoreDatabaseLeavesAnEmptyPreviewAndAMessage)
{
    StoreDatabaseFile = "\\9999.mdb";
    bool ran = false;
    auto control = std::make_unique<RecordingPreview>();
    RecordingPreview* tg = control.get();
    ReportPreviewWindow w(stockReportWindowSpec({{{"1"}, [&ran](ReportContext&) { ran = true; }}}),
                          std::move(control), &messages);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(tg->started());
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(FrameTest, SupplierWindowStepsPagesWithinTheDocument)
{
    struct Case { int pages; int from; int step; int expected; };
    const Case cases[] = {
        {3, 1, 0, 2}, {3, 3, 0, 3}, {3, 1, 1, 1}, {3, 2, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        auto control = std::make_unique<RecordingPreview>();
        RecordingPreview* tg = control.get();
        tg->pagesAtEnd = c.pages;
        PreviewWindowSpec spec = supplierReportWindowSpec({writesPages({"1"})});
        spec.openDatabase = false;
        ReportPreviewWindow w(spec, std::move(control), &messages);
        tg->ShownPage(c.from);
        w.StepPreviewPage(c.step);
        EXPECT_EQ(tg->ShownPage(), c.expected) << c.pages << " " << c.from << " " << c.step;
    }
}

TEST_F(FrameTest, SupplierWindowMarksACustomZoomAndItsZoomItemsDoNothing)
{
    RecordingPreview* tg = nullptr;
    auto w = window(supplierReportWindowSpec({writesPages({"1"})}), tg);
    EXPECT_TRUE(w->zoomItem(6)->isChecked());
    EXPECT_EQ(tg->ZoomPercent(), 100);
    tg->userZoom(75);
    EXPECT_EQ(w->zoomItem(8)->text().toStdString(), "Cust 75");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(w->zoomItem(i)->isChecked(), i == 8) << i;
    w->zoomItem(3)->trigger();
    EXPECT_EQ(tg->ZoomPercent(), 75);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(w->zoomItem(i)->isChecked(), i == 8) << i;

    // a window whose items select the zoom
    PreviewWindowSpec selecting = supplierReportWindowSpec({});
    selecting.zoomSelects = true;
    auto s = window(selecting, tg);
    s->zoomItem(3)->trigger();
    EXPECT_EQ(tg->ZoomPercent(), 50);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(s->zoomItem(i)->isChecked(), i == 3) << i;
}

TEST_F(FrameTest, PageSetupOfTheTwoWindows)
{
    for (PageSetupKind kind : {PageSetupKind::Stock, PageSetupKind::Supplier}) {
        RecordingPreview tg;
        ReportContext r(tg, messages, kind);
        tg.PageOrientation(1);
        r.SetupReportPage();
        EXPECT_EQ(tg.PageOrientation(), 0);
        EXPECT_EQ(tg.MarginLeft(), 350);
        EXPECT_EQ(tg.MarginTop(), 850);
        EXPECT_EQ(tg.MarginRight(), 450);
        EXPECT_EQ(tg.MarginBottom(), kind == PageSetupKind::Supplier ? 850 : 1440);
        EXPECT_EQ(tg.Font(), (FontSpec{"Arial greek", 11, false}));
        EXPECT_EQ(tg.PageHeaderFont(), "arial greek");
        EXPECT_EQ(tg.PageHeaderFontSize(), 13.0);
        EXPECT_EQ(tg.PaperSize(), 9);
    }
}

TEST_F(FrameTest, RowsAlternateShadesAndTotalsAreBoldAndRed)
{
    RecordingPreview tg;
    ReportContext r(tg, messages);
    r.startTable(">600|3000", "A/A|Είδος", "|", kShadePeach);
    r.appendRow("1|α", r.ShadeGrey);          // toggle false: no shade
    r.appendRow("2|β", r.ShadeGrey);          // toggle true: grey
    r.appendRow("3|γ", r.ShadePeach, false);  // the other phase: toggle false gives the colour
    r.appendTotalsRow("|Σύνολο", true);
    r.appendRow("4|δ", r.ShadeGrey);
    auto w = tg.writes();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0].text(), "AddTable(>600|3000, A/A|Είδος, |, 13822458, , false)");
    EXPECT_EQ(w[1].args[4], "0");
    EXPECT_EQ(w[2].args[4], "14803422");
    EXPECT_EQ(w[3].args[4], "13822458");
    EXPECT_EQ(w[4].args[4], "");
    EXPECT_TRUE(w[4].font.Bold);
    EXPECT_EQ(w[4].textColor, 255);
    EXPECT_FALSE(w[5].font.Bold);
    EXPECT_EQ(w[5].textColor, 0);
    EXPECT_EQ(r.RowNumber, 1);
}

TEST_F(FrameTest, ChoiceOverTheLimitIsRefusedWithAMessage)
{
    struct Case { int selected; bool refused; };
    for (const Case c : {Case{0, false}, Case{20, false}, Case{21, true}}) {
        messages.shown.clear();
        RecordingPreview tg;
        ReportContext r(tg, messages);
        EXPECT_EQ(r.refuseChoice(c.selected, "Εχετε επιλέξει πολλούς εκδότες"), c.refused) << c.selected;
        ASSERT_EQ(messages.shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(messages.last().text, "Εχετε επιλέξει πολλούς εκδότες");
            EXPECT_EQ(messages.last().title, "Παρα πολλές επιλογές");
            EXPECT_EQ(messages.last().icon, MsgIcon::Information);
            EXPECT_EQ(messages.last().buttons, MsgButtons::Ok);
        }
        EXPECT_TRUE(tg.calls.empty());
    }
}

TEST_F(FrameTest, EmptyResultSentenceStoreHeadingAndSelectionFilter)
{
    RecordingPreview tg;
    ReportContext r(tg, messages);
    r.writeStoreHeading();
    r.writeTitle("Υπόλοιπα", 14, 2);
    r.writeEmptyResult("Δεν υπάρχουν κινήσεις");
    auto w = tg.writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].args[0], "Αγνωστη\r");
    EXPECT_EQ(w[1].args[0], "Κωδικός καταστήματος: 0000\r\r");
    EXPECT_EQ(w[2].args[0], "Υπόλοιπα\r\r");
    EXPECT_TRUE(w[2].font.Bold);
    EXPECT_EQ(w[2].font.Size, 14);
    EXPECT_EQ(w[3].args[0], "Δεν υπάρχουν κινήσεις\r");
    EXPECT_FALSE(w[3].font.Bold);
    EXPECT_EQ(w[3].font.Size, 11);

    EXPECT_TRUE(SelectionFilter("AA_pelath", {}).empty());
    SqlFilter f = SelectionFilter("Kvdikos", {Value("A'1"), Value("B2")});
    EXPECT_EQ(f.sql, "(Kvdikos=? or Kvdikos=?)");
    EXPECT_EQ(f.params, (Params{Value("A'1"), Value("B2")}));
}

} // namespace
} // namespace kiostra
