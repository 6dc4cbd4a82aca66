/*
 * Builds SQLite DDL text from table, index, field and view definitions and runs each statement
 * through Database::execute. createTable and addField share columnSql, so a column gets the same
 * type, collation and default whether it is made with its table or added later. createIndex and
 * dropIndex both go through engineIndexName, so an index is dropped by the same name it was
 * defined with.
 */
#include "platform/Schema.h"

namespace kiostra {

namespace {

std::string columnSql(const FieldDef& f)
{
    // The field's size never reaches the SQL. A nocase Text field with default '' becomes its
    // quoted name, then TEXT COLLATE GREEK_NOCASE DEFAULT ''.
    std::string sql = quoteIdentifier(f.name) + " " + sqlType(f.type);
    if (f.nocase && (f.type == FieldType::Text || f.type == FieldType::Memo))
        sql += std::string(" COLLATE ") + kGreekCollation;
    if (!f.defaultSql.empty())
        sql += " DEFAULT " + f.defaultSql; // a literal: ADD COLUMN refuses expressions
    return sql;
}

} // namespace

std::string sqlType(FieldType t)
{
    switch (t) {
    case FieldType::Long:
    case FieldType::Integer:
    case FieldType::Byte:
    case FieldType::Boolean: return "INTEGER";
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency: return "REAL";
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Date: return "TEXT";
    }
    return "TEXT";
}

std::string engineIndexName(std::string_view table, std::string_view index)
{
    return std::string(table) + "_" + std::string(index);
}

void createTable(Database& db, const TableDef& table)
{
    if (table.fields.empty())
        throw DbError(dberr::General, "Table " + table.name + " has no fields");
    std::string sql = "CREATE TABLE " + quoteIdentifier(table.name) + " (";
    for (size_t i = 0; i < table.fields.size(); ++i) {
        if (i)
            sql += ", ";
        sql += columnSql(table.fields[i]);
    }
    sql += ")";
    db.execute(sql);
    // Indexes follow the table because SQLite refuses an index on a table that does not exist.
    for (const IndexDef& index : table.indexes)
        createIndex(db, table.name, index);
}

void createIndex(Database& db, std::string_view table, const IndexDef& index)
{
    if (index.columns.empty())
        throw DbError(dberr::General, "Index " + index.name + " has no columns");
    std::string sql = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    sql += quoteIdentifier(engineIndexName(table, index.name)) + " ON " + quoteIdentifier(table) + " (";
    for (size_t i = 0; i < index.columns.size(); ++i) {
        if (i)
            sql += ", ";
        // An entry with a parenthesis is an expression (schema code only, never user text).
        const std::string& column = index.columns[i];
        // Quoted, an expression such as lower(Name) would be taken for a column of that name.
        sql += column.find('(') != std::string::npos ? column : quoteIdentifier(column);
    }
    sql += ")";
    db.execute(sql);
}

void dropIndex(Database& db, std::string_view table, std::string_view index)
{
    db.execute("DROP INDEX " + quoteIdentifier(engineIndexName(table, index)));
}

void addField(Database& db, std::string_view table, const FieldDef& field)
{
    // Rows already in the table read the default in the new column, or NULL when defaultSql is
    // empty.
    db.execute("ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + columnSql(field));
}

void createView(Database& db, std::string_view name, std::string_view selectSql)
{
    // SQLite looks up the tables named in the SELECT when the view is queried, not here.
    db.execute("CREATE VIEW " + quoteIdentifier(name) + " AS " + std::string(selectSql));
}

} // namespace kiostra
