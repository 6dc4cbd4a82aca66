/*
 * Lists, reads, checks, inserts, changes and soft-deletes cash-register departments. An entry
 * carries its VAT rate as a position in kVatChoices, while the table holds that choice's code and
 * text; storeBoxes and readDepartment translate between the two. Insert and change must pass
 * CheckDepartmentEntry before storeBoxes, which relies on the department being a number. Delete
 * gathers the facts from the database first, then refuses, asks or deletes. The database work of
 * these three runs under runGuarded with boxes from errorsFor.
 */
#include "masters/Departments.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Text.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"

namespace kiostra::masters {

namespace {

// A null `duplicate` means no box for duplicates, as the delete passes.
ActionErrors errorsFor(const char* prefix, const char* duplicate, bool retry)
{
    ActionErrors e;
    e.retryLocks = retry;
    if (duplicate)
        e.duplicate = box(duplicate, kDefaultTitle, MsgIcon::Information);
    std::string p = prefix;
    e.other = [p](int n) { return box(p + std::to_string(n), "Προσοχή λάθος", MsgIcon::Critical); };
    return e;
}

// Writes the fields that insert and change have in common; the code, the stamp and the id are left
// to the callers.
void storeBoxes(Recordset& rs, const DepartmentEntry& e)
{
    // An index outside 0 to 7, such as the -1 of a combo with no selection, falls back to the
    // default: index 3, text "18", code 3. Position and code are different things: index 5 is
    // "4,5" with code 6.
    const VatChoice& vat = kVatChoices[size_t(e.vatIndex >= 0 && e.vatIndex < 8 ? e.vatIndex : kDefaultVatIndex)];
    rs.setField(6, trimmed(e.description));
    rs.setField(7, vat.code);
    rs.setField(8, vat.text);
    // Dereferenced without a test, so the entry must already have passed CheckDepartmentEntry.
    rs.setField(9, int(*settingAsNumber(trimmed(e.department))));
}

} // namespace

// Ordered by department number. Department 3 at 18 gives "  3  18 " and then the description,
// which keeps the columns aligned.
std::vector<ListEntry> departmentList(Database& db)
{
    std::vector<ListEntry> out;
    Statement st = db.prepare("SELECT tmhma_mhxanhs, fpa_kathgorias_text, perigrafh, aa FROM kathgories_eidvn "
                              "WHERE einaiDiagrameno = 0 ORDER BY tmhma_mhxanhs");
    while (st.step())
        out.push_back(
            {padLeft(st.column(0).toText(), 3) + " " + padLeft(st.column(1).toText(), 3) + " " + st.column(2).toText(),
             st.column(3).toInt64()});
    return out;
}

std::optional<DepartmentEntry> readDepartment(Database& db, int64_t id, int currentVatIndex)
{
    auto rs = db.openTable("kathgories_eidvn");
    rs->setIndex("aa");
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        return std::nullopt;
    DepartmentEntry e;
    e.code = rs->field(5).toText();
    e.description = rs->field(6).toText();
    e.department = rs->field(9).toText();
    // Set first as the fallback; the loop replaces it only on a match. A stored code 6 gives index
    // 5, while an unknown code leaves the caller's choice standing.
    e.vatIndex = currentVatIndex;
    int64_t code = rs->field(7).toInt64();
    for (size_t i = 0; i < kVatChoices.size(); ++i)
        if (kVatChoices[i].code == code) {
            e.vatIndex = int(i);
            break;
        }
    return e;
}

// Insert and change share these rules, so a change needs a store code as well.
bool CheckDepartmentEntry(const DepartmentEntry& e, int32_t storeCode, Messages& m)
{
    // Worked out before the list because every condition in the list is evaluated before
    // firstFailure runs, even when an earlier one fails. That is why the range test begins with
    // !number. A blank department would fail that test too, but its own box stands first. 1 and 30
    // pass, 0 and 31 do not.
    auto number = settingAsNumber(trimmed(e.department));
    return firstFailure(
        m,
        {
            {storeCode == 0,
             box("Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή στο κωδικό του καταστήματος",
                 MsgIcon::Critical)},
            {isBlank(e.description),
             box("Δεν έχετε ορίσει την περιγραφή του τμήματος", "Προσοχή στη περιγραφή", MsgIcon::Critical)},
            {isBlank(e.department),
             box("Δεν έχετε ορίσει το τμήμα της ταμειακής", "Προσοχή στο τμήμα", MsgIcon::Critical)},
            {!number || *number < 1 || *number > 30,
             box("Τα τμήματα μπορούν να οριστούν από το 1 - 30", kDefaultTitle, MsgIcon::Information)},
        });
}

Outcome InsertDepartment(Database& db, int32_t storeCode, const DepartmentEntry& e, Messages& m)
{
    if (!CheckDepartmentEntry(e, storeCode, m))
        return Outcome::Refused;
    return runGuarded(m,
                      errorsFor("Υπάρχει  λάθος κατα την καταχώρηση με αριθμό ",
                                "Υπάρχουν όμοια στοιχεία\rΠροσέξετε το κωδικό,την περιγραφή ή τη κατηγορία της μηχανής",
                                true),
                      [&] {
                          Transaction tx(db);
                          auto rs = db.openTable("kathgories_eidvn");
                          rs->addNew();
                          // The drawn number becomes both the id and, as text, the code; e.code is
                          // ignored on insert.
                          int32_t id = drawCounter(db, "kathgories_eidvn");
                          rs->setField(3, id);
                          rs->setField(4, CurrentMinuteStamp);
                          rs->setField(5, std::to_string(id));
                          storeBoxes(*rs, e);
                          rs->update();
                          tx.commit();
                      });
}

Outcome ModifyDepartment(Database& db, int32_t storeCode, int64_t id, const DepartmentEntry& e, Messages& m)
{
    if (!CheckDepartmentEntry(e, storeCode, m))
        return Outcome::Refused;
    return runGuarded(m,
                      errorsFor("Υπάρχει  λάθος κατα την μεταβολή με αριθμό ",
                                "Εχει καταχωρηθεί παραστατικό με όμοια στοιχεία\rΠροσέξετε το κωδικό ή την περιγραφή",
                                true),
                      [&] {
                          Transaction tx(db);
                          auto rs = seekRow(db, "kathgories_eidvn", "aa", id);
                          rs->edit();
                          // The code comes back from the entry here instead of being drawn, so the
                          // caller must hand over the one it read.
                          rs->setField(5, trimmed(e.code));
                          rs->setField(4, CurrentMinuteStamp);
                          storeBoxes(*rs, e);
                          rs->update();
                          tx.commit();
                      });
}

// Needs the row itself first, because items and the press setting refer to a department by its
// number and not by its id.
Outcome DeleteDepartment(Database& db, int64_t id, Messages& m)
{
    ActionErrors errors = errorsFor("Υπάρχει  λάθος κατα την διαγραφή με αριθμό ", nullptr, false);
    // Both are filled inside the guarded lambda. Their starting values mean nothing until the
    // Outcome has been tested, so that test must stay ahead of the checks below.
    int64_t number = -1;
    bool used = false;
    Outcome o = runGuarded(m, errors, [&] {
        auto rs = seekRow(db, "kathgories_eidvn", "aa", id);
        number = rs->field(9).toInt64();
        // Any item row, live or deleted, keeps its department.
        used = db.scalar("SELECT 1 FROM Eidos WHERE Kathgoria_tameiakhs = ? LIMIT 1", {Value(number)}).has_value();
    });
    if (o != Outcome::Done)
        return o;
    // A press department that is absent or not a number means none is set.
    auto press = settingAsNumber(trimmed(storesettings::readPressDepartment()));
    // Tested before `used`, so the press department gets its own message even when items use it
    // too.
    if (press && *press == number) {
        m.show(box("Το τμήμα δεν μπορεί να διαγραφεί ", kDefaultTitle, MsgIcon::Critical));
        return Outcome::Refused;
    }
    if (used) {
        m.show(box("Το τμήμα χρησιμοποιείται  και δεν μπορεί να διαγραφεί", kDefaultTitle, MsgIcon::Information));
        return Outcome::Refused;
    }
    if (m.show(box("Να γίνει η διαγραφή της κατηγορίας;", "Διαγραφή κατηγορίας", MsgIcon::Question,
                   MsgButtons::OkCancel)) != MsgResult::Ok)
        return Outcome::Declined;
    // The fixed 200 lies above the 30 that CheckDepartmentEntry accepts, so a deleted row no
    // longer holds a number that can be entered, and that number is free for a new department.
    return runGuarded(m, errors, [&] {
        using K = DeleteOverwrite::Kind;
        // The description is unique and may be typed as digits ("13"), so it takes ";" + serial;
        // the code is not unique and keeps the bare second serial.
        SoftDeleteRow(db, "kathgories_eidvn", id,
                      {{"kvdikos", K::SecondSerial, {}},
                       {"perigrafh", K::SemicolonSerial, {}},
                       {"tmhma_mhxanhs", K::Fixed, Value(200)}});
    });
}

} // namespace kiostra::masters
