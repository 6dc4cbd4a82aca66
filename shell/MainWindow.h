#pragma once
// The main window: logo, the whole menu tree with the user's rights, the two timers, the
// store selection, the About window and the exit.
#include "common/WindowContext.h"
#include "shell/MainMenu.h"
#include "widgets/BusyGuard.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QMenu;

namespace kiostra {
class Messages;
}

namespace kiostra::shell {

// A timer with the two properties of the original: an interval (0 = stopped) and an enabled
// flag; changing either starts the count anew.
class VbTimer : public QObject {
    Q_OBJECT
public:
    explicit VbTimer(QObject* parent = nullptr);
    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    bool running() const { return timer_.isActive(); }
signals:
    void tick();

private:
    void apply();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The context is the user's, from the login; the window sets its euro settings with the
    // store and hands it to the windows opened from the menus. It outlives the window.
    MainWindow(WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one main window of the process, or nullptr.
    static MainWindow* instance();

    // The load: places the window, forces euro working, opens the store database and, when
    // that fails, leads a user with the right to the store details. False when the program
    // must end (missing store file, failed upgrade, no right to repair).
    bool load();
    bool ended() const { return ended_; }
    const WindowContext& context() const { return context_; }

    // Menu entries and groups by their ids ("kin(20)", "kinh").
    QAction* item(std::string_view id) const;
    QMenu* group(std::string_view id) const;
    // The handler of every entry: refuses what the rights, the menu's state or a running
    // action do not allow, then acts.
    void dispatch(std::string_view id);

    // Whole menu groups kinh, pela, para and ektypo follow the store (store details, open).
    void setMenuGroupEnabled(std::string_view group, bool on);
    bool menuGroupEnabled(std::string_view group) const;

    // Timers: the shortage ticker (interval 0 = stopped) and the minute timer.
    VbTimer& shortageTicker() { return shortage_; }
    VbTimer& minuteTimer() { return minute_; }
    void setTimersEnabled(bool on); // the sales window's pause
    void shortageTick();
    // The sales entry's window is open (shown and not yet closed): the shortage ticker runs
    // only then.
    bool salesWindowOpen() const;
    void minuteTick();
    // The sales window's shortage panel receives the ticker's text here.
    void setShortagePanel(std::function<void(const std::string&)> panel) { shortagePanel_ = std::move(panel); }
    // The store the ticker and the minute timer read (re-pointed by a store selection).
    const std::string& dataSourcePath() const { return dataSourcePath_; }

    // The exit: at once, or once no window talks to the register; asked during the load, once
    // the window is loaded.
    void exitProgram();
    // How the program ends (default: leave the event loop); tests replace it.
    void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    int64_t companionPid() const { return companionPid_; }
    std::string versionText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void applyRights();
    void refreshMenuStates();
    bool itemAvailable(const MenuItemDef& def) const;
    bool loadSteps();
    bool openStore(bool& mustEnd);
    void wireStore();
    void openWindow(const MenuItemDef& def);
    void runCommand(const MenuItemDef& def);
    void selectStore();
    // The caption, the shortage ticker and the minute timer on the store now current.
    void followStore();
    // The store details closed: the store they leave current is followed, and the stores of the
    // program folder are counted again (one made there among them).
    void storeDetailsClosed();
    // "kat" follows the number of stores, as the start's scan counts them.
    void setStoreCount(int count);
    void showAbout();
    void toggleShortageTicker();
    void placeLogo();
    void end();
    void exitNow(); // the exit's steps, then the program's end

    std::map<std::string, QMenu*, std::less<>> groups_;
    std::map<std::string, QAction*, std::less<>> items_;
    std::map<std::string, bool, std::less<>> groupEnabled_;
    Messages& messages_;
    WindowContext& context_;
    // Modeless, sales and criteria windows: Qt owns them (they go when they close, or with
    // this window); the main window only finds the open copy again.
    std::map<std::string, QPointer<QWidget>, std::less<>> openWindows_;
    QAction* about_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* version_ = nullptr;
    VbTimer shortage_;
    VbTimer minute_;
    std::function<void(const std::string&)> shortagePanel_;
    std::function<void()> endProgram_;
    std::string dataSourcePath_;
    int storeFileCount_ = 0;
    int64_t companionPid_ = 0;
    std::string companionFile_;
    Hourglass hourglass_; // one action of the sales menu at a time
    bool ended_ = false;
    bool exitWaiting_ = false; // the exit waits for a talk with the register
    bool loading_ = false;
    bool exitAfterLoad_ = false; // asked during the load
};

} // namespace kiostra::shell
