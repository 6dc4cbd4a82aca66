// Two tills on one store: the sales window stays open while this till reads the program
// folder's stores, and another till issues documents meanwhile.
#include "SalesFixture.h"

#include "sales/SalesWindow.h"
#include "shell/StoreSelectionWindow.h"

#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

namespace kiostra::test {
namespace {

// The other till, in a process of its own: opens the store, issues one sale and closes.
void otherTillIssues(const std::filesystem::path& store, int seed)
{
    QProcess till;
    till.start(SALES_ISSUE_CHILD, {QString::fromStdString(store.string()), QString::number(seed), "1"});
    ASSERT_TRUE(till.waitForFinished(60000));
    ASSERT_EQ(till.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(till.exitCode(), 0);
    EXPECT_EQ(till.readAllStandardError().toStdString(), "");
}

// The store-selection window lists the stores while the sales window holds the store; the other
// till's closing must not find the store unused and fold away the log the window writes to:
// the window's next document and the other till's documents before and after it all stay, each
// with its own number and its lines.
TEST_F(SalesTest, TheStoreListReadUnderAnOpenSalesWindowKeepsEveryTillsDocuments)
{
    set("NaGinetePolhsh", "True");
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");
    db.reset();
    const auto store = install.programDir() / "1234.mdb";

    auto w = std::make_unique<sales::SalesWindow>(context, messages);
    w->paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true}; };
    ASSERT_TRUE(w->load());
    auto* grid = w->findChild<QTableWidget*>("Grid1_0");
    ASSERT_TRUE(grid);
    {
        shell::StoreSelectionWindow selection(context, messages);
        selection.show();
        ASSERT_EQ(selection.findChild<QListWidget*>("List1_0")->count(), 1);
    }
    otherTillIssues(store, 1);

    const int row = w->session().firstEmptyRow();
    grid->setCurrentCell(row, 1);
    grid->item(row, 1)->setText("C3");
    QTest::keyClick(grid, Qt::Key_F10); // the number it proposed was taken meanwhile: it says so

    otherTillIssues(store, 2);
    w.reset();

    auto check = Database::open(store);
    EXPECT_EQ(check->scalar("PRAGMA integrity_check")->toText(), "ok");
    std::vector<int64_t> numbers;
    Statement heads = check->prepare("SELECT Ariumos FROM Timologio WHERE einaiDiagrameno = 0 ORDER BY Ariumos");
    while (heads.step())
        numbers.push_back(heads.column(0).toInt64());
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(check
                  ->scalar("SELECT COUNT(*) FROM Timologio t WHERE NOT EXISTS"
                           " (SELECT 1 FROM Eidh_timologioy l WHERE l.AA_timologioy = t.AA)")
                  ->toInt64(),
              0);
    EXPECT_EQ(check
                  ->scalar("SELECT COUNT(*) FROM Eidh_timologioy WHERE Kvdjios = 'C3' AND AA_timologioy IN"
                           " (SELECT AA FROM Timologio WHERE Epvnymia NOT LIKE 'L%')")
                  ->toInt64(),
              1);
}

} // namespace
} // namespace kiostra::test
