// The line reports group, sum and order the period's lines in memory; these tests hold them
// to what the engine's own GROUP BY and ORDER BY give for the same lines, on the small store with
// texts that differ only in case or accent, NULL texts and numbers, and on a generated store.
#include "database/StoreSchema.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"
#include "salesreports/SalesReportData.h"
#include "tests/salesreports/SalesReportsFixture.h"
#include "tests/support/StoreGenerator.h"

#include <sstream>

namespace kiostra::test {
namespace {

using salesreports::Content;
using salesreports::DocumentKind;
using salesreports::Period;

// Tells the kinds apart by two flags of the document type row, which linesFrom() joins as p. A
// sale has both at 0, and each kind of return has just one of them set. A type with both set
// belongs to no kind, nor does one with a NULL flag, since a comparison with NULL is not true.
std::string kindCondition(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Sale: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::CustomerReturn: return "p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::SupplierReturn: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio <> 0";
    }
    // A value outside the three cases gets a condition that is false for every row.
    return "0";
}

// Builds the condition for one column and appends its values to params in placeholder order. Two
// values give IN (?, ?); no values give no text at all, which means no narrowing rather than no
// match. The column name goes into the SQL as it stands.
std::string inList(const char* column, const std::vector<std::string>& values, Params& params)
{
    if (values.empty())
        return {};
    std::string sql = std::string(" AND ") + column + " IN (";
    for (size_t i = 0; i < values.size(); ++i) {
        sql += i ? ", ?" : "?";
        params.emplace_back(values[i]);
    }
    return sql + ")";
}

// Appends the two date parameters, so it must run before anything that adds placeholders further
// to the right. The inner joins drop a line whose document, document type or item row is missing.
std::string linesFrom(DocumentKind kind, const Period& period, Params& params)
{
    params.emplace_back(regional::toDbText(period.from));
    // The end is the day after the last one, compared with <, so times within the last day count:
    // 1 to 3 December reads from the 1st up to but not including the 4th.
    params.emplace_back(regional::toDbText(period.to.addDays(1)));
    return " FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy"
           " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy JOIN Eidos e ON e.AA = l.AA_eidoys"
           " WHERE t.Hmeromhnia >= ? AND t.Hmeromhnia < ? AND t.einaiDiagrameno = 0 AND l.einaiDiagrameno = 0 AND " +
        kindCondition(kind);
}

std::string dayText(const QDate& d)
{
    return d.isValid() ? d.toString("yyyy-MM-dd").toStdString() : "-";
}

// A group as the engine gives it; texts the collation holds equal may come in either spelling,
// so they are shown folded.
std::string shown(const salesreports::LineGroup& g)
{
    // Doubles are written with the stream's default six significant digits, so 10 and 10.00 read
    // the same.
    std::ostringstream s;
    s << greek::fold(g.category) << '|' << greek::fold(g.description) << '|' << greek::fold(g.code) << '|' << g.quantity
      << '|' << dayText(g.date) << '|' << g.lineValue << '|' << g.lineQuantity;
    return s.str();
}

// The engine's own statement over the lines of a kind with their item row, narrowed as the
// reports narrow them.
Statement engineStatement(Database& db, const std::string& select, DocumentKind kind, const Period& period,
                          const std::vector<std::string>& categories, const std::vector<std::string>& codes,
                          const std::string& rest)
{
    Params params;
    // Placeholders are positional: dates first, then categories, then codes. Changing the order of
    // these calls without that of their text would bind values to the wrong condition.
    std::string sql = select + linesFrom(kind, period, params);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += inList("l.Kvdjios", codes, params) + rest;
    Statement st = db.prepare(sql);
    st.bindAll(params);
    return st;
}

// Lines form one group only when all six grouping columns agree. The line's own quantity is one of
// them, so SUM(l.Posothta) is that quantity times the number of lines alike: two lines of 3 pieces
// at 1.50 give quantity 6 beside lineQuantity 3. byDate only moves the date to the front of the
// order.
std::vector<std::string> engineGroups(Database& db, DocumentKind kind, const Period& period,
                                      const std::vector<std::string>& categories, const std::vector<std::string>& codes,
                                      bool byDate)
{
    Statement st = engineStatement(
        db,
        "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), coalesce(l.Perigrafh, ''), coalesce(l.Kvdjios, ''),"
        " SUM(l.Posothta), t.Hmeromhnia, l.ajiaSeEyro, l.Posothta",
        kind, period, categories, codes,
        std::string(" GROUP BY e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, l.ajiaSeEyro, l.Posothta") +
            (byDate
                 ? " ORDER BY t.Hmeromhnia, e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, l.ajiaSeEyro, l.Posothta"
                 : " ORDER BY e.KATHGORIA_PROIONTOS, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, l.ajiaSeEyro, l.Posothta"));
    std::vector<std::string> out;
    while (st.step()) {
        const auto day = regional::fromDbText(st.column(4).toText());
        out.push_back(
            shown({st.column(0).toText(), st.column(1).toText(), st.column(2).toText(), st.column(3).toInt64(),
                   day ? day->date() : QDate(), st.column(5).toDouble(), st.column(6).toInt64()}));
    }
    return out;
}

std::vector<std::string> engineSaleLines(Database& db, DocumentKind kind, const Period& period,
                                         const std::vector<std::string>& codes, Content content)
{
    const char* contentCondition = content == Content::OtherGoods ? " AND e.EinaiTyposOrZentara = 0"
        : content == Content::Press                               ? " AND e.EinaiTyposOrZentara <> 0"
                                                                  : "";
    // Sales are ordered by description, value and line id; returns leave out the value. Ending on
    // the id settles the order of lines that are otherwise alike.
    Statement st = engineStatement(
        db, "SELECT l.Kvdjios, l.Perigrafh, l.Posothta, l.ajiaSeEyro", kind, period, {}, codes,
        std::string(contentCondition) +
            (kind == DocumentKind::Sale ? " ORDER BY l.Perigrafh, l.ajiaSeEyro, l.AA" : " ORDER BY l.Perigrafh, l.AA"));
    std::vector<std::string> out;
    while (st.step()) {
        std::ostringstream s;
        // Lines are not grouped here, so each text has one stored spelling and is compared
        // unfolded.
        s << st.column(0).toText() << '|' << st.column(1).toText() << '|' << st.column(2).toInt64() << '|'
          << st.column(3).toDouble();
        out.push_back(s.str());
    }
    return out;
}

// Rows stay in the order rest() gives, and vectors are compared element by element, so a wrong
// order fails just as a wrong sum does.
std::vector<std::string> shown(salesreports::RowRuns<salesreports::LineGroup> groups)
{
    std::vector<std::string> out;
    for (const auto& g : groups.rest())
        out.push_back(shown(g));
    return out;
}

// Writes the same fields in the same order as engineSaleLines(); the two must change together.
std::vector<std::string> shown(salesreports::RowRuns<salesreports::SaleLine> lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines.rest()) {
        std::ostringstream s;
        s << l.code << '|' << l.description << '|' << l.quantity << '|' << l.value;
        out.push_back(s.str());
    }
    return out;
}

// A line's value is worked out as pieces times unit price: 3 pieces for 1.50 give 3 * 0.5 = 1.50.
// A line with 0 or NULL pieces adds 0 whatever its value. The * 1.0 keeps a whole-number value
// from being divided as an integer.
std::vector<std::string> engineCategoryTotals(Database& db, DocumentKind kind, const Period& period,
                                              const std::vector<std::string>& categories,
                                              const std::vector<std::string>& codes)
{
    Statement st = engineStatement(
        db,
        "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), SUM(l.Posothta),"
        " SUM(CASE WHEN l.Posothta <> 0 THEN l.Posothta * (l.ajiaSeEyro * 1.0 / l.Posothta) ELSE 0 END)",
        kind, period, categories, codes, " GROUP BY e.KATHGORIA_PROIONTOS ORDER BY e.KATHGORIA_PROIONTOS");
    std::vector<std::string> out;
    // The value is rounded here and in the matching shown(), since doubles added in another order
    // may differ in their last bits.
    while (st.step())
        out.push_back(greek::fold(st.column(0).toText()) + '|' + std::to_string(st.column(1).toInt64()) + '|' +
                      regional::roundedText(st.column(2).toDouble(), 6));
    return out;
}

std::vector<std::string> shown(const std::vector<salesreports::CategoryTotal>& totals)
{
    std::vector<std::string> out;
    for (const auto& t : totals)
        out.push_back(greek::fold(t.category) + '|' + std::to_string(t.quantity) + '|' +
                      regional::roundedText(t.value, 6));
    return out;
}

std::vector<std::string> shown(const std::vector<salesreports::CategoryQuantity>& totals)
{
    std::vector<std::string> out;
    for (const auto& t : totals)
        out.push_back(greek::fold(t.category) + '|' + std::to_string(t.quantity));
    return out;
}

// The totals without their value.
std::vector<std::string> quantitiesOf(std::vector<std::string> totals)
{
    // Cuts at the last |, the one before the value, so A|12|7.5 becomes A|12. Each text must hold
    // a |, because erase() throws when rfind() finds none.
    for (std::string& t : totals)
        t.erase(t.rfind('|'));
    return totals;
}

// An empty list means no narrowing on that column, as in inList().
struct Selection {
    std::vector<std::string> categories, codes;
};

// Every kind, both orders of the groups, every content choice, with and without a selection.
void expectSameAsTheEngine(Database& db, const Period& period, const std::vector<Selection>& selections)
{
    // One data object answers all kinds and selections in turn, so a result carried over from an
    // earlier call would show as a mismatch.
    salesreports::SalesReportData data(db);
    for (DocumentKind kind : {DocumentKind::Sale, DocumentKind::CustomerReturn, DocumentKind::SupplierReturn}) {
        for (const Selection& s : selections) {
            SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << ", " << s.categories.size() << " categories, "
                                              << s.codes.size() << " codes");
            for (bool byDate : {false, true})
                EXPECT_EQ(shown(data.lineGroups(kind, period, s.categories, s.codes, byDate)),
                          engineGroups(db, kind, period, s.categories, s.codes, byDate))
                    << (byDate ? "by date" : "by category");
            const auto totals = engineCategoryTotals(db, kind, period, s.categories, s.codes);
            EXPECT_EQ(shown(data.categoryTotals(kind, period, s.categories, s.codes)), totals);
            // categoryQuantities() takes no codes, so it is compared only where the selection has
            // none.
            if (s.codes.empty()) {
                EXPECT_EQ(shown(data.categoryQuantities(kind, period, s.categories)), quantitiesOf(totals));
            }
            // saleLines() takes codes but no categories, so the categories of a selection play no
            // part in this comparison.
            for (Content content : {Content::OtherGoods, Content::Press, Content::Both})
                EXPECT_EQ(shown(data.saleLines(kind, period, s.codes, content)),
                          engineSaleLines(db, kind, period, s.codes, content))
                    << "content " << int(content);
        }
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ReportDataTest : public SalesReportsTest {};

TEST_F(ReportDataTest, LinesAreGroupedAndOrderedAsTheEngineDoes)
{
    // Rows written directly: lines whose texts, pieces and values differ from their item row's in
    // ways no till stores (case, accents, NULLs), on an item row without a category and one
    // whose category differs from another only in case.
    db_->execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy) VALUES (5, 'N5', 'ΧΩΡΙΣ',"
                 " '1800-01-01 00:00:00')");
    catalogueItem(6, "D4", "ΓΟΜΑ", "χαρτικα", 3, 0.5, 0.2, 1);
    // Document 20 lies on the first day of the period and document 21 on the last, so both ends
    // are tested.
    document(20, saleType_, "2026-12-01", 0, "ΜΑΡΙΑ");
    line(20, 20, 1, "A1", "μολυβι", 2, 3.00);  // the same description in small letters
    line(21, 20, 1, "A1", "Μολύβι", 2, 3.00);  // another one: the accent counts
    line(22, 20, 1, "A1", "ΜΟΛΥΒΙ", 2, 3.00);  // alike the first line of document 1: one group
    line(23, 20, 1, "a1", "ΜΟΛΥΒΙ", 1, 1.499); // the code in small letters
    line(24, 20, 5, "N5", "ΧΩΡΙΣ", 1, 2.00);   // item row without a category
    line(25, 20, 6, "D4", "ΓΟΜΑ", 0, 0.50);    // no pieces
    line(26, 20, 6, "D4", "ΓΟΜΑ", 3, 1.50);
    line(27, 20, 6, "D4", "ΓΟΜΑ", 3, 1.50); // twice alike
    line(28, 20, 3, "C3", "ΜΠΑΛΑ", 1, 10);  // a whole-number value: the same group as 10.00
    db_->execute("INSERT INTO Eidh_timologioy (AA, AA_timologioy, AA_eidoys, Posothta) VALUES (29, 20, 3, 1)");
    db_->execute("INSERT INTO Eidh_timologioy (AA, AA_timologioy, AA_eidoys, Kvdjios, Perigrafh, Posothta, ajiaSeEyro)"
                 " VALUES (30, 20, 3, 'C3', 'ΜΠΑΛΑ', NULL, NULL)");
    line(33, 20, 3, "C3", "ΜΠΑΛΑ", 1, -2.00); // a negative value still comes after NULL
    document(21, customerReturnType_, "2026-12-03", 0, "ΜΑΡΙΑ");
    line(31, 21, 6, "D4", "γομα", 1, 0.50);
    line(32, 21, 1, "A1", "ΜΟΛΥΒΙ", 1, 1.50);

    // Four selections: none, one category, two categories with three codes, and the code c3 alone,
    // in small letters where the lines hold C3.
    expectSameAsTheEngine(*db_, {QDate(2026, 12, 1), QDate(2026, 12, 3)},
                          {{}, {{"ΧΑΡΤΙΚΑ"}, {}}, {{"ΧΑΡΤΙΚΑ", "ΤΥΠΟΣ"}, {"A1", "P1", "D4"}}, {{}, {"c3"}}});
}

TEST_F(ReportDataTest, AGeneratedStoreGivesTheEnginesGroupsAndOrder)
{
    const auto file = install_->programDir() / "0002.mdb";
    WriteStoreTemplate(file);
    auto db = Database::open(file);
    StoreSizes sizes;
    sizes.items = 400;
    sizes.documents = 1500;
    sizes.lines = 6000;
    sizes.purchases = 200;
    GenerateStore(*db, sizes, 7);
    // The condition passes over NULL as well as empty categories, so the narrowed selection below
    // has a real text to match.
    const auto category = db->scalar("SELECT KATHGORIA_PROIONTOS FROM Eidos WHERE KATHGORIA_PROIONTOS <> ''");
    ASSERT_TRUE(category);
    // Covers the whole start year; linesFrom() turns the end into 1 January of the next year, not
    // included.
    expectSameAsTheEngine(*db, {QDate(sizes.startYear, 1, 1), QDate(sizes.startYear, 12, 31)},
                          {{}, {{category->toText()}, {}}});
}

} // namespace
} // namespace kiostra::test
