/*
 * Builds the SQL and parameters for the finders of the returns window and turns result rows into
 * entries with a ready display text. Each search function is paired with a reader that fetches
 * columns by position, so a change to a SELECT list must be matched in its reader. The number
 * passed with each prefix condition is also the position of that column in the SELECT list.
 */
#include "press/ReturnFinders.h"

#include "platform/Text.h"

namespace kiostra::press {

namespace {

// Shared by the three issue searches. ReturnableSearch writes its own conditions, since its
// columns carry a table alias and its returned state can be switched.
constexpr const char* kLiveNotReturned = "einaiDiagrameno = 0 AND Exei_epistraffei = 0";

} // namespace

FinderQuery PublicationSearch(std::string_view title)
{
    // Deleted publications stay in the list: an old issue may still be returned.
    FinderQuery q;
    q.sql = "SELECT KvdikosSthnArgos, PerigrafhEidoys FROM Entypa WHERE 1 = 1";
    AddPrefixCondition(q, trimmed(title), "PerigrafhEidoys", 1);
    q.sql += " ORDER BY PerigrafhEidoys, AA";
    return q;
}

PublicationEntry ReadPublication(const Statement& st)
{
    PublicationEntry e;
    e.code = st.column(0).toText();
    e.text = e.code + "  " + st.column(1).toText();
    return e;
}

FinderQuery IssueSearch(IssueFinderKind kind, std::string_view first, std::string_view second)
{
    FinderQuery q;
    // Starts with AND, so it can follow "WHERE 1 = 1" directly or come after a prefix condition.
    const std::string live = std::string(" AND ") + kLiveNotReturned;
    switch (kind) {
    case IssueFinderKind::ByDescription:
        q.sql = "SELECT Perigrafh, Kvdikos_ekdoshs, Perigrafh_teyxoys FROM Eidos WHERE 1 = 1";
        AddPrefixCondition(q, std::string(first), "Perigrafh_teyxoys", 2);
        AddPrefixCondition(q, std::string(second), "Perigrafh", 0);
        q.sql += live + " AND EinaiTyposOrZentara <> 0 ORDER BY Perigrafh, AA";
        break;
    // Unlike the other two kinds, this one doesn't restrict on EinaiTyposOrZentara.
    case IssueFinderKind::ByIssueCode:
        q.sql = "SELECT Perigrafh, Kvdikos_ekdoshs, Perigrafh_teyxoys FROM Eidos WHERE 1 = 1";
        AddPrefixCondition(q, std::string(first), "Kvdikos_ekdoshs", 1);
        q.sql += live + " ORDER BY Perigrafh, AA";
        break;
    case IssueFinderKind::ByTitle:
        // DISTINCT lists a title once however many issues share it. Selecting or ordering by AA as
        // well would work against that.
        q.sql = "SELECT DISTINCT Perigrafh FROM Eidos WHERE 1 = 1";
        AddPrefixCondition(q, std::string(first), "Perigrafh", 0);
        q.sql += live + " AND EinaiTyposOrZentara <> 0 ORDER BY Perigrafh";
        break;
    }
    return q;
}

IssueEntry ReadIssue(IssueFinderKind kind, const Statement& st)
{
    IssueEntry e;
    e.title = st.column(0).toText();
    // The ByTitle statement has a single column, so the reader stops before columns 1 and 2 and
    // leaves code and description empty.
    if (kind == IssueFinderKind::ByTitle) {
        e.text = e.title;
        return e;
    }
    e.issueCode = st.column(1).toText();
    e.issueDescription = st.column(2).toText();
    // Only the displayed title is cut to 15 characters; e.title stays whole for the receiver.
    e.text =
        padRight(leftChars(e.title, 15), 15) + " " + padLeft(e.issueCode, 15) + " " + padLeft(e.issueDescription, 15);
    return e;
}

FinderQuery ReturnableSearch(std::string_view code, std::string_view title, std::string_view issueCode,
                             bool notReturned)
{
    FinderQuery q;
    // The inner join leaves out items that have no row in Posothta_eidvn.
    q.sql = "SELECT e.Kvdikos, e.Perigrafh, e.Kvdikos_ekdoshs, e.Perigrafh_teyxoys, e.AA, p.synolo_posothtas"
            " FROM Eidos e JOIN Posothta_eidvn p ON p.Kvdikos_eidoys = e.Kvdikos"
            " WHERE p.synolo_posothtas > 0 AND e.einaiDiagrameno = 0 AND e.EinaiTyposOrZentara <> 0"
            " AND e.Exei_epistraffei ";
    q.sql += notReturned ? "= 0" : "<> 0";
    const std::pair<const char*, std::string_view> boxes[] = {
        {"e.Kvdikos", code}, {"e.Perigrafh", title}, {"e.Kvdikos_ekdoshs", issueCode}};
    // The index i serves both as box number and as column position, so this array must keep the
    // order of the first three selected columns.
    for (int i = 0; i < 3; ++i) {
        const std::string t = trimmed(boxes[i].second);
        if (!t.empty())
            AddPrefixCondition(q, t, boxes[i].first, i);
    }
    q.sql += " ORDER BY e.Perigrafh, e.AA";
    return q;
}

ReturnableEntry ReadReturnable(const Statement& st)
{
    ReturnableEntry e;
    e.code = st.column(0).toText();
    e.aa = st.column(4).toInt64();
    e.stock = st.column(5).toInt64();
    // Fixed widths of 15, 25, 15 and 15 with two blanks make 72 characters when the values fit.
    e.text = padLeft(e.code, 15) + " " + padRight(st.column(1).toText(), 25) + padLeft(st.column(2).toText(), 15) +
        " " + padLeft(st.column(3).toText(), 15);
    return e;
}

} // namespace kiostra::press
