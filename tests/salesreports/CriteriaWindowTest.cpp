// The criteria window: its lists, the delayed item search, the dates and the report request,
// with the real store and user database.
#include "common/SharedState.h"
#include "database/UserDatabase.h"
#include "platform/Settings.h"
#include "reports/ReportPreviewWindow.h"
#include "salesreports/SalesReportCriteriaWindow.h"
#include "salesreports/SalesReportPrompts.h"
#include "tests/salesreports/SalesReportsFixture.h"
#include "tests/support/ShownWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace kiostra::test {
namespace {

// Waits (bounded) for a value, then compares it.
#define WAIT_EQ(actual, expected)                                                                                      \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 3000);                                           \
        EXPECT_EQ(actual, expected);                                                                                   \
    } while (false)

using salesreports::SalesReportCriteriaWindow;

// Each test gets its window from open(), which wires it to the fixture's message, prompt and
// preview objects. The showReport hook copies out what a report carried, so it can be checked
// after PrintClicked() has returned.
class CriteriaWindowTest : public SalesReportsTest {
protected:
    void SetUp() override
    {
        SalesReportsTest::SetUp();
        settings::save("Kiostra", "Installation", "CredentialKey", "12345");
        const auto users = install_->programDir() / kUserDatabaseFile;
        createUserDatabase(users);
        auto db = openUserDatabase(users);
        for (const char* name : {"ΜΑΡΙΑ", "ΓΙΑΝΝΗΣ", "ΑΝΝΑ"})
            addUser(*db, name, "1", {}, HashCost::Minimum);
    }

    // Builds the window without showing it; tests that need focus show it themselves. The hooks
    // capture this, so the window must not outlive the fixture, which a local unique_ptr in the
    // test body ensures.
    std::unique_ptr<SalesReportCriteriaWindow> open()
    {
        auto w = std::make_unique<SalesReportCriteriaWindow>(context_, messages_);
        w->prompts = &prompts_;
        // Ownership of the preview passes to the caller, and tg_ stays behind as a plain pointer
        // to the newest one. It may be read only while that preview lives, in practice inside
        // showReport.
        w->makeControl = [this] {
            auto c = std::make_unique<RecordingPreview>();
            tg_ = c.get();
            return c;
        };
        w->showReport = [this](ReportPreviewWindow& report) {
            shownReport_ = report.objectName().toStdString();
            request_ = report.spec().request;
        };
        return w;
    }

    // Texts come in list order, top row first, so comparing them with a QStringList checks the
    // order as well as the content.
    static QStringList entries(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Object name of the report window shown last, empty until there is one. Loops clear it before
    // each print, or a print that showed nothing would pass on the name left by the one before.
    std::string shownReport_;
    ReportRequest request_; // of the report shown last
};

TEST_F(CriteriaWindowTest, LoadsTheCatalogueCategoriesOperatorsAndTodaysDates)
{
    auto w = open();
    QListWidget* reports = w->List1(0);
    ASSERT_EQ(reports->count(), 15);
    EXPECT_EQ(reports->item(0)->text().toStdString(), "001 Προβολή ταμείου περιόδου");
    EXPECT_EQ(reports->item(14)->text().toStdString(), "015 Υπόλοιπα αποθήκης ανα κατηγορία ΕΩΣ ...");
    // The report number is kept under Qt::UserRole and is one more than the row: row 11 holds
    // report 12.
    EXPECT_EQ(reports->item(11)->data(Qt::UserRole).toInt(), 12);
    EXPECT_EQ(entries(w->List1(1)), (QStringList{"ΠΑΙΧΝΙΔΙΑ", "ΤΥΠΟΣ", "ΧΑΡΤΙΚΑ"}));
    EXPECT_EQ(w->List1(2)->count(), 3);
    EXPECT_TRUE(entries(w->List1(2)).contains("ΓΙΑΝΝΗΣ"));
    EXPECT_EQ(w->List1(3)->count(), 0);
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(w->Text1(2)->text(), today);
    EXPECT_EQ(w->Text1(3)->text(), today);
    EXPECT_EQ(w->windowTitle().toStdString(), "Εκτυπώσεις πωλήσεων");
    EXPECT_FALSE(w->searchTimer()->isActive());
}

TEST_F(CriteriaWindowTest, ItemSearchRunsSixHundredMillisecondsAfterTheLastChange)
{
    // The 52 typed below is the start of this barcode, so the search has one hit, the item with
    // code C3.
    db_->execute("UPDATE Eidos SET barcode = '5201' WHERE AA = 3");
    db_->execute("UPDATE Eidos SET Perigrafh = 'Ο''ΜΠΑΛΑ' WHERE AA = 3");
    auto w = open();
    w->show();
    QTest::keyClicks(w->Text1(0), "5");
    QTest::qWait(400);
    QTest::keyClicks(w->Text1(0), "2"); // the wait starts again
    QTest::qWait(400);
    // By now 800 ms have passed since the first key but only 400 since the second. A timer that
    // was not restarted would have fired at 600 and filled the list.
    EXPECT_EQ(w->List1(3)->count(), 0);
    WAIT_EQ(w->List1(3)->count(), 1);
    const std::string entry = w->List1(3)->item(0)->text().toStdString();
    // The code stands right-aligned in 15 columns with a blank after it: 13 blanks, C3 and 1 blank
    // make 16.
    EXPECT_EQ(entry.substr(0, 16), "             C3 ");
    EXPECT_EQ(salesreports::entryCodeLast(entry), "C3");
    // Measured on the QString because Greek letters take two bytes each in UTF-8, and
    // std::string::size() would count the bytes.
    EXPECT_EQ(QString::fromStdString(entry).size(), 92);

    // a quote and a wildcard are plain text
    w->Text1(0)->clear();
    // Each count waited for from here on differs from the one before it (1, then 3, 1, 0, 3, 1),
    // so WAIT_EQ cannot pass on a list that the new search has not yet refilled.
    WAIT_EQ(w->List1(3)->count(), 3);
    w->Text1(1)->setText("Ο'Μ");
    WAIT_EQ(w->List1(3)->count(), 1);
    // Taken as a wildcard, % would match all 3 items; taken as text it matches none.
    w->Text1(1)->setText("%");
    WAIT_EQ(w->List1(3)->count(), 0);

    // ticking a category searches again within it
    w->Text1(1)->clear();
    WAIT_EQ(w->List1(3)->count(), 3);
    w->List1(1)->item(0)->setCheckState(Qt::Checked); // ΠΑΙΧΝΙΔΙΑ
    WAIT_EQ(w->List1(3)->count(), 1);
}

TEST_F(CriteriaWindowTest, PrintNeedsAReportAndValidDates)
{
    auto w = open();
    w->PrintClicked();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Δεν έχετε επιλέξει την εκτύπωση");
    EXPECT_EQ(messages_.last().title, "Επιλογή εκτύπωσης");
    w->List1(0)->setCurrentRow(0);
    w->Text1(3)->setText("32/12/2026");
    w->PrintClicked();
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.last().text, "Η ημερομηνία δεν είναι σωστή");
    EXPECT_TRUE(shownReport_.empty());
    EXPECT_FALSE(w->busy());
}

TEST_F(CriteriaWindowTest, EachReportOpensInItsWindowWithTheBoxesPeriod)
{
    struct Case {
        int row;
        const char* window;
        const char* number;
    };
    // These rows lie around the change of window: row 8 still opens in Ektypvsh2 and row 9 already
    // in Ektypvsh3. The number is the row plus 1, as text.
    const Case cases[] = {
        {0, "Ektypvsh2", "1"}, {8, "Ektypvsh2", "9"}, {9, "Ektypvsh3", "10"}, {11, "Ektypvsh3", "12"}};
    auto w = open();
    w->Text1(2)->setText("01/12/2026");
    w->Text1(3)->setText("3-12-2026");
    for (const Case& c : cases) {
        shownReport_.clear();
        w->List1(0)->setCurrentRow(c.row);
        w->PrintClicked();
        EXPECT_EQ(shownReport_, c.window);
        EXPECT_EQ(request_.number, c.number);
        EXPECT_EQ(request_.from, QDate(2026, 12, 1));
        EXPECT_EQ(request_.to, QDate(2026, 12, 3));
    }
    // The ticked operator reaches report 1: only that operator's documents are listed. The rows
    // are read while the report window, which owns the recording, is still up.
    const QList<QListWidgetItem*> chosen = w->List1(2)->findItems(QString::fromUtf8("ΓΙΑΝΝΗΣ"), Qt::MatchExactly);
    ASSERT_EQ(chosen.size(), 1);
    chosen[0]->setCheckState(Qt::Checked);
    std::vector<std::string> dated;
    // Replaces the hook from open(), so shownReport_ and request_ no longer change from here on.
    // Only rows where a December 2026 date is followed by | are kept.
    w->showReport = [&](ReportPreviewWindow&) {
        for (const std::string& row : rows())
            if (row.find("/12/2026|") != std::string::npos)
                dated.push_back(row);
    };
    w->List1(0)->setCurrentRow(0);
    w->PrintClicked();
    // Without a row the loop below would check nothing and pass.
    ASSERT_FALSE(dated.empty());
    for (const std::string& row : dated) {
        EXPECT_NE(row.find("ΓΙΑΝΝΗΣ"), std::string::npos) << row;
        EXPECT_EQ(row.find("ΜΑΡΙΑ"), std::string::npos) << row;
    }
}

// The list is the catalogue, row for row, and each entry printed reaches its report window and
// the builder of its report: what that report alone writes or says, and only reports 3, 9 and
// 12 ask their question first.
TEST_F(CriteriaWindowTest, EveryCatalogueRowIsListedAndPrintsItsReportInItsWindow)
{
    struct Case {
        int number;
        const char* window;
        const char* mark; // a text of this report only: its title, page header or message
        bool asks;
    };
    // Kept in catalogue order, since list row i is checked against cases[i]. Each mark runs far
    // enough to tell near twins apart: 6 and 8 begin with the same words, and 14 ends in \r
    // because 15 continues the same title with a date.
    const Case cases[] = {
        {1, "Ektypvsh2", "Προβολή ταμείου από ", false},
        {2, "Ektypvsh2", "Πωλήσεις ανά κατηγορία  συνοπτικά  από ", false},
        {3, "Ektypvsh2", "Πωλήσεις από ", true},
        {4, "Ektypvsh2", "Πωλήσεις περιόδου αναλυτικά ανα ημέρα από ", false},
        {5, "Ektypvsh2", "|Αγορές ανα κατηγορία από ", false},
        {6, "Ektypvsh2", "Πωλήσεις ανά κατηγορία με ανάλυση ειδών  συνοπτικά  από ", false},
        {7, "Ektypvsh2", "Πωλήσεις ανά κατηγορία ειδών  συνοπτικά  από ", false},
        {8, "Ektypvsh2", "Πωλήσεις ανά κατηγορία με ανάλυση ειδών  με ημερομηνία  από ", false},
        {9, "Ektypvsh2", "Είδη στην αποθήκη με ποσότητα από  0 έως 1", true},
        {10, "Ektypvsh3", "Δείκτης κίνησης ειδών ανά κατηγορία", false},
        {11, "Ektypvsh3", "Εκτύπωση ειδών που περιέχονται στη κατηγορία", false},
        {12, "Ektypvsh3", "|Είδη που δεν έχουν κινηθεί από ", true},
        {13, "Ektypvsh3", "|Είδη με αρνητικές ποσότητες", false},
        {14, "Ektypvsh3", "Υπόλοιπα ειδών αποθήκης\r", false},
        {15, "Ektypvsh3", "Υπόλοιπα ειδών αποθήκης 01/12/2026\r", false},
    };
    // Bought in the period and never sold: report 12 has an item to list.
    catalogueItem(5, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", 3, 0.5, 0.2, 6);
    // The purchase falls on the first day of the period entered below, and its category is the one
    // that gets ticked, so neither choice shuts the item out.
    purchase(21, "D4", "ΓΟΜΑ", "ΧΑΡΤΙΚΑ", "2026-12-01", 6, 0.2, 0.5, 3);
    auto w = open();
    w->Text1(2)->setText("01/12/2026");
    w->Text1(3)->setText("03/12/2026");
    // One category, as report 12 wants.
    const QList<QListWidgetItem*> chosen = w->List1(1)->findItems(QString::fromUtf8("ΧΑΡΤΙΚΑ"), Qt::MatchExactly);
    ASSERT_EQ(chosen.size(), 1);
    chosen[0]->setCheckState(Qt::Checked);
    std::string said; // what the shown report wrote, read while its window is up
    w->showReport = [&](ReportPreviewWindow& report) {
        shownReport_ = report.objectName().toStdString();
        request_ = report.spec().request;
        said = tg_->PageHeaderText();
        for (const std::string& text : texts())
            said += "\n" + text;
    };

    const auto catalogue = salesreports::SalesReportCatalogue();
    QListWidget* reports = w->List1(0);
    ASSERT_EQ(reports->count(), int(catalogue.size()));
    // Both sizes are settled before the loop, which indexes the catalogue and the cases by list
    // row and could otherwise run past an end.
    ASSERT_EQ(std::size(cases), catalogue.size());
    for (int i = 0; i < reports->count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.number);
        EXPECT_EQ(reports->item(i)->text().toStdString(), catalogue[size_t(i)].title);
        EXPECT_EQ(reports->item(i)->data(Qt::UserRole).toInt(), c.number);
        EXPECT_EQ(catalogue[size_t(i)].number, c.number);
        // What the checks read is emptied before each print, except request_: its number differs
        // for each report, so a stale request shows up by itself.
        shownReport_.clear();
        said.clear();
        messages_.shown.clear();
        prompts_.asked = 0;
        reports->setCurrentRow(i);
        w->PrintClicked();
        for (const auto& m : messages_.shown)
            said += "\n" + m.text;
        EXPECT_EQ(shownReport_, c.window);
        EXPECT_EQ(request_.number, std::to_string(c.number));
        EXPECT_EQ(request_.from, QDate(2026, 12, 1));
        EXPECT_EQ(request_.to, QDate(2026, 12, 3));
        EXPECT_NE(said.find(c.mark), std::string::npos) << said;
        // Compares two truth values, so a report that asks may ask more than once, while the
        // others must not ask at all.
        EXPECT_EQ(prompts_.asked > 0, c.asks);
    }
}

TEST_F(CriteriaWindowTest, ASecondPrintWaitsWhileTheShownReportIsStillBuilding)
{
    // A day of 300 different lines: the daily detail runs to several pages.
    document(900, 1, "2026-12-02", 300.0, "ΜΑΡΙΑ");
    // The 300 lines of 1.0 each match the 300.0 given to document 900. Line ids run from 1001 to
    // 1300 and codes from K1001 to K1300.
    for (int i = 1; i <= 300; ++i) {
        const std::string code = "K" + std::to_string(1000 + i);
        line(1000 + i, 900, 1, code.c_str(), "ΜΟΛΥΒΙ", 1, 1.0);
    }
    auto w = open();
    w->makeControl = {}; // the real preview
    int shown = 0;
    int pages = 0;
    std::string number;
    w->showReport = [&](ReportPreviewWindow& report) {
        ++shown;
        pages = report.Tg().PageCount();
        number = report.spec().request.number;
    };
    w->Text1(2)->setText("01/12/2026");
    w->Text1(3)->setText("03/12/2026");
    w->List1(0)->setCurrentRow(3);
    // While the report window is up and building, the user prints again.
    bool askedAgain = false;
    // A zero interval fires whenever the event loop turns. PrintClicked() below holds up this code
    // until it returns, so only an event handled during the build can play the user's second
    // print.
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* report = w->findChild<ReportPreviewWindow*>();
        if (askedAgain || !report || !report->isVisible() || !report->building())
            return;
        // Set before printing, because a call that runs the event loop again would let this
        // handler in a second time.
        askedAgain = true;
        w->PrintClicked();
        QTest::keyClick(w.get(), Qt::Key_F10);
    });
    user.start();
    w->PrintClicked();
    user.stop();
    // Shows that the second print really fell within the build; otherwise a single shown report
    // would prove nothing.
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(shown, 1);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(number, "4");
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_FALSE(w->busy());
}

TEST_F(CriteriaWindowTest, DateBoxesTakeDigitsAndReformatOnLeaving)
{
    auto w = open();
    ASSERT_TRUE(ShownActive(w.get()));
    QLineEdit* from = w->Text1(2);
    from->setFocus();
    from->clear();
    // Separators are changed as they are typed: the letter a and the slash both come out as a
    // hyphen, so 1a12/2026 reads 1-12-2026.
    QTest::keyClicks(from, "1a12/2026");
    EXPECT_EQ(from->text(), "1-12-2026");
    w->Text1(3)->setFocus();
    WAIT_EQ(from->text(), QString("01/12/2026"));
}

TEST_F(CriteriaWindowTest, KeysOfTheWindow)
{
    auto w = open();
    ASSERT_TRUE(ShownActive(w.get()));
    w->Text1(0)->setFocus();
    QTest::keyClick(w->Text1(0), Qt::Key_Return);
    WAIT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->Text1(1)));
    // The key goes to a text box, so it has to work while a child of the window has the focus. The
    // message about the missing report shows that F10 took the same way as PrintClicked().
    QTest::keyClick(w->Text1(1), Qt::Key_F10);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().title, "Επιλογή εκτύπωσης");
    QTest::keyClick(w->Text1(1), Qt::Key_F12);
    EXPECT_FALSE(w->isVisible());
}

// Escape has no meaning in these windows: it neither answers a prompt (30 days typed, then
// Escape, must not become 0 days) nor hides the criteria window with its ticks.
TEST_F(CriteriaWindowTest, EscapeNeitherAnswersAPromptNorHidesTheWindow)
{
    salesreports::DialogPrompts prompts;
    bool stillOpen = false;
    // daysBack() blocks in a modal dialog, so the user's part is queued beforehand and runs once
    // the dialog's event loop turns.
    QTimer::singleShot(0, [&] {
        auto* prompt = dynamic_cast<salesreports::DaysBackPrompt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(prompt);
        ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
        prompt->box()->setFocus();
        prompt->box()->selectAll();
        QTest::keyClicks(prompt->box(), "30");
        QTest::keyClick(prompt->box(), Qt::Key_Escape);
        QApplication::processEvents();
        // Read after the pending events are handled, so that a close queued by Escape would be
        // seen, and before the button's click ends the dialog.
        stillOpen = prompt->isVisible();
        prompt->button()->click();
    });
    EXPECT_EQ(prompts.daysBack(), 30);
    EXPECT_TRUE(stillOpen);

    auto w = open();
    ASSERT_TRUE(ShownActive(w.get()));
    ASSERT_GT(w->List1(1)->count(), 0);
    w->List1(1)->item(0)->setCheckState(Qt::Checked);
    // Tried from a line edit and from a list, since the focused widget gets the key before the
    // window does.
    for (QWidget* focus : {static_cast<QWidget*>(w->Text1(0)), static_cast<QWidget*>(w->List1(1))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible()) << focus->objectName().toStdString();
    }
    EXPECT_EQ(w->List1(1)->item(0)->checkState(), Qt::Checked);
}

TEST(SalesReportPrompts, AnswersAsTheUserLeavesThem)
{
    salesreports::ContentChoicePrompt content;
    EXPECT_EQ(content.choice(), 0);
    content.option(2)->click();
    EXPECT_EQ(content.choice(), 2);

    salesreports::QuantityRangePrompt range;
    ASSERT_TRUE(ShownActive(&range));
    range.box(0)->setText("12345");
    EXPECT_EQ(range.box(0)->maxLength(), 4);
    range.box(1)->setFocus();
    range.box(1)->clear();
    QTest::keyClicks(range.box(1), "7x");
    EXPECT_EQ(range.box(1)->text(), "7");
    // Emptied and then left, the box fills in 0 by itself.
    range.box(1)->clear();
    range.box(0)->setFocus();
    WAIT_EQ(range.box(1)->text(), QString("0"));

    salesreports::DaysBackPrompt days;
    days.box()->setText("14");
    // Closing this way drops the typed 14 and answers 0, while the button below keeps it. The same
    // prompt serves both, so the 0 must not stick.
    days.reject(); // the close box
    EXPECT_EQ(days.days(), 0);
    days.box()->setText("14");
    days.button()->click();
    EXPECT_EQ(days.days(), 14);
}

} // namespace
} // namespace kiostra::test
