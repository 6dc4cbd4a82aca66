#include "press/ReturnFinders.h"

#include "platform/Text.h"

namespace kiostra::press {

namespace {

constexpr const char* kLiveNotReturned = "einaiDiagrameno = 0 AND Exei_epistraffei = 0";

} // namespace

std::string PrefixPattern(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size() + 1);
    for (char c : typed) {
        if (c == '*')
            out += '%';
        else if (c == '?')
            out += '_';
        else if (c == '%' || c == '_' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "%";
}

FinderQuery PublicationSearch(std::string_view title)
{
    // Deleted publications stay in the list: an old issue may still be returned.
    return {"SELECT KvdikosSthnArgos, PerigrafhEidoys FROM Entypa WHERE PerigrafhEidoys LIKE ? ESCAPE '\\'"
            " ORDER BY PerigrafhEidoys, AA",
            {PrefixPattern(trimmed(title))}};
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
    const std::string columns = "SELECT Perigrafh, Kvdikos_ekdoshs, Perigrafh_teyxoys FROM Eidos WHERE ";
    switch (kind) {
    case IssueFinderKind::ByDescription:
        return {columns + "Perigrafh_teyxoys LIKE ? ESCAPE '\\' AND Perigrafh LIKE ? ESCAPE '\\' AND " +
                    kLiveNotReturned + " AND EinaiTyposOrZentara <> 0 ORDER BY Perigrafh, AA",
                {PrefixPattern(first), PrefixPattern(second)}};
    case IssueFinderKind::ByIssueCode:
        return {columns + "Kvdikos_ekdoshs LIKE ? ESCAPE '\\' AND " + kLiveNotReturned + " ORDER BY Perigrafh, AA",
                {PrefixPattern(first)}};
    case IssueFinderKind::ByTitle:
        return {std::string("SELECT DISTINCT Perigrafh FROM Eidos WHERE Perigrafh LIKE ? ESCAPE '\\' AND ") +
                    kLiveNotReturned + " AND EinaiTyposOrZentara <> 0 ORDER BY Perigrafh",
                {PrefixPattern(first)}};
    }
    return {};
}

IssueEntry ReadIssue(IssueFinderKind kind, const Statement& st)
{
    IssueEntry e;
    e.title = st.column(0).toText();
    if (kind == IssueFinderKind::ByTitle) {
        e.text = e.title;
        return e;
    }
    e.issueCode = st.column(1).toText();
    e.issueDescription = st.column(2).toText();
    e.text =
        padRight(leftChars(e.title, 15), 15) + " " + padLeft(e.issueCode, 15) + " " + padLeft(e.issueDescription, 15);
    return e;
}

FinderQuery ReturnableSearch(std::string_view code, std::string_view title, std::string_view issueCode,
                             bool notReturned)
{
    FinderQuery q;
    q.sql = "SELECT e.Kvdikos, e.Perigrafh, e.Kvdikos_ekdoshs, e.Perigrafh_teyxoys, e.AA, p.synolo_posothtas"
            " FROM Eidos e JOIN Posothta_eidvn p ON p.Kvdikos_eidoys = e.Kvdikos"
            " WHERE p.synolo_posothtas > 0 AND e.einaiDiagrameno = 0 AND e.EinaiTyposOrZentara <> 0"
            " AND e.Exei_epistraffei ";
    q.sql += notReturned ? "= 0" : "<> 0";
    const std::pair<const char*, std::string_view> boxes[] = {
        {"e.Kvdikos", code}, {"e.Perigrafh", title}, {"e.Kvdikos_ekdoshs", issueCode}};
    for (const auto& [column, text] : boxes) {
        const std::string t = trimmed(text);
        if (t.empty())
            continue;
        q.sql += std::string(" AND ") + column + " LIKE ? ESCAPE '\\'";
        q.params.emplace_back(PrefixPattern(t));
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
    e.text = padLeft(e.code, 15) + " " + padRight(st.column(1).toText(), 25) + padLeft(st.column(2).toText(), 15) +
        " " + padLeft(st.column(3).toText(), 15);
    return e;
}

} // namespace kiostra::press
