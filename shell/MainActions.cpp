/*
 * Carries out menu commands, the shortage text and the exit work as plain functions that take what
 * they need as arguments and hold no state between calls. Those given a store path open the store
 * for one call and turn a DbError into a message box. The shortage text instead reads a connection
 * its caller opened, and its errors travel up to that caller. The exit steps run in a fixed order,
 * each shielded from a failure of the one before.
 */
#include "shell/MainActions.h"

#include "database/FileCheck.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/Messages.h"
#include "shell/Startup.h"

#include <QDate>

namespace kiostra::shell {

namespace ss = kiostra::storesettings;

namespace {
// The value is compared as text, so "0" counts as a chosen document or customer.
bool unset(const std::string& v)
{
    return v.empty() || v == "-1";
}
} // namespace

// Stops at the first missing setting: with both unset, the user hears about the document now and
// about the customer only at a later try.
bool salesSettingsReady(Messages& messages)
{
    if (unset(ss::readRegisterDocument(ss::DocumentReader::SalesMenu))) {
        messages.show("Δεν έχετε ορίσει στα στοιχεία του καταστήματος το δελτίο λιανικής πώλησης",
                      "Ορίστε το δελτίο λιανικής πώλησης", MsgIcon::Critical);
        return false;
    }
    if (unset(ss::readRetailCustomer(ss::CustomerReader::SalesMenu))) {
        messages.show("Δεν έχετε ορίσει στα στοιχεία του καταστήματος το πελάτη λιανικής πώλησης",
                      "Ορίστε το πελάτη λιανικής πώλησης", MsgIcon::Critical);
        return false;
    }
    return true;
}

std::string shortageText(Database& db, const std::function<void()>& eachRow)
{
    std::string text;
    bool any = false;
    // The text is taken from column 0 of SELECT *, so the saved query must keep the description as
    // its first column.
    Statement s = db.prepare("SELECT * FROM AlarmEidvnMonoPerigrafh");
    while (s.step()) {
        any = true;
        // Tested first because calling an empty std::function throws. The main window passes a
        // callback that processes events, so it stays responsive during a long list.
        if (eachRow)
            eachRow();
        // The separator follows the last row too: rows A and B give "A -- B -- ".
        text += s.column(0).toText();
        text += kShortageSeparator;
    }
    return any ? text : std::string(kNoShortages);
}

void showLastExport(const std::string& storePath, Messages& messages)
{
    if (storePath.empty()) {
        messages.show("Δεν έχει οριστεί κατάστημα", kDefaultTitle, MsgIcon::Information);
        return;
    }
    try {
        auto db = Database::open(storePath);
        Statement s = db->prepare("SELECT TeleytaioArxeioEmail, AriumosTeleytaiasEjagvghs FROM taytothta");
        // An empty table is raised as a DbError so that the catch below reports it like any other
        // database failure.
        if (!s.step())
            throw DbError(dberr::NoCurrentRecord, "Δεν υπάρχει τρέχουσα εγγραφή.");
        const std::string lastFile = s.column(0).toText();
        const Value number = s.column(1);
        std::string text =
            "Το τελευταίο αρχείο που έφυγε με e-mail είναι το " + lastFile + "\r" + "Τελευταίος αριθμός ΑΑ = ";
        // A store whose last export was never recorded has no number and no date to show.
        if (!number.isNull()) {
            text += std::to_string(number.toInt64()) + "  ";
            // A number that StampToText rejects still leaves the file name and the number in the
            // message, only without the date.
            try {
                text += StampToText(int32_t(number.toInt64()));
            } catch (const std::exception&) {}
        }
        messages.show(text, "Τελευταία ενημέρωση", MsgIcon::Information);
    } catch (const DbError& e) {
        messages.show(databaseErrorText(e, storePath), kDefaultTitle, MsgIcon::Critical);
    }
}

int64_t DeleteReturnedPressItems(const std::string& storePath, Messages& messages)
{
    // Asked before the store is opened, so any answer but Yes leaves the file untouched.
    if (messages.show("Θα γίνει μηδενισμός των περιοδικών που έχουν επιστραφεί",
                      "Διαγραφή ειδών τύπου που έχει επιστραφεί", MsgIcon::Question,
                      MsgButtons::YesNo) != MsgResult::Yes)
        return -1;
    try {
        auto db = Database::open(storePath);
        // Both flags must be non-zero. A NULL in either makes the condition unknown in SQL, and
        // the row stays.
        const int64_t removed =
            db->execute("DELETE FROM Eidos WHERE EinaiTyposOrZentara <> 0 AND Exei_epistraffei <> 0");
        messages.show("Έσβησαν συνολικά " + std::to_string(removed) + " περιοδικά", "Αποτελέσματα",
                      MsgIcon::Information);
        // Zero is a normal result, a run that found nothing to delete, and differs from the -1 of
        // a refusal or an error.
        return removed;
    } catch (const DbError& e) {
        messages.show(databaseErrorText(e, storePath), kDefaultTitle, MsgIcon::Critical);
        return -1;
    }
}

// MainWindow::exitNow ends the program only after this returns, so no exception may leave it: each
// step logs what it catches and the next one still runs.
void runExitSteps(int64_t companionPid, const std::string& companionFile)
{
    // Each step may fail on its own; the program ends whatever happens.
    try {
        // Only the updater's window is closed at exit, as the original did through its handle.
        if (companionPid != 0 && companionFile == "kelvadi.exe")
            env::closeCompanion(companionPid, companionFile);
    } catch (...) {
        logCaught("exit, closing the companion program");
    }
    try {
        closeStoreAsTheProgramEnds();
    } catch (...) {
        logCaught("exit, closing the counters");
    }
    try {
        ss::writeLastUseDate(QDate::currentDate());
    } catch (...) {
        logCaught("exit, writing the last use date");
    }
}

std::string versionLine()
{
    // MainWindow::versionText removes the leading carriage return before the label shows the line;
    // the three spaces stay.
    return "\r   'Εκδοση " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
        std::to_string(kVersionRevision) + " €";
}

std::string aboutVersionText()
{
    return "Έκδοση προγράμματος " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
        std::to_string(kVersionRevision);
}

} // namespace kiostra::shell
