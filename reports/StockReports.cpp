/*
 * Builds the printed stock and supplier reports: a builder takes its criteria, asks reportdata for
 * rows and writes headings, tables and totals through the context's Tg. Rows arrive one at a time
 * in a callback and mostly go to a QueryTable, which opens its table at the first row, so the
 * builder can tell afterwards whether there was anything to print. RowNumber, RowShadeToggle and
 * the font live in the context and outlast a table, so a builder must set or reset them in step
 * with its tables. The two catalogues tie report numbers and titles to builders, and the Show
 * functions turn a catalogue and an input into a preview window and run it. A builder that has
 * started the document must also end it, early returns included.
 */
#include "reports/StockReports.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "platform/ProcessHook.h"
#include "platform/Regional.h"
#include "reports/ReportQueries.h"
#include "reports/VatCodes.h"

#include <QApplication>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace kiostra {

using reportdata::RowSink;

namespace {

ReportWindowRunner& runner()
{
    // Built at the first call, so the setter and runReportWindow can come in either order. The
    // reference returned is what lets setReportWindowRunner replace the stored runner.
    static ProcessHook<ReportWindowRunner> r;
    return *r;
}

// --- Cell texts ------------------------------------------------------------------------------

constexpr const char* kMoney = "###,###,###,##0.00";
constexpr const char* kMoneyShort = "###,###,##0.00";
constexpr const char* kWhole = "###,###,##0";

// A stored value as plain text: numbers with the decimal comma, a null as nothing.
std::string plain(const Value& v)
{
    // Only a real gets its dot turned into a comma, 2.5 becoming 2,5. Other values pass as their
    // stored text, so a dot inside a code or a title survives.
    if (v.isReal()) {
        std::string s = v.toText();
        for (char& ch : s)
            if (ch == '.')
                ch = ',';
        return s;
    }
    return v.toText();
}

std::string money(double v, const char* pattern = kMoney)
{
    return regional::format(v, pattern);
}
// A formatted field that is empty gives an empty cell.
std::string money(const Value& v, const char* pattern = kMoney)
{
    return v.isNull() ? "" : money(v.toDouble(), pattern);
}

std::string dateText(const QDate& d)
{
    // An invalid date becomes an empty text, which leaves its cell blank but keeps the row's cell
    // count.
    return d.isValid() ? regional::formatDate(d) : std::string();
}
std::string dateText(const Value& v)
{
    // A value that StoredDate cannot turn into a date gives an empty cell, the same as an invalid
    // date.
    auto d = reportdata::StoredDate(v);
    return d ? dateText(*d) : std::string();
}

std::string leftChars(const std::string& s, int n)
{
    // Counts QString characters, not bytes: a Greek letter takes two bytes in UTF-8, so cutting
    // the std::string at n could split a letter and would keep about half the text. A shorter text
    // comes back whole.
    return QString::fromStdString(s).left(n).toStdString();
}
std::string alignLeft(std::string s, int n)
{
    return AlignLeft(s, n);
}
std::string alignRight(std::string s, int n)
{
    return AlignRight(s, n);
}

// Money summed as shown: each amount to the cent first, so a total equals its printed cells.
double cents(double v)
{
    // Two amounts of 1.004 print as 1.00 each; rounded first they total 2.00, whereas the raw sum
    // 2.008 would print as 2.01 below them. Halves round away from zero.
    return std::round(v * 100.0) / 100.0;
}

std::string row(ReportContext& r, std::initializer_list<std::string> rest)
{
    // Puts the current RowNumber in front of the cells but does not advance it; the caller does
    // that after appending. It serves the supplier purchase report, which writes its rows without
    // a QueryTable.
    std::string out = std::to_string(r.RowNumber);
    for (const std::string& p : rest)
        out += "|" + p;
    return out;
}

void boldTitle(ReportContext& r, double size, const std::string& text)
{
    // The font stays bold and at this size after the title, so callers follow up with plainFont
    // before they write ordinary text.
    r.Tg.Font().Bold = true;
    r.Tg.Font().Size = size;
    r.Tg.WriteParagraph(text);
}

void plainFont(ReportContext& r)
{
    // Resets weight and size but not the font name: a builder that changes the name has to put it
    // back itself.
    r.Tg.Font().Bold = false;
    r.Tg.Font().Size = 11;
}

constexpr const char* kNoNotes = "Δεν υπάρχουν δελτία  με τα στοιχεία αυτά";

// A4 with equal side margins, the document started.
void startPage(ReportContext& r, int sideMargins)
{
    r.SetupReportPage();
    r.Tg.MarginLeft(sideMargins);
    r.Tg.MarginRight(sideMargins);
    r.Tg.StartDocument();
}

// The title of the note and document reports: bold 14 in border 7, two line breaks, then the
// plain font in border 3.
void documentsTitle(ReportContext& r, const std::string& title)
{
    r.Tg.TableBorderStyle(7);
    boldTitle(r, 14, title);
    r.Tg.WriteParagraph(r.LineBreak);
    r.Tg.WriteParagraph(r.LineBreak);
    plainFont(r);
    r.Tg.TableBorderStyle(3);
}

// How a query's table looks and opens.
struct TableLook {
    // The members are filled by designated initialisers, which must follow the order of
    // declaration; moving a member breaks the tables that name it. Members left out keep the
    // defaults given here.
    std::string format{}, header{};
    Shade headerShade{};
    Shade rowShade{};
    bool shadeWhen = true;                // rows take rowShade while the shade toggle equals this
    const char* headerBody = nullptr;     // body of the header call; none: the first row goes with it
    std::optional<bool> toggle{};         // the shade toggle as the table opens
    std::function<void()> beforeHeader{}; // font changes that only a table brings
};

// A table that the query's first row opens, so that a query without rows leaves none; rows
// are numbered from 1 and shaded in turn.
class QueryTable {
public:
    // Keeps a reference to the context, so the table must not outlive it. Nothing is written yet:
    // the look is only stored until the first row comes.
    QueryTable(ReportContext& r, TableLook look) : r_(r), look_(std::move(look)) {}

    void add(std::initializer_list<std::string> rowCells) { add(std::vector<std::string>(rowCells)); }
    void add(const std::vector<std::string>& rowCells)
    {
        // The first row decides how the table opens. Without a headerBody it travels in the same
        // startTable call as the header and returns at once; with one, the header goes out alone
        // and the row then follows the ordinary path below, shading included.
        if (!open_) {
            open_ = true;
            if (look_.beforeHeader)
                look_.beforeHeader();
            if (!look_.headerBody) {
                // Must come before numbered() reads it in the next statement. This restarts the
                // count when a builder opens one table after another; the headerBody path does not
                // set the number here, so there it comes from the context.
                r_.RowNumber = 1;
                r_.startTable(look_.format, look_.header, numbered(rowCells), look_.headerShade);
                ++r_.RowNumber;
                return;
            }
            r_.startTable(look_.format, look_.header, look_.headerBody, look_.headerShade);
            // Set between the header and the first row, so that the row shading starts from a
            // known phase whatever the previous table left. Without a toggle the phase is left as
            // it stands.
            if (look_.toggle)
                r_.RowShadeToggle = *look_.toggle;
        }
        // The text is numbered before the count moves on, so RowNumber afterwards holds the number
        // of the next row.
        r_.appendRow(numbered(rowCells), look_.rowShade, look_.shadeWhen);
        ++r_.RowNumber;
    }
    // Meant to be asked once the query has run: true means that at least one row came and the
    // table was opened.
    bool any() const { return open_; }

private:
    std::string numbered(const std::vector<std::string>& rowCells) const
    {
        // Number 3 with the cells A, an empty one and 5 gives "3|A||5". An empty cell keeps its
        // separator, so the following cells stay under their headers; the cells must match the
        // format's columns less the number.
        std::string out = std::to_string(r_.RowNumber);
        for (const std::string& p : rowCells)
            out += "|" + p;
        return out;
    }

    ReportContext& r_;
    TableLook look_;
    bool open_ = false;
};

} // namespace

StockCriteria InitialStockCriteria()
{
    StockCriteria c;
    // Both ends of the period start as today, written with the regional format because the wastage
    // report reads these texts back with regional::parseDate. The other criteria keep the defaults
    // of StockCriteria.
    const std::string today = regional::formatDate(QDate::currentDate());
    c.dateFromText = c.dateToText = today;
    return c;
}

// --- Report 1 --------------------------------------------------------------------------------

void BuildStockBalanceReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    // Value at cost per VAT rate, in the list order of the rates: 0, 4, 8, 18, 36, 4,5, 9, 19 %.
    std::array<double, 8> sums{};
    startPage(r, 740);

    // Captures sums by reference and reads them when called, so it has to run after the query has
    // filled them. Labels and sums share one index: a change in the order of the rates must be
    // made in both.
    auto valueLines = [&] {
        tg.TableBorderStyle(3);
        tg.WriteText(r.LineBreak);
        const char* labels[8] = {
            "Αξια σε ΦΠΑ  0%     = ", "Αξια σε ΦΠΑ  4%     = ", "Αξια σε ΦΠΑ  8%     = ", "Αξια σε ΦΠΑ 18%    = ",
            "Αξια σε ΦΠΑ 36%    = ",  "Αξια σε ΦΠΑ 4,5%    = ", "Αξια σε ΦΠΑ  9%     = ", "Αξια σε ΦΠΑ 19%    = "};
        std::vector<std::string> lines;
        for (int i = 0; i < 8; ++i)
            lines.push_back(labels[i] + money(sums[size_t(i)]));
        r.writeLines(lines);
    };

    // With onlyPress set the goods are not queried and the report goes straight to the press list.
    if (!c.onlyPress) {
        tg.TableBorderStyle(4);
        boldTitle(r, 12, std::string("Υπόλοιπα ειδών (Εκτός τύπος και περιοδικά)") + r.LineBreak);
        tg.TableBorderStyle(3);
        plainFont(r);
        tg.TableBorderStyle(4);
        QueryTable goods(r,
                         {.format = ">800|2200|4000|>900|>1200|>1200|>800",
                          .header = "AA|Κωδικός|Τίτλος|Τεμ.|Αξια Αγ.  |Σύνολο|ΦΠΑ   ",
                          .headerShade = r.ShadePeach,
                          .rowShade = r.ShadeGrey,
                          .shadeWhen = false,
                          .headerBody = "||||||"});
        reportdata::StockOfGoods(*r.ReportDb, c.itemCodes, [&](const Statement& st) {
            const double stock = st.column(2).toDouble();
            // The unit price is taken from column 3, and when that is 0 from column 4. The value
            // cell is this price times the stock: 10 pieces at 2.50 print as 25.00.
            double unit = st.column(3).toDouble();
            if (unit == 0)
                unit = st.column(4).toDouble();
            const int64_t code = st.column(6).toInt64();
            // The range test comes first, so vatListPosition is not asked about a code outside 1
            // to 8. Such an item still prints its row, but with an empty VAT cell, and its value
            // enters none of the eight sums.
            const int slot = code >= 1 && code <= 8 ? vatListPosition(int(code)) : -1; // other codes: no line
            goods.add({st.column(0).toText(), st.column(1).toText(), plain(st.column(2)), money(unit),
                       money(unit * stock), slot >= 0 ? vatPercentText(int(code)) : ""});
            // Adds the unrounded product; rounding happens when valueLines formats the sum.
            if (slot >= 0)
                sums[size_t(slot)] += unit * stock;
        });
        // One goods row is enough to end the report here. The press list below is reached when
        // only press was asked for, or when no goods have stock, in which case the message after
        // this block explains the gap first.
        if (goods.any()) {
            valueLines();
            tg.EndDocument();
            return;
        }
        tg.WriteParagraph("Δεν  υπάρχουν υπόλοιπα για είδη, που δεν αποτελούν τύπο ή περιοδικά");
    }

    tg.WriteParagraph(r.LineBreak);
    tg.WriteParagraph(r.LineBreak);
    tg.TableBorderStyle(4);
    boldTitle(r, 12, std::string("Υπόλοιπα ειδών (Μόνο περιοδικά και τύπος)") + r.LineBreak);
    plainFont(r);
    // No headerBody, so the first press row opens the table together with its header and is
    // numbered 1.
    QueryTable press(r,
                     {.format = ">600|2100|2800|2100|2400|>900",
                      .header = "AA|Κωδικός|Τίτλος|Κωδικός έκδoσης|Περιγραφή Τεύχους|Τεμ.",
                      .headerShade = r.ShadePeach,
                      .rowShade = r.ShadeGrey,
                      .shadeWhen = false});
    reportdata::StockOfPress(*r.ReportDb, c.itemCodes, [&](const Statement& st) {
        press.add({st.column(0).toText(), st.column(1).toText(), st.column(2).toText(), st.column(3).toText(),
                   plain(st.column(4))});
    });
    // The query has finished by now, so an unopened table means that no press item matched; the
    // message replaces both the table and the value lines.
    if (!press.any()) {
        tg.WriteParagraph("Δεν  υπάρχουν υπόλοιπα περιοδικών ή τύπου ");
        tg.EndDocument();
        return;
    }
    valueLines();
    tg.EndDocument();
}

// --- Report 6 --------------------------------------------------------------------------------

void BuildShortageReport(ReportContext& r, const StockReportInput&)
{
    auto& tg = r.Tg;
    r.SetupReportPage();
    tg.MarginLeft("1.5cm");
    tg.StartDocument();
    tg.TableBorderStyle(4);
    tg.Font().Size = 14;
    tg.Font().Bold = true;
    // One reading of the clock supplies both the date and the time of the page header, so the two
    // cannot disagree around midnight.
    const QDateTime now = MinuteClockNow();
    tg.PageHeaderText("|Είδη με ποσότητα μικρότερη από την ορισμένη ώς ελάχιστη " + regional::formatDate(now.date()) +
                      " - " + now.time().toString("HH:mm").toStdString());
    plainFont(r);
    tg.TableBorderStyle(3);
    // This report takes no criteria: its input parameter is unnamed, and the query alone decides
    // which items are short.
    QueryTable shortItems(r,
                          {.format = ">600|3500|2000|2000|>1000|>1200",
                           .header = "A/A|Περιγραφή|Περ. έκδοσης|Κωδικός έκδοσης|Τεμάχια   |Ελάχιστo",
                           .headerShade = r.ShadePeach,
                           .rowShade = r.ShadeGrey});
    reportdata::ShortItems(*r.ReportDb, [&](const Statement& st) {
        shortItems.add({st.column(0).toText(), st.column(1).toText(), st.column(2).toText(), plain(st.column(3)),
                        plain(st.column(4))});
    });
    if (!shortItems.any())
        r.writeEmptyResult("Δεν υπάρχουν είδη κάτω από την ελάχιστη ποσότητα");
    tg.EndDocument();
    // The callback is optional, hence the test. It learns whether there were rows, after the
    // document has ended.
    if (r.showDotMatrixItem)
        r.showDotMatrixItem(shortItems.any());
}

// --- Report 7 --------------------------------------------------------------------------------

void BuildWastageReport(ReportContext& r, const StockReportInput& in)
{
    auto& tg = r.Tg;
    r.SetupReportPage();
    // The period is read again from the criteria window's date boxes.
    const QDate from = regional::parseDate(in.criteria.dateFromText).value_or(in.from);
    // Either end falls back by itself: when only the second text fails to parse, the typed first
    // date is kept and in.to closes the period.
    const QDate to = regional::parseDate(in.criteria.dateToText).value_or(in.to);
    tg.PageOrientation(1);
    tg.MarginLeft(250);
    tg.MarginRight(250);
    tg.StartDocument();
    r.writeStoreHeading();
    tg.TableBorderStyle(4);
    tg.WriteParagraph("Εκτύπωση σε φθορές εντύπων από " + dateText(from) + " έως " + dateText(to) + r.LineBreak +
                      r.LineBreak);
    // Running totals of columns 6, 7 and 8, filled in the row callback and printed as the last
    // line of the table.
    int64_t returned = 0, difference = 0;
    double value = 0;
    // The font change and the table option sit in beforeHeader, which runs with the first row. A
    // period without wastage therefore prints its message in the font of the heading above.
    QueryTable wastage(r,
                       {.format = ">_600|_^1200|<_2500|<_1800|_1800|>_1100|>_1100|>_1100|>_1200|>_1600",
                        .header = "A/A|Ημερομηνία|Τίτλος|Κωδικός έκδοσης|Περιγραφή|Ποσότητα στην     αποθήκη|"
                                  "Τιμή   τεμαχίου|Ποσότητα που      επιστράφει|Διαφορά  |Αξία Διαφοράς  ",
                        .headerShade = vbRGB(187, 250, 143),
                        .rowShade = r.ShadeGrey,
                        .headerBody = "|||||||||",
                        .beforeHeader = [&] {
                            tg.Font().Name = "arial greek";
                            tg.Font().Size = 10;
                            tg.TableStartOption(0);
                        }});
    reportdata::Wastage(*r.ReportDb, from, to, [&](const Statement& st) {
        wastage.add({dateText(st.column(0)), st.column(1).toText(), st.column(2).toText(), st.column(3).toText(),
                     plain(st.column(4)), money(st.column(5)), plain(st.column(6)), plain(st.column(7)),
                     money(st.column(8))});
        returned += st.column(6).toInt64();
        difference += st.column(7).toInt64();
        value += st.column(8).toDouble(); // the values are added, the total rounded when shown
    });
    // Leaves before the totals line, which would otherwise stand under a table that was never
    // opened.
    if (!wastage.any()) {
        tg.WriteParagraph("Δεν υπάρχουν φθορές για το παραπάνω διάστημα");
        tg.EndDocument();
        return;
    }
    tg.Font().Bold = true;
    // Seven leading bars leave the first seven cells blank, number cell included, so the sums land
    // in cells eight, nine and ten, below the returned quantity, the difference and its value.
    tg.AddTable(r.TableFormat, r.TableHeader,
                "|||||||" + regional::format(double(returned), kWhole) + "|" +
                    regional::format(double(difference), kWhole) + "|" + money(value),
                Shade(), Shade(), true);
    tg.EndDocument();
}

// --- Reports 2 and 3 -------------------------------------------------------------------------

void BuildPressNoteReport(ReportContext& r, const StockReportInput& in)
{
    auto& tg = r.Tg;
    const StockCriteria& c = in.criteria;
    // Reports 2 and 3 share this builder: the number "2" selects the return notes, kind 1, and any
    // other number the receipt notes, kind 0. The title and both queries follow from it.
    const int kind = in.number == "2" ? 1 : 0;
    // Asked before the page is set up, so a refused choice returns with no document started and
    // nothing to end.
    if (r.refuseChoice(int(c.publishers.size()), "Εχετε επιλέξει πολλούς εκδότες"))
        return;
    // Counts with the same kind, period and publishers as the line query below. If one call
    // changes its filter the other must follow, or the message for an empty period would not match
    // the lines.
    const int64_t notes = reportdata::CountNotes(*r.ReportDb, kind, in.from, in.to, c.publishers);
    startPage(r, 740);
    documentsTitle(r,
                   std::string("Δελτία ") + (kind == 1 ? "επιστροφής " : "παραλαβής") + " από " + dateText(in.from) +
                       " έως " + dateText(in.to));
    if (notes == 0) {
        r.writeEmptyResult(kNoNotes);
        tg.EndDocument();
        return;
    }
    // A table a note, headed by its publisher, date and number.
    std::optional<QueryTable> table;
    int64_t note = 0;
    reportdata::NoteLines(*r.ReportDb, kind, in.from, in.to, c.publishers, [&](const Statement& st) {
        // A change of note number opens a new table, so the rows of a note must arrive together.
        // Notes 5, 5, 8 open tables at the first and third rows. The test for no table catches the
        // first row, whatever its number is.
        if (!table || st.column(0).toInt64() != note) {
            note = st.column(0).toInt64();
            tg.Font().Bold = true;
            tg.WriteParagraph(r.LineBreak);
            // The name is cut to 25 characters and then aligned in 25, and the number is aligned
            // in 6, so that the parts of successive headings take the same places.
            tg.WriteParagraph(alignLeft(leftChars(st.column(1).toText(), 25), 25) + " της " + dateText(st.column(2)) +
                              " με αριθμό " + alignRight(st.column(3).toText(), 6));
            tg.WriteParagraph(r.LineBreak);
            tg.Font().Bold = false;
            // emplace drops the finished table and puts a fresh, unopened one in its place; the
            // add below then writes the header again and restarts the numbering at 1.
            table.emplace(r,
                          TableLook{.format = ">600|2800|2300|2500|>1000|>900",
                                    .header = "A/A|Τίτλος|Κωδικός τεύχους|Περιγραφή έκδοσης|Τιμή  |Τεμ.  ",
                                    .headerShade = r.ShadePeach,
                                    .rowShade = r.ShadeGrey,
                                    .shadeWhen = false});
        }
        table->add({st.column(4).toText(), st.column(5).toText(), st.column(6).toText(), money(st.column(7)),
                    money(st.column(8))});
    });
    tg.EndDocument();
}

// --- Report 8 --------------------------------------------------------------------------------

void BuildItemNoteHistoryReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    const char* format = ">800|1400|>1500|>1500|2100|3200";
    const char* header = "Α/Α  |Πρακτορείο|Ημερομηνία |Αρ. δελτίου  |Κωδικός |Περιγραφή";
    r.SetupReportPage();
    tg.StartDocument();
    // Pass 0 prints the received items and pass 1 those sent back, both in one document. The
    // period plays no part here: the query is given the kind and the item codes.
    for (int kind = 0; kind < 2; ++kind) {
        tg.TableBorderStyle(7);
        tg.Font().Size = 12;
        tg.Font().Bold = true;
        if (kind == 0) {
            tg.WriteParagraph(std::string("Παραλαβή εντύπων") + r.LineBreak);
        } else {
            tg.WriteParagraph(r.LineBreak + r.LineBreak);
            tg.WriteParagraph(std::string("Αποστολή  εντύπων") + r.LineBreak);
        }
        plainFont(r);
        // Declared inside the loop so that either half has its own header and its own any(); one
        // half can print rows while the other prints the message.
        QueryTable notes(r,
                         {.format = format,
                          .header = header,
                          .headerShade = r.ShadePeach,
                          .rowShade = r.ShadeGrey,
                          .shadeWhen = false,
                          .headerBody = "|||||",
                          .toggle = false});
        reportdata::ItemNoteHistory(*r.ReportDb, kind, c.itemCodes, [&](const Statement& st) {
            notes.add({st.column(0).toText(), dateText(st.column(1)), st.column(2).toText(), st.column(3).toText(),
                       st.column(4).toText()});
        });
        if (!notes.any())
            tg.WriteParagraph("Δεν βρέθηκαν έντυπα με τα στοιχεία αυτά");
    }
    tg.EndDocument();
}

// --- Reports 4 and 5 -------------------------------------------------------------------------

void BuildSalesDocumentsReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    // Tested before any page setup, so that a refusal leaves no started document behind.
    if (r.refuseChoice(int(c.customers.size()), "Εχετε επιλέξει πολλόυς πελάτες Μέγιστο 20 "))
        return;
    // The same filter serves the test for any document and the line query, which keeps the two
    // answers in agreement.
    const reportdata::DocumentFilter f{in.from, in.to, c.documentTypes, c.customers};
    const bool any = reportdata::AnyDocument(*r.ReportDb, f);
    startPage(r, 740);
    documentsTitle(r, "Παραστατικά  από " + dateText(in.from) + " έως " + dateText(in.to));
    if (!any) {
        r.writeEmptyResult(kNoNotes);
        tg.EndDocument();
        return;
    }
    tg.TableBorderStyle(3);
    tg.MarginLeft("2cm");
    r.RowShadeToggle = false;

    // The document whose lines are being printed, for its totals line.
    struct Open {
        bool open = false;
        int64_t aa = 0;
        double net = 0, vat = 0, total = 0;
    } doc;
    // Prints the totals of the document held in doc and does nothing before the first one. It is
    // needed at a change of document and once more after the query, because no further row
    // announces the end of the last document.
    auto closeDocument = [&] {
        if (!doc.open)
            return;
        tg.WriteText("Αξία πρό ΦΠΑ=" + money(doc.net));
        tg.WriteText("Αξία ΦΠΑ συνολικά= " + money(doc.vat));
        // The colour holds for the total line alone; it goes back to 0 straight after, or the next
        // document's heading would take it too.
        tg.TextColor(255);
        tg.WriteText("Σύνολο = " + money(doc.total) + "\r");
        tg.TextColor(0);
    };
    // A table a document, headed by its type, customer, date, series and number.
    std::optional<QueryTable> table;
    reportdata::DocumentLines(*r.ReportDb, f, [&](const Statement& st) {
        // Lines of one document must arrive together. The old document is closed first, because
        // closeDocument reads the very sums that the next statements overwrite.
        if (!doc.open || st.column(0).toInt64() != doc.aa) {
            closeDocument();
            doc.open = true;
            doc.aa = st.column(0).toInt64();
            // The head's amounts come with the lines of the document, so they are read once, at
            // its first line: columns 7 to 11 add up to the net value and 12 to 16 to the VAT.
            // Adding them at each line would multiply them by the number of lines.
            doc.net = doc.vat = 0;
            for (int i = 7; i <= 11; ++i)
                doc.net += st.column(i).toDouble();
            for (int i = 12; i <= 16; ++i)
                doc.vat += st.column(i).toDouble();
            // The total is taken as stored and not worked out from net and VAT, so the lines added
            // further down do not change it.
            doc.total = st.column(5).toDouble();
            tg.Font().Bold = true;
            tg.WriteText(st.column(6).toText());
            tg.WriteText(leftChars(st.column(1).toText(), 20) + " της " + dateText(st.column(2)) + " με σειρά " +
                         st.column(3).toText() + " και αριθμό " + st.column(4).toText() + ".   Αξίας " +
                         plain(st.column(5)));
            tg.Font().Bold = false;
            // A new table for the document, opened by the add that follows; its numbering starts
            // again at 1.
            table.emplace(r,
                          TableLook{.format = ">600|3500|>900|>1900|>1900",
                                    .header = "A/A|Είδος|Τεμ.  |Τιμή   |ΦΠΑ    ",
                                    .rowShade = r.ShadeGrey,
                                    .shadeWhen = false});
        }
        table->add({st.column(17).toText(), money(st.column(18)), money(st.column(19)), money(st.column(20))});
        // The head has no pair for 4,5, 9 and 19 %: the live lines at them add theirs.
        const Value rate = st.column(21);
        if (!rate.isNull() && st.column(22).toInt64() == 0 && isLineOnlyVatRate(rate.toDouble())) {
            doc.net += st.column(19).toDouble();
            doc.vat += st.column(20).toDouble();
        }
    });
    // Closes the last document, which no following row has closed.
    closeDocument();
    tg.EndDocument();
}

void BuildDocumentVatReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    // The customers are left empty in the filter: ticked customers do not narrow this report,
    // while the document types and the period do.
    const reportdata::DocumentFilter f{in.from, in.to, c.documentTypes, {}};
    r.SetupReportPage();
    tg.MarginLeft(340);
    tg.MarginRight(340);
    tg.PageOrientation(1);
    tg.StartDocument();
    documentsTitle(r, "ΦΠΑ Παραστατικών  από " + dateText(in.from) + " έως " + dateText(in.to));

    // Per document type the net value and VAT of each rate, in the list order of the rates,
    // each to the cent: the totals are the sums of the printed cells.
    constexpr size_t kRates = kVatCodesInListOrder.size();
    std::vector<reportdata::TypeVat> types = reportdata::VatByDocumentType(*r.ReportDb, f);
    // Laid out like the amounts of a type: index 2k holds the net value of rate k and 2k + 1 its
    // VAT. cellsOf relies on the two having the same layout.
    std::array<double, 2 * kRates> totals{};
    for (reportdata::TypeVat& t : types)
        for (size_t i = 0; i < t.amounts.size(); ++i) {
            // The rounded amount is written back into the type, so the printed cells, the totals
            // and the choice of columns below all work from the same figures.
            t.amounts[i] = cents(t.amounts[i]);
            totals[i] += t.amounts[i];
        }
    if (types.empty()) {
        r.writeEmptyResult(kNoNotes);
        tg.EndDocument();
        return;
    }

    // Only the rates that the range's documents carry take columns (the 0 % pair when none
    // does): five fit the landscape page at the report's size; six to eight narrow the columns
    // and the table's font so that no amount is cut.
    std::vector<size_t> shown;
    // A rate is listed once, at the first type with an amount in its pair, and the outer loop
    // keeps the list order. Amounts are already rounded, so one below half a cent counts as zero
    // and brings no column; a negative one does.
    for (size_t k = 0; k < kRates; ++k)
        for (const reportdata::TypeVat& t : types)
            if (t.amounts[2 * k] != 0 || t.amounts[2 * k + 1] != 0) {
                shown.push_back(k);
                break;
            }
    if (shown.empty())
        shown.push_back(0);
    const bool narrow = shown.size() > 5;
    constexpr int kLandscapeWidth = 16838 - 2 * 340; // A4 across, within the side margins
    const int describedWidth = narrow ? 2000 : 2800;
    // The width left after the number and description columns is shared by two columns a rate. Six
    // rates give (16158 - 600 - 2000) / 12 = 1129, eight give 847; the integer division rounds
    // down, so the table never exceeds the page.
    const int amountWidth = narrow ? (kLandscapeWidth - 600 - describedWidth) / int(2 * shown.size()) : 1300;
    const double tableSize = narrow ? 16.0 - double(shown.size()) : 11; // 10, 9 or 8 points
    std::string format = ">600|" + std::to_string(describedWidth);
    std::string header = "A/A|Παραστατικό";
    for (size_t k : shown) {
        const std::string rate = vatPercentText(kVatCodesInListOrder[k]);
        // Code 5 is handled as the 0 % rate: its VAT heading carries no percentage, and in the
        // wide layout its VAT column takes 1000 instead of 1300.
        const bool zero = kVatCodesInListOrder[k] == 5;
        format += "|>" + std::to_string(amountWidth) + "|>" + std::to_string(zero && !narrow ? 1000 : amountWidth);
        header += "|Αξια σε " + rate + (zero ? std::string("|ΦΠΑ ") : "|ΦΠΑ " + rate + "%");
    }
    // Used for the type rows and for the totals, so both pick the same rates in the same order and
    // stay under the headers built from shown.
    auto cellsOf = [&](const std::array<double, 2 * kRates>& amounts) {
        std::vector<std::string> cells;
        for (size_t k : shown) {
            cells.push_back(money(amounts[2 * k]));
            cells.push_back(money(amounts[2 * k + 1]));
        }
        return cells;
    };

    // Set before the first add, which opens the table; plainFont brings back size 11 after the
    // totals row.
    tg.Font().Size = tableSize;
    QueryTable table(
        r,
        {.format = format, .header = header, .headerShade = r.ShadePeach, .rowShade = r.ShadeGrey, .shadeWhen = false});
    for (const reportdata::TypeVat& t : types) {
        std::vector<std::string> rowCells{t.description};
        for (std::string& cell : cellsOf(t.amounts))
            rowCells.push_back(std::move(cell));
        table.add(rowCells);
    }
    // The first bar ends the blank number cell, and the bar before the first amount ends the blank
    // description, giving "||net|VAT" for one rate.
    std::string totalsRow = "|";
    for (const std::string& cell : cellsOf(totals))
        totalsRow += "|" + cell;
    tg.Font().Bold = true;
    tg.AddTable(r.TableFormat, r.TableHeader, totalsRow, Shade(), r.rowShade(r.ShadeGrey, false), true);
    plainFont(r);
    tg.EndDocument();
}

// --- Reports 10 and 11 -----------------------------------------------------------------------

namespace {

// Common body of reports 10 and 11. The flag picks the title, the party's column heading, the
// width of the item column, the rows to query and the message for an empty result; the layout is
// otherwise the same.
void buildReturns(ReportContext& r, const StockReportInput& in, bool toSupplier)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    r.SetupReportPage();
    tg.StartDocument();
    tg.TableBorderStyle(7);
    tg.Font().Bold = true;
    const std::string title = toSupplier ? "Δελτία επιστροφής πρός προμηθευτές από " : "Δελτία επιστροφής ειδών από ";
    tg.WriteParagraph(title + dateText(in.from) + " έως " + dateText(in.to) + r.LineBreak + r.LineBreak);
    tg.Font().Bold = false;
    const reportdata::DocumentFilter f{in.from, in.to, {}, c.customers};
    // A start value for the shade toggle makes the first row's shade independent of what an
    // earlier table left in the context.
    QueryTable lines(r,
                     {.format = toSupplier ? ">700|2400|1200|2000|3500|>800" : ">700|2400|1200|2000|3200|>800",
                      .header = toSupplier ? "AA  |Προμηθευτής|Ημερ/νία|Κωδικός|Είδος|Τεμ  "
                                           : "AA  |Πελάτης|Ημερ/νία|Κωδικός|Είδος|Τεμ  ",
                      .headerShade = r.ShadeGreen,
                      .rowShade = r.ShadePeach,
                      .shadeWhen = false,
                      .headerBody = "||||",
                      .toggle = false});
    reportdata::ReturnLines(*r.ReportDb, toSupplier, f, [&](const Statement& st) {
        lines.add({st.column(0).toText(), dateText(st.column(1)), st.column(2).toText(), st.column(3).toText(),
                   plain(st.column(4))});
    });
    if (!lines.any())
        r.writeEmptyResult(toSupplier
                               ? " Δεν βρέθηκαν δελτία επιστροφής ειδών πρός προμηθευτές για το παραπάνω διάστημα"
                               : " Δεν βρέθηκαν δελτία επιστροφής ειδών  για το παραπάνω διάστημα");
    tg.EndDocument();
}

} // namespace

// This and the next function only fix the flag, which gives both the signature that a catalogue
// row needs.
void BuildSupplierReturnsReport(ReportContext& r, const StockReportInput& in)
{
    buildReturns(r, in, true);
}
void BuildCustomerReturnsReport(ReportContext& r, const StockReportInput& in)
{
    buildReturns(r, in, false);
}

// --- Report 9 --------------------------------------------------------------------------------

void BuildSupplierPurchaseReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    r.SetupReportPage();
    tg.MarginBottom("1cm");
    tg.MarginTop("1.5cm");
    tg.StartDocument();
    tg.Font().Name = "Arial greek";
    tg.TableBorderStyle(4);
    tg.Font().Bold = true;
    tg.Font().Size = 13;
    tg.WriteText(" Εκτύπωση παραστατικών προμηθευτών από " + dateText(in.from) + " έως " + dateText(in.to));
    // Set in the context directly because this report opens its table with AddTable and appends
    // rows by hand: one table look runs through several documents, broken by headings and totals.
    r.TableFormat = ">800|>2000|5300|>1000|>1600";
    r.TableHeader = "AA|Κωδικός|Περιγραφή|Τεμ  |Αξία    ";
    r.RowShadeToggle = false;

    std::string supplierName;
    // Zero marks that no supplier has been met yet, so the first row always takes the branch for a
    // new supplier. The start values of docDate and docNumber are thus overwritten before anything
    // compares them.
    int64_t supplierId = 0;
    QDate docDate(1980, 1, 1);
    int64_t docNumber = 0;
    double lineSum = 0;
    bool any = false;

    // Closes the document named by docDate, docNumber and supplierId, so it must be called before
    // they move on to the next one. Stored totals are preferred; if there are none, the sum of the
    // printed lines goes under the value column, four bars leaving the cells before it blank.
    auto documentTotals = [&] {
        const auto totals = reportdata::PurchaseDocumentTotals(*r.ReportDb, docDate, docNumber, supplierId);
        if (!totals) {
            tg.AddTable(r.TableFormat, r.TableHeader, "||||" + money(lineSum), Shade(), r.rowShade(r.ShadeGrey, false),
                        true);
            r.RowShadeToggle = !r.RowShadeToggle;
            lineSum = 0;
            tg.TextColor(0);
            return;
        }
        // A fixed-pitch font lets the three figures, right-aligned in 11 places, stand under one
        // another; the proportional font is put back afterwards.
        tg.Font().Name = "courier new greek";
        tg.WriteText("Σύνολο  = " + alignRight(money(totals->value), 11));
        tg.WriteText("ΦΠΑ     = " + alignRight(money(totals->vat), 11));
        tg.WriteText("Τεμάχια = " + alignRight(regional::format(totals->pieces, "###,##0"), 11));
        tg.TextColor(0);
        tg.Font().Name = "arial greek";
        r.RowShadeToggle = false;
        lineSum = 0;
    };
    auto heading = [&](const Statement& st) {
        return "Hμερομηνία: " + dateText(st.column(1)) + "  αρ. δελτίου: " + st.column(2).toText();
    };

    reportdata::SupplierPurchases(*r.ReportDb, in.from, in.to, c.suppliers, [&](const Statement& st) {
        any = true;
        const std::string name = st.column(0).toText();
        // A missing date becomes an invalid QDate. Two invalid dates compare equal, so undated
        // lines with the same number stay in one document.
        const QDate date = reportdata::StoredDate(st.column(1)).value_or(QDate());
        const int64_t number = st.column(2).toInt64();
        // Suppliers are told apart by name, so their rows must come together. With documents 7, 7,
        // 8 of one supplier and then 8 of another, totals are printed before the first 8, before
        // the second supplier and after the query. The name change is what separates the two
        // documents numbered 8.
        if (supplierId == 0 || name != supplierName) {
            if (supplierId != 0)
                documentTotals();
            tg.TableBorderStyle(3);
            tg.Font().Bold = true;
            tg.Font().Size = 13;
            tg.WriteText("\r" + name);
            plainFont(r);
            tg.TextColor(0);
            tg.WriteText(heading(st));
            supplierId = st.column(7).toInt64();
            docNumber = number;
            docDate = date;
            r.RowShadeToggle = false;
            // An empty body prints just the header, once for the supplier. Further documents of
            // the same supplier get a new heading line but no second header.
            tg.AddTable(r.TableFormat, r.TableHeader, "||||");
            supplierName = name;
            lineSum = 0;
            r.RowNumber = 1;
        } else if (date != docDate || number != docNumber) {
            // Comes before docDate and docNumber are replaced, since the totals are looked up by
            // them. Supplier id and name stay, as they have not changed.
            documentTotals();
            tg.WriteText("");
            tg.WriteText(heading(st));
            docDate = date;
            docNumber = number;
            r.RowNumber = 1;
            r.RowShadeToggle = false;
        }
        r.appendRow(row(r,
                        {st.column(3).toText(), st.column(4).toText(), money(st.column(5), "###,##0"),
                         money(st.column(6), kMoneyShort)}),
                    r.ShadeGrey, false);
        // Kept for the case in which documentTotals finds no stored totals; it returns to 0
        // whenever a document is closed.
        lineSum += st.column(6).toDouble();
        ++r.RowNumber;
    });
    // The title was left bold, so the weight is reset before the message. Returning here also
    // avoids asking for the totals of a document that never came.
    if (!any) {
        tg.Font().Bold = false;
        tg.WriteText("Δεν υπάρχουν στοιχεία προς εκτύπωση");
        tg.EndDocument();
        return;
    }
    // The last document has no following row to close it.
    documentTotals();
    tg.EndDocument();
}

// --- Reports 12 and 13 -----------------------------------------------------------------------

namespace {

// The page of the two supplier lists: its left margin and the list's name in the page header.
void startListPage(ReportContext& r, const char* leftMargin, const char* header)
{
    r.SetupReportPage();
    // Set here because the two lists open their tables with a headerBody, and on that path
    // QueryTable does not set the number itself.
    r.RowNumber = 1;
    r.Tg.MarginLeft(leftMargin);
    r.Tg.StartDocument();
    r.Tg.PageHeaderText(header);
}

} // namespace

void BuildSupplierItemsReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    startListPage(r, "2cm", "|Ποια είδη αγοράζω από τον προμηθευτή");
    QueryTable items(r,
                     {.format = ">800|2500|4500",
                      .header = "AA|Προμηθευτής|Είδος",
                      .headerShade = r.ShadeGreen,
                      .rowShade = r.ShadePeach,
                      .headerBody = "|||",
                      .toggle = true});
    std::string previous;
    reportdata::SupplierItems(*r.ReportDb, c.suppliers, [&](const Statement& st) {
        // Each supplier's name stands once, on its first item, numbered from 1 again.
        const std::string name = st.column(0).toText();
        // Relies on the items of a supplier arriving together. Supplier A with two items and B
        // with one give the rows 1 A, 2 blank and 1 B. The number must be reset before add, which
        // reads it.
        if (name != previous) {
            r.RowNumber = 1;
            items.add({name, st.column(1).toText()});
            previous = name;
        } else {
            items.add({"", st.column(1).toText()});
        }
    });
    if (!items.any())
        tg.WriteText("Δεν βρέθηκαν είδη για το προμηθευτή");
    tg.EndDocument();
}

void BuildItemSuppliersReport(ReportContext& r, const StockReportInput& in)
{
    const StockCriteria& c = in.criteria;
    auto& tg = r.Tg;
    startListPage(r, "1cm", "|Από πιο προμηθευτή αγοράζω το είδος");
    // Unlike the previous list, the item stands on every row and the numbering runs on through the
    // whole list.
    QueryTable suppliers(r,
                         {.format = ">800|2000|4200|3500",
                          .header = "AA|Κωδικός|Είδος|Προμηθευτής",
                          .headerShade = r.ShadeGreen,
                          .rowShade = r.ShadePeach,
                          .headerBody = "||||",
                          .toggle = true});
    reportdata::ItemSuppliers(*r.ReportDb, c.itemCodes, [&](const Statement& st) {
        suppliers.add({st.column(0).toText(), st.column(1).toText(), st.column(2).toText()});
    });
    if (!suppliers.any())
        tg.WriteText("Δεν βρέθηκαν προμηθευτές");
    tg.EndDocument();
}

// --- Supplier reports ------------------------------------------------------------------------

void BuildSupplierCardReport(ReportContext& r, const SupplierReportInput& in)
{
    const SupplierChoice& s = in.supplier;
    // Number "1" gives the card with its movements, any other number the summary; the closing sums
    // are common to both.
    const int kind = in.number == "1" ? 1 : 2;
    auto& tg = r.Tg;
    r.SetupReportPage();
    tg.PageOrientation(1);
    tg.MarginLeft(450);
    tg.MarginRight(450);
    tg.StartDocument();
    tg.TableBorderStyle(7);
    tg.Font().Size = 12;
    tg.WriteParagraph("Καρτέλα προμηθευτή " + s.name + r.LineBreak);
    tg.WriteParagraph(std::string(kind == 1 ? "Με ανάλυση" : "Συνοπτική") + " από " + dateText(in.from) + " έως " +
                      dateText(in.to) + r.LineBreak + r.LineBreak);
    // Filled in for both kinds, although only the detailed card opens a table with them.
    r.TableFormat = ">800|1600|7500|_>2000|_>2000";
    r.TableHeader = "Α/Α|Ημερομηνία|Σχόλια|Χρέωση    |Πίστωση   ";
    if (kind == 1) {
        QueryTable movements(r,
                             {.format = r.TableFormat,
                              .header = r.TableHeader,
                              .headerShade = r.ShadePeach,
                              .rowShade = r.ShadeGrey,
                              .headerBody = "|||||"});
        reportdata::SupplierMovements(*r.ReportDb, s.id, in.from, in.to, [&](const Statement& st) {
            movements.add({dateText(st.column(0)), st.column(1).toText(), money(st.column(2), kMoneyShort),
                           money(st.column(3), kMoneyShort)});
        });
        // A detailed card without movements ends with the message and prints no sums. The summary
        // has no such test and prints its three lines even when they are zero.
        if (!movements.any()) {
            r.writeEmptyResult("Δεν υπάρχουν στοιχεία γι' αυτό το χρονικό διάστημα");
            tg.EndDocument();
            return;
        }
    }
    const reportdata::AccountSums sums = reportdata::SupplierSums(*r.ReportDb, s.id, in.from, in.to);
    tg.WriteParagraph(r.LineBreak);
    // A fixed-pitch font, so that amounts aligned in 14 places line up in the three lines that
    // follow.
    tg.Font().Name = "courier new greek";
    // A missing sum counts as 0, so the balance can be worked out when the supplier has movements
    // on one side only.
    const double debit = sums.debit.value_or(0), credit = sums.credit.value_or(0);
    tg.WriteParagraph(alignLeft(" Ποσό χρέωσης   ", 15) + alignRight(money(debit, kMoneyShort), 14) + r.LineBreak);
    tg.WriteParagraph(alignLeft(" Ποσό πίστωσης    ", 15) + alignRight(money(credit, kMoneyShort), 14) + r.LineBreak);
    tg.Font().Bold = true;
    // Debit less credit: 500.00 against 120.50 leaves 379.50, and the balance is negative when the
    // credits are larger.
    tg.WriteParagraph(alignLeft(" Υπόλοιπο        ", 15) + alignRight(money(debit - credit, kMoneyShort), 14));
    tg.EndDocument();
}

void BuildSupplierBalancesReport(ReportContext& r, const SupplierReportInput&)
{
    auto& tg = r.Tg;
    r.SetupReportPage();
    tg.MarginLeft(450);
    tg.MarginRight(450);
    tg.PageOrientation(1);
    tg.TableBorderStyle(4);
    tg.Font().Size = 11;
    tg.StartDocument();
    tg.WriteParagraph(std::string("Υπόλοιπα όλων των προμηθευτών ") + r.LineBreak + r.LineBreak);
    QueryTable balances(r,
                        {.format = ">800|5500|_>2000|_>2000|>1900|1600",
                         .header = "AA|Επωνυμία |Χρέωση      |Πίστωση      |Υπόλοιπο      |    από τη:|",
                         .headerShade = r.ShadePeach,
                         .rowShade = r.ShadeGrey,
                         .headerBody = "|||||"});
    reportdata::SupplierBalances(*r.ReportDb, [&](const reportdata::SupplierBalance& b) {
        // A missing sum prints as a bare 0, while a sum that exists and is zero gets its two
        // decimals, so the two cases can be told apart on paper. The balance takes a missing sum
        // as 0: no debit and a credit of 80 give minus 80.
        auto sumText = [](const std::optional<double>& v) { return v ? money(*v, kMoneyShort) : std::string("0"); };
        const double balance = b.sums.debit.value_or(0) - b.sums.credit.value_or(0);
        balances.add({b.supplier.name, sumText(b.sums.debit), sumText(b.sums.credit), money(balance, kMoneyShort),
                      b.supplier.zeroingDate ? dateText(*b.supplier.zeroingDate) : std::string()});
    });
    if (!balances.any())
        r.writeEmptyResult("Δεν υπάρχουν στοιχεία για το παραπάνω χρονικό διάστημα");
    tg.EndDocument();
}

// --- Report tables and requests --------------------------------------------------------------

ReportCatalogue<StockReportInput> StockReportCatalogue()
{
    // Static, so the rows outlive the call and the catalogue may refer to them. Reports 2 and 3
    // share a builder that tells them apart by the number in its input, so renumbering a row here
    // means changing that test too.
    static const ReportRow<StockReportInput> rows[] = {
        {1, "001 Υπόλοιπα ειδών στην αποθήκη", stockReportWindowSpec, BuildStockBalanceReport},
        {2, "002 Δελτία επιστροφής εντύπων", stockReportWindowSpec, BuildPressNoteReport},
        {3, "003 Δελτία παραλαβής εκδοτών", stockReportWindowSpec, BuildPressNoteReport},
        {4, "004 Παραστατικά πωλήσεων", stockReportWindowSpec, BuildSalesDocumentsReport},
        {5, "005 ΦΠΑ παραστατικών πωλήσεων", stockReportWindowSpec, BuildDocumentVatReport},
        {6, "006 Είδη κάτω απο τις ελάχιστες ποσότητες", stockReportWindowSpec, BuildShortageReport},
        {7, "007 Εντυπα σε φθορές", stockReportWindowSpec, BuildWastageReport},
        {8, "008 Πότε παρελαβα ή επέστρεψα το έντυπο", stockReportWindowSpec, BuildItemNoteHistoryReport},
        {9, "009 Παραστατικά αγορών προμηθευτών ", stockReportWindowSpec, BuildSupplierPurchaseReport},
        {10, "010 Δελτία επιστροφής σε προμηθευτή", stockReportWindowSpec, BuildSupplierReturnsReport},
        {11, "011 Δελτία επιστροφής ειδών", stockReportWindowSpec, BuildCustomerReturnsReport},
        {12, "012 Τι αγοράζω από το προμηθευτή", stockReportWindowSpec, BuildSupplierItemsReport},
        {13, "013 Απο πίο προμηθευτή αγοράζω το είδος", stockReportWindowSpec, BuildItemSuppliersReport},
    };
    return rows;
}

ReportCatalogue<SupplierReportInput> SupplierReportCatalogue()
{
    // Rows 1 and 2 share the card builder, which compares the input's number with "1"; the number
    // and that test must change together.
    static const ReportRow<SupplierReportInput> rows[] = {
        {1, "001 Καρτέλα προμηθευτή", supplierReportWindowSpec, BuildSupplierCardReport},
        {2, "002 Υπόλοιπο προμηθευτή", supplierReportWindowSpec, BuildSupplierCardReport},
        {3, "003 Υπόλοιπα όλων των προμηθευτών", supplierReportWindowSpec, BuildSupplierBalancesReport},
    };
    return rows;
}

void setReportWindowRunner(ReportWindowRunner r)
{
    // Takes the place of exec() for the windows run from now on. Passing an empty runner brings
    // exec() back.
    runner() = std::move(r);
}

namespace {
void runReportWindow(PreviewWindowSpec spec, const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The spec is taken by value, so this setting affects the window about to be made and not the
    // caller's copy.
    spec.showWhileBuilding = true;
    {
        // The inner block destroys the window before the events are processed below, so what its
        // closing leaves in the queue, such as repaints of the windows behind it, is handled
        // before the caller goes on.
        ReportPreviewWindow window(std::move(spec), nullptr, context, messages, parent);
        // An installed runner gets the built window and decides what to do with it; without one,
        // exec() blocks until the user closes the window.
        if (runner())
            runner()(window);
        else
            window.exec();
    }
    QApplication::processEvents();
    QApplication::processEvents();
}
} // namespace

void ShowStockReport(const StockReportInput& input, const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The catalogue and the input together make the window's spec. The call returns once the
    // window has been run and destroyed, so a caller may count on its being gone.
    runReportWindow(ReportWindowFor(StockReportCatalogue(), input), context, messages, parent);
}

void ShowSupplierReport(const SupplierReportInput& input, const WindowContext& context, Messages& messages,
                        QWidget* parent)
{
    // Same path as the stock reports, with the supplier catalogue and input.
    runReportWindow(ReportWindowFor(SupplierReportCatalogue(), input), context, messages, parent);
}

} // namespace kiostra
