/*
 * Checks two repairs of stored rows: removing empty duplicate stock rows, and giving returned
 * press items their issue code. Both ask for confirmation through the scripted messages and report
 * an Outcome, and the tests then read the tables to see which rows changed. The fixture writes the
 * faulty states directly.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "items/StockCorrection.h"

namespace kiostra::test {
namespace {

class StockCorrectionTest : public MaintenanceTest {
protected:
    // Joins the text with the row's AA, since duplicates of one code show the same text and only
    // the AA tells which of them would be removed.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (const auto& e : items::ListEmptyDuplicateStockRows(db()))
            out.push_back(e.text + "#" + std::to_string(e.stockRowAa));
        return out;
    }
};

TEST_F(StockCorrectionTest, ListsEmptyDuplicatesButKeepsOneRowPerCode)
{
    addItem({.code = "A", .description = "ΑΛΦΑ"});
    // A has stock in one row, so its empty row can go.
    const int64_t aFull = addStock("A", 5);
    const int64_t aEmpty = addStock("A", 0);
    addItem({.code = "B", .description = "ΒΗΤΑ"});
    // Both rows of B are empty, so one must survive or the code would lose its stock record: the
    // first stays and the second is listed.
    const int64_t bFirst = addStock("B", 0);
    const int64_t bSecond = addStock("B", 0);
    addItem({.code = "C", .description = "ΓΑΜΜΑ"});
    addStock("C", 0); // single row: no duplicate
    addItem({.code = "D", .description = "ΔΕΛΤΑ", .deleted = 3});
    addStock("D", 0);
    addStock("D", 0); // no live item row: not listed
    addItem({.code = "E", .description = "ΕΨΙΛΟΝ"});
    addStock("E", 2);
    addStock("E", 3); // duplicates that hold stock

    EXPECT_EQ(
        listed(),
        (std::vector<std::string>{"A    ΑΛΦΑ#" + std::to_string(aEmpty), "B    ΒΗΤΑ#" + std::to_string(bSecond)}));

    messages_.answers = {MsgResult::Yes};
    int64_t removed = 0;
    ASSERT_EQ(items::RemoveEmptyDuplicateStockRows(db(), messages_, &removed), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να γίνει η μεταβολή των κινήσεων;");
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn WHERE AA IN (?, ?)", {aFull, bFirst}), 2);
    // Nine stock rows were added, and removing one of A and one of B leaves seven. C, D and E are
    // untouched.
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 7);
    EXPECT_TRUE(listed().empty());

    messages_.shown.clear();
    // The count argument may be left out. With nothing listed the call is refused with a notice,
    // and no question comes first.
    EXPECT_EQ(items::RemoveEmptyDuplicateStockRows(db(), messages_), Outcome::Refused);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Δεν υπάρχει τίποτε για διόρθωση");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
}

TEST_F(StockCorrectionTest, NoAnswerAndFailureKeepEveryRow)
{
    addItem({.code = "A", .description = "ΑΛΦΑ"});
    // The item took AA 1001, so these rows are 1002, 1003 and 1004. The first is kept and the
    // other two are up for deletion, which is why the trigger below names 1004.
    addStock("A", 0);
    addStock("A", 0);
    addStock("A", 0);
    messages_.answers = {MsgResult::No};
    EXPECT_EQ(items::RemoveEmptyDuplicateStockRows(db(), messages_), Outcome::Declined);
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 3);

    // The second deletion fails: the first one goes back with it.
    db().execute("CREATE TRIGGER fail_second BEFORE DELETE ON Posothta_eidvn WHEN OLD.AA = 1004"
                 " BEGIN SELECT RAISE(ABORT, 'locked'); END");
    messages_.answers = {MsgResult::Yes};
    EXPECT_EQ(items::RemoveEmptyDuplicateStockRows(db(), messages_), Outcome::Failed);
    // Row 1003 is back as well, so the deletions share one transaction and a failure midway leaves
    // no partial repair.
    EXPECT_EQ(count("SELECT count(*) FROM Posothta_eidvn"), 3);
}

// The code changes when an item is press, returned and has a stock row; the other rows each fail
// one of these conditions.
TEST_F(StockCorrectionTest, ReturnedPressItemsTakeTheirIssueCode)
{
    struct Row {
        const char* code;
        bool press;
        bool returned;
        bool stock;
        const char* codeAfter;
    };
    const Row rows[] = {
        {"P1", true, true, true, "ISSUE-P1"}, // returned press item
        {"P2", true, false, true, "P2"},      // press, not returned
        {"G1", false, true, true, "G1"},      // other goods marked inactive
        {"P3", true, true, false, "P3"},      // returned but without a stock row
    };
    std::vector<int64_t> items, stocks;
    for (const Row& r : rows) {
        // Every row gets an issue code, so a code that stays the same is due to the conditions and
        // not to a missing replacement.
        items.push_back(addItem({.code = r.code,
                                 .description = r.code,
                                 .returned = r.returned,
                                 .press = r.press,
                                 .issueCode = std::string("ISSUE-") + r.code}));
        // 0 stands for no stock row, and the checks below skip it.
        stocks.push_back(r.stock ? addStock(r.code, 1, items.back()) : 0);
    }
    // The second run meets P1 already changed and must give the same codes and still report Done,
    // so repeating the repair does no harm.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        messages_.answers = {MsgResult::Yes};
        ASSERT_EQ(items::ChangeReturnedPressCodes(db(), messages_), Outcome::Done);
        EXPECT_EQ(messages_.last().title, "Αλλαγή κωδικών");
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].code);
            const bool changed = std::string(rows[i].codeAfter) != rows[i].code;
            EXPECT_EQ(value("SELECT Kvdikos FROM Eidos WHERE AA = ?", {items[i]}).toText(), rows[i].codeAfter);
            // A changed item carries the current stamp, while the skipped ones keep kOldStamp,
            // which shows that they were not rewritten with the same values.
            EXPECT_EQ(value("SELECT AA_katasthmatos FROM Eidos WHERE AA = ?", {items[i]}).toInt64(),
                      changed ? kStamp : kOldStamp);
            if (stocks[i]) {
                // The stock row has to follow its item's code: P1's becomes ISSUE-P1, and the
                // others keep theirs.
                EXPECT_EQ(value("SELECT Kvdikos_eidoys FROM Posothta_eidvn WHERE AA = ?", {stocks[i]}).toText(),
                          rows[i].codeAfter);
            }
        }
    }
    messages_.answers = {MsgResult::No};
    EXPECT_EQ(items::ChangeReturnedPressCodes(db(), messages_), Outcome::Declined);
}

} // namespace
} // namespace kiostra::test
