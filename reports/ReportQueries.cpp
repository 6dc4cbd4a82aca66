/*
 * Reads the rows and sums that the reports print, using SELECT statements alone. Most queries hand
 * their rows to a caller's sink while the statement is still stepping, and the short lists come
 * back as vectors. The SQL is put together piece by piece, and the helpers append the values for
 * their "?" marks as they return the text, so conditions must be added in the order their marks
 * stand in the statement. An empty list of chosen keys means no narrowing, not an empty result.
 * Sinks get the statement itself and read by column position, so the order of a SELECT list is
 * part of the agreement with them.
 */
#include "reports/ReportQueries.h"

#include "database/StoreSchema.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"
#include "reports/VatCodes.h"

#include <map>
#include <optional>

namespace kiostra::reportdata {

namespace {

// The sink sees the statement standing on the current row and must take what it needs before it
// returns, because the next step moves on. It isn't called at all when nothing matches, and an
// exception it throws ends the reading.
void run(Database& db, const std::string& sql, const Params& params, const RowSink& sink)
{
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.step())
        sink(st);
}

// "col >= ? AND col < ?" over whole days, with its two parameters appended.
std::string dayRange(const std::string& column, const QDate& from, const QDate& to, Params& params)
{
    // The upper bound is the day after `to`, left out by "<", so a time of day stored on the last
    // day still counts. From 1 March to 31 March binds 1 March and 1 April; equal dates cover that
    // one day.
    params.push_back(regional::toDbText(from));
    params.push_back(regional::toDbText(to.addDays(1)));
    return "(" + column + " >= ? AND " + column + " < ?)";
}

// " AND col IN (?,...)" with the keys appended; "" when there is none.
template <typename T> std::string andIn(const std::string& column, const std::vector<T>& keys, Params& params)
{
    // Without this return an empty choice would give "IN ()", which matches no row, where the
    // callers mean no restriction.
    if (keys.empty())
        return "";
    for (const T& k : keys)
        params.push_back(Value(k));
    // The text starts with AND, so it can only follow a condition already in the WHERE clause.
    // Three keys give " AND col IN (?,?,?)" and three more parameters.
    return " AND " + column + " IN (" + Placeholders(keys.size()) + ")";
}

// The query narrowed to the chosen keys (every row when none is chosen), in the given order.
template <typename T>
void runChosen(Database& db, std::string sql, Params params, const std::string& column, const std::vector<T>& keys,
               const char* orderBy, const RowSink& sink)
{
    // The keys go in after the parameters the caller passed, so all the marks of `sql` must come
    // before this condition. Both `sql` and `params` are copies, and the caller's own stay as they
    // were.
    sql += andIn(column, keys, params);
    run(db, sql + orderBy, params, sink);
}

// Expects the text in the first column and the number in the second, which is why the list queries
// below select the description before the key.
std::vector<ListEntry> entries(Database& db, const std::string& sql)
{
    std::vector<ListEntry> out;
    run(db, sql, {}, [&](const Statement& st) { out.push_back({st.column(0).toText(), st.column(1).toInt64()}); });
    return out;
}

// The text is escaped before the "%" is added, so a "%" or "_" the user typed is matched as
// itself. The LIKE that takes this pattern has to name the backslash with ESCAPE.
std::string likePrefix(const std::string& text)
{
    return escapeLike(text) + "%";
}

// A Greek letter takes two bytes in UTF-8 but one unit in a QString, so cutting the std::string
// directly could split a letter in half.
std::string cut15(const std::string& s)
{
    // 15 characters, not bytes.
    return QString::fromStdString(s).left(15).toStdString();
}

} // namespace

// Three gives "?,?,?" and zero gives an empty string, so callers test for an empty list before
// they write an IN condition.
std::string Placeholders(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// Gives no date both for NULL and for text that does not parse, so a caller can't tell the two
// apart. A time of day in the stored text is dropped.
std::optional<QDate> StoredDate(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    if (auto dt = regional::fromDbText(v.toText()))
        return dt->date();
    return std::nullopt;
}

std::vector<ListEntry> DocumentTypes(Database& db)
{
    return entries(db, "SELECT perigrafh, aa FROM Parastatika WHERE einaiDiagrameno = 0 ORDER BY perigrafh");
}

std::vector<ListEntry> Customers(Database& db)
{
    return entries(db, "SELECT Epvnymia, aa FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia");
}

std::vector<ListEntry> Publishers(Database& db)
{
    return entries(db, "SELECT Perigrafh, aa FROM Ekdotes WHERE einaiDiagrameno = 0 ORDER BY Perigrafh");
}

// The flag for removed rows is called einaiSbhmeno in this table, not einaiDiagrameno as in the
// three lists above.
std::vector<ListEntry> Suppliers(Database& db)
{
    return entries(db, "SELECT epvnymia, AA FROM Promhueytes WHERE einaiSbhmeno = 0 ORDER BY epvnymia");
}

// Builds the WHERE clause from the fields that are filled in; an empty text field adds no
// condition. The inner join leaves out items without a row in Posothta_eidvn, and with no ORDER BY
// the rows come in no promised order.
std::vector<SearchedItem> SearchItems(Database& db, const ItemSearch& s)
{
    std::string sql =
        "SELECT DISTINCT Eidos.Kvdikos, substr(Eidos.Perigrafh, 1, 15), substr(ifnull(Eidos.Perigrafh_teyxoys, ''), 1, 15),"
        " Posothta_eidvn.synolo_posothtas"
        " FROM Eidos INNER JOIN Posothta_eidvn ON Eidos.Kvdikos = Posothta_eidvn.Kvdikos_eidoys"
        " WHERE Eidos.einaiDiagrameno = 0";
    Params p;
    sql += s.returned ? " AND Eidos.Exei_epistraffei <> 0" : " AND Eidos.Exei_epistraffei = 0";
    if (!s.codeOrBarcode.empty()) {
        // The brackets keep the OR from escaping the other AND conditions. The same pattern is
        // bound twice, once for each mark, so "520" finds items whose code or whose barcode starts
        // with 520.
        sql += " AND (Eidos.Kvdikos LIKE ? ESCAPE '\\' OR Eidos.barcode LIKE ? ESCAPE '\\')";
        p.push_back(likePrefix(s.codeOrBarcode));
        p.push_back(likePrefix(s.codeOrBarcode));
    }
    if (!s.description.empty()) {
        sql += " AND Eidos.Perigrafh LIKE ? ESCAPE '\\'";
        p.push_back(likePrefix(s.description));
    }
    if (s.onlyPress)
        sql += " AND Eidos.EinaiTyposOrZentara <> 0";
    else {
        // Goods other than press are taken only at kCatalogueDate. The same table also holds rows
        // under other dates, which SupplierPurchases reads as a range over this column.
        sql += " AND Eidos.Hmeromhnia_Deltioy = ? AND Eidos.EinaiTyposOrZentara = 0";
        p.push_back(kCatalogueDate);
    }
    std::vector<SearchedItem> out;
    run(db, sql, p, [&](const Statement& st) {
        out.push_back({st.column(0).toText(), cut15(st.column(1).toText()), cut15(st.column(2).toText()),
                       st.column(3).toInt64()});
    });
    return out;
}

// Comes in rowid order, not by name, which is the order SupplierBalances uses too.
std::vector<SupplierEntry> SupplierAccounts(Database& db)
{
    std::vector<SupplierEntry> out;
    run(db, "SELECT epvnymia, AA, TeleytaiaHmearaSymfvnias FROM Promhueytes WHERE einaiSbhmeno = 0 ORDER BY rowid", {},
        [&](const Statement& st) {
            out.push_back({st.column(0).toText(), st.column(1).toInt64(), StoredDate(st.column(2))});
        });
    return out;
}

// kCatalogueDate fills the one mark in the text and the chosen codes follow it. Sorting by fpa
// first keeps the items of one rate together, so a sink can close a group when the rate changes.
void StockOfGoods(Database& db, const std::vector<std::string>& codes, const RowSink& sink)
{
    runChosen(db,
              "SELECT DISTINCT Eidos.Kvdikos, Eidos.Perigrafh, Posothta_eidvn.synolo_posothtas, Eidos.Ajia_ana_temaxio,"
              " Eidos.Ajia_deltioy, Eidos.posothta, Eidos.fpa"
              " FROM Eidos INNER JOIN Posothta_eidvn ON Eidos.Kvdikos = Posothta_eidvn.Kvdikos_eidoys"
              " WHERE Posothta_eidvn.synolo_posothtas > 0 AND Eidos.einaiDiagrameno = 0"
              " AND Eidos.Hmeromhnia_Deltioy = ? AND Eidos.EinaiTyposOrZentara = 0",
              {kCatalogueDate}, "Eidos.Kvdikos", codes, " ORDER BY Eidos.fpa, Eidos.Perigrafh", sink);
}

// Unlike StockOfGoods this sets no date, so it has no parameters besides the chosen codes. Items
// whose quantity is zero or below are left out in both.
void StockOfPress(Database& db, const std::vector<std::string>& codes, const RowSink& sink)
{
    runChosen(db,
              "SELECT DISTINCT Eidos.Kvdikos, Eidos.Perigrafh, Eidos.Kvdikos_ekdoshs, Eidos.Perigrafh_teyxoys,"
              " Posothta_eidvn.synolo_posothtas"
              " FROM Eidos INNER JOIN Posothta_eidvn ON Eidos.Kvdikos = Posothta_eidvn.Kvdikos_eidoys"
              " WHERE Posothta_eidvn.synolo_posothtas > 0 AND Eidos.einaiDiagrameno = 0"
              " AND Eidos.EinaiTyposOrZentara <> 0",
              {}, "Eidos.Kvdikos", codes, " ORDER BY Eidos.Perigrafh", sink);
}

// Takes alarmeidvn whole and in the order the engine gives it; whatever decides which items are
// short lies in alarmeidvn, not here.
void ShortItems(Database& db, const RowSink& sink)
{
    run(db, "SELECT Perigrafh, Perigrafh_teyxoys, Kvdikos_ekdoshs, synolo_posothtas, Elaxisth_posothta FROM alarmeidvn",
        {}, sink);
}

// The last two columns are worked out by the engine. With a synolo_posothtas of 10, a
// PosothtaEpistrofhs of 4 and a timh_pvlhshs of 2.50 they are 6 and 15.00. A NULL in any of the
// three makes the amount NULL. Note that the line joins the item by aa, but the quantity joins it
// by Kvdikos.
void Wastage(Database& db, const QDate& from, const QDate& to, const RowSink& sink)
{
    Params p;
    std::string sql =
        "SELECT Eidh_parastatikoy.HmeromhniaEpistrofhs, Eidos.Perigrafh, Eidos.Kvdikos_ekdoshs, Eidos.Perigrafh_teyxoys,"
        " Posothta_eidvn.synolo_posothtas, Eidos.timh_pvlhshs, Eidh_parastatikoy.PosothtaEpistrofhs,"
        " Posothta_eidvn.synolo_posothtas - Eidh_parastatikoy.PosothtaEpistrofhs,"
        " Eidos.timh_pvlhshs * (Posothta_eidvn.synolo_posothtas - Eidh_parastatikoy.PosothtaEpistrofhs)"
        " FROM Posothta_eidvn INNER JOIN (Eidh_parastatikoy INNER JOIN Eidos ON Eidh_parastatikoy.AA_eidoys = Eidos.aa)"
        " ON Posothta_eidvn.Kvdikos_eidoys = Eidos.Kvdikos WHERE ";
    sql += dayRange("Eidh_parastatikoy.HmeromhniaEpistrofhs", from, to, p);
    sql += " AND Eidos.Exei_epistraffei <> 0 AND Eidos.einaiDiagrameno = 0 AND Eidh_parastatikoy.einaiDiagrameno = 0"
           " ORDER BY Eidh_parastatikoy.HmeromhniaEpistrofhs, Eidos.Perigrafh_teyxoys";
    run(db, sql, p, sink);
}

namespace {
// Shared by CountNotes and NoteLines so that both choose the same notes. The parameters go in as
// the two dates, the kind, then the publishers, matching the marks in the text.
std::string noteConditions(int kind, const QDate& from, const QDate& to, const std::vector<int64_t>& publishers,
                           Params& p)
{
    std::string sql = dayRange("Parastatiko_paralabhs.Hmeromhnia", from, to, p);
    sql += " AND Parastatiko_paralabhs.eidos_parastatikoy = ? AND Parastatiko_paralabhs.einaiDiagrameno = 0";
    p.push_back(kind);
    sql += andIn("Parastatiko_paralabhs.aa_ekdoth", publishers, p);
    return sql;
}
} // namespace

// Counts notes by their heads alone. NoteLines also needs a line and a live item, so a note
// counted here may bring no row there.
int64_t CountNotes(Database& db, int kind, const QDate& from, const QDate& to, const std::vector<int64_t>& publishers)
{
    Params p;
    const std::string sql =
        "SELECT count(*) FROM Parastatiko_paralabhs WHERE " + noteConditions(kind, from, to, publishers, p);
    // `p` is filled while the text above is built, so the text has to be complete before the
    // parameters are handed over.
    auto v = db.scalar(sql, p);
    return v ? v->toInt64() : 0;
}

void NoteLines(Database& db, int kind, const QDate& from, const QDate& to, const std::vector<int64_t>& publishers,
               const RowSink& sink)
{
    Params p;
    std::string sql =
        "SELECT Parastatiko_paralabhs.AA, Parastatiko_paralabhs.Ekdoths, Parastatiko_paralabhs.Hmeromhnia,"
        " Parastatiko_paralabhs.Ariumos, Eidos.Perigrafh, Eidos.Kvdikos_ekdoshs, Eidos.Perigrafh_teyxoys,"
        " Eidos.timh_pvlhshs, Eidh_parastatikoy.Pososthta_parastatikoy"
        " FROM (Parastatiko_paralabhs INNER JOIN Eidh_parastatikoy"
        " ON Eidh_parastatikoy.AA_parastatikoy = Parastatiko_paralabhs.AA)"
        " INNER JOIN Eidos ON Eidh_parastatikoy.AA_eidoys = Eidos.aa WHERE ";
    sql += noteConditions(kind, from, to, publishers, p);
    // The note's AA comes before the line's rowid, so two notes of one publisher and date don't
    // mix their lines and a change of AA marks a new note.
    sql += " AND Eidos.einaiDiagrameno = 0 ORDER BY Parastatiko_paralabhs.Ekdoths, Parastatiko_paralabhs.Hmeromhnia,"
           " Parastatiko_paralabhs.AA, Eidh_parastatikoy.rowid";
    run(db, sql, p, sink);
}

// Gives one row for each live line of a live note of this kind, so an item that appears on three
// notes gives three rows. The kind binds first, then the codes.
void ItemNoteHistory(Database& db, int kind, const std::vector<std::string>& codes, const RowSink& sink)
{
    runChosen(db,
              "SELECT Parastatiko_paralabhs.Ekdoths, Parastatiko_paralabhs.Hmeromhnia, Parastatiko_paralabhs.Ariumos,"
              " Eidos.Kvdikos, Eidos.Perigrafh"
              " FROM (Eidos INNER JOIN Eidh_parastatikoy ON Eidos.aa = Eidh_parastatikoy.AA_eidoys)"
              " INNER JOIN Parastatiko_paralabhs ON Eidh_parastatikoy.AA_parastatikoy = Parastatiko_paralabhs.AA"
              " WHERE Parastatiko_paralabhs.eidos_parastatikoy = ? AND Parastatiko_paralabhs.einaiDiagrameno = 0"
              " AND Eidos.einaiDiagrameno = 0 AND Eidh_parastatikoy.einaiDiagrameno = 0",
              {kind}, "Eidos.Kvdikos", codes, " ORDER BY Parastatiko_paralabhs.Hmeromhnia, Eidos.Perigrafh", sink);
}

namespace {
// The documents of live types in the range, of the chosen types and customers.
std::string documentConditions(const DocumentFilter& f, Params& p, bool customers = true,
                               const std::string& date = "Timologio.Hmeromhnia")
{
    // Needs Parastatika and Timologio joined under their own names. `date` is put into the text as
    // it stands, which lets DocumentLines pass the column with a "+" in front.
    std::string sql = "Parastatika.einaiDiagrameno = 0 AND Timologio.einaiDiagrameno = 0 AND ";
    sql += dayRange(date, f.from, f.to, p);
    sql += andIn("Parastatika.aa", f.types, p);
    if (customers)
        sql += andIn("Timologio.AA_pelath", f.customers, p);
    return sql;
}
// The live types (the chosen ones, when any) in the order of their descriptions, those whose
// descriptions the order holds equal (none, or blank) together.
struct TypeRun {
    std::string description; // the first type's
    std::vector<int64_t> types;
};
// Each type is compared only with the one before it, so the grouping rests on the ORDER BY.
// Descriptions NULL, NULL, "A", "B" give three runs, the first holding two types.
std::vector<TypeRun> LiveTypeRuns(Database& db, const std::vector<int64_t>& chosen)
{
    std::vector<TypeRun> runs;
    Params p;
    Statement st = db.prepare("SELECT aa, perigrafh FROM Parastatika WHERE einaiDiagrameno = 0" +
                              andIn("aa", chosen, p) + " ORDER BY perigrafh");
    st.bindAll(p);
    // Two kinds of nothing are kept apart: an empty optional means no row was read yet, while a
    // NULL value inside it is a type without a description. NULL equals only NULL here, not a
    // blank text.
    std::optional<Value> last;
    while (st.step()) {
        const Value description = st.column(1);
        const bool same = last &&
            (last->isNull() ? description.isNull()
                            : !description.isNull() && greek::equal(last->toText(), description.toText()));
        if (!same)
            runs.push_back({description.toText(), {}});
        runs.back().types.push_back(st.column(0).toInt64());
        last = description;
    }
    return runs;
}
// Documents of a period the lines report sorts rather than reading them in order.
constexpr int64_t kSortedDocumentsAtMost = 2000;
constexpr const char* kDocumentJoin =
    " FROM Timologio INNER JOIN Parastatika ON Timologio.AA_eisoys_parastatikoy = Parastatika.aa";
} // namespace

// Stops at the first match, which spares counting the whole period. It looks at document heads, so
// a document without lines counts as well.
bool AnyDocument(Database& db, const DocumentFilter& f)
{
    Params p;
    const std::string sql = std::string("SELECT 1") + kDocumentJoin + " WHERE " + documentConditions(f, p) + " LIMIT 1";
    return db.scalar(sql, p).has_value();
}

void DocumentLines(Database& db, const DocumentFilter& f, const RowSink& sink)
{
    // Read type by type in the order of their descriptions, each type's documents through
    // their index by customer and date: the first rows come without the engine sorting the
    // period's lines, only a document's own few lines are put in order. Types whose
    // descriptions the order holds equal (none, or blank) are read together, as one sort.
    // Over a short period the date index finds a type's documents sooner than walking them
    // all, and their lines are sorted; over a long one the date only filters ("+" keeps its
    // index out).
    Params counted;
    const std::string period = dayRange("Hmeromhnia", f.from, f.to, counted);
    // The inner LIMIT stops the count at 2000, so a long period costs no more than a short one to
    // judge. With 1999 documents the date index is used; with 2000 the "+" keeps it out. The count
    // takes in the whole period, whatever types and customers were chosen, and count(*) gives a
    // row even when there are no documents.
    counted.emplace_back(kSortedDocumentsAtMost);
    const bool manyDocuments =
        db.scalar("SELECT count(*) FROM (SELECT 1 FROM Timologio WHERE " + period + " LIMIT ?)", counted)->toInt64() >=
        kSortedDocumentsAtMost;

    // Each run is a query of its own, but the sink gets their rows one after the other as a single
    // stream. A run holds at least one type; an empty list would drop the type condition and read
    // all of them.
    for (const TypeRun& equal : LiveTypeRuns(db, f.types)) {
        const std::vector<int64_t>& types = equal.types;
        Params p;
        // In SQLite, CROSS JOIN fixes the nesting: types outside, then their documents, then the
        // lines. A plain join would let the planner reorder them and lose the ready-made order.
        // Lines marked as deleted are not filtered out; their flag is the last column, index 22,
        // for the sink to judge.
        std::string sql =
            "SELECT Timologio.AA, Timologio.Epvnymia, Timologio.Hmeromhnia, Timologio.Shra, Timologio.Ariumos,"
            " Timologio.Synolikh_ajia, Parastatika.perigrafh, Timologio.Fpa0_olikh_ajia, Timologio.Fpa4_olikh_ajia,"
            " Timologio.Fpa8_Olikh_ajia, Timologio.Fpa16_Olikh_ajia, Timologio.FPa36_Olikh_ajia, Timologio.Fpa0_fpa,"
            " Timologio.FPa4_Fpa, Timologio.Fpa8_Fpa, Timologio.Fpa16_Fpa, Timologio.Fpa36_Fpa,"
            " Eidh_timologioy.Perigrafh, Eidh_timologioy.Posothta, Eidh_timologioy.Ajia_meta_thn_ekptvsh,"
            " Eidh_timologioy.AjiaFPA, Eidh_timologioy.fpa, Eidh_timologioy.einaiDiagrameno"
            " FROM Parastatika CROSS JOIN Timologio ON Timologio.AA_eisoys_parastatikoy = Parastatika.aa"
            " CROSS JOIN Eidh_timologioy ON Eidh_timologioy.AA_timologioy = Timologio.AA WHERE ";
        sql += documentConditions({f.from, f.to, types, f.customers}, p, true,
                                  manyDocuments ? "+Timologio.Hmeromhnia" : "Timologio.Hmeromhnia");
        // Timologio.AA keeps the lines of one document together when a customer has two documents
        // at the same moment.
        sql += " ORDER BY Parastatika.perigrafh, Timologio.Epvnymia, Timologio.Hmeromhnia, Timologio.AA,"
               " Eidh_timologioy.AA";
        run(db, sql, p, sink);
    }
}

std::vector<TypeVat> VatByDocumentType(Database& db, const DocumentFilter& f)
{
    // Summed per type number (the description's order and collation would cost a sort of the
    // period), then per run of types of equal description. The heads' pairs hold 0, 4, 8, 18
    // and 36 % (the "16" pair is the 18 %); the other rates are the sums of the documents' live
    // lines at them.
    std::map<int64_t, std::array<double, 16>> byType;
    // The filter's dates and types apply here, while its customers are not read, so the sums span
    // all customers.
    Params p;
    std::string sql = "SELECT AA_eisoys_parastatikoy, total(Fpa0_olikh_ajia), total(Fpa0_fpa), total(Fpa4_olikh_ajia),"
                      " total(FPa4_Fpa), total(Fpa8_Olikh_ajia), total(Fpa8_Fpa), total(Fpa16_Olikh_ajia),"
                      " total(Fpa16_Fpa), total(FPa36_Olikh_ajia), total(Fpa36_Fpa) FROM Timologio"
                      " WHERE einaiDiagrameno = 0 AND ";
    sql += dayRange("Hmeromhnia", f.from, f.to, p);
    sql += andIn("AA_eisoys_parastatikoy", f.types, p);
    run(db, sql + " GROUP BY AA_eisoys_parastatikoy", p, [&](const Statement& st) {
        // A type met for the first time gets sixteen zeros. Places 0 to 9 take the five pairs from
        // the heads, net amount then tax, and places 10 to 15 are filled by the second query.
        auto& amounts = byType[st.column(0).toInt64()];
        for (size_t i = 0; i < 10; ++i)
            amounts[i] = st.column(int(i) + 1).toDouble();
    });

    // The parameters are used again for the second query, and values left from the first would
    // shift all its marks.
    p.clear();
    sql = "SELECT Timologio.AA_eisoys_parastatikoy";
    for (double rate : kLineOnlyVatRates)
        for (const char* amount : {"Ajia_meta_thn_ekptvsh", "AjiaFPA"}) {
            // A CASE without ELSE gives NULL for lines at other rates, and total() skips those and
            // returns 0.0 when nothing is left. The rate is bound once for each amount, so twice
            // in a row.
            sql += std::string(", total(CASE WHEN Eidh_timologioy.fpa = ? THEN Eidh_timologioy.") + amount + " END)";
            p.emplace_back(rate);
        }
    sql += " FROM Timologio CROSS JOIN Eidh_timologioy ON Eidh_timologioy.AA_timologioy = Timologio.AA"
           " WHERE Timologio.einaiDiagrameno = 0 AND ";
    sql += dayRange("Timologio.Hmeromhnia", f.from, f.to, p);
    sql += andIn("Timologio.AA_eisoys_parastatikoy", f.types, p);
    // The rates are bound again here, after the dates and types. This condition spares the engine
    // the lines whose rate is in none of the sums.
    sql += " AND Eidh_timologioy.einaiDiagrameno = 0" +
        andIn("Eidh_timologioy.fpa", std::vector<double>(kLineOnlyVatRates.begin(), kLineOnlyVatRates.end()), p);
    run(db, sql + " GROUP BY Timologio.AA_eisoys_parastatikoy", p, [&](const Statement& st) {
        auto& amounts = byType[st.column(0).toInt64()];
        // Six columns are read: two amounts for each of three rates. The first rate goes to places
        // 10 and 11, the second to 12 and 13, so a longer or shorter kLineOnlyVatRates needs this
        // loop and the array changed with it.
        for (size_t i = 0; i < 6; ++i)
            amounts[10 + i] = st.column(int(i) + 1).toDouble();
    });

    std::vector<TypeVat> out;
    // Neither sum query looks at Parastatika, so this is where the sums of types marked as deleted
    // fall away and where the order by description comes from.
    for (const TypeRun& r : LiveTypeRuns(db, f.types)) {
        std::optional<TypeVat> row;
        for (int64_t type : r.types) {
            const auto found = byType.find(type);
            if (found == byType.end())
                continue;
            // The row is made only once a type of the run has documents, so a run without any
            // leaves no line of zeros.
            if (!row)
                row = TypeVat{r.description, {}};
            // Types of equal description add up place by place: 100 and 50 in place 0 give one row
            // with 150.
            for (size_t i = 0; i < 16; ++i)
                row->amounts[i] += found->second[i];
        }
        if (row)
            out.push_back(std::move(*row));
    }
    return out;
}

void ReturnLines(Database& db, bool toSupplier, const DocumentFilter& f, const RowSink& sink)
{
    Params p;
    std::string sql =
        "SELECT Pelatologio.Epvnymia, Timologio.Hmeromhnia, Eidh_timologioy.Kvdjios, Eidh_timologioy.Perigrafh,"
        " Eidh_timologioy.Posothta"
        " FROM ((Parastatika INNER JOIN Timologio ON Parastatika.aa = Timologio.AA_eisoys_parastatikoy)"
        " INNER JOIN Eidh_timologioy ON Timologio.AA = Eidh_timologioy.AA_timologioy)"
        " INNER JOIN Pelatologio ON Timologio.AA_pelath = Pelatologio.aa WHERE ";
    sql += dayRange("Timologio.Hmeromhnia", f.from, f.to, p);
    // The two cases test both flags in opposite directions, so a type with both set or both zero
    // belongs to neither report. The filter's own list of types is not used.
    sql += toSupplier ? " AND Parastatika.Eisagei_sthn_apouhkh = 0 AND Parastatika.DenMetexeiStoTameio <> 0"
                      : " AND Parastatika.Eisagei_sthn_apouhkh <> 0 AND Parastatika.DenMetexeiStoTameio = 0";
    sql += " AND Eidh_timologioy.einaiDiagrameno = 0 AND Timologio.einaiDiagrameno = 0"
           " AND Parastatika.einaiDiagrameno = 0 AND Pelatologio.einaiDiagrameno = 0";
    sql += andIn("Timologio.AA_pelath", f.customers, p);
    sql += " ORDER BY Pelatologio.Epvnymia, Timologio.Hmeromhnia, Eidh_timologioy.Perigrafh";
    run(db, sql, p, sink);
}

void SupplierPurchases(Database& db, const QDate& from, const QDate& to, const std::vector<int64_t>& suppliers,
                       const RowSink& sink)
{
    Params p;
    // The supplier's AA is selected last so that a sink can tell apart two suppliers with the same
    // name, which the sort by epvnymia alone would not show.
    std::string sql = "SELECT Promhueytes.epvnymia, Eidos.Hmeromhnia_Deltioy, Eidos.Nr_Deltio_Apostolhs, Eidos.Kvdikos,"
                      " Eidos.Perigrafh, Eidos.posothta, Eidos.Yposynolo, Promhueytes.AA"
                      " FROM Eidos INNER JOIN Promhueytes ON Eidos.aa_promhueyth = Promhueytes.AA"
                      " WHERE Eidos.EinaiTyposOrZentara = 0 AND Eidos.einaiDiagrameno = 0 AND ";
    sql += dayRange("Eidos.Hmeromhnia_Deltioy", from, to, p);
    runChosen(db, sql, p, "Promhueytes.AA", suppliers,
              " ORDER BY Promhueytes.epvnymia, Eidos.Hmeromhnia_Deltioy, Eidos.Nr_Deltio_Apostolhs", sink);
}

std::optional<DocumentTotals> PurchaseDocumentTotals(Database& db, const QDate& date, int64_t number, int64_t supplier)
{
    // The statement is kept by the database and shared between calls, so a lookup repeated for
    // many documents is prepared once. If several rows fit, the lowest rowid wins.
    Statement& st =
        db.cached("SELECT Synolo, FPA, Posothta FROM Ajies_timologioy WHERE Hmeromhnia >= ? AND Hmeromhnia < ?"
                  " AND Ariumos = ? AND Prohmueyths = ? AND einaiDiagrameno = 0 ORDER BY rowid LIMIT 1");
    st.bind(1, regional::toDbText(date)).bind(2, regional::toDbText(date.addDays(1)));
    st.bind(3, Value(number)).bind(4, Value(supplier));
    std::optional<DocumentTotals> out;
    if (st.step())
        out = DocumentTotals{st.column(0).toDouble(), st.column(1).toDouble(), st.column(2).toDouble()};
    // Leaves the shared statement ready to be bound again and ends its read. The three values are
    // already copied into `out` by then.
    st.reset();
    return out;
}

void SupplierItems(Database& db, const std::vector<int64_t>& suppliers, const RowSink& sink)
{
    runChosen(db,
              "SELECT Promhueytes.epvnymia, Eidos.Perigrafh FROM Eidos INNER JOIN Promhueytes"
              " ON Eidos.aa_promhueyth = Promhueytes.AA WHERE Eidos.Hmeromhnia_Deltioy = ?"
              " AND Eidos.einaiDiagrameno = 0 AND Promhueytes.einaiSbhmeno = 0",
              {kCatalogueDate}, "Eidos.aa_promhueyth", suppliers, " ORDER BY Promhueytes.epvnymia, Eidos.Perigrafh",
              sink);
}

// A code may match either of two columns, which runChosen can't express, so the condition is
// written out here.
void ItemSuppliers(Database& db, const std::vector<std::string>& codes, const RowSink& sink)
{
    Params p;
    std::string sql = "SELECT Eidos.Kvdikos, Eidos.Perigrafh, Promhueytes.epvnymia FROM Eidos"
                      " INNER JOIN Promhueytes ON Eidos.aa_promhueyth = Promhueytes.AA"
                      " WHERE Promhueytes.einaiSbhmeno = 0 AND Eidos.einaiDiagrameno = 0";
    if (!codes.empty()) {
        sql += " AND (Eidos.Kvdikos IN (" + Placeholders(codes.size()) + ") OR Eidos.barcode IN (" +
            Placeholders(codes.size()) + "))";
        // The whole list is bound once for each IN, not each code twice in a row: codes A and B
        // bind as A, B, A, B.
        for (int twice = 0; twice < 2; ++twice)
            for (const std::string& c : codes)
                p.push_back(c);
    }
    // Grouping removes repeated rows as DISTINCT would, except that rows differing only in barcode
    // stay apart.
    sql += " GROUP BY Eidos.Kvdikos, Eidos.Perigrafh, Promhueytes.epvnymia, Eidos.barcode"
           " ORDER BY Eidos.Kvdikos, Promhueytes.epvnymia, Eidos.Perigrafh";
    run(db, sql, p, sink);
}

namespace {
// The live movements of one supplier in the range, with their parameters.
std::string supplierMovementsIn(int64_t supplier, const QDate& from, const QDate& to, Params& p)
{
    // The supplier's mark stands before the two dates, so it must be appended before dayRange adds
    // them.
    p.push_back(supplier);
    return " FROM kinhshs_promhueytvn WHERE einaisbhmeno = 0 AND aa_promhueyth = ? AND " +
        dayRange("hmeromhnia", from, to, p);
}
} // namespace

void SupplierMovements(Database& db, int64_t supplier, const QDate& from, const QDate& to, const RowSink& sink)
{
    Params p;
    // The rowid settles the order of movements stored with the same date, so repeated runs list
    // them alike.
    const std::string sql = "SELECT hmeromhnia, Sxolia, xrevsh, pistvsh" + supplierMovementsIn(supplier, from, to, p) +
        " ORDER BY hmeromhnia, rowid";
    run(db, sql, p, sink);
}

namespace {
// sum() gives NULL when there was nothing to add. Keeping that as an empty value lets a caller
// tell "no movements" from movements that add up to zero.
std::optional<double> sumOf(const Value& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}
} // namespace

AccountSums SupplierSums(Database& db, int64_t supplier, const QDate& from, const QDate& to)
{
    Params p;
    const std::string sql = "SELECT sum(xrevsh), sum(pistvsh)" + supplierMovementsIn(supplier, from, to, p);
    AccountSums sums;
    // An aggregate without GROUP BY gives exactly one row, even for no movements, so the sink runs
    // once.
    run(db, sql, p, [&](const Statement& st) { sums = {sumOf(st.column(0)), sumOf(st.column(1))}; });
    return sums;
}

// The tests on movements stand in the ON part of the left join: in WHERE they would drop suppliers
// without a matching movement, who now come with empty sums. A movement on the zeroing date itself
// counts, and a supplier whose date is NULL or blank has all its live movements summed.
void SupplierBalances(Database& db, const std::function<void(const SupplierBalance&)>& sink)
{
    // One pass: each supplier with the sums of its movements from its zeroing date on.
    const std::string sql =
        "SELECT s.epvnymia, s.AA, s.TeleytaiaHmearaSymfvnias, sum(k.xrevsh), sum(k.pistvsh)"
        " FROM Promhueytes s LEFT JOIN kinhshs_promhueytvn k ON k.aa_promhueyth = s.AA AND k.einaisbhmeno = 0"
        " AND (ifnull(s.TeleytaiaHmearaSymfvnias, '') = '' OR k.hmeromhnia >= s.TeleytaiaHmearaSymfvnias)"
        " WHERE s.einaiSbhmeno = 0 GROUP BY s.rowid ORDER BY s.rowid";
    // The balance is built afresh for each row and passed by reference, so a sink that wants to
    // keep it must copy it.
    run(db, sql, {}, [&](const Statement& st) {
        SupplierBalance b;
        b.supplier = {st.column(0).toText(), st.column(1).toInt64(), StoredDate(st.column(2))};
        b.sums = {sumOf(st.column(3)), sumOf(st.column(4))};
        sink(b);
    });
}

} // namespace kiostra::reportdata
