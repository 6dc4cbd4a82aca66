/*
 * Lists, reads, checks and writes the rows of table Parastatika. Insert and modify first run the
 * same entry check, then write inside runGuarded and a transaction, both filling the row through
 * storeBoxes and taking their error boxes from errorsFor. Delete asks table Timologio whether the
 * type is in use, then asks the user, and only then overwrites the row. Deleted rows stay visible
 * to the queries, so the list and the code proposal look at einaiDiagrameno.
 */
#include "masters/DocumentTypes.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Text.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"

namespace kiostra::masters {

namespace {

constexpr const char* kDuplicate =
    "Εχει καταχωρηθεί παραστατικό με όμοια στοιχεία\rΠροσέξετε το κωδικό ή την περιγραφή";

// The error number is glued straight onto the prefix, so a prefix has to end in its own blank:
// "... με αριθμό " and 7 give "... με αριθμό 7". The lambda keeps a std::string copy, so it does
// not depend on the caller's pointer later.
ActionErrors errorsFor(const char* prefix)
{
    ActionErrors e;
    e.retryLocks = true;
    e.duplicate = box(kDuplicate, kDefaultTitle, MsgIcon::Information);
    std::string p = prefix;
    e.other = [p](int n) { return box(p + std::to_string(n), "Προσοχή λάθος", MsgIcon::Critical); };
    return e;
}

// Shared by insert and modify, so a field written here changes on every modify too. Field 3 (the
// id) and field 11 (the till flag) are left out for that reason and set by insert alone. The
// caller opens the row with addNew or edit beforehand and calls update afterwards.
void storeBoxes(Recordset& rs, const DocumentTypeEntry& e)
{
    rs.setField(4, CurrentMinuteStamp);
    rs.setField(5, trimmed(e.code));
    rs.setField(6, trimmed(e.description));
    rs.setField(7, e.intoStock);
    rs.setField(8, trimmed(e.series));
    rs.setField(9, regional::cLng(trimmed(e.number)));
}

} // namespace

std::vector<ListEntry> documentTypeList(Database& db)
{
    std::vector<ListEntry> out;
    Statement st =
        db.prepare("SELECT kvdikos, perigrafh, AA FROM Parastatika WHERE einaiDiagrameno = 0 ORDER BY perigrafh");
    // Code 7 gives four blanks, "7", a blank and the description. The AA value goes along as the
    // entry's id, which is what read, modify and delete later look the row up by.
    while (st.step())
        out.push_back({padLeft(st.column(0).toText(), 5) + " " + st.column(1).toText(), st.column(2).toInt64()});
    return out;
}

// The field positions must match the ones storeBoxes and insert write. An id without a row gives
// nullopt. The deleted flag is not tested here; the window passes ids taken from the live list.
std::optional<DocumentTypeEntry> readDocumentType(Database& db, int64_t id)
{
    auto rs = db.openTable("Parastatika");
    rs->setIndex("aa");
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        return std::nullopt;
    DocumentTypeEntry e;
    e.code = rs->field(5).toText();
    e.description = rs->field(6).toText();
    e.intoStock = rs->field(7).toBool();
    e.series = rs->field(8).toText();
    e.number = rs->field(9).toText();
    e.notInTill = rs->field(11).toBool();
    return e;
}

// Each rule's condition is true when the entry is bad, and the order counts: with both code and
// series blank, the code's box stands first. All conditions are evaluated before the call, so none
// may rely on an earlier one having passed.
bool CheckDocumentTypeEntry(const DocumentTypeEntry& e, int32_t storeCode, Messages& m)
{
    return firstFailure(
        m,
        {
            {storeCode == 0,
             box("Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή στο κωδικό του καταστήματος",
                 MsgIcon::Critical)},
            {isBlank(e.code),
             box("Δεν έχετε ορίσει το κωδικό του παραστατικού", "Προσοχή στο κωδικό", MsgIcon::Critical)},
            {isBlank(e.description),
             box("Δεν έχετε ορίσει την περιγραφή του παραστατικού", "Προσοχή στη περιγραφή", MsgIcon::Critical)},
            {isBlank(e.series), box("Δεν έχετε ορίσει τη σειρά του παραστατικού", kDefaultTitle, MsgIcon::Information)},
            {isBlank(e.number),
             box("Δεν έχετε ορίσει τον αριθμό του παραστατικού", kDefaultTitle, MsgIcon::Information)},
        });
}

Outcome InsertDocumentType(Database& db, int32_t storeCode, const DocumentTypeEntry& e, Messages& m)
{
    if (!CheckDocumentTypeEntry(e, storeCode, m))
        return Outcome::Refused;
    return runGuarded(m, errorsFor("Υπάρχει  λάθος κατα την καταχώρηση με αριθμό "), [&] {
        Transaction tx(db);
        auto rs = db.openTable("Parastatika");
        rs->addNew();
        // Drawn inside the transaction that adds the row, so the counter step and the row are
        // committed together.
        rs->setField(3, drawCounter(db, "parastatika"));
        storeBoxes(*rs, e);
        rs->setField(11, e.notInTill);
        rs->update();
        tx.commit();
    });
}

Outcome ModifyDocumentType(Database& db, int32_t storeCode, int64_t id, const DocumentTypeEntry& e, Messages& m)
{
    if (!CheckDocumentTypeEntry(e, storeCode, m))
        return Outcome::Refused;
    // The till flag is set at insert only; a modify keeps the stored one.
    return runGuarded(m, errorsFor("Υπάρχει  λάθος κατα την μεταβολή με αριθμό "), [&] {
        Transaction tx(db);
        // Found by its id, which storeBoxes leaves alone, so a row whose code or description
        // changes keeps its identity.
        auto rs = seekRow(db, "Parastatika", "aa", id);
        rs->edit();
        storeBoxes(*rs, e);
        rs->update();
        tx.commit();
    });
}

Outcome DeleteDocumentType(Database& db, int64_t id, Messages& m)
{
    ActionErrors errors = errorsFor("Υπάρχει  λάθος κατα την διαγραφή, με αριθμό ");
    // The duplicate text tells the user to look at the code or description just typed, which does
    // not fit a delete.
    errors.duplicate.reset();
    bool used = false;
    Outcome o = runGuarded(m, errors, [&] {
        // Any document of the type, live or deleted, keeps it.
        used = db.scalar("SELECT 1 FROM Timologio WHERE AA_eisoys_parastatikoy = ? LIMIT 1", {Value(id)}).has_value();
    });
    // After a failed lookup used is still false, so going on would treat the type as unused.
    if (o != Outcome::Done)
        return o;
    if (used) {
        m.show(box("Ο παραστατικό χρησιμοποιήτε  και δεν μπορεί να διαγραφεί", kDefaultTitle, MsgIcon::Information));
        return Outcome::Refused;
    }
    if (m.show(box("Να γίνει η διαγραφή του παραστατικού;", "Διαγραφή παραστατικού", MsgIcon::Question,
                   MsgButtons::OkCancel)) != MsgResult::Ok)
        return Outcome::Declined;
    return runGuarded(m, errors, [&] {
        using K = DeleteOverwrite::Kind;
        // The description is unique and may be typed as digits, so it takes ";" + serial; the
        // code and series are not unique and keep the bare serial.
        SoftDeleteRow(db, "Parastatika", id,
                      {{"kvdikos", K::Serial, {}}, {"perigrafh", K::SemicolonSerial, {}}, {"Shra", K::Serial, {}}});
    });
}

std::string proposeDocumentTypeCode(Database& db)
{
    try {
        // Deleted rows count too: a table holding only deleted rows goes on and proposes "1", not
        // "0".
        auto last = db.scalar("SELECT count(*) FROM Parastatika");
        if (!last || last->toInt64() == 0)
            return "0";
        // The last row in stored order proposes its code + 1; a deleted last row holds a
        // serial there, so the greatest live code is taken instead.
        int64_t next = 1;
        Statement st = db.prepare("SELECT einaiDiagrameno, kvdikos FROM Parastatika ORDER BY rowid DESC LIMIT 1");
        bool useLast = false;
        if (st.step() && st.column(0).toInt64() == 0) {
            if (auto n = settingAsNumber(trimmed(st.column(1).toText()))) {
                next = *n + 1;
                useLast = true;
            }
        }
        // Also reached when the last row is live but its code is not a number. Live codes 3, 17
        // and 9 take next from 1 to 4, then to 18, where it stays.
        if (!useLast) {
            Statement all = db.prepare("SELECT kvdikos FROM Parastatika WHERE einaiDiagrameno = 0");
            while (all.step())
                if (auto n = settingAsNumber(trimmed(all.column(0).toText())); n && *n + 1 > next)
                    next = *n + 1;
        }
        if (next < 0)
            next = 0;
        // Keeps the proposal within five digits: a last code of 99999 would otherwise give 100000.
        if (next > 99999)
            next = 99999;
        return std::to_string(next);
    } catch (const std::exception&) {
        return "0";
    }
}

} // namespace kiostra::masters
