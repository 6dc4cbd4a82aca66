/*
 * Turns the typed boxes of a publication into values and stores them, builds the searchable list
 * of live publications, and looks up the last code that fits a mask. An insert or change goes
 * through CheckPublication, which gives the first fault as a notice, and only then through
 * write(), where the boxes are parsed and PressStore is called. The Outcome tells the window
 * whether the entry was refused, declined or handed to the store.
 */
#include "press/Publications.h"

#include "common/Procs.h"
#include "common/SharedState.h"
#include "platform/Regional.h"
#include "press/JetPattern.h"

#include <QString>

namespace kiostra::press {

namespace {

std::string trim(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toStdString();
}

masters::ActionErrors storeErrors()
{
    masters::ActionErrors e;
    e.retryLocks = true;
    e.duplicate =
        masters::box("Υπάρχουν όμοια στοιχεία\rΠροσέξετε το κωδικό, ή τη περιγραφή ", "Προσοχή", MsgIcon::Information);
    e.other = [](int n) {
        return masters::box("Υπάρχει  λάθος κατα την καταχώρηση με αριθμό " + std::to_string(n), "Προσοχή λάθος",
                            MsgIcon::Critical);
    };
    return e;
}

// The boxes as values; throws VbError 13/6 for a box that holds no number (the checks have
// passed the price and commission already).
PublicationFields fieldsOf(const PublicationBoxes& b)
{
    PublicationFields f;
    f.code = trim(b.code);
    f.title = trim(b.title);
    f.price = regional::cDbl(b.price);
    f.watchMinimum = b.watchMinimum;
    // CheckPublication does not look at the minimum, so this is where a blank one becomes 0 and
    // one that is no number throws.
    f.minimum = trim(b.minimum).empty() ? 0 : regional::cLng(regional::cDbl(b.minimum));
    f.commission = trim(b.commission).empty() ? 0.0 : regional::cDbl(b.commission);
    f.barcode = b.barcode;
    f.networkBarcode = trim(b.networkBarcode);
    return f;
}

// The boxes are parsed inside the callable, not before it, so that a conversion error is raised
// within runGuarded just as an error of the store is.
Outcome write(Messages& m, const PublicationBoxes& b, const std::function<void(const PublicationFields&)>& store)
{
    return masters::runGuarded(m, storeErrors(), [&] { store(fieldsOf(b)); });
}

} // namespace

std::string PublicationListLine(const Publication& p)
{
    // A price of six or more characters goes in whole and widens the line instead of passing
    // through AlignRight: 2.50 gets two blanks in front, 1,234.50 stays as it is.
    std::string code = p.code, title = p.title, price = regional::format(p.price, "###,###,##0.00");
    return AlignRight(code, 5) + " " + AlignLeft(title, 25) + " " + (price.size() >= 6 ? price : AlignRight(price, 6));
}

std::vector<ListEntry> PublicationList(Database& db, const std::string& search)
{
    const JetLike like = PrefixLike(search);
    std::vector<ListEntry> out;
    Statement& st = db.cached("SELECT AA, KvdikosSthnArgos, PerigrafhEidoys, timh FROM Entypa"
                              " WHERE einaiDiagrameno = 0 AND PerigrafhEidoys LIKE ? ESCAPE '\\'"
                              " ORDER BY PerigrafhEidoys, AA");
    st.bind(1, like.sql);
    while (st.step()) {
        Publication p;
        p.aa = st.column(0).toInt64();
        p.code = st.column(1).toText();
        p.title = st.column(2).toText();
        p.price = st.column(3).toDouble();
        // Where the SQL pattern is not exact, the rows it lets through are matched again here with
        // the Jet pattern.
        if (!like.exact && !JetMatch(search + "*", p.title))
            continue;
        out.push_back({PublicationListLine(p), p.aa});
    }
    st.reset();
    return out;
}

// The first fault ends the checks, so their order is the order in which the user meets the
// messages.
std::optional<Notice> CheckPublication(const PublicationBoxes& b, int32_t storeCode)
{
    auto fail = [](const char* text, const char* title) { return Notice{text, title, MsgIcon::Critical}; };
    if (storeCode == 0)
        return fail("Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή στο κωδικό του καταστήματος");
    if (trim(b.code).empty())
        return fail("Δεν έχετε ορίσει το κωδικό της Αργος", "Προσοχή στο κωδικό");
    if (trim(b.title).empty())
        return fail("Δεν έχετε ορίσει την περιγραφή του εντύπου", "Προσοχή στη περιγραφή");
    if (trim(b.price).empty() || !regional::isNumeric(b.price))
        return fail("Δεν έχετε ορίσει την  τιμή", "Προσοχή στη τιμή");
    if (trim(b.commission).empty() || !regional::isNumeric(b.commission))
        return fail("Δεν έχετε ορίσει την  προμήθεια", "Προσοχή στη τιμή");
    if (trim(b.networkBarcode).empty())
        return fail("Δεν έχετε ορίσει το barcode για την ΑργοςΝΕΤ", "Προσοχή στη τιμή");
    return std::nullopt;
}

Outcome InsertPublication(Database& db, int32_t storeCode, const PublicationBoxes& b, Messages& m)
{
    if (auto n = CheckPublication(b, storeCode)) {
        Show(m, *n);
        return Outcome::Refused;
    }
    return write(m, b, [&](const PublicationFields& f) { PressStore(db).insertPublication(f, CurrentMinuteStamp); });
}

Outcome ModifyPublication(Database& db, int32_t storeCode, int64_t aa, const PublicationBoxes& b, Messages& m)
{
    if (auto n = CheckPublication(b, storeCode)) {
        Show(m, *n);
        return Outcome::Refused;
    }
    // Asked after the checks, so that the user confirms only an entry that has passed them.
    if (m.show("Να γίνει η μεταβολή των στοιχείων;", "Αλλαγή στοιχείων", MsgIcon::Question, MsgButtons::OkCancel) !=
        MsgResult::Ok)
        return Outcome::Declined;
    return write(m, b,
                 [&](const PublicationFields& f) { PressStore(db).updatePublication(aa, f, CurrentMinuteStamp); });
}

std::string LastCodeByMask(Database& db, const std::string& mask, Messages& m)
{
    if (trim(mask).empty()) {
        m.show("Δεν έχετε δώσει τη μάσκα", "Προσοχή", MsgIcon::Information);
        return {};
    }
    // The last character is cut on the QString, where a Greek letter is one unit; in the UTF-8
    // string it takes two bytes. The mask #### becomes ###*, which fits 123 as well as 1234, and a
    // mask of one character becomes * and fits every code.
    QString pattern = QString::fromStdString(mask);
    pattern.chop(1);
    const std::string jet = pattern.toStdString() + "*";
    try {
        std::string last;
        // The codes come in the collation's order; the last that fits is the highest.
        for (const std::string& code : PressStore(db).allPublicationCodes())
            if (JetMatch(jet, code))
                last = code;
        // The +1 is only text after the code found, no sum is made: 1234 gives "1234  +1".
        return last.empty() ? std::string() : last + "  +1";
    } catch (const std::exception& e) {
        qWarning("code search: %s", e.what()); // the search fails silently, as a hint should
        return {};
    }
}

} // namespace kiostra::press
