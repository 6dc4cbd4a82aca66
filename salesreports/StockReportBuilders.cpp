// Reports 10 to 15: item movement, the catalogue of categories, items that did not move,
// negative stock and the stock balances, now and at a date.
#include "common/SharedState.h"
#include "salesreports/BuilderSupport.h"

#include <cmath>
#include <memory>

namespace kiostra::salesreports {

using namespace detail;

namespace {

constexpr const char* kTooManyCategories = "Εχετε επιλέξει πολλές κατηγορίες (μέγιστο 20) ";
constexpr const char* kNoBalances = "Δεν  υπάρχουν υπόλοιπα για είδη";

double fourDecimals(double v) { return std::round(v * 10000.0) / 10000.0; }

// A stored price as the catalogue shows it: plain, with a decimal comma.
std::string plainNumber(double v)
{
    return QString::number(double(float(v)), 'g', 7).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString();
}

// Body rows of these reports are shaded while the toggle is clear.
void row(ReportContext& r, const std::string& text) { r.appendRow(text, r.ShadePeach, false); }

// The title of the stock balance reports and their page: margins of 740 twips at the sides.
void balancesPage(ReportContext& r, const std::string& title)
{
    r.SetupReportPage();
    r.Tg.MarginLeft(740);
    r.Tg.MarginRight(740);
    r.Tg.StartDocument();
    r.Tg.TableBorderStyle(4);
    r.Tg.Font().Size = 12;
    r.Tg.Font().Bold = true;
    r.Tg.WriteParagraph(title + r.LineBreak);
    r.Tg.TableBorderStyle(3);
    r.Tg.Font().Bold = false;
    r.Tg.Font().Size = 11;
    r.Tg.TableBorderStyle(4);
}

void categoryHeading(ReportContext& r, const std::string& category, const std::string& emptyRow)
{
    r.Tg.TableBorderStyle(3);
    r.Tg.Font().Size = 12;
    r.Tg.Font().Bold = true;
    r.Tg.WriteText(category);
    r.Tg.Font().Bold = false;
    r.Tg.Font().Size = 11;
    r.Tg.TableBorderStyle(4);
    r.RowNumber = 1;
    r.Tg.AddTable(r.TableFormat, r.TableHeader, emptyRow, r.ShadeGreen);
}

// The VAT rates in the order the summaries print them.
constexpr int kSummaryOrder[8] = {5, 1, 2, 3, 4, 6, 7, 8};

} // namespace

// --- Report 10 ------------------------------------------------------------------------------

void BuildMovementIndexReport(ReportContext& r, const SalesCriteria& c)
{
    if (r.refuseChoice(int(c.categories.size()), kTooManyCategories, 20, kDefaultTitle))
        return;
    SalesReportData data(*r.ReportDb);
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
    r.RowShadeToggle = false;
    r.RowNumber = 1;
    for (const MovementRow& m : rows) {
        const double bought = m.pieces == 0 ? 1.0 : double(m.pieces);
        const double count = m.purchaseRows == 0 ? 1.0 : double(m.purchaseRows);
        const double ratio = fourDecimals(bought / double(m.stock == 0 ? 1 : m.stock));
        const double index = fourDecimals(ratio * count);
        row(r, std::to_string(r.RowNumber) + "|" + m.category + "|" + m.code + "|" + m.description + "|" +
                   wideMoney(bought) + "|" + wideMoney(count) + "|" + wideMoney(ratio) + "|" +
                   regional::format(index, "###0.00"));
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 11 ------------------------------------------------------------------------------

void BuildCategoryItemsReport(ReportContext& r, const SalesCriteria& c)
{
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
        row(r, std::to_string(r.RowNumber) + "|" + (item.category == previous ? " " : item.category) + "|" +
                   item.description + "|" + plainNumber(item.price));
        previous = item.category;
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 12 ------------------------------------------------------------------------------

void BuildUnmovedItemsReport(ReportContext& r, const SalesCriteria& c, SalesReportPrompts& prompts)
{
    const auto chosen = trimmedAll(c.categories);
    if (chosen.empty()) {
        r.messages.show("Δεν έχετε επιλέξει κατηγορία προϊόντος", kDefaultTitle, MsgIcon::Critical);
        return;
    }
    if (chosen.size() > 1) {
        r.messages.show("Εχετε επιλέξει πολλές κατηγορίες (Εδώ μόνο 1) ", kDefaultTitle, MsgIcon::Information);
        return;
    }
    SalesReportData data(*r.ReportDb);
    const Period period = requestPeriod();
    const auto rows = data.neverSold(chosen.front(), period);
    if (rows.empty()) {
        r.messages.show("Δεν βρέθηκαν είδη που δεν έχουν κινηθεί στο παραπάνω χρονικό διάστημα", kDefaultTitle,
                        MsgIcon::Information);
        return;
    }
    // The moved end date is this report's own: the request's period stays as it was.
    const QDate movedTo = period.to.addDays(-prompts.daysBack());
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
        if (recent.count(u.code))
            continue;
        row(r, std::to_string(r.RowNumber) + "|" + u.code + "|" + u.description + "|" + std::to_string(u.stock));
        ++r.RowNumber;
    }
    r.Tg.EndDocument();
}

// --- Report 13 ------------------------------------------------------------------------------

void BuildNegativeStockReport(ReportContext& r, const SalesCriteria& c)
{
    r.SetupReportPage();
    // The report reads through a connection of its own, closed when it ends.
    std::unique_ptr<Database> db = Database::open(currentStorePath());
    SalesReportData data(*db);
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

void BuildStockBalancesReport(ReportContext& r, const SalesCriteria& c)
{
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
    const auto rows = data.stockBalances(c.categories);
    balancesPage(r, "Υπόλοιπα ειδών αποθήκης");
    if (rows.empty()) {
        r.Tg.WriteParagraph(kNoBalances);
        r.Tg.EndDocument();
        return;
    }
    r.TableFormat = ">700|2000|3800|>700|>1000|>1100|>1100|>700";
    r.TableHeader = "AA|Κωδικός|Τίτλος|Τεμ.|Αγοράς|Σύνολο Aγοράς|Σύνολο Λιανική|ΦΠΑ ";
    double costSum[9] = {}, retailSum[9] = {};
    auto summary = [&] {
        r.Tg.TableBorderStyle(3);
        r.Tg.WriteText(r.LineBreak);
        for (int code : kSummaryOrder)
            r.Tg.WriteText(labels[code] + wideMoney(costSum[code]) + " / " + wideMoney(retailSum[code]));
        r.Tg.WriteText(" ");
        for (int code = 0; code <= 8; ++code) costSum[code] = retailSum[code] = 0;
    };
    std::string kept = rows.front().category;
    categoryHeading(r, kept, "||||||");
    for (size_t i = 0; i < rows.size(); ++i) {
        const StockBalanceRow& b = rows[i];
        const double unitCost = b.unitCost == 0 ? b.deliveryPrice : b.unitCost;
        const double cost = double(b.stock) * unitCost;
        const double retail = double(b.stock) * b.retailPrice;
        row(r, std::to_string(r.RowNumber) + "|" + b.code + "|" + b.description + "|" + std::to_string(b.stock) + "|" +
                   wideMoney(unitCost) + "|" + wideMoney(cost) + "|" + wideMoney(retail) + "|" +
                   vatPercentText(b.vatCode));
        ++r.RowNumber;
        if (b.vatCode >= 1 && b.vatCode <= 8) {
            costSum[b.vatCode] += cost;
            retailSum[b.vatCode] += retail;
        }
        if (i + 1 < rows.size() && rows[i + 1].category != kept) {
            r.Tg.WriteText(" ");
            summary();
            kept = rows[i + 1].category;
            categoryHeading(r, kept, "||||||");
        }
    }
    summary();
    r.Tg.EndDocument();
}

// --- Report 15 ------------------------------------------------------------------------------

void BuildStockBalancesToDateReport(ReportContext& r, const SalesCriteria& c)
{
    static const char* const labels[9] = {"",
                                          "Αξια σε ΦΠΑ   4%    = ",
                                          "Αξια σε ΦΠΑ   8%    = ",
                                          "Αξια σε ΦΠΑ  18%    = ",
                                          "Αξια σε ΦΠΑ  36%    = ",
                                          "Αξια σε ΦΠΑ   0%    = ",
                                          "Αξια σε ΦΠΑ 4,5%    = ",
                                          "Αξια σε ΦΠΑ   9%    = ",
                                          "Αξια σε ΦΠΑ  19%    = "};
    const auto parsed = regional::parseDate(c.fromBox);
    if (!parsed)
        throw std::runtime_error("Η ημερομηνία δεν είναι σωστή");
    const QDate date = *parsed;
    DateFrom = date;
    SalesReportData data(*r.ReportDb);
    const auto rows = data.stockAtDate(date, c.categories);
    balancesPage(r, "Υπόλοιπα ειδών αποθήκης " + dayText(date));
    if (rows.empty()) {
        r.Tg.WriteParagraph(kNoBalances);
        r.Tg.EndDocument();
        return;
    }
    r.TableFormat = ">800|2200|3800|>900|>1300|>1200|>700";
    r.TableHeader = "AA|Κωδικός|Τίτλος|Τεμ.|Αξ.Αγοράς|Σύνολο  |ΦΠΑ ";
    double costSum[9] = {};
    auto summary = [&] {
        r.Tg.TableBorderStyle(3);
        r.Tg.WriteText(r.LineBreak);
        for (int code : kSummaryOrder)
            r.Tg.WriteText(labels[code] + wideMoney(costSum[code]));
        r.Tg.WriteText(" ");
        for (double& s : costSum) s = 0;
    };
    std::string kept = rows.front().category;
    categoryHeading(r, kept, "||||||");
    for (size_t i = 0; i < rows.size(); ++i) {
        const StockAtDateRow& s = rows[i];
        const double value = double(s.stock) * s.unitCost;
        row(r, std::to_string(r.RowNumber) + "|" + s.code + "|" + s.description + "|" + std::to_string(s.stock) + "|" +
                   wideMoney(s.unitCost) + "|" + wideMoney(value) + "|" + vatPercentText(s.vatCode));
        ++r.RowNumber;
        if (s.vatCode >= 1 && s.vatCode <= 8)
            costSum[s.vatCode] += value;
        if (i + 1 < rows.size() && rows[i + 1].category != kept) {
            r.Tg.WriteText(" ");
            summary();
            kept = rows[i + 1].category;
            categoryHeading(r, kept, "||||||");
        }
    }
    summary();
    r.Tg.EndDocument();
}

} // namespace kiostra::salesreports
