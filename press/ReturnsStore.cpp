/*
 * Reads and writes the return notes, their lines and the supplier movement behind each note
 * through one database connection. A note found or created gives two keys: the note's, under which
 * lines are added, listed and printed, and the movement's, whose debit follows quantity changes.
 * Changing or deleting a line first checks, inside its own transaction, that the row still holds
 * what the caller picked. Creating a note and changing or deleting a line run again when the store
 * file is held by another program. A deleted line stays in its table with a non-zero mark.
 */
#include "press/ReturnsStore.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Regional.h"

#include <QThread>

#include <cmath>

namespace kiostra::press {

namespace {

// The order is a contract with readItem(), which reads by position; a column added here needs the
// same place there and a new kItemColumnCount.
constexpr const char* kItemColumns =
    "e.AA, e.einaiDiagrameno, e.Kvdikos, e.Perigrafh, e.Kvdikos_ekdoshs, e.Perigrafh_teyxoys, e.teyxos,"
    " e.timh_pvlhshs, e.promhueia, e.posothta, e.AA_katasthmatos";
constexpr int kItemColumnCount = 11;

// `first` is the position of e.AA in the row: 0 when the item is the whole row, 4 when noteLines()
// puts four line columns before it.
ReturnItem readItem(const Statement& st, int first)
{
    ReturnItem item;
    item.aa = st.column(first).toInt64();
    item.live = st.column(first + 1).toInt64() <= 0;
    item.code = st.column(first + 2).toText();
    item.title = st.column(first + 3).toText();
    item.issueCode = st.column(first + 4).toText();
    item.issueDescription = st.column(first + 5).toText();
    item.issueNumber = st.column(first + 6).toText();
    item.price = st.column(first + 7).toDouble();
    item.commission = st.column(first + 8).toDouble();
    item.received = st.column(first + 9).toInt64();
    item.stamp = int32_t(st.column(first + 10).toInt64());
    return item;
}

// `where` also carries the ordering and the limit, since it ends the statement. Values go in
// through `params`, so the text stays the same and the cached statement is reused from call to
// call.
std::optional<ReturnItem> oneItem(Database& db, const std::string& where, const Params& params)
{
    Statement& st = db.cached(std::string("SELECT ") + kItemColumns + " FROM Eidos e WHERE " + where);
    st.bindAll(params);
    std::optional<ReturnItem> out;
    if (st.step())
        out = readItem(st, 0);
    // The row is copied out first; the reset then ends the read, so the cached statement does not
    // stay open on its row.
    st.reset();
    return out;
}

// The stock of an item code: its first stock row, as the index seek finds it.
constexpr const char* kStockByCode =
    "(SELECT p.synolo_posothtas FROM Posothta_eidvn p WHERE p.Kvdikos_eidoys = e.Kvdikos ORDER BY p.rowid LIMIT 1)";

double roundHalfEven(double v)
{
    return std::nearbyint(v);
} // the default rounding mode: to nearest, ties to even

} // namespace

std::string ReturnMovementText(const QDate& date, const std::string& numberText)
{
    return "Επιστροφή  εντύπων τη: " + regional::formatDate(date) + " με αριθμό δελτίου " + numberText;
}

int64_t AdjustedDebit(double currentDebit, const QuantityChange& c)
{
    double d = roundHalfEven(currentDebit);
    d = roundHalfEven(d - double(c.pickedQuantity * c.pickedPrice));
    d = roundHalfEven(double(c.newQuantityValue * c.newPrice) + d);
    return int64_t(d);
}

// `step` must stand being run again from its start, so each caller here opens its transaction
// inside it. Four attempts leave three pauses of 150 ms, so a lasting conflict holds the calling
// thread for 450 ms of waiting before the error is passed on.
void RetryOnFileConflict(const std::function<void()>& step)
{
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const DbError& e) {
            const bool conflict = e.number() == dberr::FileInUse || e.number() == dberr::PathFileAccess;
            if (!conflict || attempt == kAttempts)
                throw;
            QThread::msleep(150);
        }
    }
}

std::vector<Publisher> ReturnsStore::livePublishers()
{
    std::vector<Publisher> out;
    Statement st = db_.prepare("SELECT AA, Perigrafh FROM Ekdotes WHERE einaiDiagrameno = 0 ORDER BY Perigrafh, AA");
    while (st.step())
        out.push_back({st.column(0).toInt64(), st.column(1).toText()});
    return out;
}

std::optional<ReturnNoteId> ReturnsStore::findNote(const QDate& date, int64_t publisher, int32_t number)
{
    Statement& st = db_.cached(
        "SELECT AA, AA_kinhshs FROM Parastatiko_paralabhs"
        " WHERE Hmeromhnia = ? AND aa_ekdoth = ? AND Ariumos = ? AND eidos_parastatikoy = 1 AND einaiDiagrameno = 0"
        " ORDER BY rowid LIMIT 1");
    st.bindAll({regional::toDbText(date), publisher, number});
    std::optional<ReturnNoteId> out;
    if (st.step())
        out = ReturnNoteId{st.column(0).toInt64(), st.column(1).toInt64()};
    st.reset();
    return out;
}

ReturnNoteId ReturnsStore::createNote(const QDate& date, int64_t publisher, const std::string& publisherText,
                                      int32_t number, const std::string& numberText)
{
    ReturnNoteId id;
    // Both keys are taken again on each attempt and overwrite `id`, so the caller gets those of
    // the attempt that was committed.
    RetryOnFileConflict([&] {
        Transaction tx(db_);
        id.note = NextCounterValue(db_, "Parastatiko_paralabhs");
        id.movement = NextCounterValue(db_, "K_promhueytes");
        const std::string day = regional::toDbText(date);
        // The movement has no supplier: the publishers are not linked to suppliers.
        db_.execute("INSERT INTO kinhshs_promhueytvn (einaisbhmeno, AA, AA_katasthmatos, aa_promhueyth, hmeromhnia,"
                    " xrevsh, pistvsh, Sxolia, Pedio10, Pedio11, Pedio12, Pedio13)"
                    " VALUES (0, ?, ?, 0, ?, 0, 0, ?, 0, -1, 0, 0)",
                    {id.movement, CurrentMinuteStamp, day, ReturnMovementText(date, numberText)});
        db_.execute("INSERT INTO Parastatiko_paralabhs (AA, AA_katasthmatos, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos,"
                    " eidos_parastatikoy, AA_kinhshs) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
                    {id.note, CurrentMinuteStamp, publisherText, publisher, day, number, id.movement});
        tx.commit();
    });
    return id;
}

std::vector<ReturnLineRow> ReturnsStore::noteLines(int64_t note)
{
    std::vector<ReturnLineRow> out;
    // The left join keeps lines whose item row is gone; an inner join would drop them from the
    // window.
    Statement& st = db_.cached(std::string("SELECT l.AA, l.AA_parastatikoy, l.AA_eidoys, l.PosothtaEpistrofhs, ") +
                               kItemColumns + ", " + kStockByCode +
                               " FROM Eidh_parastatikoy l LEFT JOIN Eidos e ON e.AA = l.AA_eidoys"
                               " WHERE l.einaiDiagrameno = 0 AND l.AA_parastatikoy = ? ORDER BY l.AA");
    st.bindAll({note});
    while (st.step()) {
        ReturnLineRow row;
        row.line = st.column(0).toInt64();
        row.note = st.column(1).toInt64();
        row.itemId = st.column(2).toInt64();
        row.returned = st.column(3).toInt64();
        // Column 4 is e.AA, so null here means that the join found no item.
        if (!st.column(4).isNull())
            row.item = readItem(st, 4);
        const Value stock = st.column(4 + kItemColumnCount);
        if (!stock.isNull())
            row.stock = stock.toInt64();
        out.push_back(std::move(row));
    }
    st.reset();
    return out;
}

std::optional<ReturnItem> ReturnsStore::itemByIssueCode(const std::string& issueCode)
{
    return oneItem(db_, "e.Kvdikos_ekdoshs = ? ORDER BY e.Kvdikos_ekdoshs, e.rowid LIMIT 1", {issueCode});
}

std::optional<ReturnItem> ReturnsStore::itemById(int64_t aa)
{
    return oneItem(db_, "e.AA = ?", {aa});
}

std::optional<ReturnItem> ReturnsStore::itemByCode(const std::string& code)
{
    return oneItem(db_, "e.Kvdikos = ? ORDER BY e.Kvdikos, e.rowid LIMIT 1", {code});
}

std::optional<int64_t> ReturnsStore::stockOf(const std::string& code)
{
    // Picks the same row as kStockByCode, the lowest rowid, so the stock box and the grid agree on
    // a code with several stock rows.
    auto v = db_.scalar("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1",
                        {code});
    if (!v)
        return std::nullopt;
    return v->toInt64();
}

int64_t ReturnsStore::addLine(const NewReturnLine& line)
{
    int64_t id = 0;
    Transaction tx(db_);
    // The mark goes first because its row count shows whether the item still exists; if not, the
    // throw comes before a line number is taken or a line written.
    db_.execute("UPDATE Eidos SET AA_katasthmatos = ?, Exei_epistraffei = -1 WHERE AA = ?",
                {CurrentMinuteStamp, line.itemId});
    if (db_.changes() == 0)
        throw DbError(dberr::NoCurrentRecord, "Το είδος δεν υπάρχει πια στη βάση.");
    id = NextCounterValue(db_, "Eidh_parastatikoy");
    // Fuora is the stock left after the return: stock 10 and quantity 3 give 7. The subtraction is
    // done in 64 bits, so it cannot overflow.
    db_.execute(
        "INSERT INTO Eidh_parastatikoy (AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys, Pososthta_parastatikoy,"
        " Fuora, HmeromhniaEpistrofhs, PosothtaEpistrofhs) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {id, CurrentMinuteStamp, line.note, line.itemId, line.stock, int64_t(line.stock) - line.quantity,
         regional::toDbText(line.date), line.quantity});
    tx.commit();
    return id;
}

std::optional<ReturnsStore::PickedLine> ReturnsStore::pickedLine(int64_t line)
{
    Statement& st = db_.cached("SELECT l.AA_eidoys, e.AA_katasthmatos, e.AA FROM Eidh_parastatikoy l"
                               " LEFT JOIN Eidos e ON e.AA = l.AA_eidoys WHERE l.AA = ? AND l.einaiDiagrameno = 0");
    st.bindAll({line});
    std::optional<PickedLine> out;
    if (st.step()) {
        PickedLine p;
        p.itemId = st.column(0).toInt64();
        if (!st.column(2).isNull())
            p.itemStamp = int32_t(st.column(1).toInt64());
        out = p;
    }
    st.reset();
    return out;
}

// A soft-deleted row is still found, with a non-zero mark, and gives false; only a row that does
// not exist at all throws. The quantity is compared too, because a change by another window leaves
// the mark at zero.
bool ReturnsStore::stillAsPicked(int64_t line, int64_t pickedReturned)
{
    Statement& st = db_.cached("SELECT einaiDiagrameno, PosothtaEpistrofhs FROM Eidh_parastatikoy WHERE AA = ?"
                               " ORDER BY rowid LIMIT 1");
    st.bindAll({line});
    if (!st.step()) {
        st.reset();
        throw DbError(dberr::NoCurrentRecord, "Η γραμμή του δελτίου δεν υπάρχει πια στη βάση.");
    }
    const bool same = st.column(0).toInt64() == 0 && st.column(1).toInt64() == pickedReturned;
    st.reset();
    return same;
}

bool ReturnsStore::changeQuantity(const QuantityChange& change)
{
    bool written = false;
    RetryOnFileConflict([&] {
        Transaction tx(db_);
        // The debit moves by the difference from what was picked: that must still be so.
        if (!stillAsPicked(change.line, regional::cLng(double(change.pickedQuantity))))
            return;
        // Fuora is worked out from the stock kept at the return, not from its earlier value: stock
        // 10 with 4 copies now gives 6.
        db_.execute("UPDATE Eidh_parastatikoy SET AA_katasthmatos = ?, Fuora = Pososthta_parastatikoy - ?,"
                    " PosothtaEpistrofhs = ? WHERE AA = ? AND einaiDiagrameno = 0",
                    {CurrentMinuteStamp, change.newQuantity, change.newQuantity, change.line});
        auto debit = db_.scalar("SELECT xrevsh FROM kinhshs_promhueytvn WHERE AA = ?", {change.movement});
        // Thrown before the commit, so the line's new quantity is not kept without its debit.
        if (!debit)
            throw DbError(dberr::NoCurrentRecord, "Η κίνηση του δελτίου δεν υπάρχει στη βάση.");
        db_.execute("UPDATE kinhshs_promhueytvn SET AA_katasthmatos = ?, xrevsh = ? WHERE AA = ?",
                    {CurrentMinuteStamp, AdjustedDebit(debit->toDouble(), change), change.movement});
        tx.commit();
        written = true;
    });
    return written;
}

bool ReturnsStore::deleteLine(int64_t line, int64_t pickedReturned)
{
    bool written = false;
    RetryOnFileConflict([&] {
        Transaction tx(db_);
        if (!stillAsPicked(line, pickedReturned))
            return;
        // Read before the update below, which overwrites AA_eidoys with the serial.
        auto item = db_.scalar("SELECT AA_eidoys FROM Eidh_parastatikoy WHERE AA = ? AND einaiDiagrameno = 0", {line});
        const int64_t itemId = item->toInt64();
        const int32_t serial = NextCounterValue(db_, "AA_sbhmeno");
        // Note 0 and the serial in place of the item cut the row's ties to both, so queries by
        // note or by item no longer count it.
        db_.execute("UPDATE Eidh_parastatikoy SET einaiDiagrameno = ?, AA_katasthmatos = ?, AA_parastatikoy = 0,"
                    " AA_eidoys = ? WHERE AA = ?",
                    {serial, CurrentMinuteStamp, serial, line});
        // Another return note may still return copies of the same issue: the mark stays then.
        const auto others = db_.scalar(
            "SELECT COUNT(*) FROM Eidh_parastatikoy l JOIN Parastatiko_paralabhs n ON n.AA = l.AA_parastatikoy"
            " WHERE l.AA_eidoys = ? AND l.einaiDiagrameno = 0 AND n.eidos_parastatikoy = 1",
            {itemId});
        // The line just deleted is not in the count: its mark and item were changed above in the
        // same transaction.
        if (!others || others->toInt64() == 0)
            db_.execute("UPDATE Eidos SET AA_katasthmatos = ?, Exei_epistraffei = 0 WHERE AA = ?",
                        {CurrentMinuteStamp, itemId});
        tx.commit();
        written = true;
    });
    return written;
}

std::vector<ReturnPrintRow> ReturnsStore::printRows(int64_t note)
{
    std::vector<ReturnPrintRow> out;
    // The subquery picks one delivery line per item, the live one with the lowest AA that has the
    // not-returned date. Joining those lines directly would print a return line once for each
    // delivery.
    Statement st = db_.prepare(
        std::string("SELECT e.Perigrafh, e.Kvdikos_ekdoshs, e.Perigrafh_teyxoys, e.timh_pvlhshs, ") + kStockByCode +
        ", l.PosothtaEpistrofhs, e.promhueia, n.Hmeromhnia, d.Pososthta_parastatikoy, d.DF"
        " FROM Eidh_parastatikoy l"
        " JOIN Eidos e ON e.AA = l.AA_eidoys"
        " JOIN Parastatiko_paralabhs n ON n.AA = l.AA_parastatikoy"
        " LEFT JOIN Eidh_parastatikoy d ON d.AA = (SELECT MIN(d2.AA) FROM Eidh_parastatikoy d2"
        "   WHERE d2.AA_eidoys = e.AA AND d2.HmeromhniaEpistrofhs = ? AND d2.einaiDiagrameno = 0)"
        " WHERE l.AA_parastatikoy = ? AND l.einaiDiagrameno = 0 ORDER BY l.AA");
    // Bound in the order of the question marks: the date belongs to the subquery, the note to the
    // final WHERE.
    st.bindAll({kNotReturnedDate, note});
    while (st.step()) {
        ReturnPrintRow r;
        r.title = st.column(0).toText();
        r.issueCode = st.column(1).toText();
        r.issueDescription = st.column(2).toText();
        r.price = float(st.column(3).toDouble());
        r.stock = int32_t(st.column(4).toInt64());
        r.returned = int32_t(st.column(5).toInt64());
        r.commission = float(st.column(6).toDouble());
        if (auto d = regional::fromDbText(st.column(7).toText()))
            r.noteDate = d->date();
        r.received = int32_t(st.column(8).toInt64());
        r.difference = int16_t(st.column(9).toInt64());
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace kiostra::press
