#pragma once
// The DAO-style recordset the windows work on: a current row, fields by position and by name,
// AddNew/Edit/Update/Delete, Seek on a named index (table-type) and FindFirst (any type).
//
// Table-type (Database::openTable): every row of the table, in rowid order or, after
// setIndex, in the index's order (ties by rowid). Nothing is held in memory but the current
// row: each move is an ordered one-row query from the current key, so others' changes show.
//
// Dynaset (Database::openQuery): the query's rows, read when opened and on requery. It can be
// edited when the query is one plain SELECT over one table (no join, comma in FROM, DISTINCT,
// GROUP BY, HAVING, UNION or sub-select at the top level): the set then reads that table's rowid
// as well, and only the fields that are plain columns of the table can be set. Rows added
// through it join its end; a deleted row leaves it.
//
// After an AddNew/Update the current row stays where it was; after an Edit/Update it is the
// edited row. Moving discards a pending AddNew or Edit.
#include "platform/Database.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

class Recordset {
public:
    virtual ~Recordset();

    // Navigation. A fresh recordset stands on its first row (EOF when empty).
    bool eof() const;
    bool bof() const;
    bool noMatch() const; // result of the last seek/findFirst/findNext
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    int64_t recordCount(); // rows in the set

    // Fields of the current row (or of the row being added/edited).
    int fieldCount() const;
    std::string fieldName(int pos) const;
    int fieldIndex(std::string_view name) const; // case-insensitive; throws 3265 when unknown
    Value field(int pos) const;
    Value field(std::string_view name) const;
    void setField(int pos, const Value& v); // only between addNew/edit and update
    void setField(std::string_view name, const Value& v);

    // Editing (only for a recordset on one table).
    void addNew(); // a new row with the table's defaults
    void edit();
    void update(); // writes the pending row; throws DbError (3022 on a duplicate)
    void cancelUpdate();
    void deleteCurrent();  // removes the current row; the position becomes invalid until a move
    int64_t rowid() const; // of the current row

    // Table-type only: the index Seek uses, by its name in the schema
    // ("PrimaryKey" for the table's primary key).
    void setIndex(std::string_view indexName);
    // Positions on the first row (in index order) whose index columns compare to key
    // with op: "=", ">=", ">"; for "<=" and "<" the search runs backwards from the end, so it
    // finds the last such row. key may hold fewer values than the index has columns (a prefix).
    // Sets noMatch() when none; there is then no current record (eof() is true).
    void seek(std::string_view op, const Params& key);

    // Positions on the first row (from the start) / the next row (after the current)
    // meeting a condition in SQL with bound parameters, e.g. findFirst("Kvdikos = ?", {code}).
    // Parameters are plain "?" (not numbered). When none matches, noMatch() is set and the
    // current row stays as it was.
    void findFirst(std::string_view condition, const Params& params = {});
    void findNext(std::string_view condition, const Params& params = {});

    // Re-runs the underlying query (DAO Requery).
    void requery();

    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> d;
};

} // namespace kiostra
