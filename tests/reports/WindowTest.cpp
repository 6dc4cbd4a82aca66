// The report window frame and the layout idiom of the builders, driven through the
// recording preview (printer scripted) and the real one (no printer on this machine).
#include "common/SharedState.h"
#include "platform/Database.h"
#include "platform/CodePage.h"
#include "reports/PagePreview.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/RecordingPreview.h"
#include "tests/support/ScriptedMessages.h"
#include "reports/ReportPreviewWindow.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinterInfo>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

namespace kiostra {
namespace {

// Checks the report window by building it and reading what it left behind. The window's
// constructor picks the builder for the requested number and runs it to its end, so a finished,
// failed or stopped report is there to inspect as soon as construction returns: in the window's
// own state, in the preview control and in the scripted messages. Whatever must act during a
// build, such as a timer, an event filter or a per-row callback, therefore has to be in place
// before the window is constructed. The second fixture adds a store database and windows that show
// themselves and run events from inside that constructor.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }

    // Replaces the whole ini file, since opening an ofstream this way truncates it. The text is
    // converted to code page 1253, and binary mode keeps each \r\n as written. The stream closes
    // on return, so a window made afterwards reads the complete file.
    void writeIni(const std::string& utf8)
    {
        std::ofstream out(install.programDir() / "zentara.ini", std::ios::binary);
        out << codepage::utf8To1253(utf8);
    }

    // A window without a store database, on a recording control.
    std::unique_ptr<ReportPreviewWindow> window(PreviewWindowSpec spec, RecordingPreview*& tg)
    {
        auto control = std::make_unique<RecordingPreview>();
        // The raw pointer is taken before ownership moves to the window. It stays usable only as
        // long as the returned window lives.
        tg = control.get();
        spec.openDatabase = false;
        return std::make_unique<ReportPreviewWindow>(std::move(spec), std::move(control), context, messages);
    }

    test::TempInstall install;
    ScriptedMessages messages;
    WindowContext context; // no store until a test sets one
};

// The two windows asked for report "1".
PreviewWindowSpec stockSpec(std::vector<ReportEntry> reports)
{
    PreviewWindowSpec spec = stockReportWindowSpec(std::move(reports));
    // The number selects the entry to run: the one whose number list contains "1". A test that
    // wants another number sets it on the spec before the window is made.
    spec.request.number = "1";
    return spec;
}
PreviewWindowSpec supplierSpec(std::vector<ReportEntry> reports)
{
    PreviewWindowSpec spec = supplierReportWindowSpec(std::move(reports));
    spec.request.number = "1";
    return spec;
}

// One entry may answer to several numbers. The paragraph carries the number that was asked for, so
// a test can tell what the builder was run with: asked for "2", it writes "Αναφορά 2" and a line
// break.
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
    // The real control looks at this machine's printers, so the titles and disabled items expected
    // below hold only where there are none.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    struct Case {
        const char* ini;
        const char* title;
    };
    // An empty file gives the built-in caption. In the second case the spaces around the value are
    // dropped: "   Χωρίς εκτυπωτή  " must appear as "Χωρίς εκτυπωτή".
    const Case cases[] = {
        {"", kNoPrinterDefault},
        {"[ektypvsh]\r\ncaption=   Χωρίς εκτυπωτή  \r\n", "Χωρίς εκτυπωτή"},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        PreviewWindowSpec spec = stockSpec({writesPages({"1"})});
        spec.openDatabase = false;
        ReportPreviewWindow w(spec, nullptr, context, messages); // the real preview control
        w.ActivatePreviewWindow();
        EXPECT_EQ(w.windowTitle().toStdString(), c.title);
        EXPECT_FALSE(w.printItem(1)->isEnabled());
        EXPECT_FALSE(w.printItem(2)->isEnabled());
        // Item 4 stays enabled even without a printer, which is why the request made through it
        // below has to be answered with a message.
        EXPECT_TRUE(w.printItem(4)->isEnabled());
        // Fitting the control, as on a resize, puts a different no-printer text in the title than
        // activation does.
        w.FitPreviewControl();
        EXPECT_EQ(w.windowTitle().toStdString(), kNoPrinterOnResize);
        EXPECT_EQ(w.Tg().PageCount(), 1);
        // printing without a printer changes nothing and raises nothing, but says why
        messages.shown.clear();
        w.RunPreviewMenu(4);
        EXPECT_FALSE(w.busy());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text, kNoPrinterInstalled);
    }
}

TEST_F(FrameTest, PrinterNameInTitleBeforeAndAfterChoiceAndPrintActions)
{
    RecordingPreview* tg = nullptr;
    auto w = window(stockSpec({writesPages({"1"})}), tg);
    tg->printerPresent = true;
    tg->printerName = "Laser";
    tg->printerAfterChoice = "Κουζίνα";
    w->ActivatePreviewWindow();
    EXPECT_EQ(w->windowTitle().toStdString(), "  στον  Laser");
    EXPECT_TRUE(w->printItem(1)->isEnabled());
    EXPECT_TRUE(w->printItem(2)->isEnabled());
    // Item 1 goes to the printer choice, after which the scripted control reports its second name.
    // The title must follow at once, with no new activation.
    w->RunPreviewMenu(1);
    EXPECT_EQ(w->windowTitle().toStdString(), "  στον  Κουζίνα");
    w->RunPreviewMenu(2);
    w->RunPreviewMenu(4);
    w->RunPreviewMenu(6);
    // Item 2 is recorded as 11 and item 4 as 8, in the order they were run. Item 6 adds nothing,
    // and it is hidden as well.
    EXPECT_EQ(tg->printed, (std::vector<int>{11, 8}));
    EXPECT_FALSE(w->printItem(6)->isVisible());
    // Without this show the check after item 10 would prove nothing, because a window built
    // without showWhileBuilding is not yet visible.
    w->show();
    w->RunPreviewMenu(10);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FrameTest, PrintingWithoutAPrinterSaysSoOncePerRequest)
{
    RecordingPreview* tg = nullptr;
    auto w = window(stockSpec({writesPages({"1"})}), tg);
    tg->printerPresent = false;
    // The messages are cleared before each request, so a count of one means one message per
    // request and not one for the window's whole life.
    for (int index : {4, 2}) {
        messages.shown.clear();
        w->RunPreviewMenu(index);
        ASSERT_EQ(messages.shown.size(), 1u) << index;
        EXPECT_EQ(messages.last().text, kNoPrinterInstalled);
        EXPECT_NE(messages.last().text.find("CUPS"), std::string::npos);
    }
    EXPECT_TRUE(tg->printed.empty());
    // With a printer nothing is said.
    tg->printerPresent = true;
    messages.shown.clear();
    // The flag was changed after the window was built, so this passes only if the printer is
    // looked for at each request and not remembered from the start.
    w->RunPreviewMenu(4);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(tg->printed, (std::vector<int>{8}));
}

// The frame's centre against the work area's, in pixels.
int offCentre(const QWidget& w)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window system's frame: the widget's copy of it may lag behind.
    const QMargins m = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
    // geometry() leaves out the title bar and borders, so the margins are added to measure the
    // frame the user sees. Before the window has a native handle the margins are taken as zero.
    const QRect f = w.geometry().marginsAdded(m);
    // Twice the distance between the centres, so that odd sizes compare exactly.
    const int dx = (f.left() + f.right()) - (area.left() + area.right());
    const int dy = (f.top() + f.bottom()) - (area.top() + area.bottom());
    // The result is the doubled distance, so a limit of 1 allows half a pixel. On an area from 0
    // to 799, a frame from 100 to 699 gives 799 - 799 = 0. A frame one pixel wider, from 99 to
    // 699, gives 798 - 799, that is 1, and cannot be centred better.
    return std::max(std::abs(dx), std::abs(dy));
}

// Opened again and again, the window is centred from the moment it is shown, before the window
// system has activated it, and stays so once it is on the screen; whatever the window system
// does in between (under a window manager, this test is also run on a real X server).
TEST_F(FrameTest, EveryOpeningIsCentredFromItsFirstShow)
{
    for (bool whileBuilding : {false, true}) {
        for (int opening = 0; opening < 20; ++opening) {
            PreviewWindowSpec spec = stockSpec({writesPages({"1"})});
            spec.openDatabase = false;
            spec.showWhileBuilding = whileBuilding;
            // Smaller than any screen the test meets (the offscreen one is 800 x 600).
            spec.widthTwips = 9000;
            // With 1440 twips to the inch, 9000 x 6000 twips is 600 x 400 pixels at 96 dots per
            // inch, which leaves room on all sides of an 800 x 600 screen. A window as large as
            // the screen could not show whether it was centred.
            spec.heightTwips = 6000;
            // In the while-building mode the constructor itself shows the window and runs events,
            // so there is no moment between show and screen to measure. The check at show is made
            // only in the other mode.
            ReportPreviewWindow w(spec, nullptr, context, messages);
            if (!whileBuilding)
                w.show();
            ASSERT_TRUE(w.isVisible());
            // Shown by show(): placed before the window system puts it on the screen.
            if (!whileBuilding) {
                EXPECT_LE(offCentre(w), 1) << "opening " << opening << " at show";
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            // A window manager frames the window a moment after it is on the screen.
            QTest::qWait(QGuiApplication::platformName() == QLatin1String("xcb") ? 200 : 20);
            EXPECT_LE(offCentre(w), 1) << "opening " << opening << " on the screen, while building " << whileBuilding
                                       << " at " << w.geometry().x() << "," << w.geometry().y() << " "
                                       << w.geometry().width() << "x" << w.geometry().height();
            w.RunPreviewMenu(10);
            EXPECT_FALSE(w.isVisible());
        }
    }
}

TEST_F(FrameTest, MenuCaptionsComeFromTheWindowsOwnSection)
{
    // Each section sets captions that the other leaves out, so a window reading the wrong section
    // would show. The entry smenu5 belongs to item 10: the entry's number is not always the item's
    // index.
    writeIni("[Ektypvsh]\r\nmenu1=Αναφορές\r\nsmenu2=Τύπωσε\r\n[pEktypvsh]\r\nsmenu5=Πίσω\r\n");
    RecordingPreview* tg = nullptr;
    auto stock = window(stockSpec({}), tg);
    stock->ActivatePreviewWindow();
    EXPECT_EQ(stock->printMenu()->title().toStdString(), "Αναφορές");
    EXPECT_EQ(stock->printItem(2)->text().toStdString(), "Τύπωσε");
    // The stock section has no smenu5, so the built-in caption must remain although the other
    // section defines one.
    EXPECT_EQ(stock->printItem(10)->text().toStdString(), "Επιστροφή");
    auto supplier = window(supplierSpec({}), tg);
    supplier->ActivatePreviewWindow();
    EXPECT_EQ(supplier->printMenu()->title().toStdString(), "Εκτυπώσεις");
    EXPECT_EQ(supplier->printItem(10)->text().toStdString(), "Πίσω");
    // The supplier window has no item 6, and printItem answers null for it. Code that serves both
    // windows must check the pointer before using it.
    EXPECT_EQ(supplier->printItem(6), nullptr);
}

TEST_F(FrameTest, DispatchRunsTheFirstMatchingBuilderOrNothing)
{
    struct Case {
        PreviewWindowSpec (*spec)(std::vector<ReportEntry>);
        const char* number;
        bool built;
    };
    // Number "3" is listed by both entries passed below and "2" by the first alone. "14" and "4"
    // are in neither, so no document may be started for them and no message shown.
    const Case cases[] = {
        {stockReportWindowSpec, "2", true},
        {stockReportWindowSpec, "3", true},
        {stockReportWindowSpec, "14", false},
        {supplierReportWindowSpec, "4", false},
    };
    for (const Case& c : cases) {
        PreviewWindowSpec spec = c.spec({writesPages({"2", "3"}), writesPages({"3"})});
        spec.request.number = c.number;
        RecordingPreview* tg = nullptr;
        auto w = window(std::move(spec), tg);
        EXPECT_EQ(tg->started(), c.built) << c.number;
        if (c.built) {
            // Both entries write the same text, so the count is what shows that the search stopped
            // at the first match: for "3", two writes would mean that both had run.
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
    // The page count has to be set before the control is handed over, because the document is
    // built, footers included, inside the window's constructor. The window() helper would give the
    // control back too late.
    tg->pagesAtEnd = 3;
    PreviewWindowSpec spec = stockSpec({writesPages({"1"})});
    spec.openDatabase = false;
    ReportPreviewWindow w(spec, std::move(control), context, messages);
    EXPECT_EQ(tg->footers, (std::vector<std::string>{"Σελίδα 1", "Σελίδα 2", "Σελίδα 3"}));

    // the real control: every laid-out page, page 1 included
    PreviewWindowSpec real = stockSpec({{{"1"}, [](ReportContext& r) {
                                             r.SetupReportPage();
                                             r.Tg.StartDocument();
                                             r.startTable(">800|5000", "A/A|Είδος", "1|α", kShadePeach);
                                             for (int i = 2; i <= 150; ++i)
                                                 r.appendRow(std::to_string(i) + "|είδος", kShadePeach, false);
                                             r.Tg.EndDocument();
                                         }}});
    real.openDatabase = false;
    ReportPreviewWindow rw(real, nullptr, context, messages);
    // The footers are read from the laid-out pages themselves, which the general control interface
    // held by the window does not give. The cast also proves that a null control made the window
    // create the real one.
    auto* preview = dynamic_cast<PagePreview*>(&rw.Tg());
    ASSERT_NE(preview, nullptr);
    ASSERT_GE(preview->PageCount(), 3);
    // Layout pages are counted from 0 and footers from 1, so page(0) must carry "Σελίδα 1".
    for (int p = 0; p < preview->PageCount(); ++p)
        EXPECT_EQ(preview->layout()->page(p).footer, "Σελίδα " + std::to_string(p + 1));
}

TEST_F(FrameTest, AFailingBuilderEndsTheDocumentAndTellsTheUser)
{
    RecordingPreview* tg = nullptr;
    auto w = window(stockSpec({{{"1"},
                                [](ReportContext& r) {
                                    // The document is opened before the throw, so the builder
                                    // leaves it open and never reaches an EndDocument of its own.
                                    r.Tg.StartDocument();
                                    r.Tg.WriteParagraph("πριν");
                                    throw std::runtime_error("δεν υπάρχει πεδίο");
                                }}}),
                    tg);
    // The window has to end the document in the builder's place when an exception comes out of it.
    // What was written before the failure is kept.
    EXPECT_TRUE(tg->ended());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().text.find("δεν υπάρχει πεδίο"), std::string::npos);
    EXPECT_FALSE(w->busy());
}

TEST_F(FrameTest, MissingStoreDatabaseLeavesAnEmptyPreviewAndAMessage)
{
    // Names a store file that this test does not create, and the spec keeps its own database
    // setting, so the window tries to open it and fails.
    context.storeFile = "\\9999.mdb";
    bool ran = false;
    auto control = std::make_unique<RecordingPreview>();
    RecordingPreview* tg = control.get();
    // Built directly and not through window(), which switches the database off and would skip the
    // failure under test.
    ReportPreviewWindow w(stockSpec({{{"1"}, [&ran](ReportContext&) { ran = true; }}}), std::move(control), context,
                          messages);
    // The database is opened before the builder is called. When that fails the builder must not
    // run at all, since it would work without its store.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(tg->started());
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(w.printItem(6)->isVisible()); // the dot-matrix item stays hidden
}

// ---- A long report read while it is still being built ------------------------------------

// The real preview with a printer at hand: what is asked of the printer is recorded.
class PrinterPreview : public PagePreview {
public:
    bool PrinterAvailable() const override { return true; }
    std::string PrinterName() const override { return "Laser"; }
    // A printer choice goes into the same list as the print actions, as 1. An empty list therefore
    // shows that neither choosing nor printing got as far as the control.
    void ChoosePrinter(int) override { asked.push_back(1); }
    void PrintAction(int action) override { asked.push_back(action); }
    std::vector<int> asked;
};

// Counts what the page canvas paints, and the pages complete at the first paint.
class PaintWatch : public QObject {
public:
    // The watch must be made before the control is moved into its window, or the first paint could
    // be missed. Moving the owning pointer does not move the control, so the reference stays good.
    // The cast makes sure that QScrollArea's own widget(), the canvas inside the scroll area, is
    // the one asked.
    explicit PaintWatch(PagePreview& preview) : preview_(preview), canvas_(static_cast<QScrollArea&>(preview).widget())
    {
        canvas_->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The canvas still has events while its preview is destroyed: the preview is asked
        // only at a paint.
        if (watched == canvas_ && e->type() == QEvent::Paint) {
            // Recorded at the first paint whatever there is to show. If the window comes up before
            // page 1, this gives 0 pages, while the fields for the first page paint go on waiting.
            if (paints++ == 0) {
                pagesAtFirstPaint = preview_.PageCount();
                canvasAtFirstPaint = canvas_->size();
            }
            // The value -1 means "not yet". A paint with no page leaves it alone, so the first
            // paint with at least one page is kept and later ones do not overwrite it.
            if (pagesAtFirstPagePaint < 0 && preview_.PageCount() >= 1) {
                pagesAtFirstPagePaint = preview_.PageCount();
                canvasAtFirstPagePaint = canvas_->size();
                auto* w = dynamic_cast<ReportPreviewWindow*>(canvas_->window());
                buildingAtFirstPagePaint = w && w->building();
            }
        }
        // False lets the event go on to the canvas. Returning true would swallow the paints being
        // counted.
        return false;
    }
    int paints = 0;
    int pagesAtFirstPaint = -1;
    QSize canvasAtFirstPaint;
    // The first paint with a page to show.
    int pagesAtFirstPagePaint = -1;
    QSize canvasAtFirstPagePaint;
    bool buildingAtFirstPagePaint = false;

private:
    PagePreview& preview_;
    // Qt clears this pointer when the canvas is destroyed. That happens while the watch still
    // exists, because the tests declare the watch before the window.
    QPointer<QWidget> canvas_;
};

// A numbered table of `rows` rows; every `slowEvery` rows the builder waits `slowMs` as a slow
// query would. `onRow` looks at the window from inside the build.
ReportEntry longTable(int rows, int slowEvery, int slowMs, std::function<void(ReportContext&, int)> onRow = {})
{
    // The parameters are copied into the builder, the callback included, since the entry outlives
    // this call. Whatever the callback itself holds by reference must live until the build is
    // over.
    return {{"1"}, [=](ReportContext& r) {
                r.SetupReportPage();
                r.Tg.StartDocument();
                r.startTable(">800|5000", "A/A|Είδος", "1|α", kShadePeach);
                // Row 1 went in with startTable, so the loop begins at 2 and `rows` is the number
                // of the last row, not of the rows appended here.
                for (int i = 2; i <= rows; ++i) {
                    r.appendRow(std::to_string(i) + "|είδος", kShadePeach, false);
                    // A zero slowEvery means no waiting, and testing it first also keeps it out of
                    // the division. With 3000 rows, a pause every 15 rows and 2 ms each, the
                    // builder sleeps 200 times, at least 400 ms in all.
                    if (slowEvery && i % slowEvery == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
                    if (onRow)
                        onRow(r, i);
                }
                r.Tg.EndDocument();
            }};
}

ReportPreviewWindow* windowOf(ReportContext& r)
{
    // Null while the control does not sit in a report window, so the callers test the result
    // before using it.
    return dynamic_cast<ReportPreviewWindow*>(r.Tg.widget()->window());
}

class BuildWhileShownTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A store file for the window to open, read by the builders below.
        Database::open(install.programDir() / "0001.mdb", Database::OpenMode::Create);
        // The window opens this file by itself and hands it to the builder as ReportDb. The handle
        // used above to create the file is not kept.
        context.storeFile = "\\0001.mdb";
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        // Qt stacks override cursors, so one left over means a set without its restore. Checked
        // here, this covers each way a build ends in these tests: complete, failed, or stopped by
        // the user.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass outlived the build";
    }
    static PreviewWindowSpec showing(PreviewWindowSpec spec)
    {
        spec.showWhileBuilding = true;
        return spec;
    }
};

TEST_F(BuildWhileShownTest, PageOneIsShownAtOnceAndTheWindowIsUsableWhileTheRestIsBuilt)
{
    struct AtShow {
        int pages = -1;
        bool visible = false, modal = false, building = false;
        std::map<int, bool> enabled;
    } atShow;
    struct Tick {
        int pages;
        int shownPage;
        double zoom;
    };
    std::vector<Tick> ticks;
    bool seen = false, acted = false, printableWhileBuilding = false;
    auto control = std::make_unique<PrinterPreview>();
    PrinterPreview* tg = control.get();
    PaintWatch watch(*tg);

    // What the user does while the report is built: pages on, zooms, tries to print, resizes.
    QTimer user;
    // A zero-interval timer fires whenever events are processed, so the ticks it records show how
    // often the build let events run.
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* w = dynamic_cast<ReportPreviewWindow*>(tg->widget()->window());
        if (!w || !w->building())
            return;
        // Waits for a third page, so that there is a page 2 to go to while the build is clearly
        // still going on. The actions are done once; later ticks only record whether their effect
        // lasted.
        if (!acted && tg->PageCount() >= 3) {
            acted = true;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(tg, &down);
            tg->userZoom(75);
            w->printItem(2)->trigger();
            // Qt ignores trigger() on a disabled action, but RunPreviewMenu does not go through
            // the action. Here the window itself must refuse while the document is incomplete.
            w->RunPreviewMenu(4);
            w->RunPreviewMenu(1);
            // Activation and fitting also settle which items are enabled, so they are run in the
            // middle of the build to see whether they switch printing back on too early.
            w->ActivatePreviewWindow();
            w->FitPreviewControl();
            for (int index : {1, 2, 4})
                printableWhileBuilding = printableWhileBuilding || w->printItem(index)->isEnabled();
        }
        ticks.push_back({tg->PageCount(), tg->ShownPage(), tg->ZoomPercent()});
    });
    user.start();

    QElapsedTimer built;
    built.start();
    PreviewWindowSpec spec = showing(stockSpec({longTable(3000, 15, 2, [&](ReportContext& r, int) {
        ReportPreviewWindow* w = windowOf(r);
        // Takes the state at the first row after the window has become visible and ignores later
        // rows. If the window never showed, the defaults stay and the checks on them fail.
        if (seen || !w || !w->isVisible())
            return;
        seen = true;
        atShow.pages = r.Tg.PageCount();
        atShow.visible = true;
        atShow.modal = w->windowModality() == Qt::ApplicationModal;
        atShow.building = w->building();
        for (int index : {1, 2, 4, 10})
            atShow.enabled[index] = w->printItem(index)->isEnabled();
    })}));
    ReportPreviewWindow w(spec, std::move(control), context, messages);
    // The whole build happens inside the constructor, so this is its full duration, event turns
    // included.
    const qint64 buildMs = built.elapsed();
    user.stop();

    // Shown, modal, when page 1 was complete, and painted with page 1 while building.
    EXPECT_EQ(atShow.pages, 1);
    EXPECT_TRUE(atShow.modal);
    EXPECT_TRUE(atShow.building);
    // The print items are off while building, but item 10 stays on: the user must be able to leave
    // a long report at any moment.
    EXPECT_EQ(atShow.enabled, (std::map<int, bool>{{1, false}, {2, false}, {4, false}, {10, true}}));
    EXPECT_EQ(watch.pagesAtFirstPaint, 1);
    EXPECT_GT(watch.canvasAtFirstPaint.height(), 500);

    // Events ran while building, as time went and not at every page; the user's page and zoom
    // stayed; nothing was printed from half a document.
    const int pages = w.Tg().PageCount();
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_TRUE(acted);
    EXPECT_LT(ticks.front().pages, pages);
    EXPECT_LT(ticks.front().pages, ticks.back().pages);
    EXPECT_EQ(ticks.back().shownPage, 2);
    EXPECT_EQ(ticks.back().zoom, 75);
    // Bounds the event turns by time: about one for each 100 ms, and three more for the start and
    // end. A build of 1000 ms may have 13 ticks, while a turn at each of its more than 40 pages
    // would go over the limit.
    EXPECT_LE(int(ticks.size()), int(buildMs / 100) + 3) << pages << " pages in " << buildMs << " ms";
    EXPECT_GT(pages, 40);
    EXPECT_TRUE(tg->asked.empty());
    EXPECT_FALSE(printableWhileBuilding) << "activation or resize enabled printing of half a document";

    // Whole: printing is back, the page the user chose stays, and the runner's exec shows it on.
    EXPECT_FALSE(w.building());
    EXPECT_FALSE(w.busy());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Tg().ShownPage(), 2);
    for (int index : {1, 2, 4})
        EXPECT_TRUE(w.printItem(index)->isEnabled()) << index;
    w.RunPreviewMenu(2);
    // Exactly one entry shows that printing works again and that the requests refused during the
    // build were dropped, not saved up and carried out at its end.
    EXPECT_EQ(tg->asked, (std::vector<int>{PreviewControl::PrintAll}));
    // exec() blocks until the window closes, so the closing has to be queued before it is entered.
    QTimer::singleShot(0, &w, [&w] { w.RunPreviewMenu(10); });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

// A query slower than the wait before page 1 shows the window empty; page 1 is then painted
// the moment it is laid out, not at the next turn of the events throttle.
TEST_F(BuildWhileShownTest, PageOneOfASlowQueryIsPaintedWhileTheRestIsLaidOut)
{
    auto control = std::make_unique<PagePreview>();
    PaintWatch watch(*control);
    bool shownBeforePageOne = false;
    QElapsedTimer queried;
    qint64 queryMs = 0;
    ReportEntry slowQuery{{"1"}, [&](ReportContext& r) {
                              r.SetupReportPage();
                              r.Tg.StartDocument();
                              r.startTable(">800|5000", "A/A|Είδος", "|", kShadePeach);
                              // The sort gives no row before it has read them all.
                              queried.start();
                              // The statement reads 3,000,000 numbers to give back 3000. The time
                              // goes into the first step(), before any row can be laid out, and
                              // the rows that follow are enough for more than 40 pages.
                              Statement st = r.ReportDb->prepare(
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000)"
                                  " SELECT i FROM n ORDER BY i DESC LIMIT 3000");
                              bool first = true;
                              while (st.step()) {
                                  if (first) {
                                      first = false;
                                      queryMs = queried.elapsed();
                                      ReportPreviewWindow* w = windowOf(r);
                                      // Both must hold at the first row: the window is up and
                                      // there is no page yet. It can only have been shown from
                                      // inside the query.
                                      shownBeforePageOne = w && w->isVisible() && r.Tg.PageCount() == 0;
                                  }
                                  r.appendRow(std::to_string(st.column(0).toInt64()) + "|είδος", kShadePeach, false);
                              }
                              r.Tg.EndDocument();
                          }};
    ReportPreviewWindow w(showing(stockSpec({slowQuery})), std::move(control), context, messages);

    // The checks below mean nothing unless the window was up before page 1, so the test stops here
    // otherwise. The time printed tells whether the query was simply quicker than the window's
    // wait.
    ASSERT_TRUE(shownBeforePageOne) << "the query took " << queryMs << " ms";
    EXPECT_GT(w.Tg().PageCount(), 40);
    EXPECT_TRUE(watch.buildingAtFirstPagePaint) << "page 1 was first painted with the whole document";
    // Exactly 1 means that the canvas was painted between the end of page 1 and the end of page 2.
    // A later turn of events would find more pages.
    EXPECT_EQ(watch.pagesAtFirstPagePaint, 1);
    EXPECT_GT(watch.canvasAtFirstPagePaint.height(), 500);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BuildWhileShownTest, ClosingTheWindowWhileBuildingStopsTheBuildAndItsDatabase)
{
    struct Case {
        const char* how;
        std::function<void(ReportPreviewWindow&)> close;
    };
    // The three ways out must leave the same state behind, so all the checks below are shared.
    const Case cases[] = {
        {"close box", [](ReportPreviewWindow& w) { w.close(); }},
        {"return item", [](ReportPreviewWindow& w) { w.printItem(10)->trigger(); }},
        {"Escape",
         [](ReportPreviewWindow& w) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&w, &esc);
         }},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        int rows = 0;
        bool closeAsked = false;
        // Rows come from a statement on the window's database, still open when the window closes.
        ReportEntry fromDatabase{
            {"1"}, [&](ReportContext& r) {
                r.SetupReportPage();
                r.Tg.StartDocument();
                r.startTable(">800|5000", "A/A|Είδος", "|", kShadePeach);
                Statement st = r.ReportDb->prepare(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) SELECT i FROM n");
                while (st.step()) {
                    r.appendRow(std::to_string(st.column(0).toInt64()) + "|είδος", kShadePeach, false);
                    ++rows;
                    ReportPreviewWindow* w = windowOf(r);
                    if (!closeAsked && w && w->isVisible() && r.Tg.PageCount() >= 3) {
                        closeAsked = true;
                        // Queued, so that the close arrives when the build next lets events run,
                        // as a user's click would, and not in the middle of this builder's row.
                        QTimer::singleShot(0, w, [w, &c] { c.close(*w); });
                    }
                    if (rows % 40 == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                r.Tg.EndDocument();
            }};
        auto w = std::make_unique<ReportPreviewWindow>(showing(stockSpec({fromDatabase})), nullptr, context, messages);
        EXPECT_TRUE(closeAsked) << c.how;
        // The limit is a tenth of the 200000 rows. Run to the end, the pauses alone would take
        // 5000 x 2 ms = 10 s; stopping under 20000 rows means that the close took effect soon
        // after it was asked for.
        EXPECT_LT(rows, 20000) << c.how;
        EXPECT_TRUE(w->stopped()) << c.how;
        EXPECT_FALSE(w->building()) << c.how;
        EXPECT_FALSE(w->busy()) << c.how;
        EXPECT_FALSE(w->isVisible()) << c.how;
        // The builder's statement was still being stepped when the close came. The window lets go
        // of the database once the build has been abandoned.
        EXPECT_EQ(w->context().ReportDb, nullptr) << c.how;
        // Stopping is the user's wish and not a failure, so no message may appear, unlike for a
        // builder that throws.
        EXPECT_TRUE(messages.shown.empty()) << c.how;

        // The runner's modal show returns at once and does not bring the window back.
        int shows = 0;
        struct ShowCount : QObject {
            int* n;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    ++*n;
                return false;
            }
        } counter;
        counter.n = &shows;
        w->installEventFilter(&counter);
        QTimer guard;
        guard.setSingleShot(true);
        // If exec() did show the window again it would wait for a user who is not there, so after
        // three seconds this closes it and lets the test end.
        QObject::connect(&guard, &QTimer::timeout, w.get(), [&w] { w->reject(); });
        guard.start(3000);
        EXPECT_EQ(w->exec(), QDialog::Rejected) << c.how;
        EXPECT_EQ(shows, 0) << c.how;
        // The timer still running means that exec() returned by itself, before the guard had to
        // step in.
        EXPECT_TRUE(guard.isActive()) << c.how;
        w->removeEventFilter(&counter);
    }
}

// A build that lays out no page for a long time, in one long statement or in a long loop of
// short ones, still shows its window, repaints it and stops when the user closes it.
TEST_F(BuildWhileShownTest, ALongStretchWithoutAPageKeepsTheWindowAliveAndClosable)
{
    struct Case {
        const char* how;
        std::function<void(ReportContext&)> work; // long unless stopped
    };
    const Case cases[] = {
        {"one statement",
         [](ReportContext& r) {
             // The builder is inside this one call for the whole time and cannot offer a turn
             // itself. The window lives only if events are run from within the running statement,
             // and the close has to interrupt it.
             r.ReportDb->scalar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000000)"
                                " SELECT count(*) FROM n");
         }},
        {"many short statements",
         [](ReportContext& r) {
             for (int i = 0; i < 3000000; ++i) {
                 r.ReportDb->scalar("SELECT ?", {i});
                 // No single statement here lasts long enough to matter, and no page is finished,
                 // so the builder offers a turn after each one. This call is also where the close
                 // can end the loop.
                 r.letEventsRun();
             }
         }},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        bool shownWhileWorking = false, workEnded = false;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            // The window is looked up among the top-level widgets because the test has no pointer
            // to it yet: the constructor is still running when this timer fires.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* w = dynamic_cast<ReportPreviewWindow*>(top);
                if (w && w->isVisible() && w->building() && !shownWhileWorking) {
                    shownWhileWorking = true;
                    w->close();
                }
            }
        });
        user.start();
        QElapsedTimer took;
        took.start();
        ReportEntry stuck{{"1"}, [&](ReportContext& r) {
                              r.SetupReportPage();
                              r.Tg.StartDocument();
                              c.work(r);
                              workEnded = true;
                              r.Tg.EndDocument();
                          }};
        auto w = std::make_unique<ReportPreviewWindow>(showing(stockSpec({stuck})), nullptr, context, messages);
        user.stop();
        EXPECT_TRUE(shownWhileWorking) << c.how;
        // Stopping leaves the builder where it stands, so the line after the work is never
        // reached. A builder must not count on its last lines being run.
        EXPECT_FALSE(workEnded) << c.how;
        EXPECT_LT(took.elapsed(), 5000) << c.how;
        EXPECT_TRUE(w->stopped()) << c.how;
        EXPECT_FALSE(w->isVisible()) << c.how;
        EXPECT_EQ(w->context().ReportDb, nullptr) << c.how;
        EXPECT_TRUE(messages.shown.empty()) << c.how << ": " << (messages.shown.empty() ? "" : messages.last().text);
    }
}

TEST_F(BuildWhileShownTest, ABuilderErrorAfterTheWindowShowsEndsTheDocumentWithAMessage)
{
    auto w = std::make_unique<ReportPreviewWindow>(showing(stockSpec({longTable(400, 0, 0,
                                                                                [](ReportContext&, int row) {
                                                                                    // Row 300 of 400 comes after the third page is
                                                                                    // complete, when the window is already on the
                                                                                    // screen, so the error meets a window the user is
                                                                                    // reading.
                                                                                    if (row == 300)
                                                                                        throw std::runtime_error(
                                                                                            "δεν υπάρχει πεδίο");
                                                                                })})),
                                                   nullptr, context, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().text.find("δεν υπάρχει πεδίο"), std::string::npos);
    EXPECT_FALSE(w->Tg().DocumentOpen());
    EXPECT_GE(w->Tg().PageCount(), 3);
    EXPECT_TRUE(w->isVisible());
    // An error is not a close: the window stays with its finished pages, printing is enabled and
    // the database is kept. Closing during the build gives the opposite on each of these points.
    EXPECT_FALSE(w->stopped());
    EXPECT_FALSE(w->building());
    EXPECT_TRUE(w->printItem(4)->isEnabled());
    EXPECT_NE(w->context().ReportDb, nullptr);
}

// A report reads one moment of the store: tills that sell while it is built neither change
// what its later sections read nor wait for it; the moment ends with the build.
TEST_F(BuildWhileShownTest, AReportReadsOneMomentAndNeverHoldsUpATill)
{
    const auto store = install.programDir() / "0001.mdb";
    auto till = Database::open(store);
    till->execute("CREATE TABLE sales (amount REAL)");
    till->execute("INSERT INTO sales VALUES (10), (20)");
    till->execute("PRAGMA busy_timeout = 0"); // a till that had to wait would fail at once
    // Each sale is a transaction of its own on the till's connection, committed before the builder
    // goes on to its next row.
    const auto sell = [&] {
        Transaction tx(*till);
        till->execute("INSERT INTO sales VALUES (5)");
        tx.commit();
    };
    struct Case {
        const char* name;
        PreviewWindowSpec spec;
        bool closesItsDatabase;
    };
    // The last case lets the builder drop the database before the build ends, so the window has to
    // finish although there is no connection left on which to end the reading.
    const Case cases[] = {
        {"stock window", stockSpec({}), false},
        {"supplier window", supplierSpec({}), false},
        {"shown from page 1", showing(stockSpec({})), false},
        {"builder lets its database go", stockSpec({}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, because the sales of earlier cases stay in the store: the
        // cases start from 2, 4, 6 and 8 rows.
        const int64_t before = till->scalar("SELECT count(*) FROM sales")->toInt64();
        std::vector<int64_t> counts;
        std::vector<double> totals;
        int sold = 0;
        PreviewWindowSpec spec = c.spec;
        spec.reports = {longTable(400, 0, 0, [&](ReportContext& r, int row) {
            // The sales at rows 3 and 200 fall between these two readings. In the first case both
            // must count 2 rows, although the till has brought the table to 4 by the second.
            if (row == 2 || row == 399) { // two sections, each its own query
                counts.push_back(r.ReportDb->scalar("SELECT count(*) FROM sales")->toInt64());
                totals.push_back(r.ReportDb->scalar("SELECT total(amount) FROM sales")->toDouble());
            }
            if (row == 3 || row == 200) { // a till commits between them; by row 200 the window shows
                EXPECT_NO_THROW(sell());
                ++sold;
            }
            if (row == 399 && c.closesItsDatabase)
                r.ReportDb.reset();
        })};
        auto w = std::make_unique<ReportPreviewWindow>(std::move(spec), nullptr, context, messages);
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
        // An error raised in the builder would leave fewer than two readings, so the size is
        // checked before they are indexed.
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0], before);
        EXPECT_EQ(counts[1], before);
        EXPECT_EQ(totals[0], totals[1]);
        EXPECT_EQ(sold, 2);
        if (!c.closesItsDatabase) {
            // The moment ends with the build: the open window reads what the tills sold.
            ASSERT_NE(w->context().ReportDb, nullptr);
            EXPECT_FALSE(w->context().ReportDb->inTransaction());
            // The same connection now counts the two sales as well. Had the reading gone on after
            // the build, it would still give the old number.
            EXPECT_EQ(w->context().ReportDb->scalar("SELECT count(*) FROM sales")->toInt64(), before + 2);
        }
        // Destroys the window, and with it the window's hold on the store, before the next case
        // starts.
        w.reset();
        messages.shown.clear();
    }
}

TEST_F(BuildWhileShownTest, AShortReportShowsWhenItEnds)
{
    auto w =
        std::make_unique<ReportPreviewWindow>(showing(stockSpec({writesPages({"1"})})), nullptr, context, messages);
    // There is no long wait and no second page to bring the window up earlier, so the end of the
    // build has to show it. No exec() has been called at this point.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(w->Tg().PageCount(), 1);
    EXPECT_TRUE(w->printItem(4)->isEnabled());
}

// An Escape typed as the window first shows (the user pressed it right after asking for the
// report) ends the window for good, however far the build has come: the asking window's modal
// show returns at once and never brings it back.
TEST_F(BuildWhileShownTest, AnEscapeAsTheWindowFirstShowsClosesItForGood)
{
    struct Case {
        const char* firstShown;
        ReportEntry report;
    };
    // The cases differ in what brings the window up: the end of page 1, the wait running out
    // before any page, and the end of the document. The first has 30 pauses of 10 ms, so plenty of
    // building is left when the key arrives.
    const Case cases[] = {
        {"at page 1's end, the build going on", longTable(300, 10, 10)},
        {"before page 1, in a long stretch",
         {{"1"},
          [](ReportContext& r) {
              r.SetupReportPage();
              r.Tg.StartDocument();
              // Sixty turns of 10 ms make at least 600 ms without a page, and each one offers
              // events a chance to run, so the window appears and gets its key inside this loop.
              for (int i = 0; i < 60; ++i) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  r.letEventsRun();
              }
              r.Tg.WriteParagraph("Αναφορά" + r.LineBreak);
              r.Tg.EndDocument();
          }}},
        {"at the end of a short build",
         {{"1"},
          [](ReportContext& r) {
              r.SetupReportPage();
              r.Tg.StartDocument();
              // A plain sleep with no turn offered: the window cannot appear here, and the Escape
              // meets a build that has nothing left to write.
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              r.Tg.WriteParagraph("Αναφορά" + r.LineBreak);
              r.Tg.EndDocument();
          }}},
    };
    // The Escape waits for the window's first show and goes with the first events that run then.
    struct EscapeAtFirstShow : QObject {
        bool typed = false;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            auto* w = dynamic_cast<ReportPreviewWindow*>(watched);
            if (w && e->type() == QEvent::Show && !typed) {
                typed = true;
                QTimer::singleShot(0, w, [w] { test::HandOverKeys(w, {{Qt::Key_Escape, Qt::NoModifier, {}}}); });
            }
            return false;
        }
    };
    struct ShowCount : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                ++shows;
            return false;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstShown);
        messages.shown.clear();
        EscapeAtFirstShow escape;
        // Installed on the application because the window does not exist yet; its constructor both
        // creates and shows it. The filter thus sees the events of other objects too, and the cast
        // picks out the report window.
        qApp->installEventFilter(&escape);
        auto w = std::make_unique<ReportPreviewWindow>(showing(stockSpec({c.report})), nullptr, context, messages);
        qApp->removeEventFilter(&escape);
        ASSERT_TRUE(escape.typed);
        EXPECT_FALSE(w->isVisible());
        // True also in the third case, where the document was already complete: the Escape counts
        // as stopping the window however little was left to stop.
        EXPECT_TRUE(w->stopped());
        EXPECT_FALSE(w->building());
        EXPECT_EQ(w->context().ReportDb, nullptr);
        EXPECT_TRUE(messages.shown.empty());

        ShowCount counter;
        w->installEventFilter(&counter);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, w.get(), [&w] { w->reject(); });
        guard.start(2000);
        EXPECT_EQ(w->exec(), QDialog::Rejected);
        EXPECT_EQ(counter.shows, 0);
        EXPECT_TRUE(guard.isActive()) << "the window came back and had to be closed again";
        w->removeEventFilter(&counter);
    }
}

TEST_F(FrameTest, SupplierWindowStepsPagesWithinTheDocument)
{
    struct Case {
        int pages;
        int from;
        int step;
        int expected;
    };
    // Steps past either end stay where they are: from page 3 of 3, Next gives 3, and from page 1,
    // Previous gives 1. With a single page both directions stay on it.
    const Case cases[] = {
        {3, 1, pageStep::Next, 2},     {3, 3, pageStep::Next, 3}, {3, 1, pageStep::Previous, 1},
        {3, 2, pageStep::Previous, 1}, {1, 1, pageStep::Next, 1}, {1, 1, pageStep::Previous, 1},
    };
    for (const Case& c : cases) {
        auto control = std::make_unique<RecordingPreview>();
        RecordingPreview* tg = control.get();
        tg->pagesAtEnd = c.pages;
        PreviewWindowSpec spec = supplierSpec({writesPages({"1"})});
        spec.openDatabase = false;
        ReportPreviewWindow w(spec, std::move(control), context, messages);
        // The starting page is set after construction, because the pages exist only once the build
        // inside the constructor is over.
        tg->ShownPage(c.from);
        w.StepPreviewPage(c.step);
        EXPECT_EQ(tg->ShownPage(), c.expected) << c.pages << " " << c.from << " " << c.step;
    }
}

TEST_F(FrameTest, SupplierWindowMarksACustomZoomAndItsZoomItemsDoNothing)
{
    RecordingPreview* tg = nullptr;
    auto w = window(supplierSpec({writesPages({"1"})}), tg);
    EXPECT_TRUE(w->zoomItem(zoom::Full)->isChecked());
    EXPECT_EQ(tg->ZoomPercent(), 100);
    // Plays a zoom made in the control itself and not through the menu. The window has to hear of
    // it, put the figure in the custom item's caption and move the mark there.
    tg->userZoom(75);
    EXPECT_EQ(w->zoomItem(zoom::Custom)->text().toStdString(), "Cust 75");
    for (int i = 1; i <= zoom::Count; ++i)
        EXPECT_EQ(w->zoomItem(i)->isChecked(), i == zoom::Custom) << i;
    w->zoomItem(3)->trigger();
    EXPECT_EQ(tg->ZoomPercent(), 75);
    // A checkable Qt action changes its own mark when triggered, so the window must put the mark
    // back on the custom item, or the menu would show a zoom that is not in use.
    for (int i = 1; i <= zoom::Count; ++i)
        EXPECT_EQ(w->zoomItem(i)->isChecked(), i == zoom::Custom) << i;

    // a window whose items select the zoom
    PreviewWindowSpec selecting = supplierSpec({});
    // With this set, the same item that did nothing above changes the zoom, here to 50, and takes
    // the mark.
    selecting.zoomSelects = true;
    auto s = window(selecting, tg);
    s->zoomItem(3)->trigger();
    EXPECT_EQ(tg->ZoomPercent(), 50);
    for (int i = 1; i <= zoom::Count; ++i)
        EXPECT_EQ(s->zoomItem(i)->isChecked(), i == 3) << i;
}

TEST_F(FrameTest, PageSetupOfTheTwoWindows)
{
    for (PageSetupKind kind : {PageSetupKind::Stock, PageSetupKind::Supplier}) {
        RecordingPreview tg;
        ReportContext r(tg, messages, kind);
        // Set to 1 first, so that the 0 expected afterwards can only come from SetupReportPage.
        tg.PageOrientation(1);
        r.SetupReportPage();
        EXPECT_EQ(tg.PageOrientation(), 0);
        EXPECT_EQ(tg.MarginLeft(), 350);
        EXPECT_EQ(tg.MarginTop(), 850);
        EXPECT_EQ(tg.MarginRight(), 450);
        // The bottom margin is the one setting checked here that depends on the kind of window;
        // the others must be equal for both.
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
    // The toggle starts at false and turns over at each plain row. The optional last argument says
    // which state gets the colour, so rows 1 and 3 both meet false, yet row 1 is recorded with "0"
    // and row 3 with the peach shade.
    r.appendRow("1|α", r.ShadeGrey);         // toggle false: no shade
    r.appendRow("2|β", r.ShadeGrey);         // toggle true: grey
    r.appendRow("3|γ", r.ShadePeach, false); // the other phase: toggle false gives the colour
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
    // The bold and red of the totals row must end with it; the next plain row is back to normal
    // type and black.
    EXPECT_FALSE(w[5].font.Bold);
    EXPECT_EQ(w[5].textColor, 0);
    // Still 1 after four plain rows, so RowNumber is not a count of the rows appended.
    EXPECT_EQ(r.RowNumber, 1);
}

TEST_F(FrameTest, ChoiceOverTheLimitIsRefusedWithAMessage)
{
    struct Case {
        int selected;
        bool refused;
    };
    // The limit is inclusive: 20 choices pass and 21 are refused. Choosing nothing is not refused
    // either.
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
        // The check does not touch the preview whatever its answer, so a builder can ask before it
        // has set up a page or started a document.
        EXPECT_TRUE(tg.calls.empty());
    }
}

TEST_F(FrameTest, EmptyResultSentenceStoreHeadingAndSelectionFilter)
{
    RecordingPreview tg;
    ReportContext r(tg, messages);
    // This context was given no store, so the heading falls back to the name "Αγνωστη" and the
    // code 0000.
    r.writeStoreHeading();
    // The 14 is the type size and the 2 the number of line breaks after the text, which is why the
    // title is recorded with "\r\r" at its end.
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
    // The bold and the size of 14 end with the title: the sentence that follows is plain and back
    // at 11.
    EXPECT_FALSE(w[3].font.Bold);
    EXPECT_EQ(w[3].font.Size, 11);

    // With nothing selected the filter is empty, so it adds no condition and does not produce an
    // empty pair of brackets.
    EXPECT_TRUE(SelectionFilter("AA_pelath", {}).empty());
    SqlFilter f = SelectionFilter("Kvdikos", {Value("A'1"), Value("B2")});
    // Each value gets a placeholder and travels as a parameter, so the quote in A'1 never enters
    // the SQL text. The brackets keep the "or" together when the filter is joined to other
    // conditions.
    EXPECT_EQ(f.sql, "(Kvdikos=? or Kvdikos=?)");
    EXPECT_EQ(f.params, (Params{Value("A'1"), Value("B2")}));
}

} // namespace
} // namespace kiostra
