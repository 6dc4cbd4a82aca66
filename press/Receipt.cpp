/*
 * Takes a delivery note from its header to its stored lines: the note is found or created, lines
 * are added, and a stored line is chosen and then changed or deleted. Box texts become numbers
 * first, and a bad one throws BadNumber, which ends in a message before the write starts. Line
 * writes go through guardedWrite, which turns exceptions into messages. ChooseReceiptLine yields
 * the mode that ModifyReceiptLine needs, and the rights are tested again at the write because the
 * rows can move in between.
 */
#include "press/Receipt.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "press/NoteGrid.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <stdexcept>

namespace kiostra::press {

namespace {

std::string trim(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}
bool blank(const std::string& s)
{
    return trim(s).empty();
}

// A number a box must hold for the write: the refusal names the box.
class BadNumber : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws instead of returning an empty value, so a caller can fill a whole record in one try block
// and leave at the first bad box.
double number(const std::string& box, const char* what)
{
    if (auto v = regional::parseNumber(box))
        return *v;
    throw BadNumber(std::string("Το πεδίο «") + what + "» δεν έχει αριθμό: «" + box + "»");
}

// A number that parses but does not fit makes cLng throw; it is rethrown as BadNumber so that the
// user reads which box is out of range.
int32_t whole(const std::string& box, const char* what)
{
    const double v = number(box, what);
    try {
        return regional::cLng(v);
    } catch (const regional::VbError&) {
        throw BadNumber(std::string("Το πεδίο «") + what + "» είναι εκτός ορίων: «" + box + "»");
    }
}

void storeError(Messages& m, const std::string& description)
{
    m.show("Λαθος κατά την καταχώρηση \rΠεριγραφή λάθους " + description, "Προσοχή", MsgIcon::Critical);
}

// Runs a write; a failure becomes the line's error message. True when it went through.
template <typename F> bool guardedWrite(Messages& m, F&& write)
{
    try {
        write();
        // True means that write() did not throw, not that something was stored: the lambda in
        // AddReceiptLine returns early when the item code is already live.
        return true;
    } catch (const DbError& e) {
        if (e.number() == dberr::DuplicateKey)
            m.show("Το είδος με αυτά τα στοιχεία έχει καταχωρηθεί ξανά", "Προσοχή", MsgIcon::Information);
        else
            storeError(m, e.what());
    } catch (const std::exception& e) {
        storeError(m, e.what());
    }
    return false;
}

// The answer depends on the clock at the call, so a line chosen just before midnight can fail the
// same test when it is written just after.
bool stampedToday(int32_t stamp)
{
    return StampIsOnDay(stamp, MinuteClockNow().date());
}

} // namespace

std::optional<double> NumberOf(const std::string& box)
{
    return regional::parseNumber(box);
}

std::optional<int64_t> FindOrCreateReceiptNote(Database& db, int32_t storeCode, const NoteHeader& h, Messages& m)
{
    // Shows the text and hands back nullopt, so each check can report and leave in a single
    // statement.
    auto refuse = [&m](const char* text) {
        m.show(text, "Προσοχή", MsgIcon::Information);
        return std::nullopt;
    };
    if (storeCode == 0)
        return refuse("Δεν έχετε ορίσει το κωδικό καταστήματος");
    if (!h.publisherAa || h.publisherName.empty())
        return refuse("Δεν έχετε επιλέξει τον εκδότη");
    if (blank(h.number))
        return refuse("Δεν έχετε δώσει τον αριθμό του παραστατικού");
    try {
        // Parsed inside the try, so a bad number ends in the message below and no note is created.
        const int32_t number = whole(h.number, "Αριθμός δελτίου");
        PressStore store(db);
        // An existing note is reused, so starting again with the same date, publisher and number
        // reopens its lines instead of storing a second note.
        if (auto aa = store.findDeliveryNote(h.date, *h.publisherAa, number))
            return aa;
        return store.createDeliveryNote(h.date, *h.publisherAa, h.publisherName, number, CurrentMinuteStamp);
    } catch (const std::exception& e) {
        m.show(std::string("Συνέβει λάθος κατα τη καταχώρηση του παραστατικού\rΠεριγραφή λάθους ") + e.what(),
               "Προσοχή", MsgIcon::Information);
        return std::nullopt;
    }
}

std::optional<Notice> CheckReceiptLine(const LineBoxes& b)
{
    auto fail = [](const char* text, const char* title) { return Notice{text, title, MsgIcon::Information}; };
    if (blank(b.itemCode))
        return fail("Δεν έχετε δώσει σωστά το κωδικό έκδοσης του εντύπου", "Προσοχή στο κωδικό");
    if (blank(b.title))
        return fail("Δεν έχετε δώσει τη περιγραφή του εντύπου", "Προσοχή");
    if (blank(b.issueCode))
        return fail("Δεν έχετε δώσει το κωδικό έκδοσης", "Προσοχή στο κωδικό έκδοσης");
    if (blank(b.price) || !regional::isNumeric(b.price))
        return fail("Δεν έχετε δώσει σωστά τη τιμή του εντύπου", "Προσοχή στη τιμή");
    // Only blankness is tested here. Whether the quantity is a number is found out by whole() when
    // the record is filled, and the same goes for ΔΦ, minimum and commission.
    if (blank(b.quantity))
        return fail("Δεν έχετε δώσει τη ποσότητα παραλαβής", "Προσοχή στη ποσότητα");
    if (blank(b.issueDescription))
        return fail("Δεν έχετε δώσει τη περιγραφή του τεύχους", "Προσοχή στη περιγραφή");
    return std::nullopt;
}

bool ValidateReceiptLine(const LineBoxes& boxes, Messages& messages)
{
    if (auto n = CheckReceiptLine(boxes)) {
        Show(messages, *n);
        return false;
    }
    return true;
}

std::optional<AddedLine> AddReceiptLine(Database& db, const OpenNote& note, LineBoxes& b, Messages& m)
{
    PressStore store(db);
    // The item code is the one the issue code gives now, not whatever an earlier lookup left.
    std::optional<Publication> publication;
    try {
        publication = store.publicationByCode(PublicationCodeOf(b.issueCode));
    } catch (const std::exception& e) {
        storeError(m, e.what());
        return std::nullopt;
    }
    const std::string issueCode = trim(b.issueCode);
    // Without a publication or with a wrong layout the code becomes empty, so the first check
    // refuses the line. The boxes belong to the caller, so the rebuilt code reaches the window
    // even after a refusal.
    b.itemCode = (publication && IssueCodeLayoutOk(b.issueCode)) ? ItemCodeOf(*publication, issueCode) : std::string();
    if (!ValidateReceiptLine(b, m))
        return std::nullopt;

    NewReceiptLine line;
    try {
        line.noteAa = note.aa;
        line.itemCode = trim(b.itemCode);
        line.issueCode = issueCode;
        line.title = trim(b.title);
        line.issueDescription = trim(b.issueDescription);
        line.issueNumber = trim(b.issueNumber);
        line.barcodeText = b.itemCode;
        // publication holds a value here: without one the item code was emptied above and the
        // validation has already returned.
        line.networkBarcode = publication->networkBarcode;
        line.noteNumber = trim(note.number);
        line.noteDate = note.date;
        line.price = number(b.price, "Τιμή");
        // A blank commission counts as 0; the other numeric boxes get no such default.
        line.commission = blank(b.commission) ? 0.0 : number(b.commission, "Προμήθεια");
        line.quantity = whole(b.quantity, "Ποσότητα");
        line.df = whole(b.df, "ΔΦ");
        line.watchMinimum = b.watchMinimum;
        line.minimum = whole(b.minimum, "Ελάχιστη ποσότητα");
        // The department is a setting kept as text. It passes the same check as a typed box, so a
        // bad setting stops the line before the write.
        const std::string department = storesettings::readPressDepartment();
        line.department = whole(department, "Τμήμα ταμειακής των περιοδικών");
        line.stamp = CurrentMinuteStamp;
        if (!line.noteDate.isValid())
            throw BadNumber("Η ημερομηνία του δελτίου είναι λάθος");
    } catch (const std::exception& e) {
        storeError(m, e.what());
        return std::nullopt;
    }

    // Stays empty when the code is already live or the write throws. A message has been shown in
    // both cases, so the result of guardedWrite is not needed.
    std::optional<AddedLine> added;
    guardedWrite(m, [&] {
        if (auto live = store.liveItemWithCode(line.itemCode)) {
            m.show("Το είδος έχει τον ίδιο κωδικό με το " + live->title + " με περιγραφή " + live->issueCode +
                       "\rΤο είδος το παραλάβατε τη " + regional::formatDate(live->noteDate),
                   "Προσοχή", MsgIcon::Exclamation);
            return;
        }
        added = AddedLine{store.addLine(line), line.itemCode};
    });
    return added;
}

void OfferListPriceUpdate(Database& db, const std::string& issueCode, const std::string& priceBox, Messages& m)
{
    // These early exits are silent: the offer is an extra on leaving the price box, and a faulty
    // code or price is reported when the line is added.
    if (issueCode.find('-') == std::string::npos)
        return;
    const std::string code = PublicationCodeOf(issueCode);
    if (code.empty() || blank(priceBox))
        return;
    const auto price = regional::parseNumber(priceBox);
    if (!price)
        return;
    try {
        PressStore store(db);
        const auto p = store.publicationByCode(code);
        // Both prices are narrowed to float, so noise in the last digits of a double raises no
        // question. 2.5 against 2.50 gives 0 and returns; 2.5 against 2.6 gives about 0.1 and
        // asks.
        if (!p || std::fabs(float(p->price) - float(*price)) < 1e-9)
            return;
        if (m.show("Η τιμή στο έντυπο έχει αλλάξει. Να ενημερωθεί η λίστα εντύπων με τη νέα τιμή;", "Αλλαγή τιμής",
                   MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
            store.setPublicationPrice(p->aa, *price);
    } catch (const std::exception& e) {
        storeError(m, e.what());
    }
}

bool MayFullyChange(const UserRights& rights, const LineRows& rows, int64_t df)
{
    if (rights.maySeeHiddenKeys)
        return true;
    // With item quantity 10 and ΔΦ 2 the untouched stock is 12. One sale makes it 11, and the full
    // change is refused even on the day of receipt. A missing stock row also fails.
    return rows.stock && *rows.stock == rows.itemQuantity + df && stampedToday(rows.itemStamp);
}

ChosenLine ChooseReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, int64_t gridDf, Messages& m)
{
    ChosenLine chosen;
    std::optional<LineRows> rows;
    try {
        rows = PressStore(db).lineRows(lineAa);
    } catch (const std::exception& e) {
        storeError(m, e.what());
        return chosen;
    }
    // Without a stock row there is nothing to compare or move, so the mode stays None even for the
    // privileged user.
    if (!rows || !rows->stock) {
        m.show(rows ? "Δεν βρέθηκε η εγγραφή αποθήκης του είδους " + rows->itemCode
                    : std::string("Η γραμμή του δελτίου δεν βρέθηκε"),
               "Προσοχή", MsgIcon::Exclamation);
        return chosen;
    }
    chosen.rows = *rows;
    if (rights.maySeeHiddenKeys) {
        chosen.mode = ChangeMode::Full;
        return chosen;
    }
    // Quantity 10 and ΔΦ 0 with stock 7 means three pieces have already moved, so only adding
    // pieces is offered. This test comes before the date test, so a line failing both asks one
    // question.
    if (*rows->stock != rows->itemQuantity + gridDf) {
        const auto answer =
            m.show("Το είδος έχει κινηθεί και δεν μπορεί να γίνει η μεταβολή\rΘέλετε να γίνει αύξηση τις ποσότητας;",
                   "Προσοχή", MsgIcon::Exclamation, MsgButtons::YesNo, 2);
        chosen.mode = answer == MsgResult::Yes ? ChangeMode::IncreaseOnly : ChangeMode::None;
        return chosen;
    }
    if (!stampedToday(rows->itemStamp)) {
        const auto answer = m.show("Δεν έχετε το δικαίωμα μεταβολής στοιχείων.\rΤο δελτίο έχει καταχωρηθεί με "
                                   "διαφορετική ημερομηνία\rΘέλετε να αυξήσετε τη ποσότητα;",
                                   "Προσοχή", MsgIcon::Information, MsgButtons::YesNo, 1);
        chosen.mode = answer == MsgResult::Yes ? ChangeMode::IncreaseOnly : ChangeMode::None;
        return chosen;
    }
    chosen.mode = ChangeMode::Full;
    return chosen;
}

LineWrite ModifyReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, ChangeMode mode,
                            const LineBefore& before, const LineBoxes& b, Messages& m)
{
    if (mode == ChangeMode::None)
        return {};
    if (m.show("Να γίνει η μεταβολή των στοιχείων;", "Μεταβολή στοιχείων", MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return {};
    if (!ValidateReceiptLine(b, m))
        return {};

    LineChange c;
    try {
        c.lineAa = lineAa;
        c.increaseOnly = mode == ChangeMode::IncreaseOnly;
        c.title = trim(b.title);
        c.issueDescription = trim(b.issueDescription);
        c.price = number(b.price, "Τιμή");
        c.commission = blank(b.commission) ? 0.0 : number(b.commission, "Προμήθεια");
        // In a full change this is the new quantity; in an increase it is the number of pieces to
        // add.
        c.quantity = whole(b.quantity, "Ποσότητα");
        // An increase sends ΔΦ 0 whatever the box holds, while dfBefore still carries the value
        // the grid showed.
        c.df = c.increaseOnly ? 0 : whole(b.df, "ΔΦ");
        c.quantityBefore = before.quantity;
        c.dfBefore = before.df;
        c.watchMinimum = b.watchMinimum;
        c.minimum = whole(b.minimum, "Ελάχιστη ποσότητα");
        c.stamp = CurrentMinuteStamp;
    } catch (const std::exception& e) {
        storeError(m, e.what());
        return {};
    }
    using K = PressStore::ChangeOutcome::Kind;
    std::optional<PressStore::ChangeOutcome> outcome;
    guardedWrite(m, [&] {
        // The right over a full change is checked again on the rows as they stand.
        auto allowed = [&](const LineRows& rows) { return MayFullyChange(rights, rows, before.df); };
        // An increase passes an empty function: it is offered to users who failed the test for a
        // full change, so the same test would refuse it again.
        outcome = PressStore(db).changeLine(c, c.increaseOnly ? std::function<bool(const LineRows&)>() : allowed);
    });
    // Still empty when the write threw; guardedWrite has shown the error by then.
    if (!outcome)
        return {};
    switch (outcome->kind) {
    case K::Changed: return {true, false, outcome->df};
    case K::NotAllowed:
        m.show("Το είδος έχει κινηθεί ή δεν έχετε το δικαίωμα μεταβολής του", "Προσοχή", MsgIcon::Exclamation);
        return {};
    case K::ChangedMeanwhile: m.show(kLineChangedMeanwhile, "Προσοχή", MsgIcon::Exclamation); return {false, true};
    }
    return {};
}

LineWrite DeleteReceiptLine(Database& db, const UserRights& rights, int64_t lineAa, const LineBefore& shown,
                            Messages& m)
{
    if (m.show("Να γίνει η διαγραφή του είδους;", "Διαγραφή είδους", MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return {};
    using O = PressStore::DeleteOutcome;
    O outcome = O::Missing;
    const bool written = guardedWrite(m, [&] {
        // The test uses the ΔΦ of the stored row, while the change uses the one the window showed;
        // the shown values are passed separately for comparison.
        outcome = PressStore(db).deleteLine(lineAa, shown.quantity, shown.df, [&rights](const LineRows& rows) {
            return MayFullyChange(rights, rows, rows.lineDf);
        });
    });
    // After an exception outcome still holds its starting value Missing, so going on would add a
    // second, misleading message about a line not found.
    if (!written)
        return {};
    switch (outcome) {
    case O::Deleted: return {true};
    case O::ChangedMeanwhile: m.show(kLineChangedMeanwhile, "Προσοχή", MsgIcon::Exclamation); return {false, true};
    case O::Returned:
        m.show("To έντυπο έχει επιστραφεί και δεν μπορεί να διαγραφεί.\rΔιαγράψετε το πρώτα από τις επιστροφές",
               "Προσοχή", MsgIcon::Critical);
        break;
    case O::Sold: m.show("Το έντυπο έχει κινηθεί και δεν μπορεί να διαγραφεί.", "Προσοχή", MsgIcon::Critical); break;
    case O::NotAllowed:
        m.show("Δεν έχετε το δικαίωμα διαγραφής του είδους: έχει κινηθεί ή καταχωρήθηκε άλλη ημέρα", "Προσοχή",
               MsgIcon::Critical);
        break;
    case O::Missing: m.show("Η γραμμή του δελτίου δεν βρέθηκε", "Προσοχή", MsgIcon::Exclamation); break;
    }
    return {};
}

int RepairStockRows(Database& db, const std::vector<RepairLine>& lines)
{
    try {
        // One stamp is passed for the whole batch of lines.
        return PressStore(db).repairStockRows(lines, CurrentMinuteStamp);
    } catch (const std::exception& e) {
        // The repair reports nothing to the user; a later run picks up where this one stopped.
        qWarning("stock-row repair: %s", e.what());
        return 0;
    }
}

} // namespace kiostra::press
