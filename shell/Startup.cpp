#include "shell/Startup.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/ProcessHook.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/StoreFileSharing.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "widgets/RegisterTalk.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace kiostra::shell {

namespace {

// The pipe through which SIGTERM, SIGHUP and SIGINT reach the event loop, made once per process.
int signalRead = -1;
int signalWrite = -1;

void tellEventLoop(int)
{
    const int saved = errno;
    const char sign = 1;
    (void)!::write(signalWrite, &sign, 1);
    errno = saved;
}

// Whether the end waits for a window's talk with the register.
bool& endWaitsForTalk()
{
    static ProcessHook<bool> waits(false);
    return *waits;
}

// The program's exit as its menu's (the windows' and the store's close, the wait for another
// account's copy, the end), once no modal window waits for an answer: each is closed as its close
// box would (a dialog declined, a question left), so that what opened it goes on from its own loop
// before the store closes under it. One that will not close is left after a few seconds. While a
// window talks to the register, what it asks and tells the cashier (the printer's question, the
// receipt's fate) is the cashier's to answer: the end waits for the talk and closes none of it.
void endOnceNoWindowWaits(std::chrono::steady_clock::time_point giveUpAt)
{
    if (storefile::processEnding())
        return; // the end came meanwhile (the login's window closed, main's end)
    if (RegisterTalkUnderWay()) {
        if (!endWaitsForTalk()) {
            endWaitsForTalk() = true;
            AfterRegisterTalk([] {
                // From the event loop, once the window that talked has finished its action.
                QTimer::singleShot(0, [] {
                    endWaitsForTalk() = false;
                    endOnceNoWindowWaits(std::chrono::steady_clock::now() + std::chrono::seconds(3));
                });
            });
        }
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && std::chrono::steady_clock::now() < giveUpAt) {
        modal->close();
        QTimer::singleShot(100, [giveUpAt] { endOnceNoWindowWaits(giveUpAt); });
        return;
    }
    if (MainWindow* main = MainWindow::instance())
        main->exitProgram();
    else
        QCoreApplication::exit(0); // a start's loop ends: main's end follows
}

// The end asked by a signal. An end already under way goes on.
void endAsAsked()
{
    char signs[16];
    while (::read(signalRead, signs, sizeof signs) > 0) {}
    if (!storefile::processEnding())
        endOnceNoWindowWaits(std::chrono::steady_clock::now() + std::chrono::seconds(3));
}

void closeStoresAtExit()
{
    // After main's own end the application is gone and every store is closed already.
    if (!QCoreApplication::instance())
        return;
    // An exit() from inside the event loop (Qt's own, on a lost display): no window can be shown,
    // none of the program's windows is ever destroyed, and no owner of a connection returns to
    // it. The stores close as at the program's end, waiting for another account's copy without a
    // note; the note's own window, which may be on the lost display, is never touched again.
    try {
        static auto* const shown = new std::function<void(const std::string&)>;
        std::swap(*shown, storefile::closeWaitNote());
        closeStoreAsTheProgramEnds();
        Database::closeEveryConnection();
    } catch (...) {
        logCaught("the stores' close as the process ends by exit()");
    }
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
} // namespace

bool enoughFreeSpace(Messages& messages, const std::filesystem::path& where)
{
    const double kilobytes = double(env::freeBytes(where)) / 1024.0;
    if (kilobytes < double(kMinimumFreeKilobytes)) {
        messages.show("Δεν υπάρχει αρκετός διαθέσιμος χώρος στο δίσκο\rΕλάχιστη απαίτηση το 1ΜΒ.",
                      "ΜΗ ΕΠΑΡΚΗΣ χώρος στο δίσκο", MsgIcon::Information);
        return false;
    }
    return true;
}

StartCheck checkStart(Messages& messages, std::unique_ptr<env::InstanceLock>& lock)
{
    auto held = std::make_unique<env::InstanceLock>("Kiostra");
    if (!held->acquired())
        return StartCheck::SecondInstance;
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec)
        here = env::programDir();
    if (!enoughFreeSpace(messages, here))
        return StartCheck::LowDiskSpace;
    lock = std::move(held);
    return StartCheck::Continue;
}

bool isStoreFileName(const std::string& fileName)
{
    // Only the last three characters are tested, as the original did; a name too short to
    // have an extension is no store.
    if (fileName.size() < 4 || lower(fileName.substr(fileName.size() - 3)) != "mdb")
        return false;
    const std::string base = lower(fileName.substr(0, fileName.size() - 4));
    return base != "qorvex" && base != "vastora";
}

std::vector<std::string> ScanStoreFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(env::programDir())) {
        std::error_code ec;
        if (!entry.is_regular_file(ec))
            continue;
        const std::string name = entry.path().filename().string();
        if (isStoreFileName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool storeMenuEnabled(int storeCount, bool maySeeHiddenKeys)
{
    return storeCount > 1 && maySeeHiddenKeys;
}

void EnsureDisplayMode(int width, int height, int /*bitsPerPixel*/)
{
    if (env::screenHeight() >= 768)
        return;
    env::requestDisplayMode(width, height);
}

void tellWhenSettingsCannotBeSaved(Messages& messages)
{
    settings::setWriteFailureHandler([&messages](const std::string& file) {
        messages.show("Δεν ήταν δυνατή η αποθήκευση των ρυθμίσεων του προγράμματος στο αρχείο «" + file +
                          "».\rΕλέγξτε ότι υπάρχει ελεύθερος χώρος στο δίσκο και ότι επιτρέπεται η εγγραφή "
                          "στο αρχείο. Οι αλλαγές των ρυθμίσεων δεν κρατήθηκαν.",
                      kDefaultTitle, MsgIcon::Critical);
    });
}

void closeStoreAsTheProgramEnds()
{
    storefile::processEnding() = true;
    OpenCounters(false);
    Database::closeLeftStores();
}

void endAsTheProgramHoweverAsked()
{
    if (signalRead >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalRead = ends[0];
        signalWrite = ends[1];
        auto* notifier = new QSocketNotifier(signalRead, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endAsAsked(); });
        struct sigaction action {};
        action.sa_handler = tellEventLoop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    } else {
        qWarning("no pipe for the signals that end the program: %s", std::strerror(errno));
    }
    std::atexit(closeStoresAtExit);
}

int runKiostra(Messages& messages)
{
    tellWhenSettingsCannotBeSaved(messages);
    std::unique_ptr<env::InstanceLock> lock;
    if (checkStart(messages, lock) != StartCheck::Continue)
        return 0;

    auto login = std::make_unique<LoginWindow>(messages);
    if (!login->openUserDatabase())
        return 0;
    if (login->exec() != QDialog::Accepted)
        return 0;

    EnsureDisplayMode(1024, 768, 16);

    // Kept for the whole run: the main window and every window it opens refer to it.
    WindowContext context = login->loggedIn();
    MainWindow window(context, messages);
    if (!window.load())
        return 0;
    window.show();
    login.reset();
    if (window.ended())
        return 0;
    return QApplication::exec();
}

} // namespace kiostra::shell
