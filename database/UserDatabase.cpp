/*
 * Keeps the program's user accounts in the single table codes: creates and opens its file, checks
 * a login, and lists, adds, changes and deletes users. Names are stored enciphered and passwords
 * as hashes, both made from the text after normaliseCredential, so writing and looking up must go
 * through that same step to meet. Opening goes through a file check first, and failures there end
 * in one logged report and a DbError.
 */
#include "database/UserDatabase.h"

#include "database/Cipher.h"
#include "database/FileCheck.h"
#include "database/PasswordHash.h"
#include "platform/Database.h"
#include "platform/DatabaseFile.h"

#include <QString>

namespace kiostra {

namespace {

// Positions 1-3 are unused; names of our own keep the field order.
constexpr const char* kCreateCodes = "CREATE TABLE codes ("
                                     " aa INTEGER PRIMARY KEY AUTOINCREMENT,"
                                     " Pedio1 INTEGER,"
                                     " Pedio2 INTEGER,"
                                     " Pedio3 TEXT,"
                                     " uname TEXT NOT NULL DEFAULT '',"
                                     " upass TEXT NOT NULL DEFAULT '',"
                                     " DikaivmaStoixeivn INTEGER NOT NULL DEFAULT 0,"
                                     " DikaivmaEktypvsevn INTEGER NOT NULL DEFAULT 0,"
                                     " DikaivmaKryfvn INTEGER NOT NULL DEFAULT 0);"
                                     // One row per name: the login finds the row by name and then checks the hash.
                                     "CREATE UNIQUE INDEX codes_uname ON codes(uname);";

std::string trimBlanks(std::string_view text)
{
    // Only the space character is trimmed, not tabs or line ends. For "  ab " b is 2 and e is 3,
    // which keeps 3 - 2 + 1 = 2 characters; text that is empty or all spaces gives an empty
    // result.
    size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}

// Expects the three rights columns side by side in this order, starting at first. findUser passes
// 3 because upass stands before them in its SELECT; the other readers pass 2.
UserRights rightsOf(Statement& s, int first)
{
    UserRights r;
    r.mayChangeStoreDetails = s.column(first).toBool();
    r.maySeeAllReports = s.column(first + 1).toBool();
    r.maySeeHiddenKeys = s.column(first + 2).toBool();
    return r;
}

} // namespace

void createUserDatabase(const std::filesystem::path& path)
{
    // Made readable by its owner only before anything is in it: the password hashes must not
    // be open to other accounts for guessing offline.
    if (const std::error_code ec = dbfile::createEmpty(path, 0600))
        throw DbError(dberr::PathFileAccess,
                      "the user database cannot be created (" + ec.message() + "): " + path.string());
    // The file exists but is empty at this point, which SQLite accepts as a new database.
    auto db = Database::open(path, Database::OpenMode::Create);
    db->execute(kCreateCodes);
}

std::unique_ptr<Database> openUserDatabase(const std::filesystem::path& path)
{
    // Looked at read-only first: a file that is not ours is reported and left as it was.
    FileCheck check = checkDatabaseFile(path, FileRole::Users);
    std::unique_ptr<Database> db;
    if (check.ok()) {
        try {
            db = Database::open(path, Database::OpenMode::ReadWrite);
        } catch (const DbError& e) {
            // The open can still fail after a good check, for instance when another program locks
            // the file in between. The error is turned into a FileCheck so that both kinds of
            // failure take the same way out below.
            check = {stateAfterError(e, path), e.what()};
        }
    }
    if (check.ok()) {
        // A file copied in readable by others is closed to them before it is used.
        std::error_code ec;
        // Any right for group or others leads to a replacement of the whole mode: 0644 becomes
        // 0600, while 0600 is left alone.
        const auto perms = std::filesystem::status(path, ec).permissions();
        if (!ec &&
            (perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
                std::filesystem::perms::none)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
    }
    // Asked again because the catch above may have changed check since the first test.
    if (!check.ok()) {
        logFileProblem(check, path);
        throw DbError(check.state == FileState::Busy ? dberr::FileInUse : dberr::PathFileAccess,
                      fileProblemText(check, path, FileRole::Users));
    }
    return db;
}

std::string normaliseCredential(std::string_view text)
{
    // QString raises letters beyond ASCII too, so Greek names work. " ab " and "AB" become the
    // same credential, for names and passwords alike. Changing this rule would leave stored names
    // unfindable and stored hashes unmatched.
    return QString::fromStdString(trimBlanks(text)).toUpper().toStdString();
}

std::optional<UserRow> findUser(Database& db, std::string_view name, std::string_view password)
{
    // The name is enciphered and compared in that form, so the lookup depends on EncipherText
    // giving the same result for the same name each time.
    const std::string nameKey = EncipherText(normaliseCredential(name));
    const std::string plainPassword = normaliseCredential(password);
    Statement& s = db.cached("SELECT aa, uname, upass, DikaivmaStoixeivn, DikaivmaEktypvsevn, DikaivmaKryfvn "
                             "FROM codes WHERE uname = ? ORDER BY aa");
    s.bind(1, Value(nameKey));
    std::optional<UserRow> found;
    bool checked = false;
    while (s.step()) {
        // Means that a row with this name was seen, not that its password fitted. A wrong password
        // has thus already cost one verification, and only an unknown name needs the substitute
        // one below.
        checked = true;
        if (!VerifyPassword(s.column(2).toText(), plainPassword))
            continue;
        UserRow row;
        row.aa = s.column(0).toInt64();
        row.name = DecipherText(s.column(1).toText());
        row.rights = rightsOf(s, 3);
        found = row;
        break;
    }
    // The statement is a cached one and the break may leave it in the middle of its rows, so it is
    // reset before its next use. The row's values have been copied out by then.
    s.reset();
    if (!checked)
        VerifyAgainstNothing(plainPassword); // an unknown name must not answer sooner
    return found;
}

std::vector<UserRow> listUsers(Database& db)
{
    std::vector<UserRow> users;
    Statement s =
        db.prepare("SELECT aa, uname, DikaivmaStoixeivn, DikaivmaEktypvsevn, DikaivmaKryfvn FROM codes ORDER BY aa");
    while (s.step()) {
        // The try sits inside the loop and push_back comes last, so a failing row costs only
        // itself and no half-filled entry gets in.
        try {
            UserRow row;
            row.aa = s.column(0).toInt64();
            row.name = DecipherText(s.column(1).toText());
            row.rights = rightsOf(s, 2);
            users.push_back(std::move(row));
        } catch (const std::exception&) {
            // an unreadable row adds no entry; the walk goes on
        }
    }
    return users;
}

std::optional<UserRow> userById(Database& db, int64_t aa)
{
    Statement s =
        db.prepare("SELECT aa, uname, DikaivmaStoixeivn, DikaivmaEktypvsevn, DikaivmaKryfvn FROM codes WHERE aa = ?");
    s.bind(1, Value(static_cast<long long>(aa)));
    if (!s.step())
        return std::nullopt;
    // Nothing is caught here: unlike in listUsers, an error while reading the name goes to the
    // caller, and an empty result means only that no row has this aa.
    UserRow row;
    row.aa = s.column(0).toInt64();
    row.name = DecipherText(s.column(1).toText());
    row.rights = rightsOf(s, 2);
    return row;
}

int64_t addUser(Database& db, std::string_view name, std::string_view password, const UserRights& rights, HashCost cost)
{
    // A name that equals an existing one after normalising is refused by the unique index, and the
    // error goes to the caller.
    db.execute("INSERT INTO codes (uname, upass, DikaivmaStoixeivn, DikaivmaEktypvsevn, DikaivmaKryfvn) "
               "VALUES (?, ?, ?, ?, ?)",
               {Value(EncipherText(normaliseCredential(name))),
                Value(HashPassword(normaliseCredential(password), cost)), Value(rights.mayChangeStoreDetails),
                Value(rights.maySeeAllReports), Value(rights.maySeeHiddenKeys)});
    // aa is the table's INTEGER PRIMARY KEY and therefore the rowid itself. With AUTOINCREMENT the
    // number of a deleted user is not given out again.
    return db.lastInsertRowId();
}

void changeUser(Database& db, int64_t aa, std::string_view name, std::string_view password, const UserRights& rights,
                HashCost cost)
{
    const std::string newPassword = normaliseCredential(password);
    Params params{Value(EncipherText(normaliseCredential(name))), Value(rights.mayChangeStoreDetails),
                  Value(rights.maySeeAllReports), Value(rights.maySeeHiddenKeys)};
    std::string sql = "UPDATE codes SET uname = ?, DikaivmaStoixeivn = ?, DikaivmaEktypvsevn = ?, "
                      "DikaivmaKryfvn = ?";
    // An empty or all-blank password means keep the old one. The parameters must follow the order
    // of the question marks: name, three rights, the hash if there is one, then aa, so five values
    // without a new password and six with one.
    if (!newPassword.empty()) {
        sql += ", upass = ?";
        params.push_back(Value(HashPassword(newPassword, cost)));
    }
    sql += " WHERE aa = ?";
    params.push_back(Value(static_cast<long long>(aa)));
    // An aa that no row has changes nothing and raises no error; the same holds for the DELETE in
    // deleteUser.
    db.execute(sql, params);
}

void deleteUser(Database& db, int64_t aa)
{
    db.execute("DELETE FROM codes WHERE aa = ?", {Value(static_cast<long long>(aa))});
}

} // namespace kiostra
