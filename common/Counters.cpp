/*
 * Draws serial numbers from the counter columns of aa_auto, packs times into minute stamps and
 * unpacks them, and uses both to mark rows as deleted. OpenCounters has to run before the
 * NextCounterValue that takes no database, because it sets CounterDatabase. It also sets the
 * shared CurrentMinuteStamp, which RenewMinuteStamp later replaces and SoftDeleteRow writes into
 * the row. SoftDeleteRow draws its serials in the same transaction as its UPDATE, so the numbers
 * and the mark are committed together.
 */
#include "common/Counters.h"

#include "common/SharedState.h"
#include "platform/Database.h"
#include "platform/ProcessHook.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace kiostra {

namespace {

// Hands out a reference, so setMinuteClock can assign through it. An empty function stands for the
// system time.
std::function<QDateTime()>& clockFunction()
{
    static ProcessHook<std::function<QDateTime()>> clock;
    return *clock;
}

// Names reach SQL text only as quoted identifiers made of letters, digits and '_'.
bool plainIdentifier(std::string_view name)
{
    // isalnum is undefined for negative values, so the bytes are taken as unsigned char.
    return !name.empty() &&
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many bytes from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void saveStampForOutsidePrograms(int32_t stamp)
{
    settings::save("Zentara", "Stoixeia", "Kelvadi", std::to_string(stamp));
}

// The two statement texts of each counter, built once: a draw is cheap enough for the
// building of its text to show.
struct CounterSql {
    std::string update, select;
};

// With is_transparent here and std::equal_to<>, find() takes the string_view directly, and a
// repeated draw builds no std::string for the lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const CounterSql& counterSql(std::string_view name)
{
    static std::unordered_map<std::string, CounterSql, NameHash, std::equal_to<>> texts;
    auto it = texts.find(name);
    if (it == texts.end()) {
        const std::string column = quoteIdentifier(name);
        it = texts
                 .emplace(std::string(name),
                          CounterSql{"UPDATE aa_auto SET " + column + " = " + column + " + 1",
                                     "SELECT " + column + " FROM aa_auto"})
                 .first;
    }
    // References to the elements of an unordered_map survive later insertions, so the caller may
    // keep this one.
    return it->second;
}

DbError unknownCounter(std::string_view name)
{
    return DbError(dberr::ItemNotFound, "Item not found in this collection: counter " + std::string(name));
}

} // namespace

// Adds one to the column and returns the new value: a counter at 41 gives 42 and stays at 42.
// Within a caller's transaction the draw shares its fate, so a rollback gives the number back.
int32_t NextCounterValue(Database& db, std::string_view name)
{
    if (!plainIdentifier(name))
        throw unknownCounter(name);
    const CounterSql& sql = counterSql(name);
    // An UPDATE and a SELECT under the write lock rather than UPDATE ... RETURNING: RETURNING
    // builds and frees a scratch table on every run, which costs more than the draw itself.
    // Outside a transaction the two run in one of their own, so no other user of the file
    // can draw in between.
    Statement* update = nullptr;
    Statement* select = nullptr;
    // Both statements are compiled before a transaction is opened, so an unknown counter fails
    // with nothing to undo.
    try {
        update = &db.cached(sql.update);
        select = &db.cached(sql.select);
    } catch (const DbError&) {
        // The only way these fixed texts fail to compile is a column that is not there.
        if (db.tableExists("aa_auto") && !db.fieldExists("aa_auto", name))
            throw unknownCounter(name);
        throw;
    }
    // Stays empty when the caller already holds a transaction; the commit is then left to the
    // caller.
    std::optional<Transaction> tx;
    if (!db.inTransaction())
        tx.emplace(db);
    update->execute();
    // An UPDATE of an empty table succeeds and changes nothing, so the missing row has to be
    // noticed here. Past this point the SELECT is sure to find one.
    if (db.changes() == 0)
        throw DbError(dberr::NoCurrentRecord, "No current record: aa_auto has no row");
    select->step();
    const int64_t value = select->column(0).toInt64();
    // The value is taken out first, as a reset ends the row. Resetting before the commit leaves no
    // read open on the cached statement.
    select->reset();
    if (tx)
        tx->commit();
    return int32_t(value);
}

int32_t NextCounterValue(std::string_view name)
{
    if (!CounterDatabase)
        throw DbError(dberr::General, "Object variable not set: the counters are not open");
    return NextCounterValue(*CounterDatabase, name);
}

void OpenCounters(bool open, const std::string& storePath)
{
    if (!open) {
        // The recordset goes before the database it was opened from.
        CounterTable.reset();
        CounterDatabase.reset();
        return;
    }
    // A failed open leaves the counters of the earlier store as they were.
    auto db = Database::open(storePath);
    auto table = db->openTable("aa_auto");
    if (table->eof())
        throw DbError(dberr::NoCurrentRecord, "No current record: aa_auto has no row");
    // The new database and table are both open and checked by now. The old table is dropped before
    // its database is replaced, in the same order as when closing.
    CounterTable.reset();
    CounterDatabase = std::move(db);
    CounterTable = std::move(table);

    CurrentMinuteStamp = ComputeMinuteStamp();
    saveStampForOutsidePrograms(CurrentMinuteStamp);
}

void setMinuteClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

QDateTime MinuteClockNow()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

// Counts minutes with months of 30 days and years of 12 months: 17 May 2024 13:45 is 24*518400 +
// 5*43200 + 17*1440 + 13*60 + 45 = 12682905. Months and days count from 1, so December adds a full
// 518400 and carries into the next year's range; decodeStamp takes that back.
int32_t ComputeMinuteStamp(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return (d.year() % 100) * 518400 + d.month() * 43200 + d.day() * 1440 + t.hour() * 60 + t.minute();
}

int32_t ComputeMinuteStamp()
{
    return ComputeMinuteStamp(MinuteClockNow());
}

int32_t RenewMinuteStamp(std::optional<int64_t> lastExport)
{
    int32_t stamp = ComputeMinuteStamp();
    // Keeps the stamp from falling behind the last export when the clock does: a clock stamp of
    // 1000 against an export of 1005 becomes 1007. An equal stamp is left as it is.
    if (lastExport && stamp < *lastExport)
        stamp = int32_t(*lastExport + 2);
    CurrentMinuteStamp = stamp;
    saveStampForOutsidePrograms(stamp);
    return stamp;
}

int32_t RenewMinuteStamp(Database& db)
{
    // Stays empty when the table has no row or the field is NULL, and the clock alone then
    // decides.
    std::optional<int64_t> lastExport;
    if (auto v = db.scalar("SELECT AriumosTeleytaiasEjagvghs FROM taytothta ORDER BY rowid LIMIT 1"); v && !v->isNull())
        lastExport = v->toInt64();
    return RenewMinuteStamp(lastExport);
}

namespace {

struct DecodedStamp {
    QDate date;
    int hour = 0;
    int minute = 0;
};

// Undoes ComputeMinuteStamp by dividing out year, month, day, hour and minute in turn, then
// repairs the two carries. Gives nullopt for a number that stands for no date.
std::optional<DecodedStamp> decodeStamp(int32_t stamp)
{
    if (stamp < 0)
        return std::nullopt;
    int year = stamp / 518400;
    int rest = stamp - year * 518400;
    int month = rest / 43200;
    rest -= month * 43200;
    int day = rest / 1440;
    rest -= day * 1440;
    const int hour = rest / 60;
    const int minute = rest - hour * 60;
    // 30 days fill a whole month of 43200 minutes, so 30 April divides out as month 5, day 0 and
    // is turned back here.
    if (day == 0) { // the 30th of a month
        day = 30;
        month -= 1;
    }
    // 15 December 2024 arrives as year 25, month 0 and becomes month 12 of year 24. 30 November
    // 2024 arrives as year 25, month 0, day 0; the step above makes it month -1, and this one
    // month 11 of year 24.
    if (month <= 0) { // December, or the 30th of November borrowed above
        month += 12;
        year -= 1;
    }
    // Stamp 0 ends up here as year -1, after borrowing a month and then a year.
    if (year < 0 || year > 99)
        return std::nullopt;
    // Two-digit years split at 30: 29 is 2029 and 30 is 1930.
    const int fullYear = year < 30 ? 2000 + year : 1900 + year;
    const QDate date(fullYear, month, day);
    // Month 3 with day 0 has become 30 February by now, which is refused here.
    if (!date.isValid())
        return std::nullopt;
    return DecodedStamp{date, hour, minute};
}

} // namespace

std::string StampToText(int32_t stamp)
{
    // A stamp that does not decode raises an error here, whereas StampIsOnDay answers false for
    // it.
    const auto decoded = decodeStamp(stamp);
    if (!decoded)
        throw regional::VbError(13, "Type mismatch: stamp " + std::to_string(stamp) + " is no date");
    return " = " + regional::formatDate(decoded->date) +
        " τη: " + regional::formatTime(QTime(decoded->hour, decoded->minute));
}

bool StampIsOnDay(int32_t stamp, const QDate& day)
{
    const auto decoded = decodeStamp(stamp);
    return decoded && decoded->date == day;
}

bool SameDayRuleAllows(int32_t stamp, const UserRights& rights)
{
    // The right lets through any stamp, even one that does not decode. Without it the stamp's day
    // must be today by the minute clock, which setMinuteClock can replace.
    return rights.maySeeHiddenKeys || StampIsOnDay(stamp, MinuteClockNow().date());
}

// Keeps the row and overwrites its mark, its stamp and the listed fields in one UPDATE. All names
// are checked before the first serial is drawn, because they become part of the SQL text and a bad
// one should use up no number.
SoftDeleteResult SoftDeleteRow(Database& db, std::string_view table, int64_t aa,
                               const std::vector<DeleteOverwrite>& overwrites)
{
    if (!plainIdentifier(table))
        throw DbError(dberr::ItemNotFound, "Item not found in this collection: table " + std::string(table));
    const auto fields = db.fieldNames(table);
    if (fields.empty())
        throw DbError(dberr::ItemNotFound, "Item not found in this collection: table " + std::string(table));
    // Case is ignored, as SQLite does for column names.
    auto known = [&fields](std::string_view name) {
        return std::any_of(fields.begin(), fields.end(), [name](const std::string& f) { return sameName(f, name); });
    };
    for (const auto& o : overwrites)
        if (!plainIdentifier(o.field) || !known(o.field))
            throw DbError(dberr::ItemNotFound, "Item not found in this collection: field " + o.field);

    // NextCounterValue finds this transaction open and starts none of its own, so its draws are
    // committed together with the UPDATE.
    std::optional<Transaction> tx;
    if (!db.inTransaction())
        tx.emplace(db);

    SoftDeleteResult result;
    result.serial = NextCounterValue(db, "AA_sbhmeno");
    // One second serial is drawn however many overwrites ask for it, and they all share it.
    const bool needsSecond = std::any_of(overwrites.begin(), overwrites.end(), [](const DeleteOverwrite& o) {
        return o.kind == DeleteOverwrite::Kind::SecondSerial;
    });
    if (needsSecond)
        result.secondSerial = NextCounterValue(db, "AA_sbhmeno");

    // Field 0 is the deletion mark whatever the table calls it.
    std::string sql =
        "UPDATE " + quoteIdentifier(table) + " SET " + quoteIdentifier(fields.front()) + " = ?, AA_katasthmatos = ?";
    // The values must follow the order of the question marks: mark, stamp, the overwrites as
    // listed, and the row's AA last.
    Params params{result.serial, CurrentMinuteStamp};
    for (const auto& o : overwrites) {
        sql += ", " + quoteIdentifier(o.field) + " = ?";
        // With serial 42, SemicolonSerial writes the text \";42\" and Serial the text \"42\".
        // Fixed passes the caller's value on as it is.
        switch (o.kind) {
        case DeleteOverwrite::Kind::SemicolonSerial: params.emplace_back(";" + std::to_string(result.serial)); break;
        case DeleteOverwrite::Kind::Serial: params.emplace_back(std::to_string(result.serial)); break;
        case DeleteOverwrite::Kind::SecondSerial: params.emplace_back(std::to_string(result.secondSerial)); break;
        case DeleteOverwrite::Kind::Fixed: params.push_back(o.fixed); break;
        }
    }
    sql += " WHERE AA = ?";
    params.emplace_back(aa);
    // With no such row the error leaves before the commit below, so the serials drawn above are
    // not committed here.
    if (db.execute(sql, params) == 0)
        throw DbError(dberr::NoCurrentRecord,
                      "No current record: " + std::string(table) + " has no row " + std::to_string(aa));
    if (tx)
        tx->commit();
    return result;
}

} // namespace kiostra
