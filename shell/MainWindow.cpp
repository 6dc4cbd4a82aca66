#include "shell/MainWindow.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "shell/AboutWindow.h"
#include "shell/MainActions.h"
#include "shell/Startup.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "shell/StoreSelectionWindow.h"
#include "shell/WindowRegistry.h"
#include "widgets/KeptKeys.h"
#include "widgets/RegisterTalk.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kiostra::shell {

namespace ss = kiostra::storesettings;

namespace {

MainWindow* g_mainWindow = nullptr;

constexpr int kTickerStart = 32768;
constexpr int kTickerAfterRefresh = 45000;
constexpr int kTickerSwitchedOn = 65535;
constexpr int kMinuteInterval = 60000;
constexpr const char* kSalesWindow = "Timologhsh"; // the window of the menu's sales entry
constexpr std::string_view kStoreDetailsWindow = "StoixeiaKatasthmatos";

// The small borderless "please wait" panel shown while the store is opened.
class WaitPanel : public QWidget {
public:
    WaitPanel() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
    {
        setObjectName("Message");
        auto* label = new QLabel(QString::fromUtf8("Περιμένετε Εργάζομαι"), this);
        label->setObjectName("SSPanel1");
        label->setAlignment(Qt::AlignCenter);
        label->setFont(QFont("Arial", 12));
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        resize(5415 / 15, 1695 / 15);
        CentreFormWhenShown(this);
    }
};

// Ends a window Qt owns at once, not at the next turn of the event loop as its own close
// would: a criteria window lets go of the report hooks in its destructor, and the fresh copy
// that replaces it sets them up anew.
void endNow(QPointer<QWidget>& window)
{
    const std::unique_ptr<QWidget> taken(window.data());
    window.clear();
}

} // namespace

// ---- VbTimer -----------------------------------------------------------------------------

VbTimer::VbTimer(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &VbTimer::tick);
}

void VbTimer::setInterval(int ms)
{
    interval_ = ms < 0 ? 0 : ms;
    apply();
}

void VbTimer::setEnabled(bool on)
{
    enabled_ = on;
    apply();
}

void VbTimer::apply()
{
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

// ---- MainWindow --------------------------------------------------------------------------

MainWindow::MainWindow(WindowContext& context, Messages& messages, QWidget* parent)
        : QMainWindow(parent), messages_(messages), context_(context)
{
    g_mainWindow = this;
    setObjectName("kentrikh");
    setWindowTitle(QString::fromUtf8("Πρακτορείο τύπου και περιοδικών"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    image_ = new QLabel(this);
    image_->setObjectName("Image1");
    image_->setScaledContents(true);
    setCentralWidget(image_);
    version_ = new QLabel(image_);
    version_->setObjectName("VersionLine");
    QFont f = version_->font();
    f.setPointSize(12);
    version_->setFont(f);

    buildMenus();
    endProgram_ = [] { QCoreApplication::exit(0); };
    connect(&shortage_, &VbTimer::tick, this, &MainWindow::shortageTick);
    connect(&minute_, &VbTimer::tick, this, &MainWindow::minuteTick);
    // The frame fills the work area: at the show, and again once a window manager has given the
    // window its title bar and border.
    PlaceWhenShown(this, FillWorkArea);
    SetUpControls(this);
    TakesNoScan(this); // a scan typed here (the sales window behind it) has no place: heard, not lost
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->onF12 = [this] { exitProgram(); };
}

MainWindow::~MainWindow()
{
    // Windows still open go with their parent, this window.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

MainWindow* MainWindow::instance()
{
    return g_mainWindow;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    for (const MenuGroupDef& g : menuGroups()) {
        groupEnabled_[g.id] = true;
        if (std::string_view(g.id) == "abt") {
            // The About menu has no entries: the menu itself opens the window.
            about_ = bar->addAction(QString::fromUtf8(g.caption));
            about_->setObjectName("abt");
            connect(about_, &QAction::triggered, this, [this] { dispatch("abt"); });
            continue;
        }
        QMenu* menu = bar->addMenu(QString::fromUtf8(g.caption));
        menu->setObjectName(g.id);
        menu->menuAction()->setObjectName(QString::fromUtf8(g.id) + "_menu");
        groups_[g.id] = menu;
    }
    for (const MenuItemDef& d : menuItems()) {
        QMenu* menu = groups_.at(d.group);
        QAction* a = menu->addAction(QString::fromUtf8(d.caption));
        a->setObjectName(QString::fromStdString(objectNameOf(d.id)));
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
        // Actions live on the window too, so their shortcuts work without opening a menu.
        addAction(a);
        const std::string id = d.id;
        connect(a, &QAction::triggered, this, [this, id] { dispatch(id); });
        items_[d.id] = a;
    }
    QAction* ticker = items_.at("stoix(20)");
    ticker->setCheckable(true);
    ticker->setChecked(true);
    refreshMenuStates();
}

QAction* MainWindow::item(std::string_view id) const
{
    if (id == "abt")
        return about_;
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* MainWindow::group(std::string_view id) const
{
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second;
}

bool MainWindow::itemAvailable(const MenuItemDef& def) const
{
    switch (def.action) {
    case MenuAction::None: return true;
    case MenuAction::Command: {
        const std::string_view t = def.target;
        if (t == "LastExport" || t == "ShortageSwitch" || t == "EpiloghKatasthmatos" || t == "Exit" ||
            t == "DeleteReturnedPressItems")
            return true;
        return isWindowRegistered(t);
    }
    default: return isWindowRegistered(def.target);
    }
}

bool MainWindow::menuGroupEnabled(std::string_view g) const
{
    auto it = groupEnabled_.find(g);
    return it != groupEnabled_.end() && it->second && rightsEnableGroup(g, context_.userName, context_.rights);
}

void MainWindow::setMenuGroupEnabled(std::string_view g, bool on)
{
    auto it = groupEnabled_.find(g);
    if (it == groupEnabled_.end())
        return;
    it->second = on;
    refreshMenuStates();
}

void MainWindow::refreshMenuStates()
{
    const UserRights& rights = context_.rights;
    for (auto& [id, menu] : groups_) {
        menu->menuAction()->setVisible(rightsShowGroup(id, context_.userName, rights));
        menu->menuAction()->setEnabled(menuGroupEnabled(id));
    }
    for (const MenuItemDef& d : menuItems()) {
        QAction* a = items_.at(d.id);
        const bool visible = !d.deliveredHidden && rightsShowItem(d.id, context_.userName, rights);
        a->setVisible(visible);
        // A hidden entry is disabled too, so its shortcut does nothing.
        a->setEnabled(visible && itemAvailable(d) && menuGroupEnabled(d.group));
    }
}

void MainWindow::applyRights()
{
    refreshMenuStates();
}

void MainWindow::dispatch(std::string_view id)
{
    if (id == "abt") {
        showAbout();
        return;
    }
    const MenuItemDef* def = findMenuItem(id);
    if (!def)
        return;
    // The handler asks again what the menu state already says.
    const UserRights& rights = context_.rights;
    if (def->deliveredHidden || !rightsShowItem(def->id, context_.userName, rights) || !menuGroupEnabled(def->group) ||
        !itemAvailable(*def))
        return;

    if (std::string_view(def->group) == "kinh") {
        const HourglassScope busy(hourglass_);
        if (!busy.entered())
            return; // an earlier action of this menu is still running
        QCoreApplication::processEvents();
        if (def->action == MenuAction::Sales) {
            if (salesSettingsReady(messages_))
                openWindow(*def);
        } else if (def->action == MenuAction::Command) {
            runCommand(*def);
        } else {
            openWindow(*def);
        }
        return;
    }
    if (def->action == MenuAction::Command) {
        runCommand(*def);
    } else if (def->action != MenuAction::None) {
        openWindow(*def);
        if (def->target == kStoreDetailsWindow)
            storeDetailsClosed();
    }
}

void MainWindow::openWindow(const MenuItemDef& def)
{
    const std::string name = def.target;
    const bool modeless = def.action == MenuAction::Modeless || def.action == MenuAction::Sales;
    if (modeless || def.action == MenuAction::Criteria) {
        QPointer<QWidget>& existing = openWindows_[name];
        if (def.action == MenuAction::Criteria)
            endNow(existing); // a criteria window always starts fresh
        if (!existing) {
            if (std::unique_ptr<QWidget> fresh = createWindow(name, context_, messages_, this)) {
                fresh->setAttribute(Qt::WA_DeleteOnClose);
                existing = fresh.release(); // from now on Qt's: its parent or its own close
            }
        }
        if (existing) {
            existing->show();
            if (modeless) {
                existing->raise();
                existing->activateWindow();
            }
        }
        return;
    }
    // Modal: shown, then deleted as soon as it closes.
    const std::unique_ptr<QWidget> w = createWindow(name, context_, messages_, this);
    if (!w)
        return;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto* dialog = qobject_cast<QDialog*>(w.get())) {
        dialog->exec();
    } else {
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        QEventLoop loop;
        while (w->isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void MainWindow::runCommand(const MenuItemDef& def)
{
    const std::string_view t = def.target;
    if (t == "LastExport")
        showLastExport(currentStorePath(context_), messages_);
    else if (t == "DeleteReturnedPressItems")
        DeleteReturnedPressItems(currentStorePath(context_), messages_);
    else if (t == "ShortageSwitch")
        toggleShortageTicker();
    else if (t == "EpiloghKatasthmatos")
        selectStore();
    else if (t == "Exit")
        exitProgram();
    else
        createWindow(t, context_, messages_, this); // a registered action (the stock rebuild)
}

void MainWindow::toggleShortageTicker()
{
    QAction* a = items_.at("stoix(20)");
    if (a->isChecked()) {
        // The click has already flipped the tick: it was off and is now on.
        shortage_.setInterval(kTickerSwitchedOn);
    } else {
        shortage_.setInterval(0);
    }
}

void MainWindow::selectStore()
{
    StoreSelectionWindow window(context_, messages_, this);
    connect(&window, &StoreSelectionWindow::storeChosen, this, [this] { followStore(); });
    connect(&window, &StoreSelectionWindow::storesScanned, this, [this](int count) {
        setStoreCount(count);
        refreshMenuStates();
    });
    window.exec();
}

void MainWindow::followStore()
{
    setWindowTitle(qs(storeCaptionFromSettings()));
    // The ticker and the minute timer follow the store made current.
    wireStore();
}

void MainWindow::storeDetailsClosed()
{
    // A store the details leave current (another code, a new store) is the one sold in from
    // now on: the window names it, and its counters, ticker and timer are its own.
    if (followStoreDetails(context_, messages_))
        followStore();
    // A store made there is offered in "Επιλογή καταστήματος" at once, whichever store stays.
    try {
        setStoreCount(int(ScanStoreFiles().size()));
    } catch (const std::exception&) {
        logCaught("store details closed, counting the stores");
    }
    refreshMenuStates();
}

void MainWindow::setStoreCount(int count)
{
    storeFileCount_ = count;
    groupEnabled_["kat"] = storeMenuEnabled(count, context_.rights.maySeeHiddenKeys);
}

void MainWindow::showAbout()
{
    AboutWindow about(this);
    about.exec();
}

void MainWindow::placeLogo()
{
    const QPixmap logo(qs((env::programDir() / "logo.jpg").string()));
    image_->setPixmap(logo); // a missing picture leaves the image empty
    version_->setText(qs(versionText()));
    version_->adjustSize();
    const int imageHeight = std::max(0, height() - 48);
    version_->move(0, std::max(0, imageHeight - 100 - version_->height() / 2));
}

std::string MainWindow::versionText() const
{
    std::string line = versionLine();
    if (!line.empty() && line.front() == '\r')
        line.erase(0, 1);
    return line;
}

bool MainWindow::load()
{
    loading_ = true;
    const bool loaded = loadSteps();
    loading_ = false;
    // An exit asked meanwhile (a signal) runs from the event loop, the window loaded: run during
    // the load, it closed the store the load then opened, and its end came before any loop ran.
    if (exitAfterLoad_ && !ended_)
        QTimer::singleShot(0, this, [this] { exitProgram(); });
    return loaded;
}

bool MainWindow::loadSteps()
{
    FillWorkArea(this);
    placeLogo();

    ss::writeEuroModeAtStart(context_);

    bool mustEnd = false;
    if (!openStore(mustEnd)) {
        if (mustEnd) {
            ended_ = true;
            return false;
        }
        if (context_.rights.mayChangeStoreDetails) {
            if (isWindowRegistered("StoixeiaKatasthmatos")) {
                openWindow(*findMenuItem("stoix(10)"));
                bool again = false;
                openStore(again);
                if (again) {
                    ended_ = true;
                    return false;
                }
            }
        } else {
            messages_.show("Δεν έχετε το δικαίωμα να μεταβάλλετε τη βάση\r Ζητήστε βοήθεια από το διαχειρηστή "
                           "συστήματαος",
                           kDefaultTitle, MsgIcon::Critical);
            ended_ = true;
            return false;
        }
    }
    setFocus();
    return true;
}

bool MainWindow::openStore(bool& mustEnd)
{
    WaitPanel panel;
    panel.show();
    QCoreApplication::processEvents();

    const StoreOpenResult r = OpenStoreDatabase(context_, messages_);
    // Menus: the store groups follow the store code, kat the scan, then the rights.
    groupEnabled_["kinh"] = groupEnabled_["pela"] = groupEnabled_["ektypo"] = r.storeSet;
    groupEnabled_["para"] = r.storeSet;
    setStoreCount(r.storeFileCount);
    applyRights();

    if (r.outcome == StoreOpenOutcome::Ended) {
        mustEnd = true;
        return false;
    }
    if (r.outcome != StoreOpenOutcome::Opened)
        return false;
    if (r.companionPid != 0) {
        companionPid_ = r.companionPid;
        companionFile_ = r.companionFile;
    }
    setWindowTitle(qs(r.caption));
    wireStore();
    return true;
}

void MainWindow::wireStore()
{
    if (context_.storeFile.empty())
        return;
    const bool armed = !dataSourcePath_.empty();
    dataSourcePath_ = currentStorePath(context_);
    if (!armed) {
        shortage_.setInterval(kTickerStart);
        minute_.setInterval(kMinuteInterval);
        minute_.setEnabled(true);
    }
}

void MainWindow::setTimersEnabled(bool on)
{
    shortage_.setEnabled(on);
    minute_.setEnabled(on);
}

bool MainWindow::salesWindowOpen() const
{
    const auto sales = openWindows_.find(std::string_view(kSalesWindow));
    return sales != openWindows_.end() && sales->second && sales->second->isVisible();
}

void MainWindow::shortageTick()
{
    if (!salesWindowOpen())
        return;
    shortage_.setInterval(0);
    std::string text;
    try {
        auto db = Database::open(dataSourcePath_);
        text = shortageText(*db, [] { QCoreApplication::processEvents(); });
    } catch (const std::exception&) {
        text.clear();
    }
    if (shortagePanel_)
        shortagePanel_(text);
    shortage_.setInterval(kTickerAfterRefresh);
}

void MainWindow::minuteTick()
{
    minute_.setEnabled(false);
    try {
        auto db = Database::open(dataSourcePath_);
        RenewMinuteStamp(*db);
    } catch (const std::exception&) {
        try {
            RenewMinuteStamp(std::nullopt);
        } catch (const std::exception&) {
            logCaught("minute timer, renewing the stamp without the store");
        }
    }
    QCoreApplication::processEvents();
    minute_.setEnabled(true);
}

void MainWindow::exitProgram()
{
    if (ended_ || exitWaiting_)
        return;
    if (loading_) {
        exitAfterLoad_ = true;
        return;
    }
    // A window talking to the register (a receipt printing) keeps the program, its windows and
    // the store until the talk is over: the exit follows then.
    exitWaiting_ = true;
    AfterRegisterTalk([window = QPointer<MainWindow>(this)] {
        if (window)
            window->exitNow();
    });
}

void MainWindow::exitNow()
{
    exitWaiting_ = false;
    if (ended_)
        return;
    ended_ = true;
    ProgramEndsWith(this);
    // The program's windows leave the screen as it ends: the store's close may wait for another
    // account's copy, and a window left up meanwhile would look alive and could be handed the
    // keyboard, another till's keys with it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
    runExitSteps(companionPid_, companionFile_);
    shortage_.setInterval(0);
    minute_.setEnabled(false);
    end();
}

void MainWindow::end()
{
    if (endProgram_)
        endProgram_();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    exitProgram();
    // An exit that waits for the register leaves the window up until it ends the program.
    event->setAccepted(ended_);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        placeLogo();
    QMainWindow::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeLogo();
}

} // namespace kiostra::shell
