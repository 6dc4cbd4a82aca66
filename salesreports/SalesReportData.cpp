#include "salesreports/SalesReportData.h"

#include "database/Cipher.h"
#include "database/StoreSchema.h"
#include "database/UserDatabase.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"
#include "salesreports/ReportTexts.h"

#include <QString>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kiostra::salesreports {

namespace {

// Purchase rows carry the supplier document's date, always after 1/1/1980.
constexpr const char* kPurchasesAfter = "1980-01-01 00:00:00";
constexpr const char* kItemListFrom = "1801-01-01 00:00:00";

std::string dbDate(const QDate& d)
{
    return regional::toDbText(d);
}

QDate dateOf(const Value& v)
{
    const auto dt = regional::fromDbText(v.toText());
    return dt ? dt->date() : QDate();
}

// "col >= ? AND col < ?": the whole of both days, whatever time a row carries.
std::string periodCondition(const std::string& column, const Period& period, Params& params)
{
    params.emplace_back(dbDate(period.from));
    params.emplace_back(dbDate(period.to.addDays(1)));
    return column + " >= ? AND " + column + " < ?";
}

std::string kindCondition(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Sale: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::CustomerReturn: return "p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio = 0";
    case DocumentKind::SupplierReturn: return "p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio <> 0";
    }
    return "0";
}

// " AND col IN (?, ?, ...)" for the chosen entries; nothing when none is chosen.
std::string inList(const std::string& column, const std::vector<std::string>& values, Params& params)
{
    if (values.empty())
        return {};
    std::string sql = " AND " + column + " IN (";
    for (size_t i = 0; i < values.size(); ++i) {
        sql += i ? ", ?" : "?";
        params.emplace_back(values[i]);
    }
    return sql + ")";
}

// Live lines of live documents of one kind in the period, with their type and (unless the
// caller looks it up itself) their item row.
std::string linesFrom(DocumentKind kind, const Period& period, Params& params, bool joinItemRow = true)
{
    // The period picks the documents by their date index first; their lines follow.
    return std::string(" FROM Timologio t"
                       " CROSS JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA"
                       " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy") +
        (joinItemRow ? " JOIN Eidos e ON e.AA = l.AA_eidoys" : "") + " WHERE " +
        periodCondition("t.Hmeromhnia", period, params) + " AND t.einaiDiagrameno = 0 AND l.einaiDiagrameno = 0 AND " +
        kindCondition(kind);
}

// A number as the engine orders and groups it: NULL before any value.
struct Number {
    bool present = false;
    double value = 0;
    Number() = default;
    explicit Number(const Value& v) : present(!v.isNull()), value(present ? v.toDouble() : 0) {}
    bool operator==(const Number& o) const { return present == o.present && value == o.value; }
    bool operator<(const Number& o) const { return present != o.present ? !present : value < o.value; }
};

std::string firstChars(const std::string& text, int n)
{
    return QString::fromStdString(text).left(n).toStdString();
}

template <class Row, class Read>
std::vector<Row> rows(Database& db, const std::string& sql, const Params& params, Read read)
{
    std::vector<Row> out;
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.step())
        out.push_back(read(st));
    return out;
}

std::string text(const Statement& st, int i)
{
    return st.column(i).toText();
}
int64_t whole(const Statement& st, int i)
{
    return st.column(i).toInt64();
}
double real(const Statement& st, int i)
{
    return st.column(i).toDouble();
}

// Rows the line reads hand out at a time, unless fewer are left (or a run of their first key is
// longer: runs are never split).
constexpr size_t kRowsAtOnce = 500;

// Puts the lines in runs of their first sort key, `firstKey(line)` from 0 to keys - 1, keeping
// the order they were read in within a run. Run k is [result[k], result[k + 1]).
template <class Line, class FirstKey>
std::vector<size_t> intoRuns(std::vector<Line>& lines, size_t keys, FirstKey firstKey)
{
    std::vector<size_t> start(keys + 1, 0);
    for (const Line& l : lines)
        ++start[size_t(firstKey(l)) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<size_t> at(start.begin(), start.end() - 1);
    std::vector<Line> sorted(lines.size());
    for (Line& l : lines)
        sorted[at[size_t(firstKey(l))]++] = std::move(l);
    lines = std::move(sorted);
    return start;
}

} // namespace

// Item rows by id: a table for the usual dense ids, a map for the rest.
class SalesReportData::ItemRows {
public:
    struct Row {
        int category = 0; // the category's rank, 0 for NULL
        Value press;      // EinaiTyposOrZentara
    };

    explicit ItemRows(Database& db)
    {
        // Categories are ranked once, in the collation's order: texts it holds equal share a
        // rank and are shown as the first of them read.
        TextRanks categories;
        std::vector<std::pair<int64_t, Row>> read;
        Statement st =
            db.prepare("SELECT AA, KATHGORIA_PROIONTOS, EinaiTyposOrZentara FROM Eidos WHERE AA IS NOT NULL");
        int64_t highest = -1;
        while (st.step()) {
            const Value category = st.column(1);
            read.emplace_back(st.column(0).toInt64(),
                              Row{category.isNull() ? 0 : categories.add(category.toText()), st.column(2)});
            highest = std::max(highest, read.back().first);
        }
        categories.rank();
        for (size_t id = 1; id < categories.count(); ++id) {
            const auto rank = size_t(categories.rankOf(int(id)));
            if (rank >= categoryTexts_.size())
                categoryTexts_.resize(rank + 1);
            if (categoryTexts_[rank].empty())
                categoryTexts_[rank] = categories.text(int(id));
        }
        const int64_t tableSize = std::min<int64_t>(highest + 1, 4 * int64_t(read.size()) + 1024);
        slots_.assign(size_t(std::max<int64_t>(tableSize, 0)), -1);
        rows_.reserve(read.size());
        for (auto& [id, row] : read) {
            row.category = row.category == 0 ? 0 : categories.rankOf(row.category);
            if (id >= 0 && id < tableSize)
                slots_[size_t(id)] = int32_t(rows_.size());
            else
                farSlots_[id] = int32_t(rows_.size());
            rows_.push_back(std::move(row));
        }
    }

    const Row* find(const Value& id) const
    {
        if (id.isNull())
            return nullptr;
        const int64_t n = id.toInt64();
        int32_t slot = -1;
        if (n >= 0 && n < int64_t(slots_.size())) {
            slot = slots_[size_t(n)];
        } else if (const auto it = farSlots_.find(n); it != farSlots_.end()) {
            slot = it->second;
        }
        return slot < 0 ? nullptr : &rows_[size_t(slot)];
    }

    // By rank; NULL's (rank 0) is empty.
    const std::vector<std::string>& categoryTexts() const { return categoryTexts_; }

private:
    std::vector<std::string> categoryTexts_{std::string()};
    std::vector<Row> rows_;
    std::vector<int32_t> slots_;
    std::unordered_map<int64_t, int32_t> farSlots_;
};

class SalesReportData::LineItems {
public:
    LineItems(const ItemRows& rows, const std::vector<std::string>& chosen) : rows_(rows)
    {
        // As the column's collation compares them; a row without a category is in none.
        if (chosen.empty())
            return;
        inChosen_.assign(rows.categoryTexts().size(), false);
        for (size_t rank = 1; rank < inChosen_.size(); ++rank)
            for (const std::string& c : chosen)
                if (greek::compare(rows.categoryTexts()[rank], c) == 0)
                    inChosen_[rank] = true;
        narrowed_ = true;
    }

    const ItemRows::Row* find(const Value& id) const
    {
        const ItemRows::Row* row = rows_.find(id);
        if (row && narrowed_ && !inChosen_[size_t(row->category)])
            return nullptr;
        return row;
    }

    const std::vector<std::string>& categoryTexts() const { return rows_.categoryTexts(); }

private:
    const ItemRows& rows_;
    bool narrowed_ = false;
    std::vector<bool> inChosen_;
};

SalesReportData::SalesReportData(Database& db) : db_(db) {}
SalesReportData::~SalesReportData() = default;

SalesReportData::LineItems SalesReportData::lineItems(const std::vector<std::string>& categories)
{
    if (!itemRows_)
        itemRows_ = std::make_unique<ItemRows>(db_);
    return LineItems(*itemRows_, categories);
}

template <class Each>
void SalesReportData::eachLine(const std::string& sql, const Params& params, const LineItems& items, Each each)
{
    Statement st = db_.prepare(sql);
    st.bindAll(params);
    while (st.step()) {
        if (const auto* item = items.find(st.column(0)))
            each(st, *item);
    }
}

std::vector<std::string> SalesReportData::categoryNames()
{
    return rows<std::string>(db_,
                             "SELECT Perigrafh FROM Kathgories_proiontvn WHERE einaiDiagrameno = 0"
                             " ORDER BY Perigrafh",
                             {}, [](const Statement& st) { return text(st, 0); });
}

std::vector<ItemSearchRow> SalesReportData::searchItems(const std::string& code, const std::string& description,
                                                        const std::vector<std::string>& categories)
{
    Params params;
    std::string sql = "SELECT DISTINCT e.Kvdikos, e.Perigrafh, e.Perigrafh_teyxoys, s.synolo_posothtas"
                      " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
                      " WHERE e.Exei_epistraffei = 0";
    const std::string c = QString::fromStdString(code).trimmed().toStdString();
    if (!c.empty()) {
        sql += " AND (e.Kvdikos LIKE ? ESCAPE '\\' OR e.barcode LIKE ? ESCAPE '\\')";
        params.emplace_back(escapeLike(c) + "%");
        params.emplace_back(escapeLike(c) + "%");
    }
    const std::string d = QString::fromStdString(description).trimmed().toStdString();
    if (!d.empty()) {
        sql += " AND e.Perigrafh LIKE ? ESCAPE '\\'";
        params.emplace_back(escapeLike(d) + "%");
    }
    sql += " AND e.einaiDiagrameno = 0 AND e.Hmeromhnia_Deltioy = ? AND e.EinaiTyposOrZentara = 0";
    params.emplace_back(kCatalogueDate);
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY e.Kvdikos";
    return rows<ItemSearchRow>(db_, sql, params, [](const Statement& st) {
        std::string codeText = text(st, 0);
        return ItemSearchRow{itemSearchShown(codeText, text(st, 1), text(st, 2)), codeText};
    });
}

std::vector<TakingsRow> SalesReportData::takings(DocumentKind kind, const Period& period,
                                                 const std::vector<std::string>& operators, bool cardOnly)
{
    Params params;
    std::string sql = "SELECT t.Hmeromhnia, SUM(t.Synolikh_ajia), coalesce(t.Xhrhsths, '')"
                      " FROM Timologio t JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
                      " WHERE " +
        periodCondition("t.Hmeromhnia", period, params) + " AND " + kindCondition(kind) +
        " AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0";
    // A document keeps the first 25 characters of its operator's name.
    std::vector<std::string> stored;
    for (const auto& name : operators)
        stored.push_back(firstChars(name, 25));
    sql += inList("t.Xhrhsths", stored, params);
    if (cardOnly)
        sql += " AND t.Ejoflhsh = 2";
    sql += " GROUP BY t.Hmeromhnia, t.Xhrhsths ORDER BY t.Hmeromhnia, t.Xhrhsths";
    return rows<TakingsRow>(db_, sql, params, [](const Statement& st) {
        return TakingsRow{dateOf(st.column(0)), real(st, 1), text(st, 2)};
    });
}

std::vector<CategoryQuantity> SalesReportData::categoryQuantities(DocumentKind kind, const Period& period,
                                                                  const std::vector<std::string>& categories)
{
    std::vector<CategoryQuantity> out;
    for (const CategoryTotal& t : categoryTotals(kind, period, categories, {}))
        out.push_back({t.category, t.quantity});
    return out;
}

RowRuns<SaleLine> SalesReportData::saleLines(DocumentKind kind, const Period& period,
                                             const std::vector<std::string>& codes, Content content)
{
    // Ordered here, not by the engine: see ReportTexts.h.
    Params params;
    std::string sql = "SELECT l.AA_eidoys, l.Kvdjios, l.Perigrafh, l.Posothta, l.ajiaSeEyro, l.AA" +
        linesFrom(kind, period, params, false);
    sql += inList("l.Kvdjios", codes, params);
    struct Line {
        int order; // the description's rank (its text id until ranked)
        TextArena::Ref code, description;
        int64_t quantity;
        Number value, id;
    };
    struct Lines {
        std::vector<Line> lines;
        std::vector<size_t> runs;
        size_t next = 0;
        TextArena texts;
    };
    auto s = std::make_shared<Lines>();
    const LineItems items = lineItems({});
    // Each description is ranked once in the collation's order: the lines then compare on
    // whole numbers, and a run of one description is put in order when its turn comes.
    TextRanks descriptions;
    int lastDescription = 0;
    eachLine(sql, params, items, [&](const Statement& st, const ItemRows::Row& item) {
        if (content != Content::Both && item.press.isNull())
            return;
        if ((content == Content::OtherGoods && item.press.toDouble() != 0) ||
            (content == Content::Press && item.press.toDouble() == 0))
            return;
        s->lines.push_back({descriptions.add(st, 2, lastDescription), s->texts.add(st, 1), s->texts.add(st, 2),
                            whole(st, 3), Number(st.column(4)), Number(st.column(5))});
    });
    descriptions.rank();
    size_t ranks = 1;
    for (Line& l : s->lines) {
        l.order = descriptions.rankOf(l.order);
        ranks = std::max(ranks, size_t(l.order) + 1);
    }
    s->runs = intoRuns(s->lines, ranks, [](const Line& l) { return l.order; });
    // Sales by description, then line value; returns by description; rows alike in those in
    // the order of their line numbers (unique), so the order is whole.
    const bool byValue = kind == DocumentKind::Sale;
    return RowRuns<SaleLine>([s, byValue] {
        const auto less = [byValue](const Line& a, const Line& b) {
            if (byValue && !(a.value == b.value))
                return a.value < b.value;
            return a.id < b.id;
        };
        std::vector<SaleLine> out;
        while (s->next + 1 < s->runs.size() && out.size() < kRowsAtOnce) {
            const auto begin = s->lines.begin() + ptrdiff_t(s->runs[s->next]);
            const auto end = s->lines.begin() + ptrdiff_t(s->runs[s->next + 1]);
            ++s->next;
            std::sort(begin, end, less);
            for (auto l = begin; l != end; ++l)
                out.push_back({s->texts.text(l->code), s->texts.text(l->description), l->quantity,
                               l->value.present ? l->value.value : 0});
        }
        return out;
    });
}

std::optional<QDate> SalesReportData::nextLineDay(DocumentKind kind, const QDate& from, const QDate& to)
{
    // The documents in date order from `from` on, through their date index, until one has a
    // live line: each call reads on from where the last one found its day.
    Params params;
    const std::string sql = "SELECT t.Hmeromhnia FROM Timologio t"
                            " CROSS JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy WHERE " +
        periodCondition("t.Hmeromhnia", Period{from, to}, params) + " AND t.einaiDiagrameno = 0 AND " +
        kindCondition(kind) +
        " AND EXISTS (SELECT 1 FROM Eidh_timologioy l WHERE l.AA_timologioy = t.AA AND l.einaiDiagrameno = 0)"
        " ORDER BY t.Hmeromhnia LIMIT 1";
    Statement& st = db_.cached(sql);
    st.bindAll(params);
    std::optional<QDate> day;
    if (st.step())
        day = dateOf(st.column(0));
    st.reset();
    return day;
}

std::vector<DayItemRow> SalesReportData::dayItems(DocumentKind kind, const Period& period,
                                                  const std::vector<std::string>& codes)
{
    Params params;
    std::string sql = "SELECT t.Hmeromhnia, l.Kvdjios, l.Perigrafh, SUM(l.Posothta), SUM(l.ajiaSeEyro)" +
        linesFrom(kind, period, params);
    sql += inList("l.Kvdjios", codes, params);
    sql += " GROUP BY t.Hmeromhnia, l.Kvdjios, l.Perigrafh, t.AA, l.AA_eidoys, l.ajiaSeEyro, l.Posothta"
           " ORDER BY t.Hmeromhnia, l.Perigrafh, min(l.AA)";
    return rows<DayItemRow>(db_, sql, params, [](const Statement& st) {
        // The value travels rounded to cents, as the report shows it.
        const double cents = regional::rounded(real(st, 4), 2);
        return DayItemRow{dateOf(st.column(0)), text(st, 1), text(st, 2), whole(st, 3), cents};
    });
}

std::vector<PurchaseRow> SalesReportData::purchases(const Period& period, const std::vector<std::string>& categories)
{
    Params params{Value(kPurchasesAfter)};
    std::string sql = "SELECT coalesce(e.KATHGORIA_PROIONTOS, ''), e.Kvdikos, e.Perigrafh, SUM(e.posothta),"
                      " round(e.timh_pvlhshs, 2), e.Ajia_ana_temaxio, e.fpa"
                      " FROM Eidos e WHERE e.Hmeromhnia_Deltioy > ? AND " +
        periodCondition("e.Hmeromhnia_Deltioy", period, params) +
        " AND e.Exei_epistraffei = 0 AND e.EinaiTyposOrZentara = 0 AND e.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql +=
        " GROUP BY e.KATHGORIA_PROIONTOS, e.Kvdikos, e.Perigrafh, round(e.timh_pvlhshs, 2), e.fpa, e.Ajia_ana_temaxio"
        " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, e.Kvdikos";
    return rows<PurchaseRow>(db_, sql, params, [](const Statement& st) {
        return PurchaseRow{text(st, 0), text(st, 1), text(st, 2),      whole(st, 3),
                           real(st, 4), real(st, 5), int(whole(st, 6))};
    });
}

RowRuns<LineGroup> SalesReportData::lineGroups(DocumentKind kind, const Period& period,
                                               const std::vector<std::string>& categories,
                                               const std::vector<std::string>& codes, bool byDate)
{
    // Grouped and ordered here, not by the engine: see ReportTexts.h.
    Params params;
    std::string sql = "SELECT l.AA_eidoys, l.Perigrafh, l.Kvdjios, t.Hmeromhnia, l.ajiaSeEyro, l.Posothta" +
        linesFrom(kind, period, params, false);
    sql += inList("l.Kvdjios", codes, params);
    struct Line {
        int category, date; // ranks (the date's text id until ranked)
        TextArena::Ref description, code;
        Number value, quantity;
        int64_t pieces;
        int descriptionRank = 0, codeRank = 0; // within the line's run, once its turn comes
    };
    struct Lines {
        std::vector<Line> lines;
        std::vector<size_t> runs;
        size_t next = 0;
        TextArena texts;
        std::vector<std::string> categories; // by rank
        std::vector<QDate> days;             // by rank
    };
    auto s = std::make_shared<Lines>();
    const LineItems items = lineItems(categories);
    s->categories = items.categoryTexts();
    TextRanks dates(TextRanks::Order::Bytes);
    int lastDate = 0;
    eachLine(sql, params, items, [&](const Statement& st, const ItemRows::Row& item) {
        s->lines.push_back({item.category, dates.add(st, 3, lastDate), s->texts.add(st, 1), s->texts.add(st, 2),
                            Number(st.column(4)), Number(st.column(5)), whole(st, 5)});
    });
    dates.rank(); // dates in bytes: every text its own rank
    s->days.resize(dates.count());
    for (size_t id = 0; id < dates.count(); ++id)
        s->days[size_t(dates.rankOf(int(id)))] = dateOf(Value(dates.text(int(id))));
    for (Line& l : s->lines)
        l.date = dates.rankOf(l.date);
    // Runs of the first key (category, or date) are put in order one at a time.
    s->runs = byDate ? intoRuns(s->lines, s->days.size(), [](const Line& l) { return l.date; })
                     : intoRuns(s->lines, s->categories.size(), [](const Line& l) { return l.category; });
    return RowRuns<LineGroup>([s, byDate] {
        // By category, description, code and date, or by date first; then value and quantity.
        const auto compare = [byDate](const Line& a, const Line& b) {
            if (byDate && a.date != b.date)
                return a.date < b.date ? -1 : 1;
            if (a.category != b.category)
                return a.category < b.category ? -1 : 1;
            if (a.descriptionRank != b.descriptionRank)
                return a.descriptionRank < b.descriptionRank ? -1 : 1;
            if (a.codeRank != b.codeRank)
                return a.codeRank < b.codeRank ? -1 : 1;
            if (!byDate && a.date != b.date)
                return a.date < b.date ? -1 : 1;
            if (!(a.value == b.value))
                return a.value < b.value ? -1 : 1;
            if (!(a.quantity == b.quantity))
                return a.quantity < b.quantity ? -1 : 1;
            return 0;
        };
        std::vector<LineGroup> out;
        while (s->next + 1 < s->runs.size() && out.size() < kRowsAtOnce) {
            const auto begin = s->lines.begin() + ptrdiff_t(s->runs[s->next]);
            const auto end = s->lines.begin() + ptrdiff_t(s->runs[s->next + 1]);
            ++s->next;
            // The run's descriptions and codes are ranked once in the collation's order, so that
            // its lines compare on whole numbers instead of calling the collation at every step.
            TextRanks descriptionRanks, codeRanks;
            for (auto l = begin; l != end; ++l) {
                l->descriptionRank = descriptionRanks.add(s->texts, l->description);
                l->codeRank = codeRanks.add(s->texts, l->code);
            }
            descriptionRanks.rank();
            codeRanks.rank();
            for (auto l = begin; l != end; ++l) {
                l->descriptionRank = descriptionRanks.rankOf(l->descriptionRank);
                l->codeRank = codeRanks.rankOf(l->codeRank);
            }
            // Alike lines keep the order they were read in: a group shows the texts of its first line.
            std::stable_sort(begin, end, [&](const Line& a, const Line& b) { return compare(a, b) < 0; });
            for (auto first = begin; first != end;) {
                int64_t pieces = 0;
                auto last = first;
                for (; last != end && compare(*first, *last) == 0; ++last)
                    pieces += last->pieces;
                out.push_back({s->categories[size_t(first->category)], s->texts.text(first->description),
                               s->texts.text(first->code), pieces, s->days[size_t(first->date)],
                               first->value.present ? first->value.value : 0, first->pieces});
                first = last;
            }
        }
        return out;
    });
}

std::vector<CategoryTotal> SalesReportData::categoryTotals(DocumentKind kind, const Period& period,
                                                           const std::vector<std::string>& categories,
                                                           const std::vector<std::string>& codes)
{
    // The three kinds are summed in one pass over the period's lines, on the first section's
    // call: the later sections read them from here instead of walking the period again.
    if (!totals_ || totals_->period.from != period.from || totals_->period.to != period.to ||
        totals_->categories != categories || totals_->codes != codes)
        totals_ = std::make_unique<KindTotals>(sumCategories(period, categories, codes));
    return totals_->byKind[size_t(kind)];
}

SalesReportData::KindTotals SalesReportData::sumCategories(const Period& period,
                                                           const std::vector<std::string>& categories,
                                                           const std::vector<std::string>& codes)
{
    // Summed here per category of the line's item row: the engine would look up every line's
    // item row and sort the period's lines to group them.
    Params params;
    std::string sql = "SELECT l.AA_eidoys, l.Posothta, l.ajiaSeEyro, p.Eisagei_sthn_apouhkh, p.DenMetexeiStoTameio"
                      " FROM Timologio t CROSS JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA"
                      " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy WHERE " +
        periodCondition("t.Hmeromhnia", period, params) +
        " AND t.einaiDiagrameno = 0 AND l.einaiDiagrameno = 0 AND ((p.Eisagei_sthn_apouhkh = 0) <>"
        " (p.DenMetexeiStoTameio = 0) OR (p.Eisagei_sthn_apouhkh = 0 AND p.DenMetexeiStoTameio = 0))";
    sql += inList("l.Kvdjios", codes, params);
    const LineItems items = lineItems(categories);
    struct Sum {
        bool seen = false;
        int64_t quantity = 0;
        double value = 0;
    };
    // By kind, then by the category's rank, NULL first.
    std::array<std::vector<Sum>, 3> sums;
    for (auto& kindSums : sums)
        kindSums.resize(items.categoryTexts().size());
    eachLine(sql, params, items, [&](const Statement& st, const ItemRows::Row& item) {
        // The kind as its type's two flags tell it (a flag without a value is of no kind).
        const bool stocks = st.column(3).toDouble() != 0, outsideTill = st.column(4).toDouble() != 0;
        const DocumentKind kind = stocks ? DocumentKind::CustomerReturn
            : outsideTill                ? DocumentKind::SupplierReturn
                                         : DocumentKind::Sale;
        Sum& sum = sums[size_t(kind)][size_t(item.category)];
        sum.seen = true;
        const Value pieces = st.column(1);
        if (pieces.isNull())
            return;
        // A group of n equal lines is worth n times its line value; a line of 0 pieces adds nothing.
        sum.quantity += pieces.toInt64();
        if (const double q = pieces.toDouble(); q != 0)
            sum.value += q * (st.column(2).toDouble() / q);
    });
    KindTotals out{period, categories, codes, {}};
    for (size_t k = 0; k < sums.size(); ++k)
        for (size_t rank = 0; rank < sums[k].size(); ++rank)
            if (sums[k][rank].seen)
                out.byKind[k].push_back({items.categoryTexts()[rank], sums[k][rank].quantity, sums[k][rank].value});
    return out;
}

std::vector<StockRangeRow> SalesReportData::stockInRange(int64_t lowest, int64_t highest,
                                                         const std::vector<std::string>& categories,
                                                         const std::vector<std::string>& codes)
{
    Params params{Value(lowest), Value(highest)};
    std::string sql = "SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas, coalesce(e.KATHGORIA_PROIONTOS, ''),"
                      " e.timh_pvlhshs FROM Eidos e JOIN Posothta_eidvn s ON e.AA = s.aa_eidoys"
                      " WHERE e.einaiDiagrameno = 0 AND s.synolo_posothtas BETWEEN ? AND ?"
                      " AND e.EinaiTyposOrZentara = 0 AND s.einaiDiagrameno = 0 AND e.Exei_epistraffei = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += inList("e.Kvdikos", codes, params);
    sql += " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh, s.synolo_posothtas";
    return rows<StockRangeRow>(db_, sql, params, [](const Statement& st) {
        return StockRangeRow{text(st, 0), text(st, 1), whole(st, 2), text(st, 3), real(st, 4)};
    });
}

std::vector<MovementRow> SalesReportData::movement(const std::vector<std::string>& categories)
{
    Params params{Value(kPurchasesAfter)};
    std::string sql = "SELECT e.Perigrafh, SUM(e.posothta), COUNT(e.Perigrafh), e.Kvdikos, s.synolo_posothtas,"
                      " coalesce(e.KATHGORIA_PROIONTOS, '')"
                      " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
                      " WHERE e.Hmeromhnia_Deltioy > ? AND e.Exei_epistraffei = 0 AND e.EinaiTyposOrZentara = 0"
                      " AND e.einaiDiagrameno = 0 AND s.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " GROUP BY e.Perigrafh, e.Kvdikos, s.synolo_posothtas, e.KATHGORIA_PROIONTOS"
           " ORDER BY 2 DESC, 3 ASC, e.Perigrafh ASC";
    return rows<MovementRow>(db_, sql, params, [](const Statement& st) {
        return MovementRow{text(st, 0), whole(st, 1), whole(st, 2), text(st, 3), whole(st, 4), text(st, 5)};
    });
}

std::vector<CatalogueRow> SalesReportData::catalogue(const std::vector<std::string>& categories)
{
    Params params{Value(kCatalogueDate)};
    std::string sql = "SELECT coalesce(KATHGORIA_PROIONTOS, ''), Perigrafh, timh_pvlhshs FROM Eidos"
                      " WHERE einaiDiagrameno = 0 AND Hmeromhnia_Deltioy = ?";
    sql += inList("KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY KATHGORIA_PROIONTOS, Perigrafh";
    return rows<CatalogueRow>(db_, sql, params, [](const Statement& st) {
        return CatalogueRow{text(st, 0), text(st, 1), real(st, 2)};
    });
}

std::vector<UnmovedRow> SalesReportData::neverSold(const std::string& category, const Period& period)
{
    Params params;
    std::string sql = "SELECT d.Kvdikos, d.Perigrafh, s.synolo_posothtas FROM"
                      " (SELECT DISTINCT e.Kvdikos, e.Perigrafh, e.einaiDiagrameno, e.KATHGORIA_PROIONTOS FROM Eidos e"
                      "  WHERE e.einaiDiagrameno = 0 AND e.KATHGORIA_PROIONTOS <> 'ΤΥΠΟΣ' AND " +
        periodCondition("e.Hmeromhnia_Deltioy", period, params) +
        "  AND NOT EXISTS (SELECT 1 FROM Eidh_timologioy l WHERE l.Kvdjios = e.Kvdikos)) d"
        " JOIN Posothta_eidvn s ON d.Kvdikos = s.Kvdikos_eidoys"
        " WHERE s.einaiDiagrameno = 0 AND d.KATHGORIA_PROIONTOS = ? ORDER BY d.Perigrafh";
    params.emplace_back(category);
    return rows<UnmovedRow>(db_, sql, params, [](const Statement& st) {
        return UnmovedRow{text(st, 0), text(st, 1), whole(st, 2)};
    });
}

std::set<std::string> SalesReportData::deliveredSince(const std::string& category, const QDate& since)
{
    std::set<std::string> codes;
    Statement st = db_.prepare("SELECT Kvdikos FROM Eidos WHERE einaiDiagrameno = 0 AND KATHGORIA_PROIONTOS = ?"
                               " AND Hmeromhnia_Deltioy >= ?");
    st.bindAll({Value(category), Value(dbDate(since))});
    while (st.step())
        codes.insert(text(st, 0));
    return codes;
}

std::vector<NegativeStockRow> SalesReportData::negativeStock(const std::vector<std::string>& categories)
{
    Params params;
    std::string sql = "SELECT s.synolo_posothtas, e.Perigrafh, coalesce(e.KATHGORIA_PROIONTOS, '')"
                      " FROM Posothta_eidvn s JOIN Eidos e ON s.aa_eidoys = e.AA"
                      " WHERE s.synolo_posothtas < 0 AND e.einaiDiagrameno = 0";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += " ORDER BY e.KATHGORIA_PROIONTOS, e.Perigrafh";
    return rows<NegativeStockRow>(db_, sql, params, [](const Statement& st) {
        return NegativeStockRow{whole(st, 0), text(st, 1), text(st, 2)};
    });
}

std::vector<StockBalanceRow> SalesReportData::stockBalances(const std::vector<std::string>& categories)
{
    // One stock row per code: the one that points to the catalogue row, else the first live
    // one, else the first; duplicates are leftovers that must not count the item twice.
    Params params{Value(kCatalogueDate)};
    std::string sql =
        "WITH balance AS ("
        " SELECT e.Kvdikos, e.Perigrafh, s.synolo_posothtas AS stock, e.Ajia_ana_temaxio, e.Ajia_deltioy, e.fpa,"
        "  e.KATHGORIA_PROIONTOS, e.timh_pvlhshs,"
        "  row_number() OVER (PARTITION BY e.AA ORDER BY s.aa_eidoys = e.AA DESC, s.einaiDiagrameno <> 0, s.AA) AS n"
        " FROM Eidos e JOIN Posothta_eidvn s ON e.Kvdikos = s.Kvdikos_eidoys"
        " WHERE e.Exei_epistraffei = 0 AND e.einaiDiagrameno = 0 AND e.Hmeromhnia_Deltioy = ?";
    sql += inList("e.KATHGORIA_PROIONTOS", categories, params);
    sql += ") SELECT DISTINCT Kvdikos, Perigrafh, stock, Ajia_ana_temaxio, Ajia_deltioy, fpa,"
           " coalesce(KATHGORIA_PROIONTOS, ''), timh_pvlhshs FROM balance WHERE n = 1"
           " ORDER BY KATHGORIA_PROIONTOS, Perigrafh, fpa";
    return rows<StockBalanceRow>(db_, sql, params, [](const Statement& st) {
        return StockBalanceRow{text(st, 0), text(st, 1),       whole(st, 2), real(st, 3),
                               real(st, 4), int(whole(st, 5)), text(st, 6),  real(st, 7)};
    });
}

std::vector<StockAtDateRow> SalesReportData::stockAtDate(const QDate& date, const std::vector<std::string>& categories)
{
    // Stock at the end of the day: purchases up to it, less the sales and supplier returns,
    // plus the customer returns. An item is listed once, under the description and category
    // of its latest purchase up to the date, among those in the chosen categories when some
    // are chosen (an item bought in a chosen category is listed however it was bought later);
    // without a catalogue row it costs 0. Codes meet without regard to case, as everywhere in
    // the store.
    const std::string dayAfter = dbDate(date.addDays(1));
    struct Sums {
        int64_t bought = 0, moved = 0;
        double cost = 0;
        int vat = 0;
        bool catalogued = false;
    };
    std::unordered_map<std::string, Sums> byCode;

    Statement bought = db_.prepare("SELECT Kvdikos, posothta FROM Eidos WHERE Hmeromhnia_Deltioy > ?"
                                   " AND Hmeromhnia_Deltioy < ? AND einaiDiagrameno = 0 AND Exei_epistraffei = 0");
    bought.bindAll({Value(kPurchasesAfter), Value(dayAfter)});
    while (bought.step())
        byCode[greek::fold(text(bought, 0))].bought += whole(bought, 1);

    Statement moved = db_.prepare(
        "SELECT l.Kvdjios, l.Posothta, p.Eisagei_sthn_apouhkh FROM Timologio t"
        " CROSS JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA"
        " JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy"
        " WHERE t.Hmeromhnia < ? AND l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
        " AND NOT (p.Eisagei_sthn_apouhkh <> 0 AND p.DenMetexeiStoTameio <> 0)");
    moved.bindAll({Value(dayAfter)});
    while (moved.step()) {
        auto it = byCode.find(greek::fold(text(moved, 0)));
        if (it != byCode.end())
            it->second.moved += moved.column(2).toBool() ? -whole(moved, 1) : whole(moved, 1);
    }

    Statement catalogue = db_.prepare("SELECT Kvdikos, Ajia_ana_temaxio, fpa FROM Eidos WHERE Hmeromhnia_Deltioy = ?"
                                      " AND einaiDiagrameno = 0 AND Exei_epistraffei = 0 AND EinaiTyposOrZentara = 0"
                                      " ORDER BY AA");
    catalogue.bindAll({Value(kCatalogueDate)});
    while (catalogue.step()) {
        auto it = byCode.find(greek::fold(text(catalogue, 0)));
        if (it != byCode.end() && !it->second.catalogued) {
            it->second.catalogued = true;
            it->second.cost = real(catalogue, 1);
            it->second.vat = int(whole(catalogue, 2));
        }
    }

    Params params{Value(kItemListFrom), Value(dayAfter)};
    std::string sql = "SELECT Kvdikos, coalesce(Perigrafh, ''), coalesce(KATHGORIA_PROIONTOS, '') FROM ("
                      " SELECT Kvdikos, Perigrafh, KATHGORIA_PROIONTOS,"
                      "  row_number() OVER (PARTITION BY Kvdikos ORDER BY Hmeromhnia_Deltioy DESC, AA DESC) AS n"
                      " FROM Eidos WHERE Hmeromhnia_Deltioy >= ? AND Hmeromhnia_Deltioy < ? AND einaiDiagrameno = 0"
                      " AND Exei_epistraffei = 0 AND EinaiTyposOrZentara = 0";
    sql += inList("KATHGORIA_PROIONTOS", categories, params);
    sql += ") WHERE n = 1 ORDER BY KATHGORIA_PROIONTOS, Perigrafh, Kvdikos";
    std::vector<StockAtDateRow> out;
    Statement listed = db_.prepare(sql);
    listed.bindAll(params);
    while (listed.step()) {
        auto it = byCode.find(greek::fold(text(listed, 0)));
        if (it == byCode.end())
            continue; // bought only before 1980: no purchase counts
        const Sums& s = it->second;
        out.push_back({text(listed, 0), text(listed, 1), text(listed, 2), s.bought - s.moved, s.cost, s.vat});
    }
    return out;
}

std::string itemSearchShown(const std::string& code, const std::string& description, const std::string& issue)
{
    const QString shown = QString::fromStdString(code).rightJustified(15, ' ', true) + ' ' +
        QString::fromStdString(description).left(25).leftJustified(25) + ' ' +
        QString::fromStdString(issue).left(15).leftJustified(15);
    return shown.toStdString();
}

std::vector<std::string> operatorNames(const std::filesystem::path& userDatabase)
{
    auto db = openUserDatabase(userDatabase);
    const std::string key = CredentialKey();
    std::vector<std::string> names;
    Statement st = db->prepare("SELECT uname FROM codes ORDER BY uname");
    while (st.step())
        names.push_back(DecipherText(st.column(0).toText(), key));
    return names;
}

} // namespace kiostra::salesreports
