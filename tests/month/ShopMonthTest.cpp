// A shop's month: four weeks of trading generated from a fixed seed and stored through the
// product's own writers (purchases through the items window's insert, documents through two
// tills' sales sessions, with discounts, totals typed over, card and cash, customer and
// supplier returns and a changed document). The test keeps its own ledger of what it asked
// and holds the reports, the drawer, the stock and the next period's store to it, to the cent.
#include "common/SharedState.h"
#include "newcompany/NewCompany.h"
#include "platform/Regional.h"
#include "reports/RecordingPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "sales/SalesSession.h"
#include "sales/SalesStore.h"
#include "salesreports/SalesReports.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/StoreFixture.h"

#include <QDate>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kiostra::test {
namespace {

// Amounts in cents: the ledger never rounds.
using Cents = int64_t;

Cents cents(double euro)
{
    return std::llround(euro * 100);
}

std::string money(Cents c)
{
    return regional::format(double(c) / 100.0, "###,###,###,##0.00");
}

struct Item {
    const char* code;
    const char* description;
    const char* category;
    Cents cost;   // one piece on the supplier's document, with VAT (18 %)
    Cents retail; // with VAT
};

// Prices that are whole cents at 18 % VAT and at half price.
const Item kItems[] = {
    {"A1", "ΜΟΛΥΒΙ", "ΧΑΡΤΙΚΑ", 59, 118},      {"A2", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 118, 236},
    {"A3", "ΦΑΚΕΛΟΣ", "ΧΑΡΤΙΚΑ", 236, 354},    {"B1", "ΜΠΑΛΑ", "ΠΑΙΧΝΙΔΙΑ", 590, 1180},
    {"B2", "ΚΟΥΚΛΑ", "ΠΑΙΧΝΙΔΙΑ", 1180, 2360}, {"B3", "ΠΑΖΛ", "ΠΑΙΧΝΙΔΙΑ", 354, 590},
};

enum Kind { SaleKind = 0, CustomerReturnKind = 1, SupplierReturnKind = 2 };

struct LedgerLine {
    std::string code;
    int64_t quantity;
    Cents total;
};

struct LedgerDocument {
    int64_t aa = 0;
    Kind kind = SaleKind;
    QDate date;
    std::string user;
    int payment = 0;
    std::vector<LedgerLine> lines;
    Cents total() const
    {
        Cents t = 0;
        for (const auto& l : lines)
            t += l.total;
        return t;
    }
};

struct Period {
    QDate from, to;
    bool holds(const QDate& d) const { return d >= from && d <= to; }
};

class ShopMonth : public StoreTest {
protected:
    void SetUp() override
    {
        openStore(13654321, false);
        build_ = std::make_unique<StoreBuilder>(db());
        types_[SaleKind] = build_->documentType("ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "Α", DocumentKind::Sale);
        types_[CustomerReturnKind] = build_->documentType("ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", "Β", DocumentKind::CustomerReturn);
        types_[SupplierReturnKind] = build_->documentType("ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ", "Γ", DocumentKind::SupplierReturn);
        const int64_t retail = build_->customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000");
        supplier_ = build_->supplier("ΧΟΝΔΡΙΚΗ ΑΕ", "099999999");
        build_->category("ΧΑΡΤΙΚΑ");
        build_->category("ΠΑΙΧΝΙΔΙΑ");
        build_->department(1, "ΓΕΝΙΚΟ", 3);
        build_->tillSettings(types_[SaleKind], retail);
        for (const Item& i : kItems) {
            price_[i.code] = i.retail;
            item_[i.code] = &i;
        }
    }
    void TearDown() override
    {
        tills_.clear();
        tillDbs_.clear();
        build_.reset();
        closeStore();
    }

    void buy(const QDate& day, const std::string& code, int64_t pieces, const std::string& number)
    {
        const Item& i = *item_.at(code);
        PurchaseLine p;
        p.code = i.code;
        p.description = i.description;
        p.category = i.category;
        p.vatCode = 3;
        p.department = 1;
        p.retailPrice = double(price_.at(code)) / 100;
        p.unitValue = double(i.cost) / 100;
        p.pieces = pieces;
        p.supplier = supplier_;
        p.documentNumber = number;
        p.date = day;
        p.barcode = "52" + code;
        build_->purchase(p);
        stock_[code] += pieces;
    }

    // Issues a document on till `till` and books it in the ledger.
    int64_t issue(int till, Kind kind, const QDate& day, const std::string& user, int payment,
                  const std::vector<SaleLine>& lines, int64_t replaces = 0)
    {
        Sale s;
        s.type = types_[kind];
        s.date = day;
        s.lines = lines;
        s.payment = payment;
        s.user = user;
        s.replaces = replaces;
        if (replaces != 0) {
            for (const LedgerLine& l : documents_.at(replaces).lines)
                stock_[l.code] += documents_.at(replaces).kind == CustomerReturnKind ? -l.quantity : l.quantity;
            documents_.erase(replaces);
        }
        LedgerDocument d;
        d.kind = kind;
        d.date = day;
        d.user = user;
        d.payment = payment;
        for (const SaleLine& l : lines) {
            Cents total = price_.at(l.code) * l.quantity;
            total -= std::llround(double(total) * l.discountPercent / 100.0);
            if (l.editedTotal) {
                total = cents(*l.editedTotal);
                price_[l.code] = total / l.quantity; // the catalogue takes the price of one piece
            }
            d.lines.push_back({l.code, l.quantity, total});
            stock_[l.code] += kind == CustomerReturnKind ? l.quantity : -l.quantity;
        }
        d.aa = build_->sell(*tills_.at(size_t(till)), s);
        documents_[d.aa] = d;
        return d.aa;
    }

    // A month of trading from `seed`.
    void trade(uint32_t seed)
    {
        for (int t = 0; t < 2; ++t) {
            tillDbs_.push_back(Database::open(install_->programDir() / "0001.mdb"));
            tills_.push_back(std::make_unique<sales::SalesSession>(*tillDbs_.back(), build_->messages()));
            tills_.back()->loadLists();
        }
        const char* users[2] = {"ΜΑΡΙΑ", "ΓΙΑΝΝΗΣ"};
        std::mt19937 rng(seed);
        auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };

        for (const Item& i : kItems)
            buy(kMonth.from, i.code, 40, "100");
        for (int day = 1; day <= 28; ++day) {
            const QDate d(2026, 2, day);
            if (day == 15)
                for (const char* code : {"A1", "A2", "B1", "B3"})
                    buy(d, code, 25, "200");
            const int sales = 3 + int(pick(4));
            for (int n = 0; n < sales; ++n) {
                const int till = int(pick(2));
                std::vector<SaleLine> lines;
                std::set<std::string> used;
                const int count = 1 + int(pick(3));
                for (int k = 0; k < count; ++k) {
                    const Item& i = kItems[pick(std::size(kItems))];
                    const int64_t qty = 1 + pick(3);
                    if (used.count(i.code) || stock_[i.code] < qty)
                        continue;
                    used.insert(i.code);
                    SaleLine l{i.code, qty, pick(5) == 0 ? 50.0 : 0.0, std::nullopt};
                    lines.push_back(l);
                }
                if (lines.empty())
                    continue;
                // Twice in the month the cashier types a line's total over: a new price.
                if ((day == 10 || day == 20) && n == 0) {
                    lines.front().quantity = 1;
                    lines.front().discountPercent = 0;
                    lines.front().editedTotal = double(price_.at(lines.front().code) + 12) / 100;
                }
                const int payment = pick(10) < 3 ? 2 : 0;
                const int64_t aa = issue(till, SaleKind, d, users[till], payment, lines);
                if (day == 12 && n == 1)
                    changed_ = aa;
            }
            if (day % 5 == 0) {
                const Item& i = kItems[pick(std::size(kItems))];
                issue(int(pick(2)), CustomerReturnKind, d, users[pick(2)], 0, {{i.code, 1, 0, std::nullopt}});
            }
            if (day == 7 || day == 21) {
                const Item& i = kItems[pick(std::size(kItems))];
                if (stock_[i.code] >= 2)
                    issue(0, SupplierReturnKind, d, users[0], 0, {{i.code, 2, 0, std::nullopt}});
            }
            if (day == 12 && changed_ != 0) {
                // The document is changed the same day into other lines, on the other till.
                issue(1, SaleKind, d, users[1], 2, {{"A3", 2, 0, std::nullopt}, {"B3", 1, 50, std::nullopt}}, changed_);
            }
        }
    }

    // Builds sales report `number` over `p` through its report window on a recording preview.
    std::vector<RecordedCall> salesReport(const std::string& number, const Period& p,
                                          const salesreports::SalesCriteria& criteria = {})
    {
        ReportNumber = number;
        DateFrom = p.from;
        DateTo = p.to;
        salesreports::SalesReportInput input;
        input.criteria = [criteria] { return criteria; };
        auto spec = std::stoi(number) > 9 ? salesreports::stockBalanceReportWindowSpec(input)
                                          : salesreports::salesReportWindowSpec(input);
        auto control = std::make_unique<RecordingPreview>();
        RecordingPreview* tg = control.get();
        ScriptedMessages m;
        ReportPreviewWindow window(std::move(spec), std::move(control), m);
        EXPECT_TRUE(m.shown.empty()) << m.last().text;
        return tg->calls;
    }

    // The appended table rows of a report, each under the last text written before it.
    static std::map<std::string, std::vector<std::string>> sections(const std::vector<RecordedCall>& calls,
                                                                    const std::vector<std::string>& titles)
    {
        std::map<std::string, std::vector<std::string>> out;
        std::string current;
        for (const RecordedCall& c : calls) {
            if (c.member == "WriteText" || c.member == "WriteParagraph")
                for (const std::string& t : titles)
                    if (c.args[0].find(t) != std::string::npos)
                        current = t;
            if (c.member == "AddTable" && c.args[5] == "true")
                out[current].push_back(c.args[2]);
        }
        return out;
    }

    static std::vector<std::string> cells(const std::string& row)
    {
        std::vector<std::string> out;
        size_t start = 0;
        for (;;) {
            const size_t bar = row.find('|', start);
            out.push_back(row.substr(start, bar - start));
            if (bar == std::string::npos)
                return out;
            start = bar + 1;
        }
    }

    const Period kMonth{QDate(2026, 2, 1), QDate(2026, 2, 28)};
    std::unique_ptr<StoreBuilder> build_;
    int64_t types_[3] = {};
    int64_t supplier_ = 0;
    std::map<std::string, Cents> price_;
    std::map<std::string, const Item*> item_;
    std::map<std::string, int64_t> stock_;
    std::map<int64_t, LedgerDocument> documents_;
    int64_t changed_ = 0;
    std::vector<std::unique_ptr<Database>> tillDbs_;
    std::vector<std::unique_ptr<sales::SalesSession>> tills_;
};

const char* const kTakingsTitles[4] = {"Προβολή ταμείου από ", "Επιστροφές ταμείου (πελάτες) από ",
                                       "Επιστροφές ταμείου (προμηθευτές) από ", "Προβολή πωλήσεων με κάρτες από "};

TEST_F(ShopMonth, ReportsDrawerStockAndNextPeriodReconcileWithTheLedger)
{
    const auto started = std::chrono::steady_clock::now();
    trade(20260201);
    ASSERT_GT(documents_.size(), 80u);
    ASSERT_NE(changed_, 0);

    const std::vector<Period> periods = {
        kMonth, {QDate(2026, 2, 9), QDate(2026, 2, 15)}, {QDate(2026, 2, 12), QDate(2026, 2, 12)}};
    for (const Period& p : periods) {
        SCOPED_TRACE(p.from.toString("dd/MM").toStdString() + "-" + p.to.toString("dd/MM").toStdString());

        // Takings (report 1): each day's and operator's documents per kind, day subtotals, the
        // kind's total; card sales once more in their own section. The report's rule sums in
        // single precision; the decided mend sums in double, so the figures agree to the cent.
        auto takings = sections(salesReport("1", p),
                                std::vector<std::string>(std::begin(kTakingsTitles), std::end(kTakingsTitles)));
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(kTakingsTitles[s]);
            const Kind kind = s == 3 ? SaleKind : Kind(s);
            std::map<std::pair<QDate, std::string>, Cents> byDayUser;
            std::map<QDate, Cents> byDay;
            Cents total = 0;
            for (const auto& [aa, d] : documents_)
                if (d.kind == kind && p.holds(d.date) && (s != 3 || d.payment == 2)) {
                    byDayUser[{d.date, d.user}] += d.total();
                    byDay[d.date] += d.total();
                    total += d.total();
                }
            std::map<std::pair<QDate, std::string>, std::string> shownRows;
            std::vector<std::string> shownDays, shownTotal;
            for (const std::string& row : takings[kTakingsTitles[s]]) {
                const auto c = cells(row);
                ASSERT_EQ(c.size(), 5u) << row;
                if (!c[0].empty())
                    shownRows[{QDate::fromString(QString::fromStdString(c[1]), "dd/MM/yyyy"), c[3]}] = c[2];
                else if (c[1] == "Σύνολο")
                    shownTotal.push_back(c[4]);
                else
                    shownDays.push_back(c[4]);
            }
            std::map<std::pair<QDate, std::string>, std::string> expectedRows;
            for (const auto& [key, amount] : byDayUser)
                expectedRows[key] = money(amount);
            EXPECT_EQ(shownRows, expectedRows);
            std::vector<std::string> expectedDays;
            for (const auto& [day, amount] : byDay)
                expectedDays.push_back(money(amount));
            EXPECT_EQ(shownDays, expectedDays);
            if (total != 0)
                EXPECT_EQ(shownTotal, std::vector<std::string>{money(total)});
            else
                EXPECT_TRUE(shownTotal.empty());
        }

        // Pieces per category and kind (report 2).
        const char* const categoryTitles[3] = {"Πωλήσεις ανά κατηγορία", "Επιστροφές ανά κατηγορία",
                                               "Επιστροφές σε προμηθευτές"};
        const auto byCategory =
            sections(salesReport("2", p), {categoryTitles[0], categoryTitles[1], categoryTitles[2]});
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(categoryTitles[s]);
            std::map<std::string, int64_t> pieces;
            int64_t all = 0;
            for (const auto& [aa, d] : documents_)
                if (d.kind == Kind(s) && p.holds(d.date))
                    for (const LedgerLine& l : d.lines) {
                        pieces[item_.at(l.code)->category] += l.quantity;
                        all += l.quantity;
                    }
            std::map<std::string, std::string> shown, expected;
            std::string shownAll;
            for (const std::string& row :
                 byCategory.count(categoryTitles[s]) ? byCategory.at(categoryTitles[s]) : std::vector<std::string>{}) {
                const auto c = cells(row);
                ASSERT_EQ(c.size(), 3u) << row;
                (c[1] == "Σύνολο" ? shownAll : shown[c[1]]) = c[2];
            }
            for (const auto& [category, n] : pieces)
                expected[category] = regional::format(double(n), "###,###,##0");
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(shownAll, all ? regional::format(double(all), "###,###,##0") : "");
        }
    }

    // The drawer of every day, by the drawer's own rule rather than a cash count: the day's sale
    // documents whatever their payment (card ones included) less its customer returns; returns
    // to suppliers are outside the till.
    for (QDate d = kMonth.from; d <= kMonth.to; d = d.addDays(1)) {
        Cents sold = 0, returned = 0;
        for (const auto& [aa, doc] : documents_) {
            if (doc.date == d && doc.kind == SaleKind)
                sold += doc.total();
            if (doc.date == d && doc.kind == CustomerReturnKind)
                returned += doc.total();
        }
        const sales::DrawerTill till = sales::ComputeDrawerTill(db(), d);
        EXPECT_EQ(cents(till.sales), sold) << d.toString("dd/MM").toStdString();
        EXPECT_EQ(cents(till.returns), returned) << d.toString("dd/MM").toStdString();
    }

    // Stock per item, and its value at cost and at retail per category (report 14).
    for (const Item& i : kItems)
        EXPECT_EQ(sales::StockOnHand(db(), i.code), std::optional<long>(stock_[i.code])) << i.code;
    const auto balances = salesReport("14", kMonth);
    std::map<std::string, std::string> shownItems, expectedItems;
    std::vector<std::string> shownSummaries, expectedSummaries;
    for (const RecordedCall& c : balances) {
        if (c.member == "AddTable" && c.args[5] == "true") {
            const auto cell = cells(c.args[2]);
            ASSERT_EQ(cell.size(), 8u) << c.args[2];
            shownItems[cell[1]] = cell[3] + "|" + cell[5] + "|" + cell[6] + "|" + cell[7];
        }
        if (c.member == "WriteText" && c.args[0].find("18%") != std::string::npos)
            shownSummaries.push_back(c.args[0]);
    }
    std::map<std::string, std::pair<Cents, Cents>> byCategory;
    for (const Item& i : kItems) {
        const Cents costWithoutVat = i.cost * 100 / 118;
        const Cents cost = costWithoutVat * stock_[i.code];
        const Cents retail = price_[i.code] * stock_[i.code];
        expectedItems[i.code] = std::to_string(stock_[i.code]) + "|" + money(cost) + "|" + money(retail) + "|18";
        byCategory[i.category].first += cost;
        byCategory[i.category].second += retail;
    }
    // Categories print in their text's order.
    for (const char* category : {"ΠΑΙΧΝΙΔΙΑ", "ΧΑΡΤΙΚΑ"})
        expectedSummaries.push_back("Αξια σε ΦΠΑ  18%    = " + money(byCategory[category].first) + " / " +
                                    money(byCategory[category].second));
    EXPECT_EQ(shownItems, expectedItems);
    EXPECT_EQ(shownSummaries, expectedSummaries);

    // The next period starts from the month's closing stock, without the month's documents.
    tills_.clear();
    tillDbs_.clear();
    newcompany::CreateRequest next;
    next.source = install_->programDir() / "0001.mdb";
    next.folder = install_->programDir();
    next.number = "0002";
    next.name = "ΜΑΡΤΙΟΣ";
    const auto file = newcompany::createCompany(next);
    auto period = Database::open(file);
    for (const Item& i : kItems)
        EXPECT_EQ(sales::StockOnHand(*period, i.code), std::optional<long>(stock_[i.code])) << i.code;
    EXPECT_EQ(period->scalar("SELECT count(*) FROM Timologio")->toInt64(), 0);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", regional::roundedText(seconds, 2));
    EXPECT_LT(seconds, 30.0);
}

} // namespace
} // namespace kiostra::test
