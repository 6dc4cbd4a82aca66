/*
 * Reads and writes the sales tables at each stage of a document: the lists and head, the item and
 * stock lookups, the number and stock updates, the retiring of an issued document, the drawer's
 * sums and the reload of a document for a change. The functions keep no state of their own; what
 * they share is the database passed in, and a missing row mostly comes back as an empty optional,
 * false or zero. None of them opens a transaction, so a caller that needs several writes to stand
 * or fall together has to wrap them. Cached statements are stepped, copied out and reset before
 * the function returns.
 */
#include "sales/SalesStore.h"

#include "common/Counters.h"
#include "platform/Database.h"
#include "platform/Regional.h"
#include "platform/Text.h"
#include "sales/LineMath.h"

namespace kiostra::sales {

namespace {

// A numeric field as the grid's plain text; null stays empty.
std::string numberText(const Value& v)
{
    if (v.isNull())
        return {};
    // Integers are printed directly and never pass through a double, so a large id keeps all its
    // digits.
    if (v.isInteger())
        return std::to_string(v.toInt64());
    return plainText(v.toDouble());
}

// A date that cannot be read throws instead of giving an empty date, so a document is never loaded
// with a made-up day.
QDate dateOf(const Value& v)
{
    const auto dt = regional::fromDbText(v.toText());
    if (!dt || !dt->date().isValid())
        throw DbError(dberr::General, "the document has no valid date");
    return dt->date();
}

// Tries a full date and time first, then a bare time, both shown as HH:mm. Text that reads as
// neither is returned as stored, so an odd time does not stop the document from loading.
std::string timeText(const Value& v)
{
    const std::string raw = v.toText();
    if (const auto dt = regional::fromDbText(raw))
        return dt->time().toString("HH:mm").toStdString();
    if (const auto t = regional::parseTime(raw))
        return t->toString("HH:mm").toStdString();
    return raw;
}

// Expects the id in column 0 and the name in column 1. The order comes from the query, which sorts
// the names as stored; the trimming happens afterwards and does not sort again.
std::vector<ListEntry> trimmedList(Statement& s)
{
    std::vector<ListEntry> out;
    while (s.step())
        out.push_back({trimmed(s.column(1).toText(), kBlanksAndTabs), s.column(0).toInt64()});
    s.reset();
    return out;
}

} // namespace

// ---- The lists and the document head ------------------------------------------------------

std::vector<ListEntry> LiveDocumentTypes(Database& db)
{
    return trimmedList(
        db.cached("SELECT AA, perigrafh FROM Parastatika WHERE einaiDiagrameno = 0 ORDER BY perigrafh, rowid"));
}

std::vector<ListEntry> LiveCustomers(Database& db)
{
    return trimmedList(
        db.cached("SELECT AA, Epvnymia FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia, rowid"));
}

// The deletion mark is not tested, so a deleted type still gives its series and stock direction;
// only an id without a row gives nullopt.
std::optional<DocumentTypeRow> ReadDocumentType(Database& db, int64_t id)
{
    auto& s = db.cached("SELECT Shra, Eisagei_sthn_apouhkh FROM Parastatika WHERE AA = ? ORDER BY rowid LIMIT 1");
    s.bind(1, id);
    std::optional<DocumentTypeRow> row;
    if (s.step())
        row = DocumentTypeRow{s.column(0).toText(), s.column(1).toBool()};
    s.reset();
    return row;
}

// An unknown type gives 0, so a caller that proposes the last number + 1 arrives at 1.
int64_t LastNumberOfType(Database& db, int64_t typeId)
{
    const auto last = db.scalar("SELECT Ariumos FROM Parastatika WHERE AA = ?", {typeId});
    return last ? last->toInt64() : 0;
}

// The range is half open, from the day itself up to but not including the next one, so a time of
// day stored with the date still falls inside. Retired documents do not count: a type whose only
// document of the day was retired is reported as not stored.
bool TypeStoredOn(Database& db, int64_t typeId, const QDate& day)
{
    // The day's range is the selective term: the unary plus keeps the planner off the type
    // index, which would walk every document of the type.
    return db
        .scalar("SELECT 1 FROM Timologio WHERE Hmeromhnia >= ? AND Hmeromhnia < ?"
                " AND +einaiDiagrameno = 0 AND +AA_eisoys_parastatikoy = ? LIMIT 1",
                {regional::toDbText(day), regional::toDbText(day.addDays(1)), typeId})
        .has_value();
}

// The number of a retired document is free again: if 7 was issued and retired today, 7 is not
// taken.
bool DocumentNumberTaken(Database& db, int64_t typeId, int64_t number, const QDate& day)
{
    // Numbers restart every day, so a number is taken only among the live documents of the
    // type dated that day.
    return db
        .scalar("SELECT 1 FROM Timologio WHERE Hmeromhnia >= ? AND Hmeromhnia < ? AND +Ariumos = ?"
                " AND +einaiDiagrameno = 0 AND +AA_eisoys_parastatikoy = ? LIMIT 1",
                {regional::toDbText(day), regional::toDbText(day.addDays(1)), number, typeId})
        .has_value();
}

std::optional<CustomerDetails> ReadCustomerDetails(Database& db, int64_t id)
{
    // The column order is the contract here: code, profession, address, city, post code, tax
    // number and tax office follow the window's boxes CustomerCode to TaxOffice. The loop below
    // copies by position, so a column added or moved must be matched in the array and in whoever
    // reads it.
    auto& s = db.cached(
        "SELECT kvdikos, Epaggelma, dieyuhnsh, Polh, TK, AFM, DOY FROM Pelatologio WHERE AA = ? ORDER BY rowid LIMIT 1");
    s.bind(1, id);
    std::optional<CustomerDetails> details;
    if (s.step()) {
        details.emplace();
        for (int i = 0; i < int(details->size()); ++i)
            (*details)[size_t(i)] = s.column(i).toText();
    }
    s.reset();
    return details;
}

bool CustomerExists(Database& db, int64_t id)
{
    return db.scalar("SELECT 1 FROM Pelatologio WHERE AA = ?", {id}).has_value();
}

// ---- Items and stock ----------------------------------------------------------------------

CodeLookup FindSaleItem(Database& db, const std::string& code)
{
    auto& s = db.cached("SELECT AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
                        " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara FROM Eidos WHERE Kvdikos = ?"
                        " ORDER BY Kvdikos, rowid");
    s.bind(1, code);
    // Two answers come back: the item that may be sold, and whether the code exists at all. With
    // anyRow set and no item, the caller can tell a code without a usable row from an unknown one.
    CodeLookup found;
    while (s.step()) {
        found.anyRow = true;
        const bool press = s.column(9).toBool();
        // A row with the press flag is taken whatever its date; any other item counts only through
        // its row dated 1800-01-01. The test looks at the start of the text, so a time after the
        // date does not matter. For a non-press code with rows dated 2004-03-01 and 1800-01-01,
        // the first is skipped and the second is taken.
        if (!press && s.column(5).toText().rfind("1800-01-01", 0) != 0)
            continue;
        // The fields are filled by position and not in column order: the issue, column 7, comes
        // before the VAT and the price, columns 3 and 4. Changing the SELECT means renumbering
        // here.
        found.item = ItemRow{s.column(0).toInt64(), s.column(1).toText(), s.column(2).toText(),
                             s.column(7).toText(),  s.column(3).toInt(),  s.column(4).toDouble(),
                             s.column(6).toInt64(), s.column(8).toBool(), press};
        break;
    }
    s.reset();
    return found;
}

// When several items carry the same barcode, the one with the lowest rowid wins, so repeated scans
// give the same item.
std::optional<BarcodeHit> FindItemByBarcode(Database& db, const std::string& barcode)
{
    auto& b = db.cached("SELECT AA, Kvdikos FROM Eidos WHERE barcode = ? ORDER BY barcode, rowid LIMIT 1");
    b.bind(1, barcode);
    std::optional<BarcodeHit> hit;
    if (b.step())
        hit = BarcodeHit{b.column(0).toInt64(), b.column(1).toText()};
    b.reset();
    return hit;
}

std::optional<std::string> FindCodeByTitleAndIssue(Database& db, const std::string& title, const std::string& issue)
{
    // The collation counts trailing blanks: the issue is compared trimmed; the title keeps the
    // index seek.
    auto& s =
        db.cached("SELECT Kvdikos FROM Eidos WHERE Perigrafh = ? AND trim(Perigrafh_teyxoys) = ? COLLATE GREEK_NOCASE"
                  " ORDER BY Perigrafh, Perigrafh_teyxoys, rowid LIMIT 1");
    // Only the stored issue is trimmed in the query, so the caller must pass the issue without
    // blanks around it.
    s.bind(1, title).bind(2, issue);
    std::optional<std::string> code;
    if (s.step())
        code = s.column(0).toText();
    s.reset();
    return code;
}

// No stock row gives nullopt, which is different from a row that holds 0; callers can report the
// first as a missing row and the second as no stock.
std::optional<long> StockOnHand(Database& db, const std::string& code)
{
    auto& s = db.cached("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1");
    s.bind(1, code);
    std::optional<long> stock;
    if (s.step())
        stock = long(s.column(0).toInt64());
    s.reset();
    return stock;
}

void SetCatalogueRetailPrice(Database& db, const std::string& code, double price)
{
    // The inner select narrows the update to one row, the first dated 1800-01-01; the code's other
    // rows keep their price. Without such a row nothing changes and no error is raised.
    db.execute("UPDATE Eidos SET timh_pvlhshs = ? WHERE rowid = (SELECT rowid FROM Eidos WHERE Kvdikos = ?"
               " AND substr(Hmeromhnia_Deltioy, 1, 10) = '1800-01-01' ORDER BY rowid LIMIT 1)",
               {price, code});
}

// ---- Storing and retiring a document --------------------------------------------------------

bool RetireDocument(Database& db, int64_t id)
{
    // Doubles as the first check: a document that is missing or already retired has no live row,
    // and the function ends before it draws a counter value or touches stock.
    const auto type =
        db.scalar("SELECT AA_eisoys_parastatikoy FROM Timologio WHERE AA = ? AND einaiDiagrameno = 0", {id});
    if (!type)
        return false;
    const auto brings = db.scalar("SELECT Eisagei_sthn_apouhkh FROM Parastatika WHERE AA = ?", {*type});
    const bool broughtBack = brings && brings->toBool();
    // Retired only while still live: a second till retiring it too changes nothing.
    db.execute("UPDATE Timologio SET einaiDiagrameno = ? WHERE AA = ? AND einaiDiagrameno = 0",
               {NextCounterValue(db, "aa_sbhmeno"), id});
    // changes() speaks for the latest statement, so it must be read before any other write.
    // Stopping here keeps the stock from being given back twice.
    if (db.changes() != 1)
        return false;
    auto lines =
        db.prepare("SELECT Kvdjios, Posothta FROM Eidh_timologioy WHERE einaiDiagrameno = 0 AND AA_timologioy = ?");
    lines.bind(1, id);
    // The lines are copied out before any stock is written, so the updates do not run while the
    // select is still being stepped. They must also be read before the last update marks them
    // deleted, since the select takes live lines only.
    std::vector<std::pair<std::string, int64_t>> moves;
    while (lines.step())
        moves.emplace_back(lines.column(0).toText(), lines.column(1).toInt64());
    // Undoes the document's effect on stock: retiring a sale of 3 pieces adds 3, retiring a return
    // of 3 takes 3 away. If the type's row is gone, the document is treated as a sale.
    for (const auto& [code, qty] : moves)
        db.execute("UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas + ? WHERE rowid ="
                   " (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1)",
                   {broughtBack ? -qty : qty, code});
    db.execute("UPDATE Eidh_timologioy SET einaiDiagrameno = 1 WHERE AA_timologioy = ?", {id});
    return true;
}

// The sign of pieces gives the direction: 10 in stock with -3 becomes 7. The sum is made inside
// the update, so no earlier reading of the stock is written back, and nothing here stops it from
// going below zero. False means that no stock row was found. The code should arrive without blanks
// around it, because the second query trims only the stored side.
bool MoveStock(Database& db, const std::string& code, int64_t pieces)
{
    const Params moved{pieces, code};
    db.cached("UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas + ? WHERE rowid ="
              " (SELECT rowid FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1)")
        .bindAll(moved)
        .execute();
    // The second update may run only when the first touched no row; otherwise the pieces would be
    // moved twice.
    if (db.changes() != 0)
        return true;
    // A stored code with blanks around it misses the index seek above; the walk compares
    // both sides trimmed.
    db.cached(
          "UPDATE Posothta_eidvn SET synolo_posothtas = synolo_posothtas + ? WHERE rowid ="
          " (SELECT rowid FROM Posothta_eidvn WHERE trim(Kvdikos_eidoys) = ? COLLATE GREEK_NOCASE ORDER BY rowid LIMIT 1)")
        .bindAll(moved)
        .execute();
    return db.changes() != 0;
}

// With restart the number is written as given, which lets the count go down again for a new day.
// Without it the stored number can only rise: with 12 stored, storing 9 leaves 12, while a restart
// with 9 sets 9.
void SetLastNumber(Database& db, int64_t typeId, int64_t number, bool restart)
{
    db.execute(restart ? "UPDATE Parastatika SET Ariumos = ? WHERE AA = ?"
                       : "UPDATE Parastatika SET Ariumos = max(Ariumos, ?) WHERE AA = ?",
               {number, typeId});
}

// ---- The drawer, the document search and the change ----------------------------------------

DrawerTill ComputeDrawerTill(Database& db, const QDate& day)
{
    // Dates are stored without time; the range keeps a stray time of day inside its day.
    // Only the document's own deletion mark counts: a document of a deleted type still counts.
    // Card payments (Ejoflhsh 2, as the sales reports tell card sales) never pass the drawer;
    // every other mode is cash.
    auto& s = db.cached("SELECT total(CASE WHEN p.Eisagei_sthn_apouhkh = 0 THEN t.Synolikh_ajia END),"
                        " total(CASE WHEN p.Eisagei_sthn_apouhkh <> 0 THEN t.Synolikh_ajia END)"
                        " FROM Timologio t INNER JOIN Parastatika p ON t.AA_eisoys_parastatikoy = p.AA"
                        " WHERE t.einaiDiagrameno = 0 AND p.DenMetexeiStoTameio = 0 AND coalesce(t.Ejoflhsh, 0) <> 2"
                        " AND t.Hmeromhnia >= ? AND t.Hmeromhnia < ?");
    // total() gives 0 when no row matches and skips the nulls of the CASE without ELSE, so a day
    // without documents yields 0 and 0. Returns are summed apart and not subtracted: cash sales of
    // 100 and 20 with a return of 15 give sales 120 and returns 15.
    s.bind(1, regional::toDbText(day)).bind(2, regional::toDbText(day.addDays(1)));
    DrawerTill till;
    if (s.step()) {
        till.sales = s.column(0).toDouble();
        till.returns = s.column(1).toDouble();
    }
    s.reset();
    return till;
}

// Throws when the document is no longer live or its date cannot be read, so the caller gets either
// a whole document or none. Head and lines use statements prepared for this call, which need no
// reset when it throws.
LoadedDocument ReadLiveDocument(Database& db, int64_t aa)
{
    LoadedDocument d;
    auto head = db.prepare(
        "SELECT AA_eisoys_parastatikoy, Shra, Ariumos, Hmeromhnia, Vra, AA_pelath, Epvnymia, SynolikhAjiaSeDrx,"
        " Isothmia, ToposApostolhs, ToposProorismoy, SkoposDiakhnhshs, Ejoflhsh"
        " FROM Timologio WHERE AA = ? AND einaiDiagrameno = 0 ORDER BY rowid LIMIT 1");
    head.bind(1, aa);
    if (!head.step())
        throw DbError(dberr::NoCurrentRecord, "the document is no longer live");
    d.type = head.column(0).toInt64();
    d.series = head.column(1).toText();
    d.number = head.column(2).toText();
    d.date = regional::formatDate(dateOf(head.column(3)));
    d.time = timeText(head.column(4));
    d.customer = head.column(5).toInt64();
    d.name = head.column(6).toText();
    d.drachma = regional::format(head.column(7).toDouble(), "###,###,##0");
    d.rate = head.column(8).toDouble();
    d.dispatch = head.column(9).toText();
    d.destination = head.column(10).toText();
    d.purpose = head.column(11).toText();
    d.payment = int(head.column(12).toInt64());

    auto lines =
        db.prepare("SELECT Kvdjios, Perigrafh, Perigrafh_teyxoys, MonadaMetrhshs, Posothta, fpa, timh_xvris_fpa,"
                   " AjiaProThsEkptvshs, PosostoEkptvshs, AjiaEkptvshs, Ajia_meta_thn_ekptvsh, AjiaFPA, AA_eidoys,"
                   " Kathgoria_tameiakhs, ajiaSeEyro"
                   " FROM Eidh_timologioy WHERE einaiDiagrameno = 0 AND AA_timologioy = ? ORDER BY rowid");
    lines.bind(1, aa);
    while (lines.step()) {
        LoadedLine l;
        // The first twelve columns go by position into consecutive grid cells starting at
        // col::Code, so the SELECT and the grid's column order must change together. The texts are
        // copied as they are; from quantity on, numberText leaves a null as an empty cell. The
        // last three columns have cells of their own and are placed by name.
        for (int k = 0; k < 4; ++k) // code, description, issue, unit
            l.cells[size_t(col::Code + k)] = lines.column(k).toText();
        for (int k = 4; k < 12; ++k) // quantity .. VAT value
            l.cells[size_t(col::Code + k)] = numberText(lines.column(k));
        l.cells[col::ItemId] = numberText(lines.column(12));
        l.cells[col::Department] = numberText(lines.column(13));
        l.cells[col::Total] = numberText(lines.column(14));
        d.lines.push_back(std::move(l));
    }
    return d;
}

// Builds a line of fixed widths, so the entries align in a list with a monospaced font: name 15,
// date 8, series 6, number 6 and total 11, with single blanks between the first four, 49
// characters in all. A longer name is cut to 15.
std::string DocumentListLine(const std::string& name, const QDate& date, const std::string& series, int64_t number,
                             double total)
{
    return padRight(leftChars(name, 15), 15) + " " + date.toString("dd-MM-yy").toStdString() + " " +
        padLeft(series, 6) + " " + padLeft(std::to_string(number), 6) +
        padLeft(regional::format(total, "###,###,##0.00"), 11);
}

std::vector<DocumentListEntry> SearchIssuedDocuments(Database& db, const QDate& from, const QDate& to,
                                                     std::optional<int64_t> customer)
{
    std::string sql = "SELECT Epvnymia, Hmeromhnia, Shra, Ariumos, Synolikh_ajia, AA FROM Timologio"
                      " WHERE Hmeromhnia >= ? AND Hmeromhnia < ? AND einaiDiagrameno = 0";
    // The last day is included, since the upper bound is the day after it. The values must stand
    // in the order of the question marks, which is why the customer is added to the query and to
    // the list in the same step.
    Params params{regional::toDbText(from), regional::toDbText(to.addDays(1))};
    if (customer) {
        sql += " AND AA_pelath = ?";
        params.emplace_back(*customer);
    }
    sql += " ORDER BY Epvnymia, Ariumos, Hmeromhnia";
    auto s = db.prepare(sql);
    s.bindAll(params);
    std::vector<DocumentListEntry> out;
    while (s.step()) {
        // An unreadable date leaves the date part of the line empty and the document stays in the
        // list, where loading it would throw.
        const auto when = regional::fromDbText(s.column(1).toText());
        out.push_back({DocumentListLine(s.column(0).toText(), when ? when->date() : QDate(), s.column(2).toText(),
                                        s.column(3).toInt64(), s.column(4).toDouble()),
                       s.column(5).toInt64()});
    }
    return out;
}

} // namespace kiostra::sales
