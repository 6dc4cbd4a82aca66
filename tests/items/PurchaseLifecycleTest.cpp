/*
 * Runs the purchase operations against a real database and checks the rows they leave behind. An
 * insert, change or delete must move the purchase row in Eidos, the stock row in Posothta_eidvn
 * and the document totals in Ajies_timologioy together, or leave all three as they were. Most
 * tests store validEntry() first, which gives catalogue row 1 and purchase row 2, then load row 2
 * and hand the LoadedPurchase to the change or delete. Failures are provoked with triggers that
 * abort one write, and a dump() taken before is compared with one taken after. Later tests cover
 * VAT cutting, catalogue search and filling the entry from a picked row.
 */
#include "tests/items/ItemsFixture.h"

#include "common/SharedState.h"
#include "items/ItemsCatalogue.h"
#include "items/PurchaseOperations.h"

namespace kiostra::test {
namespace {

using items::PurchaseForm;
namespace box = items::box;

// Wraps the operations with the fixture's context, and reads back the three kinds of row that a
// purchase touches. GoogleTest builds a new object for every test, so work_ starts fresh each time
// but is shared by all calls within one test.
class Purchases : public ItemsTest {
protected:
    // The form comes by value, so the caller's copy stays as typed. A test that retries with the
    // same form calls InsertPurchase directly instead.
    Outcome insert(PurchaseForm f)
    {
        return items::InsertPurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                     messages_);
    }

    // The entry as the window shows it after picking purchase row `aa` from the entries list.
    PurchaseForm load(int64_t aa, items::LoadedPurchase& loaded)
    {
        // Starting from a valid entry means that any box the fill does not write still holds
        // something acceptable when the form is passed on to ChangePurchase.
        PurchaseForm f = validEntry();
        bool mayChange = false;
        auto l = items::FillFromPurchaseRow(db(), context_.rights, aa, f, mayChange);
        // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded
        // here and the test goes on. The check below keeps an empty result from being
        // dereferenced.
        EXPECT_TRUE(l.has_value());
        if (l)
            loaded = *l;
        return f;
    }

    std::map<std::string, Value> eidos(int aa) { return row("SELECT * FROM Eidos WHERE AA = ?", {aa}); }
    std::map<std::string, Value> stock() { return row("SELECT * FROM Posothta_eidvn WHERE Kvdikos_eidoys = 'A100'"); }
    // A totals row is found by document date, document number and supplier together, so a line
    // moved to another date belongs to a different row. Number 12 and supplier alpha_ are those of
    // validEntry().
    std::map<std::string, Value> totals(const char* date = "2026-12-13 00:00:00")
    {
        return row("SELECT * FROM Ajies_timologioy WHERE Hmeromhnia = ? AND Ariumos = 12 AND Prohmueyths = ?",
                   {date, alpha_});
    }

    items::PriceWork work_;
};

TEST_F(Purchases, InsertChangeDeleteMoveEveryRowAndEndAtZero)
{
    // Insert: a new code makes its catalogue row first, then the purchase row.
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    // Catalogue and purchase rows live in the same table and draw from the same counter, so one
    // insert of a new code uses two ids.
    EXPECT_EQ(counter("eidos"), 2);
    EXPECT_EQ(counter("posothta_eidvn"), 1);
    // This serial went to the totals row, whose AA is 1 below. Deletions draw from the same
    // counter.
    EXPECT_EQ(counter("AA_sbhmeno"), 1);
    for (int aa : {1, 2}) {
        auto r = eidos(aa);
        SCOPED_TRACE(aa);
        // The 1800 date is what marks a catalogue row. The purchase row carries the document's own
        // date, and the remaining columns checked here are the same in both rows.
        EXPECT_EQ(r["Hmeromhnia_Deltioy"].toText(), aa == 1 ? "1800-01-01 00:00:00" : "2026-12-13 00:00:00");
        EXPECT_EQ(r["einaiDiagrameno"].toInt(), 0);
        EXPECT_EQ(r["AA_katasthmatos"].toInt(), stamp_);
        EXPECT_EQ(r["Kvdikos"].toText(), "A100");
        EXPECT_EQ(r["Perigrafh"].toText(), "ΤΕΤΡΑΔΙΟ");
        EXPECT_EQ(r["fpa"].toInt(), 3);
        EXPECT_DOUBLE_EQ(r["promhueia"].toDouble(), 0);
        EXPECT_DOUBLE_EQ(r["timh_pvlhshs"].toDouble(), 3);
        EXPECT_EQ(r["posothta"].toInt(), 5);
        EXPECT_EQ(r["Nr_Deltio_Apostolhs"].toText(), "12");
        EXPECT_EQ(r["Kathgoria_tameiakhs"].toInt(), 1);
        EXPECT_EQ(r["Perigrafh_teyxoys"].toText(), "0");
        EXPECT_FALSE(r["Exei_epistraffei"].toBool());
        EXPECT_FALSE(r["EinaiTyposOrZentara"].toBool());
        EXPECT_DOUBLE_EQ(r["Yposynolo"].toDouble(), 10);
        EXPECT_DOUBLE_EQ(r["Ajia_ana_temaxio"].toDouble(), 1.69); // 2 / 1,18
        EXPECT_EQ(r["aa_promhueyth"].toInt64(), alpha_);
        EXPECT_DOUBLE_EQ(r["AjiaFPA"].toDouble(), 1.8);
        EXPECT_DOUBLE_EQ(r["Ajia_deltioy"].toDouble(), 2);
        EXPECT_DOUBLE_EQ(r["AjiaEkptvshs"].toDouble(), 0);
        EXPECT_EQ(r["KATHGORIA_PROIONTOS"].toText(), "ΧΑΡΤΙΚΑ");
        EXPECT_EQ(r["BarcodeSthnArgos"].toText(), "999");
        EXPECT_EQ(r["barcode"].toText(), "5201");
    }
    auto s = stock();
    EXPECT_EQ(s["AA"].toInt(), 1);
    // The stock row refers to the purchase row, 2, and not to the catalogue row, 1.
    EXPECT_EQ(s["aa_eidoys"].toInt(), 2);
    EXPECT_EQ(s["synolo_posothtas"].toInt(), 5);
    EXPECT_TRUE(s["Na_exei_elaxisth_posothta"].toBool());
    EXPECT_EQ(s["Elaxisth_posothta"].toInt(), 4);
    EXPECT_EQ(s["AA_katasthmatos"].toInt(), stamp_);
    auto t = totals();
    EXPECT_EQ(t["AA"].toInt(), 1);
    EXPECT_EQ(t["einaiDiagrameno"].toInt(), 0);
    EXPECT_EQ(t["AA_katasthmatos"].toInt(), stamp_);
    EXPECT_DOUBLE_EQ(t["Synolo"].toDouble(), 10);
    // The line value 10 at 18 % gives 1.8. Totals are built from the line value, not from the unit
    // value of 2.
    EXPECT_DOUBLE_EQ(t["FPA"].toDouble(), 1.8);
    EXPECT_DOUBLE_EQ(t["Posothta"].toDouble(), 5);

    // Change 5 pieces to 8 with value 16: stock and totals move by the difference.
    CurrentMinuteStamp = stamp_ + 1;
    items::LoadedPurchase loaded;
    PurchaseForm f = load(2, loaded);
    EXPECT_EQ(loaded.pieces, 5);
    EXPECT_EQ(f.box[box::RetailPrice], "3,00");
    f.box[box::Pieces] = "8";
    f.box[box::LineValue] = "16";
    ASSERT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    loaded, messages_),
              Outcome::Done);
    EXPECT_TRUE(messages_.shown.empty());
    auto p = eidos(2);
    EXPECT_EQ(p["posothta"].toInt(), 8);
    EXPECT_DOUBLE_EQ(p["Yposynolo"].toDouble(), 16);
    // The clock was moved on one minute before the change, so a row still showing stamp_ would not
    // have been rewritten. The catalogue row must be restamped too, although its quantity stays.
    EXPECT_EQ(p["AA_katasthmatos"].toInt(), stamp_ + 1);
    EXPECT_EQ(eidos(1)["posothta"].toInt(), 5); // the catalogue row keeps its quantity
    EXPECT_EQ(eidos(1)["AA_katasthmatos"].toInt(), stamp_ + 1);
    // The old line comes off and the new one goes on: 5 - 5 + 8 = 8. For the totals below, the
    // value is 10 - 10 + 16 = 16 and the VAT 1.8 - 1.8 + 2.88 = 2.88.
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 8);
    t = totals();
    EXPECT_NEAR(t["Synolo"].toDouble(), 16, 1e-9);
    EXPECT_NEAR(t["FPA"].toDouble(), 2.88, 1e-9);
    EXPECT_NEAR(t["Posothta"].toDouble(), 8, 1e-9);
    EXPECT_EQ(counter("eidos"), 2);

    // Delete: the row is marked with the next serial; stock and totals go back to zero.
    f = load(2, loaded);
    // The row was loaded again just before, so that loaded describes the changed line of 8 pieces
    // and value 16 rather than the one first picked.
    ASSERT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
              Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να γίνει η διαγραφή των στοιχείων;");
    EXPECT_EQ(messages_.last().title, "Μεταβολή ");
    p = eidos(2);
    // The mark is not a plain flag but the serial drawn from AA_sbhmeno. The totals row took 1, so
    // this deletion gets 2, while a live row holds 0.
    EXPECT_EQ(p["einaiDiagrameno"].toInt(), 2);
    EXPECT_EQ(p["Kvdikos"].toText(), "A100"); // texts kept
    EXPECT_EQ(counter("AA_sbhmeno"), 2);
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 0);
    t = totals();
    EXPECT_NEAR(t["Synolo"].toDouble(), 0, 1e-9);
    EXPECT_NEAR(t["FPA"].toDouble(), 0, 1e-9);
    EXPECT_NEAR(t["Posothta"].toDouble(), 0, 1e-9);
    EXPECT_EQ(eidos(1)["einaiDiagrameno"].toInt(), 0);
}

// The stock insert is made to abort after the new code's rows are due to be written, so a leftover
// catalogue or purchase row would show up in the dump.
TEST_F(Purchases, FailureBetweenWritesLeavesStoreAsItWas)
{
    const std::string before = dump();
    db().execute("CREATE TRIGGER injected BEFORE INSERT ON Posothta_eidvn BEGIN SELECT RAISE(ABORT, 'disk'); END");
    PurchaseForm f = validEntry();
    EXPECT_EQ(items::InsertPurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    messages_),
              Outcome::Failed);
    // rfind with position 0 is a prefix test. The number that ends the message depends on the
    // injected error and is left open.
    EXPECT_EQ(messages_.last().text.rfind("Λάθος κατα την καταχώρηση του είδους με αριθμό ", 0), 0u);
    EXPECT_EQ(dump(), before);
    // The entry is kept; the second F10 stores the line once.
    db().execute("DROP TRIGGER injected");
    // The same f and work_ go into both calls, so anything the failed attempt left in them would
    // show here. Ids must not be used up either: the counter stands at 2 afterwards, as after a
    // single clean insert.
    EXPECT_EQ(items::InsertPurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    messages_),
              Outcome::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Eidos WHERE Hmeromhnia_Deltioy > '1800-01-01 00:00:00'").toInt(), 1);
    EXPECT_EQ(counter("eidos"), 2);
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 5);
}

TEST_F(Purchases, FailedTotalsWriteTakesBackStockAndRows)
{
    // The trigger fires on UPDATE, so the document needs a totals row first. The second insert is
    // for the same date, number and supplier and therefore has to update that row.
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    const std::string before = dump();
    db().execute("CREATE TRIGGER injected BEFORE UPDATE ON Ajies_timologioy BEGIN SELECT RAISE(ABORT, 'x'); END");
    EXPECT_EQ(insert(validEntry()), Outcome::Failed);
    EXPECT_EQ(dump(), before);
}

// A lower price than the catalogue's is a question to the user; a higher one is taken over
// silently. Either way the purchase itself is stored.
TEST_F(Purchases, LowerRetailPriceAsksBeforeLoweringCatalogue)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    struct Case {
        const char* price;
        MsgResult answer;
        double catalogue;
        bool asked;
    };
    // The cases build on each other and their order matters. The catalogue starts at 3, stays
    // there after No, drops to 2.5 after Yes, and then rises to 4 without a question.
    for (const Case& c : {Case{"2,5", MsgResult::No, 3, true}, Case{"2,5", MsgResult::Yes, 2.5, true},
                          Case{"4", MsgResult::No, 4, false}}) {
        PurchaseForm f = validEntry();
        f.box[box::RetailPrice] = c.price;
        messages_.shown.clear();
        messages_.answers = {c.answer};
        ASSERT_EQ(insert(f), Outcome::Done);
        EXPECT_EQ(messages_.shown.size(), c.asked ? 1u : 0u) << c.price;
        if (c.asked) {
            EXPECT_EQ(messages_.shown[0].text,
                      "Η τιμή πώλησης είναι μεγαλύτερη από την τιμή που εισάγεται.\rNα γίνει η αλλαγή της τιμής;");
        }
        messages_.answers.clear();
        EXPECT_DOUBLE_EQ(eidos(1)["timh_pvlhshs"].toDouble(), c.catalogue);
    }
    // The later purchase rows keep their own prices; stock adds up.
    EXPECT_DOUBLE_EQ(value("SELECT timh_pvlhshs FROM Eidos WHERE AA = 3").toDouble(), 2.5);
    // Four inserts of 5 pieces each.
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 20);
}

// In turn: a barcode that another item has, a barcode equal to another item's code, a description
// that belongs to another code, and a known code with a different description. The last case shows
// that an item may use its own code as its barcode; it stands last because it is the one that adds
// rows.
TEST_F(Purchases, UniquenessRefusals)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    struct Case {
        const char* code;
        const char* barcode;
        const char* description;
        const char* message; // nullptr: stored
    };
    for (const Case& c :
         {Case{"B200", "5201", "ΜΟΛΥΒΙ",
               "Προσοχή το barcode έχει καταχωρηθεί ξανά, στο είδος ΤΕΤΡΑΔΙΟ\r και με κωδικό A100"},
          Case{"B200", "A100", "ΜΟΛΥΒΙ", "Προσοχή το barcode έχει καταχωρηθρί ξανά,ως ΚΩΔΙΚΟΣ στο είδος ΤΕΤΡΑΔΙΟ"},
          Case{"B200", "7000", "ΤΕΤΡΑΔΙΟ", "Η περιγραφή ανήκει σε άλλο κωδικό"},
          Case{"A100", "5201", "ΤΕΤΡΑΔΙΟ A", "Διορθώστε τα στοιχεία του είδους ή αλλάξετε κωδικό"},
          Case{"B200", "B200", "ΜΟΛΥΒΙ", nullptr}}) {
        PurchaseForm f = validEntry();
        f.box[box::Code] = c.code;
        f.box[box::Barcode] = c.barcode;
        f.box[box::Description] = c.description;
        messages_.shown.clear();
        const std::string before = dump();
        const Outcome o = insert(f);
        if (c.message) {
            EXPECT_EQ(o, Outcome::Refused) << c.code << " " << c.barcode;
            EXPECT_EQ(messages_.last().text, c.message);
            EXPECT_EQ(dump(), before);
        } else {
            EXPECT_EQ(o, Outcome::Done);
        }
    }
}

TEST_F(Purchases, BlankBarcodeDoesNotCollideWithOtherItems)
{
    PurchaseForm first = validEntry();
    first.box[box::Barcode] = "";
    ASSERT_EQ(insert(first), Outcome::Done);
    PurchaseForm second = validEntry();
    second.box[box::Code] = "B200";
    second.box[box::Description] = "ΜΟΛΥΒΙ";
    second.box[box::Barcode] = "";
    // Drops what the first insert showed, so the count below belongs to the second insert alone.
    messages_.shown.clear();
    EXPECT_EQ(insert(second), Outcome::Done);
    ASSERT_EQ(messages_.shown.size(), 1u); // the entry checks' warning alone
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει το κωδικό Barcode.");
}

TEST_F(Purchases, CodeWithoutCatalogueRowWritesNothing)
{
    // A damaged store: a row of the code with no catalogue row, which no writer leaves.
    db().execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy, EinaiTyposOrZentara)"
                 " VALUES (90, 'A100', 'ΤΕΤΡΑΔΙΟ', '2026-01-01 00:00:00', -1)");
    const std::string before = dump();
    // Row 90 makes the code known, but its date is not the 1800 date of a catalogue row. The
    // insert must fail rather than create the missing row or book the purchase without it.
    EXPECT_EQ(insert(validEntry()), Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Λάθος κατα την καταχώρηση του είδους με αριθμό 3021");
    EXPECT_EQ(dump(), before);
}

// A missing supplier is not among the polite refusals: it ends as Failed with the numbered error
// message, and the store stays as it was.
TEST_F(Purchases, NoSupplierChosenFailsWithoutDrawingIds)
{
    PurchaseForm f = validEntry();
    f.supplier.reset();
    const std::string before = dump();
    EXPECT_EQ(insert(f), Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Λάθος κατα την καταχώρηση του είδους με αριθμό 381");
    EXPECT_EQ(dump(), before);
}

// The rule is tested against the stamp in the database at the time of the write, not against what
// was true when the row was picked. Stamps count minutes, so stamp_ - 1440 lies exactly one day
// back.
TEST_F(Purchases, ChangeAndDeleteCheckSameDayRuleOnStoredRow)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    items::LoadedPurchase loaded;
    PurchaseForm f = load(2, loaded);
    // Someone else restamped the row on an earlier day after it was picked.
    db().execute("UPDATE Eidos SET AA_katasthmatos = ? WHERE AA = 2", {stamp_ - 1440});
    // Taken after the outside restamp, so the comparison covers just the two refused calls.
    const std::string before = dump();
    f.box[box::Pieces] = "9";
    EXPECT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    loaded, messages_),
              Outcome::Refused);
    EXPECT_EQ(messages_.last().text, items::kSameDayRefused);
    EXPECT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
              Outcome::Refused);
    EXPECT_EQ(messages_.last().text, items::kSameDayRefused);
    EXPECT_EQ(dump(), before);
    // The privileged user may.
    context_.rights.maySeeHiddenKeys = true;
    EXPECT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    loaded, messages_),
              Outcome::Done);
    // With the right granted, the same form and the same loaded row go through: 5 - 5 + 9 = 9.
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 9);
}

TEST_F(Purchases, ChangeStopsStockAtZeroAndDeleteDoesNot)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1");
    items::LoadedPurchase loaded;
    PurchaseForm f = load(2, loaded);
    f.box[box::Pieces] = "1";
    f.box[box::LineValue] = "2";
    ASSERT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    loaded, messages_),
              Outcome::Done);
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), 0); // 1 - 5 + 1, not below 0
    db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = 0");
    f = load(2, loaded);
    ASSERT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
              Outcome::Done);
    // The change left the row with 1 piece, so deleting it takes 1 from a stock of 0. Unlike a
    // change, a deletion lets the stock go negative.
    EXPECT_EQ(stock()["synolo_posothtas"].toInt(), -1);
}

TEST_F(Purchases, CancelledDeleteChangesNothing)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    items::LoadedPurchase loaded;
    load(2, loaded);
    const std::string before = dump();
    // Cancel at the confirmation question counts as Refused. In the first test no answer is set
    // and the deletion goes ahead.
    messages_.answers = {MsgResult::Cancel};
    EXPECT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
              Outcome::Refused);
    EXPECT_EQ(dump(), before);
}

// The old document must give up the whole line and the new one receive it, with a totals row of
// its own where none existed for that date.
TEST_F(Purchases, ChangeToAnotherDateMovesTotalsBetweenDocuments)
{
    context_.rights.maySeeHiddenKeys = true;
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    items::LoadedPurchase loaded;
    PurchaseForm f = load(2, loaded);
    f.box[box::DocumentDate] = "14/12/2026";
    ASSERT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work_,
                                    loaded, messages_),
              Outcome::Done);
    auto oldTotals = totals();
    EXPECT_DOUBLE_EQ(oldTotals["Synolo"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(oldTotals["FPA"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(oldTotals["Posothta"].toDouble(), 0);
    auto newTotals = totals("2026-12-14 00:00:00");
    EXPECT_DOUBLE_EQ(newTotals["Synolo"].toDouble(), 10);
    EXPECT_DOUBLE_EQ(newTotals["FPA"].toDouble(), 1.8);
    EXPECT_DOUBLE_EQ(newTotals["Posothta"].toDouble(), 5);
    EXPECT_EQ(newTotals["AA"].toInt(), 2); // drawn from AA_sbhmeno
}

TEST_F(Purchases, TotalsTakeBackTheVatTheInsertAdded)
{
    // The line VAT of the entry (before profit, on the unit value) differs from the VAT the
    // totals got from the line value; a deletion must take back the latter.
    PurchaseForm f = validEntry();
    f.box[box::LineValue] = "0,99";
    // A figure far from the real VAT, so a mix-up is easy to see: taking back 7.77 instead of 0.17
    // would leave the totals at -7.60.
    f.vatLabel = "7,77";
    ASSERT_EQ(insert(f), Outcome::Done);
    // 18 % of 0.99 is 0.1782, cut to 0.17; rounding would give 0.18.
    EXPECT_DOUBLE_EQ(totals()["FPA"].toDouble(), 0.17);
    items::LoadedPurchase loaded;
    load(2, loaded);
    ASSERT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
              Outcome::Done);
    EXPECT_NEAR(totals()["FPA"].toDouble(), 0, 1e-9);
    EXPECT_NEAR(totals()["Synolo"].toDouble(), 0, 1e-9);
}

// Inserts, changes and deletes of a document's lines work from the value the row stores: once
// every line is gone the document's totals are exactly zero, whatever was typed.
TEST_F(Purchases, AnySequenceOfLinesLeavesTheTotalsAtExactlyZero)
{
    context_.rights.maySeeHiddenKeys = true;
    // Values with more decimals than a price normally shows, and ones such as 0,1 and 0,2 that
    // have no exact binary form.
    const std::vector<std::string> typed = {"10,555", "0,005", "3,3333", "0,125", "99999,995", "0,1", "0,2", "7,7777"};
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "four decimals" : "two decimals");
        // Both passes use the same database and document. The second one adds to the totals row
        // that the first brought back to zero.
        context_.fourDecimalPrices = four;
        for (const std::string& v : typed) {
            PurchaseForm f = validEntry();
            f.box[box::LineValue] = v;
            ASSERT_EQ(insert(f), Outcome::Done) << v;
        }
        // Lists purchase rows not yet deleted, leaving out the catalogue row and the marked rows
        // of an earlier pass. Ids are collected before anything is written, so no query is open
        // while rows change.
        auto live = [&] {
            std::vector<int64_t> out;
            Statement st = db().prepare("SELECT AA FROM Eidos WHERE Hmeromhnia_Deltioy <> '1800-01-01 00:00:00'"
                                        " AND einaiDiagrameno = 0 ORDER BY AA");
            while (st.step())
                out.push_back(st.column(0).toInt64());
            return out;
        };
        // Every line changed to the next awkward value, then every line deleted.
        const auto rows = live();
        ASSERT_EQ(rows.size(), typed.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            items::LoadedPurchase loaded;
            PurchaseForm f = load(rows[i], loaded);
            // Shifts the values by one place, wrapping at the end: the first row goes from 10,555
            // to 0,005 and the last from 7,7777 to 10,555.
            f.box[box::LineValue] = typed[(i + 1) % typed.size()];
            ASSERT_EQ(items::ChangePurchase(db(), context_.storeCode, context_.rights, context_.fourDecimalPrices, f,
                                            work_, loaded, messages_),
                      Outcome::Done)
                << i;
        }
        for (int64_t aa : live()) {
            items::LoadedPurchase loaded;
            load(aa, loaded);
            // Each deletion asks for confirmation, so the answer is set anew every time.
            messages_.answers = {MsgResult::Ok};
            ASSERT_EQ(items::DeletePurchase(db(), context_.rights, context_.fourDecimalPrices, loaded, messages_),
                      Outcome::Done)
                << aa;
        }
        auto t = totals();
        // Exact comparison is the point here, unlike the 1e-9 tolerance elsewhere. Plain double
        // sums would not pass: 0.1 + 0.2 - 0.1 - 0.2 leaves a tiny remainder.
        EXPECT_EQ(t["Synolo"].toDouble(), 0.0);
        EXPECT_EQ(t["FPA"].toDouble(), 0.0);
        EXPECT_EQ(t["Posothta"].toDouble(), 0.0);
    }
}

TEST_F(Purchases, LineContributionCutsVat)
{
    struct Case {
        double value, percent;
        bool four;
        double vat;
    };
    // 0.99 at 18 % is 0.1782: kept whole with four decimals, cut to 0.17 with two. 4.5 % of 10
    // already fits in two decimals and must stay 0.45.
    for (const Case& c : {Case{10, 4.5, false, 0.45}, Case{0.99, 18, false, 0.17}, Case{0.99, 18, true, 0.1782}}) {
        EXPECT_DOUBLE_EQ(items::LineContribution(c.value, c.percent, 3, c.four).vat, c.vat) << c.value;
    }
}

TEST_F(Purchases, CatalogueSearchMatchesTypedTextLiterally)
{
    context_.rights.maySeeHiddenKeys = true;
    struct Item {
        const char* code;
        const char* barcode;
        const char* description;
    };
    // Codes and a barcode containing _ and %, which are wildcards in SQL LIKE. If they were passed
    // on unescaped, A_ would also find AB1.
    for (const Item& i : {Item{"AB1", "111", "ΜΟΛΥΒΙ"}, Item{"A_1", "222", "ΣΒΗΣΤΡΑ"}, Item{"A%1", "333", "ΞΥΣΤΡΑ"},
                          Item{"Z9", "A_X", "ΧΑΡΑΚΑΣ"}}) {
        PurchaseForm f = validEntry();
        f.box[box::Code] = i.code;
        f.box[box::Barcode] = i.barcode;
        f.box[box::Description] = i.description;
        ASSERT_EQ(insert(f), Outcome::Done) << i.code;
    }
    // A catalogue row without a stock row (no writer leaves one) is never listed.
    db().execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy, aa_promhueyth)"
                 " VALUES (99, 'A_9', 'ΓΟΜΑ', '1800-01-01 00:00:00', ?)",
                 {alpha_});
    auto codes = [&](const char* code, const char* description) {
        std::vector<std::string> out;
        for (const auto& e : items::SearchCatalogue(db(), code, description))
            out.push_back(e.code);
        return out;
    };
    // Listed in the order of their text, whose code is right-aligned.
    EXPECT_EQ(codes("A_", ""), (std::vector<std::string>{"Z9", "A_1"}));
    EXPECT_EQ(codes("A%", ""), (std::vector<std::string>{"A%1"}));
    // In this order _ comes before B, which a plain byte comparison would not give.
    EXPECT_EQ(codes("", ""), (std::vector<std::string>{"Z9", "A%1", "A_1", "AB1"}));
    // The typed text is trimmed and case is ignored, for Greek letters as well. Both filters must
    // match: the code part alone would also fit A_1 and A%1.
    EXPECT_EQ(codes(" a", "μολ"), (std::vector<std::string>{"AB1"}));
    // A quote is ordinary text to search for and must not break the query.
    EXPECT_EQ(codes("'", ""), std::vector<std::string>{});
    const auto list = items::SearchCatalogue(db(), "AB", "");
    ASSERT_EQ(list.size(), 1u);
    // Code and barcode are right-aligned to 15 characters and the description is padded to 25.
    // Padding counts letters, not UTF-8 bytes: ΜΟΛΥΒΙ is 6 letters, hence 19 spaces.
    EXPECT_EQ(list[0].text,
              std::string(12, ' ') + "AB1 " + std::string(12, ' ') + "111 ΜΟΛΥΒΙ" + std::string(19, ' ') + " 0");
}

TEST_F(Purchases, PicksShowPurchasesNewestFirstAndFillEntry)
{
    ASSERT_EQ(insert(validEntry()), Outcome::Done);
    PurchaseForm later = validEntry();
    later.box[box::DocumentDate] = "14/12/2026";
    // The dot groups thousands, so this is 1200 pieces and the stock below is 5 + 1200 = 1205.
    later.box[box::Pieces] = "1.200";
    ASSERT_EQ(insert(later), Outcome::Done);
    const auto purchases = items::PurchasesOfItem(db(), "A100", true);
    ASSERT_EQ(purchases.size(), 2u);
    EXPECT_EQ(purchases[0].aa, 3);
    EXPECT_EQ(purchases[0].text,
              "14/12/2026 ΤΕΤΡΑΔΙΟ" + std::string(17, ' ') + " " + std::string(3, ' ') + "1.200 " +
                  std::string(9, ' ') + "3,00");
    const auto stockShown = items::StockOf(db(), "A100");
    ASSERT_TRUE(stockShown);
    EXPECT_EQ(stockShown->total, 1205);

    db().execute("UPDATE Eidos SET AjiaEkptvshs = NULL, Ajia_deltioy = 0 WHERE AA = 1");
    // An empty form, with the VAT position set to 0, so that the values checked below must come
    // from the fill. The catalogue row was just given a NULL discount, which has to show as 0, and
    // a unit value of 0, which has to be worked out from the cost.
    PurchaseForm f;
    f.vatPosition = 0;
    ASSERT_TRUE(items::FillFromCatalogueRow(db(), "A100", f));
    EXPECT_EQ(f.box[box::DiscountValue], "0");
    EXPECT_EQ(f.vatPosition, 3);
    EXPECT_EQ(f.box[box::UnitCostWithoutVat], "1,69");
    EXPECT_EQ(f.box[box::UnitValue], "1,9942"); // 1,69 with 18 % VAT, four decimals
    EXPECT_EQ(f.box[box::Pieces], "");          // the catalogue pick leaves the quantity alone
    EXPECT_FALSE(items::FillFromCatalogueRow(db(), "NONE", f));

    bool mayChange = false;
    db().execute("UPDATE Eidos SET AA_katasthmatos = ? WHERE AA = 2", {stamp_ - 1440});
    // A row from an earlier day is still filled in for viewing; mayChange alone tells that it may
    // not be altered. The same row becomes changeable once the right is granted.
    ASSERT_TRUE(items::FillFromPurchaseRow(db(), context_.rights, 2, f, mayChange));
    EXPECT_FALSE(mayChange);
    EXPECT_EQ(f.box[box::Pieces], "5");
    EXPECT_EQ(f.box[box::LineValue], "10,000");
    EXPECT_EQ(f.box[box::DocumentDate], "13/12/2026");
    context_.rights.maySeeHiddenKeys = true;
    ASSERT_TRUE(items::FillFromPurchaseRow(db(), context_.rights, 2, f, mayChange));
    EXPECT_TRUE(mayChange);
}

} // namespace
} // namespace kiostra::test
