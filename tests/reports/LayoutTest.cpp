// The page model: column formats, cells, margins, and how tables and text fall on pages.
#include "reports/PagePreview.h"
#include "reports/PageLayout.h"
#include "reports/ReportLayout.h"
#include "tests/support/RecordingPreview.h"
#include "tests/support/CellColumns.h"

#include <gtest/gtest.h>

#include <QImage>

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

namespace kiostra {
namespace {

// Each case parses a "|"-separated format and compares the whole vector, so order, width,
// alignment and the flag set by "_" are checked together. An entry without digits still makes a
// column, of width 0, so ">|<" gives two columns, while an empty format gives none.
TEST(ColumnFormat, EntriesGiveWidthAlignmentAndMark)
{
    struct Case {
        const char* format;
        std::vector<ColumnSpec> expected;
    };
    using A = CellAlign;
    const Case cases[] = {
        {">800|5500|_>2000", {{800, A::Right, false}, {5500, A::Default, false}, {2000, A::Right, true}}},
        {">_600|_^1200|<_2500|_1800",
         {{600, A::Right, true}, {1200, A::Centre, true}, {2500, A::Left, true}, {1800, A::Default, true}}},
        {"^400", {{400, A::Centre, false}}},
        {"7500", {{7500, A::Default, false}}},
        {"", {}},
        {">|<", {{0, A::Right, false}, {0, A::Left, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseColumnFormat(c.format), c.expected) << c.format;
    // Ten entries that mix marked and unmarked, aligned and unaligned; only the count is checked
    // here, 9 separators giving 10 columns.
    EXPECT_EQ(parseColumnFormat(">_600|_^1200|<_2500|<_1800|_1800|>_1100|>_1100|>_1100|>_1200|>_1600").size(), 10u);
}

// The splitter has to return exactly as many cells as there are columns. Too few are padded with
// empty ones, a lone surplus separator at the end is dropped, and further surplus text is joined
// to the last cell with its "|" put back: "1|Α|Β|3" in 3 columns ends in "Β|3".
TEST(ColumnFormat, CellsFitTheColumnsWithoutLosingText)
{
    struct Case {
        const char* text;
        size_t columns;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"1|Εφημερίδα|2,50", 3, {"1", "Εφημερίδα", "2,50"}},
        {"1|Εφημερίδα", 3, {"1", "Εφημερίδα", ""}},
        {"|||||", 6, {"", "", "", "", "", ""}},
        {"A/A|Τίτλος|", 2, {"A/A", "Τίτλος"}},                // one trailing separator too many
        {"1|Α|Β|3", 3, {"1", "Α", "Β|3"}},                    // a "|" in a value pushes cells right
        {"Τεμ  |Χρέωση      ", 2, {"Τεμ  ", "Χρέωση      "}}, // blanks are kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitCells(c.text, c.columns), c.expected) << c.text;
}

// An inch is 1440 twips and 2.54 cm, so 1cm is 566.93 twips. A point or a comma may mark the
// decimals and blanks around number and unit are ignored. A unit without a number, or an unknown
// unit, gives no value rather than 0.
TEST(Measures, NumbersAreTwipsAndTextsCarryTheirUnit)
{
    struct Case {
        const char* text;
        std::optional<double> twips;
    };
    const Case cases[] = {
        {"350", 350},
        {"1cm", 1440 / 2.54},
        {"1.5cm", 1.5 * 1440 / 2.54},
        {"2,5cm", 2.5 * 1440 / 2.54},
        {" 2 cm ", 2 * 1440 / 2.54},
        {"10mm", 1440 / 2.54},
        {"1in", 1440},
        {"cm", std::nullopt},
        {"2km", std::nullopt},
    };
    for (const Case& c : cases) {
        auto v = parseMeasure(c.text);
        // The assertion ends the test when only one side holds a value, so the dereference of
        // c.twips below cannot meet an empty optional.
        ASSERT_EQ(v.has_value(), c.twips.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.twips, 0.01) << c.text;
        }
    }
    RecordingPreview tg;
    // The order is left, top, right, bottom: 0.5cm on the left is 283.46 twips and 1.5cm at the
    // bottom is 850.39.
    tg.PageMargins("0.5cm", "1cm", "1cm", "1.5cm");
    EXPECT_NEAR(tg.MarginLeft(), 283.46, 0.01);
    EXPECT_NEAR(tg.MarginBottom(), 850.39, 0.01);
    tg.MarginLeft("nonsense"); // an unreadable margin keeps the one in force
    EXPECT_NEAR(tg.MarginLeft(), 283.46, 0.01);
}

// Colours are numbers with red in the lowest byte, so 13822458 is 250 + 233 * 256 + 210 * 65536,
// the same as vbRGB(250, 233, 210). A Shade without a paintable colour returns an empty optional,
// which is distinct from black.
TEST(Shades, NumberOrDecimalTextZeroAndNonColoursPaintNothing)
{
    EXPECT_EQ(Shade(kShadeGrey).colour(), 14803422);
    EXPECT_EQ(Shade("13822458").colour(), vbRGB(250, 233, 210));
    EXPECT_FALSE(Shade(0).colour());
    EXPECT_FALSE(Shade().colour());
    EXPECT_FALSE(Shade(-1).colour()); // True passed where a colour is expected
    EXPECT_FALSE(Shade("peach").colour());
    // 255 fills just the lowest byte, which is red; read in the usual RGB order it would turn out
    // blue.
    EXPECT_EQ(colourFromVb(255), QColor(255, 0, 0));
    EXPECT_EQ(colourFromVb(kShadeGreen), QColor(220, 240, 190));
}

// A frame's page events: the footer "Σελίδα %d" on every page.
void withFooter(PreviewControl& tg)
{
    // Both handlers hold the control by reference, so it must outlive any event they answer. The
    // text set here ends in a blank and the one set before the footer does not; the tests compare
    // the page's footer with the form without a blank.
    tg.NewPage = [&tg] { tg.PageFooterText("Σελίδα %d "); };
    tg.BeforeFooter = [&tg] { tg.PageFooterText("Σελίδα %d"); };
}

// The page the other figures in these tests rest on: left margin 350, top 850, right 450, and an
// empty Measure that leaves the bottom at its default of 1440 twips. The literals 350, 850, 450
// and 1440 further down must change along with these. The tests call it before StartDocument.
void pageSetup(PreviewControl& tg, int orientation = 0)
{
    tg.PageOrientation(orientation);
    tg.PageMargins(350, 850, 450, Measure());
    tg.Font().Name = "Arial greek";
    tg.Font().Size = 11;
    tg.PageHeaderFont("arial greek");
    tg.PageHeaderFontSize(13.0);
    tg.PaperSize(9);
}

// The columns add up to 10300 twips, which fits between the side margins of a portrait A4 page,
// about 11906 - 350 - 450 = 11106.
const char* kFormat = ">800|5500|_>2000|_>2000";
const char* kHeader = "A/A|Περιγραφή|Χρέωση|Πίστωση";

// The first call starts a table with its titles and row 1; the later ones pass true as the last
// argument and append one row each to that table. Only appended rows with an odd number are
// shaded, since Shade(0) paints nothing. One row is written even when `rows` is below 1.
void writeTable(PreviewControl& tg, int rows)
{
    tg.AddTable(kFormat, kHeader, "1|Γραμμή 1|1,00|0,00", kShadePeach);
    for (int i = 2; i <= rows; ++i) {
        std::string row = std::to_string(i) + "|Γραμμή " + std::to_string(i) + "|" + std::to_string(i) + ",00|0,00";
        tg.AddTable(kFormat, kHeader, row, Shade(), i % 2 ? Shade(kShadeGrey) : Shade(0), true);
    }
}

// Counts exact matches, so a title that is part of a longer text is not counted. The comparison
// adds 0 or 1.
int countTexts(const LaidOutPage& page, const QString& text)
{
    int n = 0;
    for (const PlacedText& t : page.texts)
        n += t.text == text;
    return n;
}

// The pointers lead into page.texts, so the page must stay alive and unchanged while they are
// used. Callers therefore keep the page in a local variable; a temporary would leave the pointers
// dangling.
std::vector<const PlacedText*> findTexts(const LaidOutPage& page, const QString& text)
{
    std::vector<const PlacedText*> out;
    for (const PlacedText& t : page.texts)
        if (t.text == text)
            out.push_back(&t);
    return out;
}

TEST(PageModel, ThreePageTableCarriesHeaderAndFooterOnEveryPageAndNeverSplitsARow)
{
    // How many rows fill one page, then a table of two and a half pages.
    int perPage = 0;
    {
        // The probe measures the capacity with the fonts present on the machine instead of fixing
        // a number. Its 300 rows are meant to overflow the first page, on which the rows are then
        // counted.
        PagePreview probe;
        pageSetup(probe);
        probe.StartDocument();
        writeTable(probe, 300);
        probe.EndDocument();
        const LaidOutPage first = probe.layout()->page(0);
        for (const PlacedText& t : first.texts)
            perPage += t.text.startsWith(QString::fromUtf8("Γραμμή "));
        // Stops before a count of zero or nearly zero is used to size the real table, where the
        // checks on three pages would make no sense.
        ASSERT_GT(perPage, 10);
    }
    PagePreview tg;
    withFooter(tg);
    pageSetup(tg);
    tg.StartDocument();
    tg.PageHeaderText("|Υπόλοιπα αποθήκης");
    // With 40 rows to a page this writes 40 * 2 + 20 = 100 rows, that is two full pages and a
    // half. It comes to three pages only if the repeated titles take the same room on each of
    // them.
    writeTable(tg, perPage * 2 + perPage / 2);
    tg.EndDocument();

    ASSERT_EQ(tg.PageCount(), 3);
    int rows = 0;
    for (int p = 0; p < 3; ++p) {
        const LaidOutPage page = tg.layout()->page(p);
        // The header is kept as it was given, with its leading "|", while the text placed on the
        // page comes without it. The separator moves the text to the centred section, which the
        // check of the middle below relies on.
        EXPECT_EQ(page.header, "|Υπόλοιπα αποθήκης") << p;
        EXPECT_EQ(page.footer, "Σελίδα " + std::to_string(p + 1)) << p;
        EXPECT_EQ(countTexts(page, QString::fromUtf8("Σελίδα %1").arg(p + 1)), 1) << p;
        auto header = findTexts(page, QString::fromUtf8("Υπόλοιπα αποθήκης"));
        ASSERT_EQ(header.size(), 1u) << p;
        EXPECT_LT(header[0]->baseline, 850) << "the header stands in the top margin";
        // centred between the margins
        const auto& st = tg.layout()->style(header[0]->style);
        // Half the text's advance is added to its left edge, and the result must be the middle of
        // the space between the margins, not of the sheet: about (350 + 11906 - 450) / 2 = 5903
        // twips.
        const double mid = header[0]->x + st.metrics->horizontalAdvance(header[0]->text) / 2;
        EXPECT_NEAR(mid, (350 + page.width - 450) / 2, 1.0);
        // the column titles head the table on every page it continues on, above its rows
        auto titles = findTexts(page, QString::fromUtf8("Περιγραφή"));
        ASSERT_EQ(titles.size(), 1u) << p;
        for (const PlacedText& t : page.texts) {
            if (t.text.startsWith(QString::fromUtf8("Γραμμή "))) {
                EXPECT_GT(t.baseline, titles[0]->baseline) << p;
            }
        }
        // every row lies whole between the top margin and the default bottom margin
        for (const PlacedFill& f : page.fills) {
            // Row shades show the extent of a row better than baselines do: a row cut at the foot
            // would have its fill reach past the bottom margin. The 0.01 allows for rounding.
            EXPECT_GE(f.rect.top(), 850 - 0.01);
            EXPECT_LE(f.rect.bottom(), page.height - 1440 + 0.01);
        }
        for (const PlacedText& t : page.texts)
            rows += t.text.startsWith(QString::fromUtf8("Γραμμή "));
    }
    // Together with the checks for each page this shows that no row was lost or repeated where the
    // table breaks.
    EXPECT_EQ(rows, perPage * 2 + perPage / 2);
}

// How many lines of the body font fill a page.
int linesPerPage()
{
    // The 200 lines are meant to overflow one page, so the count on the first page is its
    // capacity. No footer is set here, yet the result is used for documents with one, because the
    // footer stands in the bottom margin and takes no room from the body.
    PagePreview probe;
    pageSetup(probe);
    probe.StartDocument();
    for (int i = 0; i < 200; ++i)
        probe.WriteText("Γραμμή\r");
    probe.EndDocument();
    return countTexts(probe.layout()->page(0), QString::fromUtf8("Γραμμή"));
}

// One text of a page's body with the index of its page, counted from 0. The text is a copy, so it
// stays valid after the page it came from is gone.
struct PlacedLineOf {
    int page;
    float baseline;
    QString text;
};

// The texts written into the body of the pages, in page and line order.
std::vector<PlacedLineOf> bodyLines(const PagePreview& tg)
{
    // Headers and footers are left out by height: only baselines strictly between the top margin
    // of 850 and the bottom margin of 1440 are taken, so it suits documents set up with pageSetup
    // alone.
    std::vector<PlacedLineOf> out;
    for (int p = 0; p < tg.PageCount(); ++p) {
        const LaidOutPage page = tg.layout()->page(p);
        std::vector<PlacedLineOf> lines;
        for (const PlacedText& t : page.texts)
            if (t.baseline > 850 && t.baseline < page.height - 1440)
                lines.push_back({p, t.baseline, t.text});
        // Cells of one table row share a baseline; the stable sort keeps them in the order they
        // were placed, where an ordinary sort could shuffle them.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const PlacedLineOf& a, const PlacedLineOf& b) { return a.baseline < b.baseline; });
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

// With room for 50 lines, 42 lines before a block of 8 fill the page exactly and the block stays;
// after 43 it would need 51, so the whole block moves. A block longer than a page cannot be kept
// whole and starts where it comes, with no page left half empty for it.
TEST(PageModel, AKeptBlockThatDoesNotFitInWhatIsLeftStartsOnTheNextPage)
{
    const int perPage = linesPerPage();
    ASSERT_GT(perPage, 20);
    struct Case {
        const char* what;
        int before; // lines written before the block
        int block;  // lines kept together
        int firstPage;
        bool whole; // the block on one page
        bool nested = false;
    };
    const Case cases[] = {
        {"fits exactly below what stands before it", perPage - 8, 8, 0, true},
        {"one line short", perPage - 7, 8, 1, true},
        {"one line left", perPage - 1, 8, 1, true},
        {"begins where a page begins", perPage, 8, 1, true},
        {"two kept pairs inside a third: the outer one counts", perPage - 5, 8, 1, true, true},
        {"longer than a page: where it comes, then where it must", 5, perPage + 3, 0, false},
        {"longer than a page from the top: where it must", 0, perPage + 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagePreview tg;
        withFooter(tg);
        pageSetup(tg);
        tg.StartDocument();
        tg.PageHeaderText("|Αγορές");
        std::vector<QString> written;
        // Writes a line and records it without its closing "\r", because the texts read back from
        // the page do not contain the line break.
        auto line = [&](const QString& text) {
            tg.WriteText(text.toStdString() + "\r");
            written.push_back(text);
        };
        for (int i = 0; i < c.before; ++i)
            line(QString::fromUtf8("Πριν %1").arg(i));
        tg.BeginKeepTogether();
        for (int i = 0; i < c.block; ++i) {
            if (c.nested && i % 4 == 0)
                tg.BeginKeepTogether();
            line(QString::fromUtf8("Μέσα %1").arg(i));
            if (c.nested && i % 4 == 3)
                tg.EndKeepTogether();
        }
        tg.EndKeepTogether();
        line(QString::fromUtf8("Μετά"));
        tg.EndDocument();

        const std::vector<PlacedLineOf> lines = bodyLines(tg);
        std::vector<QString> texts;
        for (const PlacedLineOf& l : lines)
            texts.push_back(l.text);
        EXPECT_EQ(texts, written) << "every line once, in order";
        // The indexes below are built from the counts written, so the test must stop here if a
        // line is missing.
        ASSERT_EQ(lines.size(), written.size());
        const PlacedLineOf& first = lines[size_t(c.before)];
        EXPECT_EQ(first.page, c.firstPage);
        // When the block moved, or nothing stands before it, its first line must have the same
        // baseline as the first line of the document. A leftover gap above a moved block would
        // show here.
        if (c.firstPage > 0 || c.before == 0) {
            EXPECT_EQ(first.baseline, lines.front().baseline) << "the block heads its page";
        }
        const PlacedLineOf& last = lines[size_t(c.before + c.block - 1)];
        EXPECT_EQ(last.page == first.page, c.whole);
        // Moving a block to a new page must not place the header or footer a second time, nor give
        // a page the number of the one before it.
        for (int p = 0; p < tg.PageCount(); ++p) {
            const LaidOutPage page = tg.layout()->page(p);
            EXPECT_EQ(page.header, "|Αγορές") << p;
            EXPECT_EQ(page.footer, "Σελίδα " + std::to_string(p + 1)) << p;
            EXPECT_EQ(countTexts(page, QString::fromUtf8("Σελίδα %1").arg(p + 1)), 1) << p;
            EXPECT_EQ(countTexts(page, QString::fromUtf8("Αγορές")), 1) << p;
        }
    }
}

// A blank line between kept blocks that falls at the foot of a page begins no page: the block
// after it, as long as a page, heads the next page, and no page holds only the blank line.
TEST(PageModel, ABlankLineAtAPageFootBeginsNoPage)
{
    const int perPage = linesPerPage();
    // With a block as long as a page, a blank line that took the top of page 2 would leave one
    // line too few, and the block would go on to page 3. The block of 3 lines would fit all the
    // same, but one line too low, which the baseline check catches.
    for (int block : {3, perPage}) {
        SCOPED_TRACE(std::to_string(block) + " kept lines");
        PagePreview tg;
        pageSetup(tg);
        tg.StartDocument();
        for (int i = 0; i < perPage; ++i)
            tg.WriteText("Πριν\r");
        tg.WriteText("\r");
        tg.BeginKeepTogether();
        for (int i = 0; i < block; ++i)
            tg.WriteText("Μέσα\r");
        tg.EndKeepTogether();
        tg.EndDocument();
        ASSERT_EQ(tg.PageCount(), 2);
        const std::vector<PlacedLineOf> lines = bodyLines(tg);
        // The blank line leaves no text on the page, so only the lines before it and those of the
        // block are counted.
        ASSERT_EQ(lines.size(), size_t(perPage + block));
        const PlacedLineOf& first = lines[size_t(perPage)];
        EXPECT_EQ(first.page, 1);
        EXPECT_EQ(first.baseline, lines.front().baseline) << "the block heads page 2";
    }
}

// A heading kept with its table: the rows, their shades and rules go along to the next page.
TEST(PageModel, AKeptHeadingGoesAlongWithItsTable)
{
    // Two lines are left at the foot, room for the heading but not for the heading, the titles and
    // the row together. Without the kept pair the heading would stay behind on page 1.
    const int perPage = linesPerPage();
    PagePreview tg;
    pageSetup(tg);
    tg.StartDocument();
    for (int i = 0; i < perPage - 2; ++i)
        tg.WriteText("Πριν\r");
    tg.BeginKeepTogether();
    tg.WriteText("ΧΑΡΤΙΚΑ");
    tg.AddTable(kFormat, kHeader, "|||", kShadeGreen);
    tg.AddTable(kFormat, kHeader, "1|Γραμμή 1|1,00|0,00", Shade(), kShadePeach, true);
    tg.EndKeepTogether();
    tg.EndDocument();

    ASSERT_EQ(tg.PageCount(), 2);
    const LaidOutPage one = tg.layout()->page(0);
    const LaidOutPage two = tg.layout()->page(1);
    EXPECT_EQ(countTexts(one, QString::fromUtf8("ΧΑΡΤΙΚΑ")), 0);
    // Shades and rules are stored apart from the texts, so each list is checked for itself: a
    // block that moved only its texts would leave coloured bands on page 1.
    EXPECT_TRUE(one.fills.empty());
    EXPECT_TRUE(one.lines.empty());
    auto title = findTexts(two, QString::fromUtf8("ΧΑΡΤΙΚΑ"));
    auto head = findTexts(two, QString::fromUtf8("Περιγραφή"));
    auto row = findTexts(two, QString::fromUtf8("Γραμμή 1"));
    ASSERT_EQ(title.size(), 1u);
    ASSERT_EQ(head.size(), 1u);
    ASSERT_EQ(row.size(), 1u);
    // The margin ends at 850, and the first baseline must come within 400 twips of it. A letter of
    // 11 points is 220 twips high, so a blank line above the heading would push it past this
    // limit.
    EXPECT_LT(title[0]->baseline, 850 + 400) << "the heading heads page 2";
    EXPECT_LT(title[0]->baseline, head[0]->baseline);
    EXPECT_LT(head[0]->baseline, row[0]->baseline);
    // The header's green and the row's peach stand under the heading, around their own texts.
    ASSERT_EQ(two.fills.size(), 2u);
    // Each fill must begin above the baseline of its own text and end below it. This fails if
    // fills and texts are moved by different distances.
    EXPECT_GT(two.fills[0].rect.top(), title[0]->baseline);
    EXPECT_LT(two.fills[0].rect.top(), head[0]->baseline);
    EXPECT_GT(two.fills[0].rect.bottom(), head[0]->baseline);
    EXPECT_LT(two.fills[1].rect.top(), row[0]->baseline);
    EXPECT_GT(two.fills[1].rect.bottom(), row[0]->baseline);
    for (const PlacedLine& l : two.lines)
        EXPECT_GT(l.line.y1(), title[0]->baseline);
}

// A report's group as the builders write it: a heading with its table's head kept with the
// first row, the rows, and the last row kept with the totals lines, the whole kept together.
// It fits on a page, or is longer than one, after a few lines or most of a page of text.
TEST(PageModel, AGroupStaysOnOnePageOrBreaksBetweenRowsUnderItsTitles)
{
    const int perPage = linesPerPage();
    const QString heading = QString::fromUtf8("ΠΑΙΧΝΙΔΙΑ");
    const QString titles = QStringLiteral("A/A"); // the first of the column titles
    auto rowText = [](int i) { return QString::fromUtf8("Είδος %1").arg(i); };
    auto totalText = [](int k) { return QString::fromUtf8("Σύνολο %1").arg(k); };
    // Returns the finished document through a pointer: the footer handlers refer to the control,
    // whose address on the heap stays the same when the pointer is handed over. `rows` must be at
    // least 2, because the first and the last row are written apart from the loop and a single row
    // would be written twice.
    auto layOut = [&](int before, int rows) {
        auto tg = std::make_unique<PagePreview>();
        withFooter(*tg);
        pageSetup(*tg);
        tg->StartDocument();
        for (int i = 0; i < before; ++i)
            tg->WriteText("Πριν\r");
        auto row = [&](int i) {
            tg->AddTable(kFormat, kHeader, std::to_string(i) + "|" + rowText(i).toStdString() + "|1,00|0,00", Shade(),
                         i % 2 ? Shade(kShadePeach) : Shade(0), true);
        };
        // The first call opens the pair around the whole group, the second the one around the
        // heading, the titles and row 1. The inner pairs matter when the group is longer than a
        // page and the outer one cannot be honoured.
        tg->BeginKeepTogether();
        tg->BeginKeepTogether();
        tg->Font().Bold = true;
        tg->WriteText(heading.toStdString());
        tg->Font().Bold = false;
        tg->AddTable(kFormat, kHeader, "|||", kShadeGreen);
        row(1);
        tg->EndKeepTogether();
        // Stops before the last row, which is written below in one kept pair with the four totals
        // lines, so the totals cannot start a page without a row above them.
        for (int i = 2; i < rows; ++i)
            row(i);
        tg->BeginKeepTogether();
        row(rows);
        for (int k = 1; k <= 4; ++k)
            tg->WriteText(totalText(k).toStdString() + "\r");
        tg->EndKeepTogether();
        tg->EndKeepTogether();
        tg->WriteText("Μετά\r");
        tg->EndDocument();
        return tg;
    };
    // The group's rows as counted on the pages of a group laid out alone.
    auto fitsOnAPage = [&](int rows) {
        // Laid out with nothing before it, the group has a whole page to itself. Only the line
        // written after the group may fall on the next page. Asking the layout avoids reckoning
        // with row heights, which differ from those of plain lines.
        const auto alone = layOut(0, rows);
        const std::vector<PlacedLineOf> lines = bodyLines(*alone);
        return std::all_of(lines.begin(), lines.end(),
                           [&](const PlacedLineOf& l) { return l.page == 0 || l.text == QString::fromUtf8("Μετά"); });
    };
    int shortGroups = 0, longGroups = 0;
    for (int rows : {2, 5, perPage / 2, perPage - 16, perPage + 3, 2 * perPage + 5}) {
        const bool fits = fitsOnAPage(rows);
        (fits ? shortGroups : longGroups) += 1;
        // Moves the group down a line at a time, from the top of the page to its foot and beyond,
        // so that the end of the page meets the heading, the titles, the rows and the totals in
        // turn.
        for (int before = 0; before <= perPage; ++before) {
            SCOPED_TRACE(std::to_string(rows) + " rows after " + std::to_string(before) + " lines");
            const auto tg = layOut(before, rows);
            // Pages count from 0, so -1 stands for not seen yet. The loop below walks the lines in
            // reading order and keeps the page where the heading, the titles and the last row were
            // found, each line being compared with what came before it.
            int headingPage = -1, titlesPage = -1, row = 0, lastRowPage = -1, totals = 0;
            const std::vector<PlacedLineOf> lines = bodyLines(*tg);
            for (size_t i = 0; i < lines.size(); ++i) {
                const PlacedLineOf& l = lines[i];
                if (l.text == heading) {
                    headingPage = l.page;
                } else if (l.text == titles) {
                    // titlesPage still holds the page of the titles before these, so equal values
                    // mean that they were drawn twice on one page.
                    EXPECT_NE(titlesPage, l.page) << "the titles once a page";
                    titlesPage = l.page;
                } else if (l.text.startsWith(QString::fromUtf8("Είδος "))) {
                    ++row;
                    EXPECT_EQ(l.text, rowText(row)) << "every row once, in order";
                    // Holds for rows that continue on a later page too: the titles must have been
                    // repeated there before the first of them.
                    EXPECT_EQ(titlesPage, l.page) << l.text.toStdString() << " stands under no titles";
                    if (row == 1) {
                        EXPECT_EQ(headingPage, l.page) << "the heading apart from the first row";
                    }
                    lastRowPage = l.page;
                } else if (l.text.startsWith(QString::fromUtf8("Σύνολο "))) {
                    ++totals;
                    EXPECT_EQ(l.text, totalText(totals));
                    EXPECT_EQ(l.page, lastRowPage) << "the totals apart from the last row";
                }
                // A page the table continues on begins with the titles.
                if (i > 0 && lines[i - 1].page != l.page && row > 0 && row < rows) {
                    // Reached at the first line of a page when some but not all rows have been
                    // read. Titles do not raise the row count, so a break between rows 7 and 8 of
                    // 20 is tested with the count at 7.
                    EXPECT_EQ(l.text.toStdString(), titles.toStdString())
                        << "page " << l.page + 1 << " begins otherwise";
                }
            }
            EXPECT_EQ(row, rows);
            EXPECT_EQ(totals, 4);
            if (fits) {
                // The rows are read in order and the totals are already tied to the last row, so
                // equal pages for heading and last row mean that the whole group stands together.
                EXPECT_EQ(headingPage, lastRowPage) << "a group that fits on a page is split";
            }
        }
    }
    // The sizes depend on the measured capacity of a page. These two checks make sure that groups
    // of both kinds were met, or half of the rules above would go untested.
    EXPECT_GT(shortGroups, 0);
    EXPECT_GT(longGroups, 0);
}

// A heading written before a table, with any blank lines between, stands with the table's
// titles and first row: a page never ends with it while the rows start the next one. It comes
// after the rows of another table and a blank line, as the reports write it, at every height
// of the page's foot; one longer than a page stays where it comes.
TEST(PageModel, AHeadingStandsOnThePageOfItsTitlesAndFirstRow)
{
    const int perPage = linesPerPage();
    const QString filler = QString::fromUtf8("Πριν ");
    const QString titles = QStringLiteral("A/A");
    struct Case {
        const char* what;
        std::vector<const char*> heading; // paragraphs; an empty one is a blank line
        int rows;
        int longHeading = 0; // lines of a heading longer than a page, instead
    };
    const Case cases[] = {
        {"one line before many rows", {"ΧΑΡΤΙΚΑ"}, 40},
        {"one line before one row", {"ΧΑΡΤΙΚΑ"}, 1},
        {"two lines with a blank between", {"ΠΩΛΗΣΕΙΣ", "", "ΧΑΡΤΙΚΑ"}, 40},
        {"two lines with a blank between, one row", {"ΠΩΛΗΣΕΙΣ", "", "ΧΑΡΤΙΚΑ"}, 1},
        {"a blank line before the titles", {"ΧΑΡΤΙΚΑ", ""}, 40},
        {"a blank line before the titles, one row", {"ΧΑΡΤΙΚΑ", ""}, 1},
        {"longer than a page", {}, 3, perPage + 4},
    };
    for (const Case& c : cases) {
        std::vector<QString> heading;
        // Blank paragraphs are written to the document but leave no text to find, so they are not
        // put in the list the result is compared with.
        for (const char* line : c.heading)
            if (*line)
                heading.push_back(QString::fromUtf8(line));
        for (int i = 0; i < c.longHeading; ++i)
            heading.push_back(QString::fromUtf8("Επικεφαλίδα %1").arg(i));
        int moved = 0;
        // Starts at 1 because the first row is written along with the titles of the table above.
        // It goes past a page's worth of lines so that the heading meets the foot of the page at
        // some count, whatever the height of a row.
        for (int before = 1; before <= perPage + 2; ++before) {
            SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(before) + " rows");
            PagePreview tg;
            withFooter(tg);
            pageSetup(tg);
            tg.StartDocument();
            tg.AddTable(kFormat, kHeader, "1|" + filler.toStdString() + "1|1,00|0,00", kShadePeach);
            for (int i = 2; i <= before; ++i)
                tg.AddTable(kFormat, kHeader,
                            std::to_string(i) + "|" + filler.toStdString() + std::to_string(i) + "|1,00|0,00", Shade(),
                            Shade(0), true);
            tg.WriteParagraph("");
            tg.Font().Bold = true;
            for (const char* line : c.heading)
                tg.WriteParagraph(line);
            for (int i = 0; i < c.longHeading; ++i)
                tg.WriteText(heading[size_t(i)].toStdString() + "\r");
            tg.Font().Bold = false;
            // Begins a new table, with titles of its own, since its first call does not append.
            // Its rows read "Γραμμή", those of the table above "Πριν", which is how the loop below
            // tells them apart.
            writeTable(tg, c.rows);
            tg.EndDocument();

            const std::vector<PlacedLineOf> lines = bodyLines(tg);
            std::vector<QString> texts, expected;
            int fillerPage = -1, headingFirst = -1, headingLast = -1, titlesPage = -1, firstRow = -1;
            float fillerBaseline = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                const PlacedLineOf& l = lines[i];
                if (l.text.startsWith(filler)) {
                    fillerPage = l.page;
                    fillerBaseline = l.baseline;
                } else if (std::find(heading.begin(), heading.end(), l.text) != heading.end()) {
                    texts.push_back(l.text);
                    if (headingFirst < 0) {
                        headingFirst = l.page;
                        // The first line of the document or the first on its page; testing i == 0
                        // first keeps the index from going below zero.
                        const bool headsPage = i == 0 || lines[i - 1].page != l.page;
                        // Counts the positions where the heading went to a later page than the
                        // last row above it. The total is used after the loop to show that the
                        // move did happen.
                        moved += headsPage && l.page > fillerPage;
                        EXPECT_TRUE(l.page == fillerPage || headsPage) << "moved further than the next page";
                    }
                    headingLast = l.page;
                } else if (l.text == titles && headingFirst >= 0 && titlesPage < 0) {
                    // The table above has the same titles, and a table of 40 rows can repeat its
                    // own. Only the first titles after the heading are taken, which are the ones
                    // that must stand with it.
                    titlesPage = l.page;
                } else if (l.text == QString::fromUtf8("Γραμμή 1")) {
                    firstRow = l.page;
                }
            }
            EXPECT_EQ(texts, heading) << "every line of the heading once, in order";
            EXPECT_EQ(titlesPage, firstRow) << "the titles apart from the first row";
            if (c.longHeading == 0) {
                EXPECT_EQ(headingFirst, headingLast) << "the heading broken over two pages";
                // With the two checks before it, this puts every line of the heading, the titles
                // and the first row on one page.
                EXPECT_EQ(headingLast, firstRow) << "the heading apart from its titles and first row";
            } else if (headingFirst != fillerPage) {
                // Only when not even the blank line and its first line fit under the rows.
                const double line = (tg.layout()->page(0).height - 1440 - 850) / perPage;
                EXPECT_GT(fillerBaseline + 3 * line, tg.layout()->page(0).height - 1440)
                    << "a heading longer than a page moved";
            }
        }
        if (c.longHeading == 0) {
            // If the heading had not moved at any height, the checks above would have passed
            // without the foot of a page being tried.
            EXPECT_GT(moved, 0) << c.what << ": never at a page's foot";
        }
    }
}

TEST(PageModel, EmptyDocumentStillHasOnePageWithItsFooter)
{
    PagePreview tg;
    withFooter(tg);
    pageSetup(tg);
    // Pages exist only once a document has been started; the count is 0 until then.
    EXPECT_EQ(tg.PageCount(), 0);
    tg.StartDocument();
    tg.WriteParagraph("Δεν βρέθηκαν εγγραφές\r");
    tg.EndDocument();
    ASSERT_EQ(tg.PageCount(), 1);
    EXPECT_EQ(tg.layout()->page(0).footer, "Σελίδα 1");
}

TEST(PageModel, LandscapeTurnsThePageAndAWideTableRunsIntoTheMargin)
{
    PagePreview tg;
    pageSetup(tg, 1);
    tg.PageMargins("0.5cm", "1cm", "1cm", "1.5cm");
    tg.StartDocument();
    // The fifteen widths add up to 15966 twips. From a left margin of 283.46 the table ends at
    // 16249.46, just short of the right margin at about 16838 - 566.93 = 16271.07.
    const char* wide = "_>626|_3130|_1860|_1000|_^1250|_>800|_>800|_^500|_>800|_>800|_>600|_>800|_>1000|_>1000|_>1000";
    tg.AddTable(
        wide,
        "A/A| Τίτλος εντύπου|Κωδικός τεύχους|Περ/φή|Ημερομηνία Διανομής|Τιμή   |Παρ/βή|ΔΦ|Υπ  αποθ|Επιστ|Φθο ρά  |Πώλη ση  |Αξία|Προμήθ|Διαφορά",
        "||||||||||||||", vbRGB(187, 250, 143));
    tg.EndDocument();
    const LaidOutPage page = tg.layout()->page(0);
    EXPECT_GT(page.width, page.height);
    // The long side of A4 is 297 mm, which is 16838 twips.
    EXPECT_NEAR(page.width, 16838, 1);
    ASSERT_FALSE(page.fills.empty());
    // 15966 twips from the left margin: within a landscape page, nothing cut
    EXPECT_NEAR(page.fills[0].rect.left(), 283.46, 0.01);
    EXPECT_NEAR(page.fills[0].rect.width(), 15966, 0.01);
    EXPECT_EQ(page.fills[0].colour, QColor(187, 250, 143).rgb());

    PagePreview narrow;
    pageSetup(narrow, 0);
    narrow.StartDocument();
    // Only two of the fifteen cells are given, and the rest stay empty. The shade 0 paints
    // nothing, so the grey of the appended row is the only fill on the page.
    narrow.AddTable(wide, "A|B", "1|2", 0);
    narrow.AddTable(wide, "", "3|4", Shade(), kShadeGrey, true);
    narrow.EndDocument();
    const LaidOutPage p = narrow.layout()->page(0);
    ASSERT_EQ(p.fills.size(), 1u);
    // In portrait the table runs from 350 to 350 + 15966 = 16316 twips, far beyond the right
    // margin at about 11456 and the edge of the sheet itself. The width is kept as the format
    // gives it.
    EXPECT_GT(p.fills[0].rect.right(), p.width - 450) << "wider than the printable width, not clipped";
}

TEST(PageModel, RowAppendedAfterTextStandsBelowThatTextInTheTableColumns)
{
    PagePreview tg;
    pageSetup(tg);
    tg.StartDocument();
    tg.AddTable("800|>2000", "Α/Α|Ποσό", "1|10,00");
    tg.WriteParagraph("Ενδιάμεσο κείμενο");
    // When a row is appended, the format and titles passed with it have no effect: the row takes
    // the columns of the table started before the paragraph, and "αγνοείται" is not drawn as a
    // heading. That is why the two amounts can be compared below.
    tg.AddTable("9999", "αγνοείται", "2|2.000,00", Shade(), kShadeGrey, true);
    tg.EndDocument();
    const LaidOutPage page = tg.layout()->page(0);
    auto first = findTexts(page, "10,00");
    auto text = findTexts(page, QString::fromUtf8("Ενδιάμεσο κείμενο"));
    auto second = findTexts(page, "2.000,00");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_LT(first[0]->baseline, text[0]->baseline);
    EXPECT_LT(text[0]->baseline, second[0]->baseline);
    // both amounts end at the right edge of the second column
    const auto& st = tg.layout()->style(first[0]->style);
    // In a right-aligned column the left edges differ with the length of the text, so the right
    // ends are compared, each being the position plus the measured advance.
    EXPECT_NEAR(first[0]->x + st.metrics->horizontalAdvance("10,00"),
                second[0]->x + st.metrics->horizontalAdvance("2.000,00"), 0.5);
    // The second column ends at 350 + 800 + 2000 = 3150 twips and its text stops 60 twips before
    // that, at 3090.
    EXPECT_NEAR(first[0]->x + st.metrics->horizontalAdvance("10,00"), 350 + 800 + 2000 - 60, 0.5);
    // the appended row is shaded, the first body row of the header call never is
    ASSERT_EQ(page.fills.size(), 1u);
    EXPECT_GT(page.fills[0].rect.top(), text[0]->baseline);
}

TEST(PageModel, WriteTextContinuesTheLineAndLineBreaksEndIt)
{
    PagePreview tg;
    pageSetup(tg);
    tg.StartDocument();
    // Three calls without a line break between them make one line, and nothing is put between
    // their texts. The "\r" closing the third ends it, so "Επόμενη" starts lower at the same left
    // edge.
    tg.WriteText("Προς: ΑΡΓΟΣ");
    tg.WriteText("Αριθμός δελτίου:12");
    tg.WriteText("Ημερομηνία: 01/02/2024\r");
    tg.WriteText("Επόμενη");
    tg.EndDocument();
    const LaidOutPage page = tg.layout()->page(0);
    auto a = findTexts(page, QString::fromUtf8("Προς: ΑΡΓΟΣΑριθμός δελτίου:12Ημερομηνία: 01/02/2024"));
    auto b = findTexts(page, QString::fromUtf8("Επόμενη"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_GT(b[0]->baseline, a[0]->baseline);
    EXPECT_NEAR(a[0]->x, b[0]->x, 0.01);
}

// Font and colour are taken when the row is written, so setting them back afterwards must leave
// the total as it was, and setting them must not reach back to the row written before.
TEST(PageModel, TotalsKeepTheBoldRedFontOfTheirCall)
{
    PagePreview tg;
    pageSetup(tg);
    tg.StartDocument();
    tg.AddTable("800|>2000", "Α/Α|Ποσό", "1|10,00");
    tg.Font().Bold = true;
    tg.TextColor(255);
    tg.AddTable("800|>2000", "", "|99,00", Shade(), Shade(), true);
    tg.TextColor(0);
    tg.Font().Bold = false;
    tg.EndDocument();
    const LaidOutPage page = tg.layout()->page(0);
    auto total = findTexts(page, "99,00");
    auto body = findTexts(page, "10,00");
    ASSERT_EQ(total.size(), 1u);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_TRUE(tg.layout()->style(total[0]->style).font.bold());
    EXPECT_EQ(tg.layout()->style(total[0]->style).colour, QColor(255, 0, 0));
    EXPECT_FALSE(tg.layout()->style(body[0]->style).font.bold());
    EXPECT_EQ(tg.layout()->style(body[0]->style).colour, QColor(0, 0, 0));
}

// A cell too long for its column, in the middle of three, written as a report writes it.
struct NarrowCell {
    // Three columns, of which only the middle one gets a text, either in the titles or in the
    // body. The outer columns stay empty, so whatever is found to the right of the first column
    // belongs to the cell under test.
    const char* format;
    double size;
    const char* header;
    const char* body;
    // What must become of the text: Fits is one line at full width, Wraps several lines, Condensed
    // one line squeezed in width, Cut one line clipped at the column and followed by a mark.
    enum Kind { Fits, Wraps, Condensed, Cut } kind;
};

const NarrowCell kNarrowCells[] = {
    // headings and texts wrap inside their column, marked "_" or not
    {"2000|>_1100|2000", 10, "|Ποσότητα στην     αποθήκη|", "||", NarrowCell::Wraps},
    {"2000|<_2500|2000", 10, "||", "|ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ ΚΥΡΙΑΚΗΣ ΑΘΗΝΩΝ|", NarrowCell::Wraps},
    {"2000|_^1200|2000", 9, "|Ημερομηνία Διανομής|", "||", NarrowCell::Wraps},
    {"2000|1000|2000", 11, "||", "|ΠΕΡΙΟΔΙΚΟΕΒΔΟΜΑΔΙΑΙΟΜΗΝΙΑΙΟ|", NarrowCell::Wraps}, // one word, broken
    // a figure never wraps: it takes nearly the whole column, then condenses, then is cut
    {"2000|>400|2000", 11, "||", "|3,33|", NarrowCell::Condensed}, // the ratio column of the movement index
    {"2000|>_1100|2000", 10, "||", "|-1.234.567,89|", NarrowCell::Condensed},
    {"2000|>400|2000", 11, "||", "|-12.345.678,90|", NarrowCell::Cut},
    {"2000|>_1200|2000", 10, "||", "|12,00|", NarrowCell::Fits},
};

// The texts drawn in the middle column, in order.
std::vector<PlacedText> middleCells(const PageLayout& layout, double left)
{
    // Takes texts that begin at or after the start of the second column, 2000 twips from the left
    // margin, with 1 twip of tolerance. The range of 3000 reaches into the third column, which
    // does no harm while that column is empty. The heights are those of a portrait A4 page.
    std::vector<PlacedText> out;
    for (const PlacedText& t : layout.page(0).texts)
        if (t.x >= left + 2000 - 1 && t.x < left + 2000 + 3000 && t.baseline > 850 && t.baseline < 16838 - 1440)
            out.push_back(t);
    return out;
}

TEST(PageModel, EveryCellIsDrawnInsideItsColumnWithoutLosingText)
{
    for (const NarrowCell& c : kNarrowCells) {
        SCOPED_TRACE(std::string(c.format) + " " + c.header + c.body);
        PagePreview tg;
        pageSetup(tg);
        tg.StartDocument();
        tg.Font().Size = c.size;
        tg.AddTable(c.format, c.header, c.body, kShadePeach);
        tg.EndDocument();
        const test::CellCheck check = test::checkCellsInColumns(*tg.layout(), c.format, 350);
        // The message is built only when the check fails, that is when the list has an entry, so
        // front() is not called on an empty list.
        EXPECT_TRUE(check.outside.empty()) << check.outside.front();
        const auto cells = middleCells(*tg.layout(), 350);
        ASSERT_FALSE(cells.empty());
        // Either the titles or the body holds the text, so joining the two and dropping the
        // separators gives exactly what the cell was meant to show.
        const QString written = QString::fromUtf8(std::string(c.header) + c.body).remove(QLatin1Char('|'));
        QString drawn;
        for (const PlacedText& t : cells)
            drawn += t.text;
        switch (c.kind) {
        case NarrowCell::Fits:
        case NarrowCell::Condensed:
            ASSERT_EQ(cells.size(), 1u);
            EXPECT_EQ(cells[0].text, written);
            EXPECT_EQ(cells[0].clip, 0);
            // Both kinds give a single unclipped text; the scale alone tells them apart, below 1
            // for a condensed figure and not below 1 for one that fits.
            EXPECT_EQ(cells[0].scale < 1, c.kind == NarrowCell::Condensed);
            break;
        case NarrowCell::Wraps:
            EXPECT_GE(cells.size(), 2u);
            // Blanks are removed on both sides because a line break may swallow those around it.
            // The letters must still come out complete and in order, even for the single long word
            // that is broken.
            EXPECT_EQ(drawn.remove(QLatin1Char(' ')), QString(written).remove(QLatin1Char(' ')));
            for (size_t i = 1; i < cells.size(); ++i)
                EXPECT_GT(cells[i].baseline, cells[i - 1].baseline);
            break;
        case NarrowCell::Cut:
            // The figure is stored whole with a clip width, so its text can still be read in full.
            // The ellipsis is a second text of its own, hence two.
            ASSERT_EQ(cells.size(), 2u);
            EXPECT_EQ(cells[0].text, written);
            EXPECT_GT(cells[0].clip, 0);
            EXPECT_EQ(cells[1].text, QString(QChar(0x2026))) << "a cut figure carries a mark";
            break;
        }
    }
}

// The placed positions are only numbers, so this paints the page and looks at the pixels, where a
// wrong scale or a missing clip would show.
TEST(PageModel, PaintedCellsLeaveNoInkOutsideTheirColumn)
{
    // Ink of the middle column only, on a page painted at 1/10 pixel a twip.
    for (const NarrowCell& c : kNarrowCells) {
        SCOPED_TRACE(std::string(c.format) + " " + c.header + c.body);
        PagePreview tg;
        pageSetup(tg);
        tg.StartDocument();
        tg.TableBorderStyle(0); // no rules: any ink is text
        tg.Font().Size = c.size;
        tg.AddTable(c.format, c.header, c.body);
        tg.EndDocument();
        const double k = 0.1;
        // 1200 by 300 pixels cover 12000 by 3000 twips, the full width of a portrait A4 page and
        // enough of its height for the wrapped lines.
        QImage image(int(12000 * k), int(3000 * k), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The block ends the painter before the image is read, as it has to be finished with
            // the image by then.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(k, k);
            tg.layout()->paintPage(painter, 0);
        }
        const int width = parseColumnFormat(c.format)[1].width;
        // The limits start crossed, so the first dark pixel sets both. inkRight stays -1 if
        // nothing was painted, which the assertion below turns into a failure instead of an empty
        // success.
        int inkLeft = image.width(), inkRight = -1;
        for (int y = int(850 * k); y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    // Pixels with a grey value of 160 or more do not count, so the pale edge left
                    // by antialiasing is not taken for ink.
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        ASSERT_GE(inkRight, 0) << "something is drawn";
        EXPECT_GE(inkLeft, int((350 + 2000) * k)) << "ink left of the column";
        // A column of 1100 twips ends at 350 + 2000 + 1100 = 3450, which is pixel 345. The right
        // limit is rounded up and the left one down, so a pixel the edge runs through is allowed.
        EXPECT_LE(inkRight, int(std::ceil((350 + 2000 + width) * k))) << "ink right of the column";
    }
}

TEST(PageStore, LongDocumentsReadBackTheSamePagesFromTheTemporaryFileOrFromMemory)
{
    // The pages of a long table, laid out with the pages spilled to a temporary file and with
    // no temporary folder to write in: the same texts on the same pages, read back in any order.
    QTemporaryDir dir;
    // The variable belongs to the whole process and is changed below, so its value is kept, along
    // with whether it was set at all: an empty value and an unset variable are not the same.
    const bool tmpSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    struct Run {
        QString folder;
        bool spilled;
        std::vector<std::vector<QString>> pages;
    };
    // The second folder is named inside the temporary one but not created, so no file can be
    // opened there and the pages have to stay in memory.
    Run runs[] = {{dir.path(), true, {}}, {dir.filePath("missing"), false, {}}};
    for (Run& run : runs) {
        // Set before the preview is built and the pages are laid out, so that the temporary folder
        // is looked up with the value of this run.
        qputenv("TMPDIR", run.folder.toUtf8());
        PagePreview tg;
        withFooter(tg);
        pageSetup(tg);
        tg.StartDocument();
        writeTable(tg, 20000);
        tg.EndDocument();
        ASSERT_GT(tg.PageCount(), 50);
        const int count = tg.PageCount();
        // Jumps between the end, the start and the middle, so pages cannot simply be read one
        // after the other. Both runs use this order, which lets their lists be compared; the first
        // entry is therefore the last page of the document.
        for (int p : {count - 1, 0, count / 2, 1, count - 2}) {
            const LaidOutPage page = tg.layout()->page(p);
            EXPECT_EQ(page.footer, "Σελίδα " + std::to_string(p + 1));
            std::vector<QString> texts;
            for (const PlacedText& t : page.texts)
                texts.push_back(t.text);
            run.pages.push_back(texts);
        }
        // At most the block being filled stays in memory while there is a file.
        EXPECT_EQ(tg.layout()->pageBytesInMemory() < 300 * 1024, run.spilled)
            << run.folder.toStdString() << ": " << tg.layout()->pageBytesInMemory();
    }
    if (tmpSet)
        qputenv("TMPDIR", tmp);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(runs[0].pages, runs[1].pages);
    ASSERT_FALSE(runs[0].pages.empty());
    // pages[0] holds the page read first, the last of the document, so row 20000 must be on it.
    EXPECT_NE(std::find(runs[0].pages[0].begin(), runs[0].pages[0].end(), QString::fromUtf8("Γραμμή 20000")),
              runs[0].pages[0].end())
        << "the last row on the last page";
}

TEST(Fonts, ReportFontNamesMapToFamiliesWithGreekGlyphs)
{
    // The report names are matched without regard to case and without the word "greek" being part
    // of a family name. The first family is the preferred one.
    EXPECT_EQ(fontFamiliesFor("Arial greek").front(), "Liberation Sans");
    EXPECT_EQ(fontFamiliesFor("arial greek").front(), "Liberation Sans");
    EXPECT_EQ(fontFamiliesFor("courier new greek").front(), "Liberation Mono");
    // Both strings have six characters. If the Greek letters came from another font than the
    // digits, the widths would differ and columns lined up with blanks would drift apart.
    QFontMetricsF mono(twipFont("courier new greek", 11, false));
    EXPECT_NEAR(mono.horizontalAdvance("ΣΥΝΟΛΟ"), mono.horizontalAdvance("123456"), 0.01) << "fixed pitch with Greek";
    QFontMetricsF sans(twipFont("Arial greek", 11, false));
    EXPECT_TRUE(sans.inFont(QChar(0x03A3)));
}

std::string pdfText(const QString& file)
{
    QProcess p;
    // The "-" sends the text to standard output, and -layout keeps it arranged as on the page. If
    // the tool cannot start or takes longer than 30 seconds the result is empty, which makes the
    // searches for expected texts fail.
    p.start("/usr/bin/pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput().toStdString();
}

TEST(Pdf, PrintedDocumentHoldsTheGreekTextsAndEveryFooter)
{
    QTemporaryDir dir;
    PagePreview tg;
    withFooter(tg);
    pageSetup(tg);
    tg.StartDocument();
    tg.PageHeaderText("|Είδη με αρνητικές ποσότητες");
    tg.Font().Bold = true;
    tg.WriteParagraph("Υπόλοιπα αποθήκης\r");
    tg.Font().Bold = false;
    writeTable(tg, 120);
    tg.Font().Name = "courier new greek";
    tg.WriteParagraph("Σύνολο αξίας:        1.234,56");
    tg.EndDocument();
    // The checks below look for the footer of page 2 and print that page alone, so a single page
    // would not do.
    ASSERT_GE(tg.PageCount(), 2);
    const QString file = dir.filePath("report.pdf");
    ASSERT_TRUE(tg.printToPdf(file.toStdString()));
    const std::string text = pdfText(file);
    for (const char* expected : {"Υπόλοιπα αποθήκης", "Περιγραφή", "Γραμμή 120", "Είδη με αρνητικές ποσότητες",
                                 "Σύνολο αξίας:", "1.234,56", "Σελίδα 1", "Σελίδα 2"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    // The page shown alone
    tg.ShownPage(2);
    const QString one = dir.filePath("one.pdf");
    // The range counts pages from 1 and includes both ends, so 2, 2 is the second page alone. It
    // keeps its own number in the footer and is not numbered anew as page 1.
    ASSERT_TRUE(tg.printToPdf(one.toStdString(), 2, 2));
    const std::string single = pdfText(one);
    EXPECT_NE(single.find("Σελίδα 2"), std::string::npos);
    EXPECT_EQ(single.find("Σελίδα 1"), std::string::npos);
}

TEST(Pdf, LandscapeDocumentPrintsOnLandscapePages)
{
    QTemporaryDir dir;
    PagePreview tg;
    pageSetup(tg, 1);
    tg.StartDocument();
    tg.WriteParagraph("Οριζόντια σελίδα");
    tg.EndDocument();
    const QString file = dir.filePath("land.pdf");
    ASSERT_TRUE(tg.printToPdf(file.toStdString()));
    QProcess p;
    p.start("/usr/bin/pdfinfo", {file});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string info = p.readAllStandardOutput().toStdString();
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const size_t at = info.find("Page size:");
    // Without this check a missing line would make the pointer for sscanf start far outside the
    // text.
    ASSERT_NE(at, std::string::npos);
    double w = 0, h = 0;
    // If the two numbers cannot be read, both stay 0 and the comparison below fails, so output in
    // another form is not taken for a landscape page.
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    EXPECT_GT(w, h);
}

} // namespace
} // namespace kiostra
