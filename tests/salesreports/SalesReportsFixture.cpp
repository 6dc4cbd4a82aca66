/*
 * Builds the small store the sales report tests read, opens a report on it and turns what the
 * report wrote into strings that a test can compare. SetUp() makes a fresh database from a
 * template, writes item rows by SQL, sells through the store builder and then edits rows into
 * states a till does not leave. A report is described by windowFor() from the fixture's criteria
 * and prompts. run() opens it on a recording control, which rows(), texts() and writes() read
 * through tg_, so run() has to come before them. laidOutPages() opens it on the window's own page
 * preview instead, and the page checks work on the text lines of those pages.
 */
#include "tests/salesreports/SalesReportsFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"

#include <algorithm>

namespace kiostra::test {

void SalesReportsTest::SetUp()
{
    install_ = std::make_unique<TempInstall>();
    resetSharedState();
    WriteStoreTemplate(install_->programDir() / "0001.mdb");
    // The windows find the store by this name while the fixture opens it by its full path. Both
    // mean the file written above, so rows the fixture stores are the ones a report reads.
    context_.storeFile = "\\0001.mdb";
    db_ = Database::open(install_->programDir() / "0001.mdb");
    shop_ = std::make_unique<StoreBuilder>(*db_);
    for (const char* category : {"ΧΑΡΤΙΚΑ", "ΠΑΙΧΝΙΔΙΑ", "ΤΥΠΟΣ", "8"})
        shop_->category(category);
    // No item is filed under this category, so only the other three can show rows.
    shop_->retireCategory("8");
    saleType_ = shop_->documentType("ΑΠΟΔΕΙΞΗ", "ΑΠ", DocumentKind::Sale);
    customerReturnType_ = shop_->documentType("ΕΠΙΣΤΡΟΦΗ", "ΕΠ", DocumentKind::CustomerReturn);
    supplierReturnType_ = shop_->documentType("ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ", "ΕΠΡ", DocumentKind::SupplierReturn);
    // An ordinary sale type for now. It is marked deleted further down, after a sale has been
    // issued on it.
    deletedType_ = shop_->documentType("9", "9", DocumentKind::Sale);
    shop_->tillSettings(saleType_, shop_->customer("ΛΙΑΝΙΚΗ", "1"));

    // The argument before the price is a VAT key, not a rate: report 5 prints key 3 as 18 and key
    // 6 as 4,5. The last argument is the stock, which is raised for the sales below and set to
    // these figures again at the end.
    catalogueItem(1, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", 3, 1.50, 0.80, 7);
    catalogueItem(2, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 3, 2.00, 1.00, -2);
    catalogueItem(3, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", 6, 10.00, 6.00, 3);
    // A press item: its own row dated as its delivery note, no catalogue row.
    db_->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, posothta, Hmeromhnia_Deltioy,"
                 " EinaiTyposOrZentara, KATHGORIA_PROIONTOS) VALUES (4, 'P1', 'ΕΦΗΜΕΡΙΔΑ', 6, 1.2, 10,"
                 " '2026-12-01 00:00:00', -1, 'ΤΥΠΟΣ')");
    db_->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (4, 4, 'P1', 5)");
    // Sold once, its item row gone since.
    catalogueItem(90, "X9", "ΧΩΡΙΣ ΕΙΔΟΣ", "ΧΑΡΤΙΚΑ", 3, 5.00, 1.00, 1);
    // Purchases share the Eidos table, and so its AA numbers, with the catalogue rows above.
    // Number 14 is stored as deleted and 15 as returned, so report 5 shows 10 pieces of A1 and 5
    // of B2, not 14 and 7.
    purchase(11, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", "2026-12-01", 10, 0.80, 1.50, 3);
    purchase(12, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", "2026-12-02", 5, 1.00, 2.00, 3);
    purchase(13, "C3", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", "2026-12-01", 3, 6.00, 10.00, 6);
    purchase(14, "A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", "2026-12-02", 4, 0.80, 1.50, 3, 5);
    purchase(15, "B2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", "2026-12-03", 2, 1.00, 2.00, 3, 0, true);

    // The stock the till sells from; the fixture's own figures are set after the documents.
    for (const char* code : {"A1", "B2", "C3", "P1"})
        shop_->changeStock(code, 100);
    // No total is typed, so the catalogue prices hold: 2 x 1.50 + 10.00 gives the 13,00 that
    // report 1 shows for this operator and day.
    sell(saleType_, {2026, 12, 1}, {sold("A1", 2), sold("C3")}, "ΜΑΡΙΑ");
    sell(saleType_, {2026, 12, 1}, {sold("B2")}, "ΓΙΑΝΝΗΣ", 2); // by card
    // Five pieces, changed into one piece, a newspaper and the item whose row is gone.
    const int64_t changed = sell(saleType_, {2026, 12, 2}, {sold("A1", 5)}, "ΜΑΡΙΑ");
    // Worth 1.50 + 1.20 + 5.00 = 7.70, which is the whole of this operator's takings on 02/12. The
    // five pieces it replaces (7.50) no longer count, while the line of X9 still does because
    // takings go by the document.
    sell(saleType_, {2026, 12, 2}, {sold("A1"), sold("P1"), sold("X9")}, "ΜΑΡΙΑ", 0, changed);
    sell(customerReturnType_, {2026, 12, 2}, {sold("A1")}, "ΜΑΡΙΑ");
    sell(supplierReturnType_, {2026, 12, 3}, {sold("B2", 2)}, "ΓΙΑΝΝΗΣ");
    // Report 1 leaves this sale out once its type is deleted, but the reports that go by item
    // still count its piece: C3 comes to 2 pieces over the period, not 1.
    sell(deletedType_, {2026, 12, 2}, {sold("C3")}, "ΜΑΡΙΑ");
    // Keeps the AA of the document, which is given a deleted line of another item below.
    const int64_t replacedLine = sell(saleType_, {2026, 12, 2}, {sold("B2")}, "ΓΙΑΝΝΗΣ");
    sell(saleType_, {2026, 12, 4}, {sold("A1")}, "ΜΑΡΙΑ"); // after the period

    // What no till or window leaves, as an older session left it: a type deleted while a
    // document carries it, an item row removed, a deleted line on a live document (a change
    // retires the whole document), and stock apart from the documents.
    db_->execute("UPDATE Parastatika SET einaiDiagrameno = 9 WHERE AA = ?", {deletedType_});
    db_->execute("DELETE FROM Eidos WHERE Kvdikos = 'X9'");
    db_->execute("DELETE FROM Posothta_eidvn WHERE Kvdikos_eidoys = 'X9'");
    // The counter supplies a line number that the lines issued above have not taken. Were this
    // deleted line counted, report 3 would show 6 pieces of A1 and not 3.
    line(NextCounterValue(*db_, "Eidh_timologioy"), replacedLine, 1, "A1", "ΜΟΛΥΒΙ", 3, 4.50, 1);
    // The figure is set, not added: after 100 pieces and the sales, A1 stands at 7, as report 9
    // lists it. This has to follow the last sale, since selling moves the stock.
    for (const auto& [code, pieces] : {std::pair{"A1", 7}, {"B2", -2}, {"C3", 3}, {"P1", 5}})
        shop_->changeStock(code, pieces);
}

// The order matters. The window was handed the fixture's context, messages and prompts and goes
// first; the builder goes before the database it was made on; and the database closes before the
// temporary install that holds its file is removed.
void SalesReportsTest::TearDown()
{
    window_.reset();
    shop_.reset();
    db_.reset();
    resetSharedState();
    install_.reset();
}

// Goes through the store builder, so items need stock before they are sold. Payment 2 is a card
// sale, and a `replaces` other than 0 is the AA of the document this one takes the place of.
int64_t SalesReportsTest::sell(int64_t type, const QDate& date, const std::vector<SaleLine>& lines, const char* user,
                               int payment, int64_t replaces)
{
    Sale sale;
    sale.type = type;
    sale.date = date;
    sale.lines = lines;
    sale.user = user;
    sale.payment = payment;
    sale.replaces = replaces;
    return shop_->sell(sale);
}

// The date is given as yyyy-MM-dd, as the midnight time is appended here. The total is stored as
// given and is not worked out from any lines.
void SalesReportsTest::document(int aa, int64_t type, const char* date, double total, const char* user, int payment,
                                int deleted)
{
    db_->execute("INSERT INTO Timologio (einaiDiagrameno, AA, AA_eisoys_parastatikoy, Hmeromhnia, Synolikh_ajia,"
                 " Xhrhsths, Ejoflhsh) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, type, std::string(date) + " 00:00:00", total, user, payment});
}

// `value` is for all the pieces together, such as 4.50 for 3 pieces at 1.50. Neither the
// document's total nor the stock is touched, and the caller picks an AA that no other line has.
void SalesReportsTest::line(int aa, int64_t document, int item, const char* code, const char* description, int quantity,
                            double value, int deleted)
{
    db_->execute("INSERT INTO Eidh_timologioy (einaiDiagrameno, AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh,"
                 " Posothta, ajiaSeEyro) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, document, item, code, description, quantity, value});
}

// The 1800 date keeps a catalogue row out of the purchases of a period. The two cost columns
// differ by 0.1 here, whereas purchase() stores one cost in both.
void SalesReportsTest::catalogueItem(int aa, const char* code, const char* description, const char* category, int vat,
                                     double price, double cost, int stock)
{
    db_->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, Hmeromhnia_Deltioy,"
                 " Ajia_ana_temaxio, Ajia_deltioy, KATHGORIA_PROIONTOS) VALUES (?, ?, ?, ?, ?,"
                 " '1800-01-01 00:00:00', ?, ?, ?)",
                 {aa, code, description, vat, price, cost, cost + 0.1, category});
    // The stock row takes the item's own AA, so both can later be deleted by the same range of
    // numbers.
    db_->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, ?, ?)",
                 {aa, aa, code, stock});
}

// Adds one more Eidos row under a code that may have a catalogue row already. No stock row is
// written or changed, so the pieces bought do not show up in report 9.
void SalesReportsTest::purchase(int aa, const char* code, const char* description, const char* category,
                                const char* date, int pieces, double cost, double price, int vat, int deleted,
                                bool returned)
{
    db_->execute("INSERT INTO Eidos (einaiDiagrameno, AA, Kvdikos, Perigrafh, fpa, timh_pvlhshs, posothta,"
                 " Hmeromhnia_Deltioy, Ajia_ana_temaxio, Ajia_deltioy, KATHGORIA_PROIONTOS, Exei_epistraffei)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, code, description, vat, price, pieces, std::string(date) + " 00:00:00", cost, cost,
                  category, returned});
}

// Reads criteria_ when it is called, so a test sets its filters before run(). The prompts go in as
// a pointer and have to outlive the window.
PreviewWindowSpec SalesReportsTest::windowFor(const std::string& number, QDate from, QDate to)
{
    salesreports::SalesReportInput input;
    input.number = number;
    input.from = from;
    input.to = to;
    input.criteria = criteria_;
    input.prompts = &prompts_;
    return ReportWindowFor(salesreports::SalesReportCatalogue(), input);
}

// The report is built while the window is constructed, so the record is complete on return. The
// reference, like tg_, holds until the next run() or TearDown() destroys the window that owns the
// control.
RecordingPreview& SalesReportsTest::run(const std::string& number, QDate from, QDate to,
                                        std::unique_ptr<RecordingPreview> control)
{
    PreviewWindowSpec spec = windowFor(number, from, to);
    if (!control)
        control = std::make_unique<RecordingPreview>();
    // Taken before the move below, after which `control` is empty.
    tg_ = control.get();
    window_ = std::make_unique<ReportPreviewWindow>(std::move(spec), std::move(control), context_, messages_);
    return *tg_;
}

std::vector<LaidOutPage> SalesReportsTest::laidOutPages(const std::string& number, QDate from, QDate to)
{
    // With no control passed in, the window makes its own, which has to be a PagePreview with at
    // least one page.
    ReportPreviewWindow w(windowFor(number, from, to), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    if (!preview || !preview->layout() || preview->layout()->pageCount() == 0) {
        ADD_FAILURE() << "report " << number << " laid out no page";
        return {};
    }
    // The pages are copied out because the window and its layout end with this function.
    std::vector<LaidOutPage> pages;
    for (int p = 0; p < preview->layout()->pageCount(); ++p)
        pages.push_back(preview->layout()->page(p));
    return pages;
}

std::vector<PageLine> SalesReportsTest::laidOutLines(const std::string& number, QDate from, QDate to)
{
    const std::vector<LaidOutPage> pages = laidOutPages(number, from, to);
    return pages.empty() ? std::vector<PageLine>{} : pageLines(pages.front());
}

// Both lists of VAT lines need at least one entry, as the first one is used to find the block.
void SalesReportsTest::expectCategoryBlocksNeverStraddleAPage(const std::string& number,
                                                              const std::vector<std::string>& toys,
                                                              const std::vector<std::string>& stationery)
{
    struct Line {
        size_t page;
        std::string text;
    };
    const std::pair<std::string, const std::vector<std::string>&> categories[] = {{"ΠΑΙΧΝΙΔΙΑ", toys},
                                                                                  {"ΧΑΡΤΙΚΑ", stationery}};
    // The toys an earlier call added go first.
    db_->execute("DELETE FROM Eidos WHERE AA > 100 AND AA <= 420");
    // Catalogue rows are numbered 101 to 220 and purchases 301 to 420, all in Eidos. Only the
    // catalogue rows have stock rows, under the same numbers.
    db_->execute("DELETE FROM Posothta_eidvn WHERE AA > 100 AND AA <= 220");
    // One toy more moves what follows down by one row, so the end of page 1 meets the blocks at
    // one position after another. 120 is only an upper bound.
    for (int added = 1; added <= 120; ++added) {
        SCOPED_TRACE("report " + number + " with " + std::to_string(added) + " toys more");
        const std::string code = "K" + std::to_string(100 + added);
        const std::string name = "ΚΟΥΚΛΑ " + std::to_string(100 + added);
        // Price and cost are 0, so the expected VAT amounts hold at every step however many toys
        // there are.
        catalogueItem(100 + added, code.c_str(), name.c_str(), "ΠΑΙΧΝΙΔΙΑ", 6, 0, 0, 0);
        purchase(300 + added, code.c_str(), name.c_str(), "ΠΑΙΧΝΙΔΙΑ", "2026-12-02", 1, 0, 0, 6);

        const std::vector<LaidOutPage> pages = laidOutPages(number);
        std::vector<Line> lines;
        int listed = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].header, pages[0].header) << "page " << p + 1;
            EXPECT_EQ(pages[p].footer, "Σελίδα " + std::to_string(p + 1));
            for (const PageLine& l : pageLines(pages[p])) {
                lines.push_back({p, l.text});
                listed += l.text.find("ΚΟΥΚΛΑ") != std::string::npos;
            }
        }
        // Counted over the pages together: a toy dropped or printed twice at a page break changes
        // the sum.
        EXPECT_EQ(listed, added);

        size_t toysVatPage = 0;
        for (const auto& [category, vat] : categories) {
            auto at = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == category; });
            ASSERT_NE(at, lines.end()) << category;
            ASSERT_NE(at + 1, lines.end()) << category;
            EXPECT_EQ(at[1].text.rfind("AA", 0), 0u) << category << " is not followed by its table's head";
            EXPECT_EQ(at[1].page, at->page) << category << " stands apart from its table's head";
            // The search starts at the category's own name because both blocks can hold equal
            // lines, such as a rate with no purchases.
            at = std::find_if(at, lines.end(), [&](const Line& l) { return l.text == vat.front(); });
            // Also catches a block that was not found, where the distance to the end is 0.
            ASSERT_GE(lines.end() - at, std::ptrdiff_t(vat.size())) << category << "'s VAT lines";
            for (size_t i = 0; i < vat.size(); ++i) {
                EXPECT_EQ(at[std::ptrdiff_t(i)].text, vat[i]) << category;
                EXPECT_EQ(at[std::ptrdiff_t(i)].page, at->page) << category << "'s VAT lines straddle a page end";
            }
            if (category == "ΠΑΙΧΝΙΔΙΑ")
                toysVatPage = at->page;
        }
        // Pages count from 0 here, so above 0 means page 2 or later. The checks of this step have
        // run by then.
        if (toysVatPage > 0)
            return;
    }
    // Getting here means no page end was ever met by the toys' block, so the checks above proved
    // nothing about breaks.
    ADD_FAILURE() << "the toys' VAT lines never reached page 2";
}

void SalesReportsTest::expectVatBlocksOnPage(const std::string& number, const std::vector<std::string>& toys,
                                             const std::vector<std::string>& stationery)
{
    std::vector<std::string> onPage;
    std::vector<float> baselines;
    for (const PageLine& line : laidOutLines(number)) {
        if (line.text == "ΠΑΙΧΝΙΔΙΑ" || line.text == "ΧΑΡΤΙΚΑ" || line.text.find("Αξια") != std::string::npos) {
            onPage.push_back(line.text);
            baselines.push_back(line.baseline);
        }
    }
    std::vector<std::string> expected{"ΠΑΙΧΝΙΔΙΑ"};
    expected.insert(expected.end(), toys.begin(), toys.end());
    expected.push_back("ΧΑΡΤΙΚΑ");
    expected.insert(expected.end(), stationery.begin(), stationery.end());
    EXPECT_EQ(onPage, expected);
    // The spacing check below indexes the lines by position and takes the line height from two VAT
    // lines, so it needs the exact list and at least two of them.
    if (onPage != expected || toys.size() < 2)
        return;
    // Index 0 is the toys' name and 1 to size() their VAT lines: with 8 rates the last is 8 and
    // the stationery's name is 9.
    const size_t last = toys.size(); // the toys' last VAT line; the stationery's name follows
    const float step = baselines[2] - baselines[1];
    // Lines that follow directly are one step apart and an empty line makes it about two, so 1.5
    // tells them apart.
    EXPECT_GT(baselines[last + 1] - baselines[last], 1.5f * step) << "no empty line before the next category";
}

// Only AddTable calls whose sixth argument is true count as body rows. The "!" comes from the text
// colour 255, not from the text, and a row without a shade ends in a bare "@".
std::vector<std::string> SalesReportsTest::rows() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->calls)
        if (c.member == "AddTable" && c.args[5] == "true")
            out.push_back((c.textColor == 255 ? "!" : "") + c.args[2] + " @" + c.args[4]);
    return out;
}

// Both kinds of write go into one list in the order they were made, carriage returns included, so
// expected texts must carry them too.
std::vector<std::string> SalesReportsTest::texts() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->calls)
        if (c.member == "WriteParagraph" || c.member == "WriteText")
            out.push_back(c.args[0]);
    return out;
}

std::vector<std::string> SalesReportsTest::writes() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->writes())
        out.push_back(c.text());
    return out;
}

} // namespace kiostra::test
