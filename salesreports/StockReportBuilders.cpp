// Reports 10 to 15: item movement, the catalogue of categories, items that did not move,
// negative stock and the stock balances, now and at a date.
#include "salesreports/BuilderSupport.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace kiostra::salesreports {

using namespace detail;

namespace {

// The 20 in the text repeats the limit that reports 10 and 11 pass to refuseChoice; change them
// together.
constexpr const char* kTooManyCategories = "Εχετε επιλέξει πολλές κατηγορίες (μέγιστο 20) ";
constexpr const char* kNoBalances = "Δεν  υπάρχουν υπόλοιπα για είδη";

// Rounds to the nearest ten-thousandth, halves away from zero: 1.23456 becomes 12345.6, then
// 12346, then 1.2346.
double fourDecimals(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// A stored price as the catalogue shows it: plain, with a decimal comma.
std::string plainNumber(double v)
{
    // Going through float and seven significant digits drops the stray tail a stored price can
    // carry as a double. The 'g' format also drops trailing zeros, so 2.50 shows as "2,5", and it
    // turns to an exponent from 10000000 up.
    return QString::number(double(float(v)), 'g', 7).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString();
}

// Body rows of these reports are shaded while the toggle is clear.
void row(ReportContext& r, const std::string& text)
{
    r.appendRow(text, r.ShadePeach, false);
}

// The title of the stock balance reports and their page: margins of 740 twips at the sides.
void balancesPage(ReportContext& r, const std::string& title)
{
    r.SetupReportPage();
    // 740 twips are about 1.3 cm. The margins are set after SetupReportPage and before
    // StartDocument, as in report 13.
    r.Tg.MarginLeft(740);
    r.Tg.MarginRight(740);
    r.Tg.StartDocument();
    r.Tg.TableBorderStyle(4);
    r.Tg.Font().Size = 12;
    r.Tg.Font().Bold = true;
    r.Tg.WriteParagraph(title + r.LineBreak);
    r.Tg.TableBorderStyle(3);
    r.Tg.Font().Bold = false;
    // Leaves the font regular at 11 points, the same state categoryHeading returns to after its
    // bold name.
    r.Tg.Font().Size = 11;
    r.Tg.TableBorderStyle(4);
}

// A category's name over its table's head and one empty row.
void categoryHeading(ReportContext& r, const std::string& category, const std::string& emptyRow)
{
    r.Tg.TableBorderStyle(3);
    r.Tg.Font().Size = 12;
    r.Tg.Font().Bold = true;
    r.Tg.WriteText(category);
    r.Tg.Font().Bold = false;
    r.Tg.Font().Size = 11;
    r.Tg.TableBorderStyle(4);
    // Numbering starts again at 1 in each category. The line functions print this counter and the
    // item step of balancesReport raises it.
    r.RowNumber = 1;
    // Format and header are read from r, so balancesReport must have stored them there before the
    // first heading.
    r.Tg.AddTable(r.TableFormat, r.TableHeader, emptyRow, r.ShadeGreen);
}

// The VAT rates in the order the summaries print them.
constexpr int kSummaryOrder[8] = {5, 1, 2, 3, 4, 6, 7, 8};

// A row's value at cost and at retail, summed per VAT code for the category's summary.
struct Values {
    // Both start at 0, and report 15 fills only the cost, so its retail sums stay 0 and its
    // summary lines leave them out.
    double cost = 0, retail = 0;
};

// The stock balance reports: the titled page, then a table a category, each followed by its
// values per VAT rate. `line` gives a row's text and values; `summaryLine` a rate's line.
template <typename Row>
void balancesReport(ReportContext& r, const std::string& title, const std::vector<Row>& rows, const char* format,
                    const char* header, const std::function<std::string(const Row&, Values&)>& line,
                    const std::function<std::string(int code, const Values&)>& summaryLine)
{
    // The page comes before the test for rows, so an empty result still gives a finished document:
    // the title and one sentence.
    balancesPage(r, title);
    if (rows.empty()) {
        r.Tg.WriteParagraph(kNoBalances);
        r.Tg.EndDocument();
        return;
    }
    r.TableFormat = format;
    r.TableHeader = header;
    // Nine places let the VAT codes 1 to 8 serve as indexes directly; place 0 stays unused.
    std::array<Values, 9> sums{};
    // A category's name, table and values per VAT rate make one group: on one page when they fit.
    for (size_t first = 0, end = 0; first < rows.size(); first = end) {
        const std::string& kept = rows[first].category;
        // A group is a run of neighbouring rows, so the rows must arrive with each category
        // together, or it would get a second table. Categories A, A, B give the groups 0 to 2 and
        // 2 to 3, end excluded. Starting at first + 1 makes each pass take at least one row.
        end = first + 1;
        while (end < rows.size() && rows[end].category == kept)
            ++end;
        const bool last = end == rows.size();
        // The index counts from the start of the group, hence first + i. Each call adds to the
        // sums and the row number, so a row must be written exactly once.
        auto item = [&](size_t i) {
            const Row& b = rows[first + i];
            Values v;
            // This call returns the text and also fills v, so it has to come before the sums
            // below.
            row(r, line(b, v));
            ++r.RowNumber;
            // A row with a code outside 1 to 8 is still printed but enters no sum; the test also
            // keeps the index inside the array.
            if (b.vatCode >= 1 && b.vatCode <= 8) {
                sums[size_t(b.vatCode)].cost += v.cost;
                sums[size_t(b.vatCode)].retail += v.retail;
            }
        };
        // One rate a line; only the last category's rates follow its rows without a blank.
        auto summary = [&] {
            if (!last)
                r.Tg.WriteText(" ");
            r.Tg.TableBorderStyle(3);
            r.Tg.WriteText(r.LineBreak);
            std::vector<std::string> block;
            // Eight lines come out for each category, including rates whose sums are 0.
            for (int code : kSummaryOrder)
                block.push_back(summaryLine(code, sums[size_t(code)]));
            r.writeLines(block);
        };
        // The steps capture by reference, so the summary shows the right sums only after all the
        // group's items have run, and everything must be done before the loop moves on.
        r.writeGroup(
            end - first, [&] { categoryHeading(r, kept, "||||||"); }, item, summary);
        // An empty line sets the block apart from the next category's name.
        r.writeLines({""});
        // Without this the next category's summary would include the values of this one.
        sums = {};
    }
    r.Tg.EndDocument();
}

} // namespace

// --- Report 10 ------------------------------------------------------------------------------

void BuildMovementIndexReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    // The limit is tested before the query and before StartDocument, so a refused choice leaves no
    // document begun.
    if (r.refuseChoice(int(c.categories.size()), kTooManyCategories, 20, kDefaultTitle))
        return;
    SalesReportData data(*r.ReportDb);
    // The rows are fetched before the page is set up, so a query that throws leaves no
    // half-written document.
    const auto rows = data.movement(trimmedAll(c.categories));
    r.SetupReportPage();
    r.Tg.StartDocument();
    r.Tg.WriteParagraph("Δείκτης κίνησης ειδών ανά κατηγορία" + r.LineBreak);
    if (rows.empty()) {
        r.Tg.WriteParagraph("Δεν υπάρχουν στοιχεία για την επιλογή αυτή");
        r.Tg.EndDocument();
        return;
    }
    r.TableFormat = ">700|1400|1950|3500|>1200|>900|>400|>1000";
    r.TableHeader = "AA|Κατηγορία|κωδικός|Περιγραφή|Αγορά|Επαν|Υ|D%";
    r.Tg.AddTable(r.TableFormat, r.TableHeader, "|||||||", r.ShadeGreen);
    r.Tg.Font().Size = 11;
    // A clear toggle means shaded in row(), so the first body row is shaded.
    r.RowShadeToggle = false;
    r.RowNumber = 1;
    for (const MovementRow& m : rows) {
        // Zero pieces and zero purchase rows count as 1 so that they do not wipe out the product.
        // The substitute is also what the table prints.
        const double bought = m.pieces == 0 ? 1.0 : double(m.pieces);
        const double count = m.purchaseRows == 0 ? 1.0 : double(m.purchaseRows);
        // Stock 0 divides as 1, while negative stock passes through and gives a negative ratio.
        // With 30 pieces, 4 purchase rows and a stock of 8 the ratio is 3.75 and the index 15.00.
        const double ratio = fourDecimals(bought / double(m.stock == 0 ? 1 : m.stock));
        // Built on the ratio already rounded: 10 pieces over a stock of 3 give 3.3333, times 3
        // purchase rows 9.9999, which the two-decimal format shows as 10.00.
        const double index = fourDecimals(ratio * count);
        row(r,
            std::to_string(r.RowNumber) + "|" + m.category + "|" + m.code + "|" + m.description + "|" +
                wideMoney(bought) + "|" + wideMoney(count) + "|" + wideMoney(ratio) + "|" +
                regional::format(index, "###0.00"));
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 11 ------------------------------------------------------------------------------

void BuildCategoryItemsReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    if (r.refuseChoice(int(c.categories.size()), kTooManyCategories, 20, kDefaultTitle))
        return;
    // A failing query reaches the window's message, never the "nothing found" sentence.
    SalesReportData data(*r.ReportDb);
    const auto rows = data.catalogue(trimmedAll(c.categories));
    r.SetupReportPage();
    r.Tg.StartDocument();
    r.Tg.TableBorderStyle(1);
    r.Tg.Font().Bold = true;
    r.Tg.WriteParagraph("Εκτύπωση ειδών που περιέχονται στη κατηγορία" + r.LineBreak);
    r.Tg.Font().Bold = false;
    if (rows.empty()) {
        r.Tg.WriteParagraph("Δεν βρέθηκαν στοιχεία προς εκτύπωση");
        r.Tg.EndDocument();
        return;
    }
    std::string previous;
    // The price gets a column of its own beside the three named ones.
    r.startTable(">800|2500|4500|>1200", "AA|Κατηγορία|Περιγραφή|Αξία", "||", r.ShadeGreen);
    r.RowShadeToggle = false;
    for (const CatalogueRow& item : rows) {
        // The category is printed only where it differs from the row above: A, A, B shows A, a
        // blank, B. This relies on rows of one category standing together.
        row(r,
            std::to_string(r.RowNumber) + "|" + (item.category == previous ? " " : item.category) + "|" +
                item.description + "|" + plainNumber(item.price));
        previous = item.category;
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 12 ------------------------------------------------------------------------------

void BuildUnmovedItemsReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    const auto chosen = trimmedAll(c.categories);
    // This report takes exactly one category, so it tests for none and for several itself. All its
    // early exits come before the page is set up and leave only a message.
    if (chosen.empty()) {
        r.messages.show("Δεν έχετε επιλέξει κατηγορία προϊόντος", kDefaultTitle, MsgIcon::Critical);
        return;
    }
    if (chosen.size() > 1) {
        r.messages.show("Εχετε επιλέξει πολλές κατηγορίες (Εδώ μόνο 1) ", kDefaultTitle, MsgIcon::Information);
        return;
    }
    SalesReportData data(*r.ReportDb);
    const Period period = requestPeriod(in);
    // Runs on the whole requested period and ahead of the days question, so nobody is asked when
    // there is nothing to list.
    const auto rows = data.neverSold(chosen.front(), period);
    if (rows.empty()) {
        r.messages.show("Δεν βρέθηκαν είδη που δεν έχουν κινηθεί στο παραπάνω χρονικό διάστημα", kDefaultTitle,
                        MsgIcon::Information);
        return;
    }
    // The moved end date is this report's own: the request's period stays as it was.
    const QDate movedTo = period.to.addDays(-in.prompts->daysBack());
    // With a period ending on 31 March, an answer of 10 moves the date to 21 March and 0 leaves it
    // alone. The codes found here are the ones the loop below leaves out. The prompts pointer is
    // used without a test, so the input must carry one.
    const auto recent = data.deliveredSince(chosen.front(), movedTo);
    r.SetupReportPage();
    r.Tg.StartDocument();
    r.Tg.TableBorderStyle(7);
    r.Tg.HeaderOption(true);
    r.Tg.PageHeaderText("|Είδη που δεν έχουν κινηθεί από " + dayText(period.from) + " έως " + dayText(movedTo));
    r.Tg.Font().Bold = false;
    r.RowShadeToggle = false;
    r.RowNumber = 1;
    r.TableFormat = ">800|1900|4500|>1600";
    r.TableHeader = "AA|Κωδικός|Περιγραφή|Ποσότητα";
    r.Tg.AddTable(r.TableFormat, r.TableHeader, "|||", Shade(), r.ShadeGreen);
    for (const UnmovedRow& u : rows) {
        // Skipping comes before the counter is raised, so the printed numbers have no gaps. If all
        // rows are skipped, the table keeps just its head.
        if (recent.count(u.code))
            continue;
        row(r, std::to_string(r.RowNumber) + "|" + u.code + "|" + u.description + "|" + std::to_string(u.stock));
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 13 ------------------------------------------------------------------------------

void BuildNegativeStockReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    r.SetupReportPage();
    SalesReportData data(*r.ReportDb);
    // The categories go in as ticked, with no trimming here and no limit on their number; reports
    // 14 and 15 do the same, unlike 10 to 12.
    const auto rows = data.negativeStock(c.categories);
    r.Tg.MarginLeft("2.5cm");
    r.Tg.StartDocument();
    r.Tg.PageHeaderText("|Είδη με αρνητικές ποσότητες");
    r.Tg.WriteText("");
    if (rows.empty()) {
        r.Tg.WriteText("Δεν βρέθηκαν είδη με αρνητικές ποσότητες");
        r.Tg.EndDocument();
        return;
    }
    r.RowShadeToggle = false;
    r.startTable(">800|4000|3500|>800", "A/A  |Περιγραφή |Ομάδα |Τεμ  ", "|||", r.ShadeGreen);
    for (const NegativeStockRow& n : rows) {
        // This table starts plain and shades its second row.
        r.appendRow(std::to_string(r.RowNumber) + "|" + n.description + "|" + n.category + "|" +
                        std::to_string(n.stock),
                    r.ShadePeach, true);
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 14 ------------------------------------------------------------------------------

void BuildStockBalancesReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    // Indexed by VAT code, with an empty entry for the unused 0. The printed order is that of
    // kSummaryOrder, so code 5, the 0% rate, comes first. Static storage lets the summary function
    // use the table without capturing it.
    static const char* const labels[9] = {"",
                                          "Αξια σε ΦΠΑ   4%     = ",
                                          "Αξια σε ΦΠΑ   8%     = ",
                                          "Αξια σε ΦΠΑ  18%    = ",
                                          "Αξια σε ΦΠΑ  36%    = ",
                                          "Αξια σε ΦΠΑ   0%     = ",
                                          "Αξια σε ΦΠΑ 4,5%    = ",
                                          "Αξια σε ΦΠΑ   9%    = ",
                                          "Αξια σε ΦΠΑ  19%    = "};
    SalesReportData data(*r.ReportDb);
    // The query is an argument and so runs before balancesReport starts the page; if it throws, no
    // document has been begun.
    balancesReport<StockBalanceRow>(
        r, "Υπόλοιπα ειδών αποθήκης", data.stockBalances(c.categories), ">700|2000|3800|>700|>1000|>1100|>1100|>700",
        "AA|Κωδικός|Τίτλος|Τεμ.|Αγοράς|Σύνολο Aγοράς|Σύνολο Λιανική|ΦΠΑ ",
        [&](const StockBalanceRow& b, Values& v) {
            // A unit cost of 0 falls back on the delivery price. With 3 in stock, no unit cost, a
            // delivery price of 2.50 and a retail price of 4.00, the row carries 7.50 at cost and
            // 12.00 at retail. Negative stock gives negative values, which lower the sums.
            const double unitCost = b.unitCost == 0 ? b.deliveryPrice : b.unitCost;
            v.cost = double(b.stock) * unitCost;
            v.retail = double(b.stock) * b.retailPrice;
            // Only the text goes through wideMoney; v keeps the plain products, so the summary
            // adds up values not shaped for print.
            return std::to_string(r.RowNumber) + "|" + b.code + "|" + b.description + "|" + std::to_string(b.stock) +
                "|" + wideMoney(unitCost) + "|" + wideMoney(v.cost) + "|" + wideMoney(v.retail) + "|" +
                vatPercentText(b.vatCode);
        },
        [](int code, const Values& v) { return labels[code] + wideMoney(v.cost) + " / " + wideMoney(v.retail); });
}

// --- Report 15 ------------------------------------------------------------------------------

void BuildStockBalancesToDateReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    static const char* const labels[9] = {"",
                                          "Αξια σε ΦΠΑ   4%    = ",
                                          "Αξια σε ΦΠΑ   8%    = ",
                                          "Αξια σε ΦΠΑ  18%    = ",
                                          "Αξια σε ΦΠΑ  36%    = ",
                                          "Αξια σε ΦΠΑ   0%    = ",
                                          "Αξια σε ΦΠΑ 4,5%    = ",
                                          "Αξια σε ΦΠΑ   9%    = ",
                                          "Αξια σε ΦΠΑ  19%    = "};
    // The balance date is the text of the first date box; the second is not read. A text that
    // gives no date throws before any query or page.
    const auto parsed = regional::parseDate(c.fromBox);
    if (!parsed)
        throw std::runtime_error("Η ημερομηνία δεν είναι σωστή");
    const QDate date = *parsed;
    SalesReportData data(*r.ReportDb);
    balancesReport<StockAtDateRow>(
        r, "Υπόλοιπα ειδών αποθήκης " + dayText(date), data.stockAtDate(date, c.categories),
        ">800|2200|3800|>900|>1300|>1200|>700", "AA|Κωδικός|Τίτλος|Τεμ.|Αξ.Αγοράς|Σύνολο  |ΦΠΑ ",
        [&](const StockAtDateRow& s, Values& v) {
            // There is no fallback price here: an item with unit cost 0 adds nothing to its rate's
            // sum.
            v.cost = double(s.stock) * s.unitCost;
            return std::to_string(r.RowNumber) + "|" + s.code + "|" + s.description + "|" + std::to_string(s.stock) +
                "|" + wideMoney(s.unitCost) + "|" + wideMoney(v.cost) + "|" + vatPercentText(s.vatCode);
        },
        [](int code, const Values& v) { return labels[code] + wideMoney(v.cost); });
}

} // namespace kiostra::salesreports
