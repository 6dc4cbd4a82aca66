/*
 * Lists, adds, renames and deletes publishers, and turns what happened into a message and an
 * Outcome. Missing data or rights are refused before the database is touched. The reads and writes
 * behind a change then run through masters::runGuarded, which is handed the texts for database
 * errors. Descriptions are stored trimmed, and inserts and renames carry CurrentMinuteStamp.
 */
#include "press/Publishers.h"

#include "common/SharedState.h"

#include <QString>

namespace kiostra::press {

namespace {

std::string trim(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}

const char* const kInUse = " Ο εκδότης χρησιμοποιείτε και δεν μπορεί να διαγραφεί";

MessageRequest noDescription()
{
    return masters::box("Δεν έχετε ορίσει την περιγραφή του εκδότη", "Προσοχή στη περιγραφή", MsgIcon::Critical);
}

// Shared by insert and rename, so a clash reads the same in both; the general text includes the
// error number.
masters::ActionErrors storeErrors()
{
    masters::ActionErrors e;
    e.retryLocks = true;
    e.duplicate = masters::box("Εχει καταχωρηθεί εκδότης με όμοια στοιχεία\rΠροσέξετε το κωδικό ή την περιγραφή",
                               "Προσοχή", MsgIcon::Information);
    e.other = [](int n) {
        return masters::box("Υπάρχει  λάθος κατα την καταχώρηση με αριθμό " + std::to_string(n), "Προσοχή λάθος",
                            MsgIcon::Critical);
    };
    return e;
}

} // namespace

std::vector<ListEntry> PublisherList(Database& db)
{
    std::vector<ListEntry> out;
    for (const PublisherEntry& p : PressStore(db).livePublishers())
        out.push_back({p.description, p.aa});
    return out;
}

Outcome InsertPublisher(Database& db, int32_t storeCode, const std::string& description, Messages& m)
{
    // The store code serves this check alone and is not passed on to the insert.
    if (storeCode == 0) {
        m.show("Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή στο κωδικό του καταστήματος", MsgIcon::Critical);
        return Outcome::Refused;
    }
    if (trim(description).empty()) {
        m.show(noDescription());
        return Outcome::Refused;
    }
    return masters::runGuarded(m, storeErrors(),
                               [&] { PressStore(db).insertPublisher(trim(description), CurrentMinuteStamp); });
}

Outcome ModifyPublisher(Database& db, int64_t aa, const std::string& description, Messages& m)
{
    // The question comes before the description check, so an empty description is refused only
    // after an OK.
    if (m.show("Να γίνει η μεταβολή των στοιχείων;", "Αλλαγή στοιχείων", MsgIcon::Question, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return Outcome::Declined;
    if (trim(description).empty()) {
        m.show(noDescription());
        return Outcome::Refused;
    }
    // The engine refuses a description another publisher has: same message as the insert.
    return masters::runGuarded(m, storeErrors(),
                               [&] { PressStore(db).renamePublisher(aa, trim(description), CurrentMinuteStamp); });
}

Outcome DeletePublisher(Database& db, const UserRights& rights, int64_t aa, Messages& m)
{
    if (!rights.maySeeHiddenKeys)
        return Outcome::Refused; // the button is not even shown to such a user
    masters::ActionErrors errors;
    errors.other = [](int n) {
        return masters::box("Υπάρχει  λάθος κατα την διαγραφή με αριθμό " + std::to_string(n), "Προσοχή λάθος",
                            MsgIcon::Critical);
    };
    // The flag is set inside the guarded call, so it means something only once the outcome is
    // Done; after an error it would still read as not in use.
    bool inUse = false;
    Outcome o = masters::runGuarded(m, errors, [&] { inUse = PressStore(db).publisherInUse(aa); });
    if (o != Outcome::Done)
        return o;
    if (inUse) {
        m.show(kInUse, "Προσοχή", MsgIcon::Critical);
        return Outcome::Refused;
    }
    if (m.show("Να γίνει η διαγραφή του Εκδότη;", "Διαγραφή Εκδότη", MsgIcon::Question, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return Outcome::Declined;
    bool deleted = false;
    o = masters::runGuarded(m, errors, [&] { deleted = PressStore(db).deletePublisher(aa); });
    // A note may start naming the publisher while the question is open. deletePublisher then
    // returns false without an error, and Done has to become Refused here.
    if (o == Outcome::Done && !deleted) {
        m.show(kInUse, "Προσοχή", MsgIcon::Critical);
        return Outcome::Refused;
    }
    return o;
}

} // namespace kiostra::press
