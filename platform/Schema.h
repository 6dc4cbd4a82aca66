#pragma once
// Schema definition: tables with their fields at fixed positions, named indexes, saved queries
// as views. Table and field names compare without case; text fields that the windows compare
// (codes, names, descriptions) carry the Greek case-insensitive collation.
#include "platform/Database.h"

#include <string>
#include <vector>

namespace kiostra {

// Name of the Greek-aware case-insensitive collation registered on every connection.
inline constexpr const char* kGreekCollation = "GREEK_NOCASE";

enum class FieldType { Long, Integer, Byte, Single, Double, Currency, Boolean, Text, Memo, Date };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Long;
    int size = 0;           // text length (informative; not enforced by the engine)
    bool nocase = false;    // Text/Memo: compare with kGreekCollation
    std::string defaultSql; // SQL literal of the default ("0", "''"), empty = none
};

struct IndexDef {
    std::string name; // the name windows Seek by ("PrimaryKey", "Kvdikos", ...)
    std::vector<std::string> columns;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<FieldDef> fields; // in field order, unused positions included
    std::vector<IndexDef> indexes;
};

// SQLite index names are global, the original's are per table: the engine name of index
// `name` on `table` is table + "_" + name. Recordset::setIndex takes the original name.
std::string engineIndexName(std::string_view table, std::string_view index);

void createTable(Database& db, const TableDef& table); // 3010 when it exists
void createIndex(Database& db, std::string_view table, const IndexDef& index);
void dropIndex(Database& db, std::string_view table, std::string_view index);
void addField(Database& db, std::string_view table, const FieldDef& field); // 3191 when it exists
void createView(Database& db, std::string_view name, std::string_view selectSql);
std::string sqlType(FieldType t);

} // namespace kiostra
