#include "sales/SalesStore.h"

#include "platform/Database.h"
#include "platform/Regional.h"
#include "platform/Text.h"
#include "sales/LineMath.h"

namespace kiostra::sales {

namespace {

// A numeric field as the grid's plain text; null stays empty.
std::string numberText(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isInteger())
        return std::to_string(v.toInt64());
    return plainText(v.toDouble());
}

QDate dateOf(const Value& v)
{
    const auto dt = regional::fromDbText(v.toText());
    if (!dt || !dt->date().isValid())
        throw DbError(dberr::General, "the document has no valid date");
    return dt->date();
}

std::string timeText(const Value& v)
{
    const std::string raw = v.toText();
    if (const auto dt = regional::fromDbText(raw))
        return dt->time().toString("HH:mm").toStdString();
    if (const auto t = regional::parseTime(raw))
        return t->toString("HH:mm").toStdString();
    return raw;
}

} // namespace

DrawerTill ComputeDrawerTill(Database& db, const QDate& day)
{
    // Dates are stored without time; the range keeps a stray time of day inside its day.
    // Only the document's own deletion mark counts: a document of a deleted type still counts.
    auto& s = db.cached(
        "SELECT total(CASE WHEN p.Eisagei_sthn_apouhkh = 0 THEN t.Synolikh_ajia END),"
        " total(CASE WHEN p.Eisagei_sthn_apouhkh <> 0 THEN t.Synolikh_ajia END)"
        " FROM Timologio t INNER JOIN Parastatika p ON t.AA_eisoys_parastatikoy = p.AA"
        " WHERE t.einaiDiagrameno = 0 AND p.DenMetexeiStoTameio = 0 AND t.Hmeromhnia >= ? AND t.Hmeromhnia < ?");
    s.bind(1, regional::toDbText(day)).bind(2, regional::toDbText(day.addDays(1)));
    DrawerTill till;
    if (s.step()) {
        till.sales = s.column(0).toDouble();
        till.returns = s.column(1).toDouble();
    }
    s.reset();
    return till;
}

LoadedDocument ReadLiveDocument(Database& db, int64_t aa)
{
    LoadedDocument d;
    auto head = db.prepare(
        "SELECT AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra, AA_pelath, Epvnymia, SynolikhAjiaSeDrx,"
        " Isothmia, ToposApostolhs, ToposProorismoy, SkoposDiakhnhshs"
        " FROM Timologio WHERE AA = ? AND einaiDiagrameno = 0 ORDER BY rowid LIMIT 1");
    head.bind(1, aa);
    if (!head.step())
        throw DbError(dberr::NoCurrentRecord, "the document is no longer live");
    d.type = head.column(0).toInt64();
    d.series = head.column(1).toText();
    d.number = head.column(2).toText();
    d.date = regional::formatDate(dateOf(head.column(3)));
    d.time = timeText(head.column(4));
    d.customer = head.column(5).toInt64();
    d.name = head.column(6).toText();
    d.drachma = regional::format(head.column(7).toDouble(), "###,###,##0");
    d.rate = head.column(8).toDouble();
    d.dispatch = head.column(9).toText();
    d.destination = head.column(10).toText();
    d.purpose = head.column(11).toText();

    auto lines = db.prepare(
        "SELECT Kvdjios, Perigrafh, Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa,"
        " AjiaProThsEkptvshs, PosostoEkptvshs, AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, AA_eidoys,"
        " Kathgoria_tameiakhs, ajiaSeEyro"
        " FROM Eidh_timologioy WHERE einaiDiagrameno = 0 AND AA_timologioy = ? ORDER BY rowid");
    lines.bind(1, aa);
    while (lines.step()) {
        LoadedLine l;
        for (int k = 0; k < 4; ++k)   // code, description, issue, unit
            l.cells[size_t(col::Code + k)] = lines.column(k).toText();
        for (int k = 4; k < 12; ++k)  // quantity .. VAT value
            l.cells[size_t(col::Code + k)] = numberText(lines.column(k));
        l.cells[col::ItemId] = numberText(lines.column(12));
        l.cells[col::Department] = numberText(lines.column(13));
        l.cells[col::Total] = numberText(lines.column(14));
        d.lines.push_back(std::move(l));
    }
    return d;
}

std::string DocumentListLine(const std::string& name, const QDate& date, const std::string& series, int64_t number,
                             double total)
{
    return padRight(leftChars(name, 15), 15) + " " +
           date.toString("dd-MM-yy").toStdString() + " " + padLeft(series, 6) + " " +
           padLeft(std::to_string(number), 6) + padLeft(regional::format(total, "###,###,##0.00"), 11);
}

std::vector<DocumentListEntry> SearchIssuedDocuments(Database& db, const QDate& from, const QDate& to,
                                                     std::optional<int64_t> customer)
{
    std::string sql =
        "SELECT Epvnymia, Hmeromhnia, Shra, Ariumos, Synolikh_ajia, AA FROM Timologio"
        " WHERE Hmeromhnia >= ? AND Hmeromhnia < ? AND einaiDiagrameno = 0";
    Params params{regional::toDbText(from), regional::toDbText(to.addDays(1))};
    if (customer) {
        sql += " AND AA_pelath = ?";
        params.emplace_back(*customer);
    }
    sql += " ORDER BY Epvnymia, Ariumos, Hmeromhnia";
    auto s = db.prepare(sql);
    s.bindAll(params);
    std::vector<DocumentListEntry> out;
    while (s.step()) {
        const auto when = regional::fromDbText(s.column(1).toText());
        out.push_back({DocumentListLine(s.column(0).toText(), when ? when->date() : QDate(), s.column(2).toText(),
                                        s.column(3).toInt64(), s.column(4).toDouble()),
                       s.column(5).toInt64()});
    }
    return out;
}

} // namespace kiostra::sales
