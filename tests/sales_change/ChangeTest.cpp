// Change of an issued document: the search list, the copy into the sales session, and the
// change stored by the issue -- the old document retired and the new one stored together or
// not at all.
#include "ChangeFixture.h"

#include "sales/DocumentSearch.h"
#include "sales/SalesSession.h"
#include "tests/support/ShownWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

namespace kiostra::test {
namespace {

using namespace kiostra::sales;

class ChangeTest : public ChangeStoreTest {
protected:
    void SetUp() override
    {
        ChangeStoreTest::SetUp();
        // The document (sale, number 12, rate 300): A1 x2 and B2 x1, A1 8 and B2 4 left.
        document = sellDocument();
        addRetiredLine(document, "B2", "ΣΤΥΛΟ", 7, 1.613, 14.00); // replaced earlier: not copied
        session = std::make_unique<SalesSession>(*db, context, messages);
        session->loadLists();
        session->reset();
        session->print = [this](const IssuedDocument&) {
            ++printed;
            return PrintResult::Confirmed;
        };
    }
    // A sale of A1 x2 and B2 x1 numbered 12, issued in the morning at an earlier rate.
    int64_t sellDocument(int number = 12)
    {
        Sale sale = saleOf(saleType, day, {lineOf("A1", 2), lineOf("B2")});
        sale.typed = {{box::Number, std::to_string(number)},
                      {box::Dispatch, "ΑΘΗΝΑ"},
                      {box::Destination, "ΠΕΙΡΑΙΑΣ"},
                      {box::Purpose, "ΠΩΛΗΣΗ"}};
        const int64_t aa = sell(sale);
        // The till stamps its own clock and today's rate: the time and rate of another moment.
        db->execute("UPDATE Timologio SET Vra = '10:15', Isothmia = 300 WHERE AA = ?", {aa});
        return aa;
    }
    // A second sale of the day: B2 at 1,50, numbered 13.
    int64_t sellOther()
    {
        Sale sale = saleOf(saleType, day, {lineOf("B2", 1, 1.5)});
        sale.typed = {{box::Number, "13"}};
        return sell(sale);
    }
    bool load(int64_t aa) { return LoadDocumentForChange(*db, *session, messages, aa); }
    const QDate day{2026, 2, 3};
    int64_t document = 0;
    std::unique_ptr<SalesSession> session;
    int printed = 0;
};

TEST_F(ChangeTest, SearchListsLiveDocumentsOfEveryTypeByNameNumberDate)
{
    // Documents named ΑΛΦΑ, each of one line whose total is typed over.
    const auto named = [this](int64_t type, const QDate& date, double total, int number, int64_t replaces = 0,
                              int64_t customer = 0) {
        Sale sale = saleOf(type, date, {lineOf("A1", 1, total)});
        sale.replaces = replaces;
        sale.customer = customer;
        sale.typed = {{box::Number, std::to_string(number)}, {box::ReceiptName, "ΑΛΦΑ"}};
        return sell(sale);
    };
    const int64_t aReturn = named(customerReturnType, day, 5.0, 3);
    const int64_t toSupplier = named(supplierReturnType, day.addDays(1), 1234567.5, 9, 0, bookshop);
    const int64_t retired = named(saleType, day, 7.0, 1);
    const int64_t replacement = named(saleType, day, 7.0, 9, retired); // retires the one before
    named(saleType, day.addDays(5), 7.0, 1);                           // outside the range
    ASSERT_NE(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {retired}), 0);
    const auto all = SearchIssuedDocuments(*db, day, day.addDays(1), std::nullopt);
    std::vector<int64_t> ids;
    for (const auto& e : all)
        ids.push_back(e.aa);
    EXPECT_EQ(ids, (std::vector<int64_t>{aReturn, replacement, toSupplier, document}));
    EXPECT_EQ(all[0].line, "ΑΛΦΑ            03-02-26      Β      3       5,00");
    EXPECT_EQ(all[2].line, "ΑΛΦΑ            04-02-26      Γ      91.234.567,50"); // a million takes 12
    const auto one = SearchIssuedDocuments(*db, day, day.addDays(1), bookshop);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].aa, toSupplier);
}

TEST_F(ChangeTest, LoadCopiesTheHeadLinesAndRate)
{
    {
        // A1 bought since at another VAT: the lines keep the rate and price they were sold at.
        StoreBuilder shop(*db);
        shop.department(8, "ΧΑΡΤΙΚΑ 19", 8);
        shop.messages().answers = {MsgResult::Yes, MsgResult::Yes}; // the VAT and the department change
        shop.purchase({"A1", "ΤΕΤΡΑΔΙΟ", "ΧΑΡΤΙΚΑ", 8, 8, 11.8, 8.0, 1, supplier, "3", day, "5201"});
        ASSERT_EQ(value("SELECT fpa FROM Eidos WHERE Kvdikos = 'A1' AND Hmeromhnia_Deltioy < '1900'"), 8);
    }
    ASSERT_TRUE(load(document));
    const auto& b = session->boxes;
    EXPECT_EQ(b[box::Series], "Α");
    EXPECT_EQ(b[box::Number], "12");
    EXPECT_EQ(b[box::Date], "03/02/2026");
    EXPECT_EQ(b[box::Time], "10:15");
    EXPECT_EQ(b[box::ReceiptName], "ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ");
    EXPECT_EQ(b[box::Dispatch], "ΑΘΗΝΑ");
    EXPECT_EQ(b[box::Purpose], "ΠΩΛΗΣΗ");
    EXPECT_DOUBLE_EQ(context.euroRate, 300.0);
    EXPECT_EQ(session->euroRateLabel, "300,00");
    ASSERT_TRUE(session->typeIndex());
    EXPECT_EQ(session->types()[*session->typeIndex()].id, saleType);
    ASSERT_TRUE(session->customerIndex());
    EXPECT_EQ(session->customers()[*session->customerIndex()].id, retailCustomer);
    // Two live lines: rows 1 and 2, and the grid has 4 rows.
    EXPECT_EQ(session->grid.rowCount(), 4);
    const auto& g = session->grid;
    EXPECT_EQ(g.cell(1, col::Number), "1");
    EXPECT_EQ(g.cell(1, col::Code), "A1");
    EXPECT_EQ(g.cell(1, col::Quantity), "2");
    EXPECT_EQ(g.cell(1, col::Vat), "18");
    EXPECT_EQ(g.cell(1, col::NetPrice), "10");
    EXPECT_EQ(g.cell(1, col::ItemId),
              std::to_string(value("SELECT AA_eidoys FROM Eidh_timologioy WHERE AA_timologioy = ? AND Kvdjios = 'A1'",
                                   {document})));
    EXPECT_EQ(g.cell(1, col::Total), "23,6");
    EXPECT_EQ(g.cell(2, col::Number), "2");
    EXPECT_EQ(g.cell(2, col::Code), "B2");
    EXPECT_TRUE(g.cell(3, col::Number).empty());
    // The totals recomputed at the new rate.
    session->recalcTotals();
    EXPECT_EQ(session->boxes[box::GrandTotal], "25,60");
    EXPECT_EQ(session->boxes[box::Drachma], "7.680");
}

TEST_F(ChangeTest, LoadErrorsRefuseTheChange)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"retired meanwhile",
         [this] { db->execute("UPDATE Timologio SET einaiDiagrameno = 35 WHERE AA = ?", {document}); }},
        {"gone", [this] { db->execute("DELETE FROM Timologio WHERE AA = ?", {document}); }},
        {"unreadable date",
         [this] { db->execute("UPDATE Timologio SET Hmeromhnia = 'κάτι' WHERE AA = ?", {document}); }},
        {"lines unreadable", [this] { db->execute("ALTER TABLE Eidh_timologioy RENAME TO Eidh_old"); }},
    };
    // A document loaded before, so that a refusal must also clear what it showed.
    const int64_t earlier = sellDocument(14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(earlier));
        messages.shown.clear();
        db->execute("SAVEPOINT breakage");
        c.prepare();
        EXPECT_FALSE(load(document));
        db->execute("ROLLBACK TO breakage");
        db->execute("RELEASE breakage");
        EXPECT_EQ(session->documentToChange(), 0);
        EXPECT_FALSE(session->changeMode());
        EXPECT_TRUE(session->grid.cell(1, col::Number).empty());
        EXPECT_NE(session->boxes[box::Number], "12");
        EXPECT_NE(session->boxes[box::Number], "14");
        EXPECT_DOUBLE_EQ(context.euroRate, 300.0); // the rate of the earlier load stays
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.last().text.rfind(kLoadRefused, 0), 0u);
    }
}

TEST_F(ChangeTest, ChangeAnsweredYesRetiresTheOldAndStoresTheNewUnprinted)
{
    const int64_t next = value("SELECT timologio FROM aa_auto") + 1;
    ASSERT_TRUE(load(document));
    session->chooseForChange(document);
    session->recalcTotals();
    session->cellEdited(1, col::Quantity, "3");
    messages.answers = {MsgResult::Yes};
    ASSERT_EQ(session->issue(), Outcome::Done);
    EXPECT_EQ(messages.shown.front().text, "Να γίνει η μεταβολή του παραστατικού;");
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), 31);
    EXPECT_EQ(value("SELECT AA_sbhmeno FROM aa_auto"), 31);
    EXPECT_EQ(
        value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ? AND einaiDiagrameno <> 1", {document}), 0);
    const int64_t fresh = value("SELECT AA FROM Timologio WHERE einaiDiagrameno = 0");
    EXPECT_EQ(fresh, next);
    EXPECT_EQ(value("SELECT Ariumos FROM Timologio WHERE AA = ?", {fresh}), 12);
    EXPECT_EQ(db->scalar("SELECT Hmeromhnia FROM Timologio WHERE AA = ?", {fresh})->toText(), "2026-02-03 00:00:00");
    EXPECT_EQ(value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ? AND einaiDiagrameno = 0", {fresh}),
              2);
    // Old movement reversed (A1 +2, B2 +1), new one made (A1 -3, B2 -1).
    EXPECT_EQ(stockOf("A1"), 7);
    EXPECT_EQ(stockOf("B2"), 4);
    EXPECT_FALSE(session->changeMode());
    EXPECT_EQ(session->documentToChange(), 0);
}

TEST_F(ChangeTest, CustomerReturnChangedReversesTheOtherWay)
{
    const int64_t aReturn = sell(saleOf(customerReturnType, day, {lineOf("A1")}));
    ASSERT_EQ(stockOf("A1"), 9);
    ASSERT_TRUE(load(aReturn));
    session->chooseForChange(aReturn);
    session->recalcTotals();
    messages.answers = {MsgResult::Yes};
    ASSERT_EQ(session->issue(), Outcome::Done);
    // The return had raised A1 by 1: retiring takes it back, the new return raises it again.
    EXPECT_EQ(stockOf("A1"), 9);
    EXPECT_NE(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {aReturn}), 0);
}

TEST_F(ChangeTest, ChangeAnsweredNoStoresNothing)
{
    ASSERT_TRUE(load(document));
    session->chooseForChange(document);
    messages.answers = {MsgResult::No};
    EXPECT_EQ(session->issue(), Outcome::Declined);
    EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), 0);
    EXPECT_EQ(value("SELECT count(*) FROM Timologio"), 1);
    EXPECT_EQ(stockOf("A1"), 8);
    EXPECT_EQ(value("SELECT AA_sbhmeno FROM aa_auto"), 30);
    EXPECT_FALSE(session->changeMode());
    EXPECT_EQ(session->documentToChange(), 0);
    EXPECT_TRUE(session->grid.cell(1, col::Number).empty());
}

// A failure anywhere after the retire leaves the old document live and nothing of the new.
TEST_F(ChangeTest, FailureAfterTheRetireLeavesTheOldDocumentLive)
{
    const char* triggers[] = {
        "CREATE TRIGGER boom BEFORE INSERT ON Timologio BEGIN SELECT RAISE(ABORT, 'disk full'); END",
        "CREATE TRIGGER boom BEFORE INSERT ON Eidh_timologioy WHEN NEW.Kvdjios = 'B2'"
        " BEGIN SELECT RAISE(ABORT, 'disk full'); END",
        "CREATE TRIGGER boom BEFORE UPDATE OF Ariumos ON Parastatika BEGIN SELECT RAISE(ABORT, 'disk full'); END",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        db->execute(trigger);
        ASSERT_TRUE(load(document));
        session->chooseForChange(document);
        session->recalcTotals();
        messages.answers = {MsgResult::Yes};
        messages.shown.clear();
        EXPECT_EQ(session->issue(), Outcome::Failed);
        db->execute("DROP TRIGGER boom");
        EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), 0);
        EXPECT_EQ(
            value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ? AND einaiDiagrameno = 0", {document}),
            2);
        EXPECT_EQ(value("SELECT count(*) FROM Timologio"), 1);
        EXPECT_EQ(value("SELECT AA_sbhmeno FROM aa_auto"), 30);
        EXPECT_EQ(stockOf("A1"), 8);
        EXPECT_EQ(stockOf("B2"), 4);
        EXPECT_EQ(printed, 0);
        EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
        session->reset();
    }
}

// The old document is retired only while it is still live: another till may have changed it,
// or it may be gone, after it was loaded here. The whole issue is then refused.
TEST_F(ChangeTest, ChangeOfADocumentNoLongerLiveStoresNothing)
{
    struct Case {
        const char* name;
        const char* otherTill; // what another connection does to the document after the load
        int64_t mark;          // its retire mark afterwards (-1: gone)
    };
    const Case cases[] = {
        {"changed by another till", "UPDATE Timologio SET einaiDiagrameno = 29 WHERE AA = ?", 29},
        {"removed", "DELETE FROM Timologio WHERE AA = ?", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0])
            document = sellDocument(13); // the one before is no longer live
        const int64_t documents = value("SELECT count(*) FROM Timologio");
        const int64_t lines = value("SELECT count(*) FROM Eidh_timologioy");
        const int64_t counter = value("SELECT timologio FROM aa_auto");
        const int64_t lastNumber = value("SELECT Ariumos FROM Parastatika WHERE AA = ?", {saleType});
        const int64_t a1 = stockOf("A1"), b2 = stockOf("B2");
        ASSERT_TRUE(load(document));
        session->chooseForChange(document);
        session->recalcTotals();
        {
            auto other = Database::open(install.programDir() / "4321.mdb");
            other->execute(c.otherTill, {document});
        }
        messages.answers = {MsgResult::Yes};
        messages.shown.clear();
        EXPECT_EQ(session->issue(), Outcome::Failed);
        EXPECT_EQ(printed, 0);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_NE(messages.last().text.find(text::OldDocumentGone), std::string::npos);
        EXPECT_EQ(messages.last().icon, MsgIcon::Critical);
        // Nothing of the replacement, no counter used, no stock moved, the old lines untouched.
        EXPECT_EQ(value("SELECT count(*) FROM Timologio"), c.mark >= 0 ? documents : documents - 1);
        EXPECT_EQ(value("SELECT count(*) FROM Eidh_timologioy"), lines);
        EXPECT_EQ(
            value("SELECT count(*) FROM Eidh_timologioy WHERE AA_timologioy = ? AND einaiDiagrameno = 0", {document}),
            2);
        EXPECT_EQ(value("SELECT AA_sbhmeno FROM aa_auto"), 30);
        EXPECT_EQ(value("SELECT timologio FROM aa_auto"), counter);
        EXPECT_EQ(value("SELECT Ariumos FROM Parastatika WHERE AA = ?", {saleType}), lastNumber);
        EXPECT_EQ(stockOf("A1"), a1);
        EXPECT_EQ(stockOf("B2"), b2);
        if (c.mark >= 0) {
            EXPECT_EQ(value("SELECT einaiDiagrameno FROM Timologio WHERE AA = ?", {document}), c.mark);
        }
        // The lines stay on the screen for the cashier.
        EXPECT_EQ(session->grid.cell(1, col::Code), "A1");
        session->reset();
    }
}

// ---- The search window ---------------------------------------------------------------------

class SearchWindowTest : public ChangeTest {
protected:
    void whenShown(std::function<void(DocumentSearchWindow&)> act)
    {
        QTimer::singleShot(0, [act] {
            DocumentSearchWindow* shown = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* s = qobject_cast<DocumentSearchWindow*>(w); s && s->isVisible())
                            shown = s;
                    return shown != nullptr;
                },
                2000);
            if (shown)
                return act(*shown);
            ADD_FAILURE() << "no search window";
        });
    }
    static void searchDay(DocumentSearchWindow& w, const char* date)
    {
        for (const char* name : {"Text1_0", "Text1_1"})
            w.findChild<QLineEdit*>(name)->setText(date);
        w.findChild<QPushButton*>("Command1_2")->click();
    }
};

TEST_F(SearchWindowTest, ChooseEntersChangeModeWithTheLoadedDocument)
{
    whenShown([this](DocumentSearchWindow& w) {
        auto* choose = w.findChild<QPushButton*>("Command1_0");
        QTest::keyClick(&w, Qt::Key_F10); // before any click: nothing
        EXPECT_TRUE(w.isVisible());
        searchDay(w, "03/02/2026");
        ASSERT_EQ(w.results().size(), 1u);
        EXPECT_FALSE(choose->isEnabled());
        auto* list = w.findChild<QListWidget*>("DBList1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(session->documentToChange(), document);
        EXPECT_FALSE(session->changeMode()); // not before Choose
        EXPECT_TRUE(choose->isEnabled());
        QTest::keyClick(&w, Qt::Key_F10);
    });
    EXPECT_EQ(OpenDocumentSearch(*db, *session, messages), document);
    EXPECT_TRUE(session->changeMode());
    EXPECT_EQ(session->documentToChange(), document);
    EXPECT_EQ(session->issueCaption, kChangeCaption);
    EXPECT_EQ(session->boxes[box::GrandTotal], "25,60");
    EXPECT_EQ(session->grid.cell(2, col::Code), "B2");
}

TEST_F(SearchWindowTest, LeaveAfterClicksClearsTheSession)
{
    sellOther();
    whenShown([](DocumentSearchWindow& w) {
        searchDay(w, "03/02/2026");
        ASSERT_EQ(w.results().size(), 2u);
        w.entryClicked(0);
        w.entryClicked(1);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    OpenDocumentSearch(*db, *session, messages);
    EXPECT_FALSE(session->changeMode());
    EXPECT_EQ(session->documentToChange(), 0);
    EXPECT_EQ(session->issueCaption, kIssueCaption);
    EXPECT_TRUE(session->grid.cell(1, col::Number).empty());
}

// The sales window's refresh after a load fails: the search window is not left busy, the
// pointer is back, and the next click and F12 work.
TEST_F(SearchWindowTest, ARefreshThatThrowsLeavesTheWindowUsable)
{
    sellOther();
    DocumentSearchWindow w(*db, *session, messages);
    ASSERT_TRUE(ShownActive(&w));
    searchDay(w, "03/02/2026");
    ASSERT_EQ(w.results().size(), 2u);
    int refreshes = 0;
    w.loaded = [&] {
        if (++refreshes == 1)
            throw std::runtime_error("refresh failed");
    };
    EXPECT_THROW(w.entryClicked(0), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w.entryClicked(1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(session->documentToChange(), w.results()[1].aa);
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_FALSE(w.isVisible());
}

// A search gives the list the focus and Qt marks its first entry without choosing it: nothing
// is loaded until a key is pressed (F10 does nothing), then the first Up or Down loads the
// marked entry, and the keys go on loading each entry they reach, as a click does.
TEST_F(SearchWindowTest, TheKeysLoadTheEntryTheyReachAsAClickDoes)
{
    const int64_t other = sellOther();
    const std::map<int64_t, std::string> numbers = {{document, "12"}, {other, "13"}};
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        int loaded; // the entry whose document the session holds, -1 for none
    };
    const Case cases[] = {
        {"nothing yet", {}, -1},       {"F10 before a choice", {Qt::Key_F10}, -1},     {"Up", {Qt::Key_Up}, 0},
        {"Down", {Qt::Key_Down}, 0},   {"Down Down", {Qt::Key_Down, Qt::Key_Down}, 1}, {"End", {Qt::Key_End}, 1},
        {"Space", {Qt::Key_Space}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->reset();
        DocumentSearchWindow w(*db, *session, messages);
        ASSERT_TRUE(ShownActive(&w));
        searchDay(w, "03/02/2026");
        ASSERT_EQ(w.results().size(), 2u);
        auto* list = w.findChild<QListWidget*>("DBList1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
        for (Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        QApplication::processEvents();
        auto* choose = w.findChild<QPushButton*>("Command1_0");
        if (c.loaded < 0) {
            EXPECT_FALSE(choose->isEnabled());
            EXPECT_TRUE(session->grid.cell(1, col::Code).empty()) << session->grid.cell(1, col::Code);
            EXPECT_TRUE(w.isVisible());
            continue;
        }
        EXPECT_TRUE(choose->isEnabled());
        EXPECT_EQ(list->currentRow(), c.loaded);
        EXPECT_EQ(session->boxes[box::Number], numbers.at(w.results()[size_t(c.loaded)].aa));
    }
}

TEST_F(SearchWindowTest, WrongDatesAreRefused)
{
    DocumentSearchWindow w(*db, *session, messages);
    ASSERT_TRUE(ShownActive(&w));
    auto* from = w.findChild<QLineEdit*>("Text1_0");
    from->setFocus();
    from->clear();
    QTest::keyClicks(from, "3a2a2026");
    EXPECT_EQ(from->text(), "3-2-2026"); // anything but a digit types the separator
    w.findChild<QLineEdit*>("Text1_1")->setFocus();
    EXPECT_EQ(from->text(), "03/02/2026");
    EXPECT_TRUE(messages.shown.empty());
    from->setText("45/45/2026");
    w.findChild<QPushButton*>("Command1_2")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last().text, "Λάθος στην ημερομηνία");
    EXPECT_TRUE(w.results().empty());
}

} // namespace
} // namespace kiostra::test
