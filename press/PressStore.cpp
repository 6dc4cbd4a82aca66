/*
 * Reads and writes publishers, publications, delivery notes and their lines. A receipt line spans
 * three tables: an Eidos row for the item, a Posothta_eidvn row with the stock of its code, and an
 * Eidh_parastatikoy row that ties the item to the note. addLine, changeLine and deleteLine keep
 * the three in step, each inside one transaction, so that the stock follows the line's quantity
 * and df. Deletion marks a row instead of removing it, and einaiDiagrameno = 0 means live. Where
 * an id or code may be held by several rows, the lookups settle on one of them.
 */
#include "press/PressStore.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Regional.h"
#include "press/JetPattern.h"

#include <QString>

#include <tuple>

namespace kiostra::press {

namespace {

// Keeps NULL apart from empty text; nullable() is the way back.
std::optional<std::string> textOrNull(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toText();
}

Value nullable(const std::optional<std::string>& s)
{
    return s ? Value(*s) : Value();
}

// An invalid date stands both for NULL and for text that cannot be read as a date.
QDate dateOf(const Value& v)
{
    if (v.isNull())
        return {};
    const auto dt = regional::fromDbText(v.toText());
    return dt ? dt->date() : QDate();
}

// readPublication() reads these by position, so a column put in anywhere but at the end shifts the
// numbers there.
constexpr const char* kPublicationColumns =
    "AA, einaiDiagrameno, PerigrafhEidoys, KvdikosSthnArgos, timh, Na_exei_elaxisth_posothta,"
    " Elaxisth_posothta, promhueia, barcode, BarcodeSthnArgos";

Publication readPublication(Statement& st)
{
    Publication p;
    p.aa = st.column(0).toInt64();
    p.deletionMark = st.column(1).toInt64();
    p.title = st.column(2).toText();
    p.code = st.column(3).toText();
    p.price = st.column(4).toDouble();
    p.watchMinimum = st.column(5).toBool();
    p.minimum = st.column(6).toInt64();
    p.commission = st.column(7).toDouble();
    p.barcode = textOrNull(st.column(8));
    p.networkBarcode = textOrNull(st.column(9));
    return p;
}

// `where` becomes part of the SQL text, so callers pass a fixed condition and put the values in
// `params`. Deleted rows are not filtered out; the caller can tell them by `deletionMark`. If
// several rows fit, the lowest code wins, then the lowest rowid.
std::optional<Publication> onePublication(Database& db, const std::string& where, const Params& params)
{
    Statement& st = db.cached(std::string("SELECT ") + kPublicationColumns + " FROM Entypa WHERE " + where +
                              " ORDER BY KvdikosSthnArgos, rowid LIMIT 1");
    st.bindAll(params);
    std::optional<Publication> p;
    if (st.step())
        p = readPublication(st);
    // The statement comes from the cache and will be used again, so it is reset once the row has
    // been copied out.
    st.reset();
    return p;
}

} // namespace

SearchQuery TitleFinderQuery(const std::string& typed)
{
    SearchQuery q;
    // "1 = 1" gives the condition added next something to attach its AND to. Column 0 is the line
    // shown, 1 the code and 2 the title; TitleFinderWindow::choose() and the recheck index below
    // rely on these places.
    q.sql = "SELECT KvdikosSthnArgos || '  ' || PerigrafhEidoys, KvdikosSthnArgos, PerigrafhEidoys FROM Entypa"
            " WHERE 1 = 1";
    AddPrefixCondition(q, typed, "PerigrafhEidoys", 2);
    q.sql += " ORDER BY PerigrafhEidoys, AA";
    return q;
}

// The join leaves out items without a stock row. When both boxes are filled they narrow the list
// together, as each adds its own AND; a box holding only blanks adds nothing.
SearchQuery ReceiptItemQuery(const std::string& code, const std::string& description, bool onlyInStock)
{
    SearchQuery q;
    // The flag counts as true for any value other than zero: for -1 the inner comparison yields 1,
    // just as it does for 1.
    q.sql = "SELECT e.Kvdikos, e.Perigrafh, p.synolo_posothtas FROM Eidos e"
            " JOIN Posothta_eidvn p ON p.Kvdikos_eidoys = e.Kvdikos"
            " WHERE (e.EinaiTyposOrZentara <> 0) = 1 AND e.einaiDiagrameno = 0";
    // The number is the column's place in the SELECT above, where a recheck reads it; it has to
    // follow any change of that order.
    for (const auto& [typed, column, index] : {std::tuple{&code, "e.Kvdikos", 0}, {&description, "e.Perigrafh", 1}}) {
        const std::string t = QString::fromStdString(*typed).trimmed().toStdString();
        if (!t.empty())
            AddPrefixCondition(q, t, column, index);
    }
    if (onlyInStock)
        q.sql += " AND p.synolo_posothtas > 0";
    q.sql += " ORDER BY e.Perigrafh";
    return q;
}

// ---- Publishers ---------------------------------------------------------------------------

std::vector<PublisherEntry> PressStore::livePublishers()
{
    std::vector<PublisherEntry> out;
    Statement& st = db_.cached("SELECT AA, kvdikos, Perigrafh FROM Ekdotes WHERE einaiDiagrameno = 0"
                               " ORDER BY Perigrafh, AA");
    while (st.step())
        out.push_back({st.column(0).toInt64(), st.column(1).toText(), st.column(2).toText()});
    st.reset();
    return out;
}

// Finds a deleted publisher as well, unlike livePublishers().
std::optional<PublisherEntry> PressStore::publisher(int64_t aa)
{
    Statement& st = db_.cached("SELECT AA, kvdikos, Perigrafh FROM Ekdotes WHERE AA = ? ORDER BY rowid LIMIT 1");
    st.bind(1, aa);
    std::optional<PublisherEntry> p;
    if (st.step())
        p = PublisherEntry{st.column(0).toInt64(), st.column(1).toText(), st.column(2).toText()};
    st.reset();
    return p;
}

// The number is drawn and used in one transaction, so a failed insert does not use it up. The code
// starts out as that number in text: publisher 17 gets the code "17".
int64_t PressStore::insertPublisher(const std::string& description, int32_t stamp)
{
    Transaction tx(db_);
    const int32_t aa = NextCounterValue(db_, "Ekdotes");
    db_.execute("INSERT INTO Ekdotes (AA, AA_katasthmatos, kvdikos, Perigrafh) VALUES (?, ?, ?, ?)",
                {aa, stamp, std::to_string(aa), description});
    tx.commit();
    return aa;
}

// The code stays as it is. Notes already made keep the old name, because createDeliveryNote()
// stores a copy of it in the note.
void PressStore::renamePublisher(int64_t aa, const std::string& description, int32_t stamp)
{
    db_.execute("UPDATE Ekdotes SET AA_katasthmatos = ?, Perigrafh = ? WHERE AA = ?", {stamp, description, aa});
}

// One note is enough, and a deleted note counts too, since its mark is not tested.
bool PressStore::publisherInUse(int64_t aa)
{
    return db_.scalar("SELECT 1 FROM Parastatiko_paralabhs WHERE aa_ekdoth = ? LIMIT 1", {aa}).has_value();
}

bool PressStore::deletePublisher(int64_t aa)
{
    // The check for notes is made inside the transaction, so that it and the deletion work on the
    // same state. Leaving early commits nothing.
    Transaction tx(db_);
    if (publisherInUse(aa))
        return false;
    // Codes are ids as text and names may be digits: a bare serial could be a live publisher's
    // code or name, or a later one's. No digit-only code and no list reads ";" + serial.
    using K = DeleteOverwrite::Kind;
    SoftDeleteRow(db_, "Ekdotes", aa, {{"kvdikos", K::SemicolonSerial}, {"Perigrafh", K::SemicolonSerial}});
    tx.commit();
    return true;
}

// ---- Publications -------------------------------------------------------------------------

std::optional<Publication> PressStore::publicationByCode(const std::string& code)
{
    return onePublication(db_, "KvdikosSthnArgos = ?", {code});
}

std::optional<Publication> PressStore::publication(int64_t aa)
{
    return onePublication(db_, "AA = ?", {aa});
}

// The number is drawn inside the transaction, as for publishers. The code is stored as given,
// without a look for another publication that has it.
int64_t PressStore::insertPublication(const PublicationFields& fields, int32_t stamp)
{
    Transaction tx(db_);
    const int32_t aa = NextCounterValue(db_, "entypa");
    const PublicationFields& f = fields;
    db_.execute(
        "INSERT INTO Entypa (AA, AA_katasthmatos, PerigrafhEidoys, KvdikosSthnArgos, timh,"
        " Na_exei_elaxisth_posothta, Elaxisth_posothta, promhueia, barcode, BarcodeSthnArgos)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {aa, stamp, f.title, f.code, f.price, f.watchMinimum, f.minimum, f.commission, f.barcode, f.networkBarcode});
    tx.commit();
    return aa;
}

// Overwrites all the fields at once, so `fields` has to carry the unchanged ones too. The values
// follow the order of the placeholders, with the id last for the WHERE.
void PressStore::updatePublication(int64_t aa, const PublicationFields& fields, int32_t stamp)
{
    const PublicationFields& f = fields;
    db_.execute(
        "UPDATE Entypa SET AA_katasthmatos = ?, PerigrafhEidoys = ?, KvdikosSthnArgos = ?, timh = ?,"
        " Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = ?, promhueia = ?, barcode = ?,"
        " BarcodeSthnArgos = ? WHERE AA = ?",
        {stamp, f.title, f.code, f.price, f.watchMinimum, f.minimum, f.commission, f.barcode, f.networkBarcode, aa});
}

// Writes the price alone, so the caller need not know the other fields.
void PressStore::setPublicationPrice(int64_t aa, double price)
{
    db_.execute("UPDATE Entypa SET timh = ? WHERE AA = ?", {price, aa});
}

// Codes of deleted publications are included and repeated codes are listed as often as they occur;
// only NULL is left out.
std::vector<std::string> PressStore::allPublicationCodes()
{
    std::vector<std::string> out;
    Statement& st = db_.cached("SELECT KvdikosSthnArgos FROM Entypa WHERE KvdikosSthnArgos IS NOT NULL"
                               " ORDER BY KvdikosSthnArgos");
    while (st.step())
        out.push_back(st.column(0).toText());
    st.reset();
    return out;
}

// ---- Delivery notes -----------------------------------------------------------------------

std::optional<int64_t> PressStore::findDeliveryNote(const QDate& date, int64_t publisherAa, int64_t number)
{
    // Dates are compared as text, so this one has to be written by the same toDbText() that
    // createDeliveryNote() stores with.
    auto v = db_.scalar("SELECT AA FROM Parastatiko_paralabhs WHERE Hmeromhnia = ? AND aa_ekdoth = ? AND Ariumos = ?"
                        " AND eidos_parastatikoy = ? AND einaiDiagrameno = 0 ORDER BY rowid LIMIT 1",
                        {regional::toDbText(date), publisherAa, number, kDeliveryNote});
    if (!v)
        return std::nullopt;
    return v->toInt64();
}

// Makes the note without looking for a live one with the same date, publisher and number;
// findDeliveryNote() answers that beforehand. The publisher's name is stored beside the id.
int64_t PressStore::createDeliveryNote(const QDate& date, int64_t publisherAa, const std::string& publisherName,
                                       int64_t number, int32_t stamp)
{
    Transaction tx(db_);
    const int32_t aa = NextCounterValue(db_, "Parastatiko_paralabhs");
    db_.execute("INSERT INTO Parastatiko_paralabhs (AA, AA_katasthmatos, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos,"
                " eidos_parastatikoy) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {aa, stamp, publisherName, publisherAa, regional::toDbText(date), number, kDeliveryNote});
    tx.commit();
    return aa;
}

// ---- Lines --------------------------------------------------------------------------------

std::vector<ReceiptLine> PressStore::noteLines(int64_t noteAa)
{
    // The join below goes through a single rowid for each line, so an item id held by two rows
    // does not list the line twice.
    std::vector<ReceiptLine> out;
    // A line whose item no longer exists is left out: there is nothing to show or change.
    Statement& st = db_.cached(
        "SELECT l.AA, e.AA, e.Kvdikos, e.Perigrafh, e.Kvdikos_ekdoshs, e.Perigrafh_teyxoys, e.timh_pvlhshs,"
        " l.Pososthta_parastatikoy, e.teyxos, l.DF"
        " FROM Eidh_parastatikoy l JOIN Eidos e ON e.rowid = (SELECT rowid FROM Eidos WHERE AA = l.AA_eidoys LIMIT 1)"
        " WHERE l.einaiDiagrameno = 0 AND l.AA_parastatikoy = ? ORDER BY l.AA, l.rowid");
    st.bind(1, noteAa);
    while (st.step()) {
        ReceiptLine r;
        r.lineAa = st.column(0).toInt64();
        r.itemAa = st.column(1).toInt64();
        r.itemCode = st.column(2).toText();
        r.title = st.column(3).toText();
        r.issueCode = st.column(4).toText();
        r.issueDescription = st.column(5).toText();
        r.price = st.column(6).toDouble();
        r.quantity = st.column(7).toInt64();
        r.issueNumber = st.column(8).toText();
        r.df = st.column(9).toInt64();
        out.push_back(std::move(r));
    }
    st.reset();
    return out;
}

std::optional<LiveItem> PressStore::liveItemWithCode(const std::string& itemCode)
{
    // The first row of the code in index order decides, as a seek would: a deleted first row
    // counts as no item.
    Statement& st = db_.cached("SELECT einaiDiagrameno, Perigrafh, Kvdikos_ekdoshs, Hmeromhnia_Deltioy FROM Eidos"
                               " WHERE Kvdikos = ? ORDER BY Kvdikos, rowid LIMIT 1");
    st.bind(1, itemCode);
    std::optional<LiveItem> item;
    if (st.step() && st.column(0).toInt64() == 0)
        item = LiveItem{st.column(1).toText(), st.column(2).toText(), dateOf(st.column(3))};
    st.reset();
    return item;
}

// Each line gets an Eidos row of its own, even for a known code, while the stock row is shared by
// the items of that code. The item is written first because a new stock row and the line both
// store its id. A failure at any step undoes all the writes, the numbers drawn included.
StoredLine PressStore::addLine(const NewReceiptLine& l)
{
    Transaction tx(db_);
    StoredLine out;
    out.itemAa = NextCounterValue(db_, "eidos");
    // The two flags start the item as not returned and as one of those that ReceiptItemQuery()
    // lists.
    db_.execute(
        "INSERT INTO Eidos (AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia, timh_pvlhshs,"
        " posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos, Perigrafh_teyxoys,"
        " Exei_epistraffei, EinaiTyposOrZentara, KATHGORIA_PROIONTOS, BarcodeSthnArgos, barcode)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {out.itemAa, l.stamp, l.itemCode, l.issueCode, l.title, kPressVatCode, l.commission, l.price, l.quantity,
         l.noteNumber, regional::toDbText(l.noteDate), l.department, l.issueNumber, l.issueDescription, false, true,
         kPressCategory, nullable(l.networkBarcode), l.barcodeText});

    // The stock takes both amounts: a quantity of 10 with a df of 2 raises it by 12, while the
    // item's own posothta gets 10. Widening first makes the sum in 64 bits.
    const int64_t moved = int64_t(l.quantity) + l.df;
    auto stockAa = db_.scalar("SELECT AA FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY Kvdikos_eidoys, rowid"
                              " LIMIT 1",
                              {l.itemCode});
    // The first line of a code opens its stock row with this amount. Later lines add to it and
    // replace the minimum settings with their own.
    if (!stockAa) {
        const int32_t aa = NextCounterValue(db_, "posothta_eidvn");
        db_.execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas,"
                    " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {aa, out.itemAa, l.stamp, l.itemCode, moved, l.watchMinimum, l.minimum});
    } else {
        // The subquery picks the row that the lookup above found and that lineRows() reads, so
        // only that one changes if a code has several.
        db_.execute("UPDATE Posothta_eidvn SET AA_katasthmatos = ?, Kvdikos_eidoys = ?,"
                    " synolo_posothtas = synolo_posothtas + ?, Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = ?"
                    " WHERE rowid = (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?"
                    " ORDER BY Kvdikos_eidoys, rowid LIMIT 1)",
                    {l.stamp, l.itemCode, moved, l.watchMinimum, l.minimum, l.itemCode});
    }

    out.lineAa = NextCounterValue(db_, "Eidh_parastatikoy");
    out.quantity = l.quantity;
    out.df = l.df;
    db_.execute("INSERT INTO Eidh_parastatikoy (AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys,"
                " Pososthta_parastatikoy, HmeromhniaEpistrofhs, DF) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {out.lineAa, l.stamp, l.noteAa, out.itemAa, l.quantity, regional::toDbText(kDeliveryLineDate), l.df});
    tx.commit();
    return out;
}

// Gathers a line, its item and the stock of the item's code. Nothing comes back for a deleted
// line, for an unknown id or for a line whose item is gone; lineDeleted() tells the first case
// from the others. A missing stock row only leaves `stock` unset, and changeLine() tests for that.
std::optional<LineRows> PressStore::lineRows(int64_t lineAa)
{
    Statement& st =
        db_.cached("SELECT l.AA, l.AA_eidoys, l.Pososthta_parastatikoy, l.DF, e.Kvdikos, e.posothta, e.AA_katasthmatos,"
                   " e.promhueia, e.Exei_epistraffei FROM Eidh_parastatikoy l"
                   " JOIN Eidos e ON e.rowid = (SELECT rowid FROM Eidos WHERE AA = l.AA_eidoys LIMIT 1)"
                   " WHERE l.AA = ? AND l.einaiDiagrameno = 0 ORDER BY l.rowid LIMIT 1");
    st.bind(1, lineAa);
    std::optional<LineRows> r;
    if (st.step()) {
        r.emplace();
        r->lineAa = st.column(0).toInt64();
        r->itemAa = st.column(1).toInt64();
        r->lineQuantity = st.column(2).toInt64();
        r->lineDf = st.column(3).toInt64();
        r->itemCode = st.column(4).toText();
        r->itemQuantity = st.column(5).toInt64();
        r->itemStamp = int32_t(st.column(6).toInt64());
        r->commission = st.column(7).toDouble();
        r->returned = st.column(8).toBool();
    }
    st.reset();
    if (!r)
        return r;
    Statement& s2 = db_.cached("SELECT synolo_posothtas, Na_exei_elaxisth_posothta, Elaxisth_posothta"
                               " FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY Kvdikos_eidoys, rowid LIMIT 1");
    s2.bind(1, r->itemCode);
    if (s2.step()) {
        r->stock = s2.column(0).toInt64();
        r->watchMinimum = s2.column(1).toBool();
        r->minimum = s2.column(2).toInt64();
    }
    s2.reset();
    return r;
}

// False also when no row has this id, which lets callers tell a line deleted meanwhile from one
// that cannot be found.
bool PressStore::lineDeleted(int64_t lineAa)
{
    const auto mark =
        db_.scalar("SELECT einaiDiagrameno FROM Eidh_parastatikoy WHERE AA = ? ORDER BY rowid LIMIT 1", {lineAa});
    return mark && mark->toInt64() != 0;
}

// Reads, tests and writes in one transaction, and each early return or throw comes before the
// first write. A deleted line, or amounts other than those the window showed, end as
// ChangedMeanwhile; a line or stock row that cannot be found throws. `allowed` is asked last, with
// the rows just read, and an empty function permits the change. With increaseOnly, c.quantity is
// an amount to add to the line; otherwise it is the line's new quantity.
PressStore::ChangeOutcome PressStore::changeLine(const LineChange& c,
                                                 const std::function<bool(const LineRows&)>& allowed)
{
    using K = ChangeOutcome::Kind;
    Transaction tx(db_);
    const std::optional<LineRows> rows = lineRows(c.lineAa);
    if (!rows && lineDeleted(c.lineAa))
        return {K::ChangedMeanwhile};
    if (!rows)
        throw DbError(dberr::NoCurrentRecord, "Η γραμμή του δελτίου δεν βρέθηκε");
    // The stock moves by the difference from what the window showed: that must still be so.
    if (rows->lineQuantity != c.quantityBefore || rows->lineDf != c.dfBefore)
        return {K::ChangedMeanwhile};
    if (!rows->stock)
        throw DbError(dberr::NoCurrentRecord, "Δεν βρέθηκε η εγγραφή αποθήκης του είδους " + rows->itemCode);
    if (allowed && !allowed(*rows))
        return {K::NotAllowed};

    // Both forms hold exactly one placeholder, so the same list of values fits either; the line's
    // UPDATE further down does likewise.
    const std::string quantitySet = c.increaseOnly ? "posothta + ?" : "?";
    db_.execute("UPDATE Eidos SET AA_katasthmatos = ?, Perigrafh = ?, promhueia = ?, timh_pvlhshs = ?, posothta = " +
                    quantitySet + ", Perigrafh_teyxoys = ? WHERE AA = ?",
                {c.stamp, c.title, c.commission, c.price, c.quantity, c.issueDescription, rows->itemAa});

    // Going from 10 with df 2 to 7 with df 3 moves the stock by -3 + 1 = -2. With increaseOnly and
    // a quantity of 4 it moves by 4, whatever c.df holds.
    const int64_t stockMove =
        c.increaseOnly ? int64_t(c.quantity) : (int64_t(c.quantity) - c.quantityBefore) + (int64_t(c.df) - c.dfBefore);
    db_.execute("UPDATE Posothta_eidvn SET AA_katasthmatos = ?, synolo_posothtas = synolo_posothtas + ?,"
                " Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = ?"
                " WHERE rowid = (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?"
                " ORDER BY Kvdikos_eidoys, rowid LIMIT 1)",
                {c.stamp, stockMove, c.watchMinimum, c.minimum, rows->itemCode});

    // An increase keeps the stored df, in line with the stock move above, which leaves c.df out.
    // The value written is also returned to the caller.
    const int64_t df = c.increaseOnly ? rows->lineDf : c.df;
    db_.execute("UPDATE Eidh_parastatikoy SET AA_katasthmatos = ?, Pososthta_parastatikoy = " +
                    std::string(c.increaseOnly ? "Pososthta_parastatikoy + ?" : "?") +
                    ", HmeromhniaEpistrofhs = ?, DF = ? WHERE AA = ? AND einaiDiagrameno = 0",
                {c.stamp, c.quantity, regional::toDbText(kDeliveryLineDate), df, c.lineAa});
    tx.commit();
    return {K::Changed, df};
}

// A single sale line with this code is enough for deleteLine() to refuse.
bool PressStore::codeOnSaleLines(const std::string& itemCode)
{
    return db_.scalar("SELECT 1 FROM Eidh_timologioy WHERE Kvdjios = ? LIMIT 1", {itemCode}).has_value();
}

// Reasons to refuse are tested in a fixed order and the first that applies is returned: line gone,
// amounts changed, item returned, code sold, not allowed. Nothing has been written by then. After
// that the item and the line are marked deleted and the stock loses what the line had brought.
PressStore::DeleteOutcome PressStore::deleteLine(int64_t lineAa, int64_t quantityShown, int64_t dfShown,
                                                 const std::function<bool(const LineRows&)>& allowed)
{
    Transaction tx(db_);
    const std::optional<LineRows> rows = lineRows(lineAa);
    if (!rows)
        return lineDeleted(lineAa) ? DeleteOutcome::ChangedMeanwhile : DeleteOutcome::Missing;
    if (rows->lineQuantity != quantityShown || rows->lineDf != dfShown)
        return DeleteOutcome::ChangedMeanwhile;
    if (rows->returned)
        return DeleteOutcome::Returned;
    if (codeOnSaleLines(rows->itemCode))
        return DeleteOutcome::Sold;
    if (allowed && !allowed(*rows))
        return DeleteOutcome::NotAllowed;
    using K = DeleteOverwrite::Kind;
    // Overwrites the item's codes, so the stock update below has to use rows->itemCode, which was
    // read beforehand.
    SoftDeleteRow(db_, "Eidos", rows->itemAa,
                  {{"Kvdikos", K::SemicolonSerial}, {"Kvdikos_ekdoshs", K::SemicolonSerial}});
    // Takes off what addLine() put on: a line of 10 with a df of 2 lowers the stock by 12. The
    // minimum of the code is switched off and set to 0 as well.
    db_.execute("UPDATE Posothta_eidvn SET AA_katasthmatos = ?, synolo_posothtas = synolo_posothtas - ?,"
                " Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = 0"
                " WHERE rowid = (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?"
                " ORDER BY Kvdikos_eidoys, rowid LIMIT 1)",
                {CurrentMinuteStamp, rows->lineQuantity + rows->lineDf, false, rows->itemCode});
    // lineRows() has found this live line within the same transaction, so the lookup has a result
    // and is read without a test.
    const int64_t lineRowid = db_.scalar("SELECT rowid FROM Eidh_parastatikoy WHERE AA = ? AND einaiDiagrameno = 0"
                                         " ORDER BY rowid LIMIT 1",
                                         {lineAa})
                                  ->toInt64();
    // The serial itself becomes the deletion mark: einaiDiagrameno goes from 0 to this number, and
    // the queries that ask for 0 pass the line over.
    const int32_t serial = NextCounterValue(db_, "aa_sbhmeno");
    db_.execute("UPDATE Eidh_parastatikoy SET einaiDiagrameno = ?, AA_katasthmatos = ? WHERE rowid = ?",
                {serial, CurrentMinuteStamp, lineRowid});
    tx.commit();
    return DeleteOutcome::Deleted;
}

// Adds a stock row for each code in `lines` that has none. The result counts the rows added, not
// those that were trimmed.
int PressStore::repairStockRows(const std::vector<RepairLine>& lines, int32_t stamp)
{
    Transaction tx(db_);
    // Trimming goes first because the lookup below compares codes exactly: a row stored as "123 "
    // would be missed for "123" and a second one added. The length test spares the rows that have
    // nothing to trim.
    db_.execute("UPDATE Posothta_eidvn SET Kvdikos_eidoys = trim(Kvdikos_eidoys)"
                " WHERE length(Kvdikos_eidoys) <> length(trim(Kvdikos_eidoys))");
    int added = 0;
    for (const RepairLine& l : lines) {
        // Also finds a row added earlier in this loop: two lines of a new code with 5 and 3 give
        // one row, holding 5.
        if (db_.scalar("SELECT 1 FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? LIMIT 1", {l.itemCode}))
            continue;
        db_.execute("INSERT INTO Posothta_eidvn (aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas)"
                    " VALUES (?, ?, ?, ?)",
                    {l.itemAa, stamp, l.itemCode, l.quantity});
        ++added;
    }
    tx.commit();
    return added;
}

} // namespace kiostra::press
