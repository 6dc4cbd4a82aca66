#pragma once
// A small store of its own for each report test, the criteria the builders read, and the
// report windows run on a recording preview instead of being shown.
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/RecordingPreview.h"
#include "reports/StockReports.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <string>
#include <vector>

namespace kiostra::test {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Database& db() { return *db_; }
    void exec(const std::string& sql, const Params& params = {}) { db_->execute(sql, params); }

    // Rows of the fixture (ids given by the test).
    void item(int64_t aa, const std::string& code, const std::string& description,
              const std::string& date = "1800-01-01", bool press = false);
    void stock(const std::string& code, int64_t quantity, int64_t minimum = 0, bool watched = false,
               int64_t itemAa = 0);
    void supplier(int64_t aa, const std::string& name, const std::string& zeroing = "", bool deleted = false);
    void customer(int64_t aa, const std::string& name, bool deleted = false);
    // kind: 0 sale, 1 customer return, 2 supplier return.
    void documentType(int64_t aa, const std::string& description, int kind = 0, bool deleted = false);
    void document(int64_t aa, int64_t type, int64_t customer, const std::string& date, const std::string& name,
                  double total = 0, bool deleted = false);
    void documentLine(int64_t aa, int64_t document, const std::string& code, const std::string& description,
                      int64_t quantity, double value = 0, double vat = 0, bool deleted = false);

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
    ScriptedMessages messages_;
    std::unique_ptr<ReportPreviewWindow> window_;
    RecordingPreview* tg_ = nullptr;
};

inline QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

} // namespace kiostra::test
