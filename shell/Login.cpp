#include "shell/Login.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "database/PasswordHash.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>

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
        messages.show(db->number() == dberr::FileInUse ? "Το αρχείο χρηστών «" + file.string() +
                              "» χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα.\rΔοκιμάστε ξανά σε λίγο."
                                                       : "Δεν ήταν δυνατή η ανάγνωση ή η αλλαγή του αρχείου χρηστών «" +
                              file.string() + "».\rΕπαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.",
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

int64_t loginDelaySeconds(int failures)
{
    if (failures <= kMaxLoginFailures)
        return 0;
    const int doublings = std::min(failures - kMaxLoginFailures - 1, 7);
    return std::min<int64_t>(int64_t(30) << doublings, 3600);
}

int64_t LoginSession::now() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

LoginResult LoginSession::attempt(Messages& messages, std::string_view nameText, std::string_view passwordText)
{
    // The wait comes first, for every name the administrator's included: during it no password
    // is checked, so a waiting name can neither log in nor open user maintenance.
    // "count;time of the last failure", under a tag of the name as the login compares it.
    const std::string tag = Fingerprint(normaliseCredential(nameText));
    const std::string record = settings::get(kInstallationApp, kLoginFailuresSection, tag);
    int previous = 0;
    int64_t lastFailure = 0;
    if (const auto semi = record.find(';'); semi != std::string::npos) {
        previous = std::atoi(record.substr(0, semi).c_str());
        lastFailure = std::atoll(record.c_str() + semi + 1);
    }
    const int64_t t = now();
    lastFailure = std::min(lastFailure, t); // a clock set back does not stretch the wait
    if (const int64_t wait = lastFailure + loginDelaySeconds(previous) - t; wait > 0) {
        // A refused attempt is a failure of this window like any other (the fourth ends the
        // program), but it does not stretch the name's wait.
        ++failures_;
        messages.show("Εχουν γίνει πολλές λάθος προσπάθειες με αυτό το όνομα.\rΔοκιμάστε ξανά σε " +
                          std::to_string(wait) + " δευτερόλεπτα.",
                      "Εισαγωγή Ονόματος / κωδικού", MsgIcon::Information);
        return failures_ > kMaxLoginFailures ? LoginResult::EndProgram : LoginResult::Failed;
    }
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
        if (!record.empty())
            settings::remove(kInstallationApp, kLoginFailuresSection, tag);
        loggedIn_ = WindowContext{user->name, user->rights};
        return LoginResult::LoggedIn;
    }
    ++failures_;
    settings::save(kInstallationApp, kLoginFailuresSection, tag,
                   std::to_string(previous + 1) + ";" + std::to_string(t));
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
    if (messages.show("Να γίνει η διαγραφή του χρήστη; ", "Διαγραφή χρήστη", MsgIcon::Question, MsgButtons::OkCancel) !=
        MsgResult::Ok)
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
