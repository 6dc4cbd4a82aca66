#include "newcompany/NewCompany.h"

#include "common/Procs.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e))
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
        if (db->number() == dberr::FileInUse)
            return "Το αρχείο " + name + " χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα. Δοκιμάστε ξανά.";
        if (primary == 26 /* SQLITE_NOTADB */ || primary == 11 /* SQLITE_CORRUPT */)
            return "Το αρχείο " + name + " δεν είναι βάση καταστήματος ή είναι κατεστραμμένο.";
        if (db->number() == dberr::ItemNotFound)
            return "Το αρχείο " + name + " δεν έχει τη μορφή βάσης καταστήματος.";
        return "Το αρχείο " + name + " δεν μπορεί να διαβαστεί ή να γραφτεί.";
    }
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e)) {
        if (fe->code() == std::errc::no_space_on_device)
            return "Δεν υπάρχει αρκετός χώρος στο δίσκο για το αρχείο " + name + ".";
        if (fe->code() == std::errc::permission_denied)
            return "Δεν επιτρέπεται η πρόσβαση στο αρχείο " + name + ".";
    }
    return "Σφάλμα στο αρχείο " + name + ".";
}

// A private folder for the creation's scratch files, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& parent)
    {
        std::string pattern = (parent / ".brelvo-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw fs::filesystem_error("mkdtemp", parent, std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void syncPath(const fs::path& p, bool directory)
{
    const int fd = ::open(p.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        throw fs::filesystem_error("open", p, std::error_code(errno, std::generic_category()));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw fs::filesystem_error("fsync", p, std::error_code(err, std::generic_category()));
}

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
        return file.filename().string() + "  (δεν διαβάζεται)";
    std::string n = number;
    return AlignRight(n, 4) + "  " + name;
}

std::vector<CompanyEntry> listCompanies(const fs::path& folder)
{
    std::vector<CompanyEntry> out;
    std::error_code ec;
    for (const fs::directory_entry& de : fs::directory_iterator(folder, ec)) {
        std::error_code sec;
        if (!de.is_regular_file(sec) || de.is_symlink(sec))
            continue;
        const std::string fileName = de.path().filename().string();
        if (!endsWithMdb(fileName) || fileName.size() < 4)
            continue;
        const std::string base = lower(fileName.substr(0, fileName.size() - 4));
        if (base == "qorvex" || base == "vastora")
            continue;
        CompanyEntry entry;
        entry.file = de.path();
        try {
            auto db = Database::open(de.path(), Database::OpenMode::Peek);
            Statement st = db->prepare(
                "SELECT ariummos_katasthmatos, Onomasia_katasthmatos FROM taytothta ORDER BY rowid LIMIT 1");
            if (st.step()) {
                entry.number = st.column(0).toText();
                entry.name = st.column(1).toText();
                entry.readable = true;
            }
        } catch (const std::exception& e) {
            logCause("store file not listed as readable: " + de.path().string(), e);
        }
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
    const std::string wanted = lower(fileName);
    std::error_code ec;
    for (const fs::directory_entry& de : fs::directory_iterator(folder, ec))
        if (lower(de.path().filename().string()) == wanted)
            return true;
    return false;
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
    try {
        ScratchFolder scratch(request.folder);
        const fs::path copy = scratch.path() / "copy.mdb";
        const fs::path compact = scratch.path() / "compact.mdb";

        { // A consistent copy: the source is only ever read, even while a till writes it.
            auto source = Database::open(request.source, Database::OpenMode::ReadOnly);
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
        syncPath(compact, false);

        stage = Stage::Install;
        report(stage, {}, 0, 0);
        // Checked again at the last moment, without case; link() itself never replaces a file.
        if (folderHolds(request.folder, target.filename().string()))
            throw CreateError(stage, "Ο αριθμός της εταιρείας υπάρχει ξανά");
        if (::link(compact.c_str(), target.c_str()) != 0)
            throw fs::filesystem_error("link", compact, target, std::error_code(errno, std::generic_category()));
        try {
            syncPath(request.folder, true);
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
    std::unique_ptr<Database> held;
    if (entry.readable) {
        try {
            held = Database::openExclusive(file);
        } catch (const DbError& e) {
            logCause("store not deleted: " + file.string(), e);
            if (e.number() == dberr::FileInUse)
                throw std::runtime_error("Η εταιρεία χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα "
                                         "και δεν διαγράφεται. Δοκιμάστε ξανά αργότερα.");
            // A damaged store that cannot be locked is nobody's open store: delete it.
        }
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
