/*
 * Makes store databases in the layout of an older version and fills them with repeatable data.
 * CreateStoreAtVersion turns the current table definitions back to the version asked for and
 * writes the counter row, which GenerateStore needs for its closing update. Rows go through
 * Inserter, which drops the columns a version lacks only after their values are drawn, so one seed
 * and one set of sizes give the same data whatever the version.
 */
#include "tests/support/StoreGenerator.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>

namespace kiostra::test {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Works on its own copy of the current definition. The version tests are cumulative: at version 4
// a Timologio has Xhrhsths but not yet Ejoflhsh, at version 3 neither. A table not named here
// passes through as it is.
TableDef layoutAtVersion(TableDef t, int version)
{
    auto removeField = [&t](const char* name) {
        t.fields.erase(std::remove_if(t.fields.begin(), t.fields.end(),
                                      [name](const FieldDef& f) { return sameName(f.name, name); }),
                       t.fields.end());
    };
    if (sameName(t.name, "Timologio")) {
        if (version < 5)
            removeField("Ejoflhsh");
        if (version < 4)
            removeField("Xhrhsths");
    } else if (sameName(t.name, "Eidh_parastatikoy")) {
        if (version < 6)
            removeField("DF");
    } else if (sameName(t.name, "Entypa")) {
        if (version < 7)
            for (auto& f : t.fields)
                if (sameName(f.name, "timh"))
                    f.type = FieldType::Long; // a whole-number price before step 6 to 7
    } else if (sameName(t.name, "kathgories_eidvn")) {
        if (version < 9)
            for (auto& i : t.indexes)
                if (sameName(i.name, "KATHGORIA_mhxanhs"))
                    i.unique = true;
    } else if (sameName(t.name, "Ajies_timologioy") && version < 8) {
        // As step 2 to 3 made it: no defaults, no indexes, field 10 `Spare1`.
        for (auto& f : t.fields) {
            f.defaultSql.clear();
            f.nocase = false;
        }
        // Reached by position: the current definition must keep this field eleventh, or another
        // one gets renamed. GenerateStore fills it by the name Spare1, so its value is dropped
        // where the field bears another name.
        t.fields[10].name = "Spare1";
        t.indexes.clear();
    }
    return t;
}

// Inserts rows into the columns of a table that the file has; values not in it are dropped.
class Inserter {
public:
    // Keeps the positions of the wanted columns that the table has: for A, B, C in a table without
    // B, kept_ is {0, 2} and the statement has two marks.
    Inserter(Database& db, const std::string& table, const std::vector<std::string>& columns) : db_(db)
    {
        const auto present = db.fieldNames(table);
        std::string cols, marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (std::none_of(present.begin(), present.end(),
                             [&](const std::string& p) { return sameName(p, columns[i]); }))
                continue;
            kept_.push_back(i);
            cols += (cols.empty() ? "" : ", ") + quoteIdentifier(columns[i]);
            marks += marks.empty() ? "?" : ", ?";
        }
        sql_ = "INSERT INTO " + quoteIdentifier(table) + " (" + cols + ") VALUES (" + marks + ")";
        // With no table or no matching column, row() does nothing, so callers need not ask for the
        // version.
        enabled_ = db.tableExists(table) && !kept_.empty();
    }
    // `values` must follow the constructor's full column list, including columns the table lacks,
    // since kept_ indexes into it.
    void row(const Params& values)
    {
        if (!enabled_)
            return;
        Params bound;
        bound.reserve(kept_.size());
        for (size_t i : kept_)
            bound.push_back(values[i]);
        Statement& st = db_.cached(sql_);
        st.bindAll(bound);
        st.execute();
    }
    bool enabled() const { return enabled_; }

private:
    Database& db_;
    std::string sql_;
    std::vector<size_t> kept_;
    bool enabled_ = false;
};

// A fixed generator and plain arithmetic on its output: the same rows on every platform.
class Rng {
public:
    explicit Rng(uint32_t seed) : engine_(seed) {}
    // Uses the engine's raw output, which the standard fixes for a seed; the results of a std
    // distribution may differ between libraries. Both ends are included, and hi must not be below
    // lo: hi = lo - 1 makes the divisor 0.
    int between(int lo, int hi) { return lo + int(engine_() % uint32_t(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::mt19937 engine_;
};

// Pads with zeros to at least `width` digits: pad("E", 42, 7) gives E0000042. The result must fit
// in 63 bytes, or it is cut.
std::string pad(const char* prefix, long long n, int width)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, width, n);
    return buf;
}

// Day 0 is 1 January of `year`, and days run on into the following years: day 365 from 2021 is
// 2022-01-01.
std::string dayText(int year, int dayOfPeriod, int hour = 0, int minute = 0)
{
    const QDate d = QDate(year, 1, 1).addDays(dayOfPeriod);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:00", d.year(), d.month(), d.day(), hour, minute);
    return buf;
}

// VAT percentage by VAT code 1 to 8; entry 0 only fills the place, so that a code is its own
// index.
constexpr double kVatRate[9] = {0, 4, 8, 18, 36, 0, 4.5, 9, 19};

} // namespace

void CreateStoreAtVersion(Database& db, const std::vector<TableDef>& currentTables, const std::vector<ViewDef>& views,
                          int version)
{
    Transaction tx(db);
    std::vector<std::string> counters;
    for (const auto& current : currentTables) {
        if (sameName(current.name, "Ajies_timologioy") && version < 3)
            continue;
        // Counter names come from the definition, so a counter added there gets its zero in the
        // row below.
        if (sameName(current.name, "aa_auto"))
            for (const auto& f : current.fields)
                counters.push_back(f.name);
        createTable(db, layoutAtVersion(current, version));
    }
    for (const auto& v : views)
        createView(db, v.name, v.selectSql);
    std::string cols, zeros;
    for (const auto& c : counters) {
        cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c);
        zeros += zeros.empty() ? "0" : ", 0";
    }
    db.execute("INSERT INTO aa_auto (" + cols + ") VALUES (" + zeros + ")");
    db.execute("INSERT INTO taytothta (ariummos_katasthmatos, Onomasia_katasthmatos, kathgoria,"
               " ParastatikoTameiakhs, PelathsLianikhs, AriumosTeleytaiasEjagvghs, LeitoyrgiaSeEuro, EkdoshBashs)"
               " VALUES ('0001', 'ΔΟΚΙΜΑΣΤΙΚΟ', -1, -1, -1, 0, -1, ?)",
               {version});
    tx.commit();
}

StoreSizes DesignSizes()
{
    return StoreSizes{};
}

// Only the movements grow with the period; items, customers and suppliers keep their default
// counts.
StoreSizes ThreeYearSizes()
{
    StoreSizes s;
    s.years = 3;
    s.documents *= 3;
    s.lines *= 3;
    s.purchases *= 3;
    return s;
}

// The order of the random draws is part of the result: a draw added, removed or moved changes the
// rows after it.
GeneratedStore GenerateStore(Database& db, const StoreSizes& sizes, uint32_t seed)
{
    Rng rng(seed);
    GeneratedStore out;
    // Leap days are not added: one year from 2020 ends on 30 December.
    const int periodDays = 365 * std::max(1, sizes.years);
    constexpr int kDepartments = 10, kCategories = 20;
    int32_t deletionSerial = 0;

    Transaction tx(db);

    Inserter departments(db, "kathgories_eidvn",
                         {"AA", "kvdikos", "perigrafh", "fpa_kathgorias", "fpa_kathgorias_text", "tmhma_mhxanhs"});
    for (int i = 1; i <= kDepartments; ++i) {
        // Ten departments share eight VAT codes, so 9 and 10 wrap round to codes 1 and 2. The
        // items below use the same formula, which keeps an item's code equal to its department's.
        const int code = 1 + (i - 1) % 8;
        departments.row({i, std::to_string(i), "ΤΜΗΜΑ " + std::to_string(i), code,
                         QString::number(kVatRate[code]).replace('.', ',').toStdString(), i});
    }
    Inserter categories(db, "Kathgories_proiontvn", {"AA", "kvdikos", "Perigrafh"});
    for (int i = 1; i <= kCategories; ++i)
        categories.row({i, std::to_string(i), "ΚΑΤΗΓΟΡΙΑ " + std::to_string(i)});

    Inserter types(db, "Parastatika",
                   {"AA", "kvdikos", "perigrafh", "Eisagei_sthn_apouhkh", "Shra", "Ariumos", "DenMetexeiStoTameio"});
    types.row({1, "1", "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", false, "Α", 0, false});
    types.row({2, "2", "ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", true, "Β", 0, false});
    types.row({3, "3", "ΕΠΙΣΤΡΟΦΗ ΣΕ ΠΡΟΜΗΘΕΥΤΗ", false, "Γ", 0, true});

    Inserter customers(db, "Pelatologio", {"AA", "kvdikos", "Epvnymia", "Polh", "AFM", "DOY"});
    for (int i = 1; i <= sizes.customers; ++i)
        customers.row({i, std::to_string(i), i == 1 ? std::string("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ") : pad("ΠΕΛΑΤΗΣ ", i, 5), "ΑΘΗΝΑ",
                       pad("1", i, 8), "Α ΑΘΗΝΩΝ"});
    Inserter suppliers(db, "Promhueytes", {"AA", "kvdikos", "epvnymia", "Polh", "AFM", "DOY"});
    for (int i = 1; i <= sizes.suppliers; ++i)
        suppliers.row({i, "", pad("ΠΡΟΜΗΘΕΥΤΗΣ ", i, 4), "ΠΕΙΡΑΙΑΣ", pad("9", i, 8), "Α ΠΕΙΡΑΙΑ"});

    // Catalogue rows and their stock.
    struct Item {
        std::string code;
        std::string name;
        int vat;
        double price;
        int dept;
    };
    std::vector<Item> items;
    items.reserve(size_t(sizes.items));
    Inserter eidos(db, "Eidos",
                   {"AA", "AA_katasthmatos", "Kvdikos", "Perigrafh", "fpa", "timh_pvlhshs", "posothta",
                    "Nr_Deltio_Apostolhs", "Hmeromhnia_Deltioy", "Kathgoria_tameiakhs", "Exei_epistraffei",
                    "EinaiTyposOrZentara", "aa_promhueyth", "Yposynolo", "Ajia_ana_temaxio", "AjiaFPA", "Ajia_deltioy",
                    "KATHGORIA_PROIONTOS", "barcode"});
    Inserter stock(db, "Posothta_eidvn",
                   {"AA", "aa_eidoys", "AA_katasthmatos", "Kvdikos_eidoys", "synolo_posothtas",
                    "Na_exei_elaxisth_posothta", "Elaxisth_posothta"});
    for (int i = 1; i <= sizes.items; ++i) {
        const int dept = rng.between(1, kDepartments);
        // Prices are drawn in whole cents, 0.50 to 50.00, and include VAT: the sales below divide
        // it out.
        Item it{pad("E", i, 7), pad("ΕΙΔΟΣ ", i, 6), 1 + (dept - 1) % 8, rng.between(50, 5000) / 100.0, dept};
        const std::string category = "ΚΑΤΗΓΟΡΙΑ " + std::to_string(rng.between(1, kCategories));
        eidos.row({i, 0, it.code, it.name, it.vat, it.price, 0, "", "1800-01-01 00:00:00", dept, false, false, 0, 0.0,
                   0.0, 0.0, 0.0, category, pad("520", i, 10)});
        // The stock is drawn on its own; it is not the sum of the purchases and sales made below.
        const bool watched = rng.chance(10);
        stock.row({i, i, 0, it.code, rng.between(0, 200), watched, watched ? 5 : 0});
        items.push_back(std::move(it));
    }
    out.items = out.stockRows = sizes.items;

    // Purchases of other goods, ten lines to a supplier document, with the document's totals.
    Inserter totals(
        db, "Ajies_timologioy",
        {"AA", "AA_katasthmatos", "Hmeromhnia", "Ariumos", "Prohmueyths", "Synolo", "FPA", "Posothta", "Spare1"});
    // 25 purchases make documents 1000, 1001 and 1002 with 10, 10 and 5 lines. The check for items
    // also keeps between(0, size - 1) from a divisor of 0.
    for (int p = 0; p < sizes.purchases && !items.empty(); p += 10) {
        const std::string when = dayText(sizes.startYear, rng.between(0, periodDays - 1));
        const int supplier = rng.between(1, std::max(1, sizes.suppliers));
        const int number = 1000 + p / 10;
        double net = 0, vat = 0;
        int pieces = 0;
        for (int k = p; k < std::min(sizes.purchases, p + 10); ++k) {
            const Item& it = items[size_t(rng.between(0, int(items.size()) - 1))];
            const int qty = rng.between(1, 50);
            // Cost is 60 % of the retail price, with VAT added on top: 5 pieces priced 10.00 at 18
            // % give net 30.00 and VAT 5.40.
            const double cost = it.price * 0.6;
            const double lineVat = cost * qty * kVatRate[it.vat] / 100.0;
            // Purchases share the table with the catalogue rows, so their AA goes on after the
            // items: with 100 items the first is 101.
            eidos.row({sizes.items + k + 1, 0, it.code, it.name, it.vat, it.price, qty, std::to_string(number), when,
                       it.dept, false, false, supplier, cost * qty, cost, lineVat, cost, "", ""});
            net += cost * qty;
            vat += lineVat;
            pieces += qty;
            ++out.purchases;
        }
        totals.row({++deletionSerial, 0, when, number, supplier, net, vat, double(pieces), double(pieces)});
    }

    // Documents and their lines, spread evenly, in date order.
    Inserter headers(db, "Timologio",
                     {"AA",
                      "AA_katasthmatos",
                      "AA_eisoys_parastatikoy",
                      "Shra",
                      "Ariumos",
                      "Hmeromhnia",
                      "Vra",
                      "AA_pelath",
                      "Synolikh_ajia",
                      "Eisagei_sthn_apouhkh",
                      "Xhrhsths",
                      "Ejoflhsh",
                      "Fpa0_olikh_ajia",
                      "Fpa0_fpa",
                      "Fpa4_olikh_ajia",
                      "FPa4_Fpa",
                      "Fpa8_Olikh_ajia",
                      "Fpa8_Fpa",
                      "Fpa16_Olikh_ajia",
                      "Fpa16_Fpa",
                      "FPa36_Olikh_ajia",
                      "Fpa36_Fpa"});
    // A head keeps the net value and VAT of its lines at 0, 4, 8, 18 and 36 %, as a till stores
    // them (VAT codes 5, 1, 2, 3, 4); the other rates have no place in it.
    constexpr int kHeadPair[9] = {-1, 1, 2, 3, 4, 0, -1, -1, -1};
    Inserter lines(db, "Eidh_timologioy",
                   {"AA", "AA_katasthmatos", "AA_timologioy", "AA_eidoys", "Kvdjios", "Perigrafh", "MonadaMetrhshs",
                    "Posothta", "fpa", "timh_xvris_fpa", "AjiaProThsEkptvshs", "PosostoEkptvshs", "AjiaEkptvshs",
                    "Ajia_meta_thn_ekptvsh", "AjiaFPA", "Kathgoria_tameiakhs", "ajiaSeEyro"});
    int64_t line = 0;
    for (int d = 1; d <= sizes.documents && !items.empty(); ++d) {
        // With 1000 documents over 365 days the first falls on day 0 and the last on 999 * 365 /
        // 1000 = 364.
        const int day = int(int64_t(d - 1) * periodDays / sizes.documents);
        // About 95 % sales, 3 % customer returns and 2 % supplier returns: the second draw, made
        // only when the first fails, splits the rest 60 to 40.
        const int type = rng.chance(95) ? 1 : (rng.chance(60) ? 2 : 3);
        // A running share, so rounding loses no line: 10 lines over 4 documents end at 2, 5, 7 and
        // 10. With fewer lines than documents some heads have none.
        const int64_t lastLine = int64_t(d) * sizes.lines / sizes.documents;
        double total = 0;
        std::array<double, 10> pairs{}; // net and VAT of each stored rate
        for (; line < lastLine; ++line) {
            const int itemIndex = rng.between(0, int(items.size()) - 1);
            const Item& it = items[size_t(itemIndex)];
            const int qty = rng.between(1, 3);
            const double rate = kVatRate[it.vat];
            // Takes the VAT out of the retail price: 11.80 at 18 % is 10.00 net, so 2 pieces give
            // value 20.00, VAT 3.60 and 23.60 in the total.
            const double net = it.price / (1 + rate / 100.0);
            const double value = net * qty;
            const double lineVat = value * rate / 100.0;
            total += value + lineVat;
            // Lines at VAT codes 6 to 8 count in the total but in no pair, so the pairs can add up
            // to less than the total.
            if (const int pair = kHeadPair[it.vat]; pair >= 0) {
                pairs[size_t(2 * pair)] += value;
                pairs[size_t(2 * pair + 1)] += lineVat;
            }
            lines.row({line + 1, 0, d, itemIndex + 1, it.code, it.name, "Τεμ.", qty, rate, net, value, 0.0, 0.0, value,
                       lineVat, it.dept, value + lineVat});
        }
        // Built after the lines, since the totals are known only then. The document number goes
        // from 2 up to 32765, then starts again at 1.
        Params head{d,
                    0,
                    type,
                    type == 1 ? "Α" : (type == 2 ? "Β" : "Γ"),
                    d % 32765 + 1,
                    dayText(sizes.startYear, day),
                    pad("", 8 + d % 12, 2) + ":" + pad("", d % 60, 2),
                    1,
                    total,
                    type == 2,
                    "ΤΑΜΙΑΣ",
                    rng.chance(20) ? 2 : 0};
        // The pairs must keep the order of the last ten head columns: VAT code 3 has pair 3,
        // entries 6 and 7, which land in the Fpa16 columns.
        head.insert(head.end(), pairs.begin(), pairs.end());
        headers.row(head);
        ++out.documents;
    }
    out.lines = line;

    // eidos takes items plus purchases, the highest AA in that table, since both kinds of row
    // share one sequence: 100 items and 25 purchases give 125.
    db.execute("UPDATE aa_auto SET eidos = ?, posothta_eidvn = ?, timologio = ?, Eidh_timologioy = ?,"
               " parastatika = 3, pelatologio = ?, Promhueytes = ?, kathgories_eidvn = ?, Ekdotes = ?,"
               " AA_sbhmeno = ?",
               {out.items + out.purchases, out.stockRows, out.documents, out.lines, sizes.customers, sizes.suppliers,
                kDepartments, kCategories, deletionSerial});
    tx.commit();
    return out;
}

} // namespace kiostra::test
