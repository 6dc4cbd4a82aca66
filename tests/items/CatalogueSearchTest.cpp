// The items window's catalogue search: rows, order and repeats against a plain reference query,
// page by page, and the plans that keep it fast on a full store.
#include "common/PagedListModel.h"
#include "items/ItemsCatalogue.h"
#include "tests/items/ItemsFixture.h"

#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

using items::CatalogueEntry;

class CatalogueSearch : public ItemsTest {
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        Transaction tx(db());
        // Written directly: the purchase never makes identical catalogue rows, rows without a
        // stock row or supplier, and a catalogue this size would take it too long.
        int aa = 1000;
        auto item = [&](const std::string& code, const std::string& barcode, const std::string& description,
                        int64_t supplier, bool stock = true, const char* date = "1800-01-01 00:00:00") {
            db().execute("INSERT INTO Eidos (AA, Kvdikos, barcode, Perigrafh, Perigrafh_teyxoys, Hmeromhnia_Deltioy,"
                         " aa_promhueyth, einaiDiagrameno, EinaiTyposOrZentara) VALUES (?, ?, ?, ?, '', ?, ?, 0, 0)",
                         {++aa, code, barcode, description, std::string(date), supplier});
            if (stock)
                db().execute("INSERT INTO Posothta_eidvn (AA, Kvdikos_eidoys, synolo_posothtas) VALUES (?, ?, 1)",
                             {aa, code});
        };
        // Codes of every length with shared prefixes, so the right-aligned order differs from
        // the plain one.
        for (int i = 0; i < 60; ++i) {
            item("E" + std::to_string(i), "520" + std::to_string(1000 + i), "ΕΙΔΟΣ " + std::to_string(i),
                 i % 2 ? beta_ : alpha_);
            item("E00" + std::to_string(i), "", "είδος β " + std::to_string(i), 1);
        }
        item("ΚΑΦΕΣ1", "111", "Καφές ελληνικός", alpha_);
        item("καφες2", "112", "ΚΑΦΈΣ ΦΊΛΤΡΟΥ", beta_);
        item("ΚΑΦΈΣ3", "113", "καφεσ", alpha_);
        item("A%1", "9%9", "ΜΕ ΤΟΙΣ ΕΚΑΤΟ", alpha_);
        item("A_1", "9_9", "ΜΕ ΚΑΤΩ ΠΑΥΛΑ", alpha_);
        item("AB1", "9AB", "ΑΒ", beta_);
        item("520X", "E5", "κωδικός σαν barcode", alpha_);
        // Identical rows (shown once) and rows that differ only by supplier (both shown).
        for (int i = 0; i < 4; ++i)
            item("DUP", "7", "ΙΔΙΟ", alpha_);
        item("DUP", "7", "ΙΔΙΟ", beta_);
        // Not listed: no stock row, a purchase row, a deleted row, a press item, no supplier.
        item("NOSTOCK", "", "ΧΩΡΙΣ ΑΠΟΘΕΜΑ", alpha_, false);
        item("E1", "", "ΑΓΟΡΑ", alpha_, true, "2026-12-13 00:00:00");
        item("DEL1", "", "ΔΙΑΓΡΑΜΜΕΝΟ", alpha_);
        db().execute("UPDATE Eidos SET einaiDiagrameno = 3 WHERE Kvdikos = 'DEL1'");
        item("PRESS1", "", "ΕΦΗΜΕΡΙΔΑ", alpha_);
        db().execute("UPDATE Eidos SET EinaiTyposOrZentara = -1 WHERE Kvdikos = 'PRESS1'");
        item("NOSUP", "", "ΧΩΡΙΣ ΠΡΟΜΗΘΕΥΤΗ", 77);
        tx.commit();
    }

    // The plain query the search must agree with: every condition as a LIKE, the list text
    // sorted under the collation, repeats dropped.
    std::vector<std::pair<std::string, std::string>> reference(const std::string& code, const std::string& description)
    {
        const std::string sql =
            "SELECT substr('               ', 1, max(0, 15 - length(coalesce(e.Kvdikos, ''))))"
            " || substr(coalesce(e.Kvdikos, ''), 1, 15) || ' '"
            " || substr('               ', 1, max(0, 15 - length(coalesce(e.barcode, ''))))"
            " || substr(coalesce(e.barcode, ''), 1, 15) || ' '"
            " || substr(coalesce(e.Perigrafh, '') || '                         ', 1, 25) || ' '"
            " || coalesce(e.Perigrafh_teyxoys, '') AS shown, e.Kvdikos, p.AA"
            " FROM Eidos e NOT INDEXED JOIN Promhueytes p ON p.AA = e.aa_promhueyth"
            " WHERE e.Hmeromhnia_Deltioy = '1800-01-01 00:00:00' AND e.einaiDiagrameno = 0"
            " AND e.EinaiTyposOrZentara = 0 AND EXISTS (SELECT 1 FROM Posothta_eidvn s WHERE s.Kvdikos_eidoys = e.Kvdikos)"
            " AND (?1 = '' OR e.Kvdikos LIKE ?2 ESCAPE '\\' OR e.barcode LIKE ?2 ESCAPE '\\')"
            " AND (?3 = '' OR e.Perigrafh LIKE ?4 ESCAPE '\\')"
            " ORDER BY shown COLLATE GREEK_NOCASE, e.Kvdikos, p.AA";
        const std::string c = trim(code), d = trim(description);
        Statement st = db().prepare(sql);
        st.bindAll({c, escapeLike(c) + "%", d, escapeLike(d) + "%"});
        std::vector<std::pair<std::string, std::string>> out;
        std::string last;
        while (st.step()) {
            const std::string key = st.column(0).toText() + "|" + st.column(1).toText() + "|" + st.column(2).toText();
            if (key == last)
                continue;
            last = key;
            out.emplace_back(st.column(0).toText(), st.column(1).toText());
        }
        return out;
    }
    static std::string trim(std::string s)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        while (!s.empty() && s.front() == ' ')
            s.erase(s.begin());
        return s;
    }
    // The list as the window shows it: pages of `pageSize` rows read as it scrolls to the end.
    std::vector<std::pair<std::string, std::string>> paged(const std::string& code, const std::string& description,
                                                           int pageSize)
    {
        const items::CatalogueQuery q = items::CatalogueSearchQuery(db(), code, description);
        PagedListModel model(nullptr, pageSize);
        std::optional<CatalogueEntry> previous;
        model.setQuery(db(), q.sql, q.params, [&previous](Statement& st) -> std::optional<PagedListModel::Row> {
            auto e = items::ReadCatalogueRow(st, previous);
            if (!e)
                return std::nullopt;
            return PagedListModel::Row{QString::fromStdString(e->text), QString::fromStdString(e->code)};
        });
        EXPECT_LE(model.rowCount(), pageSize);
        while (model.canFetchMore({}))
            model.fetchMore({});
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.emplace_back(model.text(i).toStdString(), model.id(i).toString().toStdString());
        return out;
    }
    std::string plan(const std::string& code, const std::string& description)
    {
        const items::CatalogueQuery q = items::CatalogueSearchQuery(db(), code, description);
        Statement st = db().prepare("EXPLAIN QUERY PLAN " + q.sql);
        st.bindAll(q.params);
        std::string out;
        while (st.step())
            out += st.column(3).toText() + "\n";
        return out;
    }
};

struct Search {
    const char* code;
    const char* description;
};
const Search kSearches[] = {
    {"", ""},      {"E", ""},     {"e0", ""},       {"E00", ""},
    {"E005", ""},  {"E0059", ""}, {"520", ""},      {"5201", ""},
    {"ΚΑΦ", ""},   {"καφέ", ""},  {"καφεσ", ""},    {"ΚΑΦΕΣ", ""},
    {"A%", ""},    {"A_", ""},    {"%", ""},        {"_", ""},
    {"DUP", ""},   {" E1 ", ""},  {"", "ΕΙΔ"},      {"", "είδος"},
    {"", "ΚΑΦΕΣ"}, {"", "καφέσ"}, {"E", "ΕΙΔΟΣ 1"}, {"5", "κωδ"},
    {"ZZZ", ""},   {"", "ΖΖΖ"},   {"'", "'"},       {"E0123456789ABCDEF", ""},
};

TEST_F(CatalogueSearch, ListsWhatThePlainQueryListsInItsOrderAcrossPageEdges)
{
    for (const Search& s : kSearches) {
        SCOPED_TRACE(std::string("code '") + s.code + "' description '" + s.description + "'");
        const auto expected = reference(s.code, s.description);
        std::vector<std::pair<std::string, std::string>> whole;
        for (const CatalogueEntry& e : items::SearchCatalogue(db(), s.code, s.description))
            whole.emplace_back(e.text, e.code);
        EXPECT_EQ(whole, expected);
        // Pages of 3 put the four identical rows across a page edge.
        for (int page : {3, 7, 300})
            EXPECT_EQ(paged(s.code, s.description, page), expected) << "pages of " << page;
    }
}

TEST_F(CatalogueSearch, RepeatsShowOnceAndOtherSuppliersStay)
{
    const auto list = items::SearchCatalogue(db(), "DUP", "");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].supplier, alpha_);
    EXPECT_EQ(list[1].supplier, beta_);
}

TEST_F(CatalogueSearch, EverySearchReadsAnIndexNotTheTable)
{
    // Enough rows under one prefix to take the walk along the display order too.
    {
        Transaction tx(db());
        for (int i = 0; i < 1200; ++i) {
            const std::string code = "W" + std::to_string(100000 + i);
            db().execute("INSERT INTO Eidos (AA, Kvdikos, barcode, Perigrafh, Hmeromhnia_Deltioy, aa_promhueyth)"
                         " VALUES (?, ?, ?, 'ΠΟΛΛΑ', '1800-01-01 00:00:00', ?)",
                         {5000 + i, code, "88" + std::to_string(i), alpha_});
            db().execute("INSERT INTO Posothta_eidvn (AA, Kvdikos_eidoys) VALUES (?, ?)", {5000 + i, code});
        }
        tx.commit();
    }
    for (const Search& s : {Search{"", ""}, Search{"W1", ""}, Search{"88", ""}, Search{"E005", ""}, Search{"", "ΠΟΛ"},
                            Search{"", "ΚΑΦ"}, Search{"88", "ΠΟΛ"}}) {
        SCOPED_TRACE(std::string("code '") + s.code + "' description '" + s.description + "'");
        const std::string p = plan(s.code, s.description);
        EXPECT_EQ(p.find("SCAN e\n"), std::string::npos) << p;
        EXPECT_NE(p.find("INDEX"), std::string::npos) << p;
        EXPECT_EQ(paged(s.code, s.description, 50), reference(s.code, s.description));
    }
    // A narrow code prefix seeks its range instead of walking the catalogue.
    EXPECT_NE(plan("W1000", "").find("SEARCH e USING INDEX Eidos_Kvdikos_seira"), std::string::npos)
        << plan("W1000", "");
}

} // namespace
} // namespace kiostra::test
