/*
 * Moves a supplier document to another supplier, date or number, and reads the lists from which
 * the user picks it. The three functions at the end check the new value and build a key that
 * differs from the old one in a single part. They pass both keys to confirmAndChange, which asks
 * the user and runs ChangeDocumentKey under RunGuarded. ChangeDocumentKey updates the purchase
 * rows first and the totals row second, inside one transaction.
 */
#include "items/SupplierDocumentChange.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Regional.h"

namespace kiostra::items {

std::vector<SupplierEntry> ListDocumentSuppliers(Database& db)
{
    std::vector<SupplierEntry> out;
    // A null EinaiEkdoths counts as 0, so such a supplier is listed.
    Statement& s = db.cached("SELECT AA, epvnymia FROM Promhueytes WHERE einaiSbhmeno = 0"
                             " AND IFNULL(EinaiEkdoths, 0) = 0 ORDER BY epvnymia");
    while (s.step())
        out.push_back({s.column(0).toInt64(), s.column(1).toText()});
    s.reset();
    return out;
}

std::vector<SupplierDocument> ListSupplierDocuments(Database& db, int64_t supplier, const QDate& from, const QDate& to)
{
    std::vector<SupplierDocument> out;
    // The range takes whole days: a date stored with a time still counts on its day.
    Statement& s =
        db.cached("SELECT DISTINCT Hmeromhnia_Deltioy, Nr_Deltio_Apostolhs FROM Eidos WHERE aa_promhueyth = ?"
                  " AND Hmeromhnia_Deltioy >= ? AND Hmeromhnia_Deltioy < ? ORDER BY Hmeromhnia_Deltioy DESC");
    // The upper bound is the day after `to` and is itself excluded: for 1 to 3 March the query
    // takes dates from 1 March up to, but not including, 4 March.
    s.bindAll({supplier, regional::toDbText(from), regional::toDbText(to.addDays(1))});
    while (s.step()) {
        SupplierDocument d;
        // A date that cannot be read does not drop the row: d.date stays a null QDate, which
        // prints as empty text.
        auto when = regional::fromDbText(s.column(0).toText());
        if (when)
            d.date = when->date();
        d.number = s.column(1).toText();
        d.text = d.date.toString("dd-MM-yyyy").toStdString() + " " + d.number;
        out.push_back(std::move(d));
    }
    s.reset();
    return out;
}

std::vector<std::string> ListDocumentLines(Database& db, const DocumentKey& key)
{
    std::vector<std::string> out;
    Statement& s = db.cached("SELECT Perigrafh FROM Eidos WHERE einaiDiagrameno = 0 AND aa_promhueyth = ?"
                             " AND Hmeromhnia_Deltioy = ? AND Nr_Deltio_Apostolhs = ?");
    s.bindAll({key.supplier, regional::toDbText(key.date), key.number});
    while (s.step())
        out.push_back(s.column(0).toText());
    s.reset();
    return out;
}

KeyChangeOutcome ChangeDocumentKey(Database& db, const DocumentKey& oldKey, KeyPart part, const DocumentKey& newKey)
{
    KeyChangeOutcome out;
    Transaction tx(db);
    // Read once, so the rows of both tables get the same stamp even if the minute changes during
    // the run.
    const int32_t stamp = CurrentMinuteStamp;
    const Params oldWhere{oldKey.supplier, regional::toDbText(oldKey.date), oldKey.number};
    const char* rowsWhere = " WHERE aa_promhueyth = ? AND Hmeromhnia_Deltioy = ? AND Nr_Deltio_Apostolhs = ?";

    Value newValue;
    std::string purchaseField, totalsField;
    // Kept apart from newValue because the two tables store the number differently: for 0012 the
    // purchase rows get the text as typed, while the totals row gets a whole number.
    Value newTotalsValue;
    // Only these literal column names are joined into the SQL text; the new values are bound as
    // parameters.
    switch (part) {
    case KeyPart::Supplier:
        newValue = newKey.supplier;
        newTotalsValue = newKey.supplier;
        purchaseField = "aa_promhueyth";
        totalsField = "Prohmueyths";
        break;
    case KeyPart::Date:
        newValue = regional::toDbText(newKey.date);
        newTotalsValue = newValue;
        purchaseField = "Hmeromhnia_Deltioy";
        totalsField = "Hmeromhnia";
        break;
    case KeyPart::Number:
        newValue = newKey.number;
        // ChangeDocumentNumber makes the same test beforehand, so the throw concerns direct
        // callers. It comes before the first UPDATE.
        if (auto n = TotalsNumber(newKey.number))
            newTotalsValue = int64_t(*n);
        else
            throw regional::VbError(13, "Type mismatch");
        purchaseField = "Nr_Deltio_Apostolhs";
        totalsField = "Ariumos";
        break;
    }

    // The order must follow the question marks: the new value and the stamp for SET, then
    // supplier, date and number of the old key for WHERE.
    Params p{newValue, int64_t(stamp)};
    p.insert(p.end(), oldWhere.begin(), oldWhere.end());
    out.purchaseRows = db.execute("UPDATE Eidos SET " + purchaseField + " = ?, AA_katasthmatos = ?" + rowsWhere, p);

    // Without a totals row of its own the document has nothing to carry over: the target's
    // totals row, if any, stays live as the merged document's totals.
    const auto own = FindTotalsRow(db, oldKey);
    if (own) {
        double value = 0, vat = 0;
        int64_t pieces = 0;
        // Another spelling of the same number finds the document's own row: nothing to merge.
        const auto target = FindTotalsRow(db, newKey);
        // Both rows are looked up before either is changed. Once the own row carries the new key,
        // a search for that key could find it instead of the target.
        if (target && target->rowid != own->rowid) {
            value = target->value.toDouble();
            vat = target->vat.toDouble();
            pieces = regional::cLng(target->pieces.toDouble());
            // The serial is drawn only when a row is really absorbed. It also serves as the
            // deletion mark, since live rows are those with 0 in einaiDiagrameno.
            out.absorbedSerial = NextCounterValue(db, "AA_sbhmeno");
            db.execute("UPDATE Ajies_timologioy SET einaiDiagrameno = ?, AA_katasthmatos = ? WHERE rowid = ?",
                       {int64_t(out.absorbedSerial), int64_t(stamp), target->rowid});
            out.absorbed = true;
        }
        // With no target the addends are 0 and the figures keep their amounts. With an own value
        // of 100.00 and a target of 40.00, Synolo becomes 140.00. IFNULL is needed because null
        // plus a number is null in SQL.
        db.execute("UPDATE Ajies_timologioy SET AA_katasthmatos = ?, Synolo = IFNULL(Synolo, 0) + ?,"
                   " FPA = IFNULL(FPA, 0) + ?, Posothta = IFNULL(Posothta, 0) + ?, " +
                       totalsField + " = ? WHERE rowid = ?",
                   {int64_t(stamp), value, vat, pieces, newTotalsValue, own->rowid});
        out.totalsMoved = true;
    }
    tx.commit();
    return out;
}

namespace {

Outcome confirmAndChange(Database& db, Messages& messages, const DocumentKey& oldKey, KeyPart part,
                         const DocumentKey& newKey, const char* question, const char* title, KeyChangeOutcome* outcome)
{
    // On a No the caller's outcome object is left untouched.
    if (!AskYesNo(messages, question, title))
        return Outcome::Declined;
    // If the change throws, the assignment is never reached and result keeps its defaults, so no
    // half-filled outcome is passed on.
    KeyChangeOutcome result;
    Outcome r = RunGuarded(messages, [&] { result = ChangeDocumentKey(db, oldKey, part, newKey); });
    if (outcome)
        *outcome = result;
    return r;
}

Outcome refuse(Messages& messages, const char* text)
{
    messages.show(text, kDefaultTitle, MsgIcon::Critical);
    return Outcome::Refused;
}

} // namespace

Outcome ChangeDocumentSupplier(Database& db, Messages& messages, const DocumentKey& oldKey,
                               std::optional<int64_t> newSupplier, KeyChangeOutcome* outcome)
{
    if (!newSupplier)
        return refuse(messages, kNoSupplierChosen);
    if (*newSupplier == oldKey.supplier)
        return refuse(messages, kSameDocumentValue);
    DocumentKey k = oldKey;
    k.supplier = *newSupplier;
    return confirmAndChange(db, messages, oldKey, KeyPart::Supplier, k, "Να γίνει η μεταβολή της επωνυμίας;",
                            "Μεταβολή επωνυμίας", outcome);
}

Outcome ChangeDocumentDate(Database& db, Messages& messages, const DocumentKey& oldKey, const std::string& newDateText,
                           KeyChangeOutcome* outcome)
{
    auto d = regional::parseDate(newDateText);
    if (!d)
        return refuse(messages, kBadDate);
    // The parsed dates are compared, so the same day typed in another form is refused too.
    if (*d == oldKey.date)
        return refuse(messages, kSameDocumentValue);
    DocumentKey k = oldKey;
    k.date = *d;
    return confirmAndChange(db, messages, oldKey, KeyPart::Date, k, "Να γίνει η μεταβολή της ημερομηνίας;",
                            "Μεταβολή ημερομηνίας", outcome);
}

Outcome ChangeDocumentNumber(Database& db, Messages& messages, const DocumentKey& oldKey,
                             const std::string& newNumberText, KeyChangeOutcome* outcome)
{
    // The totals row keeps the number as a 32-bit whole number.
    if (!TotalsNumber(newNumberText))
        return refuse(messages, kBadDocumentNumber);
    // This compares text, so the same number in another spelling goes through: the purchase rows
    // are rewritten and the document's own totals row is not merged with itself.
    if (newNumberText == oldKey.number)
        return refuse(messages, kSameDocumentValue);
    DocumentKey k = oldKey;
    k.number = newNumberText;
    return confirmAndChange(db, messages, oldKey, KeyPart::Number, k, "Να γίνει η μεταβολή του αριθμού;",
                            "Μεταβολή αριθμού παραστατικού", outcome);
}

} // namespace kiostra::items
