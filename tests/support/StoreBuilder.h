#pragma once
// Builds the contents of a test store through the product's own writers: the master-file
// inserts for document types, customers, suppliers, categories and departments, the items
// window's purchase insert for items and their purchases, and the sales session for
// documents (heads, lines, stock and numbering as the till stores them). A fixture says what
// the shop did; how it is stored stays the product's business, so a change to that touches
// no fixture. Each step throws with the product's message when the product refuses it.
#include "platform/Database.h"
#include "platform/Messages.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::sales {
class SalesSession;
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
    int payment = 0; // 0 cash, 2 card
    std::string user = "ΤΑΜΙΑΣ";
    int64_t replaces = 0; // an issued document this one changes (its type and date are kept)
};

class StoreBuilder {
public:
    // `db` is the store the shared state points at (CurrentStoreCode, CurrentMinuteStamp set).
    explicit StoreBuilder(Database& db);

    int64_t documentType(const std::string& description, const std::string& series, DocumentKind kind);
    int64_t customer(const std::string& name, const std::string& taxNumber = "");
    int64_t supplier(const std::string& name, const std::string& taxNumber = "");
    void category(const std::string& description);
    void department(int number, const std::string& description, int vatCode);
    // The store settings a till reads: its document type and retail customer, no register,
    // no sale without stock.
    void tillSettings(int64_t documentType, int64_t retailCustomer);

    void purchase(const PurchaseLine& line);

    // Issues `sale` on `session` (a till of this store) and returns the stored document's AA.
    // The date is typed as a privileged user types it.
    int64_t sell(sales::SalesSession& session, const Sale& sale);
    // The same on a till of its own.
    int64_t sell(const Sale& sale);

    // The message service of every step, and of the tills a fixture makes for sell(): what the
    // product said, and the answers it is given.
    ScriptedMessages& messages() { return messages_; }

private:
    [[noreturn]] void refused(const std::string& what) const;

    Database& db_;
    ScriptedMessages messages_;
};

// Sale line values typed as the till's cells show them ("12,50").
std::string CellNumber(double value);

} // namespace kiostra::test
