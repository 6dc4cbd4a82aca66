// Reports 5, 14 and 15 laid out as the report window shows them: where each category's name,
// column titles, rows and VAT lines fall on the pages.
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"
#include "tests/salesreports/SalesReportsFixture.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <tuple>

namespace kiostra::test {
namespace {

using Rows = std::vector<std::string>;
constexpr size_t kNone = size_t(-1);

// Right-aligned in 10 characters, as report 5 prints its VAT amounts.
std::string in10(const std::string& amount)
{
    return std::string(amount.size() < 10 ? 10 - amount.size() : 0, ' ') + amount;
}

// A category's VAT lines in report `number` when only its 18 % rows hold values.
Rows vatLines(const std::string& number, const std::string& cost, const std::string& retail)
{
    Rows out;
    if (number == "5") {
        const char* labels[8] = {
            "Αξια σε ΦΠΑ   4%= ", "Αξια σε ΦΠΑ   8%= ", "Αξια σε ΦΠΑ  18%= ", "Αξια σε ΦΠΑ  36%= ",
            "Αξια σε ΦΠΑ   0%= ", "Αξια σε ΦΠΑ 4,5%= ", "Αξια σε ΦΠΑ   9%= ", "Αξια σε ΦΠΑ  19%= "};
        for (int i = 0; i < 8; ++i)
            out.push_back(labels[i] +
                          (i == 2 ? in10(cost) + " / " + in10(retail) : in10("0,00") + " / " + in10("0,00")));
        return out;
    }
    const bool now = number == "14";
    const char* labels[8] = {now ? "Αξια σε ΦΠΑ   0%     = " : "Αξια σε ΦΠΑ   0%    = ",
                             now ? "Αξια σε ΦΠΑ   4%     = " : "Αξια σε ΦΠΑ   4%    = ",
                             now ? "Αξια σε ΦΠΑ   8%     = " : "Αξια σε ΦΠΑ   8%    = ",
                             "Αξια σε ΦΠΑ  18%    = ",
                             "Αξια σε ΦΠΑ  36%    = ",
                             "Αξια σε ΦΠΑ 4,5%    = ",
                             "Αξια σε ΦΠΑ   9%    = ",
                             "Αξια σε ΦΠΑ  19%    = "};
    for (int i = 0; i < 8; ++i) {
        const bool rated = i == 3;
        out.push_back(labels[i] +
                      (now ? (rated ? cost + " / " + retail : std::string("0,00 / 0,00"))
                           : (rated ? cost : std::string("0,00"))));
    }
    return out;
}

// A category as its pages must show it: its name, its items' descriptions in order, its VAT
// lines, and whether it fits on a page.
struct Category {
    std::string name;
    Rows items;
    Rows vat;
    bool fits = true;
};

// Where a category stands: the page (from 0) of its name, of its first column titles, of each
// row and of each VAT line.
struct Places {
    size_t name = kNone, titles = kNone;
    std::vector<size_t> rows, vat;
};

// Reads the categories off the pages and checks them: the name with the column titles on the
// page of the first row; every page a category's rows stand on begins with the titles or holds
// them above the rows; the VAT lines, as given, on the page of the last row; every item once,
// in order; a category that fits on a page on one page.
std::vector<Places> readCategories(const std::vector<LaidOutPage>& pages, const std::vector<Category>& categories)
{
    std::vector<Places> places(categories.size());
    std::vector<Rows> vat(categories.size());
    int current = -1;
    size_t titlesPage = kNone;
    for (size_t p = 0; p < pages.size(); ++p) {
        bool first = true;
        for (const PageLine& line : pageLines(pages[p])) {
            if (line.baseline <= 850 || line.baseline >= pages[p].height - 1440)
                continue; // the page's header and footer
            const std::string& text = line.text;
            const bool atTop = first;
            first = false;
            if (size_t(current + 1) < categories.size() && text == categories[size_t(current + 1)].name) {
                ++current;
                places[size_t(current)].name = p;
                titlesPage = kNone;
                continue;
            }
            if (current < 0)
                continue;
            Places& at = places[size_t(current)];
            const Category& category = categories[size_t(current)];
            if (text.rfind("AA", 0) == 0) {
                EXPECT_NE(titlesPage, p) << category.name << ": the titles twice on page " << p + 1;
                titlesPage = p;
                if (at.titles == kNone)
                    at.titles = p;
            } else if (text.find("Αξια σε ΦΠΑ") != std::string::npos) {
                vat[size_t(current)].push_back(text);
                at.vat.push_back(p);
            } else if (at.rows.size() < category.items.size() &&
                       text.find(category.items[at.rows.size()]) != std::string::npos) {
                EXPECT_EQ(titlesPage, p) << category.name << ": " << text << " stands under no titles";
                if (!at.rows.empty() && at.rows.back() != p) {
                    EXPECT_FALSE(atTop) << category.name << ": page " << p + 1 << " begins with " << text;
                }
                at.rows.push_back(p);
            } else {
                for (const std::string& item : category.items) {
                    EXPECT_EQ(text.find(item), std::string::npos) << category.name << ": " << text << " out of order";
                }
            }
        }
    }
    for (size_t c = 0; c < categories.size(); ++c) {
        const Category& category = categories[c];
        const Places& at = places[c];
        SCOPED_TRACE(category.name);
        EXPECT_NE(at.name, kNone) << "not listed";
        EXPECT_EQ(at.rows.size(), category.items.size()) << "an item lost";
        EXPECT_EQ(vat[c], category.vat);
        if (at.name == kNone || at.rows.empty() || vat[c].empty())
            continue;
        EXPECT_EQ(at.titles, at.name) << "the name apart from its column titles";
        EXPECT_EQ(at.rows.front(), at.name) << "the name apart from its first row";
        for (size_t page : at.vat)
            EXPECT_EQ(page, at.rows.back()) << "a VAT line apart from the last row";
        if (category.fits) {
            EXPECT_EQ(at.rows.back(), at.name) << "a category that fits on a page is split";
        }
    }
    return places;
}

// The lines of a page between its header and its footer that show something.
std::vector<PageLine> bodyLines(const LaidOutPage& page)
{
    std::vector<PageLine> out;
    for (const PageLine& line : pageLines(page))
        if (line.baseline > 850 && line.baseline < page.height - 1440 &&
            line.text.find_first_not_of(' ') != std::string::npos)
            out.push_back(line);
    return out;
}

// How each page begins, for a failure's message.
std::string pageStarts(const std::vector<LaidOutPage>& pages)
{
    std::string out;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<PageLine> lines = bodyLines(pages[p]);
        out += "\n  page " + std::to_string(p + 1) + " (" + std::to_string(lines.size()) + " lines):";
        for (size_t i = 0; i < lines.size() && i < 3; ++i)
            out += " [" + lines[i].text + "]";
    }
    return out;
}

// Every page carries the report: an item's row or a VAT line, not only the title, a category's
// name, column titles or the page's number.
void expectEveryPageCarriesTheReport(const std::vector<LaidOutPage>& pages, const std::vector<Category>& categories)
{
    for (size_t p = 0; p < pages.size(); ++p) {
        bool carries = false;
        for (const PageLine& line : bodyLines(pages[p])) {
            carries = carries || line.text.find("Αξια σε ΦΠΑ") != std::string::npos;
            for (const Category& category : categories)
                for (const std::string& item : category.items)
                    carries = carries || line.text.find(item) != std::string::npos;
        }
        EXPECT_TRUE(carries) << "page " << p + 1 << " holds no row and no VAT line" << pageStarts(pages);
    }
}

// A category that starts on a later page than the one before it ends would not have had room
// there for an empty line, its name, column titles and first row: it was not moved for being
// long.
void expectStartedWhereItCame(const std::vector<LaidOutPage>& pages, const Category& before, const Places& ended,
                              const Category& category, const Places& at)
{
    if (ended.vat.empty() || at.name == kNone || at.rows.empty() || at.name <= ended.vat.back())
        return;
    const std::vector<PageLine> endPage = bodyLines(pages[ended.vat.back()]);
    const std::vector<PageLine> startPage = bodyLines(pages[at.name]);
    auto baseline = [](const std::vector<PageLine>& lines, const std::string& text, bool whole) {
        for (const PageLine& line : lines)
            if (whole ? line.text == text : line.text.find(text) != std::string::npos)
                return double(line.baseline);
        return -1.0;
    };
    const double lastVat = baseline(endPage, before.vat.back(), true);
    const double secondLastVat = baseline(endPage, before.vat[before.vat.size() - 2], true);
    const double name = baseline(startPage, category.name, true);
    const double firstRow = baseline(startPage, category.items.front(), false);
    ASSERT_GT(lastVat, 0);
    ASSERT_GT(secondLastVat, 0);
    ASSERT_GT(name, 0);
    ASSERT_GT(firstRow, name);
    const double line = lastVat - secondLastVat;
    const double room = pages[ended.vat.back()].height - 1440 - lastVat;
    EXPECT_LT(room, firstRow - name + 3 * line)
        << category.name << " moved to page " << at.name + 1 << " with room for its head" << pageStarts(pages);
}

class CategoryPagesTest : public SalesReportsTest {
protected:
    void SetUp() override
    {
        SalesReportsTest::SetUp();
        // Only the categories a test lists.
        db_->execute("DELETE FROM Eidos");
        db_->execute("DELETE FROM Posothta_eidvn");
        criteria_.fromBox = "03/12/2026";
    }

    // An item of `category` at 18 %: 5 pieces bought in the period, 5 in stock, none sold.
    void item(int aa, const std::string& code, const std::string& description, const std::string& category, double cost,
              double price)
    {
        catalogueItem(aa, code.c_str(), description.c_str(), category.c_str(), 3, price, cost, 5);
        purchase(100000 + aa, code.c_str(), description.c_str(), category.c_str(), "2026-12-02", 5, cost, price, 3);
    }

    // Items `from` to `count` of `category` at 1,00 each (2,00 retail), described
    // "<prefix> NNN"; the descriptions of items 1 to `count`.
    Rows items(int firstAa, int count, const std::string& category, const std::string& prefix, int from = 1)
    {
        Rows descriptions;
        for (int i = 1; i <= count; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", i);
            const std::string description = prefix + " " + number;
            if (i >= from)
                item(firstAa + i, "I" + std::to_string(firstAa + i), description, category, 1.00, 2.00);
            descriptions.push_back(description);
        }
        return descriptions;
    }

    // The VAT lines of `count` such items.
    static Rows vatOf(const std::string& number, int count)
    {
        return vatLines(number, std::to_string(5 * count) + ",00", std::to_string(10 * count) + ",00");
    }

    static constexpr const char* kReports[] = {"5", "14", "15"};
};

// Fourteen categories of one to four items: each stands whole on one page, its VAT lines with
// its rows.
TEST_F(CategoryPagesTest, ShortCategoriesEachStandOnOnePage)
{
    std::vector<std::tuple<std::string, Rows, int>> made;
    for (int c = 1; c <= 14; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "ΚΑΤΗΓΟΡΙΑ %02d", c);
        const int count = 1 + (c * 3) % 4;
        made.emplace_back(name, items(100 * c, count, name, "ΕΙΔΟΣ " + std::to_string(c)), count);
    }
    for (const char* number : kReports) {
        SCOPED_TRACE(std::string("report ") + number);
        std::vector<Category> categories;
        for (const auto& [name, descriptions, count] : made)
            categories.push_back({name, descriptions, vatOf(number, count)});
        const std::vector<LaidOutPage> pages = laidOutPages(number);
        readCategories(pages, categories);
        EXPECT_LE(pages.size(), 7u);
    }
}

// The toys fill most of page 1; the stationery's one notebook and its VAT lines would not fit
// under them: the stationery stands whole on page 2, name and column titles with its row.
TEST_F(CategoryPagesTest, ACategoryThatDoesNotFitInWhatIsLeftStartsOnTheNextPageWhole)
{
    const Rows toys = items(100, 29, "ΠΑΙΧΝΙΔΙΑ", "ΠΑΙΧΝΙΔΙ");
    item(900, "TETR1", "ΤΕΤΡΑΔΙΟ Α4", "ΧΑΡΤΙΚΑ", 1.50, 3.00);
    for (const char* number : kReports) {
        SCOPED_TRACE(std::string("report ") + number);
        const std::vector<Category> categories = {
            {"ΠΑΙΧΝΙΔΙΑ", toys, vatOf(number, 29)},
            {"ΧΑΡΤΙΚΑ", {"ΤΕΤΡΑΔΙΟ Α4"}, vatLines(number, "7,50", "15,00")},
        };
        const std::vector<LaidOutPage> pages = laidOutPages(number);
        ASSERT_EQ(pages.size(), 2u);
        const std::vector<Places> places = readCategories(pages, categories);
        ASSERT_EQ(places.size(), 2u);
        EXPECT_EQ(places[0].name, 0u);
        EXPECT_EQ(places[0].vat, std::vector<size_t>(8, 0));
        EXPECT_EQ(places[1].name, 1u);
        EXPECT_EQ(places[1].titles, 1u);
        EXPECT_EQ(places[1].rows, std::vector<size_t>{1});
        EXPECT_EQ(places[1].vat, std::vector<size_t>(8, 1));
    }

    // Printed, page 2 holds the whole stationery and page 1 none of it.
    ReportPreviewWindow w(windowFor("14", QDate(2026, 12, 1), QDate(2026, 12, 3)), nullptr, context_, messages_);
    auto* preview = dynamic_cast<PagePreview*>(&w.Tg());
    ASSERT_NE(preview, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report14.pdf"));
    ASSERT_TRUE(preview->printToPdf(file.toStdString()));
    auto page = [&](int n) {
        QProcess p;
        p.start("/usr/bin/pdftotext", {"-f", QString::number(n), "-l", QString::number(n), file, "-"});
        return p.waitForFinished(30000) ? p.readAllStandardOutput().toStdString() : std::string();
    };
    const std::string one = page(1), two = page(2);
    EXPECT_EQ(one.find("ΧΑΡΤΙΚΑ"), std::string::npos) << one;
    EXPECT_NE(one.find("ΠΑΙΧΝΙΔΙ 029"), std::string::npos) << one;
    EXPECT_NE(one.find("145,00 / 290,00"), std::string::npos) << one;
    for (const char* text : {"ΧΑΡΤΙΚΑ", "Κωδικός", "TETR1", "ΤΕΤΡΑΔΙΟ Α4", "7,50 / 15,00", "Σελίδα 2"})
        EXPECT_NE(two.find(text), std::string::npos) << text << "\n" << two;
}

// A category longer than a page between two short ones: it breaks between its rows, its name
// and column titles with its first row, the titles again at the head of every page it goes on
// to, and its VAT lines with its last row, wherever its end falls on a page.
TEST_F(CategoryPagesTest, ACategoryLongerThanAPageBreaksBetweenRowsUnderItsTitles)
{
    const Rows books = items(100, 2, "ΒΙΒΛΙΑ", "ΒΙΒΛΙΟ");
    item(900, "TETR1", "ΤΕΤΡΑΔΙΟ Α4", "ΧΑΡΤΙΚΑ", 1.50, 3.00);
    std::map<std::string, int> lastRowsMoved;
    for (int count = 70; count < 84; ++count) {
        // One toy more each time, so that the toys' end falls everywhere on a page.
        const Rows listed = items(200, count, "ΠΑΙΧΝΙΔΙΑ", "ΠΑΙΧΝΙΔΙ", count == 70 ? 1 : count);
        for (const char* number : kReports) {
            SCOPED_TRACE(std::string("report ") + number + " with " + std::to_string(count) + " toys");
            const std::vector<Category> categories = {
                {"ΒΙΒΛΙΑ", books, vatOf(number, 2)},
                {"ΠΑΙΧΝΙΔΙΑ", listed, vatOf(number, count), false},
                {"ΧΑΡΤΙΚΑ", {"ΤΕΤΡΑΔΙΟ Α4"}, vatLines(number, "7,50", "15,00")},
            };
            const std::vector<LaidOutPage> pages = laidOutPages(number);
            const std::vector<Places> places = readCategories(pages, categories);
            ASSERT_EQ(places.size(), 3u);
            const std::vector<size_t>& rows = places[1].rows;
            ASSERT_EQ(rows.size(), size_t(count));
            EXPECT_GE(rows.back(), rows.front() + 1) << "the toys fit on one page";
            if (rows[rows.size() - 2] != rows.back())
                ++lastRowsMoved[number];
        }
    }
    // Somewhere the toys' VAT lines did not fit under their last row on its page.
    for (const char* number : kReports)
        EXPECT_GT(lastRowsMoved[number], 0) << "report " << number;
}

// A first category of any length, whose end falls anywhere near the foot of page 1 or 2, before
// one longer than a page: the first starts under the report's title, the long one where the first
// one ends, and every page holds rows or VAT lines.
TEST_F(CategoryPagesTest, AFirstCategoryEndingAnywhereBeforeALongOneLeavesNoPageWithoutTheReport)
{
    const Rows toys = items(1000, 60, "ΠΑΙΧΝΙΔΙΑ", "ΠΑΙΧΝΙΔΙ");
    for (int count = 1; count <= 90; ++count) {
        // One book more each time, so that the books' end falls everywhere on pages 1 and 2.
        const Rows books = items(100, count, "ΒΙΒΛΙΑ", "ΒΙΒΛΙΟ", count);
        if (count < 25)
            continue;
        for (const char* number : kReports) {
            SCOPED_TRACE(std::string("report ") + number + " with " + std::to_string(count) + " books");
            const std::vector<Category> categories = {
                {"ΒΙΒΛΙΑ", books, vatOf(number, count), false},
                {"ΠΑΙΧΝΙΔΙΑ", toys, vatOf(number, 60), false},
            };
            const std::vector<LaidOutPage> pages = laidOutPages(number);
            const std::vector<Places> places = readCategories(pages, categories);
            ASSERT_EQ(places.size(), 2u);
            ASSERT_FALSE(places[1].rows.empty());
            EXPECT_EQ(places[0].name, 0u) << "the title alone on page 1" << pageStarts(pages);
            EXPECT_GE(places[1].rows.back(), places[1].rows.front() + 1) << "the toys fit on one page";
            expectEveryPageCarriesTheReport(pages, categories);
            expectStartedWhereItCame(pages, categories[0], places[0], categories[1], places[1]);
        }
    }
}

// One category longer than a page starts under the report's title and breaks between its rows.
TEST_F(CategoryPagesTest, ASingleCategoryLongerThanAPageStartsUnderTheTitle)
{
    const Rows toys = items(100, 60, "ΠΑΙΧΝΙΔΙΑ", "ΠΑΙΧΝΙΔΙ");
    for (const char* number : kReports) {
        SCOPED_TRACE(std::string("report ") + number);
        const std::vector<Category> categories = {{"ΠΑΙΧΝΙΔΙΑ", toys, vatOf(number, 60), false}};
        const std::vector<LaidOutPage> pages = laidOutPages(number);
        const std::vector<Places> places = readCategories(pages, categories);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0].name, 0u) << pageStarts(pages);
        ASSERT_FALSE(places[0].rows.empty());
        EXPECT_EQ(places[0].rows.back(), 1u) << pageStarts(pages);
        EXPECT_EQ(pages.size(), 2u) << pageStarts(pages);
        expectEveryPageCarriesTheReport(pages, categories);
    }
}

} // namespace
} // namespace kiostra::test
