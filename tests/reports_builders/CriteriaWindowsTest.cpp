// The two report criteria windows driven by their controls on a small store.
#include "tests/reports_builders/ReportFixture.h"

#include "common/SharedState.h"
#include "platform/Regional.h"
#include "reports/CriteriaList.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/SupplierCriteriaWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace kiostra::test {
namespace {

using Lines = std::vector<std::string>;

// Returns the entries' visible text in row order, so a comparison with a literal list checks the
// sorting as well as the content.
Lines texts(const CriteriaList* l)
{
    Lines out;
    for (int i = 0; i < l->count(); ++i)
        out.push_back(l->item(i)->text().toStdString());
    return out;
}

// Each test fills the store first and then builds a criteria window on it. A report that gets as
// far as its own window is caught by the runner set in SetUp, so a test can tell a request that
// was turned away (asked unchanged) from one that ran.
class CriteriaWindowTest : public ReportTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls just this override, so the base fixture has to be set up by hand,
        // before anything here relies on it.
        ReportTest::SetUp();
        setReportWindowRunner([this](ReportPreviewWindow& w) {
            asked.push_back(w.spec().request.number);
            request = w.spec().request;
            // Read when the window is handed over. The pages are there by then because
            // constructing the preview window already starts the build, as the last test in this
            // file shows.
            pages = w.Tg().PageCount();
        });
    }
    // A press item as a receipt of an older session left it, under the code the test lists
    // (the receipt gives its items codes of its own).
    void press(const std::string& code, const std::string& title, const std::string& barcode, bool returned = false)
    {
        // item() returns the row's AA, which the UPDATE below needs to reach this very row and add
        // the barcode, the issue text and the returned flag.
        const int64_t aa = item(code, title, "2026-12-01", true);
        exec("UPDATE Eidos SET barcode = ?, Perigrafh_teyxoys = ?, Exei_epistraffei = ? WHERE AA = ?",
             {barcode, "ΦΥΛΛΟ " + code, Value(returned), aa});
        stock(code, 1);
    }
    // Delivers the focus-out event straight to the box and synchronously, so its leaving code runs
    // even though the window is not shown and the box never held the focus.
    static void leave(QLineEdit* box)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    // Report numbers in the order they reached a report window. They are text, as in the request,
    // so report 5 is "5" and not the "005" style of the list titles.
    Lines asked;
    ReportRequest request; // the last one
    // Stays 0 when no report window was reached, and also when one was reached but wrote no page.
    // Tests that care about the difference look at asked too.
    int pages = 0;
};

TEST_F(CriteriaWindowTest, LoadsTheCatalogueTheListsWithTheirIdsAndToday)
{
    const int64_t invoice = shop().documentType("ΤΙΜΟΛΟΓΙΟ", "Α", DocumentKind::Sale);
    shop().documentType("ΑΠΟΔΕΙΞΗ", "Β", DocumentKind::Sale);
    // Retired at once, so it must be missing from the document type list checked below.
    shop().retireDocumentType(shop().documentType("ΠΑΛΙΟ", "Γ", DocumentKind::Sale));
    const int64_t customer = shop().customer("ΠΕΛΑΤΗΣ", "117");
    const int64_t publisher = shop().publisher("ΑΡΓΟΣ");
    // Created before ΑΛΦΑ on purpose: the list is expected in alphabetical order, which puts this
    // supplier at row 1 and not row 0.
    const int64_t beta = shop().supplier("ΒΗΤΑ", "118");
    shop().supplier("ΑΛΦΑ", "119");
    StockCriteriaWindow w(context_, messages_);
    ASSERT_EQ(w.list(list::Reports)->count(), 13);
    EXPECT_EQ(w.list(list::Reports)->item(8)->text().toStdString(), "009 Παραστατικά αγορών προμηθευτών ");
    // Keys are report numbers while rows count from 0, so row 12 carries report 13 and row 8 shows
    // the title that starts with 009.
    EXPECT_EQ(w.list(list::Reports)->key(12).toInt(), 13);
    EXPECT_EQ(texts(w.list(list::DocumentTypes)), (Lines{"ΑΠΟΔΕΙΞΗ", "ΤΙΜΟΛΟΓΙΟ"}));
    // The invoice type was stored first but sorts second. Finding its id at row 1 proves that ids
    // move together with their texts.
    EXPECT_EQ(w.list(list::DocumentTypes)->key(1).toInt(), invoice);
    EXPECT_EQ(w.list(list::Publishers)->key(0).toInt(), publisher);
    EXPECT_EQ(texts(w.list(list::Suppliers)), (Lines{"ΑΛΦΑ", "ΒΗΤΑ"}));
    const std::string today = regional::formatDate(QDate::currentDate());
    EXPECT_EQ(w.text(box::From)->text().toStdString(), today);
    EXPECT_EQ(w.text(box::To)->text().toStdString(), today);
    EXPECT_TRUE(w.check(stockTick::OnlyPress)->isChecked());
    EXPECT_TRUE(w.check(stockTick::Returned)->isEnabled());
    EXPECT_FALSE(w.check(stockTick::Returned)->isChecked());
    EXPECT_EQ(w.list(list::Items)->count(), 0);
    EXPECT_EQ(w.windowTitle().toStdString(), "Εκτυπώσεις");

    // The builders read the ticks by their ids.
    w.list(list::Customers)->setTicked(0, true);
    w.list(list::Suppliers)->setTicked(1, true);
    // The window is not passed in: the criteria are collected from the one that is loaded, and
    // ticked rows come back as database ids. Row 1 of the suppliers must therefore give the id of
    // ΒΗΤΑ.
    const StockCriteria c = LoadedStockCriteria();
    EXPECT_EQ(c.customers, (std::vector<int64_t>{customer}));
    EXPECT_EQ(c.suppliers, (std::vector<int64_t>{beta}));
}

TEST_F(CriteriaWindowTest, ItemSearchRunsAfterItsDelayAndFollowsTheTicks)
{
    // What a search for "12" should do with each item: 1201 matches by code, 3300 by its barcode
    // 1299, 1207 matches but is marked returned, 4400 does not match, and 1250 matches but is not
    // press. With the initial ticks that leaves two entries.
    press("1201", "ΚΑΘΗΜΕΡΙΝΗ", "");
    press("3300", "ΑΥΓΗ", "1299");
    press("1207", "Ο'ΚΑΛΟΣ", "", true);
    press("4400", "ΒΗΜΑ", "");
    item("1250", "ΜΟΛΥΒΙ");
    stock("1250", 3);
    StockCriteriaWindow w(context_, messages_);
    QTest::keyClicks(w.text(box::Code), "12");
    EXPECT_EQ(w.list(list::Items)->count(), 0); // not before the delay
    QTRY_COMPARE(w.list(list::Items)->count(), 2);
    const std::string entry = w.list(list::Items)->item(0)->text().toStdString();
    // Counted as a QString because Greek letters take two bytes each in UTF-8, so the size of the
    // std::string would be larger than 82.
    EXPECT_EQ(QString::fromStdString(entry).size(), 82);
    Lines codes;
    for (int i = 0; i < 2; ++i)
        codes.push_back(w.list(list::Items)->key(i).toString().toStdString());
    // The order of the found items is not under test, so the codes are sorted before the
    // comparison.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (Lines{"1201", "3300"}));
    // The widths add up to 82: the code right-aligned in 15, a space, the title cut to 15
    // ("ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ " with its trailing space), a space, the issue padded to 15, and the code
    // again right-aligned in 35.
    EXPECT_EQ(ItemListEntry("1201", "ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ ΚΥΡΙΑΚΗΣ", "ΦΥΛΛΟ 1201"),
              std::string(11, ' ') + "1201 ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ  ΦΥΛΛΟ 1201     " + std::string(31, ' ') + "1201");

    // A description narrows the search; an apostrophe is just a character.
    w.check(stockTick::Returned)->click();
    // The code box still holds "12", so both conditions apply. 1207 passes them, and it can appear
    // now because the returned tick was set just before.
    w.text(box::Description)->setText("Ο'");
    QTRY_COMPARE(w.list(list::Items)->count(), 1);
    EXPECT_EQ(w.list(list::Items)->key(0).toString(), QString("1207"));
    w.list(list::Items)->setTicked(0, true);
    EXPECT_EQ(LoadedStockCriteria().itemCodes, (Lines{"1207"}));

    // Goods instead of press: "Να έχει επιστραφεί" is disabled and unticked, the ticks are lost.
    w.text(box::Description)->clear();
    // The description had to be emptied first, or it would go on narrowing the search and ΜΟΛΥΒΙ
    // could not be found. The code "12" stays and matches 1250.
    w.check(stockTick::OnlyPress)->click();
    EXPECT_FALSE(w.check(stockTick::Returned)->isEnabled());
    EXPECT_FALSE(w.check(stockTick::Returned)->isChecked());
    QTRY_COMPARE(w.list(list::Items)->key(0).toString(), QString("1250"));
    EXPECT_EQ(w.list(list::Items)->count(), 1);
    EXPECT_TRUE(LoadedStockCriteria().itemCodes.empty());
    EXPECT_FALSE(LoadedStockCriteria().onlyPress);
}

TEST_F(CriteriaWindowTest, PrintActionChecksTheChoiceAndTheDates)
{
    StockCriteriaWindow w(context_, messages_);
    // The date is bad and no report is chosen, yet a single message about the choice is expected:
    // the choice is checked before the dates.
    w.text(box::From)->setText("xx");
    QTest::keyClick(&w, Qt::Key_F10);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Δεν έχετε επιλέξει την εκτύπωση");
    EXPECT_EQ(messages_.last().title, "Επιλογή εκτύπωσης");

    w.list(list::Reports)->setCurrentRow(4);
    // Well formed but not a day of the calendar, so it must be refused like any other bad date,
    // before a report window is reached.
    w.text(box::From)->setText("31-02-2024");
    w.RunStockReport();
    EXPECT_EQ(messages_.last().text, "Η ημερομηνία δεν είναι σωστή");
    EXPECT_TRUE(asked.empty());

    // Date boxes: letters become "-", a date is rewritten on leaving.
    w.text(box::From)->clear();
    QTest::keyClicks(w.text(box::From), "5a3a24");
    EXPECT_EQ(w.text(box::From)->text(), QString("5-3-24"));
    leave(w.text(box::From));
    // The day and month are padded to two digits and the year 24 is read as 2024.
    EXPECT_EQ(w.text(box::From)->text(), QString("05/03/2024"));
    w.text(box::To)->setText("01/03/2024"); // before the from-date: handed on
    w.findChild<QPushButton*>("Command1_0")->click();
    EXPECT_EQ(asked, (Lines{"5"}));
    EXPECT_EQ(request.from, d(2024, 3, 5));
    EXPECT_EQ(request.to, d(2024, 3, 1));
    EXPECT_GE(pages, 1);
    EXPECT_FALSE(w.busy());
}

// Shown, the report list takes the focus and Qt gives it a current entry that nobody chose:
// F10 must still say that no report is chosen, and run none.
TEST_F(CriteriaWindowTest, F10WithTheFocusedListButNothingChosenRunsNoReport)
{
    shop().supplierZeroedOn("ΩΜΕΓΑ", "112", d(2024, 2, 29));
    struct Case {
        const char* name;
        // A factory rather than a finished window, so each window is built inside the loop and
        // destroyed at the end of its pass, before the next one exists.
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"FEktypvseis", [this] { return std::make_unique<StockCriteriaWindow>(context_, messages_); }},
        {"PEktypvseis", [this] { return std::make_unique<SupplierCriteriaWindow>(context_, messages_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both passes share the message recorder; without this the count of one below would fail
        // for the second window.
        messages_.shown.clear();
        std::unique_ptr<QDialog> w = c.make();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        auto* reports = w->findChild<CriteriaList*>("List1_0");
        ASSERT_TRUE(reports);
        reports->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports->hasFocus(); }));
        EXPECT_EQ(reports->currentRow(), 0); // the trap: current, not chosen
        QTest::keyClick(reports, Qt::Key_F10);
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.last().text, "Δεν έχετε επιλέξει την εκτύπωση");
        EXPECT_EQ(messages_.last().title, "Επιλογή εκτύπωσης");
        EXPECT_EQ(messages_.last().icon, MsgIcon::Information);
        EXPECT_TRUE(asked.empty());

        // Space chooses the current entry.
        QTest::keyClick(reports, Qt::Key_Space);
        // The chosen row is kept apart from Qt's current row, which was already 0 before Space was
        // pressed.
        ASSERT_EQ(reports->chosenRow(), 0);
    }
}

TEST_F(CriteriaWindowTest, ASecondRequestWaitsWhileTheShownReportIsStillBuilding)
{
    // Enough items to push report 1 past one page, which gives the timer below a chance to fire
    // while the build is still going on.
    for (int i = 1; i <= 150; ++i)
        press(std::to_string(1000 + i), "ΕΦΗΜΕΡΙΔΑ " + std::to_string(i), "");
    StockCriteriaWindow w(context_, messages_);
    w.list(list::Reports)->setCurrentRow(0);
    // While the report window is up and building, the user asks again through the criteria window.
    bool askedAgain = false;
    QTimer user;
    // A zero interval fires whenever events are processed, so the callback gets its turn in the
    // middle of the build and not just after it.
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* report = w.findChild<ReportPreviewWindow*>();
        if (askedAgain || !report || !report->isVisible() || !report->building())
            return;
        // Set before asking again: the calls below may process events and bring the timer back
        // into this callback, which must then do nothing.
        askedAgain = true;
        w.RunStockReport();
        w.findChild<QPushButton*>("Command1_0")->click();
    });
    user.start();
    w.RunStockReport();
    user.stop();
    EXPECT_TRUE(askedAgain);
    // Neither the direct call nor the button click started another report, and the check for
    // messages below shows that they were dropped silently.
    EXPECT_EQ(asked, (Lines{"1"}));
    EXPECT_GE(pages, 2);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_FALSE(w.busy());
}

TEST_F(CriteriaWindowTest, TooManyTickedCustomersStopReportFourInTheWindow)
{
    // One customer more than the 20 that the message allows.
    for (int i = 1; i <= 21; ++i)
        shop().customer("ΠΕΛΑΤΗΣ " + std::to_string(100 + i), std::to_string(100 + i));
    StockCriteriaWindow w(context_, messages_);
    for (int i = 0; i < 21; ++i)
        w.list(list::Customers)->setTicked(i, true);
    w.list(list::Reports)->setCurrentRow(3);
    w.RunStockReport();
    // The criteria window lets the request through; it is the report itself that stops, leaving no
    // pages and one message.
    EXPECT_EQ(asked, (Lines{"4"}));
    EXPECT_EQ(pages, 0);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Εχετε επιλέξει πολλόυς πελάτες Μέγιστο 20 ");
    EXPECT_EQ(messages_.last().title, "Παρα πολλές επιλογές");
}

TEST_F(CriteriaWindowTest, SupplierWindowProposesThePeriodAndKeepsOneTick)
{
    shop().supplierZeroedOn("ΩΜΕΓΑ", "113", d(2024, 2, 29));
    const int64_t alpha = shop().supplierZeroedOn("ΑΛΦΑ", "114", d(2025, 7, 1));
    supplierWithoutZeroing("ΧΩΡΙΣ ΗΜΕΡΟΜΗΝΙΑ"); // an older session's: the window gives every supplier one
    shop().retireSupplier(shop().supplierZeroedOn("ΣΒΗΣΜΕΝΟΣ", "115", d(2025, 1, 1)));
    SupplierCriteriaWindow w(context_, messages_);
    EXPECT_EQ(texts(w.list(supplierList::Suppliers)), (Lines{"ΩΜΕΓΑ", "ΑΛΦΑ", "ΧΩΡΙΣ ΗΜΕΡΟΜΗΝΙΑ"})); // the file's order
    // The proposed end is one year after the zeroing date. 29 February has no counterpart in 2025,
    // so it falls back to the 28th.
    EXPECT_EQ(ProposedSupplierTo(d(2024, 2, 29)), d(2025, 2, 28));

    // Reports 1 and 2 want a supplier before they look at the dates.
    w.list(supplierList::Reports)->setCurrentRow(0);
    w.RunSupplierReport();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Δεν έχει επιλεγεί προμηθευτής");
    EXPECT_EQ(messages_.last().icon, MsgIcon::Exclamation);

    w.PickSupplier(0);
    EXPECT_EQ(w.text(supplierBox::From)->text(), QString("29/02/2024"));
    EXPECT_EQ(w.text(supplierBox::To)->text(), QString("28/02/2025"));
    w.PickSupplier(1);
    EXPECT_EQ(w.list(supplierList::Suppliers)->tickedRows(), (std::vector<int>{1}));
    EXPECT_EQ(w.text(supplierBox::To)->text(), QString("01/07/2026"));
    w.PickSupplier(1); // clicking the ticked one leaves it ticked
    EXPECT_EQ(w.list(supplierList::Suppliers)->tickedRows(), (std::vector<int>{1}));
    w.PickSupplier(2); // no zeroing date: nothing proposed, nothing fails
    // The dates proposed for the previous supplier must not linger here, or the run below would go
    // ahead with a period belonging to someone else.
    EXPECT_TRUE(w.text(supplierBox::From)->text().isEmpty());
    w.RunSupplierReport();
    EXPECT_EQ(messages_.last().text, "Η ημερομηνία δεν είναι σωστή");

    w.PickSupplier(1);
    w.RunSupplierReport();
    EXPECT_EQ(asked, (Lines{"1"}));
    EXPECT_EQ(w.choice().id, alpha);
    EXPECT_EQ(w.choice().name, "ΑΛΦΑ");
    EXPECT_EQ(request.from, d(2025, 7, 1));

    // Report 3 needs neither a supplier nor dates.
    w.list(supplierList::Suppliers)->untickAll();
    w.text(supplierBox::From)->clear();
    w.text(supplierBox::To)->clear();
    w.list(supplierList::Reports)->setCurrentRow(2);
    w.RunSupplierReport();
    EXPECT_EQ(asked, (Lines{"1", "3"}));
    EXPECT_EQ(w.windowTitle().toStdString(), "Εκτυπωσεις προμηθευτών");
}

TEST_F(CriteriaWindowTest, EveryCatalogueRowIsListedAndAsksItsWindowForItsNumber)
{
    shop().supplierZeroedOn("ΑΛΦΑ", "116", d(2025, 7, 1));
    std::vector<std::string> windows;
    // Replaces the fixture's runner to record the window's object name as well, since the two
    // catalogues open different windows.
    setReportWindowRunner([&](ReportPreviewWindow& w) {
        asked.push_back(w.spec().request.number);
        request = w.spec().request;
        windows.push_back(w.objectName().toStdString());
    });
    // Chooses each entry in turn and prints; the list must be the catalogue, in its order.
    auto check = [&](auto rows, CriteriaList* reports, const std::function<void()>& print, const QDate& from,
                     const QDate& to) {
        // An ASSERT inside a lambda leaves just the lambda, so a failure for the stock catalogue
        // does not keep the supplier catalogue from being checked.
        ASSERT_EQ(reports->count(), int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const auto& row = rows[size_t(i)];
            SCOPED_TRACE(row.title);
            EXPECT_EQ(reports->item(i)->text().toStdString(), row.title);
            EXPECT_EQ(reports->key(i).toInt(), row.number);
            reports->setCurrentRow(i);
            asked.clear();
            print();
            ASSERT_EQ(asked, Lines{std::to_string(row.number)});
            // The row's window function is called with an empty request merely to learn the name
            // it gives its window.
            EXPECT_EQ(windows.back(), row.window({}).name);
            EXPECT_EQ(request.from, from);
            EXPECT_EQ(request.to, to);
        }
    };
    StockCriteriaWindow stock(context_, messages_);
    stock.text(box::From)->setText("01/12/2026");
    stock.text(box::To)->setText("31/12/2026");
    check(
        StockReportCatalogue(), stock.list(list::Reports), [&] { stock.RunStockReport(); }, d(2026, 12, 1),
        d(2026, 12, 31));

    SupplierCriteriaWindow suppliers(context_, messages_);
    // Ticks the supplier that reports 1 and 2 require and also fills in the period, 01/07/2025 to
    // 01/07/2026, which the check expects in each request.
    suppliers.PickSupplier(0);
    check(
        SupplierReportCatalogue(), suppliers.list(supplierList::Reports), [&] { suppliers.RunSupplierReport(); },
        d(2025, 7, 1), d(2026, 7, 1));
    EXPECT_TRUE(messages_.shown.empty()) << messages_.last().text;
}

// A catalogue of its own: two report windows, three reports.
struct TickedInput : ReportRequest {
    // A field that ReportRequest lacks. Seeing it in the written text proves that the builder
    // received the full input and not just its base part.
    Lines ticked;
};

// Puts the builder's name and the whole input into one paragraph, so a single string comparison
// shows which builder ran and with what.
void writeInput(ReportContext& r, const std::string& builder, const TickedInput& in)
{
    std::string text =
        builder + " " + in.number + " " + regional::formatDate(in.from) + "-" + regional::formatDate(in.to);
    for (const std::string& t : in.ticked)
        text += " " + t;
    r.Tg.StartDocument();
    r.Tg.WriteParagraph(text);
    r.Tg.EndDocument();
}
void buildFirst(ReportContext& r, const TickedInput& in)
{
    writeInput(r, "first", in);
}
void buildSecond(ReportContext& r, const TickedInput& in)
{
    writeInput(r, "second", in);
}

TEST_F(CriteriaWindowTest, TheRowOfTheAskedNumberRunsItsBuilderInItsWindowWithTheInput)
{
    // Rows 1 and 3 share a window, rows 2 and 3 share a builder. Neither can be worked out from
    // the other, so a mix-up shows in the expected values.
    static const ReportRow<TickedInput> rows[] = {
        {1, "001 Α", stockReportWindowSpec, buildFirst},
        {2, "002 Β", supplierReportWindowSpec, buildSecond},
        {3, "003 Γ", stockReportWindowSpec, buildSecond},
    };
    struct Case {
        const char* number;
        const char* window;
        Lines answered; // the numbers the window builds
        // Null when no row has the number: the window is still made, but no document may be
        // started in it.
        const char* written;
    };
    const Case cases[] = {
        {"1", "Ektypvsh", {"1", "3"}, "first 1 01/12/2026-03/12/2026 ΑΡΓΟΣ ΒΗΤΑ"},
        {"2", "pEktypvsh", {"2"}, "second 2 01/12/2026-03/12/2026 ΑΡΓΟΣ ΒΗΤΑ"},
        {"3", "Ektypvsh", {"1", "3"}, "second 3 01/12/2026-03/12/2026 ΑΡΓΟΣ ΒΗΤΑ"},
        {"03", "Ektypvsh", {"1", "3"}, nullptr}, // the number is compared as text
        {"14", "Ektypvsh", {"1", "3"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        TickedInput input;
        input.number = c.number;
        input.from = d(2026, 12, 1);
        input.to = d(2026, 12, 3);
        input.ticked = {"ΑΡΓΟΣ", "ΒΗΤΑ"};
        PreviewWindowSpec spec = ReportWindowFor(ReportCatalogue<TickedInput>(rows), input);
        EXPECT_EQ(spec.name, c.window);
        EXPECT_EQ(spec.request.number, c.number);
        Lines answered;
        for (const ReportEntry& e : spec.reports)
            answered.insert(answered.end(), e.numbers.begin(), e.numbers.end());
        // Has to be compared before the spec is moved into the window below.
        EXPECT_EQ(answered, c.answered);
        auto control = std::make_unique<RecordingPreview>();
        // The window takes ownership of the control, so this plain pointer is kept for the checks
        // and is valid while w lives, that is, until the end of the pass.
        RecordingPreview* tg = control.get();
        ReportPreviewWindow w(std::move(spec), std::move(control), context_, messages_);
        EXPECT_EQ(tg->started(), c.written != nullptr);
        if (c.written) {
            ASSERT_EQ(tg->writes().size(), 1u);
            EXPECT_EQ(tg->writes()[0].args[0], c.written);
        }
    }
    // The result points into the rows array itself and not to a copy, and it is null for a number
    // that no row carries.
    EXPECT_EQ(FindReport(ReportCatalogue<TickedInput>(rows), "2"), &rows[1]);
    EXPECT_EQ(FindReport(ReportCatalogue<TickedInput>(rows), "4"), nullptr);
}

} // namespace
} // namespace kiostra::test
