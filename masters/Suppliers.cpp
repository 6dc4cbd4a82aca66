/*
 * Lists, reads, adds, changes and soft-deletes suppliers, and works out what a supplier's ledger
 * comes to. Everything passes through a SupplierEntry, an array of box texts, so amounts and dates
 * are parsed on the way into the table and formatted on the way out. Adding and changing test the
 * entry first, then write the row in a transaction under runGuarded. The zeroing date ties the
 * parts together: reading remembers its text, changing compares against it, and the balance counts
 * from it.
 */
#include "masters/Suppliers.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Text.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"

#include <cmath>

namespace kiostra::masters {

namespace {

constexpr const char* kMoney = "###,###,##0.00";

ActionErrors errorsFor(const char* suffix, bool duplicate)
{
    ActionErrors e;
    if (duplicate)
        e.duplicate = box("Ο προμηθευτήw υπάρχει ήδη καταχωρημένος\rΕλέγξετε Κωδικό, επωνυμία και ΑΦΜ", kDefaultTitle,
                          MsgIcon::Information, MsgButtons::OkCancel);
    // The lambda runs after this function has returned, so it keeps its own copy of the suffix.
    std::string s = suffix;
    e.other = [s](int n) {
        return box("Υπάρχει λάθος με αριθμό " + std::to_string(n) + s, kDefaultTitle, MsgIcon::Information);
    };
    return e;
}

// An insert needs a store set; a change does not ask.
bool check(const SupplierEntry& e, bool storeMissing, Messages& m)
{
    // The order decides which message the user meets when several things are absent: store, name,
    // then tax number.
    return firstFailure(
        m,
        {
            {storeMissing, box("Ο κωδικός του καταστήματος δεν έχει οριστεί", kDefaultTitle, MsgIcon::Critical)},
            {isBlank(e.text[supplierBox::Name]),
             box("Η επωνυμία του προμηθευτή δεν έχει οριστεί", kDefaultTitle, MsgIcon::Critical)},
            {isBlank(e.text[supplierBox::TaxNumber]),
             box("Δεν έχετε ορίσει το ΑΦΜ ", kDefaultTitle, MsgIcon::Critical)},
        });
}

// Writes fields 4 to 17 from the boxes. The zeroing date is the day before the box's date,
// except on a change whose box still shows the loaded date: the stored date is kept, so a
// change of other details does not move it back a day.
void storeBoxes(Recordset& rs, const SupplierEntry& e, bool keepStoredDate)
{
    rs.setField(4, CurrentMinuteStamp);
    // The box numbers run parallel to the columns: Code 0 goes to field 5 and TaxOffice 9 to field
    // 14. readSupplier uses the same offset, so the two must change together.
    for (int i = supplierBox::Code; i <= supplierBox::TaxOffice; ++i)
        rs.setField(5 + i, e.text[size_t(i)]);
    rs.setField(15, regional::cDbl(e.text[supplierBox::Credit]));
    rs.setField(16, regional::cDbl(e.text[supplierBox::Debit]));
    if (!keepStoredDate) {
        auto d = regional::parseDate(trimmed(e.text[supplierBox::ZeroingDate]));
        // Throwing here leaves the caller before update() and commit(). A date of 15/03 that
        // parses is stored as 14/03.
        if (!d)
            throw regional::VbError(13, "type mismatch");
        rs.setField(17, regional::toDbText(d->addDays(-1)));
    }
}

} // namespace

void clearSupplierEntry(SupplierEntry& e, const QDate& today)
{
    // The hidden code is emptied too, so a new supplier does not take the last one's code.
    for (int i = supplierBox::Code; i <= supplierBox::TaxOffice; ++i)
        e.text[size_t(i)].clear();
    e.text[supplierBox::Credit] = e.text[supplierBox::Debit] = e.text[supplierBox::Balance] = "0,00";
    e.text[supplierBox::ZeroingDate] = regional::formatDate(today);
    e.zeroingAsLoaded.clear();
}

std::vector<ListEntry> supplierList(Database& db)
{
    std::vector<ListEntry> out;
    Statement st =
        db.prepare("SELECT epvnymia, dieyuhnsh, AA FROM Promhueytes WHERE einaiSbhmeno = 0 ORDER BY epvnymia");
    // leftChars does not pad, so a short name gives a short entry. The AA goes along as the id by
    // which readSupplier finds the row.
    while (st.step())
        out.push_back({leftChars(st.column(0).toText(), 20) + " " + leftChars(st.column(1).toText(), 20),
                       st.column(2).toInt64()});
    return out;
}

bool readSupplier(Database& db, int64_t id, SupplierEntry& e)
{
    auto rs = db.openTable("Promhueytes");
    rs->setIndex("AA");
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        return false;
    for (int i = supplierBox::Code; i <= supplierBox::TaxOffice; ++i)
        e.text[size_t(i)] = rs->field(5 + i).toText();
    e.text[supplierBox::Credit] = regional::format(rs->field(15).toDouble(), kMoney);
    e.text[supplierBox::Debit] = regional::format(rs->field(16).toDouble(), kMoney);
    auto when = regional::fromDbText(rs->field(17).toText());
    e.text[supplierBox::ZeroingDate] = when ? regional::formatDate(when->date()) : std::string();
    // An unreadable stored date gives an empty text in both places; if the box stays empty,
    // ModifySupplier sees no change and does not parse it.
    e.zeroingAsLoaded = e.text[supplierBox::ZeroingDate];
    return true;
}

Outcome InsertSupplier(Database& db, int32_t storeCode, const SupplierEntry& e, Messages& m)
{
    if (!check(e, storeCode == 0, m))
        return Outcome::Refused;
    return runGuarded(m, errorsFor(" (προμηθευτή - καταχώρηση)", true), [&] {
        Transaction tx(db);
        auto rs = db.openTable("Promhueytes");
        rs->addNew();
        rs->setField(3, drawCounter(db, "Promhueytes"));
        storeBoxes(*rs, e, false);
        rs->update();
        tx.commit();
    });
}

Outcome ModifySupplier(Database& db, int64_t id, const SupplierEntry& e, Messages& m)
{
    if (!check(e, false, m))
        return Outcome::Refused;
    return runGuarded(m, errorsFor(" (προμηθευτή - καταχώρηση)", true), [&] {
        Transaction tx(db);
        auto rs = seekRow(db, "Promhueytes", "AA", id);
        rs->edit();
        // Compared as text: loaded as 14/03 and still 14/03 keeps the column, while 20/03 is
        // stored as 19/03.
        storeBoxes(*rs, e, e.text[supplierBox::ZeroingDate] == e.zeroingAsLoaded);
        rs->update();
        tx.commit();
    });
}

Outcome DeleteSupplier(Database& db, int64_t id, Messages& m)
{
    ActionErrors errors = errorsFor(" (Προμηθευτές  Διαγραφή)", false);
    bool used = false;
    // The use test comes before the question, so nobody is asked to confirm a deletion that would
    // be refused.
    Outcome o = runGuarded(m, errors, [&] {
        // Ledger rows or item rows, live or deleted, keep the supplier.
        used =
            db.scalar("SELECT 1 FROM kinhshs_promhueytvn WHERE aa_promhueyth = ? LIMIT 1", {Value(id)}).has_value() ||
            db.scalar("SELECT 1 FROM Eidos WHERE aa_promhueyth = ? LIMIT 1", {Value(id)}).has_value();
    });
    // A failed lookup ends here; otherwise used would still be false and the deletion would go
    // ahead.
    if (o != Outcome::Done)
        return o;
    if (used) {
        m.show(box("Ο προμηθευτής έχει κινήσεις και δεν μπορεί να διαγραφεί", "Διαγραφή προμηθευτή",
                   MsgIcon::Exclamation));
        return Outcome::Refused;
    }
    if (m.show(box("Να διαγραφεί ο προμηθευτής", "Διαγραφή προμηθευτής", MsgIcon::Question, MsgButtons::OkCancel)) !=
        MsgResult::Ok)
        return Outcome::Declined;
    return runGuarded(m, errors, [&] {
        using K = DeleteOverwrite::Kind;
        SoftDeleteRow(db, "Promhueytes", id,
                      {{"kvdikos", K::SemicolonSerial, {}},
                       {"epvnymia", K::SemicolonSerial, {}},
                       {"AFM", K::SemicolonSerial, {}}});
    });
}

void ComputeSupplierBalance(Database* db, int64_t id, SupplierEntry& e, const QDate& today)
{
    try {
        auto from = regional::parseDate(trimmed(e.text[supplierBox::ZeroingDate]));
        if (db && from) {
            Statement st =
                db->prepare("SELECT sum(xrevsh), sum(pistvsh) FROM kinhshs_promhueytvn "
                            "WHERE einaisbhmeno = 0 AND aa_promhueyth = ? AND hmeromhnia >= ? AND hmeromhnia < ?");
            // The upper bound is open: with today 15/03 it is 16/03, so rows of the 15th that
            // carry a time would still count.
            st.bindAll({Value(id), Value(regional::toDbText(*from)), Value(regional::toDbText(today.addDays(1)))});
            if (st.step()) {
                // sum() over no rows yields one row of nulls, which means zero here.
                Value debit = st.column(0), credit = st.column(1);
                e.text[supplierBox::Debit] = debit.isNull() ? "0,00" : regional::format(debit.toDouble(), kMoney);
                e.text[supplierBox::Credit] = credit.isNull() ? "0,00" : regional::format(credit.toDouble(), kMoney);
            }
        }
    } catch (const std::exception&) {
        // The boxes keep what they showed.
    }
    // The balance of the amounts as shown, not of amounts rounded to whole units first.
    auto debit = regional::parseNumber(e.text[supplierBox::Debit]);
    auto credit = regional::parseNumber(e.text[supplierBox::Credit]);
    // A text that is no number leaves the old balance standing. Without a database the sums are
    // skipped, yet this still runs on the texts present.
    if (debit && credit) {
        // Rounding to cents removes binary residue: 0.3 - 0.1 gives 0.19999999999999998 and
        // becomes 0.2. A tiny negative difference rounds to -0.0, which the next line turns into
        // plain zero.
        double balance = std::round((*debit - *credit) * 100.0) / 100.0;
        e.text[supplierBox::Balance] = regional::format(balance == 0.0 ? 0.0 : balance, kMoney);
    }
}

} // namespace kiostra::masters
