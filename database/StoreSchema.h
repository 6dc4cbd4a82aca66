#pragma once
// The store database: every table with its fields at their fixed positions, the indexes the
// windows seek by and the ones the queries need, the three saved queries, and the empty
// template (vastora.mdb) made from them.
#include "platform/Schema.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

inline constexpr int kStoreSchemaVersion = 9;
inline constexpr const char* kTemplateFile = "vastora.mdb";
// The code a store file's name gives ("0002.mdb" gives "0002"), or nothing for a name that is not
// exactly four digits and ".mdb" in small letters ("0002 - Copy.mdb", "0002.MDB"). The name, not
// the row, is the store's identity: an earlier version left a new store's row with the
// template's 0000.
std::optional<std::string> storeCodeOfFile(const std::filesystem::path& file);
// A copy that a new store's creation makes beside its place, ".0002.mdb-<maker>-<random>" (the
// maker as newfile::makerTag gives it, or an earlier version's process number alone), or one of
// the engine's files beside such a copy. Anything else is none: a user's own name stays the user's.
struct StoreCopyName {
    std::string copy;      // the copy's own name, without the engine's suffix
    std::string maker;     // "<computer>-<pid>"
    std::string companion; // "-journal", "-wal" or "-shm" for the engine's file beside the copy
};
std::optional<StoreCopyName> storeCopyName(const std::string& fileName);
// The date of an item's catalogue row (Eidos.Hmeromhnia_Deltioy); its purchase rows carry the
// supplier document's date.
inline constexpr const char* kCatalogueDate = "1800-01-01 00:00:00";

struct ViewDef {
    std::string name;
    std::string selectSql;
};

// Every table of the current layout (version 9), in creation order.
const std::vector<TableDef>& StoreTables();
// One table by name, without case; throws DbError 3265 for an unknown name.
const TableDef& StoreTable(std::string_view name);
// The saved queries, as views.
const std::vector<ViewDef>& StoreViews();
// The columns of the one `aa_auto` row.
const std::vector<std::string>& CounterColumns();

// Creates the whole schema in an empty database with the `aa_auto` row (every counter 0) and
// the `taytothta` row of a new store at the current version, in one transaction.
void CreateStoreSchema(Database& db);
// Creates one table and its indexes.
void CreateStoreTable(Database& db, const TableDef& table);

// Creates the non-unique indexes of the current layout that the file lacks (a store made from
// an older template, or by an older ladder), so an old store is searched as fast as a new one.
// Returns how many were made.
int EnsureStoreIndexes(Database& db);

// Writes a fresh template file at `file`, replacing an earlier build of it. Written beside the
// target first and moved into place, so a reader never sees half a template.
void WriteStoreTemplate(const std::filesystem::path& file);

} // namespace kiostra
