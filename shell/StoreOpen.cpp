#include "shell/StoreOpen.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"
#include "database/FileCheck.h"
#include "database/SchemaUpgrade.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "shell/Startup.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace kiostra::shell {

namespace ss = kiostra::storesettings;

bool isFourDigitCode(std::string_view code)
{
    return code.size() == 4 &&
        std::all_of(code.begin(), code.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::string storeCaptionFromSettings()
{
    return "Πρακτορείο τύπου και περιοδικών με κωδικό " + ss::readStoreCode() + " >>> " +
        QString::fromStdString(ss::readStoreName()).toUpper().toStdString();
}

std::string chooseCompanion()
{
    bool present = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(env::programDir(), ec)) {
        if (QString::fromStdString(entry.path().filename().string()).toUpper() == "KELVADI.EXE") {
            present = true;
            break;
        }
    }
    if (!present || !env::sameFileSystem(env::programDir(), env::settingsDir()))
        return {};
    return ss::readCentralStore() ? "morvani.exe" : "kelvadi.exe";
}

namespace {

// The store's file is there. It is looked at read-only first: a file that is busy, damaged
// or not one of ours is reported by name and left untouched, settings included, and the
// program ends (a busy one may be tried again). Sets `ended` when the program must end.
bool openAndUpgrade(const std::filesystem::path& file, Messages& messages, bool& ended)
{
    for (;;) {
        const FileCheck check = checkDatabaseFile(file, FileRole::Store);
        if (check.ok())
            break;
        logFileProblem(check, file);
        const std::string text = fileProblemText(check, file, FileRole::Store);
        if (check.state == FileState::Busy) {
            if (messages.show(text, kDefaultTitle, MsgIcon::Exclamation, MsgButtons::RetryCancel) == MsgResult::Retry)
                continue;
        } else {
            messages.show(text, kDefaultTitle, MsgIcon::Critical);
        }
        ended = true;
        return false;
    }
    std::unique_ptr<Database> db;
    try {
        db = Database::open(file);
    } catch (const DbError& e) {
        const FileCheck failed{stateAfterError(e, file), e.what()};
        logFileProblem(failed, file);
        messages.show(fileProblemText(failed, file, FileRole::Store), kDefaultTitle, MsgIcon::Critical);
        ended = true;
        return false;
    }
    try {
        const UpgradeResult r = UpgradeSchema(*db, messages);
        if (!r.ok()) {
            ended = true;
            return false;
        }
    } catch (const DbError& e) {
        messages.show(UpgradeErrorText(e.number(), e.what(), 0), kProgramTitle, MsgIcon::Critical);
        ended = true;
        return false;
    }
    return true;
}

} // namespace

StoreOpenResult OpenStoreDatabase(WindowContext& context, Messages& messages)
{
    StoreOpenResult result;
    const std::string code = ss::readStoreCode();
    // A code that is not four digits is no store at all: no path is built from it.
    context.storeCode = isFourDigitCode(code) ? std::stoi(code) : 0;

    if (context.storeCode != 0) {
        result.storeSet = true;
        context.storeFile = "\\" + code + ".mdb";
        result.storeFileCount = int(ScanStoreFiles().size());
        if (!std::filesystem::is_regular_file(env::programDir() / (code + ".mdb"))) {
            // Missing-file path: the settings go and the program ends.
            messages.show(kMissingStoreText, kDefaultTitle, MsgIcon::Information);
            // The item-balances window belongs to another program; its stored handle names
            // no process of ours, so there is nothing we can close safely.
            (void)ss::readBalancesWindowInstance();
            ss::deleteStoreSettings();
            result.outcome = StoreOpenOutcome::Ended;
            return result;
        }
    } else {
        result.storeFileCount = int(ScanStoreFiles().size());
        context.storeFile.clear();
    }

    if (context.storeFile.empty()) {
        result.outcome = StoreOpenOutcome::NotOpened;
        return result;
    }

    bool ended = false;
    if (!openAndUpgrade(currentStorePath(context), messages, ended)) {
        result.outcome = ended ? StoreOpenOutcome::Ended : StoreOpenOutcome::NotOpened;
        return result;
    }

    // Companion program: any failure is skipped silently.
    try {
        const std::string companion = chooseCompanion();
        if (!companion.empty()) {
            result.companionPid = env::startCompanion(companion);
            if (result.companionPid != 0)
                result.companionFile = companion;
        }
    } catch (const std::exception&) {}

    result.caption = storeCaptionFromSettings();
    context.euroRate = kStartEuroRate;
    try {
        OpenCounters(true, currentStorePath(context));
    } catch (const std::exception& e) {
        messages.show(databaseErrorText(e, currentStorePath(context)), kDefaultTitle, MsgIcon::Critical);
    }
    context.fourDecimalPrices = ss::readFourDecimals(ss::DecimalsReader::DatabaseOpen);
    result.outcome = StoreOpenOutcome::Opened;
    return result;
}

} // namespace kiostra::shell
