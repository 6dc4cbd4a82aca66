#include "sales/ItemFinder.h"

#include "platform/Database.h"
#include "platform/Schema.h"
#include "platform/Text.h"

namespace kiostra::sales {

namespace {

const std::string kCollate = std::string(" COLLATE ") + kGreekCollation;

// A prefix match on one column: `LIKE ? ESCAPE '\'` with the text as a literal prefix, inside
// a range of the column's collation that an index can serve (every case-insensitive prefix
// match sorts from the prefix up to the prefix followed by the highest code point).
std::string prefixClause(const std::string& column, Params& params, const std::string& text)
{
    params.emplace_back(text);
    params.emplace_back(text + "\xF4\x8F\xBF\xBF");
    params.emplace_back(escapeLike(text) + "%");
    return "(" + column + " >= ? AND " + column + " < ? AND " + column + " LIKE ? ESCAPE '\\')";
}

void addPrefix(std::string& where, Params& params, const std::vector<std::string>& columns, const std::string& typed)
{
    const std::string text = trimmed(typed, kWhitespace);
    if (text.empty())
        return;
    std::string any;
    for (const auto& c : columns)
        any += (any.empty() ? "" : " OR ") + prefixClause(c, params, text);
    where += " AND (" + any + ")";
}

} // namespace

FinderQuery CodeSearchQuery(const CodeSearch& search)
{
    std::string where;
    FinderQuery q;
    addPrefix(where, q.params, {"e.Kvdikos", "e.barcode"}, search.code);
    addPrefix(where, q.params, {"e.Perigrafh"}, search.description);
    addPrefix(where, q.params, {"e.Perigrafh_teyxoys"}, search.issue);
    // Display: the code right-aligned in 15 (a longer code whole), the description cut or
    // padded to 15, the issue.
    q.sql = "SELECT DISTINCT"
            " substr('               ', 1, max(0, 15 - length(coalesce(e.Kvdikos, '')))) || coalesce(e.Kvdikos, '')"
            " || ' ' || substr(coalesce(e.Perigrafh, '') || '               ', 1, 15) || ' '"
            " || coalesce(e.Perigrafh_teyxoys, '') AS shown, e.Kvdikos"
            " FROM Eidos e CROSS JOIN Posothta_eidvn p ON e.Kvdikos = p.Kvdikos_eidoys"
            " WHERE p.synolo_posothtas > 0 AND e.Exei_epistraffei = 0" +
        where +
        // The order of `shown`: the padding puts shorter codes (up to 15) first, then the
        // code, then the rest. The first two terms are the Kvdikos_seira index, which the
        // catalogue (read first) is walked along, so a page costs a page.
        " AND e.einaiDiagrameno = 0 ORDER BY min(length(e.Kvdikos), 15), e.Kvdikos, shown" + kCollate;
    return q;
}

FinderEntry ReadCodeEntry(const Statement& st)
{
    FinderEntry e;
    e.text = st.column(0).toText();
    e.code = st.column(1).toText();
    return e;
}

FinderQuery DescriptionSearchQuery(const std::string& text, bool zeroStock)
{
    std::string where;
    FinderQuery q;
    addPrefix(where, q.params, {"e.Perigrafh"}, text);
    // Negative stock is never listed, even with the zero-stock tick. The catalogue is read
    // first (CROSS JOIN keeps that order) along the description index, so the rows come out in
    // description order without a sort and the first page costs a page.
    q.sql = std::string("SELECT DISTINCT substr(coalesce(e.Perigrafh, '') || '                         ', 1, 25),"
                        " e.EinaiTyposOrZentara <> 0, e.Perigrafh"
                        " FROM Eidos e CROSS JOIN Posothta_eidvn p ON e.Kvdikos = p.Kvdikos_eidoys"
                        " WHERE e.Exei_epistraffei = 0 AND ") +
        (zeroStock ? "p.synolo_posothtas >= 0" : "p.synolo_posothtas > 0") + where +
        " AND e.einaiDiagrameno = 0 ORDER BY e.Perigrafh";
    return q;
}

FinderEntry ReadDescriptionEntry(const Statement& st)
{
    FinderEntry e;
    e.text = st.column(0).toText();
    e.press = st.column(1).toBool();
    e.description = st.column(2).toText();
    return e;
}

namespace {

std::vector<FinderEntry> readAll(Database& db, const FinderQuery& q, FinderEntry (*read)(const Statement&))
{
    auto& s = db.cached(q.sql);
    s.bindAll(q.params);
    std::vector<FinderEntry> out;
    try {
        while (s.step())
            out.push_back(read(s));
    } catch (...) {
        s.reset();
        throw;
    }
    s.reset();
    return out;
}

} // namespace

std::vector<FinderEntry> SearchItemsByCode(Database& db, const CodeSearch& search)
{
    return readAll(db, CodeSearchQuery(search), ReadCodeEntry);
}

std::vector<FinderEntry> SearchItemsByDescription(Database& db, const std::string& text, bool zeroStock)
{
    return readAll(db, DescriptionSearchQuery(text, zeroStock), ReadDescriptionEntry);
}

std::optional<std::string> CodeOfDescription(Database& db, const std::string& description)
{
    auto& s = db.cached("SELECT Kvdikos FROM Eidos WHERE Perigrafh = ? ORDER BY Perigrafh, rowid LIMIT 1");
    s.bind(1, description);
    std::optional<std::string> code;
    if (s.step())
        code = s.column(0).toText();
    s.reset();
    return code;
}

FinderChoice ChoiceOf(Database& db, FinderKind kind, int row, const FinderEntry& entry)
{
    FinderChoice c;
    c.kind = kind;
    c.row = row;
    if (kind == FinderKind::ByCode) {
        c.code = entry.code;
        return c;
    }
    c.description = fitRight(entry.text, 25);
    // Press titles give only the description: the grid asks for the issue next. A description
    // that is no longer found leaves the code empty.
    if (!entry.press)
        if (auto code = CodeOfDescription(db, trimmed(entry.text, kWhitespace)))
            c.code = *code;
    return c;
}

void ApplyFinderChoice(SalesGrid& grid, const FinderChoice& choice)
{
    if (choice.row < 1 || choice.row >= grid.rowCount())
        return;
    if (choice.description)
        grid.set(choice.row, col::Description, *choice.description);
    if (choice.code)
        grid.set(choice.row, col::Code, *choice.code);
}

FinderSeed TakeFinderSeed(SalesGrid& grid, FinderKind kind, int row)
{
    FinderSeed seed;
    if (row < 1 || row >= grid.rowCount())
        return seed;
    if (kind == FinderKind::ByCode) {
        seed.code = grid.cell(row, col::Code);
        seed.codeNotFound = !seed.code.empty();
        grid.set(row, col::Code, "");
        seed.description = grid.cell(row, col::Description);
        seed.issue = grid.cell(row, col::Issue);
    } else {
        seed.description = grid.cell(row, col::Description);
        grid.set(row, col::Description, "");
    }
    return seed;
}

bool SearchDelay::changed(int box)
{
    countdown = 2;
    pendingBox = box;
    if (running)
        return false;
    intervalMs = kTickMs;
    running = true;
    return true;
}

void SearchDelay::arm(int ticks)
{
    countdown = ticks;
    running = true;
}

std::optional<int> SearchDelay::tick()
{
    --countdown;
    if (countdown > 0)
        return std::nullopt;
    running = false;
    return pendingBox;
}

} // namespace kiostra::sales
