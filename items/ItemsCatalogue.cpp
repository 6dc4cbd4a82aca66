#include "items/ItemsCatalogue.h"

#include "common/Counters.h"
#include "platform/GreekText.h"
#include "platform/Utf8.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <algorithm>
#include <tuple>

namespace kiostra::items {

namespace {

std::string textOr(const Value& v, const std::string& fallback = {}) { return v.isNull() ? fallback : v.toText(); }

// The row fields the fills read, by name.
struct RowReader {
    Statement& st;
    std::vector<std::string> names;
    Value operator()(std::string_view name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return st.column(int(i));
        return {};
    }
};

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
    out.push_back(cur);
    return out;
}

std::string money(const Value& v, const char* pattern) { return regional::format(v.toDouble(), pattern); }

// Text1(18): the value per piece, or the unit cost with VAT when none was stored.
void fillUnitValue(const RowReader& row, PurchaseForm& f)
{
    double unit = row("Ajia_deltioy").toDouble();
    if (unit == 0) {
        const double cost = regional::parseNumber(f.box[14]).value_or(0);
        const double rate = regional::parseNumber(f.vatText()).value_or(0);
        unit = cost + cost * rate / 100;
    }
    f.box[18] = regional::format(unit, "###,##0.0000");
}

void fillVat(const RowReader& row, PurchaseForm& f)
{
    const int pos = VatPositionOfCode(int(row("fpa").toInt64()));
    if (pos >= 0) f.vatPosition = pos;
}

} // namespace

namespace {

// Blanks to n characters (UTF-8 aware, cut when longer), without a round trip through QString:
// the search builds one text per listed item.
size_t utf8Length(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string_view utf8Left(std::string_view s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

void appendLeft(std::string& out, std::string_view text, size_t n)
{
    text = utf8Left(text, n);
    out.append(n - utf8Length(text), ' ');
    out.append(text);
}

void appendRight(std::string& out, std::string_view text, size_t n)
{
    text = utf8Left(text, n);
    out.append(text);
    out.append(n - utf8Length(text), ' ');
}

// The collation's first level as a byte string (base letters, lower case, accents off): most
// pairs differ there, so sorting compares these keys and decodes the texts only on a tie.
void appendBaseKey(std::string& key, std::string_view text)
{
    key.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            key.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        utf8::append(key, greek::letterOf(utf8::next(text, i, utf8::kRawByte)).base);
    }
}

// A LIKE prefix search that an index can narrow: column >= text AND column < text + the last
// code point, under the column's collation, with the LIKE deciding.
std::string prefixCondition(const char* column)
{
    return std::string("(") + column + " >= ? AND " + column + " < ? AND " + column + " LIKE ? ESCAPE '\\')";
}

void prefixParams(Params& params, const std::string& text)
{
    params.push_back(text);
    params.push_back(text + "\xF4\x8F\xBF\xBF");
    params.push_back(escapeLike(text) + "%");
}

} // namespace

void PrepareItemsConnection(Database& db)
{
    db.execute("PRAGMA cache_size = -65536");
    db.execute("PRAGMA mmap_size = 268435456");
}

std::vector<CatalogueEntry> SearchCatalogue(Database& db, std::string_view codeText, std::string_view descriptionText)
{
    const std::string code = trimmed(codeText);
    const std::string description = trimmed(descriptionText);
    // A code with several stock rows is listed once: the stock row is only required to exist.
    std::string sql =
        "SELECT e.Kvdikos, e.barcode, e.Perigrafh, e.Perigrafh_teyxoys, p.AA FROM Eidos e"
        " JOIN Promhueytes p ON p.AA = e.aa_promhueyth"
        " WHERE e.Hmeromhnia_Deltioy = ? AND e.einaiDiagrameno = 0 AND e.EinaiTyposOrZentara = 0"
        " AND EXISTS (SELECT 1 FROM Posothta_eidvn s WHERE s.Kvdikos_eidoys = e.Kvdikos)";
    Params params{kCatalogueDate};
    if (!code.empty()) {
        sql += " AND (" + prefixCondition("e.barcode") + " OR " + prefixCondition("e.Kvdikos") + ")";
        prefixParams(params, code);
        prefixParams(params, code);
    }
    if (!description.empty()) {
        sql += " AND " + prefixCondition("e.Perigrafh");
        prefixParams(params, description);
    }
    std::vector<CatalogueEntry> rows;
    std::vector<std::string> keys;
    rows.reserve(1024);
    keys.reserve(1024);
    Statement& st = db.cached(sql);
    st.bindAll(params);
    while (st.step()) {
        CatalogueEntry e;
        e.code = st.column(0).toText();
        e.supplier = st.column(4).toInt64();
        e.text.reserve(96);
        appendLeft(e.text, e.code, 15);
        e.text += ' ';
        appendLeft(e.text, st.column(1).toText(), 15);
        e.text += ' ';
        appendRight(e.text, st.column(2).toText(), 25);
        e.text += ' ';
        e.text += st.column(3).toText();
        keys.emplace_back();
        appendBaseKey(keys.back(), e.text);
        rows.push_back(std::move(e));
    }
    st.reset();
    std::vector<uint32_t> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : greek::compare(rows[a].text, rows[b].text) < 0;
    });
    std::vector<CatalogueEntry> out;
    out.reserve(rows.size());
    for (uint32_t i : order) {
        CatalogueEntry& e = rows[i];
        // Identical catalogue rows show once.
        if (!out.empty() && out.back().text == e.text && out.back().code == e.code && out.back().supplier == e.supplier)
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<PurchaseListEntry> PurchasesOfItem(Database& db, const std::string& code, bool notReturnedOnly)
{
    std::string sql = "SELECT Hmeromhnia_Deltioy, Perigrafh, posothta, timh_pvlhshs, AA, barcode FROM Eidos"
                      " WHERE Kvdikos = ? AND einaiDiagrameno = 0 AND Hmeromhnia_Deltioy > ?";
    if (notReturnedOnly) sql += " AND Exei_epistraffei = 0";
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
        e.text = (date ? regional::formatDate(date->date()) : std::string()) + " " + fitRight(st.column(1).toText(), 25) +
                 " " + std::string(size_t(std::max(0, 7 - charCount(plainPieces))), ' ') +
                 regional::format(double(pieces), "###,##0") + " " +
                 std::string(size_t(std::max(0, 10 - charCount(plainPrice))), ' ') +
                 regional::format(price, "###,###,##0.00");
        e.aa = st.column(4).toInt64();
        e.barcode = st.column(5).toText();
        out.push_back(std::move(e));
    }
    st.reset();
    return out;
}

std::optional<StockShown> StockOf(Database& db, const std::string& code)
{
    Statement& st = db.cached("SELECT synolo_posothtas, Na_exei_elaxisth_posothta, Elaxisth_posothta FROM Posothta_eidvn"
                              " WHERE Kvdikos_eidoys = ? ORDER BY Kvdikos_eidoys, rowid LIMIT 1");
    st.bindAll({code});
    std::optional<StockShown> r;
    if (st.step()) r = StockShown{st.column(0).toInt64(), st.column(1).toBool(), st.column(2).toInt64()};
    st.reset();
    return r;
}

bool FillFromCatalogueRow(Database& db, const std::string& code, PurchaseForm& f)
{
    Statement& st = db.cached(std::string("SELECT ") + kRowColumns +
                              " FROM Eidos WHERE Kvdikos = ? ORDER BY Kvdikos, rowid");
    st.bindAll({code});
    static const std::vector<std::string> names = splitColumns();
    RowReader row{st, names};
    bool found = false;
    while (st.step()) {
        if (row("Kvdikos").toText() != code) break;
        if (row("Hmeromhnia_Deltioy").toText() != kCatalogueDate) continue;
        found = true;
        f.box[2] = textOr(row("Kvdikos"));
        f.box[16] = textOr(row("barcode"));
        f.box[17] = textOr(row("BarcodeSthnArgos"));
        f.box[3] = textOr(row("Kvdikos_ekdoshs"));
        f.box[4] = textOr(row("Perigrafh"));
        fillVat(row, f);
        f.box[6] = money(row("timh_pvlhshs"), "###,###,###,##0.00");
        f.department = int(row("Kathgoria_tameiakhs").toInt64());
        f.box[14] = money(row("Ajia_ana_temaxio"), "###,###,##0.00");
        f.box[11] = textOr(row("teyxos"));
        f.box[12] = textOr(row("Perigrafh_teyxoys"));
        f.press = row("EinaiTyposOrZentara").toBool();
        const Value discount = row("AjiaEkptvshs");
        f.box[5] = discount.isNull() ? std::string("0") : money(discount, "###,###,###,##0.00");
        fillUnitValue(row, f);
        f.vatLabel = money(row("AjiaFPA"), "###,##0.000");
        f.box[20] = money(row("PosostoKerdoys"), "###,##0.00");
        f.box[19] = money(row("PosostoEkptvshs"), "###,##0.00");
        f.category = textOr(row("KATHGORIA_PROIONTOS"));
        break;
    }
    st.reset();
    return found;
}

std::optional<LoadedPurchase> FillFromPurchaseRow(Database& db, int64_t aa, PurchaseForm& f, bool& mayChange)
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
    f.box[2] = textOr(row("Kvdikos"));
    f.box[16] = textOr(row("barcode"));
    f.box[3] = textOr(row("Kvdikos_ekdoshs"));
    f.box[4] = textOr(row("Perigrafh"));
    fillVat(row, f);
    f.box[6] = money(row("timh_pvlhshs"), "###,###,###,##0.00");
    f.box[7] = money(row("posothta"), "###,##0");
    f.box[8] = textOr(row("Nr_Deltio_Apostolhs"));
    const auto date = regional::fromDbText(row("Hmeromhnia_Deltioy").toText());
    f.box[9] = date ? regional::formatDate(date->date()) : std::string();
    loaded.stamp = int32_t(row("AA_katasthmatos").toInt64());
    mayChange = SameDayRuleAllows(loaded.stamp);
    if (!row("Kathgoria_tameiakhs").isNull()) f.department = int(row("Kathgoria_tameiakhs").toInt64());
    if (!row("aa_promhueyth").isNull()) f.supplier = row("aa_promhueyth").toInt64();
    f.box[11] = textOr(row("teyxos"));
    f.box[12] = textOr(row("Perigrafh_teyxoys"));
    f.press = row("EinaiTyposOrZentara").toBool();
    f.box[15] = money(row("Yposynolo"), "###,##0.000");
    f.box[14] = money(row("Ajia_ana_temaxio"), "###,###,##0.00");
    const Value discount = row("AjiaEkptvshs");
    f.box[5] = discount.isNull() ? std::string("0") : PlainNumber(discount.toDouble());
    fillUnitValue(row, f);
    f.box[19] = money(row("PosostoEkptvshs"), "###,##0.00");
    f.category = textOr(row("KATHGORIA_PROIONTOS"));
    f.paidCash = row("Pedio25").toBool();
    f.box[17] = textOr(row("BarcodeSthnArgos"));
    f.vatLabel = money(row("AjiaFPA"), "###,##0.000");
    f.box[20] = money(row("PosostoKerdoys"), "###,##0.00");

    loaded.code = textOr(row("Kvdikos"));
    loaded.pieces = row("posothta").toInt64();
    loaded.value = row("Yposynolo").toDouble();
    loaded.vatAmount = row("AjiaFPA").toDouble();
    loaded.vatCode = int(row("fpa").toInt64());
    loaded.supplier = row("aa_promhueyth").toInt64();
    loaded.date = date ? date->date() : QDate();
    loaded.number = textOr(row("Nr_Deltio_Apostolhs"));
    st.reset();
    return loaded;
}

int64_t SupplierCount(Database& db) { return db.scalar("SELECT COUNT(*) FROM Promhueytes")->toInt64(); }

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
    return db.scalar("SELECT COUNT(*) FROM Kathgories_proiontvn")->toInt64();
}

std::vector<std::string> ProductCategoryNames(Database& db)
{
    std::vector<std::string> out;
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

} // namespace kiostra::items
