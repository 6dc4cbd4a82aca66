// The supplier card, the supplier balance and the balances of all suppliers.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

class SupplierReportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        alpha = shop().supplierZeroedOn("ΑΛΦΑ", "109", d(2026, 1, 10));
        beta = shop().supplierZeroedOn("ΒΗΤΑ", "110", d(2026, 6, 1));
        shop().retireSupplier(shop().supplierZeroedOn("ΣΒΗΣΜΕΝΟΣ", "111", d(2026, 1, 1)));
        gamma = supplierWithoutZeroing("ΓΑΜΜΑ"); // an older session's: the window gives every supplier one
        supplierChoice = {alpha, "ΑΛΦΑ"};
        dateFrom = d(2026, 12, 1);
        dateTo = d(2026, 12, 31);
    }
    // The movements of a supplier's card, written directly: no window writes a debit or a credit.
    void movement(int64_t sup, const char* date, Value debit, Value credit, Value text = Value(), bool deleted = false)
    {
        exec("INSERT INTO kinhshs_promhueytvn (AA, aa_promhueyth, hmeromhnia, xrevsh, pistvsh, Sxolia, einaisbhmeno)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)",
             {++movements, sup, std::string(date) + " 00:00:00", debit, credit, text, deleted ? 1 : 0});
    }
    int64_t movements = 0;
    int64_t alpha = 0, beta = 0, gamma = 0;
    Lines totals() const
    {
        Lines w = writes();
        return Lines(w.end() - 3, w.end());
    }
};

TEST_F(SupplierReportTest, CardListsThePeriodsMovementsAndTheBalance)
{
    movement(alpha, "2026-11-30", 1000.0, Value()); // the day before
    movement(alpha, "2026-12-01", 100.0, Value(), "ΤΙΜΟΛΟΓΙΟ 5");
    movement(alpha, "2026-12-15", Value(), 250.5, Value()); // no text, no debit
    movement(alpha, "2026-12-31", 20.0, 0.0, "ΔΙΟΡΘΩΣΗ");
    movement(alpha, "2026-12-20", 999.0, 0.0, "ΣΒΗΣΜΕΝΗ", true);
    movement(beta, "2026-12-20", 5.0, 0.0);
    run("1", true);
    EXPECT_EQ(rows(),
              (Lines{"||||| @", "1|01/12/2026|ΤΙΜΟΛΟΓΙΟ 5|100,00| @0 +", "2|15/12/2026|||250,50 @14803422 +",
                     "3|31/12/2026|ΔΙΟΡΘΩΣΗ|20,00|0,00 @0 +"}));
    EXPECT_TRUE(wrote("Καρτέλα προμηθευτή ΑΛΦΑ\r"));
    EXPECT_TRUE(wrote("Με ανάλυση από 01/12/2026 έως 31/12/2026\r\r"));
    EXPECT_EQ(
        totals(),
        (Lines{"WriteParagraph(Ποσό χρέωσης           120,00\r)", "WriteParagraph(Ποσό πίστωσης          250,50\r)",
               "WriteParagraph(Υπόλοιπο              -130,50)"}));
    EXPECT_TRUE(tg_->writes().back().font.Bold);
    EXPECT_EQ(tg_->writes().back().font.Name, "courier new greek");

    // The summary: the same totals without the movements.
    run("2", true);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(wrote("Συνοπτική από 01/12/2026 έως 31/12/2026"));
    EXPECT_EQ(totals().back(), "WriteParagraph(Υπόλοιπο              -130,50)");
}

TEST_F(SupplierReportTest, APeriodWithoutMovements)
{
    dateFrom = dateTo = d(2025, 1, 1);
    run("1", true);
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν υπάρχουν στοιχεία γι' αυτό το χρονικό διάστημα\r)");
    run("2", true);
    EXPECT_EQ(
        totals(),
        (Lines{"WriteParagraph(Ποσό χρέωσης             0,00\r)", "WriteParagraph(Ποσό πίστωσης            0,00\r)",
               "WriteParagraph(Υπόλοιπο                 0,00)"}));
}

TEST_F(SupplierReportTest, BalancesCountFromEachSuppliersZeroingDate)
{
    movement(alpha, "2026-01-09", 500.0, 0.0); // the day before its zeroing date
    movement(alpha, "2026-01-10", 40.0, 10.0); // on it
    movement(gamma, "2020-03-03", 7.0, Value());
    dateFrom = dateTo = d(2000, 1, 1); // not read
    run("3", true);
    EXPECT_EQ(rows(),
              (Lines{"||||| @", "1|ΑΛΦΑ|40,00|10,00|30,00|10/01/2026 @0 +", "2|ΒΗΤΑ|0|0|0,00|01/06/2026 @14803422 +",
                     "3|ΓΑΜΜΑ|7,00|0|7,00| @0 +"}));
    EXPECT_EQ(tg_->writes()[1].args[1], "AA|Επωνυμία |Χρέωση      |Πίστωση      |Υπόλοιπο      |    από τη:|");

    // Every supplier deleted, movements and all, which the suppliers window refuses.
    exec("UPDATE Promhueytes SET einaiSbhmeno = 1");
    run("3", true);
    EXPECT_EQ(writes().back(), "WriteParagraph(Δεν υπάρχουν στοιχεία για το παραπάνω χρονικό διάστημα\r)");
}

} // namespace
} // namespace kiostra::test
