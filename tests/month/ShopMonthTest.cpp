// A shop's month: four weeks of trading generated from a fixed seed and stored through the
// product's own writers (purchases through the items window's insert, documents through two
// tills' sales sessions, with discounts, totals typed over, card and cash, customer and
// supplier returns and a changed document; publishers' delivery notes and return notes through
// the press receipt's and returns' logic, newspapers sold at the till; the stock correction's
// change of returned press codes and a stock rebuild). The test keeps its own ledger of what it
// asked and holds the reports, the drawer, the stock and the next period's store to it, to the
// cent.
#include "common/SharedState.h"
#include "items/StockRebuild.h"
#include "newcompany/NewCompany.h"
#include "platform/Regional.h"
#include "tests/support/RecordingPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockReports.h"
#include "sales/SalesSession.h"
#include "sales/SalesStore.h"
#include "salesreports/SalesReports.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/StoreFixture.h"

#include <QDate>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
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
    {"A4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 59, 118},
};
// The tills sell the first six; the last, delivered in the second week, stays on the shelf.
constexpr uint32_t kSold = 6;

// Newspapers and a periodical of two publishers: 0 % VAT, register department 2.
struct Paper {
    const char* code; // the publication's code in the issue code
    const char* title;
    const char* barcode;
    Cents price;
    int publisher; // 0 or 1
    int64_t copies;
};
const Paper kPapers[] = {
    {"1001", "ΚΑΘΗΜΕΡΙΝΗ", "5201", 150, 0, 12},
    {"1002", "ΤΟ ΒΗΜΑ", "5202", 220, 0, 8},
    {"3001", "ΠΕΡΙΟΔΙΚΟ ΕΝΑ", "5301", 400, 1, 6},
};
const char* const kPublishers[2] = {"ΑΡΓΟΣ ΠΡΑΚΤΟΡΕΙΟ", "ΕΥΡΩΠΗ ΔΙΑΝΟΜΕΣ"};

enum Kind { SaleKind = 0, CustomerReturnKind = 1, SupplierReturnKind = 2 };

// What the ledger knows of an item: its category, and for a press item its issue.
struct Article {
    std::string description, category;
    bool press = false;
    std::string issueCode, issueText;
    Cents price = 0;
    int publisher = 0;
    std::string code; // the code it has now (a returned press item takes its issue code)
};

// A press note: a delivery (copies received, ΔΦ) or a return (copies returned, the stock the
// returns window showed).
struct NoteLine {
    std::string item; // the code it was received under
    int64_t copies = 0;
    int64_t df = 0;
    int64_t stockShown = 0;
};
struct PressNote {
    bool isReturn = false;
    int publisher = 0;
    QDate date;
    int64_t number = 0;
    std::vector<NoteLine> lines;
};

// A purchase row of other goods as stored: the supplier's document, the pieces and the line
// value without VAT.
struct PurchaseRow {
    std::string supplier;
    QDate date;
    std::string number;
    std::string code;
    int64_t pieces = 0;
    Cents value = 0;
    bool correction = false;
    Cents retail = 0; // the item's retail price when the row was stored
};

struct LedgerLine {
    std::string code;
    int64_t quantity;
    Cents total;
    // The line's net value and VAT in thousandths of a euro, as the sales grid keeps them.
    int64_t netMills = 0, vatMills = 0;
};

struct LedgerDocument {
    int64_t aa = 0;
    bool correction = false; // a stock rebuild's zero-value sale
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
        build_->department(2, "ΤΥΠΟΣ", 5);
        build_->tillSettings(types_[SaleKind], retail);
        build_->pressDepartment(2);
        for (const Item& i : kItems) {
            price_[i.code] = i.retail;
            item_[i.code] = &i;
            articles_[i.code] = {i.description, i.category, false, "", "", i.retail, 0, i.code};
        }
        for (int k = 0; k < 2; ++k)
            publishers_[k] = build_->publisher(kPublishers[k]);
        for (const Paper& p : kPapers)
            build_->publication(p.code, p.title, double(p.price) / 100, p.barcode);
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
        purchases_.push_back({"ΧΟΝΔΡΙΚΗ ΑΕ", day, number, code, pieces, lineValue(i, pieces), false, price_.at(code)});
    }

    // The line value without VAT the purchase entry stores, to the cent.
    static Cents lineValue(const Item& i, int64_t pieces) { return (i.cost * pieces * 100 + 59) / 118; }

    // The day's delivery notes: each publisher's issues of the day, numbered by the day.
    void receivePress(const QDate& day)
    {
        for (int k = 0; k < 2; ++k) {
            PressReceipt note;
            note.publisher = publishers_[k];
            note.date = day;
            note.number = std::to_string(100 + day.day());
            PressNote ledger{false, k, day, 100 + day.day(), {}};
            std::vector<const Paper*> papers;
            for (const Paper& p : kPapers)
                if (p.publisher == k && (k == 0 || day.day() % 7 == 2)) {
                    // Issue codes date their issues inside the decade the coding covers.
                    const std::string issue = std::string(p.code) + "-" + day.toString("ddMM").toStdString() + "2009-1";
                    const int64_t df = day.day() == 9 && k == 0 ? 1 : 0;
                    note.lines.push_back(
                        {issue, "ΦΥΛΛΟ " + day.toString("dd/MM").toStdString(), double(p.price) / 100, p.copies, df});
                    papers.push_back(&p);
                }
            if (note.lines.empty())
                continue;
            const std::vector<std::string> codes = build_->pressReceipt(note);
            for (size_t n = 0; n < codes.size(); ++n) {
                const Paper& p = *papers[n];
                articles_[codes[n]] = {
                    p.title, "ΤΥΠΟΣ", true,    note.lines[n].issueCode, note.lines[n].issueDescription,
                    p.price, k,       codes[n]};
                price_[codes[n]] = p.price;
                stock_[codes[n]] += note.lines[n].copies + note.lines[n].df;
                ledger.lines.push_back({codes[n], note.lines[n].copies, note.lines[n].df, 0});
                unreturned_.push_back(codes[n]);
            }
            notes_.push_back(ledger);
        }
    }

    // Return notes for the issues received at least three days before: all copies on hand
    // but one go back (a periodical keeps two).
    void returnPress(const QDate& day)
    {
        for (int k = 0; k < 2; ++k) {
            PressReturn note;
            note.publisher = publishers_[k];
            note.date = day;
            note.number = 500 + day.day();
            PressNote ledger{true, k, day, note.number, {}};
            for (auto it = unreturned_.begin(); it != unreturned_.end();) {
                const Article& a = articles_.at(*it);
                const QDate received =
                    QDate::fromString(QString::fromStdString(a.issueCode.substr(5, 4)) + "2026", "ddMMyyyy");
                if (a.publisher != k || received.daysTo(day) < 3) {
                    ++it;
                    continue;
                }
                const int64_t keep = k == 0 ? 1 : 2;
                const int64_t copies = std::max<int64_t>(stock_[*it] - keep, 1);
                note.lines.push_back({*it, copies});
                ledger.lines.push_back({*it, copies, 0, stock_[*it]});
                returned_.insert(*it);
                it = unreturned_.erase(it);
            }
            if (note.lines.empty())
                continue;
            build_->pressReturn(note);
            notes_.push_back(ledger);
        }
    }

    // The stock rebuild as the ledger sees it: for every item of other goods with a counted
    // sale, purchases less sales against the stock.
    void rebuild(const QDate& day)
    {
        items::StockRebuildSummary summary;
        build_->rebuildStock(day, &summary);
        int sales = 0, corrections = 0;
        for (const Item& i : kItems) {
            int64_t bought = 0, sold = 0;
            bool counted = false;
            for (const PurchaseRow& p : purchases_)
                if (p.code == i.code)
                    bought += p.pieces;
            for (const auto& [aa, d] : documents_)
                if (d.kind != CustomerReturnKind)
                    for (const LedgerLine& l : d.lines)
                        if (l.code == i.code) {
                            sold += l.quantity;
                            counted = true;
                        }
            if (!counted || bought - sold == stock_[i.code])
                continue;
            const int64_t n = std::llabs(bought - sold - stock_[i.code]);
            if (bought - sold > stock_[i.code]) {
                LedgerDocument d;
                d.kind = SaleKind;
                d.date = day;
                d.user = "Απογραφή";
                d.correction = true;
                d.lines.push_back({i.code, n, 0});
                everSold_.insert(i.code);
                d.aa = -(++sales); // not a till's document: keyed apart
                documents_[d.aa] = d;
            } else {
                // A purchase correction carries its catalogue row's values unscaled: the line
                // value of the item's first purchase, and its retail price now.
                purchases_.push_back({"Απογραφή " + day.toString("dd/MM/yyyy").toStdString(), day, "", i.code, n,
                                      lineValue(i, 40), true, price_.at(i.code)});
                ++corrections;
            }
        }
        EXPECT_EQ(summary.saleCorrections, sales);
        EXPECT_EQ(summary.purchaseCorrections, corrections);
        inventorySupplier_ = summary.inventorySupplier;
    }

    // The stock correction: returned press items take their issue code as their code.
    void correctStock()
    {
        build_->correctStock();
        for (const std::string& code : returned_) {
            Article& a = articles_.at(code);
            a.code = a.issueCode;
        }
    }

    // A line's net value and VAT in thousandths, by the sales grid's rule: the net price of a
    // piece is its price over 1 + VAT to three places; without a discount the line takes that
    // net and its VAT once per piece, with one the VAT is taken on the line's net after the
    // discount; each step rounds to three places, halves to the even digit. A typed-over total
    // gives the line the net of that total and the VAT of that net, whatever its quantity.
    std::pair<int64_t, int64_t> lineNetAndVat(const std::string& code, int64_t quantity, double discountPercent,
                                              std::optional<Cents> typedTotal = std::nullopt) const
    {
        auto halfEven = [](int64_t numerator, int64_t denominator) {
            int64_t q = numerator / denominator;
            const int64_t r = numerator % denominator;
            if (2 * r > denominator || (2 * r == denominator && q % 2 != 0))
                ++q;
            return q;
        };
        const int64_t rate = articles_.at(code).press ? 0 : 18;
        if (typedTotal) {
            const int64_t net = halfEven(*typedTotal * 1000, 100 + rate);
            return {net, halfEven(net * rate, 100)};
        }
        const Cents price = price_.at(code);
        const int64_t piece = halfEven(price * 1000, 100 + rate);
        if (discountPercent == 0)
            return {piece * quantity, halfEven(piece * rate, 100) * quantity};
        const int64_t net = halfEven(piece * quantity * int64_t(100 - discountPercent), 100);
        return {net, halfEven(net * rate, 100)};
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
            payment = documents_.at(replaces).payment; // a change keeps how the document was paid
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
            if (l.editedTotal)
                total = cents(*l.editedTotal);
            const auto [net, vat] = lineNetAndVat(l.code, l.quantity, l.discountPercent,
                                                  l.editedTotal ? std::optional<Cents>(total) : std::nullopt);
            if (l.editedTotal)
                price_[l.code] = total / l.quantity; // the catalogue takes the price of one piece
            d.lines.push_back({l.code, l.quantity, total, net, vat});
            everSold_.insert(l.code);
            if (l.editedTotal)
                edited_.insert(l.code);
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
            tills_.push_back(
                std::make_unique<sales::SalesSession>(*tillDbs_.back(), build_->context(), build_->messages()));
            tills_.back()->loadLists();
        }
        const char* users[2] = {"ΜΑΡΙΑ", "ΓΙΑΝΝΗΣ"};
        std::mt19937 rng(seed);
        auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };

        for (uint32_t n = 0; n < kSold; ++n)
            buy(kMonth.from, kItems[n].code, 40, "100");
        for (int day = 1; day <= 28; ++day) {
            const QDate d(2026, 2, day);
            if (day == 12)
                buy(d, "A4", 10, "300");
            if (day == 15)
                for (const char* code : {"A1", "A2", "B1", "B3"})
                    buy(d, code, 25, "200");
            if (day % 7 == 2 || day % 7 == 5)
                receivePress(d);
            if (day % 7 == 0 || day == 28)
                returnPress(d);
            // The day's newspapers at the till: the issues not yet returned, one to three copies.
            {
                std::vector<SaleLine> lines;
                for (const std::string& code : unreturned_)
                    if (lines.size() < 2 && stock_[code] > 3 && pick(3) != 0)
                        lines.push_back({code, int64_t(1 + pick(3)), pick(6) == 0 ? 50.0 : 0.0, std::nullopt});
                if (!lines.empty()) {
                    const int till = int(pick(2));
                    issue(till, SaleKind, d, users[till], pick(4) == 0 ? 2 : 0, lines);
                }
            }
            const int sales = 3 + int(pick(4));
            for (int n = 0; n < sales; ++n) {
                const int till = int(pick(2));
                std::vector<SaleLine> lines;
                std::set<std::string> used;
                const int count = 1 + int(pick(3));
                for (int k = 0; k < count; ++k) {
                    const Item& i = kItems[pick(kSold)];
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
                const Item& i = kItems[pick(kSold)];
                issue(int(pick(2)), CustomerReturnKind, d, users[pick(2)], 0, {{i.code, 1, 0, std::nullopt}});
            }
            if (day == 7 || day == 21) {
                const Item& i = kItems[pick(kSold)];
                if (stock_[i.code] >= 2)
                    issue(0, SupplierReturnKind, d, users[0], 0, {{i.code, 2, 0, std::nullopt}});
            }
            if (day == 24)
                correctStock();
            if (day == 25)
                rebuild(d);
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
        salesreports::SalesReportInput input;
        input.number = number;
        input.from = p.from;
        input.to = p.to;
        input.criteria = criteria;
        input.prompts = &prompts_;
        return record(ReportWindowFor(salesreports::SalesReportCatalogue(), input));
    }

    // Builds report `number` of the stock report window over `p` on a recording preview, with
    // the criteria window answering `criteria` (its date boxes hold the period).
    std::vector<RecordedCall> stockReport(const std::string& number, const Period& p, StockCriteria criteria = {})
    {
        criteria.dateFromText = p.from.toString("dd/MM/yyyy").toStdString();
        criteria.dateToText = p.to.toString("dd/MM/yyyy").toStdString();
        StockReportInput input;
        input.number = number;
        input.from = p.from;
        input.to = p.to;
        input.criteria = criteria;
        return record(ReportWindowFor(StockReportCatalogue(), input));
    }
    // The same for the supplier report window, `supplier` ticked.
    std::vector<RecordedCall> supplierReport(const std::string& number, const Period& p, SupplierChoice supplier = {})
    {
        SupplierReportInput input;
        input.number = number;
        input.from = p.from;
        input.to = p.to;
        input.supplier = supplier;
        return record(ReportWindowFor(SupplierReportCatalogue(), input));
    }
    std::vector<RecordedCall> record(PreviewWindowSpec spec)
    {
        auto control = std::make_unique<RecordingPreview>();
        RecordingPreview* tg = control.get();
        ScriptedMessages m;
        ReportPreviewWindow window(std::move(spec), std::move(control), context_, m);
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

    // The rows of a report's tables in the order written, each led by the headings in force
    // (a text for which `level` gives 1 opens a group, 2 a subgroup) and without its row
    // number; empty rows are left out. Texts for which `level` gives 3 count as rows.
    static std::vector<std::string> tableRows(const std::vector<RecordedCall>& calls,
                                              const std::function<int(std::string&)>& level)
    {
        std::vector<std::string> out;
        std::string group, subgroup;
        for (const RecordedCall& c : calls) {
            if (c.member == "WriteText" || c.member == "WriteParagraph") {
                std::string t = c.args[0];
                while (!t.empty() && (t.front() == '\r' || t.front() == ' '))
                    t.erase(0, 1);
                while (!t.empty() && t.back() == '\r')
                    t.pop_back();
                const int l = level ? level(t) : 0; // may shorten the text to its key
                if (l == 1) {
                    group = t;
                    subgroup.clear();
                } else if (l == 2)
                    subgroup = t;
                else if (l == 3)
                    out.push_back(group + "/" + subgroup + "/" + t);
            }
            if (c.member == "AddTable") {
                const auto cell = cells(c.args[2]);
                if (std::all_of(cell.begin(), cell.end(), [](const std::string& x) { return x.empty(); }))
                    continue;
                std::string row = group + "/" + subgroup + "/";
                for (size_t k = 1; k < cell.size(); ++k)
                    row += (k > 1 ? "|" : "") + cell[k];
                out.push_back(row);
            }
        }
        return out;
    }

    static std::string day(const QDate& d) { return d.toString("dd/MM/yyyy").toStdString(); }
    static std::string pieces(int64_t n) { return regional::format(double(n), "###,###,##0"); }
    std::string codeNow(const std::string& code) const { return articles_.at(code).code; }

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

    // The answers to the questions reports 3, 9 and 12 ask before they print.
    struct Prompts : salesreports::SalesReportPrompts {
        int content = 2;
        std::pair<int, int> range{0, 9999};
        int days = 0;
        int contentChoice() override { return content; }
        std::pair<int, int> quantityRange() override { return range; }
        int daysBack() override { return days; }
    };

    const Period kMonth{QDate(2026, 2, 1), QDate(2026, 2, 28)};
    Prompts prompts_;
    std::unique_ptr<StoreBuilder> build_;
    int64_t types_[3] = {};
    int64_t supplier_ = 0;
    std::map<std::string, Cents> price_;
    std::map<std::string, const Item*> item_;
    std::map<std::string, int64_t> stock_;
    std::map<int64_t, LedgerDocument> documents_;
    int64_t changed_ = 0;
    std::map<std::string, Article> articles_; // by the code an item was first stored under
    std::set<std::string> edited_;            // items whose price a typed-over total changed
    std::set<std::string> everSold_;          // codes on any document line, replaced ones too
    int64_t publishers_[2] = {};
    std::vector<std::string> unreturned_; // press items received and not returned yet
    std::set<std::string> returned_;
    std::vector<PressNote> notes_;
    std::vector<PurchaseRow> purchases_;
    int64_t inventorySupplier_ = 0;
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
                        pieces[articles_.at(l.code).category] += l.quantity;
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

    // The drawer of every day: the cash of the day's sale documents less the cash paid back on its
    // customer returns; card payments and returns to suppliers stay out of it.
    for (QDate d = kMonth.from; d <= kMonth.to; d = d.addDays(1)) {
        Cents sold = 0, returned = 0;
        for (const auto& [aa, doc] : documents_) {
            if (doc.date != d || doc.payment == 2)
                continue;
            if (doc.kind == SaleKind)
                sold += doc.total();
            if (doc.kind == CustomerReturnKind)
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

// A text padded with blanks to `n` characters (counted as characters, not bytes).
std::string padTo(const std::string& t, int n, bool right = false)
{
    QString q = QString::fromStdString(t).left(n);
    return (right ? q.rightJustified(n, u' ') : q.leftJustified(n, u' ')).toStdString();
}

std::string moneyShort(Cents c)
{
    return regional::format(double(c) / 100.0, "###,###,##0.00");
}

TEST_F(ShopMonth, StockPressSupplierAndCategoryReportsReconcileWithTheLedger)
{
    const auto started = std::chrono::steady_clock::now();
    trade(20260201);
    ASSERT_GE(notes_.size(), 20u);
    ASSERT_FALSE(returned_.empty());
    ASSERT_TRUE(std::any_of(purchases_.begin(), purchases_.end(), [](const PurchaseRow& r) { return r.correction; }));

    // Every item's stock, press items under the code they have now.
    for (const auto& [code, a] : articles_)
        EXPECT_EQ(sales::StockOnHand(db(), a.code), std::optional<long>(stock_[code])) << a.code;

    const std::vector<Period> periods = {kMonth,
                                         {QDate(2026, 2, 9), QDate(2026, 2, 15)},
                                         {QDate(2026, 2, 22), QDate(2026, 2, 28)},
                                         {QDate(2026, 2, 21), QDate(2026, 2, 21)}};
    const std::string retailName = "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ";

    // Press notes (stock reports 2 and 3): each note under its heading, its lines. A return
    // note's line shows as its quantity the stock the returns window showed when the copies
    // went back (the line's own rule; the copies returned are the wastage report's).
    auto pressNotes = [this](bool returns) {
        return [this, returns](const Period& p) {
            std::vector<std::string> out;
            for (const PressNote& n : notes_) {
                if (n.isReturn != returns || !p.holds(n.date))
                    continue;
                const std::string heading = padTo(kPublishers[n.publisher], 25) + " της " + day(n.date) +
                    " με αριθμό " + padTo(std::to_string(n.number), 6, true);
                for (const NoteLine& l : n.lines) {
                    const Article& a = articles_.at(l.item);
                    out.push_back(heading + "//" + a.description + "|" + a.issueCode + "|" + a.issueText + "|" +
                                  moneyShort(a.price) + "|" +
                                  regional::format(double(returns ? l.stockShown : l.copies), "##0.00"));
                }
            }
            if (out.empty())
                out.push_back("//Δεν υπάρχουν δελτία  με τα στοιχεία αυτά");
            return out;
        };
    };
    auto noteLevel = [](std::string& t) {
        if (t.find(" της ") != std::string::npos && t.find(" με αριθμό ") != std::string::npos)
            return 1;
        return t.rfind("Δεν υπάρχουν", 0) == 0 ? 3 : 0;
    };

    // Wastage (stock report 7): the return lines of the period, each against the item's stock
    // now (the report's rule: the stock as it stands when the report runs), the difference and
    // its value at the retail price; then the totals.
    auto wastage = [this](const Period& p) {
        std::vector<std::string> out;
        int64_t returned = 0, difference = 0;
        Cents value = 0;
        for (const PressNote& n : notes_)
            if (n.isReturn && p.holds(n.date))
                for (const NoteLine& l : n.lines) {
                    const Article& a = articles_.at(l.item);
                    const int64_t diff = stock_[l.item] - l.copies;
                    out.push_back("//" + day(n.date) + "|" + a.description + "|" + a.issueCode + "|" + a.issueText +
                                  "|" + std::to_string(stock_[l.item]) + "|" + money(a.price) + "|" +
                                  std::to_string(l.copies) + "|" + std::to_string(diff) + "|" + money(a.price * diff));
                    returned += l.copies;
                    difference += diff;
                    value += a.price * diff;
                }
        if (out.empty())
            out.push_back("//Δεν υπάρχουν φθορές για το παραπάνω διάστημα");
        else
            out.push_back("//||||||" + pieces(returned) + "|" + pieces(difference) + "|" + money(value));
        return out;
    };
    auto wastageLevel = [](std::string& t) { return t.rfind("Δεν υπάρχουν φθορές", 0) == 0 ? 3 : 0; };

    // Supplier documents (stock report 9): per supplier and document its purchase rows, then
    // the document's recorded totals; a stock rebuild's purchase correction has no recorded
    // totals and shows the sum of its line, and is numbered by its own row (left out here).
    auto purchases = [this](const Period& p) {
        std::map<std::tuple<std::string, QDate, std::string>, std::vector<const PurchaseRow*>> documents;
        int correction = 0;
        for (const PurchaseRow& r : purchases_)
            if (p.holds(r.date))
                documents[{r.supplier, r.date, r.correction ? std::to_string(++correction) : r.number}].push_back(&r);
        std::vector<std::string> out;
        for (const auto& [key, rows] : documents) {
            const auto& [supplier, date, number] = key;
            const std::string heading =
                supplier + "/Hμερομηνία: " + day(date) + "  αρ. δελτίου: " + (rows[0]->correction ? "" : number) + "/";
            Cents value = 0, vat = 0;
            int64_t n = 0;
            for (const PurchaseRow* r : rows) {
                out.push_back(heading + r->code + "|" + articles_.at(r->code).description + "|" +
                              regional::format(double(r->pieces), "###,##0") + "|" + moneyShort(r->value));
                value += r->value;
                vat += std::llround(double(r->value) * 0.18);
                n += r->pieces;
            }
            if (rows[0]->correction) {
                out.push_back(heading + "|||" + money(value));
            } else {
                out.push_back(heading + "Σύνολο  = " + padTo(money(value), 11, true));
                out.push_back(heading + "ΦΠΑ     = " + padTo(money(vat), 11, true));
                out.push_back(heading + "Τεμάχια = " + padTo(regional::format(double(n), "###,##0"), 11, true));
            }
        }
        if (out.empty())
            out.push_back("//Δεν υπάρχουν στοιχεία προς εκτύπωση");
        return out;
    };
    auto purchaseLevel = [](std::string& t) {
        if (t.rfind("Hμερομηνία: ", 0) == 0)
            return 2;
        if (t.rfind("Σύνολο  =", 0) == 0 || t.rfind("ΦΠΑ     =", 0) == 0 || t.rfind("Τεμάχια =", 0) == 0 ||
            t.rfind("Δεν υπάρχουν", 0) == 0)
            return 3;
        return t.rfind("ΧΟΝΔΡΙΚΗ", 0) == 0 || t.rfind("Απογραφή", 0) == 0 ? 1 : 0;
    };

    // Return documents (stock reports 10 and 11): one row per line, under the customer's name.
    auto returnLines = [this, retailName](Kind kind, const char* none) {
        return [this, retailName, kind, none](const Period& p) {
            std::vector<std::string> out;
            for (const auto& [aa, d] : documents_)
                if (d.kind == kind && p.holds(d.date))
                    for (const LedgerLine& l : d.lines)
                        out.push_back("//" + retailName + "|" + day(d.date) + "|" + l.code + "|" +
                                      articles_.at(l.code).description + "|" + std::to_string(l.quantity));
            if (out.empty())
                out.push_back(std::string("//") + none);
            return out;
        };
    };
    auto returnLevel = [](std::string& t) { return t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0; };

    // Pieces and value per category and document kind (sales report 7): every line counts at
    // its total, the stock rebuild's zero-value sales with their pieces.
    const char* const kindTitles[3] = {"Πωλήσεις ανά κατηγορία", "Επιστροφές ανά κατηγορία",
                                       "Επιστροφές σε προμηθευτές"};
    const char* const kindNone[3] = {"Δεν βρέθηκαν πωλήσεις για το παραπάνω διάστημα",
                                     "Δεν βρέθηκαν επιστροφές για το παραπάνω διάστημα",
                                     "Δεν βρέθηκαν επιστροφές  σε προμηθευτές για το παραπάνω διάστημα"};
    auto categoryTotals = [&, this](const Period& p) {
        std::vector<std::string> out;
        for (int k = 0; k < 3; ++k) {
            std::map<std::string, std::pair<int64_t, Cents>> byCategory;
            int64_t n = 0;
            Cents value = 0;
            for (const auto& [aa, d] : documents_)
                if (d.kind == Kind(k) && p.holds(d.date))
                    for (const LedgerLine& l : d.lines) {
                        byCategory[articles_.at(l.code).category].first += l.quantity;
                        byCategory[articles_.at(l.code).category].second += l.total;
                        n += l.quantity;
                        value += l.total;
                    }
            const std::string group = std::string(kindTitles[k]) + "//";
            for (const auto& [category, sum] : byCategory)
                out.push_back(group + category + "|" + pieces(sum.first) + "|" + money(sum.second));
            if (byCategory.empty())
                out.push_back(group + kindNone[k]);
            else
                out.push_back(group + " Γενικό σύνολο|" + pieces(n) + "|" + money(value));
        }
        return out;
    };
    auto categoryLevel = [kindTitles](std::string& t) {
        for (const char* title : kindTitles)
            if (t.rfind(title, 0) == 0) {
                t = title;
                return 1;
            }
        return t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0;
    };

    // Stock balances (stock report 1), whatever the period: with "Μόνο έντυπα" clear, the goods
    // in stock at their cost without VAT and the value per VAT rate, and then nothing more (the
    // report's rule: the press section follows only when no goods are in stock); with it set,
    // the press items in stock under the code they have now, and value lines that stay zero (the
    // report's rule: they sum the goods section, which did not run).
    const std::string goodsTitle = "Υπόλοιπα ειδών (Εκτός τύπος και περιοδικά)";
    const std::string pressTitle = "Υπόλοιπα ειδών (Μόνο περιοδικά και τύπος)";
    auto valueLines = [](const std::string& group, Cents at18) {
        std::vector<std::string> out;
        for (const char* rate : {" 0%     = ", " 4%     = ", " 8%     = ", "18%    = ", "36%    = ", "4,5%    = ",
                                 " 9%     = ", "19%    = "})
            out.push_back(group + "//Αξια σε ΦΠΑ " + rate + money(std::string(rate) == "18%    = " ? at18 : 0));
        return out;
    };
    auto goodsBalances = [&, this](const std::set<std::string>& chosen) {
        return [&, this, chosen](const Period&) {
            std::vector<std::string> out;
            Cents at18 = 0;
            for (const Item& i : kItems) {
                if (stock_[i.code] <= 0 || (!chosen.empty() && !chosen.count(i.code)))
                    continue;
                const Cents unit = i.cost * 100 / 118;
                out.push_back(goodsTitle + "//" + i.code + "|" + i.description + "|" + std::to_string(stock_[i.code]) +
                              "|" + money(unit) + "|" + money(unit * stock_[i.code]) + "|18");
                at18 += unit * stock_[i.code];
            }
            if (out.empty()) {
                out.push_back(goodsTitle + "//Δεν  υπάρχουν υπόλοιπα για είδη, που δεν αποτελούν τύπο ή περιοδικά");
                out.push_back(pressTitle + "//Δεν  υπάρχουν υπόλοιπα περιοδικών ή τύπου ");
                return out;
            }
            for (std::string& line : valueLines(goodsTitle, at18))
                out.push_back(line);
            return out;
        };
    };
    auto pressBalances = [&, this](const std::set<std::string>& chosen) {
        return [&, this, chosen](const Period&) {
            std::vector<std::string> out;
            for (const auto& [code, a] : articles_)
                if (a.press && stock_[code] > 0 && (chosen.empty() || chosen.count(a.code)))
                    out.push_back(pressTitle + "//" + a.code + "|" + a.description + "|" + a.issueCode + "|" +
                                  a.issueText + "|" + std::to_string(stock_[code]));
            if (out.empty())
                out.push_back(pressTitle + "//Δεν  υπάρχουν υπόλοιπα περιοδικών ή τύπου ");
            else
                for (std::string& line : valueLines(pressTitle, 0))
                    out.push_back(line);
            return out;
        };
    };
    auto balanceLevel = [goodsTitle, pressTitle](std::string& t) {
        if (t == goodsTitle || t == pressTitle)
            return 1;
        return t.rfind("Αξια σε ΦΠΑ", 0) == 0 || t.rfind("Δεν  υπάρχουν", 0) == 0 ? 3 : 0;
    };

    // When an issue came and went back (stock report 8), whatever the period: every line of the
    // delivery notes, then of the return notes, under the code the item has now.
    const std::string receivedTitle = "Παραλαβή εντύπων", sentTitle = "Αποστολή  εντύπων";
    auto noteHistory = [&, this](const std::set<std::string>& chosen) {
        return [&, this, chosen](const Period&) {
            std::vector<std::string> out;
            for (const bool returns : {false, true}) {
                const std::string group = returns ? sentTitle : receivedTitle;
                size_t before = out.size();
                for (const PressNote& n : notes_)
                    if (n.isReturn == returns)
                        for (const NoteLine& l : n.lines) {
                            const Article& a = articles_.at(l.item);
                            if (!chosen.empty() && !chosen.count(a.code))
                                continue;
                            out.push_back(group + "//" + kPublishers[n.publisher] + "|" + day(n.date) + "|" +
                                          std::to_string(n.number) + "|" + a.code + "|" + a.description);
                        }
                if (out.size() == before)
                    out.push_back(group + "//Δεν βρέθηκαν έντυπα με τα στοιχεία αυτά");
            }
            return out;
        };
    };
    auto historyLevel = [receivedTitle, sentTitle](std::string& t) {
        if (t == receivedTitle || t == sentTitle)
            return 1;
        return t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0;
    };

    // Who an item is bought from (stock report 13), whatever the period: every item of other
    // goods with each supplier of its purchases, a stock rebuild's purchase correction under the
    // inventory supplier.
    auto itemSuppliers = [this](const Period&) {
        std::set<std::string> rows;
        for (const PurchaseRow& r : purchases_)
            rows.insert("//" + r.code + "|" + articles_.at(r.code).description + "|" + r.supplier);
        std::vector<std::string> out(rows.begin(), rows.end());
        if (out.empty())
            out.push_back("//Δεν βρέθηκαν προμηθευτές");
        return out;
    };
    auto supplierLevel = [](std::string& t) { return t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0; };

    // Every supplier's balance (supplier report 3), whatever the period: the month's purchases
    // through the items window and the press returns post nothing to a supplier's account, so
    // each live supplier stands at zero with its sums empty, from its zeroing date: the day
    // before it was entered in the suppliers window (1 January 2000), none for the inventory
    // supplier a stock rebuild makes.
    auto supplierBalances = [this](const Period&) {
        std::map<std::string, std::string> zeroing{{"ΧΟΝΔΡΙΚΗ ΑΕ", "31/12/1999"}};
        for (const PurchaseRow& r : purchases_)
            zeroing.emplace(r.supplier, "");
        std::vector<std::string> out;
        for (const auto& [name, since] : zeroing)
            out.push_back("//" + name + "|0|0|" + money(0) + "|" + since);
        return out;
    };

    // A supplier's card (supplier reports 1 and 2) over the period: nothing posts to the
    // account in the month, so the detailed card says so and stops, and the summary shows zeros.
    const SupplierChoice wholesaler{supplier_, "ΧΟΝΔΡΙΚΗ ΑΕ"};
    auto supplierCard = [&](bool detailed) {
        return [&, detailed](const Period& p) {
            std::vector<std::string> out = {"//Καρτέλα προμηθευτή " + wholesaler.name,
                                            std::string("//") + (detailed ? "Με ανάλυση" : "Συνοπτική") + " από " +
                                                day(p.from) + " έως " + day(p.to)};
            if (detailed) {
                out.push_back("//Δεν υπάρχουν στοιχεία γι' αυτό το χρονικό διάστημα");
                return out;
            }
            for (const char* label : {"Ποσό χρέωσης", "Ποσό πίστωσης", "Υπόλοιπο"})
                out.push_back("//" + padTo(label, 15) + padTo(moneyShort(0), 14, true));
            return out;
        };
    };
    auto cardLevel = [](std::string& t) { return t.empty() ? 0 : 3; };

    // Items with negative stock (sales report 13), whatever the period: those whose stock the
    // ledger has below zero, else the report's sentence.
    auto negativeStock = [this](const Period&) {
        std::vector<std::string> out;
        for (const auto& [code, a] : articles_)
            if (stock_[code] < 0)
                out.push_back("//" + a.description + "|" + a.category + "|" + std::to_string(stock_[code]));
        if (out.empty())
            out.push_back("//Δεν βρέθηκαν είδη με αρνητικές ποσότητες");
        return out;
    };
    auto negativeLevel = [](std::string& t) { return t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0; };

    // Purchases per category (sales report 5): the period's purchase rows of other goods, one row
    // per item, retail price and unit cost without VAT, with the pieces at both prices, and each
    // category's values per VAT rate, cost first. A stock rebuild's purchase correction carries
    // the catalogue's price and cost, so it joins its item's row.
    auto purchasesPerCategory = [this](const Period& p) {
        std::map<std::tuple<std::string, std::string, Cents, Cents>, int64_t> rows;
        for (const PurchaseRow& r : purchases_)
            if (p.holds(r.date))
                rows[{articles_.at(r.code).category, r.code, r.retail, item_.at(r.code)->cost * 100 / 118}] += r.pieces;
        std::map<std::string, std::pair<Cents, Cents>> at18;
        std::vector<std::string> out;
        for (const auto& [key, n] : rows) {
            const auto& [category, code, retail, unit] = key;
            out.push_back(category + "//" + code + "|" + articles_.at(code).description + "|" +
                          regional::format(double(n), "#,###,##0") + "|" + money(retail * n) + "|" + money(unit * n) +
                          "|18");
            at18[category].first += unit * n;
            at18[category].second += retail * n;
        }
        for (const auto& [category, sums] : at18)
            for (const char* rate : {"  4%= ", "  8%= ", " 18%= ", " 36%= ", "  0%= ", "4,5%= ", "  9%= ", " 19%= "}) {
                const bool ours = std::string(rate) == " 18%= ";
                out.push_back(category + "//Αξια σε ΦΠΑ " + rate + padTo(money(ours ? sums.first : 0), 10, true) +
                              " / " + padTo(money(ours ? sums.second : 0), 10, true));
            }
        if (out.empty())
            out.push_back("//Δεν βρέθηκαν αγορές για το παραπάνω διάστημα");
        return out;
    };
    auto purchaseCategoryLevel = [](std::string& t) {
        if (t == "ΧΑΡΤΙΚΑ" || t == "ΠΑΙΧΝΙΔΙΑ")
            return 1;
        return t.rfind("Αξια σε ΦΠΑ", 0) == 0 || t.rfind("Δεν βρέθηκαν", 0) == 0 ? 3 : 0;
    };

    // Items of each category (sales report 11), whatever the period: every catalogue row by
    // category and description at its price now, the category on its first row only. The
    // report's rule takes catalogue rows alone, and a press issue's row is dated by its delivery
    // note, so the press items stay out.
    auto categoryItems = [this](const Period&) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& [code, a] : articles_) {
            if (a.press)
                continue;
            const Cents c = price_.at(code);
            std::string price = std::to_string(c / 100);
            if (c % 100 != 0) {
                std::string decimals = std::to_string(100 + c % 100).substr(1);
                if (decimals.back() == '0')
                    decimals.pop_back();
                price += "," + decimals;
            }
            rows.push_back({a.category, a.description + "|" + price});
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (size_t n = 0; n < rows.size(); ++n)
            out.push_back("//" + (n > 0 && rows[n - 1].first == rows[n].first ? std::string(" ") : rows[n].first) +
                          "|" + rows[n].second);
        return out;
    };

    // How items move (sales report 10), whatever the period: per item of other goods its purchase
    // rows, a stock rebuild's corrections among them, their pieces and their number, the pieces
    // over the stock (rounded to four places, a stock of 0 counting as 1) and that ratio times
    // the number of rows.
    auto movementIndex = [this](const Period&) {
        std::vector<std::string> out;
        for (const Item& i : kItems) {
            int64_t bought = 0, rows = 0;
            for (const PurchaseRow& r : purchases_)
                if (r.code == i.code) {
                    bought += r.pieces;
                    ++rows;
                }
            if (rows == 0)
                continue;
            const int64_t stock = stock_[i.code] == 0 ? 1 : stock_[i.code];
            const double ratio = std::round(double(std::max<int64_t>(bought, 1)) / double(stock) * 10000) / 10000;
            out.push_back("//" + std::string(i.category) + "|" + i.code + "|" + i.description + "|" +
                          regional::format(double(std::max<int64_t>(bought, 1)), "###,###,###,##0.00") + "|" +
                          regional::format(double(rows), "###,###,###,##0.00") + "|" +
                          regional::format(ratio, "###,###,###,##0.00") + "|" +
                          regional::format(ratio * double(rows), "###0.00"));
        }
        if (out.empty())
            out.push_back("//Δεν υπάρχουν στοιχεία για την επιλογή αυτή");
        return out;
    };
    auto movementLevel = [](std::string& t) { return t.rfind("Δεν υπάρχουν", 0) == 0 ? 3 : 0; };

    enum Window { Stock, Sales, Supplier };
    struct Case {
        const char* name;
        Window window;
        const char* number;
        std::function<std::vector<std::string>(const Period&)> expected;
        std::function<int(std::string&)> level;
        std::function<void(std::string&)> normalize = {};
        StockCriteria criteria = {};
        SupplierChoice supplier = {};
    };
    StockCriteria goodsOnly;
    goodsOnly.onlyPress = false;
    StockCriteria twoGoods = goodsOnly;
    twoGoods.itemCodes = {"B2", "A1"};
    // A returned issue under its new code and one still on the shelf.
    StockCriteria twoIssues;
    for (const auto& [code, a] : articles_)
        if (a.press && (twoIssues.itemCodes.empty() ? returned_.count(code) : !returned_.count(code)) &&
            twoIssues.itemCodes.size() < 2)
            twoIssues.itemCodes.push_back(a.code);
    ASSERT_EQ(twoIssues.itemCodes.size(), 2u);
    const std::set<std::string> twoIssueCodes(twoIssues.itemCodes.begin(), twoIssues.itemCodes.end());
    // A purchase correction is numbered by its own row id, which the ledger does not know.
    auto correctionNumber = [](std::string& row) {
        const std::string mark = "αρ. δελτίου: ";
        const size_t at = row.find(mark);
        if (row.rfind("Απογραφή", 0) == 0 && at != std::string::npos)
            row.erase(at + mark.size(), row.find('/', at) - at - mark.size());
    };
    const Case cases[] = {
        {"stock 2, return notes", Stock, "2", pressNotes(true), noteLevel},
        {"stock 3, delivery notes", Stock, "3", pressNotes(false), noteLevel},
        {"stock 7, wastage", Stock, "7", wastage, wastageLevel},
        {"stock 9, supplier documents", Stock, "9", purchases, purchaseLevel, correctionNumber},
        {"stock 10, returns to suppliers", Stock, "10",
         returnLines(SupplierReturnKind,
                     "Δεν βρέθηκαν δελτία επιστροφής ειδών πρός προμηθευτές για το παραπάνω διάστημα"),
         returnLevel},
        {"stock 11, customer returns", Stock, "11",
         returnLines(CustomerReturnKind, "Δεν βρέθηκαν δελτία επιστροφής ειδών  για το παραπάνω διάστημα"),
         returnLevel},
        {"sales 7, categories in total", Sales, "7", categoryTotals, categoryLevel},
        {"stock 1, goods balances", Stock, "1", goodsBalances({}), balanceLevel, {}, goodsOnly},
        {"stock 1, chosen goods", Stock, "1", goodsBalances({"A1", "B2"}), balanceLevel, {}, twoGoods},
        {"stock 1, press balances", Stock, "1", pressBalances({}), balanceLevel},
        {"stock 1, chosen issues", Stock, "1", pressBalances(twoIssueCodes), balanceLevel, {}, twoIssues},
        {"stock 8, issues received and returned", Stock, "8", noteHistory({}), historyLevel},
        {"stock 8, chosen issues", Stock, "8", noteHistory(twoIssueCodes), historyLevel, {}, twoIssues},
        {"stock 13, suppliers of each item", Stock, "13", itemSuppliers, supplierLevel, {}, goodsOnly},
        {"sales 5, purchases per category", Sales, "5", purchasesPerCategory, purchaseCategoryLevel},
        {"sales 10, how items move", Sales, "10", movementIndex, movementLevel},
        {"sales 11, items of each category", Sales, "11", categoryItems, {}},
        {"sales 13, negative stock", Sales, "13", negativeStock, negativeLevel},
        {"supplier 1, detailed card", Supplier, "1", supplierCard(true), cardLevel, {}, {}, wholesaler},
        {"supplier 2, summary card", Supplier, "2", supplierCard(false), cardLevel, {}, {}, wholesaler},
        {"supplier 3, balances", Supplier, "3", supplierBalances, {}},
    };
    for (const Case& c : cases)
        for (const Period& p : periods) {
            SCOPED_TRACE(std::string(c.name) + " " + day(p.from) + "-" + day(p.to));
            std::vector<RecordedCall> calls = c.window == Stock ? stockReport(c.number, p, c.criteria)
                : c.window == Sales                             ? salesReport(c.number, p)
                                                                : supplierReport(c.number, p, c.supplier);
            std::vector<std::string> shown = tableRows(calls, c.level);
            if (c.normalize)
                std::for_each(shown.begin(), shown.end(), c.normalize);
            std::vector<std::string> expected = c.expected(p);
            std::sort(shown.begin(), shown.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
        }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", regional::roundedText(seconds, 2));
    EXPECT_LT(seconds, 30.0);
}

// A document's net values and VAT per rate in thousandths: press at 0 %, other goods at 18 %.
struct NetAndVat {
    int64_t net0 = 0, net18 = 0, vat18 = 0;
};
NetAndVat netAndVat(const LedgerDocument& d, const std::map<std::string, Article>& articles)
{
    NetAndVat out;
    for (const LedgerLine& l : d.lines) {
        (articles.at(l.code).press ? out.net0 : out.net18) += l.netMills;
        out.vat18 += l.vatMills;
    }
    return out;
}

// Thousandths to the cent, halves away from zero.
Cents centsOfMills(int64_t mills)
{
    return (mills + (mills >= 0 ? 5 : -5)) / 10;
}

// The rows one side has and the other lacks, one to a line, so that a changed figure shows as
// the two rows it differs in.
std::string rowDifference(std::vector<std::string> shown, std::vector<std::string> expected)
{
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> extra, missing;
    std::set_difference(shown.begin(), shown.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), shown.begin(), shown.end(), std::back_inserter(missing));
    std::string out;
    for (const std::string& r : extra)
        out += "  shown, not in the ledger: " + r + "\n";
    for (const std::string& r : missing)
        out += "  in the ledger, not shown: " + r + "\n";
    return out;
}

const char* const kTypeNames[3] = {"ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ", "ΕΠΙΣΤΡΟΦΗ ΠΕΛΑΤΗ", "ΕΠΙΣΤΡΟΦΗ ΠΡΟΜΗΘΕΥΤΗ"};

TEST_F(ShopMonth, SalesLinesVatAndStockAtADateReconcileWithTheLedger)
{
    const auto started = std::chrono::steady_clock::now();
    trade(20260201);
    ASSERT_FALSE(edited_.empty());

    // The month, a week with a typed-over total and a changed document, a day with a return to
    // the supplier and the day of the customer return and the stock rebuild.
    const std::vector<Period> periods = {kMonth,
                                         {QDate(2026, 2, 9), QDate(2026, 2, 15)},
                                         {QDate(2026, 2, 21), QDate(2026, 2, 21)},
                                         {QDate(2026, 2, 25), QDate(2026, 2, 25)}};

    // Sales lines (sales reports 3, 4, 6 and 8): per kind of document the pieces and value of
    // each item at each unit price, by day where the report goes by day and by category where it
    // goes by category, then the report's subtotals and totals in order; report 3 asked for other
    // goods and press alike. Within one description the
    // rows come in the database's order (the reports' rule), so one item at one price may stand
    // on several rows: rows are added up per key before they are compared.
    struct LineReport {
        const char* number;
        std::array<const char*, 3> titles;
        int category, date, code, description; // the cells of a body row; -1: not shown
        bool readsCategories = false;          // narrowed by the categories ticked
        int content = 2;                       // report 3's question: other goods, press or both
        std::vector<std::string> ticked = {};  // categories ticked in the criteria window
    };
    std::vector<LineReport> lineReports = {
        {"3", {"Πωλήσεις από ", "Επιστροφές από ", "Επιστροφές προς προμηθευτές από "}, -1, -1, 1, 2},
        {"4",
         {"Πωλήσεις περιόδου αναλυτικά ανα ημέρα από ", "Επιστροφές αναλυτικά ανα ημέρα από ",
          "Επιστροφές προς προμηθευτές αναλυτικά ανα ημέρα από "},
         -1,
         1,
         2,
         3},
        {"6",
         {"Πωλήσεις ανά κατηγορία με ανάλυση ειδών  συνοπτικά  από ", "Επιστροφές πελατών ανά κατηγορία με είδη",
          "Επιστροφές σε προμηθευτές ανά κατηγορία με  είδη"},
         1,
         -1,
         3,
         2},
        {"8",
         {"Πωλήσεις ανά κατηγορία με ανάλυση ειδών  με ημερομηνία", "Επιστροφές ανά κατηγορία με ανάλυση ειδών ανα",
          "Επιστροφές σε προμηθευτές ανά κατηγορία με ανάλυση ειδών  με"},
         1,
         2,
         4,
         3},
    };
    lineReports[2].readsCategories = lineReports[3].readsCategories = true;
    // Report 3 asked for other goods only and for press only; reports 6 and 8 narrowed to a
    // ticked category, report 4 deaf to it.
    for (const int content : {0, 1}) {
        LineReport asked = lineReports[0];
        asked.content = content;
        lineReports.push_back(asked);
    }
    for (const auto& [n, category] : {std::pair<size_t, const char*>{1, "ΤΥΠΟΣ"}, {2, "ΤΥΠΟΣ"}, {3, "ΠΑΙΧΝΙΔΙΑ"}}) {
        LineReport narrowed = lineReports[n];
        narrowed.ticked = {category};
        lineReports.push_back(narrowed);
    }
    auto cents = [](const std::string& text) { return std::llround(regional::parseNumber(text).value_or(-1e9) * 100); };
    for (const LineReport& report : lineReports)
        for (const Period& p : periods) {
            SCOPED_TRACE("sales " + std::string(report.number) + " " + day(p.from) + "-" + day(p.to) + " asked " +
                         std::to_string(report.content) + (report.ticked.empty() ? "" : " ticked " + report.ticked[0]));
            prompts_.content = report.content;
            salesreports::SalesCriteria criteria;
            criteria.categories = report.ticked;
            const auto shownSections = sections(salesReport(report.number, p, criteria),
                                                {report.titles[0], report.titles[1], report.titles[2]});
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(report.titles[k]);
                const bool byCategory = report.category >= 0, byDay = report.date >= 0;
                const size_t quantityCell =
                    size_t(std::max({report.category, report.date, report.code, report.description})) + 1;
                std::map<std::string, std::pair<int64_t, Cents>> shown;
                std::vector<std::string> shownTotals;
                std::string category, date;
                if (shownSections.count(report.titles[k]))
                    for (const std::string& row : shownSections.at(report.titles[k])) {
                        const auto c = cells(row);
                        if (std::all_of(c.begin(), c.end(), [](const std::string& x) { return x.empty(); }))
                            continue; // a day's closing empty row
                        ASSERT_EQ(c.size(), quantityCell + 3) << row;
                        if (c[0].empty()) {
                            std::string totals;
                            for (size_t n = 1; n < c.size(); ++n)
                                totals += (n > 1 ? "|" : "") + c[n];
                            shownTotals.push_back(totals);
                            continue;
                        }
                        if (byCategory && !c[size_t(report.category)].empty())
                            category = c[size_t(report.category)];
                        if (byDay && !c[size_t(report.date)].empty())
                            date = c[size_t(report.date)];
                        auto& sum = shown[category + "|" + date + "|" + c[size_t(report.code)] + "|" +
                                          c[size_t(report.description)] + "|" + c[quantityCell + 1]];
                        sum.first += int64_t(cents(c[quantityCell]) / 100);
                        sum.second += cents(c[quantityCell + 2]);
                    }

                // The ledger's lines of the kind, each at its total over its pieces.
                std::map<std::string, std::pair<int64_t, Cents>> expected;
                std::map<std::string, std::pair<int64_t, Cents>> byGroup; // per day or category
                int64_t pieces = 0;
                Cents value = 0;
                for (const auto& [aa, d] : documents_)
                    if (d.kind == Kind(k) && p.holds(d.date))
                        for (const LedgerLine& l : d.lines) {
                            const Article& a = articles_.at(l.code);
                            if ((report.content == 0 && a.press) || (report.content == 1 && !a.press) ||
                                (report.readsCategories && !report.ticked.empty() && a.category != report.ticked[0]))
                                continue;
                            const std::string group = byDay && !byCategory ? day(d.date) : a.category;
                            auto& sum =
                                expected[(byCategory ? a.category : "") + "|" + (byDay ? day(d.date) : "") + "|" +
                                         l.code + "|" + a.description + "|" + moneyShort(l.total / l.quantity)];
                            sum.first += l.quantity;
                            sum.second += l.total;
                            byGroup[group].first += l.quantity;
                            byGroup[group].second += l.total;
                            pieces += l.quantity;
                            value += l.total;
                        }
                std::vector<std::string> expectedTotals;
                if (!expected.empty()) {
                    if (std::string(report.number) == "3") {
                        expectedTotals.push_back("|Σύνολο|" + this->pieces(pieces) + "||" + money(value));
                    } else if (std::string(report.number) == "4") {
                        // A subtotal per day, then the section's.
                        for (const auto& [d, sum] : byGroup)
                            expectedTotals.push_back("||Σύνολο|" + this->pieces(sum.first) + "||" + money(sum.second));
                        expectedTotals.push_back("|Συνολικά||" + this->pieces(pieces) + "||" + money(value));
                    } else if (std::string(report.number) == "6") {
                        // A subtotal per category, the last one unlabelled, then the grand total
                        // with its pieces ungrouped (the report's rule).
                        size_t n = 0;
                        for (const auto& [c, sum] : byGroup)
                            expectedTotals.push_back((++n < byGroup.size() ? "Μερικό σύνολο" : "") +
                                                     std::string("|||") + this->pieces(sum.first) + "||" +
                                                     money(sum.second));
                        expectedTotals.push_back(" Γενικό σύνολο|||" + std::to_string(pieces) + "||" + money(value));
                    } else {
                        // One total of the values, without pieces (the report's rule).
                        expectedTotals.push_back("||||||" + money(value));
                    }
                }
                auto text = [](const std::map<std::string, std::pair<int64_t, Cents>>& m) {
                    std::vector<std::string> out;
                    for (const auto& [key, sum] : m)
                        out.push_back(key + " = " + std::to_string(sum.first) + "|" + money(sum.second));
                    return out;
                };
                EXPECT_EQ(rowDifference(text(shown), text(expected)), "");
                EXPECT_EQ(shownTotals, expectedTotals);
            }
        }

    prompts_ = {};

    // Quantities for ordering (sales report 9), whatever the period: the items of other goods
    // whose stock lies in the asked range, by category, with their stock and a retail price. The
    // report's rule takes the price of the item row the stock row points to, the item's first
    // purchase, so a price typed over at the till since does not show.
    for (const std::pair<int, int>& range : {std::pair<int, int>{0, 9999}, {0, 20}, {21, 9999}}) {
        SCOPED_TRACE("sales 9 from " + std::to_string(range.first) + " to " + std::to_string(range.second));
        prompts_.range = range;
        std::vector<std::string> shown, expected;
        std::string category;
        for (const RecordedCall& c : salesReport("9", kMonth)) {
            if (c.member != "AddTable" || c.args[5] != "true")
                continue;
            const auto cell = cells(c.args[2]);
            if (cell[0].empty()) {
                category = cell[1];
                continue;
            }
            ASSERT_EQ(cell.size(), 5u) << c.args[2];
            shown.push_back(category + "|" + cell[1] + "|" + cell[2] + "|" + cell[3] + "|" + cell[4]);
        }
        for (const Item& i : kItems) {
            const auto first = std::find_if(purchases_.begin(), purchases_.end(),
                                            [&](const PurchaseRow& r) { return r.code == i.code; });
            if (stock_[i.code] >= range.first && stock_[i.code] <= range.second)
                expected.push_back(std::string(i.category) + "|" + i.code + "|" + i.description + "|" +
                                   std::to_string(stock_[i.code]) + "|" + moneyShort(first->retail));
        }
        EXPECT_EQ(rowDifference(shown, expected), "");
    }
    prompts_ = {};

    // Items that did not move (sales report 12) in one category: those delivered in the period
    // that no document line ever carried, without a delivery since the period's end less the
    // days asked for; the page header names the moved end.
    struct Unmoved {
        Period period;
        int daysBack;
        size_t listed; // the shelf item, or nothing when its delivery counts as recent
    };
    for (const Unmoved& u : {Unmoved{kMonth, 0, 1}, Unmoved{{QDate(2026, 2, 9), QDate(2026, 2, 15)}, 2, 1},
                             Unmoved{{QDate(2026, 2, 9), QDate(2026, 2, 15)}, 3, 0}}) {
        const QDate movedTo = u.period.to.addDays(-u.daysBack);
        SCOPED_TRACE("sales 12 " + day(u.period.from) + "-" + day(u.period.to) + " back " + std::to_string(u.daysBack));
        prompts_.days = u.daysBack;
        salesreports::SalesCriteria stationery;
        stationery.categories = {"ΧΑΡΤΙΚΑ"};
        std::vector<std::string> shown, expected, headers;
        for (const RecordedCall& c : salesReport("12", u.period, stationery)) {
            if (c.member == "PageHeaderText")
                headers.push_back(c.args[0]);
            if (c.member == "AddTable" && c.args[5] == "true") {
                const auto cell = cells(c.args[2]);
                ASSERT_EQ(cell.size(), 4u) << c.args[2];
                shown.push_back(cell[1] + "|" + cell[2] + "|" + cell[3]);
            }
        }
        for (const Item& i : kItems) {
            bool delivered = false, recent = false;
            for (const PurchaseRow& r : purchases_)
                if (r.code == i.code) {
                    delivered = delivered || u.period.holds(r.date);
                    recent = recent || r.date >= movedTo;
                }
            if (std::string(i.category) == "ΧΑΡΤΙΚΑ" && delivered && !recent && !everSold_.count(i.code))
                expected.push_back(std::string(i.code) + "|" + i.description + "|" + std::to_string(stock_[i.code]));
        }
        EXPECT_EQ(rowDifference(shown, expected), "");
        EXPECT_EQ(shown.size(), u.listed);
        EXPECT_EQ(
            headers,
            std::vector<std::string>{"|Είδη που δεν έχουν κινηθεί από " + day(u.period.from) + " έως " + day(movedTo)});
    }
    prompts_ = {};

    // Sales documents (stock report 4): every live document of the period with its type, date,
    // lines, net value, VAT and total. A typed-over total brings the line's net value and VAT
    // along, so such a document's net and VAT add up to its total but for the rounding of each.
    // All types, then the two kinds of return ticked.
    StockCriteria returnTypes;
    returnTypes.documentTypes = {types_[CustomerReturnKind], types_[SupplierReturnKind]};
    auto ticked = [this](const StockCriteria& c, Kind kind) {
        return c.documentTypes.empty() ||
            std::find(c.documentTypes.begin(), c.documentTypes.end(), types_[kind]) != c.documentTypes.end();
    };
    for (const StockCriteria& criteria : {StockCriteria{}, returnTypes})
        for (const Period& p : periods) {
            SCOPED_TRACE("stock 4 " + day(p.from) + "-" + day(p.to) + " types " +
                         std::to_string(criteria.documentTypes.size()));
            std::vector<std::string> shown, expected;
            std::string type, heading, lines;
            std::vector<std::string> lineTexts;
            for (const RecordedCall& c : stockReport("4", p, criteria)) {
                if (c.member == "WriteText" && c.args[0].find(" με σειρά ") != std::string::npos) {
                    const size_t at = c.args[0].find(" της ");
                    heading = type + "|" + c.args[0].substr(at + std::string(" της ").size(), 10);
                    lineTexts.clear();
                } else if (c.member == "WriteText" && c.args[0].rfind("Αξία πρό ΦΠΑ=", 0) == 0) {
                    heading += "|" + c.args[0];
                } else if (c.member == "WriteText" && c.args[0].rfind("Αξία ΦΠΑ συνολικά= ", 0) == 0) {
                    heading += "|" + c.args[0];
                } else if (c.member == "WriteText" && c.args[0].rfind("Σύνολο = ", 0) == 0) {
                    std::sort(lineTexts.begin(), lineTexts.end());
                    std::string all;
                    for (const std::string& l : lineTexts)
                        all += "|" + l;
                    shown.push_back(heading + "|" + c.args[0] + all);
                } else if (c.member == "WriteText") {
                    type = c.args[0];
                } else if (c.member == "AddTable") {
                    const auto cell = cells(c.args[2]);
                    ASSERT_EQ(cell.size(), 5u) << c.args[2];
                    lineTexts.push_back(cell[1] + " x " + cell[2]);
                }
            }
            for (const auto& [aa, d] : documents_) {
                if (!p.holds(d.date) || !ticked(criteria, d.kind))
                    continue;
                const NetAndVat v = netAndVat(d, articles_);
                std::vector<std::string> texts;
                for (const LedgerLine& l : d.lines)
                    texts.push_back(articles_.at(l.code).description + " x " + money(l.quantity * 100));
                std::sort(texts.begin(), texts.end());
                std::string all;
                for (const std::string& l : texts)
                    all += "|" + l;
                expected.push_back(std::string(kTypeNames[d.kind]) + "|" + day(d.date) +
                                   "|Αξία πρό ΦΠΑ=" + money(centsOfMills(v.net0 + v.net18)) + "|Αξία ΦΠΑ συνολικά= " +
                                   money(centsOfMills(v.vat18)) + "|Σύνολο = " + money(d.total()) + "\r" + all);
            }
            EXPECT_EQ(rowDifference(shown, expected), "");
        }

    // VAT of the documents (stock report 5): per document type the net value and VAT of each
    // rate over the period, each a sum of the documents', then the totals row.
    for (const StockCriteria& criteria : {StockCriteria{}, returnTypes})
        for (const Period& p : periods) {
            SCOPED_TRACE("stock 5 " + day(p.from) + "-" + day(p.to) + " types " +
                         std::to_string(criteria.documentTypes.size()));
            std::map<std::string, std::array<int64_t, 10>> perType; // thousandths
            for (const auto& [aa, d] : documents_)
                if (p.holds(d.date) && ticked(criteria, d.kind)) {
                    const NetAndVat v = netAndVat(d, articles_);
                    auto& row = perType[kTypeNames[d.kind]];
                    row[0] += v.net0;
                    row[6] += v.net18;
                    row[7] += v.vat18;
                }
            // Only the rates some row carries take columns (the 0 % pair when none does).
            std::vector<size_t> shownRates;
            for (size_t k = 0; k < 5; ++k)
                for (const auto& [type, row] : perType)
                    if (centsOfMills(row[2 * k]) != 0 || centsOfMills(row[2 * k + 1]) != 0) {
                        shownRates.push_back(k);
                        break;
                    }
            if (shownRates.empty())
                shownRates.push_back(0);
            std::vector<std::string> expected;
            std::array<Cents, 10> totals{};
            for (const auto& [type, row] : perType) {
                std::string text = type;
                for (size_t k : shownRates)
                    for (size_t n : {2 * k, 2 * k + 1}) {
                        text += "|" + money(centsOfMills(row[n]));
                        totals[n] += centsOfMills(row[n]);
                    }
                expected.push_back(text);
            }
            if (!perType.empty()) {
                std::string text;
                for (size_t k : shownRates)
                    for (size_t n : {2 * k, 2 * k + 1})
                        text += "|" + money(totals[n]);
                expected.push_back(text);
            }
            std::vector<std::string> shown;
            for (const RecordedCall& c : stockReport("5", p, criteria))
                if (c.member == "AddTable") {
                    const auto cell = cells(c.args[2]);
                    std::string text = cell[1];
                    for (size_t n = 2; n < cell.size(); ++n)
                        text += "|" + cell[n];
                    shown.push_back(text);
                }
            EXPECT_EQ(rowDifference(shown, expected), "");
        }

    // Stock at the end of a day (sales report 15): every item of other goods bought up to the
    // day, its purchases (a stock rebuild's purchase correction among them) less what sales and
    // returns to the supplier took out, plus what customers brought back (a decided mend: the
    // report's own rule leaves customer returns out, so its stock would drift from the stock
    // kept), at its cost without VAT, with the value per VAT rate of each category.
    for (const Period& p : periods) {
        const QDate at = p.to;
        SCOPED_TRACE("sales 15 at " + day(at));
        salesreports::SalesCriteria criteria;
        criteria.fromBox = day(at);
        criteria.toBox = day(at);
        std::vector<std::string> expected;
        std::map<std::string, Cents> at18;
        for (const Item& i : kItems) {
            int64_t bought = 0, out = 0;
            bool listed = false;
            for (const PurchaseRow& r : purchases_)
                if (r.code == i.code && r.date <= at) {
                    bought += r.pieces;
                    listed = true;
                }
            for (const auto& [aa, d] : documents_)
                if (d.date <= at)
                    for (const LedgerLine& l : d.lines)
                        if (l.code == i.code)
                            out += d.kind == CustomerReturnKind ? -l.quantity : l.quantity;
            if (!listed)
                continue;
            const Cents unit = i.cost * 100 / 118;
            expected.push_back(std::string(i.category) + "//" + i.code + "|" + i.description + "|" +
                               std::to_string(bought - out) + "|" + money(unit) + "|" + money(unit * (bought - out)) +
                               "|18");
            at18[i.category] += unit * (bought - out);
        }
        for (const auto& [category, sum] : at18)
            for (const char* rate : {"  0%", "  4%", "  8%", " 18%", " 36%", "4,5%", "  9%", " 19%"})
                expected.push_back(category + "//Αξια σε ΦΠΑ " + rate + "    = " +
                                   money(std::string(rate) == " 18%" ? sum : 0));
        std::vector<std::string> shown = tableRows(salesReport("15", p, criteria), [](std::string& t) {
            if (t == "ΧΑΡΤΙΚΑ" || t == "ΠΑΙΧΝΙΔΙΑ")
                return 1;
            return t.rfind("Αξια σε ΦΠΑ", 0) == 0 ? 3 : 0;
        });
        EXPECT_EQ(rowDifference(shown, expected), "");
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", regional::roundedText(seconds, 2));
    EXPECT_LT(seconds, 30.0);
}

} // namespace
} // namespace kiostra::test
