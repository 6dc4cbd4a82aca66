#pragma once
// The sales window without its widgets: the document head, the grid lines, item lookup,
// the stock count, the editing rules of each column, validation and the issue of a document
// in one transaction. The window shows this state and forwards the cashier's edits here.
#include "common/ListEntry.h"
#include "common/WindowContext.h"
#include "common/Outcome.h"
#include "fiscal/ReceiptHandOver.h"
#include "sales/LineMath.h"
#include "sales/SalesGrid.h"
#include "sales/SalesStore.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::sales {

// Boxes Text1(0) .. Text1(17) of the window.
namespace box {
inline constexpr int Series = 0, Number = 1, Date = 2, CustomerCode = 3, Profession = 4, Address = 5, City = 6,
                     PostCode = 7, TaxNumber = 8, TaxOffice = 9, Dispatch = 10, Destination = 11, Purpose = 12,
                     Time = 13, GrandTotal = 14, ReceiptName = 15, Drachma = 16, StockReadout = 17;
inline constexpr int Count = 18;
} // namespace box

inline constexpr const char* kIssueCaption = "F10 Eκδοση       παραστατικού  ";
inline constexpr const char* kChangeCaption = "Μεταβολή παραστατικού";

enum class FinderKind { ByCode, ByDescription };

class SalesSession {
public:
    // The context gives the user stored with each document, the rights and the euro settings;
    // loading an old document for a change sets its euro rate.
    SalesSession(Database& db, WindowContext& context, Messages& messages);

    // ---- Lists and the head -------------------------------------------------------------
    void loadLists(); // document types and customers, at load only
    const std::vector<ListEntry>& types() const { return types_; }
    const std::vector<ListEntry>& customers() const { return customers_; }
    std::optional<size_t> typeIndex() const { return typeIndex_; }
    std::optional<size_t> customerIndex() const { return customerIndex_; }
    bool typeListEnabled() const { return typeListEnabled_; }
    bool customerListEnabled() const { return customerListEnabled_; }
    void selectType(std::optional<size_t> index);     // series and proposed number
    void selectCustomer(std::optional<size_t> index); // code and details
    bool typeBringsGoodsBack() const { return typeBringsBack_; }
    // "1" when no live document of the type is dated today, else its last number + 1.
    int64_t proposedNumber(int64_t typeId);

    std::array<std::string, box::Count> boxes;
    std::string euroRateLabel = "340,75";
    // Drachmas per euro for the drachma equivalent of the total (the context's, shared with
    // the windows after this one).
    double euroRate() const { return context_.euroRate; }
    void setEuroRate(double rate) { context_.euroRate = rate; }
    bool storeWithoutPrinting = false; // SSCheck1(0)
    bool storeWithoutPrintingLocked = false;
    bool skipVatZeroLines = false; // Check1(0)
    // How the document is paid, 0 cash or 2 card: the payment dialog's choice, or for a change
    // the payment of the document it replaces. A clear sets cash.
    uint8_t paymentMode = 0;
    bool storeArmed = true;
    std::string issueCaption = kIssueCaption;

    // The clear of the window (everything but the widgets); it ends a change.
    void reset();

    // ---- Change of an issued document ---------------------------------------------------
    // The issued document copied into the session for a change (0: none); the grid shows it
    // with the headings of a loaded document until the next clear.
    int64_t documentToChange() const { return documentToChange_; }
    // Whether the cashier chose it: the issue then stores it anew and retires the old one.
    bool changeMode() const { return changeMode_; }
    void documentLoaded(int64_t aa) { documentToChange_ = aa; }
    void leaveChange()
    {
        documentToChange_ = 0;
        changeMode_ = false;
    }
    void chooseForChange(int64_t aa)
    {
        documentToChange_ = aa;
        changeMode_ = true;
    }

    // ---- Grid ---------------------------------------------------------------------------
    SalesGrid grid;
    VatTotals totals;
    int currentRow = 1, currentColumn = 1;

    // Whether the cell may be edited (columns 1, 2, 3, 5, 9; 17 on an open-price line or for
    // the privileged user) and the longest text its editor takes.
    bool editAllowed(int row, int column) const;
    static int editorMaxLength(int column) { return column == col::Quantity ? 2 : 20; }
    // The cashier may not move below an empty line: the row the cursor may go to.
    int allowedRow(int oldRow, int newRow) const;
    // A committed edit: the text goes into the cell, then the column's action runs.
    void cellEdited(int row, int column, const std::string& text);
    // Whether an edit committed without a change still runs the column's action: a code,
    // description or issue confirmed on a line that waits for its lookup (F3 leaves the code of
    // its choice there unlooked-up).
    bool unchangedEntryCounts(int row, int column) const;
    void rightArrowInDescription() { keepDescriptionMark_ = 39; }
    void otherEditorKey() { keepDescriptionMark_ = 0; }
    void deleteLine(int row);                                  // Delete key
    int firstEmptyRow() const { return grid.firstEmptyRow(); } // F5
    // The stock readout of a row; nullopt (after the message) when the code has no stock row.
    std::optional<long> stockReadout(int row);
    void recalcTotals();

    // What the finders do; the finder writes into the grid row and returns. Without a finder
    // the search ends without a choice.
    std::function<void(FinderKind, int row)> finder;
    // Finders the grid's edits opened so far.
    int findersOpened() const { return findersOpened_; }

    bool lookupItemByCode(int row, const std::string& code);
    bool fillRowFromItem(int row);
    bool lookupItemByTitleAndIssue(int row);
    long stockAvailable(const std::string& code, long extra = 0);
    void changeItemPrice(const std::string& code, int row); // an edited line total
    const ItemRow& currentItem() const { return item_; }

    // ---- Issue --------------------------------------------------------------------------
    // The receipt cap: false (after the message) above 250 euro.
    bool totalWithinCap();
    bool validate();
    // The lines of the document as the register drivers read them.
    Receipt receipt() const;
    // Stores the window's document; then hands it to `print` when set. Done: stored (and handed
    // to the register when it applies), the window is cleared; Declined: the cashier answered No
    // to a change, the window is cleared; Refused: a check failed, the window keeps everything;
    // Busy: a second issue while one stores, nothing done; Failed: the store refused, nothing
    // stored, the lines stay. A proposed number another till took meanwhile moves on to the next
    // free one without a word; a receipt the register did not confirm is named after the
    // drivers' messages, so that the cashier does not issue it again, and one of which nothing
    // reached the register's paper is told in one message with what the register said; one the
    // window stores without printing is named as stored so.
    Outcome issue();
    std::function<PrintReport(const IssuedDocument&)> print;
    // Runs the stored document's hand-over to the register with what the cashier is told of its
    // print: the window marks that time, and only that, as a talk with the register.
    std::function<void(const std::function<void()>& handOver)> registerTalk;
    int64_t lastStoredId() const { return lastStoredId_; }
    // The cashier typed into the number box: from now on the number is theirs, refused when
    // another document has it, until the type's next proposal.
    void numberTyped() { numberTyped_ = true; }

private:
    void openFinder(FinderKind kind, int row);
    int findersOpened_ = 0;
    void printAndTell();
    void advance(int row);
    void lookupAndFill(int row);
    void loadType(int64_t id);
    void store();
    void retireOldDocument(int64_t oldId);
    bool typeStoredToday(int64_t typeId);
    int64_t selectedTypeId() const;
    int64_t selectedCustomerId() const;
    bool privileged() const;

    Database& db_;
    WindowContext& context_;
    Messages& messages_;
    std::vector<ListEntry> types_, customers_;
    std::optional<size_t> typeIndex_, customerIndex_;
    bool typeListEnabled_ = true, customerListEnabled_ = true;
    bool typeBringsBack_ = false;
    std::string dateAtReset_;
    int keepDescriptionMark_ = 0;
    ItemRow item_;
    int64_t lastStoredId_ = 0;
    std::string proposedText_; // the number box as the type's selection proposed it
    bool numberTyped_ = false;
    int64_t documentToChange_ = 0;
    bool changeMode_ = false;
};

// A number typed by hand that a live document of the type already carries that day.
struct NumberTaken : std::runtime_error {
    explicit NumberTaken(int64_t n) : std::runtime_error("document number taken"), number(n) {}
    int64_t number;
};

// Texts of the window that more than one place shows.
namespace text {
inline constexpr const char* NotEnoughStock = "Δεν υπάρχει αρκετή ποσότητα στην αποθήκη";
inline constexpr const char* NoStockToSell =
    "Δεν υπάρχει αρκετή ποσότητα προς πώληση\r Αν θέλετε να γίνει επιστροφή του είδους επιλέξετε το "
    "παραστατικό για επιστροφή ειδών,\r και προσπαθήστε πάλι.";
inline constexpr const char* NotOnItem = "Δεν έχετε κάνει κλικ πάνω στο είδος";
inline constexpr const char* BadPrice = "Δεν έχετε ορίσει σωστά τη τιμή του είδους";
inline constexpr const char* NoDateRight = "Δεν έχετε δικαιώματα στην αλλαγή της ημερομηνίας";
inline constexpr const char* CapExceeded =
    "Παραβιάση μέγιστου εκτύπωσης στη ταμειακή μηχανή\rΜέγιστο σύνολο τα 250 Euro. Βάλτε είδη με αξία μέχρι "
    "250 EURO σε κάθε απόδειξη";
inline constexpr const char* NotStored = "Το παραστατικό δεν καταχωρήθηκε. Δεν αποθηκεύτηκε τίποτα και τα είδη "
                                         "παραμένουν στην οθόνη.";
inline constexpr const char* ActionFailed = "Η ενέργεια δεν ολοκληρώθηκε. Η βάση δεδομένων δεν απάντησε:";
inline constexpr const char* NoStockRow = "Το είδος δεν έχει γραμμή υπολοίπου στην αποθήκη: ";
inline std::string numberTaken(int64_t number)
{
    return "Ο αριθμός " + std::to_string(number) +
        " έχει ήδη δοθεί σε άλλο παραστατικό αυτού του είδους με την ίδια ημερομηνία. Δώστε άλλον αριθμό.";
}
inline std::string storedNotPrinted(const std::string& type, const std::string& series, const std::string& number)
{
    return "Το παραστατικό " + type + ", σειρά " + series + ", αριθμός " + number +
        ", καταχωρήθηκε. Η ταμειακή δεν επιβεβαίωσε την εκτύπωση: μην το εκδώσετε ξανά.";
}
// Nothing of the receipt is on the register: the one way to get it there is by hand, since an
// issue again would store it twice.
inline std::string storedNothingPrinted(const std::string& type, const std::string& series, const std::string& number)
{
    return "Το παραστατικό " + type + ", σειρά " + series + ", αριθμός " + number +
        ", καταχωρήθηκε αλλά δεν τυπώθηκε στην ταμειακή. Κτυπήστε το χειροκίνητα στην ταμειακή και μην το εκδώσετε "
        "ξανά.";
}
// The window stores without printing: said at each issue, so that no receipt is left off the
// register unnoticed; where the load's probe set it, also until when.
inline std::string storedWithoutPrinting(const std::string& type, const std::string& series, const std::string& number,
                                         bool untilReopened)
{
    return "Το παραστατικό " + type + ", σειρά " + series + ", αριθμός " + number +
        ", καταχωρήθηκε χωρίς εκτύπωση στην ταμειακή." +
        (untilReopened ? " Τα παραστατικά καταχωρούνται χωρίς εκτύπωση μέχρι να ανοίξετε ξανά την οθόνη πωλήσεων."
                       : "");
}
inline constexpr const char* OldDocumentGone = "Το παραστατικό που μεταβάλλεται δεν υπάρχει πια ή έχει ήδη μεταβληθεί.";
} // namespace text

} // namespace kiostra::sales
