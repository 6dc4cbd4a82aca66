#include "newcompany/NewCompany.h"

#include "common/Procs.h"
#include "database/CreationFailure.h"
#include "database/FileCheck.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/DatabaseFile.h"
#include "platform/NewFile.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <unistd.h>

namespace kiostra::newcompany {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

bool endsWithMdb(const std::string& fileName)
{
    return fileName.size() >= 3 && lower(fileName.substr(fileName.size() - 3)) == "mdb";
}

void logCause(const std::string& what, const std::exception& e)
{
    qWarning().noquote() << QString::fromStdString(what) << QString::fromUtf8(e.what());
}

bool isDiskFull(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return (db->engineCode() & 0xFF) == 13; // SQLITE_FULL
    if (const auto* fe = dynamic_cast<const std::system_error*>(&e))
        return fe->code() == std::errc::no_space_on_device;
    return false;
}

// The cause of an engine or file failure in the words a shop's user reads.
std::string describe(const fs::path& file, const std::exception& e)
{
    const std::string name = file.filename().string();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) {
        const int primary = db->engineCode() & 0xFF;
        if (primary == 13 /* SQLITE_FULL */)
            return "Δεν υπάρχει αρκετός χώρος στο δίσκο για το αρχείο " + name + ".";
        if (db->number() == dberr::LockRefused)
            return db->what(); // the cause and what to do, in Greek
        if (db->number() == dberr::FileInUse)
            return "Το αρχείο " + name + " χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα. Δοκιμάστε ξανά.";
        if (primary == 26 /* SQLITE_NOTADB */ || primary == 11 /* SQLITE_CORRUPT */)
            return "Το αρχείο " + name + " δεν είναι βάση καταστήματος ή είναι κατεστραμμένο.";
        if (db->number() == dberr::ItemNotFound)
            return "Το αρχείο " + name + " δεν έχει τη μορφή βάσης καταστήματος.";
        return "Το αρχείο " + name + " δεν μπορεί να διαβαστεί ή να γραφτεί.";
    }
    if (const auto* fe = dynamic_cast<const std::system_error*>(&e)) {
        if (fe->code() == std::errc::no_space_on_device)
            return "Δεν υπάρχει αρκετός χώρος στο δίσκο για το αρχείο " + name + ".";
        if (fe->code() == std::errc::permission_denied)
            return "Δεν επιτρέπεται η πρόσβαση στο αρχείο " + name + ".";
    }
    return "Σφάλμα στο αρχείο " + name + ".";
}

// Work on the program folder itself (its creation lock, a scratch folder, the new store's
// name): a failure names the folder and its cause in the words of a store's creation, never a
// store file that is only read.
template <class Work> auto inFolder(Stage stage, Work&& work)
{
    try {
        return work();
    } catch (const std::system_error& e) {
        logCause("new company not created (" + stageText(stage) + "):", e);
        throw CreateError(stage, creationFailure(e).cause, isDiskFull(e));
    }
}

// Scratch folders are named ".brelvo-<computer>-<pid>-XXXXXX" (newfile::makerTag): the name
// records who made it from the moment it exists, so a sweep never needs a file inside that may
// not be written yet.
constexpr std::string_view kScratchPrefix = ".brelvo-";

// The names of this process's scratch folders in use (a creation may run off the window's
// thread). Names, not paths: the same folder may be reached by paths spelt differently.
std::mutex scratchInUseMutex;
std::set<std::string> scratchInUse;

// The whole number at the start of `text` (blanks before it skipped), or nullopt.
std::optional<long long> leadingNumber(std::string_view text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v);
    if (ec != std::errc() || end == text.data() + start)
        return std::nullopt;
    return v;
}

// When the process `pid` started, in seconds since the epoch; nullopt when that cannot be read.
std::optional<double> processStart(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // Field 22 is the start in clock ticks after boot; the command name (field 2) may hold
    // blanks and brackets, so fields are counted from its closing bracket (field 3 on).
    size_t at = line.rfind(')');
    if (at == std::string::npos)
        return std::nullopt;
    ++at;
    for (int field = 3; field <= 22; ++field) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
        if (field < 22)
            at = line.find(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
    }
    const std::optional<long long> ticks = leadingNumber(std::string_view(line).substr(at));
    std::optional<long long> bootTime;
    std::ifstream proc("/proc/stat");
    while (!bootTime && std::getline(proc, line))
        if (line.rfind("btime ", 0) == 0)
            bootTime = leadingNumber(std::string_view(line).substr(6));
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !bootTime || hz <= 0)
        return std::nullopt;
    return double(*bootTime) + double(*ticks) / double(hz);
}

// Whether the scratch folder `dir`, named after `pid`, may still be in use by its maker.
bool scratchOwnerRuns(const fs::path& dir, pid_t pid)
{
    if (pid == ::getpid()) {
        const std::lock_guard lock(scratchInUseMutex);
        return scratchInUse.count(dir.filename().string()) > 0;
    }
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A process that started after the folder last changed took over the number of a maker
    // that is gone: the maker writes into its folder while it runs.
    std::error_code ec;
    const auto changed = fs::last_write_time(dir, ec);
    const std::optional<double> started = processStart(pid);
    if (ec || !started)
        return true;
    const double changedAt =
        std::chrono::duration<double>(std::chrono::file_clock::to_sys(changed).time_since_epoch()).count();
    return *started <= changedAt + 1.0;
}

// The names scratch folders have had: ".brelvo-XXXXXX", ".brelvo-<pid>-XXXXXX", and now
// ".brelvo-<computer>-<pid>-XXXXXX" (the maker, newfile::makerTag, is the first group). A name
// of any other shape is no scratch folder of ours, whatever its age.
const std::regex kScratchName(R"(\.brelvo-(?:((?:[0-9a-f]{16}-)?\d+)-)?[A-Za-z0-9]{6})");

// When anything in the folder `dir` last changed: its maker writes there while it works.
fs::file_time_type lastChange(const fs::path& dir)
{
    std::error_code ec;
    fs::file_time_type latest = fs::last_write_time(dir, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        const auto changed = it->last_write_time(fec);
        if (!fec && changed > latest)
            latest = changed;
    }
    return latest;
}

// Whether the scratch folder `dir` is certainly abandoned. Its maker may work on another
// computer sharing the folder, where its process number means nothing here: such a folder, and
// one that names no maker, goes only once it is older than any creation takes.
bool scratchAbandoned(const fs::path& dir)
{
    std::smatch m;
    const std::string name = dir.filename().string();
    if (!std::regex_match(name, m, kScratchName))
        return false;
    const std::optional<pid_t> maker = m[1].matched ? newfile::makerHere(m[1].str()) : std::nullopt;
    if (!maker)
        return fs::file_time_type::clock::now() - lastChange(dir) > newfile::kAbandonedAfter;
    return *maker == 0 || !scratchOwnerRuns(dir, *maker);
}

// A private folder for the creation's scratch files, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& parent)
    {
        std::string pattern = (parent / (std::string(kScratchPrefix) + newfile::makerTag() + "-XXXXXX")).string();
        const std::lock_guard lock(scratchInUseMutex);
        if (!::mkdtemp(pattern.data()))
            throw fs::filesystem_error("mkdtemp", parent, std::error_code(errno, std::generic_category()));
        path_ = pattern;
        scratchInUse.insert(path_.filename().string());
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
        const std::lock_guard lock(scratchInUseMutex);
        scratchInUse.erase(path_.filename().string());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Movement tables a new period starts without, in the order they are cleared.
struct Clear {
    const char* table;
    const char* sql;
};
const Clear kClears[] = {
    {"Ajies_timologioy", "DELETE FROM Ajies_timologioy"},
    {"Eidh_parastatikoy", "DELETE FROM Eidh_parastatikoy"},
    {"Eidh_timologioy", "DELETE FROM Eidh_timologioy"},
    // Catalogue rows carry the catalogue date; a row without a date stays, as the comparison
    // is not true for it.
    {"Eidos", "DELETE FROM Eidos WHERE Hmeromhnia_Deltioy <> ?1"},
    {"Parastatiko_paralabhs", "DELETE FROM Parastatiko_paralabhs"},
    {"Timologio", "DELETE FROM Timologio"},
};

} // namespace

std::string CompanyEntry::display() const
{
    if (!readable)
        return file.filename().string() + "  (" + fileStateWords(state, sameFileAs) + ")";
    std::string n = number;
    return AlignRight(n, 4) + "  " + name;
}

std::vector<CompanyEntry> listCompanies(const fs::path& folder)
{
    std::vector<CompanyEntry> out;
    std::error_code ec;
    for (const fs::directory_entry& de : fs::directory_iterator(folder, ec)) {
        std::error_code sec;
        // A link is looked at as any name: the store check takes one to a store kept on another
        // disk, and refuses one to a file the folder holds under another name.
        if (!de.is_regular_file(sec))
            continue;
        const std::string fileName = de.path().filename().string();
        if (!endsWithMdb(fileName) || fileName.size() < 4)
            continue;
        const std::string base = lower(fileName.substr(0, fileName.size() - 4));
        if (base == "qorvex" || base == "vastora")
            continue;
        CompanyEntry entry;
        entry.file = de.path();
        // Looked at as the store check looks at a new period's source: a store another program
        // writes is waited for and then said to be busy; one the user may only read is offered,
        // as the copy only reads it.
        FileCheck check = checkDatabaseFile(de.path(), FileRole::StoreSource);
        if (check.ok()) {
            try {
                const auto look = Database::open(de.path(), Database::OpenMode::Peek);
                Statement st = look->prepare(
                    "SELECT ariummos_katasthmatos, Onomasia_katasthmatos FROM taytothta ORDER BY rowid LIMIT 1");
                if (st.step()) {
                    // A store's file is named by its code, which wins over what its row says.
                    entry.number = storeCodeOfFile(de.path()).value_or(st.column(0).toText());
                    entry.name = st.column(1).toText();
                    entry.readable = true;
                }
            } catch (const DbError& e) {
                check = {stateAfterError(e, de.path()), e.what()};
            }
        }
        if (!entry.readable && check.ok())
            check = {FileState::Damaged, "taytothta has no row"};
        entry.state = check.state;
        entry.sameFileAs = check.sameFileAs;
        if (!entry.readable)
            logFileProblem(check, de.path());
        out.push_back(std::move(entry));
    }
    // The order the folder shows its files in, by name without case.
    std::sort(out.begin(), out.end(), [](const CompanyEntry& a, const CompanyEntry& b) {
        return lower(a.file.filename().string()) < lower(b.file.filename().string());
    });
    return out;
}

bool isStoreNumber(const std::string& number)
{
    return number.size() == 4 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool folderHolds(const fs::path& folder, const std::string& fileName)
{
    try {
        return !newfile::entriesNamed(folder, fileName).empty();
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

std::optional<Refusal> checkNewCompany(bool companyChosen, const std::string& number, const std::string& name,
                                       const fs::path& folder)
{
    if (!companyChosen)
        return Refusal{"Δεν έχετε επιλέξει εταιρεία", MsgIcon::Critical};
    if (isBlank(number))
        return Refusal{"Δεν έχετε ορίσει τον αριθμό της νέας εταιρείας", MsgIcon::Critical};
    // The box takes digits only, so four characters are four digits; anything else is refused
    // here too, since the number names a file.
    if (!isStoreNumber(number))
        return Refusal{"Ο αριθμός της εταιρείας πρέπει να είναι με τέσσερεις αριθμούς π.χ 0123", MsgIcon::Information};
    if (isBlank(name))
        return Refusal{"Δεν έχετε ορίσει τη περιγραφή της νέας εταιρείας", MsgIcon::Critical};
    if (folderHolds(folder, number + ".mdb"))
        return Refusal{"Ο αριθμός της εταιρείας υπάρχει ξανά", MsgIcon::Critical};
    return std::nullopt;
}

std::string stageText(Stage stage)
{
    switch (stage) {
    case Stage::Copy: return "Αντιγραφή της εταιρείας";
    case Stage::Clear: return "Καθαρισμός των κινήσεων";
    case Stage::Compact: return "Συμπίεση της νέας εταιρείας";
    case Stage::Check: return "Έλεγχος της νέας εταιρείας";
    case Stage::Install: return "Καταχώρηση της νέας εταιρείας";
    }
    return {};
}

fs::path createCompany(const CreateRequest& request, const std::function<void(const Progress&)>& progress)
{
    auto report = [&](Stage stage, std::string detail, int64_t done, int64_t total) {
        if (progress)
            progress(Progress{stage, std::move(detail), done, total});
    };
    if (!isStoreNumber(request.number))
        throw CreateError(Stage::Copy, "Ο αριθμός της εταιρείας πρέπει να είναι με τέσσερεις αριθμούς π.χ 0123");
    const fs::path target = request.folder / (request.number + ".mdb");

    Stage stage = Stage::Copy;
    fs::path failedFile = request.source;
    removeStaleScratchFolders(request.folder);
    try {
        // A lock that cannot serve, or a folder that takes no new file, refuses the creation
        // before its copy rather than after it.
        inFolder(stage, [&] { newfile::CreationLock::check(request.folder); });
        const ScratchFolder scratch = inFolder(stage, [&] { return ScratchFolder(request.folder); });
        const fs::path copy = scratch.path() / "copy.mdb";
        const fs::path compact = scratch.path() / "compact.mdb";

        { // A consistent copy: the source is only looked at, even while a till writes it.
            // The list it was chosen from may be older than the file: a new period starts only
            // from a file that is a store now; one its user may only read is copied all the same.
            if (const FileCheck check = checkDatabaseFile(request.source, FileRole::StoreSource); !check.ok()) {
                logFileProblem(check, request.source);
                throw CreateError(CreateError::SourceRefused{},
                                  fileProblemText(check, request.source, FileRole::StoreSource));
            }
            const auto source = Database::open(request.source, Database::OpenMode::Peek);
            source->scalar("SELECT ariummos_katasthmatos FROM taytothta LIMIT 1");
            report(stage, {}, 0, 0);
            source->backupInto(copy, [&](int done, int total) { report(Stage::Copy, {}, done, total); });
        }

        stage = Stage::Clear;
        failedFile = target;
        {
            auto db = Database::open(copy);
            Transaction tx(*db);
            for (const Clear& c : kClears) {
                report(stage, c.table, 0, 0);
                const int64_t rows = std::string_view(c.table) == "Eidos"
                    ? db->execute(c.sql, {Value(std::string(kCatalogueDate))})
                    : db->execute(c.sql, {});
                report(stage, c.table, rows, 0);
            }
            if (request.zeroStock) {
                report(stage, "Posothta_eidvn", 0, 0);
                const int64_t rows =
                    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 0, Na_exei_elaxisth_posothta = 0");
                report(stage, "Posothta_eidvn", rows, 0);
            }
            const int64_t renamed =
                db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?1, Onomasia_katasthmatos = ?2 "
                            "WHERE rowid = (SELECT MIN(rowid) FROM taytothta)",
                            {Value(request.number), Value(request.name)});
            if (renamed != 1)
                throw DbError(dberr::ItemNotFound, "taytothta has no row");
            tx.commit();

            stage = Stage::Compact;
            report(stage, {}, 0, 0);
            db->vacuumInto(compact);
        }

        stage = Stage::Check;
        report(stage, {}, 0, 0);
        {
            auto db = Database::open(compact, Database::OpenMode::ReadOnly);
            const auto verdict = db->scalar("PRAGMA integrity_check");
            if (!verdict || verdict->toText() != "ok")
                throw CreateError(stage, "Ο έλεγχος της νέας εταιρείας βρήκε λάθη· η εταιρεία δεν δημιουργήθηκε.");
            const auto stored = db->scalar("SELECT ariummos_katasthmatos FROM taytothta ORDER BY rowid LIMIT 1");
            if (!stored || stored->toText() != request.number)
                throw CreateError(stage, "Ο έλεγχος της νέας εταιρείας βρήκε λάθη· η εταιρεία δεν δημιουργήθηκε.");
        }
        dbfile::flushToDisk(compact);

        stage = Stage::Install;
        report(stage, {}, 0, 0);
        inFolder(stage, [&] {
            // Checked again at the last moment, without case, under the lock every creator of a
            // store takes, held for this step only; link() itself never replaces a file.
            const newfile::CreationLock lock(request.folder);
            if (folderHolds(request.folder, target.filename().string()))
                throw CreateError(stage, "Ο αριθμός της εταιρείας υπάρχει ξανά");
            if (::link(compact.c_str(), target.c_str()) != 0)
                throw fs::filesystem_error("link", compact, target, std::error_code(errno, std::generic_category()));
        });
        try {
            dbfile::syncFolder(request.folder);
        } catch (const std::exception& e) {
            logCause("folder not synced after creating " + target.string(), e);
        }
        return target;
    } catch (const CreateError&) {
        throw;
    } catch (const std::exception& e) {
        logCause("new company not created (" + stageText(stage) + "):", e);
        throw CreateError(stage, describe(failedFile, e), isDiskFull(e));
    }
}

int removeStaleScratchFolders(const fs::path& folder)
{
    std::vector<fs::path> found; // looked at once the listing is done
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (std::regex_match(it->path().filename().string(), kScratchName))
            found.push_back(it->path());
    int removed = 0;
    for (const fs::path& dir : found) {
        const std::string name = dir.filename().string();
        std::error_code kind;
        if (!fs::is_directory(fs::symlink_status(dir, kind))) // never a link or a file of that name
            continue;
        if (!scratchAbandoned(dir))
            continue;
        std::error_code gone;
        fs::remove_all(dir, gone);
        if (gone) {
            qWarning().noquote() << "stale scratch folder not removed:" << QString::fromStdString(dir.string())
                                 << QString::fromStdString(gone.message());
            continue;
        }
        qInfo().noquote() << "stale scratch folder removed:" << QString::fromStdString(dir.string());
        ++removed;
    }
    return removed;
}

void deleteCompany(const CompanyEntry& entry)
{
    const fs::path& file = entry.file;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        throw std::runtime_error("Το αρχείο " + file.filename().string() + " δεν υπάρχει πια.");
    // Deleting without forcing: a file marked read-only stays.
    if ((fs::status(file, ec).permissions() & fs::perms::owner_write) == fs::perms::none)
        throw std::runtime_error("Το αρχείο " + file.filename().string() +
                                 " είναι μόνο για ανάγνωση και δεν διαγράφεται.");
    // Only a store, under the one name it is a store under, whatever the list showed: a copy or
    // a damaged file is the user's to look at, and another name of a store's file is no name to
    // delete the store, or a log beside it, by.
    if (const FileCheck check = checkDatabaseFile(file, FileRole::Store); !check.ok()) {
        logFileProblem(check, file);
        throw std::runtime_error(fileProblemText(check, file, FileRole::Store));
    }
    std::unique_ptr<Database> held;
    try {
        held = Database::openExclusive(file);
    } catch (const DbError& e) {
        logCause("store not deleted: " + file.string(), e);
        if (e.number() == dberr::FileInUse)
            throw std::runtime_error("Η εταιρεία χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα "
                                     "και δεν διαγράφεται. Δοκιμάστε ξανά αργότερα.");
        // A store damaged since the look that cannot be locked is nobody's open store: delete it.
    }
    // The file goes first, under the lock, so no till can open it in between.
    if (!fs::remove(file, ec) || ec) {
        qWarning().noquote() << "store not deleted:" << QString::fromStdString(file.string())
                             << QString::fromStdString(ec.message());
        throw std::runtime_error("Το αρχείο " + file.filename().string() + " δεν διαγράφηκε.");
    }
    held.reset();
    for (const char* side : {"-wal", "-shm", "-journal"})
        fs::remove(file.string() + side, ec);
}

} // namespace kiostra::newcompany
