/*
 * Tests a stock rebuild that compares purchases less sales with the recorded stock and posts a
 * correcting sale or purchase where the two differ. Each test seeds items through item(), runs
 * RebuildStockOn or RebuildStockWithProgress, and reads the database back. A positive difference
 * needs a sale correction, a negative one a purchase correction, and the stock figure itself stays
 * as it was. New rows are told from seeded ones by kStamp or by the correction date.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "common/SharedState.h"
#include "items/StockRebuild.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <set>

namespace kiostra::test {
namespace {

using items::RebuildEnd;

constexpr const char* kBought = "2026-02-01 00:00:00";
// Midnight of the day the runs receive as "31/12/2026". Seeded purchases carry kBought, so a
// purchase row with this date is a correction.
constexpr const char* kCorrection = "2026-12-31 00:00:00";

// item() makes the documents and the stock disagree by a chosen number of pieces, and imbalance()
// measures that gap with its own SQL, so a test can check that a correction closes it.
class StockRebuildTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        retail_ = addDocumentType();
        returns_ = addDocumentType(true);
        // Sale corrections are posted to this customer and with this document type. Both settings
        // are required: the rebuild stops with a message when one is unset.
        settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "77");
        settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", std::to_string(retail_));
    }

    // A catalogue row, one purchase row of `bought` pieces, sales of `sold`, customer returns of
    // `returned` and a stock row.
    void item(const std::string& code, int64_t bought, int64_t sold, std::optional<int64_t> stock, int vat = 1,
              bool press = false, int64_t returned = 0)
    {
        const int64_t cat = addItem({.code = code,
                                     .description = "ΕΙΔΟΣ " + code,
                                     .press = press,
                                     .barcode = "B" + code,
                                     .vat = vat,
                                     .department = 4});
        addItem({.code = code,
                 .description = "ΕΙΔΟΣ " + code,
                 .pieces = bought,
                 .date = kBought,
                 .supplier = 7,
                 .number = "50",
                 .press = press,
                 .barcode = "B" + code,
                 .vat = vat,
                 .department = 4});
        // This has to precede addSale, and the UPDATE or DELETE has to follow it: the stock is
        // forced last so that the figure the test asked for is not moved again by its own
        // documents.
        const int64_t row = addStock(code, 0, cat); // the row the documents move
        if (sold)
            addSale(retail_, code, sold);
        if (returned)
            addSale(returns_, code, returned);
        // The stock that disagrees with the documents, or none.
        if (stock)
            db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = ? WHERE AA = ?", {*stock, row});
        else
            db().execute("DELETE FROM Posothta_eidvn WHERE AA = ?", {row});
    }

    // Purchases less sales as the rebuild counts them, less the stock.
    int64_t imbalance(const std::string& code)
    {
        // Zero means in line, a positive result that pieces must be sold off, a negative one that
        // pieces must be bought in. For 10 bought, 4 sold and a stock of 9 it gives -3. IFNULL
        // turns the NULL that SUM gives over no rows into 0.
        const int64_t p = count("SELECT IFNULL(SUM(posothta), 0) FROM Eidos WHERE Kvdikos = ? AND Hmeromhnia_Deltioy > "
                                "'1980-01-01 00:00:00' AND einaiDiagrameno = 0 AND Exei_epistraffei = 0",
                                {code});
        // A line counts only when it, its document and its document type are all undeleted and the
        // type has Eisagei_sthn_apouhkh = 0. That last condition keeps customer returns out of the
        // sales.
        const int64_t s =
            count("SELECT IFNULL(SUM(l.Posothta), 0) FROM Eidh_timologioy l JOIN Timologio t ON t.AA ="
                  " l.AA_timologioy JOIN Parastatika p ON p.AA = t.AA_eisoys_parastatikoy WHERE l.Kvdjios = ?"
                  " AND l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
                  " AND p.Eisagei_sthn_apouhkh = 0",
                  {code});
        const int64_t q = count(
            "SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ? ORDER BY rowid LIMIT 1", {code});
        return p - s - q;
    }

    int64_t rows(const char* table) { return count(std::string("SELECT count(*) FROM ") + table); }

    int64_t retail_ = 0, returns_ = 0;
};

// Each item shows one case, and its gap is purchases less sales less stock. The second run on the
// same date proves that the corrections themselves count as documents, so nothing is posted twice.
TEST_F(StockRebuildTest, CorrectsEachItemOutOfLineOnce)
{
    item("BAL", 10, 4, 6);
    item("PUR", 10, 4, 9);
    item("SAL", 10, 4, 5);
    // A negative stock enters with its sign: 10 - 4 - (-2) = 8 pieces to sell.
    item("NEG", 10, 4, -2);
    // Off by 10 - 0 - 3 = 7, yet expected to stay untouched: an item without sales is not
    // corrected.
    item("NOSALE", 10, 0, 3);
    item("PRESS", 10, 4, 1, 1, true);
    item("NOSTOCK", 10, 4, std::nullopt);
    // The gap is 10 - 4 - 8 = -2. Counting the 2 returned pieces would bring it to 0 and hide the
    // error.
    item("RET", 10, 4, 8, 1, false, 2); // a customer return of 2: neither sale nor purchase
    // Both purchase rows of the code are summed before the comparison, 5 + 5 - 4 - 9 = -3, which
    // gives one correction of 3 and not one per row.
    item("TWO", 5, 4, 9);
    addItem({.code = "TWO", .description = "ΑΛΛΗ ΠΕΡΙΓΡΑΦΗ", .pieces = 5, .date = kBought, .category = "ΑΛΛΗ"});
    // Weighting each quantity by its row's AA makes the total change even when two rows swap
    // quantities, which a plain sum would miss.
    const int64_t stockBefore = count("SELECT total(synolo_posothtas * AA) FROM Posothta_eidvn");
    const int64_t documentsBefore = counter("timologio"), linesBefore = counter("Eidh_timologioy");

    items::StockRebuildSummary sum;
    ASSERT_EQ(items::RebuildStockOn(db(), messages_, "31/12/2026", &sum), RebuildEnd::Done);
    EXPECT_TRUE(messages_.shown.empty()); // the end is not announced

    EXPECT_EQ(sum.saleCorrections, 2);     // SAL 1, NEG 8
    EXPECT_EQ(sum.purchaseCorrections, 3); // PUR 3, RET 2, TWO 3
    EXPECT_EQ(sum.withoutStockRow, 1);
    struct Expect {
        const char* code;
        const char* table;
        int64_t pieces;
    };
    const Expect expects[] = {
        {"SAL", "sale", 1}, {"NEG", "sale", 8}, {"PUR", "purchase", 3}, {"RET", "purchase", 2}, {"TWO", "purchase", 3}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.code);
        if (std::string(e.table) == "sale")
            EXPECT_EQ(count("SELECT Posothta FROM Eidh_timologioy WHERE Kvdjios = ? AND AA_katasthmatos = ?",
                            {e.code, kStamp}),
                      e.pieces);
        else
            EXPECT_EQ(
                count("SELECT posothta FROM Eidos WHERE Kvdikos = ? AND Hmeromhnia_Deltioy = ?", {e.code, kCorrection}),
                e.pieces);
        EXPECT_EQ(imbalance(e.code), 0);
    }
    for (const char* untouched : {"BAL", "NOSALE", "PRESS", "NOSTOCK"}) {
        SCOPED_TRACE(untouched);
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Kvdikos = ? AND AA_katasthmatos = ?", {untouched, kStamp}),
                  0);
        EXPECT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = ? AND AA_katasthmatos = ?",
                        {untouched, kStamp}),
                  0);
    }
    EXPECT_EQ(count("SELECT total(synolo_posothtas * AA) FROM Posothta_eidvn"), stockBefore);

    // The inventory supplier and one purchase correction in full.
    const int64_t supplier = sum.inventorySupplier;
    EXPECT_TRUE(sum.supplierAdded);
    EXPECT_EQ(value("SELECT epvnymia FROM Promhueytes WHERE AA = ?", {supplier}).toText(), "Απογραφή 31/12/2026");
    EXPECT_EQ(value("SELECT AFM FROM Promhueytes WHERE AA = ?", {supplier}).toText(), std::to_string(supplier));
    auto p =
        db().openQuery("SELECT AA, Nr_Deltio_Apostolhs, aa_promhueyth, Perigrafh, barcode, fpa, Kathgoria_tameiakhs,"
                       " Exei_epistraffei, EinaiTyposOrZentara, Yposynolo, AA_katasthmatos, einaiDiagrameno"
                       " FROM Eidos WHERE Kvdikos = 'PUR' AND Hmeromhnia_Deltioy = ?",
                       {kCorrection});
    ASSERT_FALSE(p->eof());
    EXPECT_EQ(p->field(1).toText(), p->field(0).toText());
    EXPECT_EQ(p->field(2).toInt64(), supplier);
    EXPECT_EQ(p->field(3).toText(), "ΕΙΔΟΣ PUR");
    EXPECT_EQ(p->field(4).toText(), "BPUR");
    // The purchase row keeps the catalogue's VAT code 1 as it is, whereas the sale line checked
    // further down stores 4, the percentage for that code.
    EXPECT_EQ(p->field(5).toInt64(), 1);
    EXPECT_EQ(p->field(6).toInt64(), 4);
    EXPECT_EQ(p->field(7).toInt64(), 0);
    EXPECT_EQ(p->field(8).toInt64(), 0);
    EXPECT_DOUBLE_EQ(p->field(9).toDouble(), 7.25); // values copied, not scaled
    EXPECT_EQ(p->field(10).toInt64(), kStamp);
    EXPECT_EQ(p->field(11).toInt64(), 0);

    // One sale correction in full: its document and its line.
    auto d = db().openQuery("SELECT t.AA_eisoys_parastatikoy, t.AA_pelath, t.Hmeromhnia, t.Vra, t.Epvnymia, t.Isothmia,"
                            " t.Xhrhsths, t.Synolikh_ajia, l.MonadaMetrhshs, l.fpa, l.AA_eidoys, l.Perigrafh, t.Shra"
                            " FROM Timologio t JOIN Eidh_timologioy l ON l.AA_timologioy = t.AA WHERE l.Kvdjios = 'SAL'"
                            " AND l.AA_katasthmatos = ?",
                            {kStamp});
    ASSERT_FALSE(d->eof());
    EXPECT_EQ(d->field(0).toInt64(), retail_);
    EXPECT_EQ(d->field(1).toInt64(), 77);
    EXPECT_EQ(d->field(2).toText(), kCorrection);
    EXPECT_EQ(d->field(3).toText(), "09:05");
    EXPECT_EQ(d->field(4).toText(), "Διορθ. κίνηση");
    EXPECT_DOUBLE_EQ(d->field(5).toDouble(), 340.75);
    EXPECT_EQ(d->field(6).toText(), "Απογραφή");
    EXPECT_DOUBLE_EQ(d->field(7).toDouble(), 0);
    EXPECT_EQ(d->field(8).toText(), "Τεμ");
    EXPECT_DOUBLE_EQ(d->field(9).toDouble(), 4);
    // The line points to the first Eidos row of the code, the catalogue row that item() inserts
    // before the purchase row.
    EXPECT_EQ(d->field(10).toInt64(),
              value("SELECT AA FROM Eidos WHERE Kvdikos = 'SAL' ORDER BY rowid LIMIT 1").toInt64());
    EXPECT_EQ(d->field(12).toText(), "0");
    // Each of the two sale corrections gets a document and a line of its own, so both counters
    // move by 2. The three purchase corrections account for the eidos counter.
    EXPECT_EQ(counter("timologio"), documentsBefore + 2);
    EXPECT_EQ(counter("Eidh_timologioy"), linesBefore + 2);
    EXPECT_EQ(counter("eidos"), 3);

    // A second run on the same date finds everything in line and reuses the supplier.
    const int64_t before[] = {rows("Eidos"), rows("Timologio"), rows("Eidh_timologioy"), rows("Promhueytes")};
    // The later stamp makes the reuse visible: the supplier row is stamped again with kStamp + 60
    // although no row is added.
    CurrentMinuteStamp = kStamp + 60;
    items::StockRebuildSummary second;
    ASSERT_EQ(items::RebuildStockOn(db(), messages_, "31-12-2026", &second), RebuildEnd::Done);
    EXPECT_EQ(second.saleCorrections + second.purchaseCorrections, 0);
    EXPECT_FALSE(second.supplierAdded);
    EXPECT_EQ(second.inventorySupplier, supplier);
    const int64_t after[] = {rows("Eidos"), rows("Timologio"), rows("Eidh_timologioy"), rows("Promhueytes")};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    EXPECT_EQ(value("SELECT AA_katasthmatos FROM Promhueytes WHERE AA = ?", {supplier}).toInt64(), kStamp + 60);
}

// A long run shows a window with the number of items that moves on as the run goes, and the
// run is the same as without it.
TEST_F(StockRebuildTest, RunShowsItsProgressWithTheItemCount)
{
    constexpr int kItems = 120;
    // Odd items are in line (10 - 4 - 6 = 0) and even ones need a sale of 1, so the run both skips
    // and writes.
    for (int i = 0; i < kItems; ++i)
        item("K" + std::to_string(i), 10, 4, i % 2 ? 6 : 5);
    bool shown = false;
    int maximum = -1;
    QString label;
    std::set<int> values;
    QTimer watch;
    // With an interval of 0 the timer fires as soon as events are processed, so the lambda samples
    // the window whenever the rebuild lets the event loop run. The call blocks this test until the
    // run is over, which leaves no other chance to look.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w);
                p && p->objectName() == "RebuildProgress" && p->isVisible()) {
                shown = true;
                maximum = p->maximum();
                label = p->labelText();
                values.insert(p->value());
            }
    });
    watch.start();
    EXPECT_EQ(items::RebuildStockWithProgress(nullptr, db(), messages_, "31/12/2026"), RebuildEnd::Done);
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(maximum, kItems);
    EXPECT_EQ(label, QString("Έλεγχος %1 ειδών").arg(kItems));
    EXPECT_GE(values.size(), 3u); // repainted on the way, not only at the start and the end
    EXPECT_EQ(*values.rbegin(), kItems);
    for (int i = 0; i < kItems; i += 17)
        EXPECT_EQ(imbalance("K" + std::to_string(i)), 0) << i;
}

// The catalogue holds a VAT code, the sale line a percentage. Code 5 is a real 0, while codes 0
// and 9 have no percentage and leave the column NULL; their corrections are posted all the same.
TEST_F(StockRebuildTest, CorrectionLineVatFollowsTheCatalogueVatCode)
{
    const std::pair<int, std::optional<double>> table[] = {
        {1, 4}, {2, 8}, {3, 18}, {4, 36}, {5, 0}, {6, 4.5}, {7, 9}, {8, 19}, {9, std::nullopt}, {0, std::nullopt}};
    for (const auto& [code, percent] : table)
        item("V" + std::to_string(code), 5, 1, 3, code); // each needs a sale correction of 1
    ASSERT_EQ(items::RebuildStockOn(db(), messages_, "31/12/2026"), RebuildEnd::Done);
    for (const auto& [code, percent] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(items::CorrectionLineVat(code), percent);
        const Value fpa = value("SELECT fpa FROM Eidh_timologioy WHERE Kvdjios = ? AND AA_katasthmatos = ?",
                                {"V" + std::to_string(code), kStamp});
        if (percent)
            EXPECT_DOUBLE_EQ(fpa.toDouble(), *percent);
        else
            EXPECT_TRUE(fpa.isNull());
    }
}

// The date is checked before anything is written, but the two settings only after the inventory
// supplier has been added, so those two cases leave one supplier behind and still no correction.
TEST_F(StockRebuildTest, BadDateAndUnsetSettingsStopTheRun)
{
    item("PUR", 10, 4, 9);
    struct Case {
        const char* name;
        const char* date;
        const char* customer;
        const char* document;
        RebuildEnd end;
        const char* message;
        MsgIcon icon;
        bool supplierWritten;
    };
    // Kept in a variable because the cases hold its c_str(), which is valid only while this string
    // lives.
    const std::string retail = std::to_string(retail_);
    const Case cases[] = {
        {"empty date", "", "77", retail.c_str(), RebuildEnd::BadDate, "Η ημερομηνία δεν είναι σωστή",
         MsgIcon::Information, false},
        {"no such day", "31-13-2025", "77", retail.c_str(), RebuildEnd::BadDate, "Η ημερομηνία δεν είναι σωστή",
         MsgIcon::Information, false},
        {"no retail customer", "31/12/2026", nullptr, retail.c_str(), RebuildEnd::NoRetailCustomer,
         " Δεν έχετε ορίσει το πελάτη λιανικής", MsgIcon::Critical, true},
        {"no retail document", "31/12/2026", "77", "-1", RebuildEnd::NoRetailDocument,
         " Δεν έχετε ορίσει το παραστατικό Απόδειξη λιανικής", MsgIcon::Critical, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that the count after the run is what this case alone wrote.
        db().execute("DELETE FROM Promhueytes");
        messages_.shown.clear();
        if (c.customer)
            settings::save("Zentara", "Stoixeia", "PelathsLianikhs", c.customer);
        else
            settings::remove("Zentara", "Stoixeia", "PelathsLianikhs");
        settings::save("Zentara", "Stoixeia", "ParastatikoTameiakhs", c.document);
        EXPECT_EQ(items::RebuildStockOn(db(), messages_, c.date), c.end);
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, c.message);
        EXPECT_EQ(messages_.last().title, "Προσοχή");
        EXPECT_EQ(messages_.last().icon, c.icon);
        EXPECT_EQ(rows("Promhueytes"), c.supplierWritten ? 1 : 0);
        EXPECT_EQ(count("SELECT count(*) FROM Eidos WHERE Hmeromhnia_Deltioy = ?", {kCorrection}), 0);
    }
}

// The rebuild is all or nothing: rows already written and serial numbers already taken must both
// go back when a later item fails.
TEST_F(StockRebuildTest, FailureMidwayLeavesTheStoreAsItWas)
{
    item("A1", 10, 4, 5); // sale correction, written first
    item("A2", 10, 4, 9); // purchase correction, fails
    item("A3", 10, 4, 3);
    // Created after the seeding, as item() itself inserts A2 rows. RAISE(ABORT) undoes only the
    // failing statement, so A1's correction disappears only if the run rolls back its transaction.
    db().execute("CREATE TRIGGER fail_purchase BEFORE INSERT ON Eidos WHEN NEW.Kvdikos = 'A2'"
                 " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const int64_t before[] = {rows("Eidos"),        rows("Timologio"), rows("Eidh_timologioy"), rows("Promhueytes"),
                              counter("timologio"), counter("eidos"),  counter("Promhueytes")};
    EXPECT_EQ(items::RebuildStockOn(db(), messages_, "31/12/2026"), RebuildEnd::Failed);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().icon, MsgIcon::Critical);
    EXPECT_NE(messages_.last().text.find("disk full"), std::string::npos);
    const int64_t after[] = {rows("Eidos"),        rows("Timologio"), rows("Eidh_timologioy"), rows("Promhueytes"),
                             counter("timologio"), counter("eidos"),  counter("Promhueytes")};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
}

// The gap is 10 - 4 - 1 = 5, so only the lost catalogue row holds the correction back. The
// purchase row of the same code sits in the same table but does not stand in for it.
TEST_F(StockRebuildTest, ItemWithoutLiveCatalogueRowGetsNoCorrection)
{
    // Sold while the catalogue listed it; its catalogue row lost since, as damage leaves it.
    const int64_t listed = addItem({.code = "ORPHAN", .description = "ΧΩΡΙΣ ΚΑΤΑΛΟΓΟ"});
    addItem({.code = "ORPHAN", .description = "ΧΩΡΙΣ ΚΑΤΑΛΟΓΟ", .pieces = 10, .date = kBought});
    const int64_t row = addStock("ORPHAN", 0);
    addSale(retail_, "ORPHAN", 4);
    db().execute("UPDATE Posothta_eidvn SET synolo_posothtas = 1 WHERE AA = ?", {row});
    db().execute("DELETE FROM Eidos WHERE AA = ?", {listed});
    // An ordinary item shows that the orphan does not stop the run: 10 - 4 - 5 = 1 gives the one
    // sale correction.
    item("OK", 10, 4, 5);
    items::StockRebuildSummary sum;
    ASSERT_EQ(items::RebuildStockOn(db(), messages_, "31/12/2026", &sum), RebuildEnd::Done);
    EXPECT_EQ(sum.withoutCatalogueRow, 1);
    EXPECT_EQ(sum.saleCorrections, 1);
    EXPECT_EQ(count("SELECT count(*) FROM Eidh_timologioy WHERE Kvdjios = 'ORPHAN'"), 1);
}

} // namespace
} // namespace kiostra::test
