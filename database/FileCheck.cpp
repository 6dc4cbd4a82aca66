#include "database/FileCheck.h"

#include "common/WindowContext.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"

#include <QDebug>
#include <QString>

#include <sqlite3.h>

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

namespace kiostra {

namespace {

constexpr const char* kStoreTables[] = {"taytothta",       "aa_auto", "Parastatika",   "Timologio",
                                        "Eidh_timologioy", "Eidos",   "Posothta_eidvn"};

// Whether this process may write `file` and the folder the engine keeps its journal or log in.
bool mayWrite(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return ::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

FileCheck checkSchema(Database& db, FileRole role)
{
    if (role == FileRole::Users)
        return db.tableExists("codes") && db.fieldExists("codes", "uname") && db.fieldExists("codes", "upass")
            ? FileCheck{}
            : FileCheck{FileState::Foreign, "no table codes with uname and upass"};
    for (const char* table : kStoreTables)
        if (!db.tableExists(table))
            return {FileState::Foreign, std::string("no table ") + table};
    if (!db.fieldExists("taytothta", "EkdoshBashs"))
        return {FileState::Foreign, "taytothta has no version field"};
    // The identity row with its version is what every opening reads first.
    if (!db.scalar("SELECT EkdoshBashs FROM taytothta ORDER BY rowid LIMIT 1"))
        return {FileState::Damaged, "taytothta has no row"};
    return {};
}

std::string quoted(const std::filesystem::path& file)
{
    return "«" + file.string() + "»";
}

// The first name of the folder that leads to `file`'s file, when that is not `file`'s own name:
// a plain name before a symbolic link, a name that is no store's code before a code's, then
// names in their order, so that every till, at every start, takes the same one. The template or
// the users' file under a code's name is never a store, nor is a store's file under a second code.
std::string earlierNameOfSameFile(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    struct ::stat own {};
    if (::stat(file.c_str(), &own) != 0)
        return {};
    std::error_code ec;
    const std::string ownName = file.filename().string();
    const bool ownLink = fs::is_symlink(fs::symlink_status(file, ec));
    using Rank = std::tuple<bool, bool, std::string>; // a symbolic link, a code's name, the name
    Rank first{ownLink, true, ownName};
    // A plain name of its own file is the only one of a file of one name: then only symbolic
    // links can lead to it, and the other names are not looked at, so that a folder of many files
    // is checked as fast as one of few.
    const bool plainNamesToo = ownLink || own.st_nlink > 1;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code lec;
        const bool link = it->is_symlink(lec);
        // The own name in other letters is the same entry on a disk that does not tell them apart.
        if ((!link && !plainNamesToo) || ::strcasecmp(name.c_str(), ownName.c_str()) == 0)
            continue;
        struct ::stat other {};
        if (::stat(it->path().c_str(), &other) != 0 || other.st_dev != own.st_dev || other.st_ino != own.st_ino)
            continue;
        // The copy a creation has just given the store's name goes a moment later.
        if (storeCopyName(name))
            continue;
        first = std::min(first, Rank{link, storeCodeOfFile(name).has_value(), name});
    }
    return std::get<2>(first) == ownName ? std::string() : std::get<2>(first);
}

// The log and the index beside `file` that another user made and this one may not write: the
// engine takes them for reading only and refuses every write to the file. Their names, and the
// name of the user whose they are.
struct OthersBeside {
    std::vector<std::string> names;
    std::string owner;
};

std::optional<OthersBeside> othersBeside(const std::filesystem::path& file)
{
    OthersBeside found;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string name = file.string() + suffix;
        struct ::stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid == ::geteuid() ||
            ::access(name.c_str(), W_OK) == 0)
            continue;
        found.names.push_back(file.filename().string() + suffix);
        if (!found.owner.empty())
            continue;
        struct ::passwd entry {};
        struct ::passwd* user = nullptr;
        char buffer[1024];
        found.owner = ::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &user) == 0 && user
            ? user->pw_name
            : std::to_string(st.st_uid);
    }
    if (found.names.empty())
        return std::nullopt;
    return found;
}

} // namespace

FileCheck checkDatabaseFile(const std::filesystem::path& file, FileRole role)
{
    const bool store = role == FileRole::Store || role == FileRole::StoreSource;
    if (store && !storeCodeOfFile(file))
        return {FileState::NotStoreName, "the name is not a store code's"};
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status))
        return {FileState::Missing, "no such file"};
    if (store) {
        if (std::string first = earlierNameOfSameFile(file); !first.empty())
            return {FileState::SecondName, "the same file as " + first, first};
    }
    if (!std::filesystem::is_regular_file(status))
        return {FileState::Unreadable, "not a regular file"};
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return {ec == std::errc::no_such_file_or_directory ? FileState::Missing : FileState::Unreadable, ec.message()};
    if (size == 0)
        return {FileState::Damaged, "empty file"};
    // The engine reads a store it may not write, but in WAL mode leaves a log and an index
    // beside it that it cannot remove, and no till could sell on it anyway.
    if (role == FileRole::Store && ::access(file.c_str(), W_OK) != 0)
        return {errno == ENOENT ? FileState::Missing : FileState::NotWritable, std::strerror(errno)};
    // The template and a new period's source are only read: one the system does not let this
    // user read is told so, not as a file the engine cannot open.
    if ((role == FileRole::Template || role == FileRole::StoreSource) && ::access(file.c_str(), R_OK) != 0)
        return {errno == ENOENT ? FileState::Missing : FileState::Unreadable, std::strerror(errno)};
    try {
        // A till of this process may hold the file: it is read only through the engine, which
        // also tells a file that is no database or is cut short from a good one.
        const std::unique_ptr<Database> look = Database::open(file, Database::OpenMode::Peek);
        Database& db = *look;
        // One moment of the file: another program's commit cannot change the schema between
        // two of the questions.
        ReadTransaction moment(db);
        return checkSchema(db, role);
    } catch (const DbError& e) {
        return {stateAfterError(e, file), e.what()};
    } catch (const std::exception& e) {
        return {FileState::Damaged, e.what()};
    }
}

FileState stateAfterError(const DbError& error, const std::filesystem::path& file)
{
    // A file moved away or deleted while it was looked at is missing, not forbidden.
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found)
        return FileState::Missing;
    if (error.number() == dberr::LockRefused)
        return FileState::CopyRefused;
    switch (error.engineCode() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return FileState::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        if (mayWrite(file) && othersBeside(file))
            return FileState::OthersBeside;
        // A file the engine may read but not write, or in a folder where it may make no
        // journal or log, is refused as read-only or as one it cannot open: neither is damage.
        return mayWrite(file) ? FileState::Unreadable : FileState::NotWritable;
    case SQLITE_IOERR: // e.g. a journal the engine may not remove from a read-only folder
        return mayWrite(file) ? FileState::Damaged : FileState::NotWritable;
    default: return error.number() == dberr::FileInUse ? FileState::Busy : FileState::Damaged;
    }
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& file)
{
    struct ::stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

std::string fileProblemText(const FileCheck& check, const std::filesystem::path& file, FileRole role)
{
    // Every subject is neuter, so one set of endings fits.
    std::string name = "αρχείο της βάσης εργασίας " + quoted(file);
    if (role == FileRole::Users)
        name = "αρχείο χρηστών " + quoted(file);
    else if (role == FileRole::Template)
        name = "αρχείο " + quoted(file) + " που χρειάζεται για τη δημιουργία του καταστήματος";
    const std::string what = "Το " + name;
    switch (check.state) {
    case FileState::Ours: return {};
    case FileState::Missing: return "Δεν βρέθηκε το " + name + ".";
    case FileState::Busy:
        return what +
            " χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα και δεν μπορεί να ανοίξει.\r"
            "Δοκιμάστε ξανά σε λίγο.";
    case FileState::Unreadable:
        return what +
            " δεν μπορεί να διαβαστεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\r"
            "Ελέγξτε τα δικαιώματα του αρχείου.";
    case FileState::NotWritable:
        return what +
            " δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\r"
            "Ελέγξτε τα δικαιώματα του αρχείου.";
    case FileState::Damaged:
        return what +
            " είναι κατεστραμμένο και δεν μπορεί να ανοίξει.\r"
            "Επαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.";
    case FileState::Foreign:
        return what +
            " δεν είναι αρχείο του προγράμματος και δεν μπορεί να ανοίξει.\r"
            "Επαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου.";
    case FileState::NotStoreName:
        return what +
            " δεν μπορεί να ανοίξει: το όνομά του δεν είναι όνομα καταστήματος.\r"
            "Το αρχείο ενός καταστήματος έχει για όνομα τον κωδικό του, π.χ. 0001.mdb.";
    case FileState::SecondName: {
        const std::string other =
            what + " είναι άλλο όνομα του αρχείου " + quoted(file.parent_path() / check.sameFileAs);
        // The template, the users' file or a file under a name of the owner's own is no store.
        if (!storeCodeOfFile(check.sameFileAs))
            return other +
                " και δεν μπορεί να ανοίξει ως κατάστημα.\r"
                "Το αρχείο ενός καταστήματος έχει για όνομα μόνο τον κωδικό του, π.χ. 0001.mdb.";
        return other +
            " και δεν μπορεί να ανοίξει ως δεύτερο κατάστημα.\r"
            "Το κατάστημα αυτού του αρχείου είναι το " +
            check.sameFileAs + ".";
    }
    case FileState::OthersBeside: {
        const std::optional<OthersBeside> beside = othersBeside(file);
        if (!beside)
            return what +
                " δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτό.\r"
                "Ελέγξτε τα δικαιώματα του αρχείου.";
        const bool both = beside->names.size() > 1;
        return "Δίπλα στο " + name + (both ? " βρίσκονται τα αρχεία " : " βρίσκεται το αρχείο ") +
            quoted(std::filesystem::path(beside->names.front())) +
            (both ? " και " + quoted(std::filesystem::path(beside->names.back())) : std::string()) + " του χρήστη «" +
            beside->owner + "». Το Kiostra δεν μπορεί να γράψει σε " + (both ? "αυτά" : "αυτό") +
            " και γι' αυτό δεν μπορεί να γράψει στη βάση.\r"
            "Κλείστε το Kiostra και το Brelvo σε όλους τους χρήστες και ζητήστε από τον χρήστη «" +
            beside->owner + "» ή από τον διαχειριστή του υπολογιστή να " + (both ? "τα" : "το") + " διαγράψει.";
    }
    case FileState::CopyRefused:
        return what +
            " δεν μπορεί να αντιγραφεί όσο είναι ανοιχτά τα ταμεία του: το σύστημα αρχείων όπου βρίσκεται δεν το "
            "επιτρέπει.\r"
            "Κλείστε τα ταμεία του καταστήματος και αντιγράψτε το ξανά.";
    case FileState::Replaced:
    case FileState::Deleted:
        return what + (check.state == FileState::Deleted ? " διαγράφηκε" : " μετακινήθηκε ή αντικαταστάθηκε") +
            " ενώ το Kiostra ήταν ανοιχτό και η εργασία δεν αποθηκεύτηκε.\r"
            "Κλείστε το Kiostra και ξεκινήστε το ξανά.";
    }
    return {};
}

std::string fileStateWords(FileState state)
{
    switch (state) {
    case FileState::Ours: return {};
    case FileState::Missing: return "δεν βρέθηκε";
    case FileState::Busy: return "σε χρήση από άλλο πρόγραμμα";
    case FileState::NotWritable: return "δεν μπορεί να γραφτεί";
    case FileState::Damaged: return "κατεστραμμένο αρχείο";
    case FileState::Foreign: return "δεν είναι βάση καταστήματος";
    case FileState::NotStoreName:
        return "δεν είναι όνομα καταστήματος: ένα κατάστημα έχει για όνομα τον κωδικό του, π.χ. 0001.mdb";
    case FileState::SecondName: return "άλλο όνομα αρχείου καταστήματος";
    case FileState::Replaced: return "μετακινήθηκε ή αντικαταστάθηκε";
    case FileState::Deleted: return "διαγράφηκε";
    case FileState::OthersBeside: return "δεν μπορεί να γραφτεί: δίπλα του αρχεία άλλου χρήστη";
    case FileState::CopyRefused: return "δεν αντιγράφεται όσο είναι ανοιχτά τα ταμεία του";
    case FileState::Unreadable: break;
    }
    return "δεν διαβάζεται";
}

std::string fileStateWords(FileState state, const std::string& sameFileAs)
{
    if (state == FileState::SecondName && !sameFileAs.empty())
        return "άλλο όνομα του αρχείου " + sameFileAs;
    return fileStateWords(state);
}

std::string databaseErrorText(const std::exception& error, const std::filesystem::path& file)
{
    qWarning().noquote() << "database error on" << QString::fromStdString(file.string()) << ":" << error.what();
    const auto* db = dynamic_cast<const DbError*>(&error);
    if (!db)
        return std::string("Σφάλμα κατά την εργασία στο αρχείο ") + quoted(file) + ".";
    if (db->number() == dberr::FileMoved || db->number() == dberr::FileDeleted)
        return fileProblemText(
            {db->number() == dberr::FileDeleted ? FileState::Deleted : FileState::Replaced, db->what()}, file,
            FileRole::Store);
    // Another user's log or index beside the store refuses the write, not the store itself.
    if (db->number() == dberr::PathFileAccess && ::access(file.c_str(), W_OK) == 0 && othersBeside(file))
        return fileProblemText({FileState::OthersBeside, db->what()}, file, FileRole::Store);
    std::string cause;
    switch (db->number()) {
    case dberr::FileInUse: cause = " χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα. Δοκιμάστε ξανά σε λίγο"; break;
    case dberr::PathFileAccess: cause = " δεν μπορεί να διαβαστεί ή να γραφτεί"; break;
    case dberr::DuplicateKey: cause = " έχει ήδη εγγραφή με τα ίδια στοιχεία"; break;
    default:
        cause = (db->engineCode() & 0xFF) == SQLITE_CORRUPT || (db->engineCode() & 0xFF) == SQLITE_NOTADB
            ? " είναι κατεστραμμένο. Επαναφέρετε ένα αντίγραφο ασφαλείας του αρχείου"
            : " δεν δέχτηκε την εργασία";
        break;
    }
    return "Το αρχείο της βάσης εργασίας " + quoted(file) + cause + ". (" + std::to_string(db->number()) + ")";
}

std::string workErrorText(const std::exception& error, const std::filesystem::path& file)
{
    if (dynamic_cast<const DbError*>(&error))
        return databaseErrorText(error, file);
    return error.what();
}

namespace {

std::unique_ptr<Database> openStoreFor(const WindowContext& context, bool reading)
{
    const std::filesystem::path file = currentStorePath(context);
    try {
        std::unique_ptr<Database> db = Database::open(file);
        if (reading)
            db->execute("PRAGMA query_only = ON");
        return db;
    } catch (const DbError& e) {
        throw DbError(e.number(), databaseErrorText(e, file), e.engineCode());
    }
}

} // namespace

std::unique_ptr<Database> openCurrentStore(const WindowContext& context)
{
    return openStoreFor(context, false);
}

std::unique_ptr<Database> openCurrentStoreForReading(const WindowContext& context)
{
    return openStoreFor(context, true);
}

void logFileProblem(const FileCheck& check, const std::filesystem::path& file)
{
    qWarning().noquote() << "cannot use" << QString::fromStdString(file.string()) << ":"
                         << QString::fromStdString(check.detail);
}

} // namespace kiostra
