#pragma once
// The new-company utility's work on the program folder: listing the store files, checking a
// new company's number and name, making a new period's store from a chosen one, deleting one.
// No widgets here: the window only asks and shows.
#include "database/FileCheck.h"
#include "platform/Messages.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiostra::newcompany {

// One store file of the program folder as the list shows it. The file is the one the entry
// was read from: every action works on it, never on a name rebuilt from the number inside.
struct CompanyEntry {
    std::filesystem::path file;
    std::string number;                      // the code its file name gives, else ariummos_katasthmatos
    std::string name;                        // Onomasia_katasthmatos as stored
    bool readable = false;                   // false: a file the store check refuses, listed by its name
    FileState state = FileState::Unreadable; // why it is not readable
    std::string sameFileAs;                  // a second name: the name the file is a store under

    // "  12  NAME": the number right-aligned in 4, two blanks, the name.
    std::string display() const;
};

// The *.mdb files of `folder` except the users file and the template, by file name without
// case. Each is opened read-only and left untouched.
std::vector<CompanyEntry> listCompanies(const std::filesystem::path& folder);

// A refused check: the message, titled "Προσοχή", with its icon.
struct Refusal {
    std::string text;
    MsgIcon icon = MsgIcon::Critical;
};

// The checks of a new company's details, in their order; nullopt when all pass.
std::optional<Refusal> checkNewCompany(bool companyChosen, const std::string& number, const std::string& name,
                                       const std::filesystem::path& folder);

// Exactly four digits: the only numbers that may name a store file.
bool isStoreNumber(const std::string& number);

// Whether `folder` holds `fileName` under any letter case.
bool folderHolds(const std::filesystem::path& folder, const std::string& fileName);

enum class Stage { Copy, Clear, Compact, Check, Install };

struct Progress {
    Stage stage = Stage::Copy;
    std::string detail; // the table being cleared, when there is one
    int64_t done = 0;   // pages copied or rows cleared so far
    int64_t total = 0;  // pages in all (copy); 0 when unknown
};

struct CreateRequest {
    std::filesystem::path source; // the chosen entry's file
    std::filesystem::path folder; // the program folder
    std::string number;           // four digits
    std::string name;             // stored as typed
    bool zeroStock = false;
};

// A creation that failed: the stage it failed in and the cause in plain Greek. The engine's
// own text goes to the log.
class CreateError : public std::runtime_error {
public:
    CreateError(Stage stage, std::string cause, bool diskFull = false)
            : std::runtime_error(cause), stage_(stage), diskFull_(diskFull)
    {}
    // The chosen file is no store as the store check finds it when the copy is to start: its
    // words (fileProblemText); nothing was copied.
    struct SourceRefused {};
    CreateError(SourceRefused, std::string words) : std::runtime_error(words), stage_(Stage::Copy), refused_(true) {}
    Stage stage() const { return stage_; }
    bool diskFull() const { return diskFull_; }
    bool sourceRefused() const { return refused_; }

private:
    Stage stage_;
    bool diskFull_ = false;
    bool refused_ = false;
};

// Builds the new store under a private temporary folder inside `folder` (consistent copy of
// the source, clears and renumbering in one transaction, compaction, integrity check) and
// moves it to NNNN.mdb without ever replacing a file. A source the store check refuses when the
// copy is to start (a copy, a name in capitals, another name of a store's file, a damaged
// file...) is not copied: CreateError::SourceRefused. On failure nothing is left behind and
// the source is never written. `progress` runs on the caller's thread between steps; a throw
// from it abandons the creation like any other failure. Returns the new file.
std::filesystem::path createCompany(const CreateRequest& request,
                                    const std::function<void(const Progress&)>& progress = {});

// Removes the scratch folders (".brelvo-...") that an interrupted creation left in `folder`:
// those whose maker no longer runs. A running creation's folder, in this process or another,
// stays. Returns how many were removed; failures are logged.
int removeStaleScratchFolders(const std::filesystem::path& folder);

// Removes the entry's file with its -wal and -shm files. Refuses a read-only file, a store
// that another program has open and any file the store check refuses at that moment, so that a
// store's file is never deleted, nor its log, through another name of it (throws
// std::runtime_error with the cause in Greek).
void deleteCompany(const CompanyEntry& entry);

// The Greek name of a stage, for the progress box.
std::string stageText(Stage stage);

} // namespace kiostra::newcompany
