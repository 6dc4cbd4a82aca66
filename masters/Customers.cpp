/*
 * Lists, reads, inserts, changes and soft-deletes customers. All eight window boxes are held as
 * one text array that maps straight onto consecutive table fields, so reading and writing are the
 * same loop in two directions. Insert and change share the checks in check() and the field writing
 * in storeBoxes, and run their transaction under runGuarded. Delete first looks for reasons to
 * refuse, asks the user only when it finds none, and then overwrites the name and tax number as it
 * marks the row.
 */
#include "masters/Customers.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "platform/Text.h"
#include "platform/Recordset.h"
#include "common/StoreSettings.h"

namespace kiostra::masters {

namespace {

// The operation's name comes after the number here: error 5 reads as the general text, "5", then
// the suffix. An empty `duplicate` leaves that box unset, as the delete does.
ActionErrors errorsFor(const char* suffix, std::optional<MessageRequest> duplicate)
{
    ActionErrors e;
    e.duplicate = std::move(duplicate);
    std::string s = suffix;
    e.other = [s](int n) {
        return box("Υπάρχει λάθος με αριθμό " + std::to_string(n) + s, kDefaultTitle, MsgIcon::Information);
    };
    return e;
}

// An insert needs a store set; a change does not ask.
bool check(const CustomerEntry& e, bool storeMissing, Messages& m)
{
    // Name and tax number need only be non-blank; their length and digits are not looked at here.
    return firstFailure(
        m,
        {
            {storeMissing, box("Ο κωδικός του καταστήματος δεν έχει οριστεί", kDefaultTitle, MsgIcon::Critical)},
            {isBlank(e.text[customerBox::Name]),
             box("Η επωνυμία του πελάτη δεν έχει οριστεί", kDefaultTitle, MsgIcon::Critical)},
            {isBlank(e.text[customerBox::TaxNumber]),
             box("Δεν έχετε ορίσει το ΑΦΜ ", kDefaultTitle, MsgIcon::Critical)},
        });
}

// Box i goes to field 5 + i: the code (0) to field 5, the tax number (6) to field 11, the tax
// office (7) to field 12. Inserting a box in the middle would shift all later ones, here and in
// readCustomer. The texts are stored untrimmed.
void storeBoxes(Recordset& rs, const CustomerEntry& e)
{
    rs.setField(4, CurrentMinuteStamp);
    for (int i = 0; i <= 7; ++i)
        rs.setField(5 + i, e.text[size_t(i)]);
}

} // namespace

// Cuts name and address to 20 characters each for display; the full texts come from readCustomer.
std::vector<ListEntry> customerList(Database& db)
{
    std::vector<ListEntry> out;
    Statement st =
        db.prepare("SELECT Epvnymia, dieyuhnsh, AA FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia");
    while (st.step())
        out.push_back({leftChars(st.column(0).toText(), 20) + " " + leftChars(st.column(1).toText(), 20),
                       st.column(2).toInt64()});
    return out;
}

// Gives nullopt when no row has this id, otherwise the same field mapping as storeBoxes in
// reverse.
std::optional<CustomerEntry> readCustomer(Database& db, int64_t id)
{
    auto rs = db.openTable("Pelatologio");
    rs->setIndex("aa");
    rs->seek("=", {Value(id)});
    if (rs->noMatch())
        return std::nullopt;
    CustomerEntry e;
    for (int i = 0; i <= 7; ++i)
        e.text[size_t(i)] = rs->field(5 + i).toText();
    return e;
}

Outcome InsertCustomer(Database& db, int32_t storeCode, CustomerEntry& e, Messages& m)
{
    if (!check(e, storeCode == 0, m))
        return Outcome::Refused;
    return runGuarded(m,
                      errorsFor(" (πελατολόγιο - καταχώρηση)",
                                box("Ο πελάτης υπάρχει ήδη καταχωρημένος\rΕλέγξετε Κωδικό, επωνυμία και ΑΦΜ",
                                    kDefaultTitle, MsgIcon::Information, MsgButtons::OkCancel)),
                      [&] {
                          Transaction tx(db);
                          auto rs = db.openTable("Pelatologio");
                          rs->addNew();
                          // One number serves twice: id 57 is stored as 57 in field 3 and as "57"
                          // in the code, replacing whatever the caller passed. This must come
                          // before storeBoxes, which writes the code box to field 5.
                          int32_t id = drawCounter(db, "pelatologio");
                          rs->setField(3, id);
                          e.text[customerBox::Code] = std::to_string(id); // the code is the id
                          storeBoxes(*rs, e);
                          rs->update();
                          tx.commit();
                      });
}

// Writes all eight boxes, the code included, so the caller must pass back the code it loaded.
// Field 3 is left alone.
Outcome ModifyCustomer(Database& db, int64_t id, const CustomerEntry& e, Messages& m)
{
    if (!check(e, false, m))
        return Outcome::Refused;
    return runGuarded(
        m,
        errorsFor(" (πελατολόγιο - μεταβολή)",
                  box("Προσοχή στα στοιχεία του πελάτη", kDefaultTitle, MsgIcon::Information, MsgButtons::OkCancel)),
        [&] {
            Transaction tx(db);
            auto rs = seekRow(db, "Pelatologio", "aa", id);
            rs->edit();
            storeBoxes(*rs, e);
            rs->update();
            tx.commit();
        });
}

// Refuses the retail customer of the settings first, then a customer found on a document, and only
// then asks for confirmation. One set of error boxes serves both the lookup and the delete.
Outcome DeleteCustomer(Database& db, int64_t id, Messages& m)
{
    static const char* kInUse = "Ο πελάτης χρησιμοποιείται στο τιμολόγιο και δεν μπορεί να διαγραφεί";
    ActionErrors errors = errorsFor(" (πελατολόγιο Διαγραφή)", std::nullopt);
    // An absent or non-numeric retail customer setting means there is none.
    auto retail =
        settingAsNumber(trimmed(storesettings::readRetailCustomer(storesettings::CustomerReader::CustomerDeleteCheck)));
    if (retail && *retail == id) {
        m.show(box(kInUse, kDefaultTitle, MsgIcon::Information));
        return Outcome::Refused;
    }
    bool used = false;
    Outcome o = runGuarded(m, errors, [&] {
        // Any document, deleted or replaced ones too.
        used = db.scalar("SELECT 1 FROM Timologio WHERE AA_pelath = ? LIMIT 1", {Value(id)}).has_value();
    });
    // Must be tested before `used`: after a failed lookup `used` is still false, which would read
    // as "not on any document".
    if (o != Outcome::Done)
        return o;
    if (used) {
        m.show(box(kInUse, kDefaultTitle, MsgIcon::Information));
        return Outcome::Refused;
    }
    if (m.show(box("Να διαγραφεί ο πελάτης", "Διαγραφή πελάτη", MsgIcon::Question, MsgButtons::OkCancel)) !=
        MsgResult::Ok)
        return Outcome::Declined;
    return runGuarded(m, errors, [&] {
        using K = DeleteOverwrite::Kind;
        // Reached only when both refusals are ruled out and the user has agreed.
        SoftDeleteRow(db, "Pelatologio", id, {{"Epvnymia", K::SemicolonSerial, {}}, {"AFM", K::SemicolonSerial, {}}});
    });
}

} // namespace kiostra::masters
