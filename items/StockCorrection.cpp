/*
 * Deletes empty duplicate stock rows and gives returned press items their issue code. Each job has
 * a plain function that does the database work in one transaction and a wrapper that asks the user
 * first and runs the work through RunGuarded, so that an error comes back as an Outcome. The list
 * of duplicates is read before the question, and exactly that list is handed to the deletion.
 */
#include "items/StockCorrection.h"

#include "common/SharedState.h"

namespace kiostra::items {

// With rows AA 5 and 9 both holding 0, only 9 is listed; if 9 holds 3, then 5 is listed. A null
// quantity counts as empty when the other rows of the code are checked, but a row that itself
// holds null is not listed. The join gives one entry per live item row, so the same stock row AA
// can appear more than once.
std::vector<DuplicateStockEntry> ListEmptyDuplicateStockRows(Database& db)
{
    std::vector<DuplicateStockEntry> out;
    // A code all of whose duplicated rows hold 0 would lose its last stock row: the row with
    // the lowest AA stays off the list.
    Statement s =
        db.prepare("SELECT dd2.Kvdikos_eidoys || '    ' || IFNULL(Eidos.Perigrafh, ''), dd2.AA FROM dd2"
                   " INNER JOIN Eidos ON Eidos.Kvdikos = dd2.Kvdikos_eidoys"
                   " WHERE dd2.synolo_posothtas = 0 AND Eidos.einaiDiagrameno = 0"
                   " AND (EXISTS (SELECT 1 FROM dd2 AS o WHERE o.Kvdikos_eidoys = dd2.Kvdikos_eidoys"
                   "              AND IFNULL(o.synolo_posothtas, 0) <> 0)"
                   "      OR dd2.AA > (SELECT MIN(m.AA) FROM dd2 AS m WHERE m.Kvdikos_eidoys = dd2.Kvdikos_eidoys))"
                   " ORDER BY dd2.Kvdikos_eidoys, dd2.AA");
    while (s.step())
        out.push_back({s.column(0).toText(), s.column(1).toInt64()});
    return out;
}

int64_t DeleteStockRows(Database& db, const std::vector<DuplicateStockEntry>& entries)
{
    int64_t removed = 0;
    Transaction tx(db);
    // An AA listed twice adds 0 the second time if no other row carries it, so the sum counts rows
    // deleted and not entries.
    for (const DuplicateStockEntry& e : entries)
        removed += db.execute("DELETE FROM Posothta_eidvn WHERE rowid ="
                              " (SELECT rowid FROM Posothta_eidvn WHERE AA = ? ORDER BY rowid LIMIT 1)",
                              {e.stockRowAa});
    tx.commit();
    return removed;
}

Outcome RemoveEmptyDuplicateStockRows(Database& db, Messages& messages, int64_t* removed)
{
    std::vector<DuplicateStockEntry> entries;
    Outcome r = RunGuarded(messages, [&] { entries = ListEmptyDuplicateStockRows(db); });
    if (r != Outcome::Done)
        return r;
    if (entries.empty()) {
        messages.show(kNothingToCorrect, kDefaultTitle, MsgIcon::Information);
        return Outcome::Refused;
    }
    if (!AskYesNo(messages, "Να γίνει η μεταβολή των κινήσεων;", kDefaultTitle))
        return Outcome::Declined;
    int64_t n = 0;
    r = RunGuarded(messages, [&] { n = DeleteStockRows(db, entries); });
    // n is set only when DeleteStockRows returns, so a failed deletion reports 0. The earlier
    // returns leave the caller's variable untouched.
    if (removed)
        *removed = n;
    return r;
}

void GiveReturnedPressItemsIssueCode(Database& db, int32_t stamp)
{
    Transaction tx(db);
    // The stock rows first, while their items still show which rows they are.
    db.execute("UPDATE Posothta_eidvn SET Kvdikos_eidoys = Eidos.Kvdikos_ekdoshs, AA_katasthmatos = ?1"
               " FROM Eidos WHERE Posothta_eidvn.aa_eidoys = Eidos.AA"
               " AND IFNULL(Eidos.Exei_epistraffei, 0) <> 0 AND IFNULL(Eidos.EinaiTyposOrZentara, 0) <> 0",
               {int64_t(stamp)});
    // The EXISTS test repeats the link of the first update, so item row and stock row change
    // together. The return and press flags stay set, so a later run picks the same items again and
    // writes the same codes with a new stamp.
    db.execute("UPDATE Eidos SET Kvdikos = Kvdikos_ekdoshs, AA_katasthmatos = ?1"
               " WHERE IFNULL(Exei_epistraffei, 0) <> 0 AND IFNULL(EinaiTyposOrZentara, 0) <> 0"
               " AND EXISTS (SELECT 1 FROM Posothta_eidvn WHERE Posothta_eidvn.aa_eidoys = Eidos.AA)",
               {int64_t(stamp)});
    tx.commit();
}

Outcome ChangeReturnedPressCodes(Database& db, Messages& messages)
{
    if (!AskYesNo(messages, "Να αλλάξω όλους τους κωδικούς με τον κωδικό έκδοσης για τα έντυπα που έχουν επιστραφεί;",
                  "Αλλαγή κωδικών"))
        return Outcome::Declined;
    // The stamp is read after the user has agreed, not when the question opens.
    return RunGuarded(messages, [&] { GiveReturnedPressItemsIssueCode(db, CurrentMinuteStamp); });
}

} // namespace kiostra::items
