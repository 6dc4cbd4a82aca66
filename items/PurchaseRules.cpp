/*
 * Keeps the totals row of a supplier document in step with its purchase lines and finds the
 * catalogue row of an item code. LineContribution turns a line into a delta, and
 * AddToDocumentTotals finds the live totals row through FindTotalsRow and adds the delta to it, or
 * inserts a row when there is none. Both look-ups run on cached statements, which are reset once
 * their columns have been read.
 */
#include "items/PurchaseRules.h"

#include "items/ItemsForm.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "platform/Regional.h"

#include <charconv>
#include <string>

namespace kiostra::items {

std::optional<int32_t> TotalsNumber(const std::string& number)
{
    const auto n = regional::parseNumber(number);
    // A parsed 12.5 differs from its truncation 12 and is refused. The bounds are those of
    // int32_t, so the cast on return keeps the value.
    if (!n || *n != double(int64_t(*n)) || *n > 2147483647.0 || *n < -2147483648.0)
        return std::nullopt;
    return int32_t(*n);
}

std::optional<TotalsRow> FindTotalsRow(Database& db, const DocumentKey& key)
{
    const auto number = TotalsNumber(key.number);
    // A key that cannot be stored cannot match a row, so it counts as not found without a query.
    if (!number || !key.date.isValid())
        return std::nullopt;
    Statement& st = db.cached("SELECT rowid, AA, AA_katasthmatos, Synolo, FPA, Posothta FROM Ajies_timologioy"
                              " WHERE einaiDiagrameno = 0 AND Hmeromhnia = ? AND Ariumos = ? AND Prohmueyths = ?"
                              " ORDER BY rowid LIMIT 1");
    st.bindAll({regional::toDbText(key.date), *number, key.supplier});
    if (!st.step())
        return std::nullopt;
    TotalsRow r;
    r.rowid = st.column(0).toInt64();
    r.aa = st.column(1).toInt64();
    r.stamp = int32_t(st.column(2).toInt64());
    r.value = st.column(3);
    r.vat = st.column(4);
    r.pieces = st.column(5);
    st.reset();
    return r;
}

namespace {
// Line values have two decimals and VAT at most four: a sum kept at four decimals adds and
// takes away exactly, so that a document whose lines are all gone is back at zero.
double exactSum(double a, double b)
{
    // For example 0.1 + 0.2 gives 0.30000000000000004 in binary and is stored as 0.3.
    return regional::rounded(a + b, 4);
}
} // namespace

int64_t AddToDocumentTotals(Database& db, const DocumentKey& key, const TotalsDelta& delta)
{
    if (auto row = FindTotalsRow(db, key)) {
        // The update goes by rowid, so when several live rows share the key only the one
        // FindTotalsRow picked changes.
        db.execute("UPDATE Ajies_timologioy SET AA_katasthmatos = ?, Synolo = ?, FPA = ?, Posothta = ?"
                   " WHERE rowid = ?",
                   {CurrentMinuteStamp, exactSum(row->value.toDouble(), delta.value),
                    exactSum(row->vat.toDouble(), delta.vat), row->pieces.toDouble() + delta.pieces, row->rowid});
        return row->aa;
    }
    // FindTotalsRow also returns nothing for an unreadable number or an invalid date. Both are
    // ruled out here, before a counter value is drawn and a row is made.
    const auto number = TotalsNumber(key.number);
    if (!number)
        throw regional::VbError(13, "Type mismatch");
    if (!key.date.isValid())
        throw regional::VbError(13, "Type mismatch");
    const int32_t aa = NextCounterValue(db, "AA_sbhmeno");
    db.execute("INSERT INTO Ajies_timologioy (einaiDiagrameno, AA, AA_katasthmatos, Hmeromhnia, Ariumos,"
               " Prohmueyths, Synolo, FPA, Posothta) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?)",
               {aa, CurrentMinuteStamp, regional::toDbText(key.date), *number, key.supplier, exactSum(0, delta.value),
                exactSum(0, delta.vat), delta.pieces});
    return aa;
}

TotalsDelta LineContribution(double value, double vatPercent, int64_t pieces, bool fourDecimals)
{
    // A line of 50 at 19 percent gives 50 * 19 / 100 = 9.5 before the cut.
    return {value, TruncateAmount(value * vatPercent / 100, fourDecimals), double(pieces)};
}

std::optional<CatalogueRow> FindCatalogueRow(Database& db, const std::string& code)
{
    Statement& st =
        db.cached("SELECT rowid, AA, Kvdikos, Hmeromhnia_Deltioy, Perigrafh, fpa, Kathgoria_tameiakhs, timh_pvlhshs"
                  " FROM Eidos WHERE Kvdikos = ? ORDER BY Kvdikos, rowid");
    st.bindAll({code});
    std::optional<CatalogueRow> found;
    while (st.step()) {
        // This comparison is on the exact text, while the query follows the column's collation.
        // The first row that differs ends the walk, even if a catalogue row comes later.
        if (st.column(2).toText() != code)
            break;
        // Rows of the same code with another date are passed over and do not end the walk.
        if (st.column(3).toText() != kCatalogueDate)
            continue;
        CatalogueRow r;
        r.rowid = st.column(0).toInt64();
        r.aa = st.column(1).toInt64();
        r.description = st.column(4).toText();
        r.vatCode = st.column(5);
        r.department = st.column(6);
        r.retailPrice = st.column(7);
        found = r;
        break;
    }
    st.reset();
    return found;
}

} // namespace kiostra::items
