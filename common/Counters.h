#pragma once
// Id counters, the minute stamp, the same-day rule and soft deletion.
//
// Counters and transactions -- read this before drawing ids inside an action:
//   Ids come from the one row of `aa_auto`. A draw is an UPDATE of that row, so it takes the
//   store file's write lock. SQLite allows one writer: a draw made on one connection while
//   another connection of this process holds an open transaction waits for it and then fails
//   (busy). So an action that writes several rows and draws ids does all of it on ONE
//   connection:
//
//       Database& db = *CounterDatabase;              // or the window's own connection
//       Transaction tx(db);
//       int32_t id = NextCounterValue(db, "eidos");   // joins tx: rolled back with it
//       db.execute("INSERT INTO Eidos (...) VALUES (...)", {...});
//       tx.commit();
//
//   NextCounterValue(name) draws on CounterDatabase (the store connection opened by
//   OpenCounters); NextCounterValue(db, name) draws on the connection given. Both run inside
//   whatever transaction that connection has open, and outside one they commit at once, as
//   the original's edit-and-update of the counter row did. Never hold a transaction on one
//   connection while drawing on another.
#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/WindowContext.h"
#include "platform/Value.h"

namespace kiostra {

class Database;

// The next number of counter `name` (column of `aa_auto`, matched without case) on
// CounterDatabase. Throws DbError 3265 for an unknown counter, 3021 when `aa_auto` has no
// row, and whatever the engine raises (busy, read-only) to the caller.
int32_t NextCounterValue(std::string_view name);
// The same on a given connection (e.g. the one whose transaction the draw must join).
int32_t NextCounterValue(Database& db, std::string_view name);

// true: opens the store at `storePath` (currentStorePath of the context) into CounterDatabase,
// its `aa_auto` row into CounterTable, sets CurrentMinuteStamp from the clock (no floor) and
// writes it to the registry value `Kelvadi`. false: closes CounterTable and CounterDatabase.
// Errors reach the caller; an `aa_auto` without rows fails with 3021.
void OpenCounters(bool open, const std::string& storePath = {});

// YY*518400 + month*43200 + day*1440 + hour*60 + minute of one clock reading.
int32_t ComputeMinuteStamp();
int32_t ComputeMinuteStamp(const QDateTime& when);

// The clock every stamp and the same-day rule read; tests fix it. An empty function restores
// the system clock.
void setMinuteClock(std::function<QDateTime()> clock);
QDateTime MinuteClockNow();

// The minute timer's renewal: the stamp of now, raised to lastExport + 2 when it is below
// the last export's stamp (a missing value leaves it); sets CurrentMinuteStamp and `Kelvadi`.
int32_t RenewMinuteStamp(std::optional<int64_t> lastExport);
// The same, reading `AriumosTeleytaiasEjagvghs` from the first `taytothta` row of `db`.
int32_t RenewMinuteStamp(Database& db);

// " = DD/MM/YYYY τη: HH:mm". A stamp that decodes to no calendar date (only possible for a
// number no clock gave) throws regional::VbError 13, like the original's date conversion.
std::string StampToText(int32_t stamp);
// Whether the stamp falls on `day` (the date part of StampToText); false for an undecodable stamp.
bool StampIsOnDay(int32_t stamp, const QDate& day);
// The same-day rule: the privileged user (maySeeHiddenKeys) may change any row, anybody else
// only rows stamped today.
bool SameDayRuleAllows(int32_t stamp, const UserRights& rights);

// What a soft delete writes into a text field besides the deletion mark.
struct DeleteOverwrite {
    enum class Kind {
        // ";" followed by the deletion serial: for unique fields, where no live or later value
        // can be it (suppliers, customers, publishers, descriptions of departments and document types)
        SemicolonSerial,
        Serial,       // the deletion serial as text (codes and series of document types)
        SecondSerial, // a second serial drawn after the first, as text (codes of categories, departments)
        Fixed         // a fixed value (the department number 200)
    };
    DeleteOverwrite(std::string fieldName, Kind how, Value fixedValue = {})
            : field(std::move(fieldName)), kind(how), fixed(std::move(fixedValue))
    {}
    std::string field;
    Kind kind;
    Value fixed;
};

struct SoftDeleteResult {
    int32_t serial = 0;       // written into the deletion mark
    int32_t secondSerial = 0; // 0 when none was drawn
};

// Soft-deletes the row of `table` whose AA is `aa`: field 0 (einaiDiagrameno / einaiSbhmeno /
// einaisbhmeno) = the next `AA_sbhmeno`, AA_katasthmatos = CurrentMinuteStamp, and the given
// overwrites (a second serial is drawn once, whatever the number of fields that take it).
// Runs in one transaction on `db`, or inside the one already open there. Throws DbError
// 3265 for an unknown table or field and 3021 when no row has that AA; its own transaction
// is rolled back then (inside the caller's, the serials drawn go back with the caller's
// roll-back).
SoftDeleteResult SoftDeleteRow(Database& db, std::string_view table, int64_t aa,
                               const std::vector<DeleteOverwrite>& overwrites = {});

} // namespace kiostra
