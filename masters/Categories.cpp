/*
 * Lists, reads, inserts, changes and soft-deletes product categories for a window that passes in
 * the open database and the message sink. Questions and checks come first, so a refused or
 * declined action returns before any write begins. The write itself is a lambda given to
 * runGuarded together with the error boxes that errorsFor builds, and its result becomes the
 * caller's Outcome. Reads and writes meet through field numbers: 5 is the code and 6 the
 * description in readCategory, InsertCategory and ModifyCategory alike, so a change to one must be
 * made in all three.
 */
#include "masters/Categories.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Text.h"
#include "platform/Recordset.h"

namespace kiostra::masters {

namespace {

// The two flags choose the error handling: insert and modify pass true for both, delete passes
// false for both and so leaves the duplicate box unset.
ActionErrors errorsFor(const char* prefix, bool retry, bool duplicate)
{
    ActionErrors e;
    e.retryLocks = retry;
    if (duplicate)
        e.duplicate = box("Εχει καταχωρηθεί κατηγορία με όμοια στοιχεία\rΠροσέξετε  τη  περιγραφή", kDefaultTitle,
                          MsgIcon::Information);
    // The lambda keeps its own copy of the text, because it outlives this call. Error 5 gives the
    // prefix followed by "5".
    std::string p = prefix;
    e.other = [p](int n) { return box(p + std::to_string(n), "Προσοχή λάθος", MsgIcon::Critical); };
    return e;
}

} // namespace

// Sorted by description although the code is shown first: code "12" gives six blanks, "12", a
// blank and the description. The third column travels along as the id of the row.
std::vector<ListEntry> categoryList(Database& db)
{
    std::vector<ListEntry> out;
    Statement st = db.prepare(
        "SELECT kvdikos, Perigrafh, AA FROM Kathgories_proiontvn WHERE einaiDiagrameno = 0 ORDER BY Perigrafh");
    while (st.step())
        out.push_back({padLeft(st.column(0).toText(), 8) + " " + st.column(1).toText(), st.column(2).toInt64()});
    return out;
}

std::optional<CategoryEntry> readCategory(Database& db, int64_t id)
{
    auto rs = db.openTable("Kathgories_proiontvn");
    rs->setIndex("aa");
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        return std::nullopt;
    return CategoryEntry{rs->field(5).toText(), rs->field(6).toText()};
}

Outcome InsertCategory(Database& db, int32_t storeCode, const CategoryEntry& e, Messages& m)
{
    // The order of the list matters: a missing store is put before a blank description. The code
    // is not checked.
    if (!firstFailure(
            m,
            {
                {storeCode == 0,
                 box("Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή στο κωδικό του καταστήματος",
                     MsgIcon::Critical)},
                {isBlank(e.description),
                 box("Δεν έχετε ορίσει την περιγραφή της κατηγορίας", "Προσοχή στη περιγραφή", MsgIcon::Critical)},
            }))
        return Outcome::Refused;
    return runGuarded(m, errorsFor("Υπάρχει  λάθος κατα την καταχώρηση με αριθμό ", true, true), [&] {
        Transaction tx(db);
        auto rs = db.openTable("Kathgories_proiontvn");
        rs->addNew();
        rs->setField(3, drawCounter(db, "Ekdotes")); // shared with the publishers
        rs->setField(4, CurrentMinuteStamp);
        rs->setField(5, e.code); // as typed, possibly empty
        rs->setField(6, trimmed(e.description));
        rs->update();
        // The commit follows the update, so the counter draw and the new row belong to one
        // transaction.
        tx.commit();
    });
}

// The question comes before the check here, so a blank description is refused only after the user
// has answered Ok. No store code is needed for a change.
Outcome ModifyCategory(Database& db, int64_t id, const CategoryEntry& e, Messages& m)
{
    if (m.show(box("Να γίνει η μεταβολή των στοιχείων;", "Αλλαγή στοιχείων", MsgIcon::Question,
                   MsgButtons::OkCancel)) != MsgResult::Ok)
        return Outcome::Declined;
    if (isBlank(e.description)) {
        m.show(box("Δεν έχετε ορίσει την περιγραφή της  κατηγορίας", "Προσοχή στη περιγραφή", MsgIcon::Critical));
        return Outcome::Refused;
    }
    return runGuarded(m, errorsFor("Υπάρχει  λάθος κατα την μεταβολή με αριθμό ", true, true), [&] {
        Transaction tx(db);
        auto rs = seekRow(db, "Kathgories_proiontvn", "aa", id);
        rs->edit();
        rs->setField(4, CurrentMinuteStamp);
        rs->setField(5, trimmed(e.code));
        rs->setField(6, trimmed(e.description));
        rs->update();
        tx.commit();
    });
}

Outcome DeleteCategory(Database& db, int64_t id, Messages& m)
{
    // No usage check: items keep the description as text.
    if (m.show(box("Να γίνει η διαγραφή ττης κατηγορίας;", "Διαγραφή κατηγορίας", MsgIcon::Question,
                   MsgButtons::OkCancel)) != MsgResult::Ok)
        return Outcome::Declined;
    // Reached only after Ok.
    return runGuarded(m, errorsFor("Υπάρχει  λάθος κατα την διαγραφή με αριθμό ", false, false), [&] {
        // Only the code gets a second serial; the description stays.
        SoftDeleteRow(db, "Kathgories_proiontvn", id, {{"kvdikos", DeleteOverwrite::Kind::SecondSerial, {}}});
    });
}

} // namespace kiostra::masters
