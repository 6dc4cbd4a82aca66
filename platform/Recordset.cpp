/*
 * Gives SQLite data a cursor with a current row, in two forms behind one interface. A table-type
 * set holds one row and its key and moves by querying for the neighbouring row, so it meets the
 * table as it then stands; a dynaset reads the whole result into memory and moves an index over
 * it. Database::openTable and Database::openQuery build the state and hand it to Recordset.
 * Changes go through a buffer: addNew or edit fills it, setField alters it, update writes it, and
 * a move to another row drops it.
 */
#include "platform/Recordset.h"

#include "platform/Schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace kiostra {

namespace {

// Folds A to Z only; other bytes, such as those of Greek letters in UTF-8, stay as they are. The
// length never changes, so openQuery can use an offset found in the folded text on the original.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c += 32;
    return out;
}

[[noreturn]] void noCurrent()
{
    throw DbError(dberr::NoCurrentRecord, "No current record");
}

// Top-level words of a query (outside strings, quoted names and parentheses), upper-cased,
// with commas kept as ",".
std::vector<std::string> topLevelWords(std::string_view sql)
{
    std::vector<std::string> words;
    int depth = 0;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // A quoted piece counts as one word. In 'it''s' the doubled quote is jumped over as a
        // pair, so the text ends at the last quote; a bracketed name has no such doubling and ends
        // at the first ].
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The placeholder equals no keyword, so a column quoted as [order] or [group] is not
            // taken for a clause.
            if (depth == 0)
                words.push_back("#name");
            // Past the closing quote. When the quote is never closed, j is the end of the text and
            // the loop stops.
            i = j + 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '(') {
            // Words inside parentheses are left out, so the subquery in WHERE id IN (SELECT ...)
            // does not count as a second SELECT.
            ++depth;
            ++i;
        } else if (c == ')') {
            --depth;
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            if (depth == 0) {
                std::string w(sql.substr(i, j - i));
                for (char& ch : w)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
                words.push_back(std::move(w));
            }
            i = j;
        } else {
            if (depth == 0 && c == ',')
                words.push_back(",");
            ++i;
        }
    }
    return words;
}

// A query is a candidate for editing when it is one plain SELECT over one table.
bool singleTableSelect(std::string_view sql)
{
    // A first sieve on words alone: openQuery then has SQLite compile the rewritten query and
    // checks where its columns come from.
    const auto words = topLevelWords(sql);
    if (words.empty() || words.front() != "SELECT")
        return false;
    bool inFrom = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        // These merge rows, join sources or start another select, so a result row would no longer
        // stand for one row of one table.
        if (w == "DISTINCT" || w == "GROUP" || w == "HAVING" || w == "UNION" || w == "INTERSECT" || w == "EXCEPT" ||
            w == "JOIN" || w == "WINDOW" || w == "SELECT" || w == "VALUES")
            return false;
        // Commas matter only between FROM and the next clause: SELECT a, b FROM t ORDER BY a, b
        // passes, SELECT a FROM t, u does not.
        if (w == "FROM")
            inFrom = true;
        else if (w == "WHERE" || w == "ORDER" || w == "LIMIT")
            inFrom = false;
        else if (inFrom && w == ",")
            return false;
    }
    return true;
}

} // namespace

// State and work behind Recordset for both kinds. The per-field lists run in parallel by field
// position, and rows and rowids by row, so whatever changes the length of one must change the
// other.
struct Recordset::Impl {
    enum class Kind { Table, Dynaset };
    enum class Mode { None, Add, Edit };

    // Not owned: the Database must outlive the sets it opened.
    Database* db = nullptr;
    Kind kind = Kind::Table;
    std::string table;              // the table written to; empty when read-only
    std::vector<std::string> names; // field names of the set
    std::unordered_map<std::string, int> byName;
    std::vector<std::string> targets;    // per field: its column in `table`, empty = read-only
    std::vector<std::string> collations; // per field: declared collation of its column
    std::vector<Value> defaults;         // per field: the table's default

    // Position. A table-type set keeps the current row and its key; a dynaset an index.
    bool bof = true, eof = true, deleted = false, noMatch = false;
    // row, rowid and key are loaded together by loadTableRow and keep their last values after a
    // delete or a failed seek.
    std::vector<Value> row;
    int64_t rowid = 0;

    Mode mode = Mode::None;
    // Field values of the pending addNew or edit; meaningful only while mode is not None.
    std::vector<Value> buffer;
    // Marks what setField has touched, so that an edit writes those columns alone.
    std::vector<bool> dirty;

    // Table-type.
    std::string selectHead; // SELECT rowid, "f1", ... FROM "t"
    std::string insertSql;
    Statement* insertStatement = nullptr; // owned by the database's statement cache
    std::vector<std::string> indexCols;   // quoted
    std::vector<int> indexPos;            // field positions of the index columns
    // With an index on (a, b), a row with a = 5, b null and rowid 12 gives the key (5, NULL, 12);
    // without an index the key is the rowid alone.
    Params key;                           // index values + rowid of the current/last row

    // Dynaset.
    std::string sql;
    Params params;
    bool hasRowid = false;
    std::vector<std::vector<Value>> rows;
    std::vector<int64_t> rowids;
    // Runs from -1, before the first row, to rows.size(), past the last.
    long pos = -1;

    // ---- shared helpers
    void indexNames()
    {
        // emplace keeps the first entry: of two fields with the same name, the name finds the
        // leftmost and the other is reached by position.
        byName.clear();
        for (size_t i = 0; i < names.size(); ++i)
            byName.emplace(lowerAscii(names[i]), int(i));
    }

    bool hasCurrent() const
    {
        if (deleted)
            return false;
        if (kind == Kind::Table)
            return !bof && !eof;
        return pos >= 0 && pos < long(rows.size());
    }

    const std::vector<Value>& currentRow() const
    {
        // Tested before hasCurrent, which is also false for a deleted row, so that the caller gets
        // the more exact error.
        if (deleted)
            throw DbError(dberr::RecordDeleted, "The record has been deleted");
        if (!hasCurrent())
            noCurrent();
        return kind == Kind::Table ? row : rows[size_t(pos)];
    }

    int64_t currentRowid() const
    {
        // Called for its checks alone: it throws when no row is current. In a dynaset read without
        // a rowid the result is 0.
        currentRow();
        return kind == Kind::Table ? rowid : rowids[size_t(pos)];
    }

    void checkPos(int p) const
    {
        if (p < 0 || p >= int(names.size()))
            throw DbError(dberr::ItemNotFound, "Item not found in this collection: field " + std::to_string(p));
    }

    // Only the mode changes; addNew and edit refill buffer and dirty before they set it again.
    void leaveEdit() { mode = Mode::None; }

    // ---- table-type
    void loadTableRow(Statement& st)
    {
        // Column 0 is the rowid that selectHead puts in front, hence the + 1 for the fields.
        rowid = st.column(0).toInt64();
        row.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            row[i] = st.column(int(i) + 1);
        // The rowid at the end makes the key unique, so stepping through rows with equal index
        // values neither skips nor repeats one.
        key.clear();
        for (int p : indexPos)
            key.push_back(row[size_t(p)]);
        key.push_back(Value(static_cast<long long>(rowid)));
        bof = eof = deleted = false;
    }

    std::string orderBy(bool forward) const
    {
        // The order ends in the rowid, as the key does, and going backward turns every column
        // round: an index on (a, b) gives a DESC, b DESC, rowid DESC.
        std::string out = " ORDER BY ";
        for (const auto& c : indexCols)
            out += c + (forward ? ", " : " DESC, ");
        out += forward ? "rowid" : "rowid DESC";
        return out;
    }

    // Runs one ordered probe; loads the row found.
    bool probe(const std::vector<std::string>& where, const Params& where_params, bool forward, std::string_view extra,
               const Params& extraParams)
    {
        std::string q = selectHead;
        bool first = true;
        for (const auto& w : where) {
            q += first ? " WHERE " : " AND ";
            q += w;
            first = false;
        }
        if (!extra.empty()) {
            // The parentheses keep an OR in the caller's condition from escaping the key range
            // that AND joins to it.
            q += first ? " WHERE (" : " AND (";
            q += extra;
            q += ")";
        }
        q += orderBy(forward);
        q += " LIMIT 1";
        Statement& st = db->cached(q);
        // Values are bound in the order their placeholders stand in the text: the key's first,
        // then those of the caller's condition.
        int n = 1;
        for (const auto& v : where_params)
            st.bind(n++, v);
        for (const auto& v : extraParams)
            st.bind(n++, v);
        const bool found = st.step();
        // Loaded before the reset, since a reset statement has no row to read.
        if (found)
            loadTableRow(st);
        st.reset();
        return found;
    }

    std::string keyColumn(size_t i, size_t len, bool withRowid) const
    {
        // Only the last part can be the rowid. It stays unquoted, which is how searchBackward
        // tells it from an index column.
        return (withRowid && i == len - 1) ? std::string("rowid") : indexCols[i];
    }

    void equalParts(const Params& k, size_t count, bool withRowid, std::vector<std::string>& where, Params& ps) const
    {
        for (size_t i = 0; i < count; ++i) {
            const std::string c = keyColumn(i, k.size(), withRowid);
            // A comparison with = never holds for a null, so a null part is tested with IS NULL
            // and takes no parameter.
            if (k[i].isNull()) {
                where.push_back(c + " IS NULL");
            } else {
                where.push_back(c + " = ?");
                ps.push_back(k[i]);
            }
        }
    }

    // The first row in index order whose key (a prefix of index columns, then optionally the
    // rowid) is after k, or equal to it when includeEqual. Nulls sort first, as in the index.
    bool searchForward(const Params& k, bool withRowid, bool includeEqual, std::string_view extra = {},
                       const Params& extraParams = {})
    {
        const size_t len = k.size();
        // No key means no bound: the first row of the whole order, or the first that meets extra.
        if (len == 0)
            return includeEqual && probe({}, {}, true, extra, extraParams);
        // A row-value comparison that reaches a null yields null and would lose rows, so such keys
        // take the longer way below.
        const bool anyNull = std::any_of(k.begin(), k.end(), [](const Value& v) { return v.isNull(); });
        if (!anyNull) {
            // One row-value range: the index serves it directly.
            std::string lhs = "(", rhs = "(";
            for (size_t i = 0; i < len; ++i) {
                lhs += (i ? ", " : "") + keyColumn(i, len, withRowid);
                rhs += i ? ", ?" : "?";
            }
            // For index columns a and b and the key (5, 7, 12) the condition is (a, b, rowid) >
            // (?, ?, ?).
            return probe({lhs + ")" + (includeEqual ? " >= " : " > ") + rhs + ")"}, k, true, extra, extraParams);
        }
        if (includeEqual) {
            std::vector<std::string> where;
            Params ps;
            equalParts(k, len, withRowid, where, ps);
            if (probe(where, ps, true, extra, extraParams))
                return true;
        }
        // From the last part to the first, each pass keeps the parts before level equal and asks
        // for a later one at level. After (5, NULL, 12) on (a, b) the probes are: a = 5, b null,
        // rowid > 12; then a = 5, b not null; then a > 5. The nearest rows are tried first, so the
        // order of the passes must stay.
        for (size_t level = len; level-- > 0;) {
            std::vector<std::string> where;
            Params ps;
            equalParts(k, level, withRowid, where, ps);
            const std::string c = keyColumn(level, len, withRowid);
            if (k[level].isNull()) {
                where.push_back(c + " IS NOT NULL");
            } else {
                where.push_back(c + " > ?");
                ps.push_back(k[level]);
            }
            if (probe(where, ps, true, extra, extraParams))
                return true;
        }
        return false;
    }

    // The last row in index order whose key is before k (or equal when includeEqual).
    bool searchBackward(const Params& k, bool withRowid, bool includeEqual)
    {
        const size_t len = k.size();
        if (len == 0)
            return includeEqual && probe({}, {}, false, {}, {});
        // Equal rows lie nearest to k, and of several the backward order takes the last.
        if (includeEqual) {
            std::vector<std::string> where;
            Params ps;
            equalParts(k, len, withRowid, where, ps);
            if (probe(where, ps, false, {}, {}))
                return true;
        }
        // Before (5, 7, 12) on (a, b) the probes run: a = 5, b = 7, rowid < 12; a = 5, b < 7; a =
        // 5, b null; a < 5; a null. The first that finds a row ends the search.
        for (size_t level = len; level-- > 0;) {
            if (k[level].isNull())
                continue; // nothing sorts before null
            const std::string c = keyColumn(level, len, withRowid);
            {
                std::vector<std::string> where;
                Params ps;
                equalParts(k, level, withRowid, where, ps);
                where.push_back(c + " < ?");
                ps.push_back(k[level]);
                if (probe(where, ps, false, {}, {}))
                    return true;
            }
            // The comparison with < leaves nulls out although they sort before every value, so
            // they get their own probe after the smaller values. A rowid is never null.
            if (c != "rowid") {
                std::vector<std::string> where;
                Params ps;
                equalParts(k, level, withRowid, where, ps);
                where.push_back(c + " IS NULL");
                if (probe(where, ps, false, {}, {}))
                    return true;
            }
        }
        return false;
    }

    // Steps off one end. The key stays that of an earlier row, so moveNext, movePrevious and
    // findNext test bof and eof before they use it.
    void setEmptyOrEnd(bool atEnd)
    {
        deleted = false;
        if (atEnd) {
            eof = true;
            bof = false;
        } else {
            bof = true;
            eof = false;
        }
    }

    void tableFirst()
    {
        // An empty key with includeEqual sets no bound, so a miss means an empty table. Both ends
        // are then true at once, and the cleared key sends findNext to findFirst.
        if (!searchForward({}, false, true)) {
            bof = eof = true;
            deleted = false;
            key.clear();
        }
    }

    void tableLast()
    {
        if (!searchBackward({}, false, true)) {
            bof = eof = true;
            deleted = false;
            key.clear();
        }
    }

    void reloadByRowid(int64_t id)
    {
        // When the row is not found, the loaded row and key stay as they were.
        Statement& st = db->cached(selectHead + " WHERE rowid = ?");
        st.bind(1, Value(static_cast<long long>(id)));
        if (st.step())
            loadTableRow(st);
        st.reset();
    }

    // ---- dynaset
    void runQuery()
    {
        rows.clear();
        rowids.clear();
        // The rows are copied out in full, so changes made to the table elsewhere show only after
        // requery.
        Statement& st = db->cached(sql);
        st.bindAll(params);
        const int first = hasRowid ? 1 : 0;
        const int n = int(names.size());
        while (st.step()) {
            std::vector<Value> r;
            r.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                r.push_back(st.column(first + i));
            rows.push_back(std::move(r));
            rowids.push_back(hasRowid ? st.column(0).toInt64() : 0);
        }
        st.reset();
        // 0 for an empty result too: eof and bof look at rows first.
        pos = 0;
        deleted = false;
    }

    // Whether a row of the set meets a condition: the row's values become a one-row CTE with
    // the set's field names and collations, and the condition runs against it.
    bool rowMeets(Statement& st, const std::vector<Value>& r, const Params& ps)
    {
        // Follows the numbering of conditionSql: the row's values fill the first parameters and
        // the condition's plain ? placeholders come after them. With three fields the condition's
        // first ? is number 4.
        int n = 1;
        for (const auto& v : r)
            st.bind(n++, v);
        for (const auto& v : ps)
            st.bind(n++, v);
        // A row comes back only when the condition is true; false and null both count as no match.
        const bool ok = st.step();
        st.reset();
        return ok;
    }

    std::string conditionSql(std::string_view condition) const
    {
        std::string q = "WITH kiostra_row(";
        for (size_t i = 0; i < names.size(); ++i)
            q += (i ? ", " : "") + quoteIdentifier(names[i]);
        q += ") AS (SELECT ";
        for (size_t i = 0; i < names.size(); ++i) {
            q += (i ? ", ?" : "?") + std::to_string(i + 1);
            // A bound value has no collation of its own; without this, a comparison on a NOCASE
            // column would mind case here though not in the table.
            if (!collations[i].empty() && lowerAscii(collations[i]) != "binary")
                q += " COLLATE " + collations[i];
        }
        q += ") SELECT 1 FROM kiostra_row WHERE (" + std::string(condition) + ")";
        return q;
    }

    bool dynasetFind(long from, std::string_view condition, const Params& ps)
    {
        // Compiled once and run again for each row with new values.
        Statement st = db->prepare(conditionSql(condition));
        for (long i = std::max(from, 0L); i < long(rows.size()); ++i) {
            if (rowMeets(st, rows[size_t(i)], ps)) {
                pos = i;
                deleted = false;
                return true;
            }
        }
        // pos and deleted are untouched on a miss, so the current row stays.
        return false;
    }

    // ---- editing
    void requireUpdatable() const
    {
        // table is filled only when there is a rowid to write by.
        if (table.empty())
            throw DbError(dberr::NotUpdatable, "The recordset is not updatable");
    }

    void writePending()
    {
        if (mode == Mode::None)
            throw DbError(dberr::UpdateWithoutEdit, "Update without AddNew or Edit");
        if (mode == Mode::Add) {
            if (kind == Kind::Table) {
                if (!insertStatement)
                    insertStatement = &db->cached(insertSql);
                Statement& st = *insertStatement;
                // Every column is written, those not set by the caller with the default that
                // addNew put in the buffer. The current row and key do not move to the new row.
                for (size_t i = 0; i < buffer.size(); ++i)
                    st.bind(int(i) + 1, buffer[i]);
                st.execute();
            } else {
                std::string cols, vals;
                Params ps;
                for (size_t i = 0; i < buffer.size(); ++i) {
                    // A field without a target, such as an expression, has no column to insert
                    // into.
                    if (targets[i].empty())
                        continue;
                    cols += (cols.empty() ? "" : ", ") + quoteIdentifier(targets[i]);
                    vals += vals.empty() ? "?" : ", ?";
                    ps.push_back(buffer[i]);
                }
                const std::string q = cols.empty()
                    ? "INSERT INTO " + quoteIdentifier(table) + " DEFAULT VALUES"
                    : "INSERT INTO " + quoteIdentifier(table) + " (" + cols + ") VALUES (" + vals + ")";
                if (ps.empty())
                    db->execute(q);
                else
                    db->execute(q, ps);
                // The new row goes to the end of the set, whatever the query's order or condition,
                // and pos does not move.
                rows.push_back(buffer);
                rowids.push_back(db->lastInsertRowId());
            }
            leaveEdit();
            return;
        }
        // Edit: write the changed fields only.
        const int64_t id = currentRowid();
        std::string sets;
        Params ps;
        for (size_t i = 0; i < buffer.size(); ++i) {
            // A dirty field has a target, because setField refuses the others.
            if (!dirty[i])
                continue;
            sets += (sets.empty() ? "" : ", ") + quoteIdentifier(targets[i]) + " = ?";
            ps.push_back(buffer[i]);
        }
        if (!sets.empty()) {
            ps.push_back(Value(static_cast<long long>(id)));
            db->execute("UPDATE " + quoteIdentifier(table) + " SET " + sets + " WHERE rowid = ?", ps);
        }
        // A table-type set reads the row back because its key must follow the new index values:
        // when an edit turns 5 into 9, moveNext goes on from 9. A dynaset takes the buffer as it
        // is and keeps the row's place.
        if (kind == Kind::Table)
            reloadByRowid(id);
        else
            rows[size_t(pos)] = buffer;
        // Reached only when the write succeeded; after an exception the edit is still pending, for
        // another update or cancelUpdate.
        leaveEdit();
    }
};

// ---------------------------------------------------------------- opening

std::unique_ptr<Recordset> Database::openTable(std::string_view tableName)
{
    auto d = std::make_unique<Recordset::Impl>();
    d->db = this;
    d->kind = Recordset::Impl::Kind::Table;

    Statement& info = cached("SELECT name, dflt_value FROM pragma_table_info(?1) ORDER BY cid");
    info.bindAll({Value(tableName)});
    std::vector<std::string> defaultsSql;
    while (info.step()) {
        d->names.push_back(info.column(0).toText());
        // A default is SQL text, such as 0 or 'abc', and a column without one counts as NULL. The
        // texts are joined into one SELECT below, which turns them into values.
        const Value dv = info.column(1);
        defaultsSql.push_back(dv.isNull() ? "NULL" : dv.toText());
    }
    info.reset();
    if (d->names.empty())
        throw DbError(dberr::ItemNotFound, "no such table: " + std::string(tableName));
    // Use the name as the schema spells it.
    d->table =
        scalar("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {Value(tableName)})
            .value_or(Value(tableName))
            .toText();
    d->indexNames();
    d->targets = d->names;

    std::string dq = "SELECT ";
    std::string cols, marks;
    d->selectHead = "SELECT rowid";
    for (size_t i = 0; i < d->names.size(); ++i) {
        const std::string q = quoteIdentifier(d->names[i]);
        d->selectHead += ", " + q;
        cols += (i ? ", " : "") + q;
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
        dq += (i ? ", " : "") + defaultsSql[i];
    }
    d->selectHead += " FROM " + quoteIdentifier(d->table);
    d->insertSql = "INSERT INTO " + quoteIdentifier(d->table) + " (" + cols + ") VALUES (" + marks + ")";
    // Evaluated once at opening: each addNew of this set starts from these same values.
    Statement defs = prepare(dq);
    if (defs.step())
        for (size_t i = 0; i < d->names.size(); ++i)
            d->defaults.push_back(defs.column(int(i)));
    // Left blank because a find on this kind runs inside the table, where the columns' own
    // collations apply; only conditionSql reads them.
    d->collations.assign(d->names.size(), std::string());

    auto rs = std::make_unique<Recordset>(std::move(d));
    // Both ends are true until a row is loaded, so the set is placed on its first row before it is
    // handed out.
    rs->moveFirst();
    return rs;
}

std::unique_ptr<Recordset> Database::openQuery(std::string_view sqlText, const Params& params)
{
    auto d = std::make_unique<Recordset::Impl>();
    d->db = this;
    d->kind = Recordset::Impl::Kind::Dynaset;
    d->params = params;

    // Editable form: one plain SELECT over one table, read with its rowid in front.
    sqlite3_stmt* raw = nullptr;
    if (singleTableSelect(sqlText)) {
        // SELECT a FROM t becomes SELECT rowid AS kiostra_rowid_, a FROM t. No placeholder is
        // added, so params keep their numbers.
        std::string_view rest = sqlText;
        const size_t at = lowerAscii(rest).find("select");
        std::string rewritten =
            std::string(rest.substr(0, at + 6)) + " rowid AS kiostra_rowid_, " + std::string(rest.substr(at + 6));
        if (sqlite3_prepare_v2(handle(), rewritten.c_str(), int(rewritten.size()), &raw, nullptr) == SQLITE_OK && raw) {
            // SQLite tells which table the rowid comes from; when it names none, the query falls
            // back to the read-only form.
            const char* t0 = sqlite3_column_table_name(raw, 0);
            bool ok = t0 != nullptr;
            for (int i = 1; ok && i < sqlite3_column_count(raw); ++i) {
                const char* ti = sqlite3_column_table_name(raw, i);
                // An expression has no table and is let through as a field that cannot be written;
                // a column of another table rejects the editable form.
                if (ti && std::string_view(ti) != t0)
                    ok = false;
            }
            if (ok) {
                d->hasRowid = true;
                d->table = t0;
                d->sql = rewritten;
            } else {
                sqlite3_finalize(raw);
                raw = nullptr;
            }
        } else if (raw) {
            sqlite3_finalize(raw);
            raw = nullptr;
        }
    }
    // Read-only form: the query as given, with table left empty.
    if (!raw) {
        d->sql = std::string(sqlText);
        if (sqlite3_prepare_v2(handle(), d->sql.c_str(), int(d->sql.size()), &raw, nullptr) != SQLITE_OK) {
            // Taken before the finalize, since the error code and text belong to the connection's
            // latest call.
            const DbError e = makeDbError(sqlite3_extended_errcode(handle()), sqlite3_errmsg(handle()));
            sqlite3_finalize(raw);
            throw e;
        }
        // SQLite accepts an empty text or a lone comment without error and gives back no
        // statement.
        if (!raw)
            throw DbError(dberr::General, "Empty SQL statement");
    }

    // Field names, their columns in the table and collations.
    std::unordered_map<std::string, Value> tableDefaults;
    if (!d->table.empty()) {
        Statement& info = cached("SELECT name, dflt_value FROM pragma_table_info(?1)");
        info.bindAll({Value(d->table)});
        while (info.step()) {
            const Value dv = info.column(1);
            Value v;
            if (!dv.isNull())
                v = scalar("SELECT " + dv.toText()).value_or(Value());
            tableDefaults[lowerAscii(info.column(0).toText())] = v;
        }
        info.reset();
    }
    // Skips the rowid in front, which is not one of the caller's fields.
    const int first = d->hasRowid ? 1 : 0;
    for (int i = first; i < sqlite3_column_count(raw); ++i) {
        const char* name = sqlite3_column_name(raw, i);
        d->names.push_back(name ? name : "");
        const char* tbl = sqlite3_column_table_name(raw, i);
        // The origin is the column's name in the table, whatever alias the query gives it: SELECT
        // a AS b has the field name b and the target a.
        const char* origin = sqlite3_column_origin_name(raw, i);
        const char* coll = nullptr;
        if (tbl && origin)
            sqlite3_table_column_metadata(handle(), sqlite3_column_database_name(raw, i), tbl, origin, nullptr, &coll,
                                          nullptr, nullptr, nullptr);
        d->collations.push_back(coll ? coll : "");
        std::string target = (!d->table.empty() && origin) ? origin : "";
        d->targets.push_back(target);
        auto it = tableDefaults.find(lowerAscii(target));
        d->defaults.push_back(!target.empty() && it != tableDefaults.end() ? it->second : Value());
    }
    // raw served only to describe the columns, and its name pointers end here, after they were
    // copied; runQuery uses a statement of its own.
    sqlite3_finalize(raw);
    d->indexNames();
    d->runQuery();
    return std::make_unique<Recordset>(std::move(d));
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Recordset::~Recordset() = default;

bool Recordset::eof() const
{
    if (d->kind == Impl::Kind::Table)
        return d->eof;
    // An empty set stands at both ends at once, here and in bof.
    return d->rows.empty() || d->pos >= long(d->rows.size());
}

bool Recordset::bof() const
{
    if (d->kind == Impl::Kind::Table)
        return d->bof;
    return d->rows.empty() || d->pos < 0;
}

bool Recordset::noMatch() const
{
    return d->noMatch;
}

void Recordset::moveFirst()
{
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        d->tableFirst();
    } else {
        d->pos = 0;
        d->deleted = false;
    }
}

void Recordset::moveLast()
{
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        d->tableLast();
    } else {
        d->pos = d->rows.empty() ? 0 : long(d->rows.size()) - 1;
        d->deleted = false;
    }
}

void Recordset::moveNext()
{
    // After a delete the step is let through: erasing the last row of a dynaset leaves pos at the
    // end, where eof() is already true.
    if (eof() && !d->deleted)
        noCurrent();
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        // From before the first row, next means the first. Otherwise the search starts from the
        // key, which outlives a deleted row, so its successor is still found.
        if (d->bof) {
            d->tableFirst();
        } else if (!d->searchForward(d->key, true, false)) {
            d->setEmptyOrEnd(true);
        }
        return;
    }
    if (d->deleted)
        d->deleted = false; // the erased row's successor already stands at pos
    else
        ++d->pos;
}

void Recordset::movePrevious()
{
    if (bof() && !d->deleted)
        noCurrent();
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        if (d->eof) {
            d->tableLast();
        } else if (!d->searchBackward(d->key, true, false)) {
            d->setEmptyOrEnd(false);
        }
        return;
    }
    // A deleted row needs no special case: pos holds its successor, so one back is its
    // predecessor.
    d->deleted = false;
    --d->pos;
}

int64_t Recordset::recordCount()
{
    // Counted afresh in the table at each call, while a dynaset counts the rows it holds.
    if (d->kind == Impl::Kind::Table)
        return d->db->scalar("SELECT count(*) FROM " + quoteIdentifier(d->table)).value_or(Value(0)).toInt64();
    return int64_t(d->rows.size());
}

int Recordset::fieldCount() const
{
    return int(d->names.size());
}

std::string Recordset::fieldName(int pos) const
{
    d->checkPos(pos);
    return d->names[size_t(pos)];
}

int Recordset::fieldIndex(std::string_view name) const
{
    auto it = d->byName.find(lowerAscii(name));
    if (it == d->byName.end())
        throw DbError(dberr::ItemNotFound, "Item not found in this collection: " + std::string(name));
    return it->second;
}

Value Recordset::field(int pos) const
{
    d->checkPos(pos);
    // Unsaved values are read while an addNew or edit is pending, so a new record can be read even
    // when no row is current.
    if (d->mode != Impl::Mode::None)
        return d->buffer[size_t(pos)];
    return d->currentRow()[size_t(pos)];
}

Value Recordset::field(std::string_view name) const
{
    return field(fieldIndex(name));
}

void Recordset::setField(int pos, const Value& v)
{
    d->checkPos(pos);
    if (d->mode == Impl::Mode::None)
        throw DbError(dberr::UpdateWithoutEdit, "Field set without AddNew or Edit");
    if (d->targets[size_t(pos)].empty())
        throw DbError(dberr::NotUpdatable, "Field " + d->names[size_t(pos)] + " cannot be updated");
    d->buffer[size_t(pos)] = v;
    d->dirty[size_t(pos)] = true;
}

void Recordset::setField(std::string_view name, const Value& v)
{
    setField(fieldIndex(name), v);
}

void Recordset::addNew()
{
    d->requireUpdatable();
    // Needs no current row and does not move: after cancelUpdate the fields read from the same row
    // as before.
    d->buffer = d->defaults;
    d->dirty.assign(d->names.size(), false);
    d->mode = Impl::Mode::Add;
}

void Recordset::edit()
{
    d->requireUpdatable();
    // Throws when no row is current, before the mode changes.
    d->buffer = d->currentRow();
    d->dirty.assign(d->names.size(), false);
    d->mode = Impl::Mode::Edit;
}

void Recordset::update()
{
    d->writePending();
}

void Recordset::cancelUpdate()
{
    d->leaveEdit();
}

void Recordset::deleteCurrent()
{
    d->requireUpdatable();
    d->leaveEdit();
    const int64_t id = d->currentRowid();
    d->db->execute("DELETE FROM " + quoteIdentifier(d->table) + " WHERE rowid = ?",
                   {Value(static_cast<long long>(id))});
    if (d->kind == Impl::Kind::Dynaset) {
        // The next row moves into pos; the deleted flag keeps it from being read as current until
        // a move.
        d->rows.erase(d->rows.begin() + d->pos);
        d->rowids.erase(d->rowids.begin() + d->pos);
    }
    d->deleted = true;
}

int64_t Recordset::rowid() const
{
    return d->currentRowid();
}

void Recordset::setIndex(std::string_view indexName)
{
    if (d->kind != Impl::Kind::Table)
        throw DbError(dberr::General, "Index is only available on a table-type recordset");
    const std::vector<std::string> cols = d->db->indexColumns(engineIndexName(d->table, indexName));
    // Checked before the former index is dropped, so an unknown name changes nothing.
    if (cols.empty())
        throw DbError(dberr::ItemNotFound, "Item not found in this collection: index " + std::string(indexName));
    d->indexCols.clear();
    d->indexPos.clear();
    for (const auto& c : cols) {
        d->indexCols.push_back(quoteIdentifier(c));
        d->indexPos.push_back(fieldIndex(c));
    }
    // The key still has the shape of the former index; loading the first row rebuilds it.
    moveFirst();
}

void Recordset::seek(std::string_view op, const Params& key)
{
    if (d->kind != Impl::Kind::Table)
        throw DbError(dberr::General, "Seek is only available on a table-type recordset");
    if (d->indexCols.empty())
        throw DbError(3019, "Operation invalid without a current index");
    // A key may have fewer values than the index has columns and then compares by the leading
    // ones: on (a, b), > with (5) skips every row with a = 5.
    if (key.empty() || key.size() > d->indexCols.size())
        throw DbError(dberr::General,
                      "Seek key has " + std::to_string(key.size()) + " values for an index of " +
                          std::to_string(d->indexCols.size()) + " columns");
    d->leaveEdit();
    bool found = false;
    if (op == "=") {
        std::vector<std::string> where;
        Params ps;
        // Takes the first of several equal rows in index order, and a null in the key matches a
        // null.
        d->equalParts(key, key.size(), false, where, ps);
        found = d->probe(where, ps, true, {}, {});
    } else if (op == ">=") {
        found = d->searchForward(key, false, true);
    } else if (op == ">") {
        found = d->searchForward(key, false, false);
    } else if (op == "<=") {
        found = d->searchBackward(key, false, true);
    } else if (op == "<") {
        found = d->searchBackward(key, false, false);
    } else {
        throw DbError(dberr::General, "Invalid Seek comparison: " + std::string(op));
    }
    d->noMatch = !found;
    // A miss leaves the set past the end whatever the operator, while findFirst and findNext keep
    // the current row.
    if (!found)
        d->setEmptyOrEnd(true);
}

void Recordset::findFirst(std::string_view condition, const Params& params)
{
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        // Probe without losing the current row when nothing matches.
        const auto saved = std::make_tuple(d->row, d->rowid, d->key, d->bof, d->eof, d->deleted);
        d->noMatch = !d->searchForward({}, false, true, condition, params);
        if (d->noMatch)
            std::tie(d->row, d->rowid, d->key, d->bof, d->eof, d->deleted) = saved;
        return;
    }
    d->noMatch = !d->dynasetFind(0, condition, params);
}

void Recordset::findNext(std::string_view condition, const Params& params)
{
    d->leaveEdit();
    if (d->kind == Impl::Kind::Table) {
        // Before the first row, or with no key to start from, the whole table is searched.
        if (d->bof || d->key.empty()) {
            findFirst(condition, params);
            return;
        }
        // Past the end nothing follows, and the key is that of an earlier row, so it must not
        // serve as a starting point.
        if (d->eof && !d->deleted) {
            d->noMatch = true;
            return;
        }
        const auto saved = std::make_tuple(d->row, d->rowid, d->key, d->bof, d->eof, d->deleted);
        d->noMatch = !d->searchForward(d->key, true, false, condition, params);
        if (d->noMatch)
            std::tie(d->row, d->rowid, d->key, d->bof, d->eof, d->deleted) = saved;
        return;
    }
    // After a delete pos already holds the following row, which is then the first candidate.
    const long from = d->deleted ? d->pos : d->pos + 1;
    d->noMatch = !d->dynasetFind(from, condition, params);
}

void Recordset::requery()
{
    d->leaveEdit();
    d->noMatch = false;
    // This kind keeps its index and only returns to its first row; a dynaset runs its query again
    // with the params given at opening.
    if (d->kind == Impl::Kind::Table)
        d->tableFirst();
    else
        d->runQuery();
}

} // namespace kiostra
