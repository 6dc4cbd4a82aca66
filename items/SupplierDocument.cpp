/*
 * Lists the live entries of one supplier document, works out the totals to show for it and
 * overwrites the stored totals. RefreshDocumentEntries takes the figures from the totals row when
 * there is one and otherwise adds up what DocumentEntries returned. The view carries formatted
 * text, and OverwriteDocumentTotals parses the form's texts back into numbers before it writes.
 */
#include "items/SupplierDocument.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "items/PurchaseChecks.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <QCoreApplication>

#include <cmath>

namespace kiostra::items {

namespace {

const char* const kMoney = "###,###,###,##0.00";

// Halves away from zero, at two decimals.
double roundCents(double v)
{
    // The rounding is done through text: the value is formatted with two decimals and read back as
    // a number.
    return regional::cDbl(regional::format(v, "0.00"));
}

std::string shown(const Value& v, const char* pattern)
{
    // A null or empty column gives a plain 0; a stored number goes through the pattern.
    if (v.isNull() || (v.isText() && v.toText().empty()))
        return "0";
    return regional::format(v.toDouble(), pattern);
}

} // namespace

std::vector<DocumentEntry> DocumentEntries(Database& db, const DocumentKey& key)
{
    std::vector<DocumentEntry> out;
    Statement& st = db.cached("SELECT AA, Kvdikos, posothta, Yposynolo, fpa, Perigrafh FROM Eidos"
                              " WHERE einaiDiagrameno = 0 AND aa_promhueyth = ? AND Hmeromhnia_Deltioy = ?"
                              " AND Nr_Deltio_Apostolhs = ? ORDER BY AA");
    st.bindAll({key.supplier, regional::toDbText(key.date), key.number});
    while (st.step()) {
        DocumentEntry e;
        e.aa = st.column(0).toInt64();
        e.code = st.column(1).toText();
        e.pieces = st.column(2).toInt64();
        e.value = st.column(3).toDouble();
        e.vatCode = int(st.column(4).toInt64());
        e.text = fitRight(st.column(5).toText(), 25) + std::string(8, ' ') + fitLeft(std::to_string(e.pieces), 9) +
            " " + fitLeft(regional::format(e.value, "###,###,##0.00"), 14);
        out.push_back(std::move(e));
    }
    // The statement is a cached one, so it is reset to end the read before its next use.
    st.reset();
    return out;
}

DocumentView RefreshDocumentEntries(Database& db, const UserRights& rights, const DocumentKey& key)
{
    DocumentView view;
    view.entries = DocumentEntries(db, key);
    const auto totals = FindTotalsRow(db, key);
    view.hasTotalsRow = totals.has_value();
    if (totals) {
        view.value = shown(totals->value, kMoney);
        view.vat = shown(totals->vat, kMoney);
        view.pieces = shown(totals->pieces, "###,###");
    } else {
        int64_t pieces = 0;
        double value = 0, vat = 0;
        // VAT is rounded for each entry before it is added: three entries with 0.024 of VAT each
        // give 0.06, not the 0.07 of rounding their sum.
        for (const auto& e : view.entries) {
            // Pending window events run here, so other handlers may be called in the middle of the
            // sum.
            QCoreApplication::processEvents();
            pieces += e.pieces;
            value += e.value;
            // A code outside 1..8 carries no VAT.
            vat += roundCents(e.value * VatRateOfCode(e.vatCode).value_or(0) / 100);
        }
        view.pieces = regional::format(double(pieces), "###,###,##0");
        view.value = regional::format(value, kMoney);
        view.vat = regional::format(vat, kMoney);
    }
    // The hidden-keys right enables the button without asking the same-day rule. Without that
    // right and without a totals row there is no stamp to judge, and the value stays nullopt.
    if (rights.maySeeHiddenKeys)
        view.overwriteEnabled = true;
    else if (totals)
        view.overwriteEnabled = SameDayRuleAllows(totals->stamp, rights);
    // The sum is made from the two texts on show, so it agrees with them to the cent.
    const double sum = regional::parseNumber(view.value).value_or(0) + regional::parseNumber(view.vat).value_or(0);
    view.withVat = regional::format(sum, kMoney);
    return view;
}

bool OverwriteDocumentTotals(Database& db, const UserRights& rights, const PurchaseForm& form, Messages& m)
{
    if (m.show("Να γίνει η αλλαγή των αξιών του τιμολογίου;", "Αλλαγή τιμών", MsgIcon::Question, MsgButtons::YesNo,
               1) != MsgResult::Yes)
        return false;
    const auto key = KeyOfForm(form);
    if (!key) {
        m.show("Η ημερομηνία είναι λάθος", "Προσοχή", MsgIcon::Critical);
        return false;
    }
    if (!TotalsNumber(key->number)) {
        m.show(" Δεν έχετε ορίσει τον αριθμό του παραστατικού", "Προσοχή", MsgIcon::Critical);
        return false;
    }
    const auto value = regional::parseNumber(form.totalValue);
    const auto vat = regional::parseNumber(form.totalVat);
    if (!value || !vat) {
        m.show("Προσοχή η τιμή είναι λάθος", "Προσοχή", MsgIcon::Critical);
        return false;
    }
    try {
        Transaction tx(db);
        if (const auto row = FindTotalsRow(db, *key)) {
            if (!SameDayRuleAllows(row->stamp, rights)) {
                // Nothing has been written yet; the commit just ends the transaction before the
                // message waits for the user.
                tx.commit();
                m.show(kSameDayRefused, "Προσοχή", MsgIcon::Critical);
                return false;
            }
            // Posothta is not in the list, so the stored pieces keep their value.
            db.execute("UPDATE Ajies_timologioy SET AA_katasthmatos = ?, Synolo = ?, FPA = ? WHERE rowid = ?",
                       {CurrentMinuteStamp, *value, *vat, row->rowid});
        } else {
            AddToDocumentTotals(db, *key, {*value, *vat, 0});
        }
        tx.commit();
    } catch (const DbError& e) {
        // The transaction object is already destroyed when this handler runs, so it is not held
        // open behind the message.
        m.show("Λάθος " + std::to_string(e.number()) + "\r" + e.what(), "Προσοχή", MsgIcon::Critical);
        return false;
    }
    return true;
}

} // namespace kiostra::items
