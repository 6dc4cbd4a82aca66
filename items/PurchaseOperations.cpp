/*
 * Writes purchases to the store: inserting, changing and deleting a line while keeping three other
 * records in step, namely the item's catalogue row, its stock total and the totals of the supplier
 * document. Each operation runs inside guarded(), which turns exceptions into one message. Insert
 * and change first check the form and put their questions, then build the values, and only then
 * open a transaction for the writes. Change and delete take the old line's share of the document
 * totals from the LoadedPurchase given by the caller, but read the purchase row again for its
 * pieces and date stamp. A path that throws or refuses leaves before the commit.
 */
#include "items/PurchaseOperations.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "items/PurchaseChecks.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <limits>
#include <string>

namespace kiostra::items {

namespace {

using Fields = std::vector<std::pair<const char*, Value>>;

const char* const kDuplicate = "Υπάρχει καταχωρημένο είδος με αυτά τα στοιχεία";
// The trailing space matters: guarded() appends the error number directly, as in "... με αριθμό
// 381".
const char* const kInsertError = "Λάθος κατα την καταχώρηση του είδους με αριθμό ";
const char* const kChangeError = "Λάθος κατα την μεταβολή του είδους με αριθμό ";
const char* const kDeleteError = "Λάθος κατα τη διαγραφή του είδους με αριθμό ";

// Runs one operation; every error becomes one message and Failed.
template <typename F> Outcome guarded(Messages& m, const char* errorText, F&& body, bool withDescription = false)
{
    int number = 0;
    std::string description;
    try {
        // A refusal is an ordinary result and passes straight through; the body has already shown
        // its own message.
        return body();
    } catch (const DbError& e) {
        // A duplicate key gets its own text without a number, since the user can act on it.
        if (e.number() == dberr::DuplicateKey) {
            m.show(kDuplicate, "Προσοχή", MsgIcon::Exclamation);
            return Outcome::Failed;
        }
        number = e.number();
        description = e.what();
    } catch (const regional::VbError& e) {
        number = e.number();
        description = e.what();
    } catch (const ItemsFault& e) {
        number = e.number();
        description = e.what();
    } catch (const std::exception& e) {
        // The general handler must stay last. ItemsFault is itself a std::exception, so an earlier
        // general handler would catch it and lose its number.
        number = dberr::General;
        description = e.what();
    }
    std::string text = errorText + std::to_string(number);
    // Only the deletion asks for the description; the other operations show just the number.
    if (withDescription)
        text += "\r" + description;
    m.show(text, "Προσοχή", MsgIcon::Critical);
    return Outcome::Failed;
}

// Gives "?, ?, ?" for 3 and an empty text for 0.
std::string placeholders(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

// Names and values are collected in one loop, so each placeholder meets its own column. The names
// go into the SQL text unbound and must therefore be fixed column names from the code; only values
// are bound.
void insertRow(Database& db, const Fields& fields)
{
    std::string cols;
    Params values;
    for (const auto& [name, value] : fields) {
        cols += cols.empty() ? "" : ", ";
        cols += name;
        values.push_back(value);
    }
    db.execute("INSERT INTO Eidos (" + cols + ") VALUES (" + placeholders(fields.size()) + ")", values);
}

void updateRow(Database& db, const char* table, int64_t rowid, const Fields& fields)
{
    std::string sets;
    Params values;
    for (const auto& [name, value] : fields) {
        sets += sets.empty() ? "" : ", ";
        sets += std::string(name) + " = ?";
        values.push_back(value);
    }
    // Bound last because its placeholder stands after those of the SET list. The field list must
    // not be empty, or the statement would have nothing between SET and WHERE.
    values.push_back(rowid);
    db.execute(std::string("UPDATE ") + table + " SET " + sets + " WHERE rowid = ?", values);
}

// The catalogue refresh of insert and change; the retail price only when `setPrice`.
Fields catalogueRefresh(const PurchaseForm& f, bool setPrice, bool withNetworkBarcode)
{
    // VAT code, department and supplier are dereferenced below without a test. Callers must have
    // run PurchaseRowFromForm() on the same form first, which throws when one of them is missing.
    Fields out;
    out.push_back({"AA_katasthmatos", CurrentMinuteStamp});
    out.push_back({"promhueia", SingleOf(trimmed(f.box[box::DiscountValue]))});
    // Leaving the column out keeps the price already stored, which is how a No to the price
    // question takes effect.
    if (setPrice)
        out.push_back({"timh_pvlhshs", SingleOf(f.box[box::RetailPrice])});
    out.push_back({"fpa", *f.vatCode()});
    out.push_back({"Kathgoria_tameiakhs", *f.department});
    out.push_back({"Ajia_ana_temaxio", SingleOf(f.box[box::UnitCostWithoutVat])});
    out.push_back({"aa_promhueyth", *f.supplier});
    // Set by the change operation only; an insert leaves the catalogue row's network barcode as it
    // is.
    if (withNetworkBarcode)
        out.push_back({"BarcodeSthnArgos", trimmed(f.box[box::NetworkBarcode])});
    out.push_back({"PosostoKerdoys", SingleOf(f.box[box::ProfitPercent])});
    out.push_back({"PosostoEkptvshs", SingleOf(f.box[box::DiscountPercent])});
    out.push_back({"Ajia_deltioy", SingleOf(f.box[box::UnitValue])});
    out.push_back({"AjiaEkptvshs", SingleOf(f.box[box::DiscountValue])});
    return out;
}

// The price question when the catalogue's price is above the entry's. true: set the price.
bool askLowerPrice(const CatalogueRow& row, const PurchaseForm& f, Messages& m)
{
    if (row.retailPrice.isNull() || !(row.retailPrice.toDouble() > SingleOf(f.box[box::RetailPrice])))
        return true;
    return m.show("Η τιμή πώλησης είναι μεγαλύτερη από την τιμή που εισάγεται.\rNα γίνει η αλλαγή της τιμής;",
                  "Αλλαγή τιμής", MsgIcon::Question, MsgButtons::YesNo, 1) == MsgResult::Yes;
}

struct StockRow {
    int64_t rowid = 0;
    int64_t total = 0;
};

// Finds the stock row by item code, the lowest rowid if there are several, and nullopt if there is
// none. The statement is cached and shared between calls, so the values are copied out and the
// statement is reset before returning.
std::optional<StockRow> findStock(Database& db, const std::string& code)
{
    Statement& st = db.cached("SELECT rowid, synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?"
                              " ORDER BY Kvdikos_eidoys, rowid LIMIT 1");
    st.bindAll({code});
    std::optional<StockRow> r;
    if (st.step())
        r = StockRow{st.column(0).toInt64(), st.column(1).toInt64()};
    st.reset();
    return r;
}

// Stock is summed in 64 bits and must fit into 32 when stored: 2147483647 plus 1 throws error 6
// instead of wrapping round. Callers use it before their commit, so nothing of the operation is
// kept.
int32_t checkedLong(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        throw regional::VbError(6, "Overflow");
    return int32_t(v);
}

struct FoundRow {
    std::string code, description;
};

// The column name becomes part of the SQL text, so callers pass fixed names; the value is bound.
// Among equal values the lowest rowid wins, and callers compare its code with the form's.
std::optional<FoundRow> firstRowWhere(Database& db, const char* column, const std::string& value)
{
    Statement& st = db.cached(std::string("SELECT Kvdikos, Perigrafh FROM Eidos WHERE ") + column + " = ? ORDER BY " +
                              column + ", rowid LIMIT 1");
    st.bindAll({value});
    std::optional<FoundRow> r;
    if (st.step())
        r = FoundRow{st.column(0).toText(), st.column(1).toText()};
    st.reset();
    return r;
}

// The purchase as the table holds it now, in contrast to LoadedPurchase, which the caller
// supplies.
struct PurchaseRow {
    int64_t rowid = 0;
    std::string code;
    int64_t pieces = 0;
    int32_t stamp = 0;
    int64_t deleted = 0;
    DocumentKey key;
};

// Deleted rows are found too: the mark is returned in the deleted field and the caller decides
// what it means.
std::optional<PurchaseRow> findPurchase(Database& db, int64_t aa)
{
    Statement& st =
        db.cached("SELECT rowid, Kvdikos, posothta, AA_katasthmatos, einaiDiagrameno, aa_promhueyth,"
                  " Hmeromhnia_Deltioy, Nr_Deltio_Apostolhs FROM Eidos WHERE AA = ? ORDER BY rowid LIMIT 1");
    st.bindAll({aa});
    std::optional<PurchaseRow> r;
    if (st.step()) {
        PurchaseRow p;
        p.rowid = st.column(0).toInt64();
        p.code = st.column(1).toText();
        p.pieces = st.column(2).toInt64();
        p.stamp = int32_t(st.column(3).toInt64());
        p.deleted = st.column(4).toInt64();
        p.key.supplier = st.column(5).toInt64();
        // A date text that cannot be read leaves the key's date at its default value.
        if (const auto dt = regional::fromDbText(st.column(6).toText()))
            p.key.date = dt->date();
        p.key.number = st.column(7).toText();
        r = p;
    }
    st.reset();
    return r;
}

// The writes of a deletion, in their order: stock, document totals, the row's deletion mark.
void deleteRow(Database& db, const PurchaseRow& purchase, const LoadedPurchase& loaded, bool fourDecimals)
{
    // The stock row is looked up before any write, by the code in the purchase row itself; without
    // one the deletion stops.
    const auto stock = findStock(db, purchase.code);
    if (!stock)
        throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε το υπόλοιπο του είδους");
    // Takes the row's pieces out of stock: a total of 10 less a purchase of 4 leaves 6.
    db.execute("UPDATE Posothta_eidvn SET synolo_posothtas = ?, AA_katasthmatos = ? WHERE rowid = ?",
               {checkedLong(stock->total - purchase.pieces), CurrentMinuteStamp, stock->rowid});
    // An unknown VAT code counts as rate 0 here, so an old line can still be taken out of the
    // totals.
    const TotalsDelta removed =
        LineContribution(loaded.value, VatRateOfCode(loaded.vatCode).value_or(0), loaded.pieces, fourDecimals);
    // The same contribution an insert would add goes in with its signs turned, under the document
    // key read from the row.
    AddToDocumentTotals(db, purchase.key, {-removed.value, -removed.vat, -removed.pieces});
    // The row stays in the table; a serial number in the deletion column marks it. Zero means not
    // deleted, which is what DeletePurchase() tests.
    const int32_t serial = NextCounterValue(db, "AA_sbhmeno");
    db.execute("UPDATE Eidos SET einaiDiagrameno = ?, AA_katasthmatos = ? WHERE rowid = ?",
               {serial, CurrentMinuteStamp, purchase.rowid});
}

} // namespace

// The one place where the line value is rounded, for example 12.344 to 12.34. Both the stored row
// and the document totals use it, so they cannot drift apart by fractions of a cent.
double StoredLineValue(const PurchaseForm& f)
{
    return RoundToCents(SingleOf(f.box[box::LineValue]));
}

// Turns the form into column and value pairs without touching the database. It throws when VAT,
// date, department or supplier is missing, so callers run it before their first write. The
// purchase number AA is not included: an insert adds it, and a change keeps the existing one.
Fields PurchaseRowFromForm(PurchaseForm& f)
{
    Fields out;
    out.push_back({"AA_katasthmatos", CurrentMinuteStamp});
    out.push_back({"Kvdikos", trimmed(f.box[box::Code])});
    out.push_back({"Kvdikos_ekdoshs", trimmed(f.box[box::IssueCode])});
    out.push_back({"Perigrafh", trimmed(f.box[box::Description])});
    const auto vat = f.vatCode();
    if (!vat)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε ΦΠΑ");
    out.push_back({"fpa", *vat});
    out.push_back({"promhueia", SingleOf(trimmed(f.box[box::DiscountValue]))});
    out.push_back({"timh_pvlhshs", SingleOf(trimmed(f.box[box::RetailPrice]))});
    out.push_back({"posothta", WholeOf(trimmed(f.box[box::Pieces]))});
    out.push_back({"Nr_Deltio_Apostolhs", trimmed(f.box[box::DocumentNumber])});
    const auto date = regional::parseDate(f.box[box::DocumentDate]);
    if (!date)
        throw regional::VbError(13, "Type mismatch");
    // Stored in the database's own text form, which findPurchase() reads back with fromDbText().
    out.push_back({"Hmeromhnia_Deltioy", regional::toDbText(*date)});
    if (!f.department)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε τμήμα");
    out.push_back({"Kathgoria_tameiakhs", *f.department});
    out.push_back({"teyxos", f.box[box::IssueNumber]});
    // An empty or blank description is stored as "0"; any other text goes in untrimmed.
    out.push_back({"Perigrafh_teyxoys",
                   trimmed(f.box[box::IssueDescription]).empty() ? std::string("0") : f.box[box::IssueDescription]});
    out.push_back({"Exei_epistraffei", false});
    out.push_back({"EinaiTyposOrZentara", f.press});
    out.push_back({"Yposynolo", StoredLineValue(f)});
    out.push_back({"Ajia_ana_temaxio", SingleOf(f.box[box::UnitCostWithoutVat])});
    if (!f.supplier)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε προμηθευτής");
    out.push_back({"aa_promhueyth", *f.supplier});
    out.push_back({"Pedio25", f.paidCash});
    // The label is shown text and may hold no number. It is corrected in the form itself, which is
    // why the form is not const here.
    if (!regional::isNumeric(f.vatLabel))
        f.vatLabel = "0";
    out.push_back({"AjiaFPA", SingleOf(f.vatLabel)});
    out.push_back({"PosostoKerdoys", SingleOf(f.box[box::ProfitPercent])});
    out.push_back({"PosostoEkptvshs", SingleOf(f.box[box::DiscountPercent])});
    out.push_back({"Ajia_deltioy", SingleOf(f.box[box::UnitValue])});
    out.push_back({"AjiaEkptvshs", SingleOf(f.box[box::DiscountValue])});
    out.push_back({"KATHGORIA_PROIONTOS", f.category});
    out.push_back({"BarcodeSthnArgos", trimmed(f.box[box::NetworkBarcode])});
    out.push_back({"barcode", f.box[box::Barcode]});
    return out;
}

// Writes one purchase line and, for a code not seen before, the item's catalogue row as well.
// Every message that waits for an answer comes before the transaction opens, so no transaction
// stays open while the user thinks.
Outcome InsertPurchase(Database& db, int32_t storeCode, const UserRights& rights, bool fourDecimals, PurchaseForm& f,
                       PriceWork& work, Messages& m)
{
    return guarded(m, kInsertError, [&]() -> Outcome {
        if (!CheckPurchaseEntry(db, storeCode, rights, f, m))
            return Outcome::Refused;
        // Must come before the row is built, because the row and the catalogue refresh both read
        // the unit cost box.
        UnitCostWithoutVat(f, work);
        const std::string code = trimmed(f.box[box::Code]);
        // An item without a barcode has nothing to collide with.
        if (!trimmed(f.box[box::Barcode]).empty()) {
            // A match under the same code is just an earlier row of this item. If A1 already has
            // the barcode, another entry for A1 passes and one for B2 is refused.
            if (auto r = firstRowWhere(db, "barcode", f.box[box::Barcode]); r && r->code != code) {
                m.show("Προσοχή το barcode έχει καταχωρηθεί ξανά, στο είδος " + r->description + "\r και με κωδικό " +
                           r->code,
                       kProgramTitle, MsgIcon::None);
                return Outcome::Refused;
            }
            // The barcode is also compared with the item codes, since the same text may already be
            // the code of another item.
            if (auto r = firstRowWhere(db, "Kvdikos", f.box[box::Barcode]); r && r->code != code) {
                m.show("Προσοχή το barcode έχει καταχωρηθρί ξανά,ως ΚΩΔΙΚΟΣ στο είδος " + r->description, kProgramTitle,
                       MsgIcon::None);
                return Outcome::Refused;
            }
        }
        // A description belongs to one code: the first row carrying it must have the form's code.
        if (auto r = firstRowWhere(db, "Perigrafh", trimmed(f.box[box::Description])); r && r->code != code) {
            m.show("Η περιγραφή ανήκει σε άλλο κωδικό", "Προσοχή", MsgIcon::Critical);
            return Outcome::Refused;
        }
        // Decides two things: whether the form is compared with an existing catalogue row now, and
        // whether such a row is written later.
        const bool known = firstRowWhere(db, "Kvdikos", code).has_value();
        bool setPrice = true;
        if (known) {
            const auto catalogue = FindCatalogueRow(db, code);
            if (!catalogue)
                throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε η πρώτη εγγραφή του είδους");
            if (!CompareWithCatalogueRow(*catalogue, f, m)) {
                m.show("Διορθώστε τα στοιχεία του είδους ή αλλάξετε κωδικό", "Προσοχή", MsgIcon::Information);
                return Outcome::Refused;
            }
            // For a new item the question is skipped and setPrice stays true.
            setPrice = askLowerPrice(*catalogue, f, m);
        }

        // All values are converted before the transaction, so a wrong date or missing choice ends
        // the operation before anything is written.
        Fields row = PurchaseRowFromForm(f);
        const auto key = KeyOfForm(f);
        if (!key)
            throw regional::VbError(13, "Type mismatch");
        const int32_t pieces = WholeOf(f.box[box::Pieces]);
        // The totals take the value as the row stores it, so that change and delete, which
        // read it back from the row, take away exactly what was added.
        const TotalsDelta line =
            LineContribution(StoredLineValue(f), *VatRateOfCode(*f.vatCode()), pieces, fourDecimals);

        Transaction tx(db);
        // A new code gets two rows. If the counter gives 41 and then 42, row 41 is the catalogue
        // row and row 42 the purchase.
        if (!known) {
            Fields catalogue = row;
            // The two rows differ in date and number only; the catalogue row is told apart by
            // kCatalogueDate. The name is wrapped in a string_view because comparing the plain
            // pointers would compare addresses, not text.
            for (auto& [name, value] : catalogue)
                if (std::string_view(name) == "Hmeromhnia_Deltioy")
                    value = kCatalogueDate;
            catalogue.insert(catalogue.begin(), {"AA", NextCounterValue(db, "eidos")});
            insertRow(db, catalogue);
        }
        const int32_t purchaseId = NextCounterValue(db, "eidos");
        // Added after the catalogue copy was taken, so that copy does not carry this number.
        row.insert(row.begin(), {"AA", purchaseId});
        insertRow(db, row);

        // Read again after the inserts: for a new item this finds the row just written, for a
        // known one it gives the rowid to refresh. A miss throws before the commit.
        const auto catalogue = FindCatalogueRow(db, code);
        if (!catalogue)
            throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε η πρώτη εγγραφή του είδους");
        updateRow(db, "Eidos", catalogue->rowid, catalogueRefresh(f, setPrice, false));

        const int32_t minimum = WholeOf(f.box[box::Minimum]);
        // With a stock row present the pieces are added, so 7 and 5 give 12. The watch flag and
        // the minimum are replaced by the form's values, not merged.
        if (const auto stock = findStock(db, code)) {
            db.execute("UPDATE Posothta_eidvn SET AA_katasthmatos = ?, synolo_posothtas = ?,"
                       " Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = ? WHERE rowid = ?",
                       {CurrentMinuteStamp, checkedLong(stock->total + pieces), f.watchMinimum, minimum, stock->rowid});
        } else {
            // The first stock row of an item starts with this purchase's pieces and refers to the
            // purchase's number, not to that of the catalogue row.
            const int32_t stockId = NextCounterValue(db, "posothta_eidvn");
            db.execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas,"
                       " Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {stockId, purchaseId, CurrentMinuteStamp, code, pieces, f.watchMinimum, minimum});
        }
        AddToDocumentTotals(db, *key, line);
        // The only commit of the insert, after the last write: purchase, catalogue, stock and
        // document totals are kept together or not at all.
        tx.commit();
        return Outcome::Done;
    });
}

// Replaces a stored purchase line with the form's values. Stock and document totals are corrected
// by taking the old line out and putting the new one in.
Outcome ChangePurchase(Database& db, int32_t storeCode, const UserRights& rights, bool fourDecimals, PurchaseForm& f,
                       PriceWork& work, const LoadedPurchase& loaded, Messages& m)
{
    return guarded(m, kChangeError, [&]() -> Outcome {
        if (!CheckPurchaseEntry(db, storeCode, rights, f, m))
            return Outcome::Refused;
        UnitCostWithoutVat(f, work);
        const std::string code = trimmed(f.box[box::Code]);
        const auto catalogue = FindCatalogueRow(db, code);
        // A change does not create items: the form's code must already have a catalogue row.
        if (!catalogue)
            throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε η πρώτη εγγραφή του είδους");
        if (!CompareWithCatalogueRow(*catalogue, f, m)) {
            m.show("Εχουν γίνει αλλαγές στα βασικά στοιχεία του είδους ", "Προσοχή", MsgIcon::Critical);
            return Outcome::Refused;
        }
        const bool setPrice = askLowerPrice(*catalogue, f, m);

        Fields row = PurchaseRowFromForm(f);
        const auto newKey = KeyOfForm(f);
        if (!newKey)
            throw regional::VbError(13, "Type mismatch");
        const int32_t pieces = WholeOf(f.box[box::Pieces]);
        const int32_t minimum = WholeOf(f.box[box::Minimum]);
        // Old and new contributions come from the same function with the same rounding switch, so
        // an unchanged line cancels out to zero.
        const TotalsDelta added =
            LineContribution(StoredLineValue(f), *VatRateOfCode(*f.vatCode()), pieces, fourDecimals);
        const TotalsDelta removed =
            LineContribution(loaded.value, VatRateOfCode(loaded.vatCode).value_or(0), loaded.pieces, fourDecimals);

        bool catalogueFound = true;
        // The inner function limits the life of the transaction: it has ended before any message
        // below is shown, and returning false leaves without a commit.
        const bool written = [&] {
            Transaction tx(db);
            const auto purchase = findPurchase(db, loaded.aa);
            if (!purchase)
                throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε η εγγραφή");
            // The button was enabled by the rule at the pick; the row written decides.
            if (!SameDayRuleAllows(purchase->stamp, rights))
                return false;
            // The pieces used below come from the copy read before this update, so the old
            // quantity is still at hand.
            updateRow(db, "Eidos", purchase->rowid, row);

            const auto stock = findStock(db, code);
            if (!stock)
                throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε το υπόλοιπο του είδους");
            // Old pieces out, new pieces in: 20 - 10 + 12 gives 22. A result below zero is stored
            // as zero, so 3 - 10 + 2 becomes 0 and not -5.
            int64_t total = stock->total - purchase->pieces + pieces;
            if (total < 0)
                total = 0;
            db.execute("UPDATE Posothta_eidvn SET AA_katasthmatos = ?, synolo_posothtas = ?,"
                       " Na_exei_elaxisth_posothta = ?, Elaxisth_posothta = ? WHERE rowid = ?",
                       {CurrentMinuteStamp, checkedLong(total), f.watchMinimum, minimum, stock->rowid});

            // Looked up again because the update above may have touched the catalogue row's match.
            // A missing row does not stop the change; it is remembered and reported after the
            // commit.
            const auto current = FindCatalogueRow(db, code);
            catalogueFound = current.has_value();
            if (current)
                updateRow(db, "Eidos", current->rowid, catalogueRefresh(f, setPrice, true));

            const DocumentKey oldKey{loaded.supplier, loaded.date, loaded.number};
            // With the same supplier, date and number one correction is enough: a line going from
            // 10 to 12 pieces adds 2 to the document.
            if (oldKey == *newKey) {
                AddToDocumentTotals(
                    db, *newKey, {added.value - removed.value, added.vat - removed.vat, added.pieces - removed.pieces});
            } else {
                // A row moved to another document leaves the old one and joins the new one whole.
                AddToDocumentTotals(db, oldKey, {-removed.value, -removed.vat, -removed.pieces});
                AddToDocumentTotals(db, *newKey, added);
            }
            tx.commit();
            return true;
        }();
        // Shown only now, when the transaction is closed, so a waiting message holds nothing up.
        if (!written) {
            m.show(kSameDayRefused, "Προσοχή", MsgIcon::Critical);
            return Outcome::Refused;
        }
        if (!catalogueFound)
            m.show("Υπάρχει ασυμφωνεία με την πρώτη εγγραφή ", "Προσοχή", MsgIcon::Information);
        return Outcome::Done;
    });
}

// Asks first, outside guarded(), and anything but OK counts as a refusal with nothing read or
// written.
Outcome DeletePurchase(Database& db, const UserRights& rights, bool fourDecimals, const LoadedPurchase& loaded,
                       Messages& m)
{
    if (m.show("Να γίνει η διαγραφή των στοιχείων;", "Μεταβολή ", MsgIcon::Question, MsgButtons::OkCancel, 1) !=
        MsgResult::Ok)
        return Outcome::Refused;
    return guarded(
        m, kDeleteError,
        [&]() -> Outcome {
            bool allowed = true;
            {
                Transaction tx(db);
                const auto purchase = findPurchase(db, loaded.aa);
                // A row already marked as deleted is treated like a missing one, so its pieces and
                // value are not taken out twice.
                if (!purchase || purchase->deleted != 0)
                    throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε η εγγραφή");
                // The rule is applied to the stamp in the row as it is now, not to what the caller
                // loaded earlier.
                allowed = SameDayRuleAllows(purchase->stamp, rights);
                if (allowed) {
                    deleteRow(db, *purchase, loaded, fourDecimals);
                    tx.commit();
                }
            }
            // The block above has ended the transaction, without a commit when the rule said no,
            // before this message appears.
            if (!allowed) {
                m.show(kSameDayRefused, "Προσοχή", MsgIcon::Critical);
                return Outcome::Refused;
            }
            return Outcome::Done;
        },
        true);
}

} // namespace kiostra::items
