#include "database/SchemaUpgrade.h"

#include <QDebug>
#include <QString>

#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Regional.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace kiostra {

namespace {

using Action = std::function<void(Database&)>;

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::optional<Value> readVersion(Database& db)
{
    auto v = db.scalar("SELECT EkdoshBashs FROM taytothta ORDER BY rowid LIMIT 1");
    if (!v)
        throw DbError(dberr::NoCurrentRecord, "No current record: taytothta has no row");
    return v->isNull() ? std::nullopt : std::optional<Value>(*v);
}

void writeVersion(Database& db, int version)
{
    db.execute("UPDATE taytothta SET EkdoshBashs = ? WHERE rowid = (SELECT min(rowid) FROM taytothta)", {version});
}

// SQLite cannot retype or move a column in place: the table is built anew in its current
// layout, the rows copied (keeping their order), and the indexes made again. `sources` gives
// the SQL expression that fills a field from the old row; other fields are copied by name, or
// take their default when the old table has no such field. Old fields the layout does not
// know are kept, at the end, unless listed in `dropped`.
void rebuildTable(Database& db, const TableDef& target, const std::map<std::string, std::string>& sources,
                  const std::vector<std::string>& dropped = {})
{
    const auto oldFields = db.fieldNames(target.name);
    auto oldHas = [&oldFields](std::string_view name) {
        const std::string l = lower(name);
        return std::any_of(oldFields.begin(), oldFields.end(), [&l](const std::string& f) { return lower(f) == l; });
    };

    TableDef fresh = target;
    fresh.name = target.name + "_neo";
    fresh.indexes.clear();
    std::vector<std::string> consumed;
    for (const auto& d : dropped)
        consumed.push_back(lower(d));
    for (const auto& f : oldFields) {
        const bool inTarget = std::any_of(target.fields.begin(), target.fields.end(),
                                          [&f](const FieldDef& d) { return lower(d.name) == lower(f); });
        const bool movedAway = std::find(consumed.begin(), consumed.end(), lower(f)) != consumed.end();
        if (!inTarget && !movedAway)
            fresh.fields.push_back({f, FieldType::Memo, 0, false, ""});
    }

    std::string cols = "rowid", exprs = "rowid";
    for (const auto& f : fresh.fields) {
        auto it = sources.find(lower(f.name));
        std::string expr;
        if (it != sources.end())
            expr = it->second;
        else if (oldHas(f.name))
            expr = quoteIdentifier(f.name);
        else
            continue;
        cols += ", " + quoteIdentifier(f.name);
        exprs += ", " + expr;
    }

    if (db.tableExists(fresh.name))
        db.execute("DROP TABLE " + quoteIdentifier(fresh.name));
    createTable(db, fresh);
    db.execute("INSERT INTO " + quoteIdentifier(fresh.name) + " (" + cols + ") SELECT " + exprs + " FROM " +
               quoteIdentifier(target.name) + " ORDER BY rowid");
    db.execute("DROP TABLE " + quoteIdentifier(target.name));
    // Saved queries of the file that read the table would make the engine refuse the rename
    // while the old table is gone; in the old rename mode it does not look at them, and they
    // find the table under its name again.
    db.execute("PRAGMA legacy_alter_table = ON");
    try {
        db.execute("ALTER TABLE " + quoteIdentifier(fresh.name) + " RENAME TO " + quoteIdentifier(target.name));
    } catch (...) {
        db.execute("PRAGMA legacy_alter_table = OFF");
        throw;
    }
    db.execute("PRAGMA legacy_alter_table = OFF");
    for (const auto& index : target.indexes)
        createIndex(db, target.name, index);
}

bool indexExists(Database& db, std::string_view table, std::string_view index)
{
    auto n = db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE",
                       {engineIndexName(table, index)});
    return n && n->toInt64() > 0;
}

// `Ajies_timologioy` as version 3 first made it: no defaults, no indexes, `Spare1` last.
TableDef totalsTableAsFirstMade()
{
    auto f = [](const char* name, FieldType type) { return FieldDef{name, type, 0, false, ""}; };
    return {"Ajies_timologioy",
            {f("einaiDiagrameno", FieldType::Long), f("Deytero", FieldType::Long), f("Trito", FieldType::Long),
             f("AA", FieldType::Long), f("AA_katasthmatos", FieldType::Long), f("Hmeromhnia", FieldType::Date),
             f("Ariumos", FieldType::Long), f("Prohmueyths", FieldType::Long), f("Synolo", FieldType::Single),
             f("FPA", FieldType::Single), f("Spare1", FieldType::Single)},
            {}};
}

std::vector<Action> stepActions(int from)
{
    switch (from) {
    case 1:
        return {[](Database& db) {
            db.execute("update eidh_timologioy set ajiaSeEyro=((timh_xvris_fpa *(fpa/100.0))+timh_xvris_fpa)*posothta");
        }};
    case 2: return {[](Database& db) { createTable(db, totalsTableAsFirstMade()); }};
    case 3: return {[](Database& db) { addField(db, "Timologio", {"Xhrhsths", FieldType::Text, 25, true, "''"}); }};
    case 4:
        return {[](Database& db) {
                    addField(db, "Timologio", {"Ejoflhsh", FieldType::Byte, 0, false, "0"});
                },
                [](Database& db) { db.execute(" update timologio set ejoflhsh=0 "); }};
    case 5:
        return {[](Database& db) {
                    addField(db, "Eidh_parastatikoy", {"DF", FieldType::Integer, 0, false, "0"});
                },
                [](Database& db) { db.execute(" update Eidh_parastatikoy set df=0 "); }};
    case 6:
        // `timh` becomes Single and stays at position 7.
        return {[](Database& db) { rebuildTable(db, StoreTable("Entypa"), {{"timh", "CAST(\"timh\" AS REAL)"}}); }};
    case 7:
        return {[](Database& db) {
            const auto fields = db.fieldNames("ajies_timologioy");
            if (fields.size() <= 10)
                throw DbError(dberr::ItemNotFound, "Item not found in this collection: field 10 of ajies_timologioy");
            if (lower(fields[10]) == "spare1")
                rebuildTable(db, StoreTable("Ajies_timologioy"), {{"posothta", quoteIdentifier(fields[10])}},
                             {fields[10]});
        }};
    case 8:
        // Deleted departments all hold 200: the index must not be unique.
        return {[](Database& db) {
                    if (indexExists(db, "kathgories_eidvn", "KATHGORIA_mhxanhs"))
                        dropIndex(db, "kathgories_eidvn", "KATHGORIA_mhxanhs");
                },
                [](Database& db) {
                    createIndex(db, "kathgories_eidvn", {"KATHGORIA_mhxanhs", {"tmhma_mhxanhs"}, false});
                }};
    default: return {};
    }
}

bool skippable(const DbError& e)
{
    return e.number() == dberr::TableExists || e.number() == dberr::FieldExists;
}

void runStep(Database& db, int from, const UpgradeStepHook& hook)
{
    Transaction tx(db);
    const auto actions = stepActions(from);
    for (size_t i = 0; i < actions.size(); ++i) {
        if (hook)
            hook(from, int(i));
        try {
            actions[i](db);
        } catch (const DbError& e) {
            if (!skippable(e))
                throw;
        }
    }
    writeVersion(db, from + 1);
    tx.commit();
}

} // namespace

std::string UpgradeErrorText(int errorNumber, const std::string& description, int version)
{
    return "Συνέβει λάθος κατά τη μετατροπή της βάσης σε νεώτερη έκδοση. Αριθμός λάθους " +
        std::to_string(errorNumber) + " και περιγραφή\r" + description + "\r Τρέχουσα έκδοση " +
        std::to_string(version);
}

UpgradeResult UpgradeSchema(Database& db, Messages& messages, const UpgradeStepHook& hook)
{
    UpgradeResult result;
    auto fail = [&](int number, const std::string& description) {
        int version = 0;
        try {
            if (auto v = readVersion(db))
                version = v->toInt();
        } catch (const DbError&) {}
        result.outcome = UpgradeResult::Outcome::Failed;
        result.version = version;
        result.errorNumber = number;
        MessageRequest box;
        box.text = UpgradeErrorText(number, description, version);
        box.title = kProgramTitle;
        box.icon = MsgIcon::None;
        box.buttons = MsgButtons::Ok;
        messages.show(box);
        return result;
    };

    auto version = readVersion(db);
    result.startVersion = version ? version->toInt() : 0;
    while (version && version->toInt() != kStoreSchemaVersion) {
        const int from = version->toInt();
        if (from < 1 || from > kStoreSchemaVersion)
            return fail(dberr::General, "Άγνωστη έκδοση βάσης " + std::to_string(from));
        try {
            runStep(db, from, hook);
        } catch (const DbError& e) {
            return fail(e.number(), e.what());
        } catch (const regional::VbError& e) {
            return fail(e.number(), e.what());
        } catch (const std::exception& e) {
            return fail(dberr::General, e.what());
        }
        version = readVersion(db);
    }
    result.version = version ? version->toInt() : 0;
    // Indexes that the code added after a store was made; a failure here (another till holding
    // the file, say) costs speed only, and the next opening tries again.
    try {
        EnsureStoreIndexes(db);
    } catch (const std::exception& e) {
        qWarning().noquote() << "store indexes not ensured:" << QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace kiostra
