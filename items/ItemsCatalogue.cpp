/*
 * Reads the items window's data from the store: the catalogue search, the purchases of an item,
 * its stock, the form fills and the choice lists. Catalogue rows and purchases share the table
 * Eidos; a row dated kCatalogueDate is the catalogue entry, and later dates are purchases.
 * CatalogueSearchQuery builds SQL and parameters together, SearchCatalogue runs them, and
 * ReadCatalogueRow turns rows into entries and drops repeats. The two fills read their columns by
 * name through RowReader and write straight into a PurchaseForm. Cached statements are reset once
 * their rows have been read.
 */
#include "items/ItemsCatalogue.h"

#include "common/Counters.h"
#include "platform/GreekText.h"
#include "platform/Utf8.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Schema.h"
#include "platform/Text.h"

#include <algorithm>
#include <tuple>

namespace kiostra::items {

namespace {

std::string textOr(const Value& v, const std::string& fallback = {})
{
    return v.isNull() ? fallback : v.toText();
}

// The row fields the fills read, by name.
struct RowReader {
    Statement& st;
    // Must list the names in the order in which st selects them, since the position found here is
    // used as the column number.
    std::vector<std::string> names;
    Value operator()(std::string_view name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return st.column(int(i));
        // A name that is not in the list gives a default Value and no error, so a misspelt name
        // shows up as a missing value.
        return {};
    }
};

// This one text is both the column list of the SELECT and the source of the names RowReader looks
// up, so the two cannot drift apart. It must stay a plain list: splitColumns cuts at each comma,
// and an expression with a comma inside would shift the columns after it.
const char* const kRowColumns =
    "Kvdikos, barcode, BarcodeSthnArgos, Kvdikos_ekdoshs, Perigrafh, fpa, timh_pvlhshs, posothta,"
    " Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, aa_promhueyth, teyxos, Perigrafh_teyxoys,"
    " EinaiTyposOrZentara, Yposynolo, Ajia_ana_temaxio, AjiaEkptvshs, Ajia_deltioy, PosostoEkptvshs,"
    " KATHGORIA_PROIONTOS, Pedio25, AjiaFPA, PosostoKerdoys, AA_katasthmatos, AA";

std::vector<std::string> splitColumns()
{
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = kRowColumns; *p; ++p) {
        if (*p == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (*p != ' ') {
            cur += *p;
        }
    }
    // The last name has no comma after it, so it is added once the loop ends.
    out.push_back(cur);
    return out;
}

std::string money(const Value& v, const char* pattern)
{
    return regional::format(v.toDouble(), pattern);
}

// Text1(18): the value per piece, or the unit cost with VAT when none was stored.
void fillUnitValue(const RowReader& row, PurchaseForm& f)
{
    // Needs the unit cost box and the VAT position filled beforehand, because the fallback reads
    // both from the form. A stored value of 0 with a cost of 10 and a rate of 24 gives 10 + 10 *
    // 24 / 100 = 12.40.
    double unit = row("Ajia_deltioy").toDouble();
    if (unit == 0) {
        const double cost = regional::parseNumber(f.box[box::UnitCostWithoutVat]).value_or(0);
        const double rate = regional::parseNumber(f.vatText()).value_or(0);
        unit = cost + cost * rate / 100;
    }
    f.box[box::UnitValue] = regional::format(unit, "###,##0.0000");
}

void fillVat(const RowReader& row, PurchaseForm& f)
{
    // A VAT code without a position leaves the form's present choice standing.
    const int pos = VatPositionOfCode(int(row("fpa").toInt64()));
    if (pos >= 0)
        f.vatPosition = pos;
}

} // namespace

namespace {

// A LIKE prefix search that an index can narrow: column >= text AND column < text + the last
// code point, under the column's collation, with the LIKE deciding.
std::string prefixCondition(const char* column)
{
    // Holds three placeholders, which prefixParams fills in this order: lower bound, upper bound,
    // pattern. The two functions have to change together.
    return std::string("(") + column + " >= ? AND " + column + " < ? AND " + column + " LIKE ? ESCAPE '\\')";
}

void prefixParams(Params& params, const std::string& text)
{
    params.push_back(text);
    params.push_back(text + "\xF4\x8F\xBF\xBF");
    // The typed text is escaped for LIKE and the single % is added after it, so a % or _ typed by
    // the user is matched as itself.
    params.push_back(escapeLike(text) + "%");
}

} // namespace

void PrepareItemsConnection(Database& db)
{
    // A negative cache size is counted in KiB, so this is 64 MiB; the line below maps up to 256
    // MiB of the file. Both settings hold for this connection, so a new one needs the call again.
    db.execute("PRAGMA cache_size = -65536");
    db.execute("PRAGMA mmap_size = 268435456");
}

namespace {

// A prefix condition that matches more rows than this walks the display-order index and stops
// after a page; one that matches fewer reads its own index and sorts what it found.
constexpr int kDenseMatches = 1000;

// Code right-aligned in 15, barcode right-aligned in 15, description in 25, issue description:
// the list's text, built where the order is decided.
const char* const kShownColumns =
    "SELECT substr('               ', 1, max(0, 15 - length(coalesce(e.Kvdikos, ''))))"
    " || substr(coalesce(e.Kvdikos, ''), 1, 15) || ' '"
    " || substr('               ', 1, max(0, 15 - length(coalesce(e.barcode, ''))))"
    " || substr(coalesce(e.barcode, ''), 1, 15) || ' '"
    " || substr(coalesce(e.Perigrafh, '') || '                         ', 1, 25) || ' '"
    " || coalesce(e.Perigrafh_teyxoys, '') COLLATE GREEK_NOCASE AS shown,"
    " e.Kvdikos AS code, p.AA AS supplier, min(length(e.Kvdikos), 15) AS k1, e.Kvdikos AS k2";

// Catalogue rows of goods with a stock row and a supplier. The date term is kept off its index
// (+): the arms choose theirs.
const char* const kCatalogueRows =
    " JOIN Promhueytes p ON p.AA = e.aa_promhueyth"
    " WHERE +e.Hmeromhnia_Deltioy = ? AND e.einaiDiagrameno = 0 AND e.EinaiTyposOrZentara = 0"
    " AND EXISTS (SELECT 1 FROM Posothta_eidvn s WHERE s.Kvdikos_eidoys = e.Kvdikos)";

// Whether the prefix of `column` matches many rows, counted along the column's own index.
bool dense(Database& db, const char* column, const std::string& text)
{
    Params params;
    prefixParams(params, text);
    const std::string index = engineIndexName("Eidos", column);
    // The inner SELECT stops at kDenseMatches rows, so a very common prefix is not counted to its
    // end. INDEXED BY makes SQLite refuse the statement if the index is absent, where it would
    // otherwise scan the table.
    const std::string sql = "SELECT count(*) FROM (SELECT 1 FROM Eidos e INDEXED BY " + quoteIdentifier(index) +
        " WHERE " + prefixCondition((std::string("e.") + column).c_str()) + " LIMIT " + std::to_string(kDenseMatches) +
        ")";
    const auto n = db.scalar(sql, params);
    // The count leaves out the date, supplier and stock conditions. That does no harm to the
    // result, since the answer chooses which index is walked and not which rows are found.
    return n && n->toInt64() >= kDenseMatches;
}

} // namespace

// Empty texts list the whole catalogue, a code text searches codes and barcodes, and a description
// narrows either of these. Placeholders are bound by position, so each call of arm() must happen
// in the order in which its SQL is joined to the rest.
CatalogueQuery CatalogueSearchQuery(Database& db, std::string_view codeText, std::string_view descriptionText)
{
    const std::string code = trimmed(codeText);
    const std::string description = trimmed(descriptionText);
    const std::string displayOrder = quoteIdentifier(engineIndexName("Eidos", "Kvdikos_seira"));
    CatalogueQuery q;

    // One arm: the rows of an index, with the common conditions and the description's.
    auto arm = [&](const std::string& index, const std::string& condition, const Params& conditionParams) {
        std::string sql = std::string(kShownColumns) + " FROM Eidos e INDEXED BY " + index + kCatalogueRows;
        // The date comes first because its placeholder stands in kCatalogueRows, ahead of those of
        // the condition and of the description.
        q.params.push_back(kCatalogueDate);
        if (!condition.empty()) {
            sql += " AND " + condition;
            q.params.insert(q.params.end(), conditionParams.begin(), conditionParams.end());
        }
        // Added to each arm, so with both boxes filled a row must match the description and either
        // the code or the barcode.
        if (!description.empty()) {
            sql += " AND " + prefixCondition("e.Perigrafh");
            prefixParams(q.params, description);
        }
        return sql;
    };
    // The prefix condition of a column: along the display order when it matches many rows, else
    // along the column's own index.
    auto prefixArm = [&](const char* column, const std::string& text) {
        Params p;
        prefixParams(p, text);
        // Reading along the display order spares a sort but passes over rows that do not match,
        // which pays off only when many do.
        const bool walk = dense(db, column, text);
        return arm(walk ? displayOrder : quoteIdentifier(engineIndexName("Eidos", column)),
                   prefixCondition((std::string("e.") + column).c_str()), p);
    };

    std::string sql;
    if (!code.empty()) {
        // Codes that begin with the text lie, for each code length from the text's up, in one
        // range of the display-order index; the barcode arm adds the rows found by barcode.
        const size_t length = size_t(charCount(code));
        std::string lengths;
        Params p;
        // The text "123" gives the lengths 3 to 15, thirteen placeholders. The last one also takes
        // in longer codes, since the query caps the length at 15. A text of more than 15
        // characters gives no lengths, and the barcode arm is left to search alone.
        for (size_t n = length; n <= 15; ++n) {
            lengths += lengths.empty() ? "?" : ", ?";
            p.push_back(int64_t(n));
        }
        prefixParams(p, code);
        if (!lengths.empty())
            sql = arm(displayOrder,
                      "min(length(e.Kvdikos), 15) IN (" + lengths + ") AND " + prefixCondition("e.Kvdikos"), p) +
                " UNION ";
        sql += prefixArm("barcode", code);
    } else if (!description.empty()) {
        // The description condition is added by arm() itself.
        const bool walk = dense(db, "perigrafh", description);
        sql = arm(walk ? displayOrder : quoteIdentifier(engineIndexName("Eidos", "perigrafh")), {}, {});
    } else {
        sql = arm(displayOrder, {}, {});
    }
    // The text carries its collation, so the two arms merge in this order without a sort.
    q.sql = sql + " ORDER BY k1, k2, shown, code, supplier";
    return q;
}

std::optional<CatalogueEntry> ReadCatalogueRow(Statement& st, std::optional<CatalogueEntry>& previous)
{
    // An empty result means that this row repeats the one before it, not that the rows have ended.
    // The caller does the stepping and must pass the same `previous` for the whole run, empty at
    // the start.
    CatalogueEntry e;
    e.text = st.column(0).toText();
    e.code = textOr(st.column(1));
    e.supplier = st.column(2).toInt64();
    // Identical catalogue rows show once; the order puts them side by side.
    if (previous && previous->text == e.text && previous->code == e.code && previous->supplier == e.supplier)
        return std::nullopt;
    previous = e;
    return e;
}

std::vector<CatalogueEntry> SearchCatalogue(Database& db, std::string_view codeText, std::string_view descriptionText)
{
    const CatalogueQuery q = CatalogueSearchQuery(db, codeText, descriptionText);
    std::vector<CatalogueEntry> out;
    std::optional<CatalogueEntry> previous;
    Statement& st = db.cached(q.sql);
    st.bindAll(q.params);
    while (st.step())
        if (auto e = ReadCatalogueRow(st, previous))
            out.push_back(std::move(*e));
    // The statement stays in the cache for the next search. Left unreset after an early stop, it
    // would go on holding its read lock on the database.
    st.reset();
    return out;
}

std::vector<PurchaseListEntry> PurchasesOfItem(Database& db, const std::string& code, bool notReturnedOnly)
{
    // The date condition leaves out the item's own catalogue row, which lies in the same table
    // under the same code.
    std::string sql = "SELECT Hmeromhnia_Deltioy, Perigrafh, posothta, timh_pvlhshs, AA, barcode FROM Eidos"
                      " WHERE Kvdikos = ? AND einaiDiagrameno = 0 AND Hmeromhnia_Deltioy > ?";
    if (notReturnedOnly)
        sql += " AND Exei_epistraffei = 0";
    // Newest first; purchases of one day follow the order of their rows.
    sql += " ORDER BY Hmeromhnia_Deltioy DESC, rowid";
    std::vector<PurchaseListEntry> out;
    Statement& st = db.cached(sql);
    st.bindAll({code, kCatalogueDate});
    while (st.step()) {
        PurchaseListEntry e;
        const auto date = regional::fromDbText(st.column(0).toText());
        const int64_t pieces = st.column(2).toInt64();
        const double price = st.column(3).toDouble();
        const std::string plainPieces = std::to_string(pieces);
        const std::string plainPrice = PlainNumber(price);
        // A stored date that cannot be read gives an empty text, and the rest of the line is still
        // shown.
        e.text = (date ? regional::formatDate(date->date()) : std::string()) + " " +
            fitRight(st.column(1).toText(), 25) + " " +
            std::string(size_t(std::max(0, 7 - charCount(plainPieces))), ' ') +
            regional::format(double(pieces), "###,##0") + " " +
            std::string(size_t(std::max(0, 10 - charCount(plainPrice))), ' ') +
            regional::format(price, "###,###,##0.00");
        // This number identifies the purchase, and FillFromPurchaseRow takes it to load the row.
        e.aa = st.column(4).toInt64();
        e.barcode = st.column(5).toText();
        out.push_back(std::move(e));
    }
    st.reset();
    return out;
}

std::optional<StockShown> StockOf(Database& db, const std::string& code)
{
    // Should an item have several stock rows, the one with the lowest rowid is taken. An item
    // without a stock row gives an empty result, which differs from a stock of 0.
    Statement& st =
        db.cached("SELECT synolo_posothtas, Na_exei_elaxisth_posothta, Elaxisth_posothta FROM Posothta_eidvn"
                  " WHERE Kvdikos_eidoys = ? ORDER BY Kvdikos_eidoys, rowid LIMIT 1");
    st.bindAll({code});
    std::optional<StockShown> r;
    if (st.step())
        r = StockShown{st.column(0).toInt64(), st.column(1).toBool(), st.column(2).toInt64()};
    st.reset();
    return r;
}

bool FillFromCatalogueRow(Database& db, const std::string& code, PurchaseForm& f)
{
    // Fills the form from the first catalogue row of the code and passes over its purchases.
    // Without such a row the form is untouched and the result is false. Boxes that belong to a
    // purchase, such as the pieces and the document's number and date, are not written.
    Statement& st =
        db.cached(std::string("SELECT ") + kRowColumns + " FROM Eidos WHERE Kvdikos = ? ORDER BY Kvdikos, rowid");
    st.bindAll({code});
    // Split once and kept, since the column list does not change while the program runs.
    static const std::vector<std::string> names = splitColumns();
    RowReader row{st, names};
    bool found = false;
    while (st.step()) {
        // An exact comparison, which can be stricter than the column's collation in the WHERE. The
        // first row with a different spelling ends the reading.
        if (row("Kvdikos").toText() != code)
            break;
        if (row("Hmeromhnia_Deltioy").toText() != kCatalogueDate)
            continue;
        found = true;
        f.box[box::Code] = textOr(row("Kvdikos"));
        f.box[box::Barcode] = textOr(row("barcode"));
        f.box[box::NetworkBarcode] = textOr(row("BarcodeSthnArgos"));
        f.box[box::IssueCode] = textOr(row("Kvdikos_ekdoshs"));
        f.box[box::Description] = textOr(row("Perigrafh"));
        fillVat(row, f);
        f.box[box::RetailPrice] = money(row("timh_pvlhshs"), "###,###,###,##0.00");
        f.department = int(row("Kathgoria_tameiakhs").toInt64());
        f.box[box::UnitCostWithoutVat] = money(row("Ajia_ana_temaxio"), "###,###,##0.00");
        f.box[box::IssueNumber] = textOr(row("teyxos"));
        f.box[box::IssueDescription] = textOr(row("Perigrafh_teyxoys"));
        f.press = row("EinaiTyposOrZentara").toBool();
        const Value discount = row("AjiaEkptvshs");
        // A missing discount shows as a plain "0", while a stored one is formatted.
        f.box[box::DiscountValue] = discount.isNull() ? std::string("0") : money(discount, "###,###,###,##0.00");
        // Must follow the VAT and the unit cost above, from which it works out a value that was
        // not stored.
        fillUnitValue(row, f);
        f.vatLabel = money(row("AjiaFPA"), "###,##0.000");
        f.box[box::ProfitPercent] = money(row("PosostoKerdoys"), "###,##0.00");
        f.box[box::DiscountPercent] = money(row("PosostoEkptvshs"), "###,##0.00");
        f.category = textOr(row("KATHGORIA_PROIONTOS"));
        break;
    }
    st.reset();
    return found;
}

// Fills the form from one purchase and returns the stored figures beside it. When the number is
// unknown the result is empty, and neither the form nor mayChange is touched.
std::optional<LoadedPurchase> FillFromPurchaseRow(Database& db, const UserRights& rights, int64_t aa, PurchaseForm& f,
                                                  bool& mayChange)
{
    Statement& st = db.cached(std::string("SELECT ") + kRowColumns + ", einaiDiagrameno" +
                              " FROM Eidos WHERE AA = ? ORDER BY rowid LIMIT 1");
    st.bindAll({aa});
    static const std::vector<std::string> names = splitColumns();
    RowReader row{st, names};
    if (!st.step()) {
        st.reset();
        return std::nullopt;
    }
    LoadedPurchase loaded;
    loaded.aa = aa;
    f.box[box::Code] = textOr(row("Kvdikos"));
    f.box[box::Barcode] = textOr(row("barcode"));
    f.box[box::IssueCode] = textOr(row("Kvdikos_ekdoshs"));
    f.box[box::Description] = textOr(row("Perigrafh"));
    fillVat(row, f);
    f.box[box::RetailPrice] = money(row("timh_pvlhshs"), "###,###,###,##0.00");
    f.box[box::Pieces] = money(row("posothta"), "###,##0");
    f.box[box::DocumentNumber] = textOr(row("Nr_Deltio_Apostolhs"));
    const auto date = regional::fromDbText(row("Hmeromhnia_Deltioy").toText());
    f.box[box::DocumentDate] = date ? regional::formatDate(date->date()) : std::string();
    // The stamp is returned to the caller and also decides, together with the user's rights,
    // whether the purchase may be changed.
    loaded.stamp = int32_t(row("AA_katasthmatos").toInt64());
    mayChange = SameDayRuleAllows(loaded.stamp, rights);
    // A row without a department or a supplier leaves the form's present choice, where reading the
    // null as a number would replace it.
    if (!row("Kathgoria_tameiakhs").isNull())
        f.department = int(row("Kathgoria_tameiakhs").toInt64());
    if (!row("aa_promhueyth").isNull())
        f.supplier = row("aa_promhueyth").toInt64();
    f.box[box::IssueNumber] = textOr(row("teyxos"));
    f.box[box::IssueDescription] = textOr(row("Perigrafh_teyxoys"));
    f.press = row("EinaiTyposOrZentara").toBool();
    f.box[box::LineValue] = money(row("Yposynolo"), "###,##0.000");
    f.box[box::UnitCostWithoutVat] = money(row("Ajia_ana_temaxio"), "###,###,##0.00");
    const Value discount = row("AjiaEkptvshs");
    // Written without thousands separators, unlike the discount in the catalogue fill.
    f.box[box::DiscountValue] = discount.isNull() ? std::string("0") : PlainNumber(discount.toDouble());
    fillUnitValue(row, f);
    f.box[box::DiscountPercent] = money(row("PosostoEkptvshs"), "###,##0.00");
    f.category = textOr(row("KATHGORIA_PROIONTOS"));
    f.paidCash = row("Pedio25").toBool();
    f.box[box::NetworkBarcode] = textOr(row("BarcodeSthnArgos"));
    f.vatLabel = money(row("AjiaFPA"), "###,##0.000");
    f.box[box::ProfitPercent] = money(row("PosostoKerdoys"), "###,##0.00");

    // Taken from the row again and not from the boxes, because the boxes hold rounded text. A line
    // value of 12.3456 shows three decimals in its box but is kept whole here.
    loaded.code = textOr(row("Kvdikos"));
    loaded.pieces = row("posothta").toInt64();
    loaded.value = row("Yposynolo").toDouble();
    loaded.vatAmount = row("AjiaFPA").toDouble();
    loaded.vatCode = int(row("fpa").toInt64());
    loaded.supplier = row("aa_promhueyth").toInt64();
    // A purchase whose date cannot be read gets an invalid QDate, which the caller can test for.
    loaded.date = date ? date->date() : QDate();
    loaded.number = textOr(row("Nr_Deltio_Apostolhs"));
    st.reset();
    return loaded;
}

int64_t SupplierCount(Database& db)
{
    // Counts suppliers marked as deleted too, so the number can be larger than the length of
    // SupplierList. COUNT gives a row even for an empty table, so there is a value to read.
    return db.scalar("SELECT COUNT(*) FROM Promhueytes")->toInt64();
}

std::vector<ListEntry> SupplierList(Database& db)
{
    std::vector<ListEntry> out;
    auto st = db.prepare("SELECT epvnymia, AA FROM Promhueytes WHERE einaiSbhmeno = 0 ORDER BY epvnymia, rowid");
    while (st.step())
        out.push_back({st.column(0).toText(), st.column(1).toInt64()});
    return out;
}

int64_t ProductCategoryCount(Database& db)
{
    // As with the suppliers, deleted categories are counted here and left out of the names below.
    return db.scalar("SELECT COUNT(*) FROM Kathgories_proiontvn")->toInt64();
}

std::vector<std::string> ProductCategoryNames(Database& db)
{
    std::vector<std::string> out;
    // The query asks for no order, so a caller that needs one has to sort the names.
    auto st = db.prepare("SELECT Perigrafh FROM Kathgories_proiontvn WHERE einaiDiagrameno = 0");
    while (st.step())
        out.push_back(st.column(0).toText());
    return out;
}

std::vector<ListEntry> DepartmentList(Database& db)
{
    std::vector<ListEntry> out;
    auto st = db.prepare("SELECT perigrafh, fpa_kathgorias_text, tmhma_mhxanhs FROM kathgories_eidvn"
                         " WHERE einaiDiagrameno = 0 ORDER BY perigrafh, rowid");
    while (st.step())
        out.push_back({fitRight(st.column(0).toText(), 15) + "   " + st.column(1).toText(), st.column(2).toInt64()});
    return out;
}

std::optional<int64_t> DepartmentVatCode(Database& db, int department)
{
    // When several rows carry the same department number, the one with the lowest rowid decides.
    // An unknown department gives an empty result, so it is not mistaken for a VAT code of 0.
    const auto vat = db.scalar(
        "SELECT fpa_kathgorias FROM kathgories_eidvn WHERE tmhma_mhxanhs = ? ORDER BY tmhma_mhxanhs, rowid LIMIT 1",
        {department});
    if (!vat)
        return std::nullopt;
    return vat->toInt64();
}

} // namespace kiostra::items
