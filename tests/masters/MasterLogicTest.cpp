// The master-file functions below the screen: what they store, list and compute.
#include "tests/masters/MastersFixture.h"

#include "common/SharedState.h"
#include "masters/Categories.h"
#include "masters/Customers.h"
#include "masters/Departments.h"
#include "masters/DocumentTypes.h"
#include "masters/Suppliers.h"
#include "platform/Regional.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kiostra::test {
namespace {

using namespace masters;

SupplierEntry supplier(const char* name, const char* afm, const char* zeroing)
{
    SupplierEntry e;
    clearSupplierEntry(e, QDate(2026, 12, 14));
    e.text[1] = name;
    e.text[8] = afm;
    e.text[12] = zeroing;
    return e;
}

TEST_F(MastersTest, SupplierZeroingDateIsTheDayBeforeTheBoxAndDoesNotDriftOnModify)
{
    SupplierEntry e = supplier("ΑΡΓΟΣ", "1", "14/12/2026");
    ASSERT_EQ(InsertSupplier(db(), context_.storeCode, e, messages_), Outcome::Done);
    const int64_t id = value("SELECT AA FROM Promhueytes").toInt64();
    EXPECT_EQ(value("SELECT TeleytaiaHmearaSymfvnias FROM Promhueytes").toText(), "2026-12-13 00:00:00");

    // Three changes of other details with the box as loaded keep the stored date.
    for (const char* trade : {"ΧΟΝΔΡΙΚΗ", "ΛΙΑΝΙΚΗ", "ΕΚΔΟΣΕΙΣ"}) {
        SupplierEntry loaded;
        ASSERT_TRUE(readSupplier(db(), id, loaded));
        EXPECT_EQ(loaded.text[12], "13/12/2026");
        loaded.text[2] = trade;
        ASSERT_EQ(ModifySupplier(db(), id, loaded, messages_), Outcome::Done);
    }
    EXPECT_EQ(value("SELECT TeleytaiaHmearaSymfvnias FROM Promhueytes").toText(), "2026-12-13 00:00:00");
    EXPECT_EQ(value("SELECT Epaggelma FROM Promhueytes").toText(), "ΕΚΔΟΣΕΙΣ");

    // A box that shows another date stores the day before it.
    SupplierEntry loaded;
    readSupplier(db(), id, loaded);
    loaded.text[12] = "20/12/2026";
    ASSERT_EQ(ModifySupplier(db(), id, loaded, messages_), Outcome::Done);
    EXPECT_EQ(value("SELECT TeleytaiaHmearaSymfvnias FROM Promhueytes").toText(), "2026-12-19 00:00:00");
    // A new supplier gets zero totals from the cleared boxes.
    EXPECT_EQ(value("SELECT pistvsh FROM Promhueytes").toDouble(), 0.0);
    EXPECT_EQ(value("SELECT xrevsh FROM Promhueytes").toDouble(), 0.0);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MastersTest, SupplierBalanceSubtractsTheExactAmountsOfTheLiveRowsInTheRange)
{
    struct Row {
        int64_t mark;
        int64_t supplier;
        const char* date;
        double debit;
        double credit;
    };
    const Row ledger[] = {
        {0, 1, "2026-12-01 00:00:00", 60.20, 0},     // counted
        {0, 1, "2026-12-14 00:00:00", 40.20, 50.60}, // today, counted
        {7, 1, "2026-12-05 00:00:00", 999, 0},       // deleted
        {0, 1, "2026-11-30 00:00:00", 999, 0},       // before the zeroing date
        {0, 2, "2026-12-05 00:00:00", 999, 999},     // another supplier
        {0, 1, "2026-12-15 00:00:00", 999, 0},       // after today
    };
    int aa = 1;
    for (const Row& r : ledger)
        db().execute(
            "INSERT INTO kinhshs_promhueytvn (einaisbhmeno, AA, aa_promhueyth, hmeromhnia, xrevsh, pistvsh) VALUES (?,?,?,?,?,?)",
            {Value(r.mark), Value(aa++), Value(r.supplier), Value(r.date), Value(r.debit), Value(r.credit)});
    struct Case {
        int64_t supplier;
        const char* from;
        const char* debit;
        const char* credit;
        const char* balance;
    };
    for (const Case& c :
         {Case{1, "01/12/2026", "100,40", "50,60", "49,80"}, Case{3, "01/12/2026", "0,00", "0,00", "0,00"},
          Case{2, "01/12/2026", "999,00", "999,00", "0,00"}}) {
        SupplierEntry e = supplier("Χ", "1", c.from);
        e.text[13] = "";
        ComputeSupplierBalance(&db(), c.supplier, e, QDate(2026, 12, 14));
        EXPECT_EQ(e.text[11], c.debit) << c.supplier;
        EXPECT_EQ(e.text[10], c.credit) << c.supplier;
        EXPECT_EQ(e.text[13], c.balance) << c.supplier;
    }
    // A credit larger than the debit gives a negative balance; a failed query keeps the boxes.
    SupplierEntry e = supplier("Χ", "1", "01/12/2026");
    e.text[11] = "1.000,10";
    e.text[10] = "2.000,35";
    ComputeSupplierBalance(nullptr, 1, e, QDate(2026, 12, 14));
    EXPECT_EQ(e.text[11], "1.000,10");
    EXPECT_EQ(e.text[13], "-1.000,25");
}

TEST_F(MastersTest, ListEntriesAlignTheirColumns)
{
    db().execute(
        "INSERT INTO Kathgories_proiontvn (einaiDiagrameno, AA, kvdikos, Perigrafh) VALUES (0, 1, '', 'ΒΙΒΛΙΑ'), (0, 2, '123', 'ΑΝΑΨΥΚΤΙΚΑ'), (5, 3, '9', 'ΑΑ')");
    EXPECT_EQ(categoryList(db()), (std::vector<ListEntry>{{"     123 ΑΝΑΨΥΚΤΙΚΑ", 2}, {"         ΒΙΒΛΙΑ", 1}}));
    db().execute(
        "INSERT INTO Pelatologio (einaiDiagrameno, AA, Epvnymia, dieyuhnsh, AFM) VALUES "
        "(0, 1, 'ΕΠΩΝΥΜΙΑ ΠΟΛΥ ΜΑΚΡΙΑ ΠΕΡΑ ΑΠΟ ΕΙΚΟΣΙ', 'ΔΙΕΥΘΥΝΣΗ ΠΟΛΥ ΜΑΚΡΙΑ ΕΠΙΣΗΣ', '1'), (0, 2, 'άλφα', 'Χ', '2')");
    EXPECT_EQ(customerList(db()),
              (std::vector<ListEntry>{{"άλφα Χ", 2}, {"ΕΠΩΝΥΜΙΑ ΠΟΛΥ ΜΑΚΡΙΑ ΔΙΕΥΘΥΝΣΗ ΠΟΛΥ ΜΑΚΡΙ", 1}}));
}

TEST_F(MastersTest, FailedInsertLeavesNeitherRowNorCounterBehind)
{
    CustomerEntry first;
    first.text[1] = "ΑΛΦΑ";
    first.text[6] = "1";
    ASSERT_EQ(InsertCustomer(db(), context_.storeCode, first, messages_), Outcome::Done);
    const int64_t counterAfterFirst = counter("pelatologio");
    CustomerEntry same = first;
    same.text[6] = "2"; // same name: the unique name refuses it
    EXPECT_EQ(InsertCustomer(db(), context_.storeCode, same, messages_), Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Ο πελάτης υπάρχει ήδη καταχωρημένος\rΕλέγξετε Κωδικό, επωνυμία και ΑΦΜ");
    EXPECT_EQ(messages_.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(count("SELECT count(*) FROM Pelatologio"), 1);
    EXPECT_EQ(counter("pelatologio"), counterAfterFirst);
    // A modify into another customer's tax number has its own message.
    CustomerEntry second;
    second.text[1] = "ΒΗΤΑ";
    second.text[6] = "2";
    ASSERT_EQ(InsertCustomer(db(), context_.storeCode, second, messages_), Outcome::Done);
    second.text[6] = "1";
    EXPECT_EQ(
        ModifyCustomer(db(), value("SELECT AA FROM Pelatologio WHERE Epvnymia='ΒΗΤΑ'").toInt64(), second, messages_),
        Outcome::Failed);
    EXPECT_EQ(messages_.last().text, "Προσοχή στα στοιχεία του πελάτη");
}

TEST_F(MastersTest, ALockHeldByAnotherUserIsWaitedOutOnlyWhereTheWindowRetries)
{
    // Another user of the file holds its write lock for a little longer than the engine waits.
    auto holdLock = [this](std::atomic<bool>& locked) {
        return std::thread([this, &locked] {
            auto other = Database::open(install_->programDir() / "0001.mdb");
            other->execute("BEGIN IMMEDIATE");
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2600));
            other->execute("COMMIT");
        });
    };
    {
        std::atomic<bool> locked{false};
        std::thread t = holdLock(locked);
        while (!locked)
            std::this_thread::yield();
        DocumentTypeEntry e{"1", "ΑΠΟΔΕΙΞΗ", "Α", "0", false, false};
        EXPECT_EQ(InsertDocumentType(db(), context_.storeCode, e, messages_), Outcome::Done);
        t.join();
        EXPECT_EQ(count("SELECT count(*) FROM Parastatika"), 1);
    }
    {
        std::atomic<bool> locked{false};
        std::thread t = holdLock(locked);
        while (!locked)
            std::this_thread::yield();
        CustomerEntry c;
        c.text[1] = "ΑΛΦΑ";
        c.text[6] = "1";
        EXPECT_EQ(InsertCustomer(db(), context_.storeCode, c, messages_), Outcome::Failed);
        t.join();
        EXPECT_EQ(messages_.last().text, "Υπάρχει λάθος με αριθμό 70 (πελατολόγιο - καταχώρηση)");
        EXPECT_EQ(count("SELECT count(*) FROM Pelatologio"), 0);
    }
}

TEST_F(MastersTest, CategoryModifyAsksFirstAndDeleteKeepsTheDescription)
{
    ASSERT_EQ(InsertCategory(db(), context_.storeCode, {"  5", " ΔΩΡΑ "}, messages_), Outcome::Done);
    EXPECT_EQ(value("SELECT kvdikos FROM Kathgories_proiontvn").toText(), "  5"); // as typed
    EXPECT_EQ(value("SELECT Perigrafh FROM Kathgories_proiontvn").toText(), "ΔΩΡΑ");
    const int64_t id = value("SELECT AA FROM Kathgories_proiontvn").toInt64();
    EXPECT_EQ(id, counter("Ekdotes"));
    messages_.answers.push_back(MsgResult::Cancel);
    EXPECT_EQ(ModifyCategory(db(), id, {"6", "ΠΑΙΧΝΙΔΙΑ"}, messages_), Outcome::Declined);
    EXPECT_EQ(value("SELECT Perigrafh FROM Kathgories_proiontvn").toText(), "ΔΩΡΑ");
    // Modify and delete work with no store code set: they take none.
    EXPECT_EQ(ModifyCategory(db(), id, {" 6 ", "ΠΑΙΧΝΙΔΙΑ"}, messages_), Outcome::Done);
    EXPECT_EQ(value("SELECT kvdikos FROM Kathgories_proiontvn").toText(), "6");
    EXPECT_EQ(DeleteCategory(db(), id, messages_), Outcome::Done);
    EXPECT_EQ(messages_.last().text, "Να γίνει η διαγραφή ττης κατηγορίας;");
    EXPECT_EQ(value("SELECT Perigrafh FROM Kathgories_proiontvn").toText(), "ΠΑΙΧΝΙΔΙΑ");
    EXPECT_TRUE(categoryList(db()).empty());
}

// A deleted row's unique description takes a deletion serial. A young store's serials are
// small numbers, and a description typed as digits ("13" for a department of that VAT) may
// be one of them: the delete must go through and the number stay free for later rows.
TEST_F(MastersTest, DeleteWhenTheSerialEqualsADescriptionTypedAsDigits)
{
    struct Table {
        const char* table;
        std::function<Outcome(const std::string& description, int n)> insert;
        std::function<Outcome(int64_t id)> remove;
        int serials; // the serials a delete draws; the description took the last
    };
    const Table tables[] = {
        {"kathgories_eidvn",
         [&](const std::string& d, int n) {
             return InsertDepartment(db(), context_.storeCode, {"", d, std::to_string(n), kDefaultVatIndex}, messages_);
         },
         [&](int64_t id) { return DeleteDepartment(db(), id, messages_); }, 2},
        {"Parastatika",
         [&](const std::string& d, int n) {
             return InsertDocumentType(db(), context_.storeCode, {std::to_string(n), d, "Α", "0", false, false},
                                       messages_);
         },
         [&](int64_t id) { return DeleteDocumentType(db(), id, messages_); }, 1},
    };
    for (const Table& t : tables) {
        for (bool liveDigits : {true, false}) {
            SCOPED_TRACE(std::string(t.table) +
                         (liveDigits ? ": a live row holds the number" : ": a later row takes it"));
            db().execute(std::string("DELETE FROM ") + t.table);
            db().execute("UPDATE aa_auto SET AA_sbhmeno = 10");
            const std::string written = std::to_string(10 + t.serials); // what the old delete wrote
            ASSERT_EQ(t.insert("ΠΑΛΙΟ", 1), Outcome::Done);
            const int64_t id = value(std::string("SELECT AA FROM ") + t.table + " WHERE perigrafh = 'ΠΑΛΙΟ'").toInt64();
            if (liveDigits) {
                ASSERT_EQ(t.insert(written, 2), Outcome::Done);
            }
            messages_.shown.clear();
            messages_.answers = {MsgResult::Ok};
            EXPECT_EQ(t.remove(id), Outcome::Done);
            EXPECT_EQ(messages_.shown.size(), 1u); // the question only
            EXPECT_EQ(value(std::string("SELECT einaiDiagrameno FROM ") + t.table + " WHERE AA = ?", {id}).toInt64(),
                      11);
            // The old description and the number are free for new rows.
            EXPECT_EQ(t.insert("ΠΑΛΙΟ", 3), Outcome::Done);
            if (!liveDigits) {
                EXPECT_EQ(t.insert(written, 4), Outcome::Done);
            }
            EXPECT_EQ(count(std::string("SELECT count(*) FROM ") + t.table + " WHERE perigrafh = ?", {written}), 1);
        }
    }
}

} // namespace
} // namespace kiostra::test
