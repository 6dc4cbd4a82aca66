/*
 * Checks how a supplier's document is shown from its purchase rows and how its stored totals are
 * overwritten. Tests insert rows into Eidos and, where needed, Ajies_timologioy by plain SQL, then
 * read the view for one supplier, date and number. While no totals row exists the view adds up the
 * lines itself; once there is one, its figures win. Overwriting takes the typed totals from a
 * purchase form, asks first, and creates or updates that row.
 */
#include "tests/items/ItemsFixture.h"

#include "common/SharedState.h"
#include "items/PurchaseOperations.h"
#include "items/SupplierDocument.h"

namespace kiostra::test {
namespace {

class Documents : public ItemsTest {
protected:
    // Written directly: purchase rows without a totals row, as documents entered before the totals
    // were kept (a purchase now writes both), and totals whatever their lines say.
    void addEntry(int aa, const char* description, int pieces, double value, int vatCode, const char* number = "12")
    {
        // Supplier and date are those of key(), so only the number decides whether a row belongs
        // to the document under test.
        db().execute("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, posothta, Yposynolo, fpa, aa_promhueyth,"
                     " Hmeromhnia_Deltioy, Nr_Deltio_Apostolhs) VALUES (?, ?, ?, ?, ?, ?, ?, '2026-12-13 00:00:00', ?)",
                     {aa, "C" + std::to_string(aa), description, pieces, value, vatCode, alpha_, number});
    }
    void addTotals(double value, double vat, Value pieces, int32_t stamp)
    {
        db().execute("INSERT INTO Ajies_timologioy (AA, AA_katasthmatos, Hmeromhnia, Ariumos, Prohmueyths, Synolo, FPA,"
                     " Posothta) VALUES (50, ?, '2026-12-13 00:00:00', 12, ?, ?, ?, ?)",
                     {stamp, alpha_, value, vat, pieces});
    }
    // Document 12 of ΑΛΦΑ, 13/12/2026.
    items::DocumentKey key() const { return {alpha_, QDate(2026, 12, 13), "12"}; }
};

TEST_F(Documents, WithoutTotalsRowLineVatsAreRoundedBeforeSumming)
{
    // Three equal small lines make the place of rounding matter: the VAT of each becomes 0.02
    // first, and only then are they added to 0.06.
    for (int aa : {1, 2, 3})
        addEntry(aa, "ΕΙΔΟΣ", 1, 0.10, 3);
    addEntry(4, "ΑΛΛΟ", 2, 100, 6);
    addEntry(5, "ΑΛΛΟ ΤΙΜΟΛΟΓΙΟ", 9, 9, 3, "012"); // "012" is another document for the entries
    auto view = items::RefreshDocumentEntries(db(), context_.rights, key());
    ASSERT_EQ(view.entries.size(), 4u);
    EXPECT_EQ(view.entries[0].text,
              "ΕΙΔΟΣ" + std::string(20, ' ') + std::string(8, ' ') + std::string(8, ' ') + "1 " + std::string(10, ' ') +
                  "0,10");
    EXPECT_FALSE(view.hasTotalsRow);
    // 1 + 1 + 1 + 2 pieces. The value is 3 × 0.10 + 100, since a line's value already covers all
    // its pieces.
    EXPECT_EQ(view.pieces, "5");
    EXPECT_EQ(view.value, "100,30");
    EXPECT_EQ(view.vat, "4,56"); // 3 × 0,02 + 4,50
    EXPECT_EQ(view.withVat, "104,86");
    // Without a totals row the button state stays empty, which differs from disabled, and the
    // refresh does not create the row.
    EXPECT_FALSE(view.overwriteEnabled.has_value());
    EXPECT_EQ(value("SELECT COUNT(*) FROM Ajies_timologioy").toInt(), 0);
}

TEST_F(Documents, EmptyDocumentShowsZeros)
{
    auto view = items::RefreshDocumentEntries(db(), context_.rights, key());
    // A document without lines shows 0 pieces, whereas a stored total of 0 pieces is shown as an
    // empty text.
    EXPECT_EQ(view.pieces, "0");
    EXPECT_EQ(view.value, "0,00");
    EXPECT_EQ(view.vat, "0,00");
}

TEST_F(Documents, StoredTotalsAndOverwriteButtonBySameDayRule)
{
    addEntry(1, "ΕΙΔΟΣ", 4, 10, 3);
    struct Case {
        int32_t stamp;
        bool privileged;
        bool enabled;
    };
    // A row with the current stamp can be overwritten without the right; one stamped 1440 lower
    // counts as another day and needs it.
    for (const Case& c :
         {Case{stamp_, false, true}, Case{stamp_ - 1440, false, false}, Case{stamp_ - 1440, true, true}}) {
        db().execute("DELETE FROM Ajies_timologioy");
        addTotals(1234.5, 2, 0, c.stamp);
        context_.rights.maySeeHiddenKeys = c.privileged;
        auto view = items::RefreshDocumentEntries(db(), context_.rights, key());
        EXPECT_TRUE(view.hasTotalsRow);
        // The line of 4 pieces worth 10 plays no part once totals are stored.
        EXPECT_EQ(view.value, "1.234,50");
        EXPECT_EQ(view.pieces, ""); // "###,###" shows nothing for 0
        EXPECT_EQ(view.withVat, "1.236,50");
        EXPECT_EQ(view.overwriteEnabled, std::optional<bool>(c.enabled));
    }
    db().execute("UPDATE Ajies_timologioy SET Synolo = NULL, Posothta = 7");
    auto view = items::RefreshDocumentEntries(db(), context_.rights, key());
    // A NULL total is shown as a plain 0, without decimals.
    EXPECT_EQ(view.value, "0");
    EXPECT_EQ(view.pieces, "7");
}

TEST_F(Documents, OverwriteMakesOrUpdatesTheTotalsRow)
{
    addEntry(1, "ΕΙΔΟΣ", 4, 10, 3);
    items::PurchaseForm f = validEntry();
    f.totalValue = "1.000,00";
    f.totalVat = "240";
    messages_.answers = {MsgResult::No};
    EXPECT_FALSE(items::OverwriteDocumentTotals(db(), context_.rights, f, messages_));
    EXPECT_EQ(value("SELECT COUNT(*) FROM Ajies_timologioy").toInt(), 0);
    EXPECT_EQ(messages_.last().text, "Να γίνει η αλλαγή των αξιών του τιμολογίου;");

    EXPECT_TRUE(items::OverwriteDocumentTotals(db(), context_.rights, f, messages_));
    auto r = row("SELECT * FROM Ajies_timologioy");
    EXPECT_EQ(r["AA"].toInt(), 1);
    EXPECT_DOUBLE_EQ(r["Synolo"].toDouble(), 1000);
    EXPECT_DOUBLE_EQ(r["FPA"].toDouble(), 240);
    // The new row gets 0 pieces although the document's line has 4, and the view then follows the
    // row.
    EXPECT_DOUBLE_EQ(r["Posothta"].toDouble(), 0);
    EXPECT_EQ(items::RefreshDocumentEntries(db(), context_.rights, key()).pieces, "");

    // A row written on another day is not overwritten by a user without the right.
    db().execute("UPDATE Ajies_timologioy SET AA_katasthmatos = ?, Posothta = 4", {stamp_ - 1440});
    f.totalValue = "5";
    EXPECT_FALSE(items::OverwriteDocumentTotals(db(), context_.rights, f, messages_));
    EXPECT_EQ(messages_.last().text, items::kSameDayRefused);
    context_.rights.maySeeHiddenKeys = true;
    EXPECT_TRUE(items::OverwriteDocumentTotals(db(), context_.rights, f, messages_));
    r = row("SELECT * FROM Ajies_timologioy");
    EXPECT_DOUBLE_EQ(r["Synolo"].toDouble(), 5);
    // The stored pieces survive the overwrite, while the row takes the current stamp and so counts
    // as written today again.
    EXPECT_DOUBLE_EQ(r["Posothta"].toDouble(), 4);
    EXPECT_EQ(r["AA_katasthmatos"].toInt(), stamp_);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Ajies_timologioy").toInt(), 1);
}

} // namespace
} // namespace kiostra::test
