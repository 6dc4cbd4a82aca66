// Windows opened while another program holds the store file for itself: each tells the
// cashier in Greek which file is in use, never the engine's own English.
#include "items/ItemsWindow.h"
#include "items/StockCorrectionWindow.h"
#include "press/ReceiptWindow.h"
#include "press/ReturnsWindow.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/SupplierCriteriaWindow.h"
#include "sales/SalesWindow.h"
#include "tests/ui/WindowShop.h"

#include <functional>
#include <string>

namespace kiostra::test {
namespace {

using StoreInUse = WindowShop;

// Holds the store exclusively, opens each window in turn against it and reads the messages the
// window gave.
TEST_F(StoreInUse, EveryWindowNamesTheFileInGreek)
{
    // Serves both as the file to hold and as the exact path looked for between « and » in the
    // message.
    const std::string file = (install_->programDir() / "1234.mdb").string();
    // The fixture's own database is let go first, so that it does not stand in the way of the
    // exclusive open.
    db_.reset();
    // Not used again, but it has to live to the end of the test: once it is destroyed the windows
    // would find the file free.
    const auto held = Database::openExclusive(file); // another program, e.g. a copy being made
    struct Case {
        const char* window;
        // The common return type lets windows of different classes share one table; a unique_ptr
        // to a derived window converts to it.
        std::function<std::unique_ptr<QWidget>(WindowContext&, Messages&)> open;
    };
    const Case cases[] = {
        {"sales",
         [](WindowContext& x, Messages& m) -> std::unique_ptr<QWidget> {
             return sales::OpenSalesWindow(x, m, nullptr);
         }},
        {"items",
         [](WindowContext& x, Messages& m) -> std::unique_ptr<QWidget> {
             return items::MakeItemsWindow(x, m, nullptr);
         }},
        {"stock correction",
         [](const WindowContext& c, Messages& m) { return std::make_unique<items::StockCorrectionWindow>(c, m); }},
        {"press receipt",
         [](WindowContext& x, Messages& m) -> std::unique_ptr<QWidget> {
             return press::MakeReceiptWindow(x, m, nullptr);
         }},
        {"press returns",
         [](WindowContext& x, Messages& m) -> std::unique_ptr<QWidget> {
             return press::MakeReturnsWindow(x, m, nullptr);
         }},
        {"stock reports", [](const WindowContext& c, Messages& m) { return MakeStockCriteriaWindow(c, m, nullptr); }},
        {"supplier reports",
         [](const WindowContext& c, Messages& m) { return MakeSupplierCriteriaWindow(c, m, nullptr); }},
        {"report window",
         [](const WindowContext& c, Messages& m) {
             return std::make_unique<ReportPreviewWindow>(stockReportWindowSpec({}), nullptr, c, m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Without this, the message of an earlier window would let a later, silent one pass.
        messages.shown.clear();
        const std::unique_ptr<QWidget> w = c.open(context, messages);
        bool named = false;
        for (const auto& shown : messages.shown) {
            EXPECT_EQ(shown.text.find("locked"), std::string::npos) << shown.text;
            // A window may show several messages: one that names the file is enough, but the check
            // above applies to each.
            named = named ||
                (shown.text.find("«" + file + "» χρησιμοποιείται αυτή τη στιγμή από άλλο πρόγραμμα") !=
                 std::string::npos);
        }
        // last() is asked for only when something was shown.
        EXPECT_TRUE(named) << (messages.shown.empty() ? "(no message)" : messages.last().text);
    }
}

} // namespace
} // namespace kiostra::test
