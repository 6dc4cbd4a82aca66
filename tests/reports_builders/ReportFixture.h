#pragma once
// A small store of its own for each report test, the criteria the builders read, and the
// report windows run on a recording preview instead of being shown.
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/RecordingPreview.h"
#include "reports/StockReports.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kiostra::test {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Database& db() { return *db_; }
    void exec(const std::string& sql, const Params& params = {}) { db_->execute(sql, params); }

    // The store made through the product's own writers: master rows, purchases, documents
    // issued on a till, press notes.
    StoreBuilder& shop() { return *shop_; }
    // A purchase typed into the items window, in category ΧΑΡΤΙΚΑ and the register department
    // numbered as its VAT code (the first one makes them).
    void buy(PurchaseLine line);
    // An item of other goods bought from a wholesaler (100 pieces, early in November) so that a
    // till can sell it: `vatCode` as the items window codes it, `retail` its price with VAT.
    void stocked(const std::string& code, const std::string& description, int vatCode, double retail);
    // The supplier of the items bought for a till (made at the first call).
    int64_t wholesaler();
    // A line of a document: the pieces of an item and the total typed over, when one is.
    static SaleLine sold(const std::string& code, int64_t quantity = 1, std::optional<double> total = std::nullopt)
    {
        return {code, quantity, 0, total};
    }
    // Issues a document of `type` to `customer` on a till; returns its AA.
    int64_t issue(int64_t type, int64_t customer, const QDate& date, const std::vector<SaleLine>& lines);

    // Rows written directly, for the states no writer leaves: items and stock as an older
    // session left them, a supplier without a zeroing date, documents without lines or with
    // amounts no till stores, a deleted line on a live document.
    // An item row (its AA from the items' counter, returned).
    int64_t item(const std::string& code, const std::string& description, const std::string& date = "1800-01-01",
                 bool press = false);
    void stock(const std::string& code, int64_t quantity, int64_t minimum = 0, bool watched = false,
               int64_t itemAa = 0);
    // A supplier without a zeroing date (its AA from the suppliers' counter).
    int64_t supplierWithoutZeroing(const std::string& name);
    // A document head and a line; each takes its AA from the counter the till uses and returns it.
    int64_t document(int64_t type, int64_t customer, const std::string& date, const std::string& name, double total = 0,
                     bool deleted = false, int64_t number = 0);
    int64_t documentLine(int64_t document, const std::string& code, const std::string& description, int64_t quantity,
                         double value = 0, double vat = 0, bool deleted = false);

    // Builds report `number` in the stock window (or the supplier window) on a recording preview.
    RecordingPreview& run(const std::string& number, bool supplierWindow = false);
    // The window asked for report `number` with the fixture's period and criteria.
    PreviewWindowSpec windowSpec(const std::string& number, bool supplierWindow = false) const;
    // The writes of the last report, one a line as "Member(arg, ...)".
    std::vector<std::string> writes() const;
    // Only the AddTable calls: body, body shade and append ("1|A|2 @14803422 +").
    std::vector<std::string> rows() const;
    bool wrote(const std::string& text) const; // a write holds the text

    // What the criteria windows would hand over.
    QDate dateFrom, dateTo;
    StockCriteria criteria;
    SupplierChoice supplierChoice;
    std::unique_ptr<TempInstall> install_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<StoreBuilder> shop_;
    int64_t wholesaler_ = 0;
    std::set<int> departments_; // by their VAT code
    ScriptedMessages messages_;
    WindowContext context_; // the store the windows open
    std::unique_ptr<ReportPreviewWindow> window_;
    RecordingPreview* tg_ = nullptr;
};

inline QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

} // namespace kiostra::test
