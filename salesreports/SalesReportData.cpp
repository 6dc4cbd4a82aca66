#include "salesreports/SalesReportData.h"

#include "database/Cipher.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"

#include <QString>

#include <unordered_map>

namespace kiostra::salesreports {

namespace {

// Purchase rows carry the supplier document's date, always after 1/1/1980.
constexpr const char* kPurchasesAfter = "1980-01-01 00:00:00";
constexpr const char* kItemListFrom = "1801-01-01 00:00:00";

std::string dbDate(const QDate& d)
{
    return regional::toDbText(d);
}

QDate dateOf(const Value& v)
{
    const auto dt = regional::fromDbText(v.toText());
    return dt ? dt->date() : QDate();
}

// "col >= ? AND col < ?": the whole of both days, whatever time a row carries.
std::string periodCondition(const std::string& column, const Period& period, Params& params)
{
    params.emplace_back(dbDate(period.from));
    params.emplace_back(dbDate(period.to.addDays(1)));
    return column + " >= ? AND " + column + " < ?";
}

std::string kindCondition(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Sale: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::CustomerReturn: return "p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::SupplierReturn: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio <> 0";
    }
    return "0";
}

// " AND col IN (?, ?, ...)" for the chosen entries; nothing when none is chosen.
std::string inList(const std::string& column, const std::vector<std::string>& values, Params& params)
{
    if (values.empty())
        return {};
    std::string sql = " AND " + column + " IN (";
    for (size_t i = 0; i < values.size(); ++i) {
        sql += i ? ", ?" : "?";
        params.emplace_back(values[i]);
    }
    return sql + ")";
}

// Live lines of live documents of one kind in the period, with their type and item row.
std::string linesFrom(DocumentKind kind, const Period& period, Params& params)
{
    // The period picks the documents by their date index first; their lines follow.
    return " FROM Timologio t"
           " CROSS JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA"
           " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
           " JOIN Eidos e ON e.AA = l.AA_eidoys"
           " WHERE " +
        periodCondition("t.Hmeromhnia", period, params) + " AND t.einaiDiagrameno = 0 AND l.einaiDiagrameno = 0 AND " +
        kindCondition(kind);
}

std::string firstChars(const std::string& text, int n)
{
    return QString::fromStdString(text).left(n).toStdString();
}

template <class Row, class Read>
std::vector<Row> rows(Database& db, const std::string& sql, const Params& params, Read read)
{
    std::vector<Row> out;
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.step())
        out.push_back(read(st));
    return out;
}

std::string text(const Statement& st, int i)
{
    return st.column(i).toText();
}
int64_t whole(const Statement& st, int i)
{
    return st.column(i).toInt64();
}
double real(const Statement& st, int i)
{
    return st.column(i).toDouble();
}

} // namespace

std::vector<std::string> SalesReportData::categoryNames()
{
    return rows<std::string>(db_,
                             "SELECT Perigrafh FROM Kathgories_proiontvn WHERE einaiDiagrameno = 0"
                             " ORDER BY Perigrafh",
                             {}, [](const Statement& st) { return text(st, 0); });
}

std::vector<ItemSearchRow> SalesReportData::searchItems(const std::string& code, const std::string& description,
                                                        const std::vector<std::string>& categories)
{
    Params params;
    std::string sql = "SELECT DISTINCT e.Kvdikos, e.Perigrafh, e.Perigrafh_teyxoys, s.synolo_posothtas"
                      " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
                      " WHERE e.Exei_epistraffei = 0";
    const std::string c = QString::fromStdString(code).trimmed().toStdString();
    if (!c.empty()) {
        sql += " AND (e.Kvdikos LIKE ? ESCAPE '\\' OR e.barcode LIKE ? ESCAPE '\\')";
        params.emplace_back(escapeLike(c) + "%");
        params.emplace_back(escapeLike(c) + "%");
    }
    const std::string d = QString::fromStdString(description).trimmed().toStdString();
    if (!d.empty()) {
        sql += " AND e.Perigrafh LIKE ? ESCAPE '\\'";
        params.emplace_back(escapeLike(d) + "%");
    }
    sql += " AND e.einaiDiagrameno = 0 AND e.Hmeromhnia_Deltioy = ? AND e.EinaiTyposOrZentara = 0";
    params.emplace_back(kCatalogueDate);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY e.Kvdikos";
    return rows<ItemSearchRow>(db_, sql, params, [](const Statement& st) {
        std::string codeText = text(st, 0);
        return ItemSearchRow{itemSearchShown(codeText, text(st, 1), text(st, 2)), codeText};
    });
}

std::vector<TakingsRow> SalesReportData::takings(DocumentKind kind, const Period& period,
                                                 const std::vector<std::string>& operators, bool cardOnly)
{
    Params params;
    std::string sql = "SELECT t.Hmeromhnia, SUM(t.Synolikh_ajia), coalesce(t.Xhrhsths, '')"
                      " FROM Timologio t JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
                      " WHERE " +
        periodCondition("t.Hmeromhnia", period, params) + " AND " + kindCondition(kind) +
        " AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0";
    // A document keeps the first 25 characters of its operator's name.
    std::vector<std::string> stored;
    for (const auto& name : operators)
        stored.push_back(firstChars(name, 25));
    sql += inList("t.Xhrhsths", stored, params);
    if (cardOnly)
        sql += " AND t.Ejoflhsh = 2";
    sql += " GROUP BY t.Hmeromhnia, t.Xhrhsths ORDER BY t.Hmeromhnia, t.Xhrhsths";
    return rows<TakingsRow>(db_, sql, params, [](const Statement& st) {
        return TakingsRow{dateOf(st.column(0)), real(st, 1), text(st, 2)};
    });
}

std::vector<CategoryQuantity> SalesReportData::categoryQuantities(DocumentKind kind, const Period& period,
                                                                  const std::vector<std::string>& categories)
{
    // Lines are summed per item row first (a whole-number key), then per category.
    Params params;
    std::string sql = "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), SUM(x.q) FROM"
                      " (SELECT l.AA_eidoys AS id, SUM(l.Posothta) AS q" +
        linesFrom(kind, period, params);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " GROUP BY l.AA_eidoys) x JOIN Eidos e ON e.AA = x.id"
           " GROUP BY e.KATHGORIA_PROIONTOS ORDER BY e.KATHGORIA_PROIONTOS";
    return rows<CategoryQuantity>(db_, sql, params, [](const Statement& st) {
        return CategoryQuantity{text(st, 0), whole(st, 1)};
    });
}

std::vector<SaleLine> SalesReportData::saleLines(DocumentKind kind, const Period& period,
                                                 const std::vector<std::string>& codes, Content content)
{
    Params params;
    std::string sql = "SELECT l.Kvdjios, l.Perigrafh, l.Posothta, l.ajiaSeEyro" + linesFrom(kind, period, params);
    sql += inList("l.Kvdjios", codes, params);
    if (content == Content::OtherGoods)
        sql += " AND e.EinaiTyposOrZentara = 0";
    else if (content == Content::Press)
        sql += " AND e.EinaiTyposOrZentara <> 0";
    sql += kind == DocumentKind::Sale ? " ORDER BY l.Perigrafh, l.ajiaSeEyro, l.AA" : " ORDER BY l.Perigrafh, l.AA";
    return rows<SaleLine>(db_, sql, params, [](const Statement& st) {
        return SaleLine{text(st, 0), text(st, 1), whole(st, 2), real(st, 3)};
    });
}

std::vector<DayItemRow> SalesReportData::dayItems(DocumentKind kind, const Period& period,
                                                  const std::vector<std::string>& codes)
{
    Params params;
    std::string sql = "SELECT t.Hmeromhnia, l.Kvdjios, l.Perigrafh, SUM(l.Posothta), SUM(l.ajiaSeEyro)" +
        linesFrom(kind, period, params);
    sql += inList("l.Kvdjios", codes, params);
    sql += " GROUP BY t.Hmeromhnia, l.Kvdjios, l.Perigrafh, t.AA, l.AA_eidoys, l.ajiaSeEyro, l.Posothta"
           " ORDER BY t.Hmeromhnia, l.Perigrafh, min(l.AA)";
    return rows<DayItemRow>(db_, sql, params, [](const Statement& st) {
        // The value travels rounded to cents, as the report shows it.
        const double cents = std::stod(regional::roundedText(real(st, 4), 2));
        return DayItemRow{dateOf(st.column(0)), text(st, 1), text(st, 2), whole(st, 3), cents};
    });
}

std::vector<PurchaseRow> SalesReportData::purchases(const Period& period, const std::vector<std::string>& categories)
{
    Params params{Value(kPurchasesAfter)};
    std::string sql = "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), e.Kvdikos, e.Perigrafh, SUM(e.posothta),"
                      " round(e.timh_pvlhshs, 2), e.Ajia_ana_temaxio, e.fpa"
                      " FROM Eidos e WHERE e.Hmeromhnia_Deltioy > ? AND " +
        periodCondition("e.Hmeromhnia_Deltioy", period, params) +
        " AND e.Exei_epistraffei = 0 AND e.EinaiTyposOrZentara = 0 AND e.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql +=
        " GROUP BY e.KATHGORIA_PROIONTOS, e.Kvdikos, e.Perigrafh, round(e.timh_pvlhshs, 2), e.fpa, e.Ajia_ana_temaxio"
        " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, e.Kvdikos";
    return rows<PurchaseRow>(db_, sql, params, [](const Statement& st) {
        return PurchaseRow{text(st, 0), text(st, 1), text(st, 2),      whole(st, 3),
                           real(st, 4), real(st, 5), int(whole(st, 6))};
    });
}

std::vector<LineGroup> SalesReportData::lineGroups(DocumentKind kind, const Period& period,
                                                   const std::vector<std::string>& categories,
                                                   const std::vector<std::string>& codes, bool byDate)
{
    Params params;
    std::string sql = "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), coalesce(l.Perigrafh, ''), coalesce(l.Kvdjios, ''),"
                      " SUM(l.Posothta), t.Hmeromhnia, l.ajiaSeEyro, l.Posothta" +
        linesFrom(kind, period, params);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += inList("l.Kvdjios", codes, params);
    sql += " GROUP BY e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, l.ajiaSeEyro, l.Posothta";
    sql += byDate ? " ORDER BY t.Hmeromhnia, e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, l.ajiaSeEyro, l.Posothta"
                  : " ORDER BY e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, l.ajiaSeEyro, l.Posothta";
    return rows<LineGroup>(db_, sql, params, [](const Statement& st) {
        return LineGroup{text(st, 0),          text(st, 1), text(st, 2), whole(st, 3),
                         dateOf(st.column(4)), real(st, 5), whole(st, 6)};
    });
}

std::vector<CategoryTotal> SalesReportData::categoryTotals(DocumentKind kind, const Period& period,
                                                           const std::vector<std::string>& categories,
                                                           const std::vector<std::string>& codes)
{
    // A group of n equal lines is worth n times its line value; a line of 0 pieces adds nothing.
    // Lines are summed per item row first (a whole-number key), then per category.
    Params params;
    std::string sql = "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), SUM(x.q), SUM(x.v) FROM"
                      " (SELECT l.AA_eidoys AS id, SUM(l.Posothta) AS q,"
                      "  SUM(CASE WHEN l.Posothta <> 0 THEN l.Posothta * (l.ajiaSeEyro * 1.0 / l.Posothta) ELSE 0 END)"
                      "  AS v" +
        linesFrom(kind, period, params);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += inList("l.Kvdjios", codes, params);
    sql += " GROUP BY l.AA_eidoys) x JOIN Eidos e ON e.AA = x.id"
           " GROUP BY e.KATHGORIA_PROIONTOS ORDER BY e.KATHGORIA_PROIONTOS";
    return rows<CategoryTotal>(db_, sql, params, [](const Statement& st) {
        return CategoryTotal{text(st, 0), whole(st, 1), real(st, 2)};
    });
}

std::vector<StockRangeRow> SalesReportData::stockInRange(int64_t lowest, int64_t highest,
                                                         const std::vector<std::string>& categories,
                                                         const std::vector<std::string>& codes)
{
    Params params{Value(lowest), Value(highest)};
    std::string sql = "SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas, coalesce(e.KATHGORIA_PROIONTOS, ''),"
                      " e.timh_pvlhshs FROM Eidos e JOIN Posothta_eidvn s ON e.AA = s.aa_eidoys"
                      " WHERE e.einaiDiagrameno = 0 AND s.synolo_posothtas BETWEEN ? AND ?"
                      " AND e.EinaiTyposOrZentara = 0 AND s.einaiDiagrameno = 0 AND e.Exei_epistraffei = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += inList("e.Kvdikos", codes, params);
    sql += " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, s.synolo_posothtas";
    return rows<StockRangeRow>(db_, sql, params, [](const Statement& st) {
        return StockRangeRow{text(st, 0), text(st, 1), whole(st, 2), text(st, 3), real(st, 4)};
    });
}

std::vector<MovementRow> SalesReportData::movement(const std::vector<std::string>& categories)
{
    Params params{Value(kPurchasesAfter)};
    std::string sql = "SELECT e.Perigrafh, SUM(e.posothta), COUNT(e.Perigrafh), e.Kvdikos, s.synolo_posothtas,"
                      " coalesce(e.KATHGORIA_PROIONTOS, '')"
                      " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
                      " WHERE e.Hmeromhnia_Deltioy > ? AND e.Exei_epistraffei = 0 AND e.EinaiTyposOrZentara = 0"
                      " AND e.einaiDiagrameno = 0 AND s.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " GROUP BY e.Perigrafh, e.Kvdikos, s.synolo_posothtas, e.KATHGORIA_PROIONTOS"
           " ORDER BY 2 DESC, 3 ASC, e.Perigrafh ASC";
    return rows<MovementRow>(db_, sql, params, [](const Statement& st) {
        return MovementRow{text(st, 0), whole(st, 1), whole(st, 2), text(st, 3), whole(st, 4), text(st, 5)};
    });
}

std::vector<CatalogueRow> SalesReportData::catalogue(const std::vector<std::string>& categories)
{
    Params params{Value(kCatalogueDate)};
    std::string sql = "SELECT coalesce(KATHGORIA_PROIONTOS, ''), Perigrafh, timh_pvlhshs FROM Eidos"
                      " WHERE einaiDiagrameno = 0 AND Hmeromhnia_Deltioy = ?";
    sql += inList("KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY KATHGORIA_PROIONTOS, Perigrafh";
    return rows<CatalogueRow>(db_, sql, params, [](const Statement& st) {
        return CatalogueRow{text(st, 0), text(st, 1), real(st, 2)};
    });
}

std::vector<UnmovedRow> SalesReportData::neverSold(const std::string& category, const Period& period)
{
    Params params;
    std::string sql = "SELECT d.Kvdikos, d.Perigrafh, s.synolo_posothtas FROM"
                      " (SELECT DISTINCT e.Kvdikos, e.Perigrafh, e.einaiDiagrameno, e.KATHGORIA_PROIONTOS FROM Eidos e"
                      "  WHERE e.einaiDiagrameno = 0 AND e.KATHGORIA_PROIONTOS <> 'ΤΥΠΟΣ' AND " +
        periodCondition("e.Hmeromhnia_Deltioy", period, params) +
        "  AND NOT EXISTS (SELECT 1 FROM Eidh_timologioy l WHERE l.Kvdjios = e.Kvdikos)) d"
        " JOIN Posothta_eidvn s ON d.Kvdikos = s.Kvdikos_eidoys"
        " WHERE s.einaiDiagrameno = 0 AND d.KATHGORIA_PROIONTOS = ? ORDER BY d.Perigrafh";
    params.emplace_back(category);
    return rows<UnmovedRow>(db_, sql, params, [](const Statement& st) {
        return UnmovedRow{text(st, 0), text(st, 1), whole(st, 2)};
    });
}

std::set<std::string> SalesReportData::deliveredSince(const std::string& category, const QDate& since)
{
    std::set<std::string> codes;
    Statement st = db_.prepare("SELECT Kvdikos FROM Eidos WHERE einaiDiagrameno = 0 AND KATHGORIA_PROIONTOS = ?"
                               " AND Hmeromhnia_Deltioy >= ?");
    st.bindAll({Value(category), Value(dbDate(since))});
    while (st.step())
        codes.insert(text(st, 0));
    return codes;
}

std::vector<NegativeStockRow> SalesReportData::negativeStock(const std::vector<std::string>& categories)
{
    Params params;
    std::string sql = "SELECT s.synolo_posothtas, e.Perigrafh, coalesce(e.KATHGORIA_PROIONTOS, '')"
                      " FROM Posothta_eidvn s JOIN Eidos e ON s.aa_eidoys = e.AA"
                      " WHERE s.synolo_posothtas < 0 AND e.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh";
    return rows<NegativeStockRow>(db_, sql, params, [](const Statement& st) {
        return NegativeStockRow{whole(st, 0), text(st, 1), text(st, 2)};
    });
}

std::vector<StockBalanceRow> SalesReportData::stockBalances(const std::vector<std::string>& categories)
{
    // One stock row per code: the one that points to the catalogue row, else the first live
    // one, else the first; duplicates are leftovers that must not count the item twice.
    Params params{Value(kCatalogueDate)};
    std::string sql =
        "WITH balance AS ("
        " SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas AS stock, e.Ajia_ana_temaxio, e.Ajia_deltioy, e.fpa,"
        "  e.KATHGORIA_PROIONTOS, e.timh_pvlhshs,"
        "  row_number() OVER (PARTITION BY e.AA ORDER BY s.aa_eidoys = e.AA DESC, s.einaiDiagrameno <> 0, s.AA) AS n"
        " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
        " WHERE e.Exei_epistraffei = 0 AND e.einaiDiagrameno = 0 AND e.Hmeromhnia_Deltioy = ?";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += ") SELECT DISTINCT Kvdikos, Perigrafh, stock, Ajia_ana_temaxio, Ajia_deltioy, fpa,"
           " coalesce(KATHGORIA_PROIONTOS, ''), timh_pvlhshs FROM balance WHERE n = 1"
           " ORDER BY KATHGORIA_PROIONTOS, Perigrafh, fpa";
    return rows<StockBalanceRow>(db_, sql, params, [](const Statement& st) {
        return StockBalanceRow{text(st, 0), text(st, 1),       whole(st, 2), real(st, 3),
                               real(st, 4), int(whole(st, 5)), text(st, 6),  real(st, 7)};
    });
}

std::vector<StockAtDateRow> SalesReportData::stockAtDate(const QDate& date, const std::vector<std::string>& categories)
{
    // Stock at the end of the day: purchases up to it, less the sales and supplier returns,
    // plus the customer returns. An item is listed once, under the description and category
    // of its latest purchase up to the date; without a catalogue row it costs 0. Codes meet
    // without regard to case, as everywhere in the store.
    const std::string dayAfter = dbDate(date.addDays(1));
    struct Sums {
        int64_t bought = 0, moved = 0;
        double cost = 0;
        int vat = 0;
        bool catalogued = false;
    };
    std::unordered_map<std::string, Sums> byCode;

    Statement bought = db_.prepare("SELECT Kvdikos, posothta FROM Eidos WHERE Hmeromhnia_Deltioy > ?"
                                   " AND Hmeromhnia_Deltioy < ? AND einaiDiagrameno = 0 AND Exei_epistraffei = 0");
    bought.bindAll({Value(kPurchasesAfter), Value(dayAfter)});
    while (bought.step())
        byCode[greek::fold(text(bought, 0))].bought += whole(bought, 1);

    Statement moved = db_.prepare(
        "SELECT l.Kvdjios, l.Posothta, p.Eisagei_sthn_apouhkh FROM Timologio t"
        " CROSS JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA"
        " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
        " WHERE t.Hmeromhnia < ? AND l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
        " AND NOT (p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio <> 0)");
    moved.bindAll({Value(dayAfter)});
    while (moved.step()) {
        auto it = byCode.find(greek::fold(text(moved, 0)));
        if (it != byCode.end())
            it->second.moved += moved.column(2).toBool() ? -whole(moved, 1) : whole(moved, 1);
    }

    Statement catalogue = db_.prepare("SELECT Kvdikos, Ajia_ana_temaxio, fpa FROM Eidos WHERE Hmeromhnia_Deltioy = ?"
                                      " AND einaiDiagrameno = 0 AND Exei_epistraffei = 0 AND EinaiTyposOrZentara = 0"
                                      " ORDER BY AA");
    catalogue.bindAll({Value(kCatalogueDate)});
    while (catalogue.step()) {
        auto it = byCode.find(greek::fold(text(catalogue, 0)));
        if (it != byCode.end() && !it->second.catalogued) {
            it->second.catalogued = true;
            it->second.cost = real(catalogue, 1);
            it->second.vat = int(whole(catalogue, 2));
        }
    }

    Params params{Value(kItemListFrom), Value(dayAfter)};
    std::string sql = "SELECT Kvdikos, coalesce(Perigrafh, ''), coalesce(KATHGORIA_PROIONTOS, '') FROM ("
                      " SELECT Kvdikos, Perigrafh, KATHGORIA_PROIONTOS,"
                      "  row_number() OVER (PARTITION BY Kvdikos ORDER BY Hmeromhnia_Deltioy DESC, AA DESC) AS n"
                      " FROM Eidos WHERE Hmeromhnia_Deltioy >= ? AND Hmeromhnia_Deltioy < ? AND einaiDiagrameno = 0"
                      " AND Exei_epistraffei = 0 AND EinaiTyposOrZentara = 0) WHERE n = 1";
    sql += inList("KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY KATHGORIA_PROIONTOS, Perigrafh, Kvdikos";
    std::vector<StockAtDateRow> out;
    Statement listed = db_.prepare(sql);
    listed.bindAll(params);
    while (listed.step()) {
        auto it = byCode.find(greek::fold(text(listed, 0)));
        if (it == byCode.end())
            continue; // bought only before 1980: no purchase counts
        const Sums& s = it->second;
        out.push_back({text(listed, 0), text(listed, 1), text(listed, 2), s.bought - s.moved, s.cost, s.vat});
    }
    return out;
}

std::string itemSearchShown(const std::string& code, const std::string& description, const std::string& issue)
{
    const QString shown = QString::fromStdString(code).rightJustified(15, ' ', true) + ' ' +
        QString::fromStdString(description).left(25).leftJustified(25) + ' ' +
        QString::fromStdString(issue).left(15).leftJustified(15);
    return shown.toStdString();
}

std::vector<std::string> operatorNames(const std::filesystem::path& userDatabase)
{
    auto db = openUserDatabase(userDatabase);
    const std::string key = CredentialKey();
    std::vector<std::string> names;
    Statement st = db->prepare("SELECT uname FROM codes ORDER BY uname");
    while (st.step())
        names.push_back(DecipherText(st.column(0).toText(), key));
    return names;
}

} // namespace kiostra::salesreports
