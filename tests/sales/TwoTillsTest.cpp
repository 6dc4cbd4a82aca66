// Two tills on one store: the sales window of this till, and another till in a process of its
// own issuing documents of the same type meanwhile.
#include "SalesFixture.h"

#include "fiscal/Sp300Driver.h"
#include "sales/SalesWindow.h"
#include "shell/StoreSelectionWindow.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/HandedKeys.h"
#include "tests/support/ShownWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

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
    QTest::keyClick(grid, Qt::Key_F10); // the number it proposed was taken meanwhile: it takes the next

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

// The other till selling in turns with this one: its form is cleared (and proposes its number)
// at its start and after each sale; each sale is one line, and it says what it stored.
class TillInTurns {
public:
    explicit TillInTurns(const std::filesystem::path& store)
    {
        till_.start(SALES_ISSUE_CHILD, {QString::fromStdString(store.string()), "1", "turns"});
        proposed = answer();
    }
    ~TillInTurns()
    {
        till_.closeWriteChannel();
        till_.waitForFinished(30000);
    }
    // "stored <number> messages <how many> proposed <next>"
    std::string sell()
    {
        till_.write("sell\n");
        return answer();
    }
    std::string proposed;

private:
    std::string answer()
    {
        while (!till_.canReadLine())
            if (!till_.waitForReadyRead(60000))
                return "no answer: " + till_.readAllStandardError().toStdString();
        return till_.readLine().trimmed().toStdString();
    }
    QProcess till_;
};

// Two tills sell one type in turn, five times each, so that the number each form proposed has
// always been taken by the other till by the time it issues: every document takes the next free
// number, neither till shows a message, and a scan typed while this till's register prints is the
// next receipt's line.
TEST_F(SalesTest, TwoTillsSellingInTurnTakeTheNextFreeNumberWithoutAWord)
{
    set("NaGinetePolhsh", "True");
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");
    Sp300Emulator reg;
    useSp300On(reg.devicePath());
    // The register prints for a while before it answers the receipt's close.
    std::atomic<bool> closing{false};
    reg.script = [&closing](const std::string& request, int) -> std::optional<Answer> {
        if (Sp300Emulator::command(request) == sp300::Close) {
            closing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        return std::nullopt;
    };

    auto w = std::make_unique<sales::SalesWindow>(context, messages);
    w->registerTiming.sp300LinePauseMs = 5;
    w->paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
    ASSERT_TRUE(w->load());
    ASSERT_TRUE(ShownActive(w.get()));
    auto* grid = w->findChild<QTableWidget*>("Grid1_0");
    auto* number = w->findChild<QLineEdit*>("Text1_1");
    const auto cell = [grid](int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); };
    // The cashier scans the next customer's item while the register prints.
    QTimer scanner;
    QObject::connect(&scanner, &QTimer::timeout, [&] {
        if (closing.exchange(false))
            HandOverKeys(w.get(), "5201\r");
    });
    scanner.start(5);

    TillInTurns other(install.programDir() / "1234.mdb");
    ASSERT_EQ(other.proposed, "proposed 1");
    HandOverKeys(w.get(), "E5\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(1, 2) == "ΒΙΒΛΙΟ"; }, 5000));
    std::vector<int64_t> mine;
    for (int turn = 0; turn < 5; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const std::string proposal = number->text().toStdString();
        const std::string sold = other.sell();
        // The other till stored the number this form proposes, and spoke to no one.
        ASSERT_EQ(sold.rfind("stored " + proposal + " messages 0 ", 0), 0u) << sold;

        w->issueAction();
        EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
        const int64_t stored = count("SELECT Ariumos FROM Timologio WHERE AA = ?", {w->session().lastStoredId()});
        EXPECT_EQ(stored, std::stoll(proposal) + 1);
        mine.push_back(w->session().lastStoredId());
        // The scan typed while it printed is the next receipt's line, and the form proposes the
        // number after the one stored.
        EXPECT_TRUE(QTest::qWaitFor([&] { return cell(1, 1) == "A1" && !w->issueRunning(); }, 5000));
        EXPECT_EQ(cell(2, 1), "");
        EXPECT_EQ(number->text().toStdString(), std::to_string(stored + 1));
    }
    scanner.stop();

    std::vector<int64_t> numbers;
    Statement heads = db->prepare("SELECT Ariumos FROM Timologio WHERE einaiDiagrameno = 0 ORDER BY Ariumos");
    while (heads.step())
        numbers.push_back(heads.column(0).toInt64());
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio t WHERE NOT EXISTS"
                    " (SELECT 1 FROM Eidh_timologioy l WHERE l.AA_timologioy = t.AA)"),
              0);
    // This till's receipts: the first item scanned before, then each the scan typed while the one
    // before printed.
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(db->scalar("SELECT group_concat(Kvdjios) FROM Eidh_timologioy WHERE AA_timologioy = ?", {mine[i]})
                      ->toText(),
                  i == 0 ? "E5" : "A1")
            << i;
    w.reset();
    unsetenv("KIOSTRA_COM1");
}

// A number the cashier typed that the other till's document already has is refused with its
// message and nothing is stored, also when it is the very number the form proposed; a free
// number typed is stored as typed.
TEST_F(SalesTest, ANumberTypedThatAnotherTillHasIsRefused)
{
    set("NaGinetePolhsh", "True");
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");
    const auto store = install.programDir() / "1234.mdb";
    auto w = std::make_unique<sales::SalesWindow>(context, messages);
    w->paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true}; };
    ASSERT_TRUE(w->load());
    ASSERT_TRUE(ShownActive(w.get()));
    auto* grid = w->findChild<QTableWidget*>("Grid1_0");
    auto* number = w->findChild<QLineEdit*>("Text1_1");
    ASSERT_EQ(number->text(), "1");
    otherTillIssues(store, 1);
    otherTillIssues(store, 2);
    ASSERT_EQ(count("SELECT COUNT(*) FROM Timologio"), 2);
    grid->item(1, 1)->setText("A1");

    const auto typeNumber = [number](const char* typed) {
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, typed);
    };
    struct Case {
        const char* name;
        const char* typed;
    };
    const Case cases[] = {
        {"the number the form proposed, typed", "1"},
        {"another number the other till has", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        typeNumber(c.typed);
        w->issueAction();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text,
                  std::string("Το παραστατικό δεν καταχωρήθηκε. Δεν αποθηκεύτηκε τίποτα και τα "
                              "είδη παραμένουν στην οθόνη.\rΟ αριθμός ") +
                      c.typed +
                      " έχει ήδη δοθεί σε άλλο παραστατικό αυτού του είδους με την ίδια ημερομηνία. Δώστε άλλον "
                      "αριθμό.");
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 2);
        EXPECT_EQ(grid->item(1, 1)->text(), "A1");
        EXPECT_EQ(number->text(), c.typed);
    }
    messages.shown.clear();
    typeNumber("7");
    w->issueAction();
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    EXPECT_EQ(count("SELECT Ariumos FROM Timologio ORDER BY AA DESC LIMIT 1"), 7);
}

} // namespace
} // namespace kiostra::test
