// Reports 1 to 9: takings, sales by category, item and day, purchases, quantities for ordering.
#include "common/Procs.h"
#include "salesreports/BuilderSupport.h"

#include <optional>

namespace kiostra::salesreports {

using namespace detail;

namespace detail {

Period requestPeriod(const ReportRequest& in)
{
    return {in.from, in.to};
}

// For entries that begin with the code. Order and duplicates are kept, and an empty choice gives
// an empty list.
std::vector<std::string> codesFirst(const std::vector<std::string>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(entryCodeFirst(e));
    return out;
}

// For entries that end in the code, as `itemListEntry` builds them. Using the wrong one of the two
// functions would hand part of the shown text to the query as a code.
std::vector<std::string> codesLast(const std::vector<std::string>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(entryCodeLast(e));
    return out;
}

// Leaves the font at size 11 and not bold, whatever it was before, but the face stays `arial
// greek` for the text that follows. With `paragraph` false the caller puts its own line breaks in
// the text, as the takings report does.
void boldTitle(ReportContext& r, const std::string& text, bool paragraph, double size)
{
    r.Tg.Font().Name = "arial greek";
    r.Tg.Font().Size = size;
    r.Tg.Font().Bold = true;
    if (paragraph)
        r.Tg.WriteParagraph(text);
    else
        r.Tg.WriteText(text);
    r.Tg.Font().Bold = false;
    r.Tg.Font().Size = 11;
}

void redTotals(ReportContext& r, const std::string& row)
{
    r.appendTotalsRow(row, true);
}

// Restarts the row numbers at 1 and tells the caller whether there are rows to print. For an empty
// section it writes the sentence and returns false, on which the builders skip to the next section
// before they touch a first row or a total. `TableFormat` and `TableHeader` must be set
// beforehand.
bool startSectionTable(ReportContext& r, bool empty, const std::string& emptyText, std::string_view firstBody)
{
    r.RowNumber = 1;
    if (empty) {
        r.Tg.WriteParagraph(emptyText);
        return false;
    }
    r.Tg.AddTable(r.TableFormat, r.TableHeader, firstBody, r.ShadeGreen);
    return true;
}

// The title is written before the test for emptiness, so an empty section still shows which period
// and kind of document its sentence is about.
bool startSection(ReportContext& r, const std::string& title, bool empty, const std::string& emptyText,
                  std::string_view firstBody, double titleSize)
{
    r.Tg.TableBorderStyle(7);
    boldTitle(r, title, true, titleSize);
    return startSectionTable(r, empty, emptyText, firstBody);
}

// The total is a table of its own below the section's table, with the same column format so that
// the amounts line up. The text colour goes back to 0 afterwards, or the next section's title
// would be red too.
void sectionTotal(ReportContext& r, const std::string& row)
{
    r.Tg.TextColor(kRed);
    r.Tg.AddTable(r.TableFormat, r.TableHeader, row, Shade(), r.rowShade(r.ShadePeach, false), true);
    r.Tg.TextColor(0);
    r.Tg.WriteParagraph(r.LineBreak);
}

} // namespace detail

namespace {

// One pass of reports 3 and 4: the documents to read, the start of the title, to which the period
// is appended, and the sentence for a section without lines.
struct Section {
    DocumentKind kind;
    const char* title;
    const char* none;
};

// The builders that loop over `s` use it for this array and for their titles and empty-section
// sentences alike, so the order here must match the order in those arrays.
constexpr DocumentKind kKinds[3] = {DocumentKind::Sale, DocumentKind::CustomerReturn, DocumentKind::SupplierReturn};

std::string periodText(const ReportRequest& in)
{
    return dayText(in.from) + " έως " + dayText(in.to);
}

// Appends a row with the sales reports' phase: shaded while the toggle is clear.
void row(ReportContext& r, const std::string& text)
{
    r.appendRow(text, r.ShadePeach, false);
}

// The colour is a state of the document and not part of the row, so it is put back to 0 for the
// rows that follow.
void redRow(ReportContext& r, const std::string& text)
{
    r.Tg.TextColor(kRed);
    row(r, text);
    r.Tg.TextColor(0);
}

} // namespace

// The cut is made on a QString so that 15 counts UTF-16 units and not bytes: a Greek letter takes
// two bytes in UTF-8, and cutting bytes could split one. An entry shorter than 15 is taken whole,
// and spaces around the code are dropped.
std::string entryCodeFirst(const std::string& entry)
{
    return QString::fromStdString(entry).left(15).trimmed().toStdString();
}

// Reads back the code that `itemListEntry` puts at the end. If an entry ends in a code longer than
// 15 characters, just its last 15 come back.
std::string entryCodeLast(const std::string& entry)
{
    return QString::fromStdString(entry).right(15).trimmed().toStdString();
}

// The 20 spaces are wider than the 15 characters that `entryCodeLast` cuts off, so the cut cannot
// reach into the shown text, however short the code is.
std::string itemListEntry(const std::string& shown, const std::string& code)
{
    std::string c = code;
    return shown + std::string(20, ' ') + AlignRight(c, 15);
}

// --- Report 1 -------------------------------------------------------------------------------

void BuildTakingsReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    // `card` is passed on to the query. Sales therefore have two sections, the first with the flag
    // false and the fourth with it true, each with its own totals.
    struct TakingsSection {
        DocumentKind kind;
        bool card;
        const char* title;
        const char* none;
    };
    static const TakingsSection sections[] = {
        {DocumentKind::Sale, false, "Προβολή ταμείου από ", "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::CustomerReturn, false, "Επιστροφές ταμείου (πελάτες) από ",
         "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::SupplierReturn, false, "Επιστροφές ταμείου (προμηθευτές) από ",
         "Δεν βρέθηκαν επιστροφές  προς προμηθευτές  για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::Sale, true, "Προβολή πωλήσεων με κάρτες από ",
         "Δεν βρέθηκαν πωλήσεις με κάρτες για παραπάνω χρονικό διάστημα"},
    };
    SalesReportData data(*r.ReportDb);
    const Period period = requestPeriod(in);
    r.SetupReportPage();
    r.Tg.StartDocument();
    for (const TakingsSection& s : sections) {
        const auto rows = data.takings(s.kind, period, c.operators, s.card);
        if (rows.empty()) {
            // Unlike the reports that use `startSection`, an empty section here has no title and
            // no table, just its sentence.
            r.Tg.WriteText(r.LineBreak + s.none + r.LineBreak);
            continue;
        }
        r.Tg.TableBorderStyle(7);
        boldTitle(r, r.LineBreak + s.title + periodText(in) + r.LineBreak, false);
        double sectionTotal = 0, dayTotal = 0;
        // Rows are shaded while the toggle is clear, so clearing it makes each section start with
        // the same shading.
        r.RowShadeToggle = false;
        r.startTable(">800|<1500|>1400|1900|>1400", "AA| Ημερομηνία|Αξία    |     Χειριστής|Σύνολο    ", "||||",
                     r.ShadeGreen);
        // Reading the first row is valid because the empty case has already gone on to the next
        // section.
        QDate kept = rows.front().date;
        for (size_t i = 0; i < rows.size(); ++i) {
            const TakingsRow& t = rows[i];
            sectionTotal += t.amount;
            dayTotal += t.amount;
            row(r,
                std::to_string(r.RowNumber) + "|" + dayText(t.date) + "|" + wideMoney(t.amount) + "|" + t.operatorName +
                    "|");
            ++r.RowNumber;
            // A day is closed by looking one row ahead, which needs the rows in date order;
            // otherwise one day would get several subtotals. Amounts of 10 and 5 on one day and 7
            // on the next print 10, 5, a subtotal of 15, then 7.
            if (i + 1 < rows.size() && rows[i + 1].date != kept) {
                row(r, "||||" + wideMoney(dayTotal));
                dayTotal = 0;
                kept = rows[i + 1].date;
            }
        }
        // The last day has no following row to close it, so its subtotal is printed here. In the
        // example above that is 7, followed by a section total of 22.
        row(r, "||||" + wideMoney(dayTotal));
        redTotals(r, "|Σύνολο|||" + wideMoney(sectionTotal));
        r.Tg.TableBorderStyle(3);
    }
    r.Tg.EndDocument();
}

// --- Report 2 -------------------------------------------------------------------------------

void BuildCategorySummaryReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    const std::string lb = r.LineBreak;
    const std::string titles[3] = {
        "Πωλήσεις ανά κατηγορία  συνοπτικά  από " + periodText(in) + lb,
        lb + "Επιστροφές ανά κατηγορία  συνοπτικά " + lb + " από " + periodText(in) + lb,
        lb + "Επιστροφές σε προμηθευτές ανά κατηγορία  " + lb + "συνοπτικά από " + periodText(in) + lb,
    };
    const std::string none[3] = {
        "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα" + lb,
        lb + "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα" + lb,
        lb + "Δεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα" + lb,
    };
    SalesReportData data(*r.ReportDb);
    const auto categories = trimmedAll(c.categories);
    const Period period = requestPeriod(in);
    r.SetupReportPage();
    r.Tg.StartDocument();
    // `startSection` reads both fields for each section's table, so they are set once before the
    // loop.
    r.TableFormat = ">700|5000|>1000";
    r.TableHeader = "AA|Κατηγορία|Τεμάχια";
    for (int s = 0; s < 3; ++s) {
        const auto rows = data.categoryQuantities(kKinds[s], period, categories);
        if (!startSection(r, titles[s], rows.empty(), none[s], "|||||"))
            continue;
        // Pieces are summed as whole numbers and converted to double just for formatting, so the
        // total equals the sum of the rows exactly.
        int64_t sectionQuantity = 0;
        for (const CategoryQuantity& q : rows) {
            row(r, std::to_string(r.RowNumber) + "|" + q.category + "|" + pieces(double(q.quantity)));
            sectionQuantity += q.quantity;
            ++r.RowNumber;
        }
        redTotals(r, "|Σύνολο|" + pieces(double(sectionQuantity)));
    }
    r.Tg.EndDocument();
}

// --- Report 3 -------------------------------------------------------------------------------

void BuildItemSalesReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    static const Section sections[] = {
        {DocumentKind::Sale, "Πωλήσεις από ", "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::CustomerReturn, "Επιστροφές από ", "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::SupplierReturn, "Επιστροφές προς προμηθευτές από ",
         "Δεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα"},
    };
    const int choice = in.prompts->contentChoice();
    // Answer 1 selects the press and 2 selects both; any other answer, 0 included, falls through
    // to the other goods.
    const Content content = choice == 1 ? Content::Press : choice == 2 ? Content::Both : Content::OtherGoods;
    // In reports 3 and 4 the chosen entries carry the code at their end, while reports 6 to 9 take
    // it from the start.
    const auto codes = codesLast(c.items);
    SalesReportData data(*r.ReportDb);
    const Period period = requestPeriod(in);
    r.TableFormat = ">700|2100|3900|>1000|>1600|>1400";
    r.TableHeader = "AA|Κωδικός|Περιγραφή|Τεμάχια|Τιμή/Τεμ|Αξία";
    r.SetupReportPage();
    r.Tg.StartDocument();
    for (const Section& s : sections) {
        // Lines arrive in parts, and an empty part marks the end. The first part is fetched before
        // the title because `startSection` has to know whether the section has lines.
        RowRuns<SaleLine> lines = data.saleLines(s.kind, period, codes, content);
        std::vector<SaleLine> part = lines.next();
        if (!startSection(r, s.title + periodText(in) + r.LineBreak, part.empty(), s.none + r.LineBreak, "|||||"))
            continue;
        std::string keptCode, keptDescription;
        double keptUnit = 0, rowUnit = 0, sectionValue = 0;
        int64_t rowQuantity = 0, sectionQuantity = 0;
        // Prints the gathered run, adds it to the section and clears it for the next one. The
        // value is the price from `TruncateAmount` times the pieces, not the sum of the lines' own
        // values, so the section's value adds up from the row values and can differ from what the
        // lines sum to.
        auto itemRow = [&] {
            const double value = rowUnit * double(rowQuantity);
            row(r,
                std::to_string(r.RowNumber) + "|" + keptCode + "|" + keptDescription + "|" +
                    pieces(double(rowQuantity)) + "|" + money(rowUnit) + "|" + money(value));
            sectionQuantity += rowQuantity;
            sectionValue += value;
            rowQuantity = 0;
            rowUnit = 0;
            ++r.RowNumber;
        };
        // A run of lines of one code at one unit price to the cent makes an item row; it is
        // printed when the next line is of another run.
        bool taken = false;
        for (; !part.empty(); part = lines.next()) {
            // The kept values live outside both loops, so a run can go on from one part into the
            // next without being split.
            for (const SaleLine& l : part) {
                // `taken` stops the very first line from closing a run that has not begun. Two
                // lines of one code, 2 pieces for 3.00 and 4 pieces for 6.00, are both at 1.50 and
                // give one row of 6 pieces; a third line of 1 piece for 1.40 starts a new row.
                if (taken && (l.code != keptCode || cents(unitPrice(l.value, l.quantity)) != cents(keptUnit)))
                    itemRow();
                keptCode = l.code;
                keptDescription = l.description;
                // Each line is compared with the one just before it, and the row takes its price
                // from the last line of the run. Prices that differ below the cent thus share a
                // row.
                keptUnit = unitPrice(l.value, l.quantity);
                rowUnit = TruncateAmount(keptUnit, in.fourDecimals);
                rowQuantity += l.quantity;
                taken = true;
            }
        }
        // The loop prints a run when another one begins, so the last run is still waiting here.
        // There is at least one, because an empty section has been skipped.
        itemRow();
        redTotals(r, "||Σύνολο|" + pieces(double(sectionQuantity)) + "||" + money(sectionValue));
        r.Tg.WriteParagraph(r.LineBreak);
    }
    r.Tg.EndDocument();
}

// --- Report 4 -------------------------------------------------------------------------------

void BuildDailyDetailReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    static const Section sections[] = {
        {DocumentKind::Sale, "Πωλήσεις περιόδου αναλυτικά ανα ημέρα από ",
         "Δεν βρέθηκαν πωλήσεις για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::CustomerReturn, "Επιστροφές αναλυτικά ανα ημέρα από ",
         "Δεν βρέθηκαν επιστροφές για το παραπάνω χρονικό διάστημα"},
        {DocumentKind::SupplierReturn, "Επιστροφές προς προμηθευτές αναλυτικά ανα ημέρα από ",
         "Δεν βρέθηκαν επιστροφές προς προμηθευτές για το παραπάνω χρονικό διάστημα"},
    };
    const auto codes = codesLast(c.items);
    SalesReportData data(*r.ReportDb);
    const Period period = requestPeriod(in);
    bool first = true;
    for (const Section& s : sections) {
        // The three callbacks find the next day that has lines, read that day's rows, and let
        // events run so that the program stays responsive over a long period. They hold references
        // to `s`, `codes` and `data`, which must therefore outlive `days`.
        DayByDay<DayItemRow> days(
            period, [&](const QDate& from, const QDate& to) { return data.nextLineDay(s.kind, from, to); },
            [&](const Period& day) { return data.dayItems(s.kind, day, codes); }, [&r] { r.letEventsRun(); });
        std::vector<DayItemRow> rows = days.next();
        // Page and document are opened once, in the first section, after its first day has been
        // read. The table format set here serves the later sections too.
        if (first) {
            r.TableFormat = ">700|1300|2100|3600|>800|>1300|>1500";
            r.TableHeader = "AA|Ημερ.|Κωδικός|Περιγραφή|Τεμ|Τιμή/Τεμ|Αξία";
            r.SetupReportPage();
            r.Tg.StartDocument();
        }
        // The title is written out here and not through `startSection`, because in the first
        // section a bold note that returns are not included stands between the title and the
        // table.
        r.Tg.TableBorderStyle(7);
        r.Tg.Font().Name = "arial greek";
        r.Tg.Font().Size = 12;
        r.Tg.Font().Bold = true;
        r.Tg.WriteParagraph(s.title + periodText(in) + r.LineBreak);
        if (first)
            r.Tg.WriteParagraph("(Επιστροφές δεν περιλμβάνονται)" + r.LineBreak);
        r.Tg.Font().Bold = false;
        r.Tg.Font().Size = 11;
        // Cleared before the test for an empty section. If it were cleared further down, a period
        // without sales would make the next section start the document a second time.
        first = false;
        bool showDate = true;
        if (!startSectionTable(r, rows.empty(), s.none + r.LineBreak, "||||||"))
            continue;
        std::string keptCode, shownCode, shownDescription;
        double keptUnit = 0, dayValue = 0, sectionQuantity = 0, sectionValue = 0;
        QDate keptDate;
        int64_t rowQuantity = 0, dayQuantity = 0;
        // A quantity of zero means that no row is waiting. The callers can therefore ask for a row
        // at a change of price, again at a change of date and at the end of the day without
        // printing one twice.
        auto itemRow = [&] {
            if (rowQuantity == 0)
                return;
            // The price is used at full precision here, so the value can differ by cents from the
            // printed price times the pieces.
            const double value = keptUnit * double(rowQuantity);
            // The date stands on the first row of a day; the rows after it leave the cell blank
            // until a subtotal turns `showDate` on again.
            const std::string shownDay = showDate ? dayText(keptDate) : std::string();
            showDate = false;
            row(r,
                std::to_string(r.RowNumber) + "|" + shownDay + "|" + shownCode + "|" + shownDescription + "|" +
                    pieces(double(rowQuantity)) + "|" + money(keptUnit) + "|" + money(value));
            dayQuantity += rowQuantity;
            dayValue += value;
            rowQuantity = 0;
            ++r.RowNumber;
        };
        // Moves the day's sums into the section's and clears them, then leaves an empty row before
        // the next day. It must run after `itemRow`, which is what adds the waiting row to the
        // day. Row numbers are not restarted, so they run on through the section.
        auto daySubtotal = [&] {
            redTotals(r, "|||Σύνολο|" + pieces(double(dayQuantity)) + "||" + money(dayValue));
            sectionValue += dayValue;
            sectionQuantity += double(dayQuantity);
            dayValue = 0;
            dayQuantity = 0;
            row(r, "|||||");
        };
        for (; !rows.empty(); rows = days.next()) {
            for (size_t i = 0; i < rows.size(); ++i) {
                const DayItemRow& d = rows[i];
                // The current row is taken into the run first and then compared with the next one.
                // On one day, 2 and 3 pieces of A at 1.00 and 1 piece of B at 4.00 give a row of 5
                // for 5.00, a row of 1 for 4.00 and a subtotal of 6 pieces and 9.00.
                shownCode = keptCode = d.code;
                shownDescription = d.description;
                keptUnit = unitPrice(d.value, d.quantity);
                keptDate = d.date;
                rowQuantity += d.quantity;
                // The last row has no successor to compare with; the calls after the loop close
                // it.
                if (i + 1 == rows.size())
                    break;
                const DayItemRow& next = rows[i + 1];
                // Unit prices are kept in single precision: 1,05 / 3 and 0,35 / 1 are one price.
                if (next.code != keptCode || float(unitPrice(next.value, next.quantity)) != float(keptUnit))
                    itemRow();
                // An item sold at the same price on two days passes the test above, so a change of
                // date must close the row itself before the subtotal is taken.
                if (next.date != keptDate) {
                    itemRow();
                    daySubtotal();
                    showDate = true;
                }
            }
            // A day's rows end where the next day begins.
            itemRow();
            daySubtotal();
            showDate = true;
        }
        // The section's total is set apart from the red day subtotals by bold type and the green
        // shade; colour and weight are put back before the next title.
        r.Tg.Font().Bold = true;
        r.Tg.TextColor(kRed);
        r.Tg.AddTable(r.TableFormat, r.TableHeader,
                      "||Συνολικά||" + pieces(sectionQuantity) + "||" + money(sectionValue), Shade(), r.ShadeGreen,
                      true);
        r.Tg.TextColor(0);
        r.Tg.Font().Bold = false;
    }
    r.Tg.EndDocument();
}

// --- Report 5 -------------------------------------------------------------------------------

namespace {

// Right-aligned in 10 characters; a longer amount stays whole.
std::string amountIn10(const std::string& text)
{
    // Padding already on the text is trimmed first, so that it does not count towards the 10
    // characters.
    const QString t = QString::fromStdString(text).trimmed();
    return t.rightJustified(10, ' ', false).toStdString();
}

} // namespace

void BuildPurchasesReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    // The label of a VAT code stands at the code minus one. All eight have the same width, which
    // the amounts after them need to line up in the fixed-pitch block.
    static const char* const labels[8] = {
        "Αξια σε ΦΠΑ   4%= ", "Αξια σε ΦΠΑ   8%= ", "Αξια σε ΦΠΑ  18%= ", "Αξια σε ΦΠΑ  36%= ",
        "Αξια σε ΦΠΑ   0%= ", "Αξια σε ΦΠΑ 4,5%= ", "Αξια σε ΦΠΑ   9%= ", "Αξια σε ΦΠΑ  19%= "};
    SalesReportData data(*r.ReportDb);
    r.SetupReportPage();
    r.Tg.StartDocument();
    r.Tg.PageHeaderText("|Αγορές ανα κατηγορία από " + periodText(in));
    r.Tg.WriteText("");
    const auto rows = data.purchases(requestPeriod(in), c.categories);
    // The document is already open at this point, so this early return has to end it itself.
    if (rows.empty()) {
        r.Tg.WriteText(" Δεν βρέθηκαν αγορές για το παραπάνω διάστημα");
        r.Tg.EndDocument();
        return;
    }
    r.TableHeader = "AA|Κωδικός|Περιγραφή|Τεμ|Αξία Πώλησης|Αξία Αγοράς|ΦΠΑ";
    r.TableFormat = ">800|1900|3900|>700|>1200|>1200|>700";
    r.RowNumber = 1;
    // Nine slots let VAT codes 1 to 8 index the arrays directly; slot 0 receives no amounts.
    double purchaseSum[9] = {}, retailSum[9] = {};
    // A category's name, table and VAT block make one group: on one page when they fit.
    for (size_t first = 0, end = 0; first < rows.size(); first = end) {
        // Takes the run of neighbouring rows with the same category as the half-open range from
        // `first` to `end`: categories A, A, B give 0 to 2 and then 2 to 3. Rows of one category
        // must stand together, or the category would be printed more than once.
        const std::string& category = rows[first].category;
        end = first + 1;
        while (end < rows.size() && rows[end].category == category)
            ++end;
        // The shading is reset along with the name and the table header, so each category's first
        // row looks the same.
        auto heading = [&] {
            r.RowShadeToggle = false;
            r.Tg.Font().Bold = true;
            r.Tg.WriteText(category);
            r.Tg.Font().Bold = false;
            r.Tg.WriteText("");
            r.Tg.AddTable(r.TableFormat, r.TableHeader, "|||||", r.ShadeGreen);
        };
        auto item = [&](size_t i) {
            const PurchaseRow& p = rows[first + i];
            const double retail = p.retailPrice * double(p.pieces);
            const double purchase = p.unitCost * double(p.pieces);
            // A row whose VAT code is outside 1 to 8 is still printed but enters neither sum. The
            // test also keeps such a code from indexing past the arrays.
            if (p.vatCode >= 1 && p.vatCode <= 8) {
                purchaseSum[p.vatCode] += purchase;
                retailSum[p.vatCode] += retail;
            }
            row(r,
                std::to_string(r.RowNumber) + "|" + p.code + "|" + p.description + "|" +
                    regional::format(double(p.pieces), "#,###,##0") + "|" + wideMoney(retail) + "|" +
                    wideMoney(purchase) + "|" + vatPercentText(p.vatCode));
            ++r.RowNumber;
        };
        // One rate a line, in a fixed-pitch font so that the amounts stand in columns.
        auto vatBlock = [&] {
            // Sets the numbering back to 1 for the next category's items; the first category gets
            // its 1 from the assignment before the loop.
            r.RowNumber = 1;
            r.Tg.Font().Name = "courier new greek";
            std::vector<std::string> block;
            // All eight rates get a line, also those without purchases. The purchase value comes
            // before the retail value here, while the table has them the other way round.
            for (int code = 1; code <= 8; ++code)
                block.push_back(labels[code - 1] + amountIn10(wideMoney(purchaseSum[code])) + " / " +
                                amountIn10(wideMoney(retailSum[code])));
            r.writeLines(block);
        };
        r.writeGroup(end - first, heading, item, vatBlock);
        // An empty line sets the block apart from the next category's name.
        r.writeLines({""});
        // The fixed-pitch face is still in force while the empty line is written, and is changed
        // back here before the next category's name.
        r.Tg.Font().Name = "arial greek";
        // The sums belong to one category, so they are cleared once its block has been written and
        // before the next items are added.
        for (int code = 0; code <= 8; ++code)
            purchaseSum[code] = retailSum[code] = 0;
    }
    r.Tg.EndDocument();
}

// --- Report 6 -------------------------------------------------------------------------------

namespace {

// The text names the limit of 20, which is passed separately in `startCategoryReport`; the two
// have to be changed together.
constexpr const char* kTooManyItems = "Εχετε επιλέξει πολλά είδη (μέγιστο 20) ";

// Reports 6 to 8 cover the same three sections, with the same sentences when one is empty.
const char* const kNoneInPeriod[3] = {"Δεν βρέθηκαν πωλήσεις για το παραπάνω διάστημα",
                                      "Δεν βρέθηκαν επιστροφές για το παραπάνω διάστημα",
                                      "Δεν βρέθηκαν επιστροφές  σε προμηθευτές για το παραπάνω διάστημα"};

struct CategoryRequest {
    std::vector<std::string> categories, codes;
    Period period;
};

// What reports 6 to 8 do first: refuse more than 20 chosen entries, take the chosen categories
// and items as keys, and open a landscape page with the report's table.
std::optional<CategoryRequest> startCategoryReport(ReportContext& r, const SalesReportInput& in, const char* format,
                                                   const char* header)
{
    const SalesCriteria& c = in.criteria;
    // Categories and items count together: 12 categories and 9 items make 21 and are refused. The
    // refusal comes before the page is set up, so the builders can return at once with no document
    // to end.
    if (r.refuseChoice(int(c.categories.size() + c.items.size()), kTooManyItems, 20, kDefaultTitle))
        return std::nullopt;
    CategoryRequest q{trimmedAll(c.categories), codesFirst(c.items), requestPeriod(in)};
    r.SetupReportPage();
    r.Tg.PageOrientation(1);
    // The document is opened here but ended by the builder that called, after its last section.
    r.Tg.StartDocument();
    r.TableFormat = format;
    r.TableHeader = header;
    return q;
}

} // namespace

void BuildCategoryBreakdownReport(ReportContext& r, const SalesReportInput& in)
{
    const auto q = startCategoryReport(r, in, ">800|2100|3900|2100|>1300|>1400|>1400",
                                       "AA|Κατηγορία|Είδος|Κωδικός|Τεμάχια|Αξία τεμ|Σύνολο");
    if (!q)
        return;
    const std::string lb = r.LineBreak;
    const double sizes[3] = {11, 12, 12};
    const std::string titles[3] = {
        "Πωλήσεις ανά κατηγορία με ανάλυση ειδών  συνοπτικά  από " + periodText(in) + lb,
        "Επιστροφές πελατών ανά κατηγορία με είδη   από " + periodText(in) + lb,
        "Επιστροφές σε προμηθευτές ανά κατηγορία με  είδη " + lb + " συνοπτικά  από " + periodText(in) + lb,
    };
    SalesReportData data(*r.ReportDb);
    for (int s = 0; s < 3; ++s) {
        RowRuns<LineGroup> groups = data.lineGroups(kKinds[s], q->period, q->categories, q->codes, false);
        std::vector<LineGroup> rows = groups.next();
        if (!startSection(r, titles[s], rows.empty(), kNoneInPeriod[s] + lb, "||||||", sizes[s]))
            continue;
        int64_t sectionQuantity = 0, categoryQuantity = 0;
        double sectionValue = 0, categoryValue = 0;
        // The first group supplies the starting code, text and price, so that it is not taken for
        // a change and no empty row is printed. The kept category starts empty, which lets the
        // first group fill in the category cell.
        std::string keptCode = rows.front().code, keptDescription = rows.front().description;
        std::string keptCategory, categoryCell;
        double rowQuantity = 0;
        double keptUnit = unitPrice(rows.front().lineValue, rows.front().lineQuantity);
        double rowUnit = keptUnit;
        // Builds the text from the variables as they stand at the moment of the call, so it has to
        // be called before the kept values move on to the next item.
        auto itemRowText = [&] {
            return std::to_string(r.RowNumber) + "|" + categoryCell + "|" + keptDescription + "|" + keptCode + "|" +
                pieces(rowQuantity) + "|" + money(rowUnit) + "|" + money(rowQuantity * rowUnit);
        };
        for (; !rows.empty(); rows = groups.next()) {
            for (const LineGroup& g : rows) {
                const double unit = unitPrice(g.lineValue, g.lineQuantity);
                // A change of code, or of price to the cent, closes the waiting row. `keptUnit`
                // follows the previous group, while `rowUnit` stays at the price of the group that
                // began the row and is the one printed and multiplied.
                if (g.code != keptCode || cents(unit) != cents(keptUnit)) {
                    row(r, itemRowText());
                    // The category's name stands on its first row; clearing the cell after
                    // printing leaves it blank on the rows that follow.
                    categoryCell.clear();
                    categoryValue += rowQuantity * rowUnit;
                    sectionValue += rowQuantity * rowUnit;
                    categoryQuantity += int64_t(rowQuantity);
                    sectionQuantity += int64_t(rowQuantity);
                    keptCode = g.code;
                    keptDescription = g.description;
                    rowUnit = unit;
                    rowQuantity = 0;
                    ++r.RowNumber;
                }
                rowQuantity += double(g.quantity);
                keptUnit = unit;
                // Tested after the waiting row has been closed, so that row is already in the
                // category's sums. With A 2 at 1.00 and B 1 at 3.00 in one category and C 4 at
                // 0.50 in the next, reaching C prints B's row and then a subtotal of 3 pieces and
                // 5.00.
                if (g.category != keptCategory) {
                    keptCategory = categoryCell = g.category;
                    // At the first group nothing has been summed yet, and the test keeps a
                    // subtotal from being printed above the first row.
                    if (categoryQuantity > 0)
                        redRow(r, "|Μερικό σύνολο|||" + pieces(double(categoryQuantity)) + "||" + money(categoryValue));
                    categoryQuantity = 0;
                    categoryValue = 0;
                }
            }
        }
        row(r, itemRowText());
        // The last row was printed without passing through the sums, so its pieces and value are
        // added by hand to both totals. In the example, C gives 4 pieces and 2.00 for its
        // category, and the section ends at 7 pieces and 7.00.
        const double lastValue = rowQuantity * rowUnit;
        redRow(r, "||||" + pieces(double(categoryQuantity) + rowQuantity) + "||" + money(categoryValue + lastValue));
        sectionTotal(r,
                     "| Γενικό σύνολο|||" + std::to_string(sectionQuantity + int64_t(rowQuantity)) + "||" +
                         money(sectionValue + lastValue));
    }
    r.Tg.EndDocument();
}

// --- Report 7 -------------------------------------------------------------------------------

void BuildCategoryTotalsReport(ReportContext& r, const SalesReportInput& in)
{
    const auto q = startCategoryReport(r, in, ">800|3900|>1500|>1600", "AA|Κατηγορία| Τεμάχια| Σύνολο");
    if (!q)
        return;
    const std::string lb = r.LineBreak;
    const std::string titles[3] = {
        "Πωλήσεις ανά κατηγορία ειδών  συνοπτικά  από " + periodText(in) + lb,
        "Επιστροφές ανά κατηγορία  ειδών  συνοπτικά  από " + periodText(in) + lb,
        "Επιστροφές σε προμηθευτές ανά κατηγορία  ειδών " + lb + " συνοπτικά  από " + periodText(in) + lb,
    };
    SalesReportData data(*r.ReportDb);
    for (int s = 0; s < 3; ++s) {
        const auto rows = data.categoryTotals(kKinds[s], q->period, q->categories, q->codes);
        if (!startSection(r, titles[s], rows.empty(), kNoneInPeriod[s] + lb, "||||||"))
            continue;
        std::string current;
        int64_t categoryQuantity = 0, sectionQuantity = 0;
        double categoryValue = 0, sectionValue = 0;
        // Prints whatever category is current with its sums so far; it changes neither them nor
        // the row number, which is left to the caller.
        auto categoryRow = [&] {
            row(r,
                std::to_string(r.RowNumber) + "|" + current + "|" + pieces(double(categoryQuantity)) + "|" +
                    money(categoryValue));
        };
        for (const CategoryTotal& t : rows) {
            // Several rows may carry one category; they are added up while they stand next to each
            // other, and the category is printed when the next one begins.
            if (t.category != current) {
                // Before the first category nothing has been gathered, and this test keeps a row
                // without a name from being printed for it.
                if (categoryQuantity > 0) {
                    categoryRow();
                    ++r.RowNumber;
                }
                categoryQuantity = 0;
                categoryValue = 0;
                current = t.category;
            }
            categoryQuantity += t.quantity;
            categoryValue += t.value;
            sectionQuantity += t.quantity;
            sectionValue += t.value;
        }
        // No further category follows to print the last one, so it is printed here, with the
        // number the loop has left ready for it.
        categoryRow();
        sectionTotal(r, "| Γενικό σύνολο|" + std::to_string(sectionQuantity) + "|" + money(sectionValue));
    }
    r.Tg.EndDocument();
}

// --- Report 8 -------------------------------------------------------------------------------

void BuildCategoryDateReport(ReportContext& r, const SalesReportInput& in)
{
    const auto q = startCategoryReport(r, in, ">800|2000|1400|3900|2200|>1400|>1400|>1400",
                                       "AA|Κατηγορία|Ημερ/νια|Είδος|Κωδικός|Τεμάχια|Αξία τεμ|Σύνολο");
    if (!q)
        return;
    const std::string lb = r.LineBreak;
    const std::string titles[3] = {
        "Πωλήσεις ανά κατηγορία με ανάλυση ειδών  με ημερομηνία  από " + periodText(in) + lb,
        "Επιστροφές ανά κατηγορία με ανάλυση ειδών ανα ημερομηνία   από " + periodText(in) + lb,
        "Επιστροφές σε προμηθευτές ανά κατηγορία με ανάλυση ειδών  με ημερομηνία " + lb + " συνοπτικά  από " +
            periodText(in) + lb,
    };
    SalesReportData data(*r.ReportDb);
    for (int s = 0; s < 3; ++s) {
        // Days are read one at a time as in report 4. The callback must return a whole day as one
        // vector, so the groups are collected with `rest` and not taken in parts.
        DayByDay<LineGroup> days(
            q->period, [&](const QDate& from, const QDate& to) { return data.nextLineDay(kKinds[s], from, to); },
            [&](const Period& day) { return data.lineGroups(kKinds[s], day, q->categories, q->codes, true).rest(); },
            [&r] { r.letEventsRun(); });
        std::vector<LineGroup> rows = days.next();
        if (!startSection(r, titles[s], rows.empty(), kNoneInPeriod[s] + lb, "||||||||"))
            continue;
        r.RowShadeToggle = false;
        std::string previousCategory;
        // A date that no line will carry, so the first row of the section shows its date.
        QDate previousDate(800, 1, 1);
        double total = 0;
        for (; !rows.empty(); rows = days.next()) {
            for (const LineGroup& g : rows) {
                // The price is taken to the cent before multiplying, so the printed price times
                // the pieces gives the printed value: 3 pieces for 1.00 show 0.33 and 0.99. The
                // section's total adds up these values.
                const double unit = cents(unitPrice(g.lineValue, g.lineQuantity));
                const double value = unit * double(g.quantity);
                // Category and date are blanked independently when they repeat the row above. Rows
                // for X, X and Y on one day and X on the next show X with the date, then neither,
                // then Y without a date, then X with the new date.
                row(r,
                    std::to_string(r.RowNumber) + "|" + (g.category == previousCategory ? "" : g.category) + "|" +
                        (g.date == previousDate ? "" : dayText(g.date)) + "|" + g.description + "|" + g.code + "|" +
                        pieces(double(g.quantity)) + "|" + money(unit) + "|" + money(value));
                // Updated after the row has been written, since the row compares itself with these
                // two values.
                previousCategory = g.category;
                previousDate = g.date;
                total += value;
                ++r.RowNumber;
            }
        }
        sectionTotal(r, "|||||||" + money(total));
    }
    r.Tg.EndDocument();
}

// --- Report 9 -------------------------------------------------------------------------------

void BuildOrderQuantitiesReport(ReportContext& r, const SalesReportInput& in)
{
    const SalesCriteria& c = in.criteria;
    const auto [lowest, highest] = in.prompts->quantityRange();
    SalesReportData data(*r.ReportDb);
    // The stock is read before the document is opened; both limits go to the query and are
    // repeated in the heading.
    const auto rows = data.stockInRange(lowest, highest, trimmedAll(c.categories), codesFirst(c.items));
    r.SetupReportPage();
    r.Tg.StartDocument();
    r.Tg.TableBorderStyle(4);
    r.Tg.WriteParagraph("Είδη στην αποθήκη με ποσότητα από  " + std::to_string(lowest) + " έως " +
                        std::to_string(highest) + r.LineBreak);
    if (rows.empty()) {
        r.Tg.WriteParagraph("Δεν βρέθηκαν είδη με την παραπάνω ποσότητα ");
        // The empty result leaves early, so the open document is ended here as well.
        r.Tg.EndDocument();
        return;
    }
    r.startTable(">800|1900|4500|>1200|>1600|500", "AA|Κωδικός|Περιγραφή|Τεμάχια  |Τιμή  ", "||||", r.ShadeGreen);
    // Starts empty, so the first row with a category gets a heading. Rows at the start whose
    // category is the empty text equal this value and are printed without one.
    std::string previousCategory;
    for (const StockRangeRow& s : rows) {
        auto itemRow = [&] {
            row(r,
                std::to_string(r.RowNumber) + "|" + s.code + "|" + s.description + "|" + std::to_string(s.stock) + "|" +
                    money(s.retailPrice));
            ++r.RowNumber;
        };
        // Compares just with the row before, so the rows of one category must stand together or
        // its heading would be printed again.
        if (s.category == previousCategory) {
            itemRow();
            continue;
        }
        // The category's row is a heading inside the table: it stands on the page of its first item.
        r.keepTogether([&] {
            redRow(r, "|" + s.category + "||||");
            // Set after the heading and before the first item, so that numbering starts at 1
            // within each category.
            r.RowNumber = 1;
            previousCategory = s.category;
            itemRow();
        });
    }
    r.Tg.EndDocument();
}

} // namespace kiostra::salesreports
