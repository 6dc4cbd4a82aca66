#include "shell/StoreSelection.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"
#include "database/FileCheck.h"
#include "database/SchemaUpgrade.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/Messages.h"
#include "platform/Recordset.h"
#include "database/StoreSchema.h"
#include "shell/StoreOpen.h"
#include "shell/Startup.h"

#include <QString>

namespace kiostra::shell {

namespace ss = kiostra::storesettings;

namespace {

std::vector<Value> firstIdentityRow(Database& db)
{
    Statement s = db.prepare("SELECT * FROM taytothta");
    if (!s.step())
        throw DbError(dberr::NoCurrentRecord, "taytothta has no row");
    std::vector<Value> row;
    for (int i = 0; i < s.columnCount(); ++i)
        row.push_back(s.column(i));
    return row;
}

std::vector<int64_t> listIds(Database& db, ss::MirrorList list)
{
    const char* sql = nullptr;
    switch (list) {
    case ss::MirrorList::Departments:
        sql = "SELECT tmhma_mhxanhs FROM kathgories_eidvn WHERE einaiDiagrameno = 0 ORDER BY Perigrafh, AA";
        break;
    case ss::MirrorList::DocumentTypes:
        sql = "SELECT AA FROM Parastatika WHERE einaiDiagrameno = 0 ORDER BY perigrafh, AA";
        break;
    case ss::MirrorList::Customers:
        sql = "SELECT AA FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia, AA";
        break;
    }
    std::vector<int64_t> ids;
    Statement s = db.prepare(sql);
    while (s.step())
        ids.push_back(s.column(0).toInt64());
    return ids;
}

// The id counters and the minute stamp on the context's store; a failure is said, the store
// stays current.
void openCounters(const WindowContext& context, Messages& messages)
{
    try {
        OpenCounters(true, currentStorePath(context));
    } catch (const std::exception& e) {
        messages.show(databaseErrorText(e, currentStorePath(context)), kDefaultTitle, MsgIcon::Critical);
    }
}

} // namespace

std::vector<StoreEntry> loadStoreList(const std::vector<std::string>& files, std::vector<UnreadableStore>* unreadable)
{
    std::vector<StoreEntry> entries;
    for (const std::string& file : files) {
        const std::filesystem::path path = env::programDir() / file;
        // Listing only reads: a file that is not a store of ours is left exactly as it is.
        FileCheck check = checkDatabaseFile(path, FileRole::Store);
        if (check.ok()) {
            try {
                auto db = Database::open(path, Database::OpenMode::Peek);
                const std::vector<Value> row = firstIdentityRow(*db);
                if (int(row.size()) > ss::field::Onomasia_katasthmatos) {
                    entries.push_back({row[ss::field::Onomasia_katasthmatos].toText(), file});
                    continue;
                }
                check = {FileState::Foreign, "taytothta too short"};
            } catch (const DbError& e) {
                check = {stateAfterError(e, path), e.what()};
            }
        }
        logFileProblem(check, path);
        if (unreadable)
            unreadable->push_back({file, check.state, check.sameFileAs});
    }
    return entries;
}

std::string unreadableStoreText(const UnreadableStore& store)
{
    return store.fileName + ": " + fileStateWords(store.state, store.sameFileAs);
}

std::string currentStoreLabel()
{
    return ss::readStoreCode() + " >>> " + QString::fromStdString(ss::readStoreName()).toUpper().toStdString();
}

double latestEuroRate(Database& db)
{
    try {
        Statement s = db.prepare("SELECT * FROM IsothmiaEyro ORDER BY hmeromhnia");
        Value rate;
        bool any = false;
        while (s.step()) {
            any = true;
            rate = s.columnCount() > 6 ? s.column(6) : Value();
        }
        if (!any || rate.isNull() || (rate.isText() && rate.toText().empty()))
            return 0.0;
        return double(float(rate.toDouble()));
    } catch (const std::exception&) {
        return 0.0;
    }
}

bool chooseStore(WindowContext& context, Messages& messages, const std::string& fileName)
{
    if (!isStoreFileName(fileName) || fileName.find_first_of("/\\") != std::string::npos)
        return false;
    const std::filesystem::path path = env::programDir() / fileName;
    if (const FileCheck check = checkDatabaseFile(path, FileRole::Store); !check.ok()) {
        logFileProblem(check, path);
        messages.show(fileProblemText(check, path, FileRole::Store), kDefaultTitle, MsgIcon::Critical);
        return false;
    }
    std::unique_ptr<Database> db;
    std::vector<Value> row;
    try {
        db = Database::open(path);
        row = firstIdentityRow(*db);
    } catch (const DbError& e) {
        // Nothing of the choice is applied yet; the user learns why, in the check's words.
        const FileCheck failed{stateAfterError(e, path), e.what()};
        logFileProblem(failed, path);
        messages.show(fileProblemText(failed, path, FileRole::Store), kDefaultTitle, MsgIcon::Critical);
        return false;
    } catch (const std::exception&) {
        return false;
    }
    // The code becomes the registry's Kvdikos, from which the next start builds a path. A file
    // named by a code is that code's store, whatever its row says (an earlier version left a new
    // store's row with the template's 0000).
    if (int(row.size()) <= ss::field::ariummos_katasthmatos)
        return false;
    if (const auto code = storeCodeOfFile(path))
        row[ss::field::ariummos_katasthmatos] = Value(*code);
    if (!isFourDigitCode(row[ss::field::ariummos_katasthmatos].toText()))
        return false;

    Database& store = *db;
    // The schema comes first: a store that cannot be brought up to date is not chosen, and the
    // previous store stays current in every respect (settings, file, counters, euro rate).
    bool upgraded = false;
    try {
        upgraded = UpgradeSchema(store, messages).ok();
    } catch (const std::exception& e) {
        messages.show(databaseErrorText(e, path), kDefaultTitle, MsgIcon::Critical);
    }
    if (!upgraded) {
        messages.show(std::string(kStoreNotChosen) + currentStoreLabel(), kDefaultTitle, MsgIcon::Exclamation);
        return false;
    }
    ss::copyStoreRowToRegistry(
        row, [&store](ss::MirrorList list) { return listIds(store, list); }, context);
    // The file the user chose is the current store, whatever name its row would give.
    context.storeFile = "\\" + fileName;

    context.euroRate = latestEuroRate(store);
    db.reset();
    openCounters(context, messages);
    return true;
}

bool followStoreDetails(WindowContext& context, Messages& messages)
{
    if (context.storeFile.empty())
        return false;
    openCounters(context, messages);
    return true;
}

} // namespace kiostra::shell
