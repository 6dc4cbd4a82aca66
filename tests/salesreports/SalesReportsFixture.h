#pragma once
// A small store for the sales reports: three categories, three document kinds and a deleted
// type, sales paid in cash and by card, customer and supplier returns, a changed document, a
// deleted line, a line without an item row and a press item; the reports run through the real
// report window on a recording preview, with the criteria and answers given by each test.
// The documents are issued on a till; the item rows are written directly.
#include "platform/Database.h"
#include "tests/support/PageLines.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/RecordingPreview.h"
#include "salesreports/SalesReports.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::test {

class ScriptedPrompts : public salesreports::SalesReportPrompts {
public:
    int content = 0;
    std::pair<int, int> range{0, 1};
    int days = 0;
    int asked = 0;
    int contentChoice() override
    {
        ++asked;
        return content;
    }
    std::pair<int, int> quantityRange() override
    {
        ++asked;
        return range;
    }
    int daysBack() override
    {
        ++asked;
        return days;
    }
};

class SalesReportsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Issues a document on a till of the store; returns its AA.
    int64_t sell(int64_t type, const QDate& date, const std::vector<SaleLine>& lines, const char* user, int payment = 0,
                 int64_t replaces = 0);
    // A line of a document: the pieces of an item and the total typed over, when one is.
    static SaleLine sold(const std::string& code, int64_t quantity = 1, std::optional<double> total = std::nullopt)
    {
        return {code, quantity, 0, total};
    }

    // Rows written directly, for the states no till or window leaves: documents and lines with
    // texts, pieces or values no till stores, and many lines at once. Type ids as the fixture's
    // members give them.
    void document(int aa, int64_t type, const char* date, double total, const char* user, int payment = 0,
                  int deleted = 0);
    void line(int aa, int64_t document, int item, const char* code, const char* description, int quantity, double value,
              int deleted = 0);
    // Item rows as an older session stored them, their cost with and without VAT alike and the
    // stock apart from the documents. A catalogue row (dated 1/1/1800) with its stock row.
    void catalogueItem(int aa, const char* code, const char* description, const char* category, int vat, double price,
                       double cost, int stock);
    void purchase(int aa, const char* code, const char* description, const char* category, const char* date, int pieces,
                  double cost, double price, int vat, int deleted = 0, bool returned = false);

    // The report window's description of report `number` over the period, with the criteria
    // and answers of the test.
    PreviewWindowSpec windowFor(const std::string& number, QDate from, QDate to);
    // Builds report `number` over the period through the sales report window, on `control`
    // when one is given.
    RecordingPreview& run(const std::string& number, QDate from = QDate(2026, 12, 1), QDate to = QDate(2026, 12, 3),
                          std::unique_ptr<RecordingPreview> control = nullptr);

    // Report `number` over the period laid out as the report window shows it: its pages.
    std::vector<LaidOutPage> laidOutPages(const std::string& number, QDate from = QDate(2026, 12, 1),
                                          QDate to = QDate(2026, 12, 3));
    // The lines of its first page.
    std::vector<PageLine> laidOutLines(const std::string& number, QDate from = QDate(2026, 12, 1),
                                       QDate to = QDate(2026, 12, 3));
    // Checks report `number`'s first page over the period: the toys' name, their VAT lines,
    // the stationery's name and theirs, each on a line of its own, and an empty line between
    // the toys' last VAT line and the stationery's name.
    void expectVatBlocksOnPage(const std::string& number, const std::vector<std::string>& toys,
                               const std::vector<std::string>& stationery);

    // Adds toys of no value (bought in the period, none in stock) one at a time, laying out
    // report `number` after each, until the toys' VAT lines have passed onto page 2, so that
    // both categories' names and VAT lines cross the end of page 1. At every step: each
    // category's name stands on the page of its table's head, its VAT lines (as given, every
    // amount as it was) stand together on one page, every page carries the page header and
    // its own footer, and every toy is listed.
    void expectCategoryBlocksNeverStraddleAPage(const std::string& number, const std::vector<std::string>& toys,
                                                const std::vector<std::string>& stationery);

    // The body rows appended to tables: "text @shade", totals marked "!" when red.
    std::vector<std::string> rows() const;
    // Paragraphs and texts written, in order.
    std::vector<std::string> texts() const;
    // Every write as "WriteParagraph(...)", "WriteText(...)" or "AddTable(...)".
    std::vector<std::string> writes() const;

    std::unique_ptr<TempInstall> install_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<StoreBuilder> shop_;
    // The document types: a sale, a customer return, a supplier return and a sale type deleted
    // since its document was issued.
    int64_t saleType_ = 0, customerReturnType_ = 0, supplierReturnType_ = 0, deletedType_ = 0;
    ScriptedMessages messages_;
    WindowContext context_; // the store the windows open
    ScriptedPrompts prompts_;
    salesreports::SalesCriteria criteria_;
    RecordingPreview* tg_ = nullptr;
    std::unique_ptr<QWidget> window_;
};

} // namespace kiostra::test
