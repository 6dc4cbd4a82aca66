#pragma once
// The statements of the press windows: publishers (Ekdotes), publications (Entypa),
// delivery notes (Parastatiko_paralabhs, kind 0) and their lines (Eidh_parastatikoy), the
// press items they create (Eidos) and those items' stock rows (Posothta_eidvn).
//
// Every write that touches more than one row runs in one transaction on the connection
// given, counter draws included, so that a failure leaves nothing behind.
#include "platform/Database.h"
#include "press/JetPattern.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiostra::press {

// Kinds of Parastatiko_paralabhs rows.
inline constexpr int kDeliveryNote = 0;
inline constexpr int kReturnNote = 1;
// HmeromhniaEpistrofhs of a delivery line (not returned).
inline const QDate kDeliveryLineDate{1980, 1, 1};
// VAT code and category text of every press item.
inline constexpr int kPressVatCode = 5;
inline constexpr const char* kPressCategory = "ΤΥΠΟΣ";

struct PublisherEntry {
    int64_t aa = 0;
    std::string code;        // kvdikos
    std::string description; // Perigrafh
};

struct Publication {
    int64_t aa = 0;
    int64_t deletionMark = 0;
    std::string title;                         // PerigrafhEidoys
    std::string code;                          // KvdikosSthnArgos
    double price = 0;                          // timh
    bool watchMinimum = false;                 // Na_exei_elaxisth_posothta
    int64_t minimum = 0;                       // Elaxisth_posothta
    double commission = 0;                     // promhueia
    std::optional<std::string> barcode;        // Null stays Null
    std::optional<std::string> networkBarcode; // BarcodeSthnArgos
};

// What the publications window writes (its boxes already read as values).
struct PublicationFields {
    std::string code, title;
    double price = 0;
    bool watchMinimum = false;
    int32_t minimum = 0;
    double commission = 0;
    std::string barcode;        // as typed
    std::string networkBarcode; // trimmed
};

// One line of a delivery note with the data of its press item, in the order of entry.
struct ReceiptLine {
    int64_t lineAa = 0;
    int64_t itemAa = 0;
    std::string itemCode, title, issueCode, issueDescription, issueNumber;
    double price = 0;
    int64_t quantity = 0; // Pososthta_parastatikoy
    int64_t df = 0;       // DF
};

// A delivery line to store, every number already checked.
struct NewReceiptLine {
    int64_t noteAa = 0;
    std::string itemCode, issueCode, title, issueDescription, issueNumber;
    std::string barcodeText; // the item-code box as typed (Eidos.barcode)
    std::optional<std::string> networkBarcode;
    std::string noteNumber; // Nr_Deltio_Apostolhs
    QDate noteDate;
    double price = 0, commission = 0;
    int32_t quantity = 0;
    int32_t df = 0;
    bool watchMinimum = false;
    int32_t minimum = 0;
    int32_t department = 0; // Kathgoria_tameiakhs
    int32_t stamp = 0;
};

struct StoredLine {
    int64_t itemAa = 0, lineAa = 0;
    int64_t quantity = 0, df = 0;
};

// A press item with the same code that is still live.
struct LiveItem {
    std::string title, issueCode;
    QDate noteDate;
};

// The rows behind a chosen line.
struct LineRows {
    int64_t lineAa = 0, itemAa = 0;
    int64_t lineQuantity = 0, lineDf = 0;
    std::string itemCode;
    int64_t itemQuantity = 0;
    int32_t itemStamp = 0;
    double commission = 0;
    bool returned = false;
    std::optional<int64_t> stock; // synolo_posothtas; nullopt without a stock row
    bool watchMinimum = false;
    int64_t minimum = 0;
};

// A change of a line: full (the new quantity and ΔΦ) or increase-only (quantity added).
struct LineChange {
    int64_t lineAa = 0;
    bool increaseOnly = false;
    std::string title, issueDescription;
    double price = 0, commission = 0;
    int32_t quantity = 0; // full: the new quantity; increase-only: copies added
    int32_t df = 0;       // full only
    int64_t quantityBefore = 0, dfBefore = 0;
    bool watchMinimum = false;
    int32_t minimum = 0;
    int32_t stamp = 0;
};

// A line for the stock-row repair.
struct RepairLine {
    int64_t itemAa = 0;
    std::string itemCode;
    int64_t quantity = 0;
};

// Publication title finder: every publication, deleted ones too, whose title begins with the
// text; columns: code + "  " + title, code, title.
SearchQuery TitleFinderQuery(const std::string& typed);
// Receipt item finder: live press items with a stock row whose code and description begin
// with the texts given (blank texts do not restrict), with stock above 0 when `onlyInStock`;
// by description. Columns: code, description, stock.
SearchQuery ReceiptItemQuery(const std::string& code, const std::string& description, bool onlyInStock);

class PressStore {
public:
    explicit PressStore(Database& db) : db_(db) {}
    Database& db() { return db_; }

    // Publishers.
    std::vector<PublisherEntry> livePublishers(); // by description
    std::optional<PublisherEntry> publisher(int64_t aa);
    int64_t insertPublisher(const std::string& description, int32_t stamp);
    void renamePublisher(int64_t aa, const std::string& description, int32_t stamp);
    // Whether any note, delivery or return, live or deleted, names the publisher.
    bool publisherInUse(int64_t aa);
    // Soft delete: mark, kvdikos and Perigrafh all become the deletion serial. Refuses (false)
    // a publisher in use, checked inside the same transaction.
    bool deletePublisher(int64_t aa);

    // Publications.
    std::optional<Publication> publicationByCode(const std::string& code);
    std::optional<Publication> publication(int64_t aa);
    int64_t insertPublication(const PublicationFields& fields, int32_t stamp);
    void updatePublication(int64_t aa, const PublicationFields& fields, int32_t stamp);
    void setPublicationPrice(int64_t aa, double price); // no new stamp
    // Every KvdikosSthnArgos, deleted rows included, in code order.
    std::vector<std::string> allPublicationCodes();

    // Delivery notes.
    std::optional<int64_t> findDeliveryNote(const QDate& date, int64_t publisherAa, int64_t number);
    int64_t createDeliveryNote(const QDate& date, int64_t publisherAa, const std::string& publisherName, int64_t number,
                               int32_t stamp);

    // Lines.
    std::vector<ReceiptLine> noteLines(int64_t noteAa);
    std::optional<LiveItem> liveItemWithCode(const std::string& itemCode);
    // Item, stock and line in one transaction; throws DbError on a failure (nothing stays).
    StoredLine addLine(const NewReceiptLine& line);
    std::optional<LineRows> lineRows(int64_t lineAa);
    // Whether a note line with that AA exists and carries a deletion mark.
    bool lineDeleted(int64_t lineAa);
    // Item, stock and line in one transaction. Nothing is written when the live line no longer
    // holds the quantity and ΔΦ the change started from (`quantityBefore`, `dfBefore`: another
    // window changed or deleted it meanwhile) or when `allowed` refuses the rows as they stand.
    struct ChangeOutcome {
        enum class Kind { Changed, NotAllowed, ChangedMeanwhile } kind = Kind::Changed;
        int64_t df = 0; // Changed: the line's DF as stored
    };
    ChangeOutcome changeLine(const LineChange& change, const std::function<bool(const LineRows&)>& allowed);
    // Whether a sale line of any document names the code.
    bool codeOnSaleLines(const std::string& itemCode);
    // Soft-deletes the item (code and issue code ";"+serial), takes its line's quantity and
    // ΔΦ off the stock and soft-deletes the line with a second serial, in one transaction.
    // The refusals are checked inside it, on the rows as they stand: the line no longer live
    // or no longer holding the quantity and ΔΦ the window showed, a returned item, a code on
    // a sale line, and `allowed` (the user's right over the line) answering false.
    enum class DeleteOutcome { Deleted, Returned, Sold, NotAllowed, Missing, ChangedMeanwhile };
    DeleteOutcome deleteLine(int64_t lineAa, int64_t quantityShown, int64_t dfShown,
                             const std::function<bool(const LineRows&)>& allowed);

    // Stock-row repair: trims every stock code, then adds a row for each line without one.
    // Returns the number of rows added.
    int repairStockRows(const std::vector<RepairLine>& lines, int32_t stamp);

private:
    Database& db_;
};

} // namespace kiostra::press
