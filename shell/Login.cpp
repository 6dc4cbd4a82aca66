#include "shell/Login.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "database/PasswordHash.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QDebug>
#include <QString>

namespace kiostra::shell {

namespace {

void reportError(Messages& messages, const std::exception& e, const Database& users)
{
    if (auto* db = dynamic_cast<const DbError*>(&e)) {
        if (db->number() == dberr::DuplicateKey) {
            messages.show("Υπάρχει ήδη χρήστης με αυτό το όνομα", kDefaultTitle, MsgIcon::Critical);
            return;
        }
        // The engine's words go to the log; the user is told which file and what happened.
        const std::filesystem::path& file = users.path();
        qWarning().noquote() << "user database" << QString::fromStdString(file.string()) << ":" << db->what();
        messages.show(db->number() == dberr::FileInUse
                          ? "Το αρχείο χρηστών «" + file.string()
                                + "» χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα.\rΔοκιμάστε ξανά σε λίγο."
                          : "Δεν ήταν δυνατή η ανάγνωση ή η αλλαγή του αρχείου χρηστών «" + file.string()
                                + "».\rΕπαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.",
                      kDefaultTitle, MsgIcon::Critical);
        return;
    }
    messages.show(e.what(), kDefaultTitle, MsgIcon::Critical);
}

constexpr const char* kMissingCredentials = "Δεν έχετε δώσει το Ονομα του χρήστη ή το κωδικό του";

} // namespace

bool isAdministrator(std::string_view nameText, std::string_view passwordText)
{
    const std::string name = settings::get(kInstallationApp, kInstallationSection, kAdministratorName);
    const std::string hash = settings::get(kInstallationApp, kInstallationSection, kAdministratorPassword);
    if (name.empty() || hash.empty())
        return false;
    if (QString::fromStdString(std::string(nameText)).toUpper().toStdString() != name)
        return false;
    return VerifyPassword(hash, passwordText);
}

LoginResult LoginSession::attempt(Messages& messages, std::string_view nameText, std::string_view passwordText)
{
    if (isAdministrator(nameText, passwordText))
        return LoginResult::Administrator;

    std::optional<UserRow> user;
    try {
        user = findUser(users_, nameText, passwordText);
    } catch (const std::exception& e) {
        // An installation without its credential key, or an unreadable table: not the
        // user's mistake, so it is not counted as a failed attempt.
        reportError(messages, e, users_);
        return LoginResult::Failed;
    }
    if (user) {
        CurrentUserName = user->name;
        MayChangeStoreDetails = user->rights.mayChangeStoreDetails;
        MaySeeAllReports = user->rights.maySeeAllReports;
        MaySeeHiddenKeys = user->rights.maySeeHiddenKeys;
        return LoginResult::LoggedIn;
    }
    ++failures_;
    messages.show("Εχετε δώσει λάθος Ονομα ή κωδικό ", "Εισαγωγή Ονόματος / κωδικού", MsgIcon::Information);
    return failures_ > kMaxLoginFailures ? LoginResult::EndProgram : LoginResult::Failed;
}

bool maintenanceAdd(Database& users, Messages& messages, std::string_view name, std::string_view password,
                    const UserRights& rights)
{
    if (isBlank(name) || isBlank(password)) {
        messages.show(kMissingCredentials, kDefaultTitle, MsgIcon::Information);
        return false;
    }
    try {
        addUser(users, name, password, rights);
        return true;
    } catch (const std::exception& e) {
        reportError(messages, e, users);
        return false;
    }
}

bool maintenanceChange(Database& users, Messages& messages, int64_t aa, std::string_view name,
                       std::string_view password, const UserRights& rights)
{
    // The password box is never filled from the table, so only the name is required here.
    if (isBlank(name)) {
        messages.show(kMissingCredentials, kDefaultTitle, MsgIcon::Information);
        return false;
    }
    try {
        changeUser(users, aa, name, password, rights);
        return true;
    } catch (const std::exception& e) {
        reportError(messages, e, users);
        return false;
    }
}

bool maintenanceDelete(Database& users, Messages& messages, int64_t aa)
{
    if (messages.show("Να γίνει η διαγραφή του χρήστη; ", "Διαγραφή χρήστη", MsgIcon::Question,
                      MsgButtons::OkCancel) != MsgResult::Ok)
        return false;
    try {
        deleteUser(users, aa);
        return true;
    } catch (const std::exception& e) {
        reportError(messages, e, users);
        return false;
    }
}

} // namespace kiostra::shell
