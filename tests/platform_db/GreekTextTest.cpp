/*
 * Checks how Greek text is compared, matched and searched, first through greek::compare and
 * greek::like and then through SQL on a real table. Case and the final sigma make no difference,
 * while accents do. The GreekSql fixture keeps a table whose text field has a unique index, so
 * ordering, equality, LIKE and duplicate detection can be seen to follow the same rules.
 */
#include "platform/Database.h"
#include "platform/GreekText.h"
#include "platform/Schema.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

using namespace kiostra;

namespace {

// Only the sign of compare's result is tested, so its size is free to change.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(GreekCollation, ComparesCaseInsensitiveAccentSensitive)
{
    // Accents count only when the letters tie. So "ά" comes after "α" but before "β", and also
    // before "αα": without accents it is "α" against "αα", and the shorter one is first.
    const CompareCase cases[] = {
        {"ά", "Ά", 0},
        {"σ", "ς", 0},
        {"Σ", "ς", 0},
        {"ΣΟΦΙΑΣ", "σοφιας", 0},
        {"ΐ", "ΐ", 0},
        {"ϊ", "Ϊ", 0},
        {"ABC", "abc", 0},
        {"ά", "α", 1},
        {"α", "ά", -1},
        {"ά", "β", -1},
        {"ϊ", "ί", 1},
        {"ώ", "Ω", 1},
        {"αβ", "αβγ", -1},
        {"Zeta", "Ζήτα", -1},
        {"ά", "αα", -1},
        {"", "", 0},
        {"ε", "Έ", -1},
        {"ΈΝΑ", "ένα", 0},
        // Texts that share their first bytes, differing inside a character or past a truncated one.
        {"ΚΑΤΗΓΟΡΙΑ ά", "ΚΑΤΗΓΟΡΙΑ έ", -1},
        {"ΚΑΤΗΓΟΡΙΑ ά", "ΚΑΤΗΓΟΡΙΑ Ά", 0},
        {"ΚΑΤΗΓΟΡΙΑ ά", "κατηγορια α", 1},
        {"άβ", "Άβγ", -1},
        {"ΑΒ\xCE", "ΑΒ\xCE\x91", -1},
        {"\xCE\x91", "\xCE\xB1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(greek::compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the texts must flip the sign; a comparison that is not symmetric would upset
        // sorting and indexes.
        EXPECT_EQ(sign(greek::compare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

// An escape of 0 means that the pattern has no escape character.
struct LikeCase {
    const char* pattern;
    const char* text;
    char32_t escape;
    bool expected;
};

TEST(GreekLike, MatchesWildcardsCaseAndEscapes)
{
    // The underscore stands for one character, not one byte: "_α" matches "Να" although Ν takes
    // two bytes in UTF-8. In "50\%%" the first percent sign is literal and the second a wildcard.
    // A pattern that ends in a lone escape matches nothing, not even the text before it.
    const LikeCase cases[] = {
        {"καθ%", "ΚΑΘΗΜΕΡΙΝΗ", 0, true},
        {"%ΣΗ", "Ειδήσεις και ΕΙΔΗΣΗ", 0, true},
        {"%ς", "ΤΥΠΟΣ", 0, true},
        {"_α", "Να", 0, true},
        {"_α", "Νά", 0, false},
        {"ά%", "Άλφα", 0, true},
        {"a%b%c", "aXbYc", 0, true},
        {"a%b%c", "aXbY", 0, false},
        {"50\\%%", "50% off", U'\\', true},
        {"50\\%%", "500 off", U'\\', false},
        {"a\\_b", "a_b", U'\\', true},
        {"a\\_b", "axb", U'\\', false},
        {"a\\\\b", "a\\b", U'\\', true},
        {"%", "", 0, true},
        {"_", "", 0, false},
        {"abc\\", "abc", U'\\', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(greek::like(c.pattern, c.text, c.escape), c.expected) << c.pattern << " ~ " << c.text;
}

class GreekSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(tmp.root() / "g.mdb", Database::OpenMode::Create);
        createTable(
            *db,
            {"Names", {{"AA", FieldType::Long}, {"Onoma", FieldType::Text, 50, true}}, {{"Onoma", {"Onoma"}, true}}});
    }
    void add(int aa, const char* name) { db->execute("INSERT INTO Names VALUES (?, ?)", {aa, name}); }
    // Returns the first column of each row as text, which is why the numbers of AA are compared
    // with strings such as "4".
    std::vector<std::string> column(const std::string& sql, const Params& ps = {})
    {
        std::vector<std::string> out;
        Statement st = db->prepare(sql);
        st.bindAll(ps);
        while (st.step())
            out.push_back(st.column(0).toText());
        return out;
    }
    test::TempInstall tmp;
    std::unique_ptr<Database> db;
};

TEST_F(GreekSql, OrdersEqualsAndUniqueIndexFollowTheCollation)
{
    add(1, "βήτα");
    add(2, "Άλφα");
    add(3, "αλφάβητο");
    add(4, "Σοφιας");
    add(5, "γάμμα");
    // "Άλφα" comes before "αλφάβητο" because its letters are the start of the longer word; the
    // accent on the first letter does not get a say.
    EXPECT_EQ(column("SELECT Onoma FROM Names ORDER BY Onoma"),
              (std::vector<std::string>{"Άλφα", "αλφάβητο", "βήτα", "γάμμα", "Σοφιας"}));
    EXPECT_EQ(column("SELECT AA FROM Names WHERE Onoma = ?", {"ΣΟΦΙΑΣ"}), std::vector<std::string>{"4"});
    EXPECT_EQ(column("SELECT AA FROM Names WHERE Onoma = ?", {"σοφιας"}), std::vector<std::string>{"4"});
    EXPECT_EQ(column("SELECT AA FROM Names WHERE Onoma = ?", {"άλφα"}), std::vector<std::string>{"2"});
    EXPECT_TRUE(column("SELECT AA FROM Names WHERE Onoma = ?", {"αλφα"}).empty()); // accents count

    // Each of these equals a stored name once case is ignored, so the unique index must refuse it.
    // Without an exception, ADD_FAILURE records the name and the loop goes on.
    for (const char* dup : {"ΣΟΦΙΑΣ", "σοφιας", "ΣοφιαΣ", "ΆΛΦΑ"}) {
        try {
            add(9, dup);
            ADD_FAILURE() << dup << " was accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), dberr::DuplicateKey) << dup;
        }
    }
    EXPECT_NO_THROW(add(10, "αλφα")); // differs by accent only: a different name
}

TEST_F(GreekSql, LikeFindsGreekCaseInsensitiveAndLiteralWildcards)
{
    add(1, "100% ΚΑΦΕΣ");
    add(2, "1000 καφές");
    add(3, "a_b κόλλα");
    add(4, "axb κόλλα");
    add(5, "Εφημερίδα");
    // The doubled backslash is C++ notation; SQL receives ESCAPE with a single one.
    const std::string sql = "SELECT AA FROM Names WHERE Onoma LIKE ? ESCAPE '\\' ORDER BY AA";
    // escapeLike turns "100%" into "100\%", and the percent sign added after it is the wildcard.
    // So "1000 καφές" is not found.
    EXPECT_EQ(column(sql, {escapeLike("100%") + "%"}), std::vector<std::string>{"1"});
    EXPECT_EQ(column(sql, {escapeLike("a_b") + "%"}), std::vector<std::string>{"3"});
    EXPECT_EQ(column(sql, {"%" + escapeLike("ΚΌΛΛΑ")}), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(column(sql, {"εφημ%"}), std::vector<std::string>{"5"});
    // Without an ESCAPE clause the same matching applies. The final sigma folds, but "καφές" in
    // row 2 has an accent and stays out.
    EXPECT_EQ(column("SELECT AA FROM Names WHERE Onoma LIKE ? ORDER BY AA", {"%καφεσ"}), std::vector<std::string>{"1"});
    // The backslash has to be doubled as well, or it would escape the character after it.
    EXPECT_EQ(escapeLike("a%b_c\\d"), "a\\%b\\_c\\\\d");
}

} // namespace
