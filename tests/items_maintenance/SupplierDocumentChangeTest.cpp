/*
 * Tests moving a supplier's document to another number, date or supplier. Those three values
 * identify a document; its lines are rows of Eidos and its totals a row of Ajies_timologioy, and
 * both have to move together. Where live totals already stand under the new key, they are marked
 * deleted and their sums are added to the moved row. The tests script the answer to the confirming
 * question in messages_, then check rows, stamps and the AA_sbhmeno counter. Refused, declined and
 * failed changes must leave the store as it was.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "items/SupplierDocumentChange.h"

namespace kiostra::test {
namespace {

using items::DocumentKey;

// The tables store a day as text at midnight while DocumentKey carries a QDate, so this and the
// date in key117() must name the same day.
constexpr const char* kJan5 = "2003-01-05 00:00:00";

class SupplierDocumentChangeTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        supplier_ = addSupplier("ΑΛΦΑ");
        other_ = addSupplier("ΒΗΤΑ");
        // Document 117 of 5/1/2003: two live lines and a deleted one, totals 10 / 2 / 3.
        addItem(
            {.code = "A1", .description = "ΠΡΩΤΟ", .pieces = 1, .date = kJan5, .supplier = supplier_, .number = "117"});
        addItem({.code = "A2",
                 .description = "ΔΕΥΤΕΡΟ",
                 .pieces = 2,
                 .date = kJan5,
                 .supplier = supplier_,
                 .number = "117"});
        // The deleted line still belongs to the document and has to move with it, which is why the
        // tests expect 3 rows and not 2.
        addItem({.code = "A3",
                 .description = "ΣΒΗΣΜΕΝΟ",
                 .pieces = 4,
                 .date = kJan5,
                 .supplier = supplier_,
                 .number = "117",
                 .deleted = 55});
        totals117_ = addTotals(supplier_, kJan5, 117, 10, 2, 3);
    }
    DocumentKey key117() const { return {supplier_, QDate(2003, 1, 5), "117"}; }
    // Deleted rows are counted too, as the condition leaves einaiDiagrameno out.
    int64_t rowsOf(int64_t supplier, const char* date, const char* number)
    {
        return count("SELECT count(*) FROM Eidos WHERE aa_promhueyth = ? AND Hmeromhnia_Deltioy = ?"
                     " AND Nr_Deltio_Apostolhs = ?",
                     {supplier, date, number});
    }
    int64_t supplier_ = 0, other_ = 0, totals117_ = 0;
};

// The totals row of the document being moved survives and takes the new number; the target's own
// totals row is the one marked deleted. The sums are 10 + 5 = 15, 2 + 1 = 3 and 3 + 2 = 5.
TEST_F(SupplierDocumentChangeTest, NumberOntoAnExistingDocumentMergesBothTotals)
{
    addItem({.code = "B1", .description = "ΤΡΙΤΟ", .pieces = 5, .date = kJan5, .supplier = supplier_, .number = "118"});
    const int64_t totals118 = addTotals(supplier_, kJan5, 118, 5, 1, 2);
    messages_.answers = {MsgResult::Yes};
    items::KeyChangeOutcome out;
    ASSERT_EQ(items::ChangeDocumentNumber(db(), messages_, key117(), "118", &out), Outcome::Done);

    EXPECT_EQ(out.purchaseRows, 3);
    EXPECT_TRUE(out.absorbed);
    EXPECT_EQ(rowsOf(supplier_, kJan5, "117"), 0);
    // The 3 moved rows and B1, which already stood there.
    EXPECT_EQ(rowsOf(supplier_, kJan5, "118"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Nr_Deltio_Apostolhs = '118' AND AA_katasthmatos = ?", {kStamp}),
              3); // the moved rows are stamped, the target's own rows are not touched
    // The old 118 totals row carries the deletion serial; the moved row holds the sum.
    EXPECT_EQ(counter("AA_sbhmeno"), 1);
    // The deletion mark is the new value of the AA_sbhmeno counter and not a mere flag: the
    // counter goes from 0 to 1, and the absorbed row gets that 1.
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Ajies_timologioy WHERE AA = ?", {totals118}).toInt64(), 1);
    auto r = db().openQuery("SELECT Ariumos, Synolo, FPA, Posothta, AA_katasthmatos, einaiDiagrameno"
                            " FROM Ajies_timologioy WHERE AA = ?",
                            {totals117_});
    EXPECT_EQ(r->field(0).toInt64(), 118);
    EXPECT_DOUBLE_EQ(r->field(1).toDouble(), 15);
    EXPECT_DOUBLE_EQ(r->field(2).toDouble(), 3);
    EXPECT_DOUBLE_EQ(r->field(3).toDouble(), 5);
    EXPECT_EQ(r->field(4).toInt64(), kStamp);
    EXPECT_EQ(r->field(5).toInt64(), 0);
}

// No totals stand under the new keys, so the row moves with its 10 unchanged, nothing is marked
// deleted and no deletion serial is used up.
TEST_F(SupplierDocumentChangeTest, EachKeyPartMovesRowsAndTotalsWithoutAbsorbingAnything)
{
    struct Case {
        const char* name;
        std::function<Outcome(Database&, Messages&, const DocumentKey&)> change;
        int64_t supplier;
        const char* date;
        const char* number;
    };
    // Filled in after SetUp: the other supplier's id.
    const Case cases[] = {
        {"number",
         [](Database& d, Messages& m, const DocumentKey& k) { return items::ChangeDocumentNumber(d, m, k, "120"); },
         supplier_, kJan5, "120"},
        {"date",
         [](Database& d, Messages& m, const DocumentKey& k) {
             return items::ChangeDocumentDate(d, m, k, "10/10/2001");
         },
         supplier_, "2001-10-10 00:00:00", "117"},
        {"supplier",
         [this](Database& d, Messages& m, const DocumentKey& k) {
             return items::ChangeDocumentSupplier(d, m, k, other_);
         },
         other_, kJan5, "117"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh store, as the one before it moved document 117. The supplier ids
        // in cases were read earlier, so SetUp has to hand out the same ids again; the lambda
        // reads other_ only when called.
        TearDown();
        SetUp();
        messages_.answers = {MsgResult::Yes};
        ASSERT_EQ(c.change(db(), messages_, key117()), Outcome::Done);
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Question);
        EXPECT_EQ(rowsOf(c.supplier, c.date, c.number), 3);
        EXPECT_EQ(count("SELECT count(*) FROM Ajies_timologioy WHERE einaiDiagrameno <> 0"), 0);
        // Ariumos is a whole number while the Eidos rows hold the number as text, hence std::stoll
        // here and the plain text in rowsOf.
        EXPECT_EQ(count("SELECT count(*) FROM Ajies_timologioy WHERE einaiDiagrameno = 0 AND Prohmueyths = ?"
                        " AND Hmeromhnia = ? AND Ariumos = ? AND Synolo = 10",
                        {c.supplier, c.date, std::stoll(c.number)}),
                  1);
        EXPECT_EQ(counter("AA_sbhmeno"), 0);
    }
}

// A wrong value is refused with one critical message and without the question being asked. Dates
// are compared once parsed, day first, so "5/1/2003" is the same as the key's date. 99999999999 is
// above 2147483647, the largest signed 32-bit number.
TEST_F(SupplierDocumentChangeTest, RefusalsAndNoWriteNothing)
{
    struct Case {
        const char* name;
        std::function<Outcome(Database&, Messages&)> change;
        Outcome result;
        const char* message; // nullptr: the question only
    };
    const DocumentKey k = key117();
    const Case cases[] = {
        {"empty number", [&](Database& d, Messages& m) { return items::ChangeDocumentNumber(d, m, k, ""); },
         Outcome::Refused, items::kBadDocumentNumber},
        {"number of letters", [&](Database& d, Messages& m) { return items::ChangeDocumentNumber(d, m, k, "12Α"); },
         Outcome::Refused, items::kBadDocumentNumber},
        {"number beyond 32 bits",
         [&](Database& d, Messages& m) { return items::ChangeDocumentNumber(d, m, k, "99999999999"); },
         Outcome::Refused, items::kBadDocumentNumber},
        {"same number", [&](Database& d, Messages& m) { return items::ChangeDocumentNumber(d, m, k, "117"); },
         Outcome::Refused, items::kSameDocumentValue},
        {"empty date", [&](Database& d, Messages& m) { return items::ChangeDocumentDate(d, m, k, ""); },
         Outcome::Refused, items::kBadDate},
        {"no such day", [&](Database& d, Messages& m) { return items::ChangeDocumentDate(d, m, k, "31-13-2003"); },
         Outcome::Refused, items::kBadDate},
        {"same date", [&](Database& d, Messages& m) { return items::ChangeDocumentDate(d, m, k, "5/1/2003"); },
         Outcome::Refused, items::kSameDocumentValue},
        {"no supplier", [&](Database& d, Messages& m) { return items::ChangeDocumentSupplier(d, m, k, std::nullopt); },
         Outcome::Refused, items::kNoSupplierChosen},
        {"same supplier", [&](Database& d, Messages& m) { return items::ChangeDocumentSupplier(d, m, k, supplier_); },
         Outcome::Refused, items::kSameDocumentValue},
        {"answered No", [&](Database& d, Messages& m) { return items::ChangeDocumentNumber(d, m, k, "200"); },
         Outcome::Declined, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        // No is scripted for the refused cases as well, so a value that slipped past the checks
        // would end as Declined and fail the test.
        messages_.answers = {MsgResult::No};
        EXPECT_EQ(c.change(db(), messages_), c.result);
        ASSERT_EQ(messages_.shown.size(), 1u);
        if (c.message) {
            EXPECT_EQ(messages_.last().text, c.message);
            EXPECT_EQ(messages_.last().title, "Προσοχή");
            EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
        } else {
            EXPECT_EQ(messages_.last().text, "Να γίνει η μεταβολή του αριθμού;");
            EXPECT_EQ(messages_.last().title, "Μεταβολή αριθμού παραστατικού");
        }
        // A change stamps the rows it moves with kStamp, so finding none means nothing was
        // written. That is also why the cases can share one store.
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE AA_katasthmatos = ?", {kStamp}), 0);
        EXPECT_EQ(count("SELECT count(*) FROM Ajies_timologioy WHERE AA_katasthmatos = ?", {kStamp}), 0);
    }
}

// With no totals row of its own to move, the document must not take the target's out of use: that
// row stays live with 5, and no deletion serial is spent.
TEST_F(SupplierDocumentChangeTest, DocumentWithoutTotalsKeepsTheTargetsTotalsLive)
{
    db().execute("DELETE FROM Ajies_timologioy");
    const int64_t totals118 = addTotals(supplier_, kJan5, 118, 5, 1, 2);
    messages_.answers = {MsgResult::Yes};
    items::KeyChangeOutcome out;
    ASSERT_EQ(items::ChangeDocumentNumber(db(), messages_, key117(), "118", &out), Outcome::Done);
    EXPECT_FALSE(out.absorbed);
    EXPECT_EQ(rowsOf(supplier_, kJan5, "118"), 3);
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Ajies_timologioy WHERE AA = ?", {totals118}).toInt64(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT Synolo FROM Ajies_timologioy WHERE AA = ?", {totals118}).toDouble(), 5);
    EXPECT_EQ(counter("AA_sbhmeno"), 0);
}

// Only live totals are merged. The dead row keeps its serial 7 and its old stamp, and the moved
// row stays at 10 instead of becoming 10 + 99 = 109.
TEST_F(SupplierDocumentChangeTest, AnAbsorbedTotalsRowIsNeverTakenAgain)
{
    // A row a former merge marked deleted carries the target key but stays out of it.
    const int64_t dead = addTotals(supplier_, kJan5, 118, 99, 9, 9, 7);
    messages_.answers = {MsgResult::Yes};
    ASSERT_EQ(items::ChangeDocumentNumber(db(), messages_, key117(), "118"), Outcome::Done);
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Ajies_timologioy WHERE AA = ?", {dead}).toInt64(), 7);
    EXPECT_EQ(value("SELECT AA_katasthmatos FROM Ajies_timologioy WHERE AA = ?", {dead}).toInt64(), kOldStamp);
    EXPECT_DOUBLE_EQ(value("SELECT Synolo FROM Ajies_timologioy WHERE AA = ?", {totals117_}).toDouble(), 10);
}

// Totals under the new number are the document's own row, since both texts give 117. If that row
// were taken for a target, it would be marked deleted or its 10 doubled to 20.
TEST_F(SupplierDocumentChangeTest, NumberWrittenDifferentlyIsNotMergedIntoItself)
{
    // "0117" is another text for the purchase rows but the same whole number for the totals.
    messages_.answers = {MsgResult::Yes};
    items::KeyChangeOutcome out;
    ASSERT_EQ(items::ChangeDocumentNumber(db(), messages_, key117(), "0117", &out), Outcome::Done);
    EXPECT_FALSE(out.absorbed);
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Ajies_timologioy WHERE AA = ?", {totals117_}).toInt64(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT Synolo FROM Ajies_timologioy WHERE AA = ?", {totals117_}).toDouble(), 10);
}

// The trigger breaks the change at the moment a totals row takes its new number. The Eidos rows,
// the deletion marks and the serial must all show their old values afterwards, so the steps have
// to share one transaction.
TEST_F(SupplierDocumentChangeTest, FailureInTheTotalsStepLeavesEverythingAsItWas)
{
    addTotals(supplier_, kJan5, 118, 5, 1, 2);
    db().execute("CREATE TRIGGER fail_totals BEFORE UPDATE OF Ariumos ON Ajies_timologioy"
                 " BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    messages_.answers = {MsgResult::Yes};
    EXPECT_EQ(items::ChangeDocumentNumber(db(), messages_, key117(), "118"), Outcome::Failed);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_NE(messages_.last().text.find("disk gone"), std::string::npos);
    EXPECT_EQ(rowsOf(supplier_, kJan5, "117"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Ajies_timologioy WHERE einaiDiagrameno <> 0"), 0);
    EXPECT_EQ(counter("AA_sbhmeno"), 0);
}

// The supplier added with true and the deleted one stay out of the supplier list. Documents come
// newest first and the last day of the range is included: the ten rows of number 9 on 1 February
// make one entry, while 13 on 1 March falls outside.
TEST_F(SupplierDocumentChangeTest, ListsSuppliersDocumentsAndLines)
{
    addSupplier("ΕΚΔΟΤΗΣ", true);
    addSupplier("ΑΑ ΣΒΗΣΜΕΝΟΣ", false, 3);
    for (int i = 0; i < 10; ++i)
        addItem({.code = "C" + std::to_string(i),
                 .description = "ΓΡΑΜΜΗ",
                 .pieces = 1,
                 .date = "2003-02-01 00:00:00",
                 .supplier = supplier_,
                 .number = "9"});
    addItem({.code = "D",
             .description = "ΟΛΑ ΣΒΗΣΜΕΝΑ",
             .pieces = 1,
             .date = "2003-01-20 00:00:00",
             .supplier = supplier_,
             .number = "12",
             .deleted = 4});
    addItem({.code = "E",
             .description = "ΕΚΤΟΣ",
             .pieces = 1,
             .date = "2003-03-01 00:00:00",
             .supplier = supplier_,
             .number = "13"});

    const auto suppliers = items::ListDocumentSuppliers(db());
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].name, "ΑΛΦΑ");
    EXPECT_EQ(suppliers[1].name, "ΒΗΤΑ");

    const auto docs = items::ListSupplierDocuments(db(), supplier_, QDate(2003, 1, 1), QDate(2003, 2, 1));
    std::vector<std::string> texts;
    for (const auto& d : docs)
        texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"01-02-2003 9", "20-01-2003 12", "05-01-2003 117"}));
    // A document whose lines are all deleted is still listed above, but has no lines to show.
    EXPECT_TRUE(items::ListDocumentLines(db(), {supplier_, QDate(2003, 1, 20), "12"}).empty());
    auto lines = items::ListDocumentLines(db(), key117());
    // Sorted here so that the test does not depend on the order in which the lines come back.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"ΔΕΥΤΕΡΟ", "ΠΡΩΤΟ"}));
}

} // namespace
} // namespace kiostra::test
