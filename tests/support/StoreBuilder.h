#pragma once
// Builds the contents of a test store through the product's own writers: the master-file
// inserts for document types, customers, suppliers, categories and departments, the items
// window's purchase insert for items and their purchases, and the sales session for
// documents (heads, lines, stock and numbering as the till stores them), the press receipt's
// and returns' logic for publishers, publications and press notes, and the items maintenance
// for the stock correction and the stock rebuild. A fixture says what
// the shop did; how it is stored stays the product's business, so a change to that touches
// no fixture. Each step throws with the product's message when the product refuses it.
#include "common/WindowContext.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiostra::sales {
class SalesSession;
}
namespace kiostra::items {
struct StockRebuildSummary;
}

namespace kiostra::test {

enum class DocumentKind { Sale, CustomerReturn, SupplierReturn };

// One purchase line of other goods as typed into the items window. A new code gets its
// catalogue row and its stock row; a known one adds the pieces to its stock.
struct PurchaseLine {
    std::string code, description, category;
    int vatCode = 3;        // 1..8 (3 = 18 %)
    int department = 1;     // register department (tmhma_mhxanhs)
    double retailPrice = 0; // with VAT
    double unitValue = 0;   // one piece on the supplier's document, with VAT
    int64_t pieces = 0;
    int64_t supplier = 0;
    std::string documentNumber = "1";
    QDate date;
    std::string barcode;
    std::optional<int64_t> watchedMinimum = std::nullopt; // the minimum its stock row watches, when ticked
};

struct SaleLine {
    std::string code;
    int64_t quantity = 1;
    double discountPercent = 0;
    std::optional<double> editedTotal; // the line total typed over (the catalogue price follows)
};

struct Sale {
    int64_t type = 0; // Parastatika AA
    QDate date;
    std::vector<SaleLine> lines;
    int payment = 0; // 0 cash, 2 card; a change keeps the payment of the document it replaces
    std::string user = "ΤΑΜΙΑΣ";
    int64_t replaces = 0; // an issued document this one changes (its type and date are kept)
    int64_t customer = 0; // Pelatologio AA; 0: the till's retail customer
    // Head boxes typed over what the till proposes (a sales::box and its text): the number,
    // the name on the receipt, the dispatch places and purpose.
    std::vector<std::pair<int, std::string>> typed = {};
};

// One line of a publisher's delivery note as typed into the receipt window.
struct PressReceiptLine {
    std::string issueCode;        // "pppp-DDMMYYYY-z" of a publication already listed
    std::string issueDescription; // the issue's text
    double price = 0;             // retail price of one copy
    int64_t copies = 0;
    int64_t df = 0; // copies added to the stock beside the note's own (ΔΦ)
    // The minimum its stock row watches, when ticked.
    std::optional<int64_t> watchedMinimum = std::nullopt;
};

struct PressReceipt {
    int64_t publisher = 0; // Ekdotes AA
    QDate date;
    std::string number;
    std::vector<PressReceiptLine> lines;
};

// One line of a return note: the press item (by its code) and the copies that go back.
struct PressReturnLine {
    std::string itemCode;
    int64_t copies = 0;
};

struct PressReturn {
    int64_t publisher = 0;
    QDate date;
    int32_t number = 0;
    std::vector<PressReturnLine> lines;
};

class StoreBuilder {
public:
    // `db` is the store the shared state points at (CurrentMinuteStamp set);
    // it outlives the builder, which gives the connection back its disk waits when it goes.
    explicit StoreBuilder(Database& db);
    ~StoreBuilder();
    StoreBuilder(const StoreBuilder&) = delete;
    StoreBuilder& operator=(const StoreBuilder&) = delete;

    int64_t documentType(const std::string& description, const std::string& series, DocumentKind kind);
    // The document types window's delete, confirmed; it refuses a type any document carries.
    void retireDocumentType(int64_t id);
    int64_t customer(const std::string& name, const std::string& taxNumber = "", const std::string& address = "");
    int64_t supplier(const std::string& name, const std::string& taxNumber = "", const std::string& address = "");
    // A supplier whose balance counts from `zeroing` (the window stores the day before the
    // date typed in its box).
    int64_t supplierZeroedOn(const std::string& name, const std::string& taxNumber, const QDate& zeroing);
    // The suppliers window's delete, confirmed; it refuses a supplier with items or movements.
    void retireSupplier(int64_t id);
    void category(const std::string& description);
    // The categories window's delete of the category, confirmed.
    void retireCategory(const std::string& description);
    void department(int number, const std::string& description, int vatCode);
    // The store settings a till reads: its document type and retail customer, no register,
    // no sale without stock.
    void tillSettings(int64_t documentType, int64_t retailCustomer);

    void purchase(const PurchaseLine& line);
    // The totals of a supplier's document typed over in the items window by a privileged user,
    // confirmed (the pieces stay those of its lines).
    void supplierDocumentTotals(int64_t supplier, const QDate& date, const std::string& number, double value,
                                double vat);

    // Issues `sale` on `session` (a till of this store) and returns the stored document's AA.
    // The date is typed as a privileged user types it.
    int64_t sell(sales::SalesSession& session, const Sale& sale);
    // The same on a till of its own.
    int64_t sell(const Sale& sale);

    // Press: a publisher (its AA), a publication of the publications list (its minimum watched
    // when one is given; the network barcode "N" and the code unless one is given).
    int64_t publisher(const std::string& name);
    // The publishers window's deletion of a publisher no note names, confirmed.
    void retirePublisher(int64_t publisher);
    void publication(const std::string& code, const std::string& title, double price, const std::string& barcode,
                     double commission = 10, std::optional<int64_t> watchedMinimum = std::nullopt,
                     const std::string& networkBarcode = "");
    // The store settings the receipt reads: the register department of press items.
    void pressDepartment(int department);
    // A delivery note found or stored by its header, and its lines as the receipt window adds
    // them; returns the press item code of each line.
    std::vector<std::string> pressReceipt(const PressReceipt& note);
    // A return note found or stored by its header, and its lines as the returns window adds
    // them (each item picked by its code, its stock read as the window shows it).
    void pressReturn(const PressReturn& note);

    // The stock correction window: its removal of empty duplicate stock rows (when it lists
    // any) and its change of the codes of returned press items, both confirmed.
    void correctStock();
    // The code-change window's change of an item's stock, confirmed: every stock row of the
    // code holds `pieces`.
    void changeStock(const std::string& code, int64_t pieces);
    // The stock rebuild for the correction date typed.
    void rebuildStock(const QDate& day, items::StockRebuildSummary* summary = nullptr);

    // The message service of every step, and of the tills a fixture makes for sell(): what the
    // product said, and the answers it is given.
    ScriptedMessages& messages() { return messages_; }
    // The user of the tills a fixture makes for sell(): sell() names the sale's user in it and
    // gives it the right to date another day and type totals over for the sale's time.
    WindowContext& context() { return context_; }

private:
    [[noreturn]] void refused(const std::string& what) const;

    Database& db_;
    int64_t synchronous_;
    ScriptedMessages messages_;
    WindowContext context_;
};

// Sale line values typed as the till's cells show them ("12,50").
std::string CellNumber(double value);

} // namespace kiostra::test
