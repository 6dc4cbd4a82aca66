/*
 * Runs the item changes (code, description, category, active flag, barcode, department, stock,
 * price) and the catalogue search against a small set of items built anew for each test. A change
 * gets a picked item and a new value, refuses bad input with a message, asks for confirmation, and
 * then writes. Tests tell what was written by the stamp in AA_katasthmatos, which differs from the
 * one the fixture rows start with, and by the FileCopyPermit setting, which some changes leave at
 * 1. The price change touches neither, so its tests read the price itself.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "common/StoreSettings.h"
#include "items/CodeChange.h"
#include "platform/Settings.h"

namespace kiostra::test {
namespace {

using items::PickedItem;

std::string copyPermit()
{
    // The default equals the text that SetUp saves, so a missing setting and one that no change
    // has written read the same.
    return settings::get("Zentara", "Stoixeia", "FileCopyPermit", "unset");
}

class CodeChangeTest : public MaintenanceTest {
protected:
    // FieldChangesReachTheRowsOfTheirOldValue also calls this by hand between its cases, so it
    // must build the whole starting state on its own.
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // Code 100 gets three Eidos rows: this catalogue row, a purchase row and a deleted one.
        // The catalogue row goes in first because tests look up its price under AA 1001, and an
        // item added ahead of it could shift that number.
        const int64_t cat = addItem(
            {.code = "100", .description = "ΜΟΛΥΒΙ", .barcode = "5201", .category = "ΓΡΑΦΙΚΗ", .department = 3});
        addItem({.code = "100",
                 .description = "ΜΟΛΥΒΙ",
                 .pieces = 5,
                 .date = "2026-01-02 00:00:00",
                 .supplier = 7,
                 .number = "1",
                 .barcode = "5201"});
        addItem({.code = "100",
                 .description = "ΜΟΛΥΒΙ",
                 .pieces = 2,
                 .date = "2026-01-03 00:00:00",
                 .deleted = 9,
                 .barcode = "5201"});
        addStock("100", 4 + 3, cat); // 4 once the two sales below have moved it
        // The sales below leave this row at 0 and lower only the other one, which is why the
        // search later finds 100/0 and 100/4.
        addStock("100", 0, cat);     // a duplicate stock row
        const int64_t doc = addDocumentType();
        addSale(doc, "100", 1);
        addSale(doc, "100", 2);
        // Other items: one with the same description, one without a barcode.
        const int64_t other = addItem({.code = "200", .description = "ΜΟΛΥΒΙ", .barcode = "5201"});
        // Code 200 shares both description and barcode with the pencil, so changes that match on
        // either of them reach its row too.
        addStock("200", 1 + 1, other); // 1 after its sale
        const int64_t plain = addItem({.code = "300", .description = "ΓΟΜΑ", .barcode = ""});
        addStock("300", 1, plain);
        // This item has no stock row, which keeps it out of the search results, yet its code still
        // counts as taken.
        addItem({.code = "400", .description = "ΞΥΣΤΡΑ", .barcode = ""});
        addSale(doc, "200", 1);
        // A change may leave the flag at 1, so it is put back to a value that shows whether the
        // next change wrote it.
        settings::save("Zentara", "Stoixeia", "FileCopyPermit", "unset");
    }
    // Code, description and barcode as they stood when the item was picked; the changes find their
    // rows by these old values.
    const PickedItem pencil{"100", "ΜΟΛΥΒΙ", "5201"};
    // Counts the rows a change has written in one table. Fixture rows carry kOldStamp, so 0 means
    // that no stamped write took place.
    int64_t stamped(const char* table)
    {
        return count(std::string("SELECT count(*) FROM ") + table + " WHERE AA_katasthmatos = ?", {kStamp});
    }
    int64_t stampedAnywhere() { return stamped("Eidos") + stamped("Posothta_eidvn") + stamped("Eidh_timologioy"); }
};

TEST_F(CodeChangeTest, CodeChangeReachesEveryTableAndRow)
{
    messages_.answers = {MsgResult::Yes};
    ASSERT_EQ(items::ChangeItemCode(db(), messages_, pencil, "1000"), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να γίνει η μεταβολή του κωδικού;");
    EXPECT_EQ(messages_.last().title, "Μεταβολή κωδικού");
    // Catalogue, purchase and deleted rows; both stock rows; every document line.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '1000' AND AA_katasthmatos = ?", {kStamp}), 3);
    EXPECT_EQ(
        count("SELECT count(*) FROM Posothta_eidvn WHERE Kvdikos_eidoys = '1000' AND AA_katasthmatos = ?", {kStamp}),
        2);
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = '1000' AND AA_katasthmatos = ?", {kStamp}),
              2);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '100'"), 0);
    // The sale of code 200 keeps its old stamp, so the change did not spill over to another item's
    // lines.
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = '200' AND AA_katasthmatos = ?", {kOldStamp}),
              1);
    EXPECT_EQ(copyPermit(), "1");
}

TEST_F(CodeChangeTest, CodeChangeFailingInItsLastTableChangesNothing)
{
    // The trigger makes each update of the stock table fail. The rows of Eidos and Eidh_timologioy
    // must then still hold the old code and stamp, which needs all three updates to succeed or be
    // undone together.
    db().execute("CREATE TRIGGER fail_stock BEFORE UPDATE ON Posothta_eidvn BEGIN SELECT RAISE(ABORT, 'locked'); END");
    messages_.answers = {MsgResult::Yes};
    EXPECT_EQ(items::ChangeItemCode(db(), messages_, pencil, "1000"), Outcome::Failed);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '100'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = '100'"), 2);
    EXPECT_EQ(stampedAnywhere(), 0);
    EXPECT_EQ(copyPermit(), "1"); // the flag is up again whatever happened
}

TEST_F(CodeChangeTest, RefusalsShowTheirMessageAndWriteNothing)
{
    const PickedItem none{};
    const PickedItem noBarcode{"300", "ΓΟΜΑ", ""};
    // Picked while listed, its catalogue row removed since: only a purchase row is left.
    addItem({.code = "900", .description = "ΣΒΗΣΜΕΝΟ", .pieces = 1, .date = "2026-01-02 00:00:00"});
    const PickedItem catalogueGone{"900", "ΣΒΗΣΜΕΝΟ", ""};
    // The change is held as a function so that it runs inside the loop, after the messages have
    // been cleared, and not while the table is being built.
    struct Case {
        const char* name;
        std::function<Outcome()> change;
        const char* message;
    };
    // The pencil's own code and barcode are refused like those of another item, because the check
    // finds them in use. The stock text 99999999999 is above 2147483647, the largest 32-bit value,
    // and gets the same message as an empty one.
    const Case cases[] = {
        {"code, nothing picked", [&] { return items::ChangeItemCode(db(), messages_, none, "9"); },
         items::kNoItemPicked},
        {"code, empty new", [&] { return items::ChangeItemCode(db(), messages_, pencil, ""); },
         "Δεν έχετε ορίσει το νέο κωδικό"},
        {"code of another item", [&] { return items::ChangeItemCode(db(), messages_, pencil, "300"); },
         "Ο κωδικός χρησιμοποιείται από άλλο είδος"},
        {"code of a catalogue-less item", [&] { return items::ChangeItemCode(db(), messages_, pencil, "400"); },
         "Ο κωδικός χρησιμοποιείται από άλλο είδος"},
        {"code equal to the old", [&] { return items::ChangeItemCode(db(), messages_, pencil, "100"); },
         "Ο κωδικός χρησιμοποιείται από άλλο είδος"},
        {"description, empty new", [&] { return items::ChangeItemDescription(db(), messages_, pencil, ""); },
         "Δεν έχετε ορίσει τη νέα περιγραφή"},
        {"description taken", [&] { return items::ChangeItemDescription(db(), messages_, pencil, "ΓΟΜΑ"); },
         "Η περιγραφή  χρησιμοποιείται από άλλο είδος"},
        {"description, nothing picked", [&] { return items::ChangeItemDescription(db(), messages_, none, "ΝΕΟ"); },
         items::kNoItemPicked},
        {"category not chosen", [&] { return items::ChangeItemCategory(db(), messages_, pencil, ""); },
         items::kNoNewCategory},
        {"active flag, nothing picked", [&] { return items::ChangeItemActiveFlag(db(), messages_, none, true); },
         items::kNoItemPicked},
        {"barcode, empty new", [&] { return items::ChangeItemBarcode(db(), messages_, pencil, ""); },
         "Δεν έχετε ορίσει το νέο BARCODE"},
        {"barcode of an item without one", [&] { return items::ChangeItemBarcode(db(), messages_, noBarcode, "777"); },
         items::kItemWithoutBarcode},
        {"barcode already used", [&] { return items::ChangeItemBarcode(db(), messages_, pencil, "5201"); },
         "To BARCODE χρησιμοποιείται από άλλο είδος"},
        {"department not chosen", [&] { return items::ChangeItemDepartment(db(), messages_, pencil, std::nullopt); },
         "Δεν έχετε ορίσει τη νέα κατηγορία της ταμειακής"},
        {"department, nothing picked", [&] { return items::ChangeItemDepartment(db(), messages_, none, 4); },
         items::kNoItemPicked},
        {"stock, empty", [&] { return items::ChangeItemStock(db(), messages_, pencil, ""); },
         "Δεν έχετε ορίσει τη νέα ποσότητα"},
        {"stock beyond 32 bits", [&] { return items::ChangeItemStock(db(), messages_, pencil, "99999999999"); },
         "Δεν έχετε ορίσει τη νέα ποσότητα"},
        {"stock, nothing picked", [&] { return items::ChangeItemStock(db(), messages_, none, "5"); },
         items::kNoItemPicked},
        {"price of letters", [&] { return items::ChangeItemPrice(db(), messages_, pencil, "ΑΒΓ"); },
         "Δεν έχετε ορίσει σωστά τη νέα τιμή"},
        {"price, nothing picked", [&] { return items::ChangeItemPrice(db(), messages_, none, "1"); },
         items::kNoItemPicked},
        {"price, catalogue row gone", [&] { return items::ChangeItemPrice(db(), messages_, catalogueGone, "1"); },
         items::kNoCatalogueRowForPrice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        // A Yes is ready so that a change slipping past its check would go on to write and be
        // caught below. The single message expected shows that the refusal came before the
        // question.
        messages_.answers = {MsgResult::Yes};
        EXPECT_EQ(c.change(), Outcome::Refused);
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, c.message);
        EXPECT_EQ(messages_.last().title, "Προσοχή");
        EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        EXPECT_EQ(stampedAnywhere(), 0);
        // The price change sets no stamp, so the stamp count alone would miss it; 2.5 is the price
        // the row starts with.
        EXPECT_DOUBLE_EQ(value("SELECT timh_pvlhshs FROM Eidos WHERE AA = 1001").toDouble(), 2.5);
        // A refused change must not touch the flag, so the input has to be checked before the flag
        // is written.
        EXPECT_EQ(copyPermit(), "unset");
    }
    // The category change without a picked item ends without a word.
    messages_.shown.clear();
    // Without an item this change still returns Refused, but unlike the others it shows no
    // message.
    EXPECT_EQ(items::ChangeItemCategory(db(), messages_, none, "ΧΑΡΤΙ"), Outcome::Refused);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(CodeChangeTest, FieldChangesReachTheRowsOfTheirOldValue)
{
    struct Case {
        const char* name;
        std::function<Outcome()> change;
        const char* check; // rows carrying the new value afterwards
        int64_t rows;
        const char* permitAfter; // "unset" where the change leaves the flag alone
    };
    // Four rows means the three of code 100 plus the one of code 200; the department change
    // reaches that one as well. Category and active flag are counted within code 100 only, hence
    // 3. An inactive item is stored as -1, not 1.
    const Case cases[] = {
        // Every row with the old description, also those of code 200.
        {"description", [&] { return items::ChangeItemDescription(db(), messages_, pencil, "ΜΟΛΥΒΙ HB"); },
         "SELECT count(*) FROM Eidos WHERE Perigrafh = 'ΜΟΛΥΒΙ HB' AND AA_katasthmatos = 14016065", 4, "unset"},
        {"category", [&] { return items::ChangeItemCategory(db(), messages_, pencil, "ΧΑΡΤΙ"); },
         "SELECT count(*) FROM Eidos WHERE KATHGORIA_PROIONTOS = 'ΧΑΡΤΙ' AND Kvdikos = '100' AND AA_katasthmatos = 14016065",
         3, "1"},
        {"inactive", [&] { return items::ChangeItemActiveFlag(db(), messages_, pencil, true); },
         "SELECT count(*) FROM Eidos WHERE Exei_epistraffei = -1 AND Kvdikos = '100' AND AA_katasthmatos = 14016065", 3,
         "1"},
        // Every row with the old barcode, also those of code 200.
        {"barcode", [&] { return items::ChangeItemBarcode(db(), messages_, pencil, "777"); },
         "SELECT count(*) FROM Eidos WHERE barcode = '777' AND AA_katasthmatos = 14016065", 4, "1"},
        {"department", [&] { return items::ChangeItemDepartment(db(), messages_, pencil, 12); },
         "SELECT count(*) FROM Eidos WHERE Kathgoria_tameiakhs = 12 AND AA_katasthmatos = 14016065", 4, "1"},
        // Both stock rows of the code, the duplicate too.
        {"stock", [&] { return items::ChangeItemStock(db(), messages_, pencil, "25"); },
         "SELECT count(*) FROM Posothta_eidvn WHERE synolo_posothtas = 25 AND Kvdikos_eidoys = '100' AND AA_katasthmatos = 14016065",
         2, "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh rows: after the description change, for example, the pencil's old
        // description would match nothing. The pair also stays balanced, since the framework has
        // run SetUp before the test and runs TearDown after it.
        TearDown();
        SetUp();
        messages_.answers = {MsgResult::Yes};
        ASSERT_EQ(c.change(), Outcome::Done);
        EXPECT_EQ(count(c.check), c.rows);
        EXPECT_EQ(copyPermit(), c.permitAfter);
        // Codes 300 and 400 share no code, description or barcode with the pencil, so none of the
        // changes may stamp them.
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos IN ('300', '400') AND AA_katasthmatos = ?", {kStamp}),
                  0);
    }
}

TEST_F(CodeChangeTest, ActiveFlagGoesBothWays)
{
    // One answer for each of the two calls, as each asks for its own confirmation.
    messages_.answers = {MsgResult::Yes, MsgResult::Yes};
    ASSERT_EQ(items::ChangeItemActiveFlag(db(), messages_, pencil, true), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να απενεργοποιηθεί το είδος;");
    ASSERT_EQ(items::ChangeItemActiveFlag(db(), messages_, pencil, false), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να απενεργοποιηθεί το είδος;");
    // Switching back must clear the -1 on all rows of the code, the purchase and deleted ones
    // included.
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = '100' AND Exei_epistraffei <> 0"), 0);
}

TEST_F(CodeChangeTest, PriceChangeEditsTheFirstCatalogueRowOnly)
{
    addItem({.code = "100", .description = "ΜΟΛΥΒΙ ΔΙΠΛΟ"}); // a second catalogue row of the code
    struct Case {
        const char* typed;
        double stored;
    };
    // The period groups thousands and the comma marks decimals, so 1.234,50 is stored as 1234.5.
    // Blanks are accepted as a price of 0, while letters are refused.
    for (const Case& c : {Case{"1.234,50", 1234.5}, Case{"   ", 0.0}}) {
        SCOPED_TRACE(c.typed);
        messages_.answers = {MsgResult::Yes};
        ASSERT_EQ(items::ChangeItemPrice(db(), messages_, pencil, c.typed), Outcome::Done);
        EXPECT_EQ(messages_.last().title, "Μεταβολή αξιας");
        EXPECT_DOUBLE_EQ(value("SELECT timh_pvlhshs FROM Eidos WHERE AA = 1001").toDouble(), c.stored);
        // Exactly one row may differ from 2.5, so the purchase row, the deleted row and the second
        // catalogue row keep their price.
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE timh_pvlhshs <> 2.5"), 1);
        EXPECT_EQ(stampedAnywhere(), 0);
        EXPECT_EQ(copyPermit(), "unset");
    }
}

TEST_F(CodeChangeTest, NoAnswerChangesNothing)
{
    messages_.answers = {MsgResult::No};
    // Declined is kept apart from Refused: the input was valid and the user said no. The flag is
    // still unset, so it must not be written before the answer.
    EXPECT_EQ(items::ChangeItemCode(db(), messages_, pencil, "1000"), Outcome::Declined);
    EXPECT_EQ(stampedAnywhere(), 0);
    EXPECT_EQ(copyPermit(), "unset");
}

TEST_F(CodeChangeTest, SearchListsCatalogueRowsWithStockRows)
{
    // This code begins with 5, so a search for 100 can find the item only through its barcode
    // 100777. Being inactive does not hide it.
    const int64_t inactive =
        addItem({.code = "5000", .description = "ΑΝΕΝΕΡΓΟ", .returned = true, .barcode = "100777"});
    addStock("5000", 0, inactive);
    // Code 1009 begins with 100 and has a stock row, yet it is missing from the results below:
    // press items are left out.
    const int64_t press = addItem({.code = "1009", .description = "ΕΦΗΜΕΡΙΔΑ", .press = true});
    addStock("1009", 3, press);
    addItem({.code = "10%", .description = "ΠΟΣΟΣΤΟ"});
    addStock("10%", 1);

    // Joins code and stock into one text, such as 100/4, so that one comparison covers the rows
    // found, their stock and their order.
    auto codes = [&](const std::string& code, const std::string& description) {
        std::vector<std::string> out;
        for (const auto& r : items::SearchCatalogueItems(db(), code, description))
            out.push_back(r.code + "/" + r.stock.toText());
        return out;
    };
    // Code or barcode begins with the text; the pencil's two stock rows give two entries.
    EXPECT_EQ(codes(" 100 ", ""), (std::vector<std::string>{"5000/0", "100/0", "100/4"}));
    // Both texts must match. By code alone 10 would also find 10% and 5000; the lower-case
    // description narrows it to the pencil.
    EXPECT_EQ(codes("10", "μολ"), (std::vector<std::string>{"100/0", "100/4"}));
    // The typed % is a character, not a wildcard; an item without a stock row is not listed.
    EXPECT_EQ(codes("10%", ""), (std::vector<std::string>{"10%/1"}));
    EXPECT_EQ(codes("", "ΞΥΣ"), std::vector<std::string>{});
    // Empty texts filter nothing: two entries for 100 and one each for 200, 300, 5000 and 10%. The
    // pencil's purchase and deleted rows add no entries.
    EXPECT_EQ(codes("", "").size(), 6u);

    const auto rows = items::SearchCatalogueItems(db(), "300", "");
    ASSERT_EQ(rows.size(), 1u);
    // The code is set to the right in 15 places (12 blanks and 300), and the description is filled
    // up to 25 characters (4 letters and 21 blanks).
    EXPECT_EQ(rows[0].display, std::string(12, ' ') + "300 " + std::string(15, ' ') + " ΓΟΜΑ" + std::string(21, ' '));
}

} // namespace
} // namespace kiostra::test
