#include "shell/Startup.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/StoreFileSharing.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"

#include <QApplication>

#include <algorithm>
#include <cctype>

namespace kiostra::shell {

namespace {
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
