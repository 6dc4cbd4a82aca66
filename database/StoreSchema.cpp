/*
 * Holds the layout of the store database as data and turns it into real files. buildTables and
 * buildViews produce the definitions, which StoreTables and StoreViews build at first use and then
 * share. CreateStoreSchema writes them all into an empty database together with the two starting
 * rows, and WriteStoreTemplate runs it on a temporary file that then replaces the template.
 * EnsureStoreIndexes compares the same definitions with an existing file and adds the plain
 * indexes it lacks. The two functions at the end take file names apart and open no database.
 */
#include "database/StoreSchema.h"

#include <algorithm>
#include <cctype>

#include <QString>

#include <regex>
#include <system_error>

namespace kiostra {

namespace {

// Numbers and Yes/No fields default to 0 as the original template's did: a new row is live
// (field 0 = 0) and unticked without being written.
FieldDef lng(std::string name)
{
    return {std::move(name), FieldType::Long, 0, false, "0"};
}
FieldDef integer(std::string name)
{
    return {std::move(name), FieldType::Integer, 0, false, "0"};
}
FieldDef byte(std::string name)
{
    return {std::move(name), FieldType::Byte, 0, false, "0"};
}
FieldDef single(std::string name)
{
    return {std::move(name), FieldType::Single, 0, false, "0"};
}
FieldDef boolean(std::string name)
{
    // Yes is any non-zero value, not just 1: the identity row written by CreateStoreSchema uses
    // -1. The views and the Typos_perigrafh index therefore test <> 0, and a new condition on such
    // a field has to do the same.
    return {std::move(name), FieldType::Boolean, 0, false, "0"};
}
FieldDef date(std::string name)
{
    return {std::move(name), FieldType::Date, 0, false, ""};
}
// Jet compared every text without case; so do we.
FieldDef text(std::string name, int size = 255)
{
    // Fields declared without a size, such as EktypvthsAkidos, get 255. The fourth member is the
    // without-case flag, which the number and date helpers leave false.
    return {std::move(name), FieldType::Text, size, true, ""};
}

// These five fields take positions 0 to 4, so the first field a table adds sits at position 5. The
// PedioN names count the same way: in Eidos, Pedio19 is the fifteenth field after the head, 5 + 14
// = 19. A field inserted in the middle would shift the later ones away from their numbers; new
// fields belong at the end.
std::vector<FieldDef> head(std::string flag = "einaiDiagrameno")
{
    return {lng(std::move(flag)), lng("Deytero"), lng("Trito"), lng("AA"), lng("AA_katasthmatos")};
}

// Puts the common head before a table's own fields. The flag parameter exists because two supplier
// tables name field 0 differently; everywhere else the default name applies.
std::vector<FieldDef> withHead(std::vector<FieldDef> rest, std::string flag = "einaiDiagrameno")
{
    auto fields = head(std::move(flag));
    fields.insert(fields.end(), rest.begin(), rest.end());
    return fields;
}

// A column may also be an SQL expression, as in two of the Eidos indexes. Think before passing
// unique = true for an existing table: EnsureStoreIndexes adds only non-unique indexes, so a new
// unique one reaches freshly created tables but not the files already in use.
IndexDef idx(std::string name, std::vector<std::string> columns, bool unique = false)
{
    return {std::move(name), std::move(columns), unique};
}

// The order of the push_back calls is the order in which CreateStoreSchema creates the tables, and
// the order of fields inside each entry is their position in the table.
std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;

    // One row of counters, without the common head. CounterColumns reads its names from this
    // entry, so a counter added here also gets its starting 0 in CreateStoreSchema without a
    // second list to edit.
    t.push_back({"aa_auto",
                 {lng("eidos"), lng("posothta_eidvn"), lng("timologio"), lng("Eidh_timologioy"), lng("parastatika"),
                  lng("pelatologio"), lng("Promhueytes"), lng("K_promhueytes"), lng("Ekdotes"), lng("kathgories_eidvn"),
                  lng("entypa"), lng("Parastatiko_paralabhs"), lng("Eidh_parastatikoy"), lng("AA_sbhmeno")},
                 {}});

    // Kvdikos_seira sorts by length first and text second, which equals comparing right-aligned
    // codes: "9" has key 1 and "10" has key 2, so "9" comes first, where plain text order would
    // put "10" first. Codes longer than 15 all count as 15. SQLite uses an index on an expression
    // only when the query writes that same expression, so a change to either expression here must
    // be made in the queries too.
    t.push_back({"Eidos",
                 withHead({text("Kvdikos", 15),
                           text("Kvdikos_ekdoshs", 15),
                           text("Perigrafh", 25),
                           integer("fpa"),
                           single("promhueia"),
                           single("timh_pvlhshs"),
                           lng("posothta"),
                           text("Nr_Deltio_Apostolhs", 6),
                           date("Hmeromhnia_Deltioy"),
                           lng("Kathgoria_tameiakhs"),
                           text("teyxos", 10),
                           text("Perigrafh_teyxoys", 15),
                           boolean("Exei_epistraffei"),
                           boolean("EinaiTyposOrZentara"),
                           lng("Pedio19"),
                           single("Yposynolo"),
                           single("Ajia_ana_temaxio"),
                           lng("Pedio22"),
                           lng("aa_promhueyth"),
                           lng("Pedio24"),
                           boolean("Pedio25"),
                           single("AjiaFPA"),
                           single("PosostoKerdoys"),
                           single("PosostoEkptvshs"),
                           single("Ajia_deltioy"),
                           single("AjiaEkptvshs"),
                           text("KATHGORIA_PROIONTOS", 25),
                           text("BarcodeSthnArgos", 15),
                           text("barcode", 15)}),
                 {idx("kvdikos", {"Kvdikos"}), idx("aa", {"AA"}, true), idx("barcode", {"barcode"}),
                  idx("perigrafh", {"Perigrafh"}), idx("Kvdikos_ekdoshs", {"Kvdikos_ekdoshs"}),
                  idx("TitlosMePerigrafh_teyxoys", {"Perigrafh", "Perigrafh_teyxoys"}),
                  idx("Kathgoria_tameiakhs", {"Kathgoria_tameiakhs"}), idx("aa_promhueyth", {"aa_promhueyth"}),
                  idx("Hmeromhnia_Deltioy", {"Hmeromhnia_Deltioy"}),
                  // The order of the code finder's rows (the code right-aligned in 15), so the
                  // finder walks it instead of sorting every match.
                  idx("Kvdikos_seira", {"min(length(Kvdikos), 15)", "Kvdikos"}),
                  // The receipt's item finder lists press items by description.
                  idx("Typos_perigrafh", {"(EinaiTyposOrZentara <> 0)", "Perigrafh"})}});

    // Spelled out instead of using withHead because the order differs: aa_eidoys is at position 4
    // and AA_katasthmatos at 5, where the common head has AA_katasthmatos at 4. The views join
    // aa_eidoys to Eidos.AA. The index on AA is not unique here, unlike in most other tables.
    t.push_back({"Posothta_eidvn",
                 {lng("einaiDiagrameno"), lng("Deytero"), lng("Trito"), lng("AA"), lng("aa_eidoys"),
                  lng("AA_katasthmatos"), text("Kvdikos_eidoys", 15), lng("synolo_posothtas"),
                  boolean("Na_exei_elaxisth_posothta"), lng("Elaxisth_posothta")},
                 {idx("kvdikos_eidoys", {"Kvdikos_eidoys"}), idx("aa", {"AA"}), idx("aa_eidoys", {"aa_eidoys"})}});

    // Xhrhsths is written out in full because text() cannot carry a default: its last member is
    // the SQL literal of two quotes, so a row inserted without this field gets empty text. In
    // Parastatiko_epvnymia the document type stands first because it is fixed by equality; the
    // rows of one type then already lie in order of Epvnymia, Hmeromhnia and AA.
    t.push_back({"Timologio",
                 withHead({lng("AA_eisoys_parastatikoy"),
                           text("Shra", 6),
                           integer("Ariumos"),
                           date("Hmeromhnia"),
                           text("Vra", 5),
                           lng("AA_pelath"),
                           single("Fpa0_olikh_ajia"),
                           single("Fpa0_fpa"),
                           single("Fpa4_olikh_ajia"),
                           single("FPa4_Fpa"),
                           single("Fpa8_Olikh_ajia"),
                           single("Fpa8_Fpa"),
                           single("Fpa16_Olikh_ajia"),
                           single("Fpa16_Fpa"),
                           single("FPa36_Olikh_ajia"),
                           single("Fpa36_Fpa"),
                           single("Synolikh_ajia"),
                           text("Epvnymia", 20),
                           boolean("Eisagei_sthn_apouhkh"),
                           text("ToposApostolhs", 15),
                           text("ToposProorismoy", 15),
                           text("SkoposDiakhnhshs", 15),
                           single("SynolikhAjiaSeDrx"),
                           single("Isothmia"),
                           {"Xhrhsths", FieldType::Text, 25, true, "''"},
                           byte("Ejoflhsh")}),
                 {idx("aa", {"AA"}, true), idx("hmeromhnia", {"Hmeromhnia"}),
                  idx("AA_eisoys_parastatikoy", {"AA_eisoys_parastatikoy"}), idx("aa_pelath", {"AA_pelath"}),
                  // Documents of a type by customer and date, the order the lines report lists
                  // them in: it reads them through this index instead of sorting the period.
                  idx("Parastatiko_epvnymia", {"AA_eisoys_parastatikoy", "Epvnymia", "Hmeromhnia", "AA"})}});

    t.push_back({"Eidh_timologioy",
                 withHead({lng("AA_timologioy"), lng("AA_eidoys"), text("Kvdjios", 15), text("Perigrafh", 25),
                           text("Perigrafh_teyxoys", 15), text("MonadaMetrhshs"), lng("Posothta"), single("fpa"),
                           single("timh_xvris_fpa"), single("AjiaProThsEkptvshs"), single("PosostoEkptvshs"),
                           single("AjiaEkptvshs"), single("Ajia_meta_thn_ekptvsh"), single("AjiaFPA"),
                           lng("Kathgoria_tameiakhs"), single("ajiaSeEyro")}),
                 {idx("aa", {"AA"}, true), idx("AA_timologioy", {"AA_timologioy"}), idx("Kvdjios", {"Kvdjios"})}});

    // The unique index is on perigrafh alone and does not include the flag in field 0, so a row
    // marked as deleted still occupies its description, and a live row cannot take the same one.
    t.push_back({"Parastatika",
                 withHead({text("kvdikos", 5), text("perigrafh", 40), boolean("Eisagei_sthn_apouhkh"), text("Shra", 5),
                           lng("Ariumos"), lng("Pedio10"), boolean("DenMetexeiStoTameio")}),
                 {idx("aa", {"AA"}, true), idx("Perigrafh", {"perigrafh"}, true), idx("kvdikos", {"kvdikos"})}});

    t.push_back({"Ekdotes",
                 withHead({text("kvdikos", 6), text("Perigrafh", 25), lng("SyndeshStoysPromhueytes")}),
                 {idx("aa", {"AA"}, true), idx("kvdikos", {"kvdikos"}, true), idx("Perigrafh", {"Perigrafh"}, true)}});

    t.push_back({"Entypa",
                 withHead({text("PerigrafhEidoys", 25), text("KvdikosSthnArgos", 4), single("timh"),
                           boolean("Na_exei_elaxisth_posothta"), lng("Elaxisth_posothta"), single("promhueia"),
                           text("barcode", 9), text("BarcodeSthnArgos", 9)}),
                 {idx("aa", {"AA"}, true), idx("kvdikosSthnArgos", {"KvdikosSthnArgos"}, true),
                  idx("PerigrafhEidoys", {"PerigrafhEidoys"}, true)}});

    // The five-column index helps a search that fixes the date, or the date and then the following
    // columns in turn. A search by aa_ekdoth without a date cannot seek in it, which is why that
    // column has an index of its own.
    t.push_back({"Parastatiko_paralabhs",
                 withHead({text("Ekdoths", 25), lng("aa_ekdoth"), date("Hmeromhnia"), lng("Ariumos"),
                           integer("eidos_parastatikoy"), lng("AA_kinhshs")}),
                 {idx("aa", {"AA"}, true), idx("aa_ekdoth", {"aa_ekdoth"}),
                  idx("hmeromhnia", {"Hmeromhnia", "aa_ekdoth", "Ariumos", "eidos_parastatikoy", "einaiDiagrameno"})}});

    t.push_back(
        {"Eidh_parastatikoy",
         withHead({lng("AA_parastatikoy"), lng("AA_eidoys"), lng("Pososthta_parastatikoy"), lng("Fuora"),
                   date("HmeromhniaEpistrofhs"), lng("PosothtaEpistrofhs"), integer("DF")}),
         {idx("aa", {"AA"}, true), idx("AA_parastatikoy", {"AA_parastatikoy"}), idx("AA_eidoys", {"AA_eidoys"})}});

    // taytothta has no common head; EkdoshBashs is read by name only and sits after field 39.
    {
        std::vector<FieldDef> f;
        // The number only forms the name; nothing compares it with the real position. Each call
        // must be made when f already holds exactly that many fields: unused(16) follows Promhueia
        // at position 15. Adding or dropping a field above makes all later numbers wrong.
        auto unused = [&f](int pos) { f.push_back(lng("Pedio" + std::to_string(pos))); };
        for (int i = 0; i <= 3; ++i)
            unused(i);
        f.push_back(text("ariummos_katasthmatos", 4));
        f.push_back(text("Onomasia_katasthmatos", 25));
        f.push_back(text("EktypvthsAkidos"));
        f.push_back(text("EktypvthsINKORlaser"));
        f.push_back(lng("DeltioEpistrofhs"));
        f.push_back(text("ToposApostolhs", 20));
        f.push_back(text("ToposProorismoy", 20));
        f.push_back(text("SkoposDiakhnhshs", 20));
        f.push_back(lng("ArxikhProouhsh"));
        f.push_back(lng("TelikhProouhsh"));
        f.push_back(lng("MhkosXartioy"));
        f.push_back(single("Promhueia"));
        unused(16);
        unused(17);
        f.push_back(integer("kathgoria"));
        f.push_back(integer("ParastatikoTameiakhs"));
        unused(20);
        f.push_back(integer("PelathsLianikhs"));
        unused(22);
        f.push_back(boolean("NaGinetePolhsh"));
        f.push_back(boolean("UyraTameiakhs"));
        f.push_back(lng("AriumosTeleytaiasEjagvghs"));
        f.push_back(text("TeleytaioArxeioEmail"));
        unused(27);
        f.push_back(boolean("LeitoyrgiaSeEuro"));
        for (int i = 29; i <= 37; ++i)
            unused(i);
        f.push_back(byte("TyPosTameiakhsMhxanhs"));
        f.push_back(byte("IDnodeNumber"));
        // Position 40, the last one. It holds the schema version of the file, which
        // CreateStoreSchema fills from kStoreSchemaVersion.
        f.push_back(integer("EkdoshBashs"));
        // The helper above refers to f, so it must not be called after this move.
        t.push_back({"taytothta", std::move(f), {}});
    }

    t.push_back(
        {"IsothmiaEyro", withHead({date("hmeromhnia"), single("Isothmia")}), {idx("hmeromhnia", {"hmeromhnia"})}});

    // Both Epvnymia and AFM are unique. SQLite lets many rows hold NULL in a unique column but
    // treats empty text as a value, so a second customer with an empty-text AFM is refused.
    t.push_back({"Pelatologio",
                 withHead({text("kvdikos", 15), text("Epvnymia", 40), text("Epaggelma", 40), text("dieyuhnsh", 40),
                           text("Polh", 20), text("TK", 6), text("AFM", 9), text("DOY", 20)}),
                 {idx("aa", {"AA"}, true), idx("Epvnymia", {"Epvnymia"}, true), idx("AFM", {"AFM"}, true)}});

    // Field 0 has another name here, so a query copied from another table must change its deletion
    // test. pistvsh comes before xrevsh in this table (15, 16) but after it in kinhshs_promhueytvn
    // (8, 7); code that reads by position cannot share its numbers between the two.
    t.push_back({"Promhueytes",
                 withHead({text("kvdikos"), text("epvnymia", 25), text("Epaggelma", 25), text("dieyuhnsh", 25),
                           text("Polh", 25), text("TK", 6), text("Thlefvno", 20), text("Fax", 20), text("AFM", 9),
                           text("DOY", 20), single("pistvsh"), single("xrevsh"), date("TeleytaiaHmearaSymfvnias"),
                           boolean("EinaiEkdoths")},
                          "einaiSbhmeno"),
                 {idx("AA", {"AA"}, true), idx("epvnymia", {"epvnymia"}, true), idx("AFM", {"AFM"}, true)}});

    t.push_back({"kinhshs_promhueytvn",
                 withHead({lng("aa_promhueyth"), date("hmeromhnia"), single("xrevsh"), single("pistvsh"),
                           text("Sxolia"), single("Pedio10"), boolean("Pedio11"), boolean("Pedio12"),
                           boolean("Pedio13"), lng("Pedio14"), lng("Pedio15")},
                          "einaisbhmeno"),
                 {idx("aa", {"AA"}, true), idx("aa_promhueyth", {"aa_promhueyth"})}});

    // Eggrafo is not unique, so two rows may carry the same date, number and Prohmueyths; code
    // that looks a document up by these three must expect more than one.
    t.push_back({"Ajies_timologioy",
                 withHead({date("Hmeromhnia"), lng("Ariumos"), lng("Prohmueyths"), single("Synolo"), single("FPA"),
                           single("Posothta")}),
                 {idx("aa", {"AA"}), idx("Eggrafo", {"Hmeromhnia", "Ariumos", "Prohmueyths"})}});

    t.push_back({"Kathgories_proiontvn",
                 withHead({text("kvdikos", 6), text("Perigrafh", 25)}),
                 {idx("aa", {"AA"}, true), idx("Perigrafh", {"Perigrafh"}, true)}});

    // Only perigrafh and AA are unique; two categories may share a kvdikos or a tmhma_mhxanhs, so
    // neither identifies a single row.
    t.push_back({"kathgories_eidvn",
                 withHead({text("kvdikos", 5), text("perigrafh", 16), integer("fpa_kathgorias"),
                           text("fpa_kathgorias_text"), byte("tmhma_mhxanhs")}),
                 {idx("aa", {"AA"}, true), idx("kvdikos", {"kvdikos"}), idx("perigrafh", {"perigrafh"}, true),
                  idx("KATHGORIA_mhxanhs", {"tmhma_mhxanhs"})}});

    return t;
}

std::vector<ViewDef> buildViews()
{
    // A watched item is short when its minimum is at least its stock; any non-zero is True.
    const std::string shortStock =
        " FROM Posothta_eidvn INNER JOIN Eidos ON Posothta_eidvn.aa_eidoys = Eidos.AA"
        " WHERE Posothta_eidvn.einaiDiagrameno = 0 AND Posothta_eidvn.Na_exei_elaxisth_posothta <> 0"
        " AND Posothta_eidvn.Elaxisth_posothta >= Posothta_eidvn.synolo_posothtas";
    // With a minimum of 5, a stock of 5 is listed and a stock of 6 is not; a watched item with
    // minimum 0 appears once its stock is 0. The inner join drops stock rows whose item is
    // missing. dd2 returns every live row of a code held by two or more live rows, so a pair with
    // one row marked deleted yields nothing, and neither do rows whose code is NULL, because IN
    // never matches NULL.
    return {
        {"AlarmEidvnMonoPerigrafh", "SELECT Eidos.Perigrafh AS Perigrafh" + shortStock + " ORDER BY Eidos.Perigrafh"},
        {"alarmeidvn",
         "SELECT Eidos.Perigrafh AS Perigrafh, Eidos.Perigrafh_teyxoys AS Perigrafh_teyxoys,"
         " Eidos.Kvdikos_ekdoshs AS Kvdikos_ekdoshs, Posothta_eidvn.synolo_posothtas AS synolo_posothtas,"
         " Posothta_eidvn.Elaxisth_posothta AS Elaxisth_posothta,"
         " Posothta_eidvn.Na_exei_elaxisth_posothta AS Na_exei_elaxisth_posothta, Posothta_eidvn.AA AS AA" +
             shortStock + " ORDER BY Eidos.Perigrafh"},
        {"dd2",
         "SELECT AA, Kvdikos_eidoys, synolo_posothtas FROM Posothta_eidvn"
         " WHERE einaiDiagrameno = 0 AND Kvdikos_eidoys IN (SELECT Kvdikos_eidoys FROM Posothta_eidvn"
         " WHERE einaiDiagrameno = 0 GROUP BY Kvdikos_eidoys HAVING count(*) > 1)"},
    };
}

} // namespace

const std::vector<TableDef>& StoreTables()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid; EnsureStoreIndexes relies on that.
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const TableDef& StoreTable(std::string_view name)
{
    // Names in this layout mix capitals and small letters (Eidos, taytothta, kathgories_eidvn), so
    // the comparison ignores case. The search is linear over a short list.
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (const auto& t : StoreTables())
        if (QString::fromStdString(t.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    throw DbError(dberr::ItemNotFound, "Unknown store table " + std::string(name));
}

const std::vector<ViewDef>& StoreViews()
{
    static const std::vector<ViewDef> views = buildViews();
    return views;
}

const std::vector<std::string>& CounterColumns()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& f : StoreTable("aa_auto").fields)
            n.push_back(f.name);
        return n;
    }();
    return names;
}

void CreateStoreTable(Database& db, const TableDef& table)
{
    // The table is made from a copy stripped of its indexes, so createTable is given none and each
    // index is made once, by the loop. No transaction is opened here: CreateStoreSchema calls this
    // inside its own, and a caller that needs table and indexes to appear together must do
    // likewise.
    TableDef bare = table;
    bare.indexes.clear();
    createTable(db, bare);
    for (const auto& index : table.indexes)
        createIndex(db, table.name, index);
}

int EnsureStoreIndexes(Database& db)
{
    std::vector<std::string> present;
    {
        // Tables are read along with indexes so that one list answers both questions below:
        // whether the table exists at all, and whether it already has the index. Names are lowered
        // here and again in has, since a file may spell them differently from the layout.
        Statement st = db.prepare("SELECT lower(name) FROM sqlite_schema WHERE type IN ('index', 'table')");
        while (st.step())
            present.push_back(st.column(0).toText());
    }
    auto has = [&](std::string name) {
        // The parameter is a copy, so it can be lowered in place. The cast matters because tolower
        // is undefined for negative char values.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return std::find(present.begin(), present.end(), name) != present.end();
    };
    // The pointers refer to the static list behind StoreTables, so they outlive this function.
    std::vector<std::pair<const TableDef*, const IndexDef*>> missing;
    // A table the file lacks is passed over, not created. Unique indexes are left out because
    // SQLite refuses one over rows that already repeat a value, and that error would stop the
    // whole batch. Presence is judged by name only: changing the columns of an existing index here
    // does not reach old files unless the index also gets a new name.
    for (const TableDef& t : StoreTables())
        if (has(t.name))
            for (const IndexDef& index : t.indexes)
                if (!index.unique && !has(engineIndexName(t.name, index.name)))
                    missing.emplace_back(&t, &index);
    if (missing.empty())
        return 0; // the usual case: no write lock taken
    // All missing indexes are made in one transaction, so an error in any of them leaves before
    // the commit and the next call finds the same list again.
    Transaction tx(db);
    for (const auto& [table, index] : missing)
        createIndex(db, table->name, *index);
    tx.commit();
    return int(missing.size());
}

void CreateStoreSchema(Database& db)
{
    Transaction tx(db);
    for (const auto& t : StoreTables())
        CreateStoreTable(db, t);
    for (const auto& v : StoreViews())
        createView(db, v.name, v.selectSql);

    // The counter row: every counter at 0, so the first id handed out is 1.
    std::string cols, zeros;
    for (const auto& c : CounterColumns()) {
        // The separator is added only when something is already there, so names and zeros stay
        // equal in number: three counters give "0, 0, 0".
        cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c);
        zeros += zeros.empty() ? "0" : ", 0";
    }
    db.execute("INSERT INTO aa_auto (" + cols + ") VALUES (" + zeros + ")");

    // The identity row of a store not yet named: no department, document type or customer
    // chosen (-1), euro mode, register on COM1, no register model.
    db.execute("INSERT INTO taytothta (ariummos_katasthmatos, Onomasia_katasthmatos, EktypvthsAkidos,"
               " EktypvthsINKORlaser, ToposApostolhs, ToposProorismoy, SkoposDiakhnhshs, kathgoria,"
               " ParastatikoTameiakhs, PelathsLianikhs, UyraTameiakhs, AriumosTeleytaiasEjagvghs,"
               " TeleytaioArxeioEmail, LeitoyrgiaSeEuro, EkdoshBashs)"
               " VALUES ('0000', '', '', '', '', '', '', -1, -1, -1, -1, 0, '', -1, ?)",
               {kStoreSchemaVersion});
    // Until this point nothing is final; an exception above leaves without committing. The version
    // in the identity row is bound from kStoreSchemaVersion, so UpgradeSchema finds a new store
    // already current. Fields the INSERT does not name, such as DeltioEpistrofhs, take their
    // declared defaults.
    tx.commit();
}

void WriteStoreTemplate(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    // For vastora.mdb this is vastora.mdb.new in the same folder. Staying in that folder keeps the
    // rename at the end within one file system.
    const fs::path temp = file.parent_path() / (file.filename().string() + ".new");
    std::error_code ec;
    // Clears what an interrupted run may have left: the temporary file itself (the empty suffix)
    // and the engine's two side files, whose old log must not meet a new database. Errors are
    // ignored because usually there is nothing to remove.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(temp.string() + suffix, ec);
    {
        auto db = Database::open(temp, Database::OpenMode::Create);
        CreateStoreSchema(*db);
    } // closing the last connection folds the write-ahead log into the file
    // Side files of the earlier template must go before the new file takes its name; otherwise
    // SQLite would find a log beside it that belongs to another database.
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(file.string() + suffix, ec);
    // This overload throws when the move fails. The finished .new file then stays behind and the
    // next run removes it.
    fs::rename(temp, file);
}

std::optional<std::string> storeCodeOfFile(const std::filesystem::path& file)
{
    // Only the spelling the program gives: on a disk that tells capitals from small letters,
    // 0001.MDB beside 0001.mdb would be a second file of one code.
    const std::string name = file.filename().string();
    // The length is tested first, so compare at offset 4 cannot run past the end of a short name.
    // "0002.mdb" passes with 4 + 4 characters, "12a4.mdb" fails on its digits, and vastora.mdb
    // fails on length, so the template is not taken for a store.
    if (name.size() != 8 || name.compare(4, 4, ".mdb") != 0 ||
        !std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return name.substr(0, 4);
}

std::optional<StoreCopyName> storeCopyName(const std::string& fileName)
{
    // Group 1 is the copy's name, group 2 its maker, group 3 the engine's suffix.
    // ".0002.mdb-00000000000000ab-1234-x7k2p9-wal" gives ".0002.mdb-00000000000000ab-1234-x7k2p9",
    // "00000000000000ab-1234" and "-wal". Without the sixteen hex digits the maker is just "1234".
    // Static, so the pattern is compiled once.
    static const std::regex shape(R"((\.\d{4}\.mdb-((?:[0-9a-f]{16}-)?\d+)-[a-z0-9]{6})(-journal|-wal|-shm)?)");
    std::smatch m;
    // The whole name must fit the shape, so extra text before or after it makes the name a user's
    // own.
    if (!std::regex_match(fileName, m, shape))
        return std::nullopt;
    // For the copy itself the third group takes no part in the match, and str() then gives an
    // empty companion.
    return StoreCopyName{m[1].str(), m[2].str(), m[3].str()};
}

} // namespace kiostra
