/*
 * Decides whether the text and choices in a purchase form may be used, and tells the user why not.
 * A rule the user can correct shows a message and gives false, while a missing choice is thrown as
 * ItemsFault for the caller's error handling. CheckPurchaseEntry() looks at the form and its
 * department, CompareWithCatalogueRow() sets the form against the item's stored catalogue row, and
 * CheckDocumentKey() with KeyOfForm() deal with supplier, date and number alone. The first failing
 * rule ends a check, so the order of the tests decides which message appears.
 */
#include "items/PurchaseChecks.h"

#include "items/ItemsCatalogue.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace kiostra::items {

namespace {

// The result is false in every case, so a check can show its message and leave in one return
// statement.
bool refuse(Messages& m, const char* text, const char* title, MsgIcon icon)
{
    m.show(text, title, icon);
    return false;
}

} // namespace

bool CheckPurchaseEntry(Database& db, int32_t storeCode, const UserRights& rights, PurchaseForm& f, Messages& m)
{
    if (storeCode == 0)
        return refuse(m, "Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή", MsgIcon::Critical);
    if (trimmed(f.box[box::NetworkBarcode]).empty())
        return refuse(m, "Δεν έχετε ορίσει barcode για την Αργος ΝΕΤ", "Προσοχή", MsgIcon::Information);
    if (WholeOf(f.box[box::Pieces]) == 0)
        return refuse(m, "Δεν έχετε ορίσει ποσότητα στο είδος", "Προσοχή", MsgIcon::Critical);
    if (trimmed(f.box[box::Code]).empty())
        return refuse(m, "Δεν έχετε ορίσει το κωδικό του προϊόντος", "Προσοχή", MsgIcon::Information);
    // A percent sign anywhere in the code, as in 12%5, needs the maySeeHiddenKeys right.
    if (f.box[box::Code].find('%') != std::string::npos && !rights.maySeeHiddenKeys)
        return refuse(m, "Δεν έχετε δικαίωμα να ορίσετε αυτό το κωδικό", "Προσοχή", MsgIcon::Critical);
    if (trimmed(f.box[box::Description]).empty())
        return refuse(m, "Δεν έχετε ορίσει την περιγραφή", "Προσοχή", MsgIcon::Information);
    // A blank number is first written back as "0" and then refused by the next test, so the form
    // shows 0 after the message.
    if (trimmed(f.box[box::DocumentNumber]).empty())
        f.box[box::DocumentNumber] = "0";
    if (f.box[box::DocumentNumber] == "0")
        return refuse(m, "Δεν έχετε ορίσει τον αριθμό του παραστατικού", "Προσοχή", MsgIcon::Critical);
    if (!regional::isDate(f.box[box::DocumentDate]))
        return refuse(m, "Η ημερομηνία του δελτίου είναι λάθος", "Προσοχή στην ημερομηνία", MsgIcon::Information);
    struct NumberStep {
        int box;
        const char* text;
    };
    // The order sets which wrong amount is reported first. The list includes both amounts compared
    // below, so that comparison works on text already found numeric.
    static constexpr NumberStep numberSteps[] = {
        {box::DiscountValue, "Η αξία της έκπτωσης δεν είναι σωστή"},
        {box::RetailPrice, "Η λιανική τιμή δεν είναι σωστή"},
        {box::LineValue, "Η αξία τιμολογίου δεν είναι σωστή"},
        {box::UnitValue, "Η αξία του τεμαχίου δεν είναι σωστή"},
    };
    for (const auto& step : numberSteps) {
        // A reference, so the "0" put into an empty box stays in the form and is what later steps
        // read. An untouched price thus counts as zero instead of being refused.
        std::string& text = f.box[size_t(step.box)];
        if (text.empty())
            text = "0";
        if (!regional::isNumeric(text))
            return refuse(m, step.text, "Προσοχή", MsgIcon::Exclamation);
    }
    // A discount above the value per piece would store a negative cost and value the stock
    // below zero.
    if (SingleOf(f.box[box::DiscountValue]) > SingleOf(f.box[box::UnitValue]))
        return refuse(m, kDiscountAboveValue, "Προσοχή", MsgIcon::Exclamation);
    // From here a missing choice throws instead of refusing; number 381 ends up in the caller's
    // error message.
    if (!f.department)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε τμήμα");
    const auto vatCode = f.vatCode();
    if (!vatCode)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε ΦΠΑ");
    // The department's VAT code is read from the database and must equal the one chosen: a
    // department with code 1 refuses a form with code 2.
    const auto departmentVat = DepartmentVatCode(db, *f.department);
    if (!departmentVat)
        throw ItemsFault(kNoCurrentRecord, "Δεν βρέθηκε το τμήμα");
    if (*departmentVat != *vatCode)
        return refuse(m, "To ΦΠΑ δεν ταιριάζει με το ΦΠΑ στην κατηγορία της ταμειακής μηχανής", "Προσοχή",
                      MsgIcon::Information);
    if (trimmed(f.category).empty())
        return refuse(m, "Δεν έχετε ορίσει την κατηγορία του προϊόντος", "Προσοχή στη κατηγορία", MsgIcon::Information);
    // This one only informs: the entry goes on without a barcode and the result is still true.
    if (trimmed(f.box[box::Barcode]).empty())
        m.show("Δεν έχετε ορίσει το κωδικό Barcode.", "Προσοχή", MsgIcon::Information);
    return true;
}

// A different description cannot be overruled, while VAT code and department can. A Yes changes
// nothing here; the purchase operations write the form's values into the catalogue row later.
bool CompareWithCatalogueRow(const CatalogueRow& row, const PurchaseForm& f, Messages& m)
{
    if (trimmed(row.description) != trimmed(f.box[box::Description]))
        return refuse(m, "Δεν ταιριάζει η  καταχωρημένη περιγραφή με τον κωδικό του είδους", "Προσοχή στην περιγραφή",
                      MsgIcon::Information);
    const auto vatCode = f.vatCode();
    if (!vatCode)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε ΦΠΑ");
    // The question appears only when the codes differ, and any answer but Yes refuses.
    if (row.vatCode.toInt64() != *vatCode &&
        m.show("Η κατηγορία του ΦΠΑ είναι διαφορετική με την πρώτη καταχώρηση\r Να γίνει η μεταβολή;",
               "Προσοχή στο ΦΠΑ", MsgIcon::Critical, MsgButtons::YesNo, 1) != MsgResult::Yes)
        return false;
    if (!f.department)
        throw ItemsFault(kNoChoice, "Δεν επιλέχθηκε τμήμα");
    if (row.department.toInt64() != *f.department &&
        m.show("Η κατηγορία του προϊόντος είναι διαφορετική με την πρώτη καταχώρηση\r Να γίνει η μεταβολή;",
               "Προσοχή στην κατηγορία του προϊόντος", MsgIcon::Critical, MsgButtons::YesNo, 1) != MsgResult::Yes)
        return false;
    return true;
}

bool CheckDocumentKey(const PurchaseForm& f, Messages& m)
{
    if (f.supplierName.empty())
        return refuse(m, "Δεν έχετε ορίσει το προμηθευτή", "Προσοχή", MsgIcon::Critical);
    if (!regional::isDate(f.box[box::DocumentDate]))
        return refuse(m, "Η ημερομηνία είναι λάθος", "Προσοχή", MsgIcon::Critical);
    // Works on a copy, so the form keeps its text. Only trailing spaces go: "12 " counts as "12",
    // and a box of spaces counts as empty.
    std::string number = f.box[box::DocumentNumber];
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    if (number.empty())
        return refuse(m, " Δεν έχετε ορίσει τον αριθμό του παραστατικού", "Προσοχή", MsgIcon::Critical);
    return true;
}

std::optional<DocumentKey> KeyOfForm(const PurchaseForm& f)
{
    // The number is copied as it stands in the box and is not tested here; only supplier and date
    // decide whether there is a key.
    const auto date = regional::parseDate(f.box[box::DocumentDate]);
    if (!f.supplier || !date)
        return std::nullopt;
    return DocumentKey{*f.supplier, *date, f.box[box::DocumentNumber]};
}

} // namespace kiostra::items
