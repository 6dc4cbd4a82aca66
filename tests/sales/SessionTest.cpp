// The sales session without a screen: lookups, stock rules, validation and the issue.
#include "SalesFixture.h"

#include "common/StoreSettings.h"
#include "platform/Regional.h"
#include "sales/SalesSession.h"
#include "tests/support/StoreBuilder.h"

#include <QDate>

namespace kiostra::test {
namespace {

using sales::col::Code;
using sales::col::Description;
using sales::col::Number;
using sales::col::Quantity;
using sales::col::Total;

class Session : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        s = std::make_unique<sales::SalesSession>(*db, context, messages);
        s->loadLists();
        s->reset();
    }
    // Types a code into the first empty line.
    void sell(const std::string& code, const std::string& qty = "")
    {
        const int row = s->firstEmptyRow();
        s->cellEdited(row, Code, code);
        if (!qty.empty())
            s->cellEdited(row, Quantity, qty);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.shown)
            out.push_back(m.text);
        return out;
    }
    void chooseType(int64_t id)
    {
        for (size_t i = 0; i < s->types().size(); ++i)
            if (s->types()[i].id == id)
                s->selectType(i);
    }
    std::unique_ptr<sales::SalesSession> s;
};

TEST_F(Session, ClearProposesTheRegisterTypeAndRetailCustomer)
{
    EXPECT_EQ(s->types()[size_t(*s->typeIndex())].text, "ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ");
    EXPECT_EQ(s->boxes[sales::box::Series], "Α");
    EXPECT_EQ(s->boxes[sales::box::Number], "1"); // nothing of the type stored today
    EXPECT_EQ(s->boxes[sales::box::CustomerCode], std::to_string(ids.retailCustomer)); // its code is its id
    EXPECT_EQ(s->boxes[sales::box::TaxNumber], "123456789");
    EXPECT_EQ(s->boxes[sales::box::GrandTotal], "0");
    EXPECT_TRUE(EventsLive);
}

TEST_F(Session, SettingsNamingNoEntryLeaveTheListsDisabled)
{
    set("ParastatikoTameiakhs", "99");
    set("PelathsLianikhs", "ΑΒΓ");
    s->reset();
    EXPECT_FALSE(s->typeIndex());
    EXPECT_FALSE(s->typeListEnabled());
    EXPECT_FALSE(s->customerListEnabled());
    EXPECT_EQ(s->boxes[sales::box::CustomerCode], "0");
}

TEST_F(Session, CodeOrBarcodeFillsFromTheCatalogueRow)
{
    struct Case {
        std::string typed;
        std::string code;
        std::string itemId;
        const char* total;
    };
    const auto firstRow = [this](const std::string& code) {
        return std::to_string(count("SELECT min(AA) FROM Eidos WHERE Kvdikos = ?", {code}));
    };
    const Case cases[] = {
        {"A1", "A1", "11", "11,8"},                                     // purchase rows of the code are passed over
        {"5201", "A1", "11", "11,8"},                                   // a barcode becomes the item's code
        {"B2", "B2", firstRow("B2"), "2"},                              // an item code wins over another item's barcode
        {ids.pressItem, ids.pressItem, firstRow(ids.pressItem), "1,5"}, // a press item from its own row
    };
    for (const auto& c : cases) {
        s->reset();
        s->cellEdited(1, Code, c.typed);
        EXPECT_EQ(s->grid.cell(1, Number), "1") << c.typed;
        EXPECT_EQ(s->grid.cell(1, Code), c.code) << c.typed;
        EXPECT_EQ(s->grid.cell(1, sales::col::ItemId), c.itemId) << c.typed;
        EXPECT_EQ(s->grid.cell(1, Total), c.total) << c.typed;
        EXPECT_EQ(s->currentRow, 2) << c.typed;
    }
    s->reset();
    s->cellEdited(1, Code, ids.pressItem);
    EXPECT_EQ(s->grid.cell(1, sales::col::Issue), "0412");
    EXPECT_EQ(s->grid.cell(1, sales::col::Vat), "0");
    s->cellEdited(2, Code, "A1");
    EXPECT_EQ(s->grid.cell(2, sales::col::Issue), " ");
    EXPECT_EQ(s->grid.cell(2, sales::col::Unit), "Τεμ.");
    EXPECT_EQ(s->grid.cell(2, sales::col::Department), "2");
}

TEST_F(Session, UnknownCodeGoesToTheFinderAndIsDeletedWithoutAChoice)
{
    std::vector<std::string> seeded;
    s->finder = [&](sales::FinderKind kind, int row) {
        EXPECT_EQ(kind, sales::FinderKind::ByCode);
        seeded.push_back(s->grid.cell(row, Code));
    };
    sell("A1");
    sell("B2");
    s->cellEdited(1, Code, "ΑΓΝΩΣΤΟΣΚΩΔΙΚΟΣ");
    EXPECT_EQ(seeded, std::vector<std::string>{"ΑΓΝΩΣΤΟΣΚ"}); // first 9 characters
    // The line is deleted: B2 moves up, the numbering stays contiguous.
    EXPECT_EQ(s->grid.cell(1, Code), "B2");
    EXPECT_EQ(s->grid.cell(1, Number), "1");
    EXPECT_EQ(s->grid.cell(2, Number), "");

    // A returned press item counts as not found; a finder's choice fills the line.
    s->finder = [&](sales::FinderKind, int row) { s->grid.set(row, Code, "A1"); };
    s->cellEdited(2, Code, ids.returnedItem);
    EXPECT_EQ(s->grid.cell(2, Code), "A1");
    EXPECT_EQ(s->grid.cell(2, Number), "2");
}

TEST_F(Session, PressItemByTitleThenIssue)
{
    // The description finder picks a press title and leaves the code empty: the issue follows.
    s->finder = [&](sales::FinderKind kind, int row) {
        EXPECT_EQ(kind, sales::FinderKind::ByDescription);
        s->grid.set(row, Description, "ΕΦΗΜΕΡΙΔΑ");
    };
    s->cellEdited(1, Description, "ΕΦΗΜ");
    EXPECT_EQ(s->currentColumn, sales::col::Issue);
    EXPECT_EQ(s->grid.cell(1, Number), "");
    s->cellEdited(1, sales::col::Issue, "0412");
    EXPECT_EQ(s->grid.cell(1, Code), ids.pressItem);
    EXPECT_EQ(s->grid.cell(1, Number), "1");

    // Right arrow out of the description keeps an edited description of a filled line.
    s->rightArrowInDescription();
    s->cellEdited(1, Description, "ΕΦΗΜΕΡΙΔΑ ΚΥΡΙΑΚΗΣ");
    EXPECT_EQ(s->grid.cell(1, Description), "ΕΦΗΜΕΡΙΔΑ ΚΥΡΙΑΚΗΣ");
    EXPECT_EQ(s->grid.cell(1, Code), ids.pressItem);
}

TEST_F(Session, StockChecksOfLinesAndQuantities)
{
    // One piece of B2 in stock: the second line is refused on a sale...
    sell("B2");
    sell("B2");
    EXPECT_EQ(texts(), std::vector<std::string>{sales::text::NoStockToSell});
    EXPECT_EQ(s->grid.cell(2, Number), "");
    EXPECT_EQ(s->grid.cell(2, Code), "");

    // ...a quantity above the stock restores the previous one...
    messages.shown.clear();
    sell("A1");
    s->cellEdited(2, Quantity, "11");
    EXPECT_EQ(texts(), std::vector<std::string>{sales::text::NotEnoughStock});
    EXPECT_EQ(s->grid.cell(2, Quantity), "1");
    s->cellEdited(2, Quantity, "10");
    EXPECT_EQ(s->grid.cell(2, Total), "118,00");

    // ...and a customer return needs no stock, for new lines and for quantities alike.
    messages.shown.clear();
    chooseType(ids.returnType);
    sell("B2");
    s->cellEdited(3, Quantity, "5");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(s->grid.cell(3, Quantity), "5");

    // Sales without stock allowed: no check at all.
    set("NaGinetePolhsh", "True");
    chooseType(ids.saleType);
    s->cellEdited(2, Quantity, "50");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Session, StockReadoutCountsTheLinesOfTheCode)
{
    sell("A1", "3");
    EXPECT_EQ(s->stockReadout(1), 7);
    EXPECT_EQ(s->stockReadout(5), std::nullopt);
    EXPECT_EQ(messages.last().text, sales::text::NotOnItem);
}

TEST_F(Session, EditedLineTotalBecomesThePriceOfOnePiece)
{
    context.rights.maySeeHiddenKeys = true;
    sell("A1", "2");
    s->cellEdited(1, Total, "30");
    EXPECT_DOUBLE_EQ(db->scalar("SELECT timh_pvlhshs FROM Eidos WHERE AA = 11")->toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(db->scalar("SELECT timh_pvlhshs FROM Eidos WHERE AA = 10")->toDouble(), 11.8);

    s->cellEdited(1, Total, "0");
    EXPECT_EQ(s->grid.cell(1, Total), "0,01");
    // 0,01 over two pieces is below the smallest price: the catalogue keeps 0,01, so that a
    // later line of the item is not refused for a zero price.
    EXPECT_DOUBLE_EQ(db->scalar("SELECT timh_pvlhshs FROM Eidos WHERE AA = 11")->toDouble(), 0.01);
    sell("A1");
    EXPECT_EQ(s->grid.cell(2, Total), "0,01");
    s->deleteLine(2);

    s->cellEdited(1, Total, "αβγ");
    EXPECT_EQ(messages.last().text, sales::text::BadPrice);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(s->grid.cell(1, Total), "0,01"); // the totals keep reading a number
}

// The store's four-decimal setting travels in the window's context: a total typed over three
// pieces leaves the catalogue a price cut to the store's decimals.
TEST_F(Session, EditedTotalIsCutToTheStoresDecimals)
{
    context.rights.maySeeHiddenKeys = true;
    struct Case {
        bool four;
        double price;
    };
    for (const Case& c : {Case{false, 3.33}, Case{true, 3.3333}, Case{false, 3.33}}) {
        SCOPED_TRACE(c.four ? "four decimals" : "two decimals");
        context.fourDecimalPrices = c.four;
        sell("A1", "3");
        s->cellEdited(1, Total, "10");
        EXPECT_DOUBLE_EQ(db->scalar("SELECT timh_pvlhshs FROM Eidos WHERE AA = 11")->toDouble(), c.price);
        s->deleteLine(1);
    }
}

TEST_F(Session, EditRightsOfTheColumns)
{
    sell("A1");
    s->grid.set(2, Code, "ΤΙΜΗ%");
    for (int c : {1, 2, 3, 5, 9})
        EXPECT_TRUE(s->editAllowed(1, c)) << c;
    for (int c : {0, 4, 6, 7, 8, 10, 11, 12})
        EXPECT_FALSE(s->editAllowed(1, c)) << c;
    EXPECT_FALSE(s->editAllowed(1, Total));
    EXPECT_TRUE(s->editAllowed(2, Total)); // open-price line
    context.rights.maySeeHiddenKeys = true;
    EXPECT_TRUE(s->editAllowed(1, Total));
    EXPECT_EQ(s->allowedRow(2, 4), 2); // not below an empty line
    EXPECT_EQ(s->allowedRow(1, 2), 2);
}

TEST_F(Session, DeleteMovesTheLinesBelowUp)
{
    set("NaGinetePolhsh", "True");
    sell("A1");
    sell("B2");
    sell("C3");
    s->deleteLine(1);
    EXPECT_EQ(s->grid.cell(1, Code), "B2");
    EXPECT_EQ(s->grid.cell(2, Code), "C3");
    EXPECT_EQ(s->grid.cell(1, Number), "1");
    EXPECT_EQ(s->grid.cell(2, Number), "2");
    EXPECT_EQ(s->grid.cell(3, Number), "");
    EXPECT_EQ(s->boxes[sales::box::GrandTotal], "127,00");
    s->deleteLine(2);
    EXPECT_EQ(s->grid.cell(2, Code), "");
    EXPECT_EQ(s->grid.cell(2, Number), "");
}

TEST_F(Session, ValidationShowsTheFirstFailingCheck)
{
    struct Case {
        const char* what;
        std::function<void(sales::SalesSession&)> spoil;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"no store", [this](auto&) { context.storeCode = 0; }, "Δεν έχει οριστεί ό κωδικός του καταστήματος",
         "Προσοχή"},
        {"no type", [](auto& x) { x.selectType(std::nullopt); }, "Δεν έχει ορίσει το είδος του παραστατικού",
         "Προσοχή"},
        {"no customer", [](auto& x) { x.boxes[3] = "0"; }, "Δεν έχει οριστεί ο πελάτης", "Προσοχή"},
        {"no series", [](auto& x) { x.boxes[0] = " "; }, "Δεν έχετε ορίσει τη σειρά του παραστατικού", "Προσοχή"},
        {"bad number", [](auto& x) { x.boxes[1] = "1α"; }, "Δεν έχετε ορίσει τον αριθμό του παραστατικού", "Προσοχή"},
        {"bad date", [](auto& x) { x.boxes[2] = "31/02/2026"; }, "Η ημερομηνία είναι λάθος", "Λάθος στην ημερομηνία"},
        {"date changed without the right", [](auto& x) { x.boxes[2] = "01/01/2020"; },
         "Δεν έχετε δικαιώματα στην αλλαγή της ημερομηνίας", "Προσοχή"},
        {"bad time", [](auto& x) { x.boxes[13] = "25:99"; }, " H ώρα έκδοσης του παραστατικού είναι λάθος",
         "Λάθος στην ώρα"},
        {"blank code", [](auto& x) { x.boxes[3] = " "; }, "Δεν έχετε δώσει το κωδικό του πελάτη",
         "Λάθος στο κωδικό του πελάτη'"},
        {"customer unselected", [](auto& x) { x.selectCustomer(std::nullopt); }, "Δεν έχετε ορίσει το πελάτη ",
         "Προσοχή στον πελάτη"},
        {"empty grid", [](auto& x) { x.grid.reset(); }, "Δεν υπάρχουν είδη προς τιμολόγηση", "Προσοχή"},
        {"line without code", [](auto& x) { x.grid.set(1, 1, ""); }, "Δεν υπάρχουν είδη προς τιμολόγηση", "Προσοχή"},
        {"total and quantity 0",
         [](auto& x) {
             x.grid.set(1, 17, "0");
             x.grid.set(1, 5, "0");
         },
         "Υπάρχει μηδενική τιμή στην αξία πώλησης", "Προσοχή στις τιμές"},
        {"quantity 0 on line 2", [](auto& x) { x.grid.set(2, 5, "x"); }, "Υπάρχει μηδενική τιμή στην ποσότητα",
         "Προσοχή στις ποσότητες"},
        {"several at once",
         [](auto& x) {
             x.boxes[0] = "";
             x.boxes[1] = "";
             x.grid.reset();
         },
         "Δεν έχετε ορίσει τη σειρά του παραστατικού", "Προσοχή"},
    };
    for (const auto& c : cases) {
        context.storeCode = 1234;
        s->reset();
        sell("A1");
        sell("C3");
        ASSERT_TRUE(s->validate()) << c.what;
        messages.shown.clear();
        c.spoil(*s);
        EXPECT_FALSE(s->validate()) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.last().text, c.text) << c.what;
        EXPECT_EQ(messages.last().title, c.title) << c.what;
    }
    // The privileged user may date a document otherwise.
    context.rights.maySeeHiddenKeys = true;
    s->reset();
    sell("A1");
    s->boxes[2] = "01/01/2020";
    EXPECT_TRUE(s->validate());
}

TEST_F(Session, IssueStoresHeadLinesStockAndNumberTogether)
{
    sell("A1");
    s->cellEdited(1, sales::col::DiscountPct, "10");
    sell("B2");
    s->paymentMode = 2;
    std::vector<IssuedDocument> printed;
    s->print = [&](const IssuedDocument& d) {
        printed.push_back(d);
        return PrintResult::Confirmed;
    };
    ASSERT_EQ(s->issue(), Outcome::Done) << (messages.shown.empty() ? "" : messages.last().text);

    auto head = db->openQuery("SELECT * FROM Timologio");
    ASSERT_EQ(head->recordCount(), 1);
    const std::string today = regional::toDbText(QDate::currentDate());
    const std::vector<std::pair<const char*, Value>> expected = {
        {"einaiDiagrameno", 0},
        {"AA", 101},
        {"AA_katasthmatos", 13654321},
        {"AA_eisoys_parastatikoy", ids.saleType},
        {"Shra", "Α"},
        {"Ariumos", 1},
        {"Hmeromhnia", today},
        {"AA_pelath", ids.retailCustomer},
        {"Epvnymia", "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ"},
        {"Eisagei_sthn_apouhkh", 0},
        {"ToposApostolhs", "0"},
        {"Xhrhsths", "ΤΑΜΙΑΣ"},
        {"Ejoflhsh", 2},
    };
    for (const auto& [name, v] : expected)
        EXPECT_EQ(head->field(name).toText(), v.toText()) << name;
    const std::vector<std::pair<const char*, double>> amounts = {
        {"Fpa4_olikh_ajia", 1.923}, {"FPa4_Fpa", 0.077},  {"Fpa16_Olikh_ajia", 9},     {"Fpa16_Fpa", 1.62},
        {"Synolikh_ajia", 12.62},   {"Isothmia", 340.75}, {"SynolikhAjiaSeDrx", 4300}, {"Fpa0_olikh_ajia", 0},
    };
    for (const auto& [name, v] : amounts)
        EXPECT_NEAR(head->field(name).toDouble(), v, 1e-6) << name;
    EXPECT_EQ(head->field("Vra").toText().size(), 5u);

    auto lines = db->openQuery("SELECT * FROM Eidh_timologioy ORDER BY AA");
    ASSERT_EQ(lines->recordCount(), 2);
    const std::vector<std::pair<const char*, Value>> first = {
        {"AA", 501},       {"AA_katasthmatos", 13654321}, {"AA_timologioy", 101},     {"AA_eidoys", 11},
        {"Kvdjios", "A1"}, {"Perigrafh", "ΤΕΤΡΑΔΙΟ"},     {"Perigrafh_teyxoys", " "}, {"MonadaMetrhshs", "Τεμ."},
        {"Posothta", 1},   {"Kathgoria_tameiakhs", 2},
    };
    for (const auto& [name, v] : first)
        EXPECT_EQ(lines->field(name).toText(), v.toText()) << name;
    const std::vector<std::pair<const char*, double>> lineAmounts = {
        {"fpa", 18},         {"timh_xvris_fpa", 10},       {"AjiaProThsEkptvshs", 10}, {"PosostoEkptvshs", 10},
        {"AjiaEkptvshs", 1}, {"Ajia_meta_thn_ekptvsh", 9}, {"AjiaFPA", 1.62},          {"ajiaSeEyro", 10.62},
    };
    for (const auto& [name, v] : lineAmounts)
        EXPECT_NEAR(lines->field(name).toDouble(), v, 1e-6) << name;
    lines->moveNext();
    EXPECT_EQ(lines->field("AA").toInt(), 502);
    EXPECT_EQ(lines->field("Kvdjios").toText(), "B2");

    EXPECT_EQ(stockOf("A1"), 9);
    EXPECT_EQ(stockOf("B2"), 0);
    EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.saleType}), 1);
    EXPECT_EQ(count("SELECT timologio FROM aa_auto"), 101);
    EXPECT_EQ(count("SELECT Eidh_timologioy FROM aa_auto"), 502);

    // Handed to the register with the lines as the grid held them; the window is cleared.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].documentType, ids.saleType);
    EXPECT_EQ(printed[0].receipt.paymentMode, 2);
    ASSERT_EQ(printed[0].receipt.grid.size(), 2u);
    EXPECT_EQ(printed[0].receipt.grid[0].total, "10,62");
    EXPECT_EQ(s->grid.cell(1, Code), "");
    EXPECT_EQ(s->paymentMode, 0);
    // The next document of the type today carries the next number.
    EXPECT_EQ(s->boxes[sales::box::Number], "2");
}

TEST_F(Session, CustomerReturnAddsStockAndTypedNameIsKept)
{
    chooseType(ids.returnType);
    sell("A1", "3");
    s->boxes[sales::box::ReceiptName] = "ΚΩΣΤΑΣ";
    ASSERT_EQ(s->issue(), Outcome::Done);
    EXPECT_EQ(stockOf("A1"), 13);
    EXPECT_EQ(count("SELECT Eisagei_sthn_apouhkh FROM Timologio"), -1);
    EXPECT_EQ(db->scalar("SELECT Epvnymia FROM Timologio")->toText(), "ΚΩΣΤΑΣ");
    EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.returnType}), 1);
}

TEST_F(Session, NumberingOfAType)
{
    struct Case {
        const char* typed;
        int64_t stored;
        int64_t lastAfter;
    };
    // Type 3 starts at 40; the first document today resets it to what is stored.
    const Case cases[] = {
        {"32765", 32765, 32765},
        {"32766", 1, 1}, // above the limit: stored as 1, which starts the numbers again
        {"5", 5, 5},     // a lower number after a wrap...
        {"3", 3, 5},     // ...but never backwards otherwise
    };
    for (const auto& c : cases) {
        chooseType(ids.invoiceType);
        sell("E5");
        s->boxes[sales::box::Number] = c.typed;
        ASSERT_EQ(s->issue(), Outcome::Done) << c.typed;
        EXPECT_EQ(count("SELECT Ariumos FROM Timologio ORDER BY AA DESC LIMIT 1"), c.stored) << c.typed;
        EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.invoiceType}), c.lastAfter) << c.typed;
    }
    chooseType(ids.invoiceType);
    EXPECT_EQ(s->boxes[sales::box::Number], "6");
    // Yesterday's documents do not count: the type of the register still proposes 1 today.
    db->execute("UPDATE Timologio SET Hmeromhnia = '2020-01-01 00:00:00'");
    chooseType(ids.invoiceType);
    EXPECT_EQ(s->boxes[sales::box::Number], "1");
}

TEST_F(Session, FailedStoreKeepsNothingAndTheLines)
{
    db->execute("CREATE TRIGGER refuse BEFORE INSERT ON Eidh_timologioy WHEN NEW.Kvdjios = 'B2'"
                " BEGIN SELECT RAISE(ABORT, 'δοκιμή'); END");
    sell("A1");
    sell("B2");
    bool printed = false;
    s->print = [&](const IssuedDocument&) {
        printed = true;
        return PrintResult::Confirmed;
    };
    EXPECT_EQ(s->issue(), Outcome::Failed);
    EXPECT_FALSE(printed);
    EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
    EXPECT_EQ(messages.last().text.rfind(sales::text::NotStored, 0), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Eidh_timologioy"), 0);
    EXPECT_EQ(stockOf("A1"), 10);
    EXPECT_EQ(count("SELECT timologio FROM aa_auto"), 100);
    EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.saleType}), 7);
    EXPECT_EQ(s->grid.cell(2, Code), "B2");
    EXPECT_TRUE(s->storeArmed);

    db->execute("DROP TRIGGER refuse");
    EXPECT_EQ(s->issue(), Outcome::Done);
    EXPECT_TRUE(printed);
}

TEST_F(Session, TwoTillsOnOneStoreBothMoveTheStock)
{
    auto other = Database::open(install.programDir() / "1234.mdb");
    sales::SalesSession second(*other, context, messages);
    second.loadLists();
    second.reset();
    sell("A1");
    second.cellEdited(1, Code, "A1");
    second.cellEdited(1, Quantity, "2");
    ASSERT_EQ(s->issue(), Outcome::Done);
    ASSERT_EQ(second.issue(), Outcome::Done);
    EXPECT_EQ(stockOf("A1"), 7);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT AA) FROM Timologio"), 2);
}

// Another till issues a document of the same type between the proposal and the issue: the
// proposed number moves on to the next free one without a message; a number typed by hand that
// is taken is refused and nothing is stored.
TEST_F(Session, NumberTakenByAnotherTillMeanwhile)
{
    auto other = Database::open(install.programDir() / "1234.mdb");
    sales::SalesSession second(*other, context, messages);
    second.loadLists();
    second.reset();
    second.cellEdited(1, Code, "A1");
    ASSERT_EQ(s->boxes[sales::box::Number], "1");
    ASSERT_EQ(second.boxes[sales::box::Number], "1");
    ASSERT_EQ(second.issue(), Outcome::Done);
    // A third document of the day already holds number 2 (typed there by hand).
    second.cellEdited(1, Code, "A1");
    second.boxes[sales::box::Number] = "2";
    ASSERT_EQ(second.issue(), Outcome::Done);
    messages.shown.clear();

    sell("A1");
    ASSERT_EQ(s->boxes[sales::box::Number], "1"); // proposed before the other till issued
    ASSERT_EQ(s->issue(), Outcome::Done);
    EXPECT_EQ(count("SELECT Ariumos FROM Timologio ORDER BY AA DESC LIMIT 1"), 3);
    EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.saleType}), 3);
    EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
    EXPECT_EQ(s->boxes[sales::box::Number], "4"); // the next proposal
    messages.shown.clear();

    // Typed by hand: refused, nothing stored, the lines stay for another number.
    sell("B2");
    s->boxes[sales::box::Number] = "2";
    EXPECT_EQ(s->issue(), Outcome::Refused);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, std::string(sales::text::NotStored) + "\r" + sales::text::numberTaken(2));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 3);
    EXPECT_EQ(stockOf("B2"), 1);
    EXPECT_EQ(s->grid.cell(1, Code), "B2");
    s->boxes[sales::box::Number] = "9";
    EXPECT_EQ(s->issue(), Outcome::Done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT Ariumos FROM Timologio GROUP BY AA_eisoys_parastatikoy, Ariumos"
                    " HAVING COUNT(*) > 1)"),
              0);
}

// The stock row is found with blanks around its stored code; a line whose stock row is missing
// refuses the whole document with the code named, and nothing of it stays.
TEST_F(Session, StockRowOfEveryLineIsMovedOrTheDocumentIsRefused)
{
    set("NaGinetePolhsh", "True");
    int64_t f6 = 0;
    {
        StoreBuilder shop(*db);
        shop.purchase({"F6", "ΧΑΡΤΙ", "ΧΑΡΤΙΚΑ", 3, 2, 4.0, 3.0, 6, ids.supplier, "1", QDate(2026, 1, 10), "5206"});
        f6 = db->scalar("SELECT min(AA) FROM Eidos WHERE Kvdikos = 'F6'")->toInt64();
    }
    struct Case {
        const char* storedCode; // nullptr: no stock row
        bool stored;
    };
    const Case cases[] = {{"F6 ", true}, {" F6", true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedCode ? c.storedCode : "none");
        // A stock row whose code has stray blanks, or none: no window stores either.
        db->execute("DELETE FROM Posothta_eidvn WHERE trim(Kvdikos_eidoys) = 'F6'");
        if (c.storedCode)
            db->execute(
                "INSERT INTO Posothta_eidvn (AA, aa_eidoys, Kvdikos_eidoys, synolo_posothtas) VALUES (40, ?, ?, 6)",
                {f6, c.storedCode});
        messages.shown.clear();
        const int64_t a1 = stockOf("A1");
        const int64_t documents = count("SELECT COUNT(*) FROM Timologio");
        sell("A1");
        sell("F6", "2");
        if (c.stored) {
            ASSERT_EQ(s->issue(), Outcome::Done);
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(count("SELECT synolo_posothtas FROM Posothta_eidvn WHERE AA = 40"), 4);
            EXPECT_EQ(stockOf("A1"), a1 - 1);
            continue;
        }
        EXPECT_EQ(s->issue(), Outcome::Failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text.rfind(sales::text::NotStored, 0), 0u);
        EXPECT_NE(messages.last().text.find(std::string(sales::text::NoStockRow) + "F6"), std::string::npos);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), documents);
        EXPECT_EQ(stockOf("A1"), a1);
        EXPECT_EQ(s->grid.cell(2, Code), "F6"); // the lines stay for the cashier
    }
}

// The type's last number: only the first new document of today starts it again; a changed
// document or one dated another day never moves it back.
TEST_F(Session, LastNumberOfATypeNeverMovesBackForAnotherDay)
{
    context.rights.maySeeHiddenKeys = true; // may date a new document
    const QDate today = QDate::currentDate();
    struct Case {
        bool change;
        int daysAgo;
        const char* number;
        int64_t lastAfter;
    };
    const Case cases[] = {
        {true, 3, "12", 40},  // document 12 of three days ago changed
        {true, 0, "12", 40},  // today's only document changed
        {false, 3, "12", 40}, // a new document dated three days ago
        {false, 0, "1", 1},   // the first new document of today starts again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.change << " " << c.daysAgo);
        db->execute("DELETE FROM Timologio");
        const QDate day = today.addDays(-c.daysAgo);
        int64_t changed = 0;
        if (c.change) {
            Sale sale;
            sale.type = ids.invoiceType;
            sale.date = day;
            sale.lines.push_back({"E5", 1, 0, std::nullopt});
            sale.typed = {{sales::box::Number, "12"}};
            changed = StoreBuilder(*db).sell(sale);
        }
        db->execute("UPDATE Parastatika SET Ariumos = 40 WHERE AA = ?", {ids.invoiceType});
        if (c.change) {
            s->chooseForChange(changed);
            messages.answers = {MsgResult::Yes};
        }
        chooseType(ids.invoiceType);
        sell("E5");
        s->boxes[sales::box::Number] = c.number;
        s->boxes[sales::box::Date] = regional::formatDate(day);
        ASSERT_EQ(s->issue(), Outcome::Done);
        EXPECT_EQ(count("SELECT Ariumos FROM Parastatika WHERE AA = ?", {ids.invoiceType}), c.lastAfter);
    }
}

TEST_F(Session, ChangeRetiresTheOldDocumentInTheSameStore)
{
    sell("A1", "2");
    ASSERT_EQ(s->issue(), Outcome::Done);
    EXPECT_EQ(stockOf("A1"), 8);

    // Answered No: nothing stored, window cleared.
    s->chooseForChange(101);
    sell("C3");
    messages.answers = {MsgResult::No};
    EXPECT_EQ(s->issue(), Outcome::Declined);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Timologio"), 1);
    EXPECT_FALSE(s->changeMode());

    s->chooseForChange(101);
    sell("C3");
    bool printed = false;
    s->print = [&](const IssuedDocument&) {
        printed = true;
        return PrintResult::Confirmed;
    };
    messages.answers = {MsgResult::Yes};
    ASSERT_EQ(s->issue(), Outcome::Done);
    EXPECT_FALSE(printed);
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Timologio WHERE AA = 101"), 31);
    EXPECT_EQ(count("SELECT einaiDiagrameno FROM Eidh_timologioy WHERE AA_timologioy = 101"), 1);
    EXPECT_EQ(stockOf("A1"), 10);
    EXPECT_EQ(stockOf("C3"), 4);
}

} // namespace
} // namespace kiostra::test
