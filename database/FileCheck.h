#pragma once
// Is this file one of ours? Store and user databases are looked at (Database::OpenMode::Peek)
// before anything may write to them, so that a busy, damaged or foreign file is reported and
// left as it was; the look only lets the engine finish what a killed writer left.
#include <filesystem>
#include <memory>
#include <string>

namespace kiostra {

class Database;
class DbError;
struct WindowContext;

enum class FileState {
    Ours,        // a readable database holding our tables (and, for a store, its version row)
    Missing,     // no such file
    Busy,        // another program holds it locked
    Unreadable,  // the system refuses to let us read it (permissions, not a regular file)
    NotWritable, // the system refuses to let us write it, or its folder, which the engine needs
    Damaged,     // not a database, or cut short
    Foreign      // a database, but not one of ours
};

enum class FileRole { Store, Users };

struct FileCheck {
    FileState state = FileState::Ours;
    std::string detail; // the engine's or the system's own words, for the log only
    bool ok() const { return state == FileState::Ours; }
};

FileCheck checkDatabaseFile(const std::filesystem::path& file, FileRole role);

// What an engine error on `file` tells of the file: busy, not to be read or written, or damaged.
FileState stateAfterError(const DbError& error, const std::filesystem::path& file);

// What happened and to which file, in plain Greek, with what the user can do about it.
std::string fileProblemText(const FileCheck& check, const std::filesystem::path& file, FileRole role);

// A few words for a list of stores: "δεν μπορεί να γραφτεί", "σε χρήση από άλλο πρόγραμμα", ...
std::string fileStateWords(FileState state);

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
