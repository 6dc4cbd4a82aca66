#pragma once
// Every statement of the sales reports and of their criteria window: the lists the user
// chooses from and one query per report section, each returning plain rows. Values reach
// the statements only as bound parameters; the chosen entries become IN-style placeholders.
#include "platform/Database.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kiostra::salesreports {

// The three kinds of issued document, told by the two flags of their type.
enum class DocumentKind { Sale, CustomerReturn, SupplierReturn };

// Both days included.
struct Period {
    QDate from, to;
};

// Press items, other goods, or both (the answer of the content prompt).
enum class Content { OtherGoods = 0, Press = 1, Both = 2 };

struct ItemSearchRow {
    std::string shown; // code right-aligned in 15, description (25), issue description (15)
    std::string code;
};

struct TakingsRow {
    QDate date;
    double amount = 0;
    std::string operatorName;
};

struct CategoryQuantity {
    std::string category;
    int64_t quantity = 0;
};

struct SaleLine {
    std::string code, description;
    int64_t quantity = 0;
    double value = 0;
};

struct DayItemRow {
    QDate date;
    std::string code, description;
    int64_t quantity = 0;
    double value = 0; // rounded to cents
};

struct PurchaseRow {
    std::string category, code, description;
    int64_t pieces = 0;
    double retailPrice = 0; // rounded to cents
    double unitCost = 0;
    int vatCode = 0;
};

// Lines of one kind grouped by category, description, code, date, value and quantity.
struct LineGroup {
    std::string category, description, code;
    int64_t quantity = 0; // summed
    QDate date;
    double lineValue = 0;
    int64_t lineQuantity = 0;
};

struct CategoryTotal {
    std::string category;
    int64_t quantity = 0;
    double value = 0;
};

struct StockRangeRow {
    std::string code, description;
    int64_t stock = 0;
    std::string category;
    double retailPrice = 0;
};

struct MovementRow {
    std::string description;
    int64_t pieces = 0;
    int64_t purchaseRows = 0;
    std::string code;
    int64_t stock = 0;
    std::string category;
};

struct CatalogueRow {
    std::string category, description;
    double price = 0;
};

struct UnmovedRow {
    std::string code, description;
    int64_t stock = 0;
};

struct NegativeStockRow {
    int64_t stock = 0;
    std::string description, category;
};

struct StockBalanceRow {
    std::string code, description;
    int64_t stock = 0;
    double unitCost = 0, deliveryPrice = 0;
    int vatCode = 0;
    std::string category;
    double retailPrice = 0;
};

struct StockAtDateRow {
    std::string code, description, category;
    int64_t stock = 0;
    double unitCost = 0;
    int vatCode = 0; // 0 when the item has no catalogue row
};

// Rows read whole, then handed out in order a few hundred at a time, each part sorted when its
// turn comes: a report lays out its first page before the later rows are put in order.
template <class Row> class RowRuns {
public:
    explicit RowRuns(std::function<std::vector<Row>()> next) : next_(std::move(next)) {}
    // The next rows in order; empty once every row is handed out.
    std::vector<Row> next() { return next_(); }
    // Every row not handed out yet.
    std::vector<Row> rest()
    {
        std::vector<Row> all;
        for (std::vector<Row> part = next(); !part.empty(); part = next())
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        return all;
    }

private:
    std::function<std::vector<Row>()> next_;
};

class SalesReportData {
public:
    explicit SalesReportData(Database& db);
    ~SalesReportData();

    // --- The criteria window ------------------------------------------------------------
    std::vector<std::string> categoryNames();
    // Live catalogue rows of other goods, not marked returned, with a stock row, whose code or
    // barcode begins with `code` and whose description begins with `description` (either
    // may be blank), in the ticked categories (none ticked: every category).
    std::vector<ItemSearchRow> searchItems(const std::string& code, const std::string& description,
                                           const std::vector<std::string>& categories);

    // --- The reports ---------------------------------------------------------------------
    // Document totals per day and operator; operators compared on their first 25 characters.
    std::vector<TakingsRow> takings(DocumentKind kind, const Period& period, const std::vector<std::string>& operators,
                                    bool cardOnly);
    // Pieces per category of the lines' item rows, by category.
    std::vector<CategoryQuantity> categoryQuantities(DocumentKind kind, const Period& period,
                                                     const std::vector<std::string>& categories);
    // Every line with an item row, by description (then by line value for sales).
    RowRuns<SaleLine> saleLines(DocumentKind kind, const Period& period, const std::vector<std::string>& codes,
                                Content content);
    // The first day from `from` to `to` with a live line on a live document of the kind.
    std::optional<QDate> nextLineDay(DocumentKind kind, const QDate& from, const QDate& to);
    // Lines of one document agreeing in item, description, quantity and value, by date and
    // description.
    std::vector<DayItemRow> dayItems(DocumentKind kind, const Period& period, const std::vector<std::string>& codes);
    // Purchase rows of other goods in the period, grouped by item, price, cost and VAT code.
    std::vector<PurchaseRow> purchases(const Period& period, const std::vector<std::string>& categories);
    // Lines grouped by category, description, code, date, value and quantity; ordered by
    // category, description, code, date, or (byDate) by date, category, description.
    RowRuns<LineGroup> lineGroups(DocumentKind kind, const Period& period, const std::vector<std::string>& categories,
                                  const std::vector<std::string>& codes, bool byDate);
    // Pieces and value per category, by category.
    std::vector<CategoryTotal> categoryTotals(DocumentKind kind, const Period& period,
                                              const std::vector<std::string>& categories,
                                              const std::vector<std::string>& codes);
    std::vector<StockRangeRow> stockInRange(int64_t lowest, int64_t highest, const std::vector<std::string>& categories,
                                            const std::vector<std::string>& codes);
    std::vector<MovementRow> movement(const std::vector<std::string>& categories);
    std::vector<CatalogueRow> catalogue(const std::vector<std::string>& categories);
    // Items of the category delivered in the period that appear on no document line.
    std::vector<UnmovedRow> neverSold(const std::string& category, const Period& period);
    // Codes of the category with a delivery on or after `since`.
    std::set<std::string> deliveredSince(const std::string& category, const QDate& since);
    std::vector<NegativeStockRow> negativeStock(const std::vector<std::string>& categories);
    std::vector<StockBalanceRow> stockBalances(const std::vector<std::string>& categories);
    std::vector<StockAtDateRow> stockAtDate(const QDate& date, const std::vector<std::string>& categories);

private:
    // What the line reports need of the item rows, read once: joining each of a year's lines
    // to its item row costs more than the rest of their statement.
    class ItemRows;
    class LineItems;
    // Finds the item row of a line, when it has one in the chosen categories (none chosen: any).
    LineItems lineItems(const std::vector<std::string>& categories);
    // Runs `sql` (the item id first) and calls `each(statement, itemRow)` for every line whose
    // item row `items` finds.
    template <class Each>
    void eachLine(const std::string& sql, const Params& params, const LineItems& items, Each each);

    // Category totals of the three kinds (by DocumentKind) for one period and choice.
    struct KindTotals {
        Period period;
        std::vector<std::string> categories, codes;
        std::array<std::vector<CategoryTotal>, 3> byKind;
    };
    KindTotals sumCategories(const Period& period, const std::vector<std::string>& categories,
                             const std::vector<std::string>& codes);

    Database& db_;
    std::unique_ptr<ItemRows> itemRows_;
    std::unique_ptr<KindTotals> totals_;
};

// The first fields of an item list entry: the code right-aligned in 15, a blank, the
// description in 25, a blank, the issue description in 15.
std::string itemSearchShown(const std::string& code, const std::string& description, const std::string& issue);

// The operator names of the user database, deciphered, in the order of the stored names.
std::vector<std::string> operatorNames(const std::filesystem::path& userDatabase);

} // namespace kiostra::salesreports
