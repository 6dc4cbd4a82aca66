#include "reports/ReportPreviewWindow.h"

#include "database/FileCheck.h"
#include "common/Procs.h"
#include "platform/Log.h"
#include "platform/IniFile.h"
#include "platform/Regional.h"
#include "reports/PagePreview.h"
#include "widgets/WindowHelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <optional>

namespace kiostra {

namespace {

// Thrown at a page completion when the user closed the window while the document was being
// written: it unwinds the builder. Not a std::exception, so that no handler takes it for an error.
struct BuildStopped {};

// While a shown window builds, events run at a page completion at most this often.
constexpr qint64 kEventsEveryMs = 100;
// A build that has not laid out page 1 by then shows its window all the same.
constexpr qint64 kShowBeforePageOneMs = 300;
// Engine steps between two looks at the clock while a statement of the report runs.
constexpr int kStepsBetweenLooks = 2000;
// How long a shown window waits for the window system to put it on the screen.
constexpr qint64 kExposeWaitMs = 500;

const char* const kZoomCaptions[zoom::Count] = {"25", "30", "50", "75", "80", "100", "120", "150"};
constexpr double kZoomValues[zoom::Count] = {25, 30, 50, 75, 80, 100, 120, 150};

struct ItemText {
    int index;
    const char* caption;
    const char* key;
};
constexpr ItemText kItems[] = {
    {1, "Επιλογή εκτυπωτή", "smenu1"},     {2, "Εκτύπωση", "smenu2"},   {4, "Εκτύπωση τρέχουσας", "smenu3"},
    {6, "Εκτύπωση στον ακίδος", "smenu4"}, {10, "Επιστροφή", "smenu5"}, {5, "Επιστροφή", "smenu5"},
};

const ItemText* itemText(int index)
{
    for (const ItemText& t : kItems)
        if (t.index == index)
            return &t;
    return nullptr;
}

double twipsPerPixel(const QWidget* w)
{
    return 1440.0 / std::max(1, w->logicalDpiX());
}

std::string zoomText(double v)
{
    if (std::fabs(v - std::round(v)) < 1e-9)
        return std::to_string(int64_t(std::llround(v)));
    std::string s = regional::fixedText(v, 6);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

} // namespace

PreviewWindowSpec stockReportWindowSpec(std::vector<ReportEntry> reports)
{
    PreviewWindowSpec s;
    s.reports = std::move(reports);
    return s;
}

PreviewWindowSpec supplierReportWindowSpec(std::vector<ReportEntry> reports)
{
    PreviewWindowSpec s;
    s.name = "pEktypvsh";
    s.noPrinterSection = "pEktypvsh";
    s.pageSetup = PageSetupKind::Supplier;
    s.widthTwips = 14520;
    s.hourglassWhileBuilding = false;
    s.eventsBeforeBuilding = false;
    s.items = {1, 2, 4, 10};
    s.hideDotMatrixItem = false;
    s.zoomMenu = true;
    s.pageMenu = true;
    s.reports = std::move(reports);
    return s;
}

ReportPreviewWindow::ReportPreviewWindow(PreviewWindowSpec spec, std::unique_ptr<PreviewControl> control,
                                         const WindowContext& window, Messages& messages, QWidget* parent)
        : QDialog(parent), spec_(std::move(spec)), window_(window), messages_(messages),
          control_(control ? std::move(control) : std::make_unique<PagePreview>())
{
    setObjectName(QString::fromStdString(spec_.name));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    area_ = new QWidget(this);
    layout->addWidget(area_, 1);
    if (QWidget* w = control_->widget())
        w->setParent(area_);
    const double k = twipsPerPixel(this);
    resize(int(spec_.widthTwips / k), int(spec_.heightTwips / k));
    buildMenus();
    context_ = std::make_unique<ReportContext>(*control_, messages_, spec_.pageSetup);
    SetPageFooter();
    SetUpControls(this);
    // Centred before the window system first shows it, and again once a window manager has
    // framed it; each activation centres it as well.
    if (spec_.centre)
        CentreFormWhenShown(this);
    DispatchReport();
}

ReportPreviewWindow::~ReportPreviewWindow()
{
    ClosePreviewWindow();
    if (QWidget* w = control_->widget())
        w->setParent(nullptr); // the control is ours, not the dialog's
}

void ReportPreviewWindow::buildMenus()
{
    printMenu_ = menuBar_->addMenu(QString::fromUtf8("Εκτυπώσεις"));
    printMenu_->setObjectName(QStringLiteral("ektypvs_1"));
    for (int index : spec_.items) {
        const ItemText* t = itemText(index);
        auto* a = printMenu_->addAction(QString::fromUtf8(t ? t->caption : ""));
        a->setObjectName(QStringLiteral("ektypvshs_%1").arg(index));
        if (index == 2)
            a->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
        if (index == 6) {
            a->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
            // Hidden from the start, not only once the database is open: a window whose store
            // does not open still shows its menu.
            a->setVisible(!spec_.hideDotMatrixItem);
        }
        if (index == spec_.returnItem)
            a->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
        connect(a, &QAction::triggered, this, [this, index] { RunPreviewMenu(index); });
        printItems_[index] = a;
    }
    if (spec_.zoomMenu) {
        QMenu* zoo = menuBar_->addMenu(QStringLiteral("Zoom"));
        zoo->setObjectName(QStringLiteral("zoo"));
        for (int i = 0; i < zoom::Count; ++i) {
            auto* a = zoo->addAction(QString::fromLatin1(kZoomCaptions[i]));
            a->setObjectName(QStringLiteral("zom_%1").arg(i + 1));
            a->setCheckable(true);
            a->setChecked(i + 1 == zoom::Full);
            connect(a, &QAction::triggered, this, [this, i] { SelectZoom(i + 1); });
            zoomItems_.push_back(a);
        }
    }
    if (spec_.pageMenu) {
        auto* next = menuBar_->addAction(QStringLiteral(">>"));
        next->setObjectName(QStringLiteral("selida_0"));
        connect(next, &QAction::triggered, this, [this] { StepPreviewPage(pageStep::Next); });
        auto* prev = menuBar_->addAction(QStringLiteral("<<"));
        prev->setObjectName(QStringLiteral("selida_1"));
        connect(prev, &QAction::triggered, this, [this] { StepPreviewPage(pageStep::Previous); });
        if (spec_.pageListMenu) {
            QMenu* pages = menuBar_->addMenu(QString::fromUtf8("Σελίδες"));
            pages->setObjectName(QStringLiteral("selides"));
        }
    }
    if (spec_.zoomMenu)
        control_->ZoomChanged = [this] { ShowCustomZoom(); };
}

QAction* ReportPreviewWindow::printItem(int index) const
{
    auto it = printItems_.find(index);
    return it == printItems_.end() ? nullptr : it->second;
}

QAction* ReportPreviewWindow::zoomItem(int index) const
{
    return index >= 1 && index <= int(zoomItems_.size()) ? zoomItems_[size_t(index - 1)] : nullptr;
}

void ReportPreviewWindow::InitPreviewWindow()
{
    control_->PaperSize(int(PaperCode::A4));
    control_->ZoomPercent(100);
    context_->RowShadeToggle = false;
    context_->ShadeGrey = kShadeGrey;
    context_->ShadeGreen = kShadeGreen;
    context_->ShadePeach = kShadePeach;
    if (spec_.openDatabase) {
        // Reports only read: the connection refuses any write.
        context_->ReportDb = openCurrentStoreForReading(window_);
    }
    if (spec_.showWhileBuilding) {
        // A long statement or a long loop between two pages keeps the window alive too.
        if (context_->ReportDb)
            context_->ReportDb->whileRunning([this] { return LetEventsRun(); }, kStepsBetweenLooks);
        context_->eventsHook = [this] {
            if (!LetEventsRun())
                throw BuildStopped{};
        };
    }
    if (spec_.hideDotMatrixItem)
        if (QAction* a = printItem(6))
            a->setVisible(false);
    context_->showDotMatrixItem = [this](bool on) {
        if (QAction* a = printItem(6))
            a->setVisible(on);
    };
}

void ReportPreviewWindow::DispatchReport()
{
    context_->reportNumber = spec_.request.number;
    try {
        InitPreviewWindow();
    } catch (const std::exception& e) {
        // Without its database the window shows an empty preview; the program goes on.
        messages_.show(std::string("Η βάση δεδομένων του καταστήματος δεν άνοιξε.\r") + e.what(), kDefaultTitle,
                       MsgIcon::Critical);
        return;
    }
    std::optional<HourglassScope> hourglass;
    if (spec_.hourglassWhileBuilding)
        hourglass.emplace(hourglass_);
    if (spec_.eventsBeforeBuilding)
        QApplication::processEvents();
    building_ = true;
    UpdatePrintItems();
    sinceEvents_.start();
    // The whole document reads one moment of the store, however long it takes and however
    // many queries it runs, so that its sections agree while tills go on selling.
    Database* const readFrom = context_->ReportDb.get();
    std::optional<ReadTransaction> moment;
    try {
        if (readFrom)
            moment.emplace(*readFrom);
    } catch (const std::exception& e) {
        messages_.show(std::string("Η βάση δεδομένων του καταστήματος δεν άνοιξε.\r") +
                           workErrorText(e, readFrom->path()),
                       kDefaultTitle, MsgIcon::Critical);
        building_ = false;
        UpdatePrintItems();
        return;
    }
    for (const ReportEntry& entry : spec_.reports) {
        bool match = false;
        for (const std::string& n : entry.numbers)
            match = match || n == spec_.request.number;
        if (!match)
            continue;
        try {
            if (entry.build)
                entry.build(*context_);
        } catch (const BuildStopped&) {
            stopRequested_ = true;
        } catch (const std::exception& e) {
            if (stopWanted()) {
                // The statement running when the user closed the window was interrupted.
                stopRequested_ = true;
            } else {
                // Builders handle no errors: what was written so far stays in the preview.
                if (control_->DocumentOpen())
                    control_->EndDocument();
                messages_.show(std::string("Η εκτύπωση δεν ολοκληρώθηκε.\r") + e.what(), kDefaultTitle,
                               MsgIcon::Critical);
            }
        }
        break;
    }
    if (moment && context_->ReportDb.get() != readFrom)
        moment->forget(); // the builder closed the connection, and the moment with it
    moment.reset();
    building_ = false;
    hourglass.reset();
    if (stopRequested_ || (shownWhileBuilding_ && !isVisible())) {
        // Closed while building: the half-built document goes with its database, and the
        // asking window's modal show returns at once.
        stopped_ = true;
        hide();
        ClosePreviewWindow();
        return;
    }
    UpdatePrintItems();
    if (spec_.showWhileBuilding) {
        if (shownWhileBuilding_)
            control_->ShowPagesSoFar();
        else
            ShowWhileBuilding();
        if (!isVisible()) {
            // Closed as it first showed (an Escape typed while the report was asked for): ended
            // for good, the asking window's modal show does not bring it back.
            stopped_ = true;
            ClosePreviewWindow();
        }
    }
}

void ReportPreviewWindow::PageCompleted()
{
    if (!spec_.showWhileBuilding || !building_)
        return;
    if (!shownWhileBuilding_) {
        ShowWhileBuilding();
    } else {
        // A window shown before page 1 (a slow query) paints page 1 at once: the throttle
        // only spaces out the pages after it.
        const bool pageOne = pagesBegun_ == 2;
        if (!pageOne && sinceEvents_.elapsed() < kEventsEveryMs)
            return;
        control_->ShowPagesSoFar();
        QApplication::processEvents();
    }
    sinceEvents_.restart();
    if (stopRequested_ || !isVisible())
        throw BuildStopped{};
}

bool ReportPreviewWindow::LetEventsRun()
{
    if (!building_)
        return true;
    if (stopWanted())
        return false;
    if (!spec_.showWhileBuilding || inEvents_)
        return true;
    if (sinceEvents_.elapsed() < (shownWhileBuilding_ ? kEventsEveryMs : kShowBeforePageOneMs))
        return true;
    inEvents_ = true;
    if (!shownWhileBuilding_) {
        ShowWhileBuilding(); // with the pages so far, none yet: the user sees it is at work
    } else {
        control_->ShowPagesSoFar();
        QApplication::processEvents();
    }
    inEvents_ = false;
    sinceEvents_.restart();
    return !stopWanted();
}

void ReportPreviewWindow::ShowWhileBuilding()
{
    shownWhileBuilding_ = true;
    setWindowModality(Qt::ApplicationModal);
    control_->ShowPagesSoFar();
    show();
    // The window system puts a new window on the screen in its own time: wait for it briefly,
    // so that page 1 is painted before the build goes on.
    QElapsedTimer waited;
    waited.start();
    QApplication::processEvents();
    while (isVisible() && !stopRequested_ && windowHandle() && !windowHandle()->isExposed() &&
           waited.elapsed() < kExposeWaitMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
}

int ReportPreviewWindow::exec()
{
    // Shown by its build and no longer on the screen: its user closed it before this show.
    if (stopped_ || (shownWhileBuilding_ && !isVisible()))
        return QDialog::Rejected;
    return QDialog::exec();
}

void ReportPreviewWindow::SetPageFooter()
{
    control_->NewPage = [this] {
        control_->PageFooterText(spec_.footerFirst);
        // From page 2 on, a page begins when the one before it is complete.
        if (++pagesBegun_ > 1)
            PageCompleted();
    };
    control_->BeforeFooter = [this] { control_->PageFooterText(spec_.footerSecond); };
}

void ReportPreviewWindow::ShowPrinterState(const std::string& noPrinterText)
{
    const bool present = control_->PrinterAvailable();
    if (present)
        setWindowTitle(QString::fromStdString(kPrinterTitlePrefix + control_->PrinterName()));
    else
        setWindowTitle(QString::fromStdString(noPrinterText));
    UpdatePrintItems();
}

void ReportPreviewWindow::UpdatePrintItems()
{
    // Choosing a printer and printing wait for the whole document; the two first need a printer.
    const bool present = control_->PrinterAvailable();
    for (auto& [index, action] : printItems_) {
        if (index == spec_.returnItem)
            continue;
        action->setEnabled(!building_ && (present || (index != 1 && index != 2)));
    }
}

void ReportPreviewWindow::ActivatePreviewWindow()
{
    if (spec_.centre)
        CentreForm(this);
    const std::string noPrinter = iniCaption(spec_.noPrinterSection, "Caption", kNoPrinterDefault);
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    ShowPrinterState(noPrinter);
    printMenu_->setTitle(QString::fromStdString(iniCaption(spec_.name, "menu1", "Εκτυπώσεις")));
    for (auto& [index, action] : printItems_)
        if (const ItemText* t = itemText(index))
            action->setText(QString::fromStdString(iniCaption(spec_.name, t->key, t->caption)));
}

void ReportPreviewWindow::FitPreviewControl()
{
    try {
        const double k = twipsPerPixel(this);
        control_->Placement(100, 100, int(width() * k) - 300, int(height() * k) - 900);
        ShowPrinterState(kNoPrinterOnResize);
    } catch (...) {
        logCaught("report window, fitting the preview");
    }
}

void ReportPreviewWindow::RunPreviewMenu(int index)
{
    if (building_) {
        // Half a document is never printed; returning stops the build.
        if (index == spec_.returnItem) {
            stopRequested_ = true;
            hide();
        }
        return;
    }
    {
        HourglassScope busy(hourglass_);
        if (!busy.entered())
            return;
        switch (index) {
        case 1:
            control_->ChoosePrinter(0);
            setWindowTitle(QString::fromStdString(kPrinterTitlePrefix + control_->PrinterName()));
            break;
        case 2:
        case 4:
            if (!control_->PrinterAvailable()) {
                messages_.show(kNoPrinterInstalled, kDefaultTitle, MsgIcon::Exclamation);
                break;
            }
            control_->PrintAction(index == 2 ? PreviewControl::PrintAll : PreviewControl::PrintShown);
            break;
        default: break;
        }
    }
    if (index == spec_.returnItem)
        hide();
}

void ReportPreviewWindow::StepPreviewPage(int index)
{
    const int shown = control_->ShownPage();
    if (index == pageStep::Next && shown < control_->PageCount())
        control_->ShownPage(shown + 1);
    else if (index == pageStep::Previous && shown >= 2)
        control_->ShownPage(shown - 1);
}

void ReportPreviewWindow::ShowCustomZoom()
{
    QAction* custom = zoomItem(zoom::Custom);
    if (!custom)
        return;
    custom->setText(QString::fromStdString("Cust " + zoomText(control_->ZoomPercent())));
    for (QAction* a : zoomItems_)
        a->setChecked(false);
    custom->setChecked(true);
}

void ReportPreviewWindow::SelectZoom(int index)
{
    if (index < 1 || index > int(zoomItems_.size()))
        return;
    if (!spec_.zoomSelects) {
        // The items carry no action: undo the check the click toggled.
        zoomItems_[size_t(index - 1)]->setChecked(!zoomItems_[size_t(index - 1)]->isChecked());
        return;
    }
    for (QAction* a : zoomItems_)
        a->setChecked(false);
    control_->ZoomPercent(kZoomValues[index - 1]);
    zoomItems_[size_t(index - 1)]->setChecked(true);
}

void ReportPreviewWindow::ClosePreviewWindow()
{
    if (closed_ || !context_)
        return;
    closed_ = true;
    try {
        context_->ReportRecords.reset();
    } catch (...) {
        logCaught("report window, closing the report's records");
    }
    try {
        context_->ReportDb.reset();
    } catch (...) {
        logCaught("report window, closing the report's database");
    }
}

bool ReportPreviewWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ActivatePreviewWindow();
    return QDialog::event(e);
}

void ReportPreviewWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FitPreviewControl();
}

void ReportPreviewWindow::closeEvent(QCloseEvent* e)
{
    if (building_)
        stopRequested_ = true; // the builder unwinds first, then its database is closed
    else
        ClosePreviewWindow();
    QDialog::closeEvent(e);
}

} // namespace kiostra
