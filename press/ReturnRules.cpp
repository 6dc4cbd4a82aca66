/*
 * Decides whether the texts of the entry boxes may become a return line, refusing blank fields
 * first and then a quantity above the stock, with one message for a refusal.
 */
#include "press/ReturnRules.h"

#include "platform/Text.h"
#include "platform/Messages.h"
#include "platform/Regional.h"

namespace kiostra::press {

bool ValidateReturnLine(ReturnEntry& e, Messages& messages)
{
    struct Check {
        bool fails;
        const char* text;
        const char* title;
    };
    const Check checks[] = {
        {e.itemTag.empty(), "Δεν έχει επιλεγεί σωστός κωδικός εντύπου", "Προσοχή στην επιλογή"},
        {isBlank(e.code), "Δεν έχετε δώσει το κωδικό του εντύπου", "Προσοχή στο κωδικό"},
        {isBlank(e.title), "Δεν έχετε δώσει τη περιγραφή του εντύπου", "Προσοχή"},
        {isBlank(e.issueCode), "Δεν έχετε δώσει το κωδικό έκδοσης", "Προσοχή στο κωδικό έκδοσης"},
        {isBlank(e.price), "Δεν έχετε δώσει τη τιμή του εντύπου", "Προσοχή στη τιμή"},
        {isBlank(e.quantity), "Δεν έχετε δώσει τη ποσότητα επιστροφής", "Προσοχή στη ποσότητα"},
        {isBlank(e.description), "Δεν έχετε δώσει τη περιγραφή", "Προσοχή στη περιγραφή"},
    };
    for (const Check& c : checks) {
        if (c.fails) {
            messages.show(c.text, c.title, MsgIcon::Information);
            return false;
        }
    }
    // Runs after the blank checks, so an entry refused there keeps its empty stock text. With
    // stock "" and quantity "1" the comparison below is 1 > 0 and refuses.
    if (e.stock.empty())
        e.stock.assign(1, '0');
    // Compared as numbers: "10" against "9" is refused, while an equal quantity passes.
    if (regional::cLng(e.quantity) > regional::cLng(e.stock)) {
        messages.show("Η ποσότητα που θέλετε να επιστραφεί είναι μεγαλύτερη από τη διαθέσιμη στο κατάστημα", "Προσοχή",
                      MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace kiostra::press
