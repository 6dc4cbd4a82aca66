#pragma once
// Is this file one of ours? Store and user databases are looked at (Database::OpenMode::Peek)
// before anything may write to them, so that a busy, damaged or foreign file is reported and
// left as it was; the look only lets the engine finish what a killed writer left.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kiostra {

class Database;
class DbError;
struct WindowContext;

enum class FileState {
    Ours,         // a readable database holding our tables (and, for a store, its version row)
    Missing,      // no such file
    Busy,         // another program holds it locked
    Unreadable,   // the system refuses to let us read it (permissions, not a regular file)
    NotWritable,  // the system refuses to let us write it, or its folder, which the engine needs
    Damaged,      // not a database, or cut short
    Foreign,      // a database, but not one of ours
    NotStoreName, // a store's file is named by its code (0001.mdb); a copy or a name in other letters is none
    SecondName,   // another name (a link) of a file that the folder holds under an earlier name
    Replaced,     // no longer the file that was the store when it was shown: renamed or replaced
    Deleted,      // no longer there under its name since it was opened or shown
    OthersBeside, // another user's log or index beside it, which the engine needs to write and may not
    CopyRefused   // only read by a user who may not write it, where the system refuses the lock such a look needs
};

// Template: the file new stores are copied from, which is only read. StoreSource: a store a new
// period is copied from, checked as a store but only read, so one the user may read and not
// write is taken.
enum class FileRole { Store, Users, Template, StoreSource };

struct FileCheck {
    FileCheck() = default;
    FileCheck(FileState s, std::string d, std::string same = {})
            : state(s), detail(std::move(d)), sameFileAs(std::move(same))
    {}
    FileState state = FileState::Ours;
    std::string detail;     // the engine's or the system's own words, for the log only
    std::string sameFileAs; // SecondName: the folder's name that goes before it (a store, the template...)
    bool ok() const { return state == FileState::Ours; }
};

// A store is one file of the program folder under one name: its name must be exactly its code's
// ("0001.mdb", storeCodeOfFile), and no name of the folder may lead to its file before it: a
// plain name before a symbolic link, a name that is no store's code (the template, the users'
// file, any file the folder holds under a name of its own) before a code's, then by name. A till
// on a copy or on a second name would sell into another file than the one its code names, two
// stores into one file, or into the template every new store is copied from.
FileCheck checkDatabaseFile(const std::filesystem::path& file, FileRole role);

// Which file a name leads to: a file put under the name since is another one.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Nothing when no file is there.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& file);

// What an engine error on `file` tells of the file: busy, not to be read or written, or damaged.
FileState stateAfterError(const DbError& error, const std::filesystem::path& file);

// What happened and to which file, in plain Greek, with what the user can do about it.
std::string fileProblemText(const FileCheck& check, const std::filesystem::path& file, FileRole role);

// A few words for a list of stores: "δεν μπορεί να γραφτεί", "σε χρήση από άλλο πρόγραμμα", ...
std::string fileStateWords(FileState state);
// The same, naming the first name of a file listed under a second one.
std::string fileStateWords(FileState state, const std::string& sameFileAs);

// An engine error during work on `file`, in plain Greek with its error number; the engine's
// own words go to the log.
std::string databaseErrorText(const std::exception& error, const std::filesystem::path& file);

// Any failure during work on `file` as a window shows it: an engine error as databaseErrorText,
// any other in its own words (ours are Greek already).
std::string workErrorText(const std::exception& error, const std::filesystem::path& file);

// The context's current store opened for a window's work, as it is at the moment of the call. A
// failure to open it is thrown as a DbError of the engine's number whose text is
// databaseErrorText's, naming the file: a window that shows what() never shows the engine's
// English.
std::unique_ptr<Database> openCurrentStore(const WindowContext& context);
// The same for a report or a criteria list: the connection refuses any write.
std::unique_ptr<Database> openCurrentStoreForReading(const WindowContext& context);

// Writes the check's detail to the log, naming the file.
void logFileProblem(const FileCheck& check, const std::filesystem::path& file);

} // namespace kiostra
