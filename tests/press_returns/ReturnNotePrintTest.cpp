// The printed return note: its rows and totals through the recording preview, its window's
// menus, and the same note printed into a PDF.
#include "tests/press_returns/ReturnsFixture.h"

#include "press/ReturnNotePrint.h"
#include "press/ReturnsStore.h"
#include "press/ReturnsWindow.h"
#include "reports/PagePreview.h"
#include "tests/support/RecordingPreview.h"
#include "tests/support/CellColumns.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

namespace kiostra::test {
namespace {

using press::ReturnNoteRequest;

// Each test starts with note 57 to one publisher, holding three live lines, and with two things
// that must stay off the page: a second publisher's note with the same number and day, and a
// deleted line. A print that picks its lines by number and day, or ignores the deletion flag,
// would show the Sunday insert 0124.
class ReturnNotePrintTest : public ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        // The store name and code come from the settings, not the database; they become the first
        // two texts written on the page.
        settings::save("Zentara", "Stoixeia", "Epvnymia", "ΠΡΑΚΤΟΡΕΙΟ ΚΕΝΤΡΟ");
        settings::save("Zentara", "Stoixeia", "Kvdikos", "1234");
        press::ReturnsStore store(*db);
        note = store.createNote(QDate(2024, 5, 3), argos, "ΑΡΓΟΣ", 57, "57");
        // The numbers are the stock at that moment and the copies returned, so 7 and 5 leave 2 as
        // wear.
        store.addLine({note.note, daily1, 7, 5, QDate(2024, 5, 3)});
        store.addLine({note.note, daily2, 5, 5, QDate(2024, 5, 3)});
        store.addLine({note.note, quoted, 4, 4, QDate(2024, 5, 3)});
        // Another publisher's note of the same number and day: not part of this note.
        const auto other = store.createNote(QDate(2024, 5, 3), europe, "ΕΥΡΩΠΗ", 57, "57");
        store.addLine({other.note, sunday, 8, 1, QDate(2024, 5, 3)});
        // A deleted line of this note.
        const int64_t gone = store.addLine({note.note, sunday, 8, 2, QDate(2024, 5, 3)});
        // The second argument repeats the quantity the line was stored with. An assertion that
        // stops SetUp also keeps the test body from running, so no test sees a note whose extra
        // line is still live.
        ASSERT_TRUE(store.deleteLine(gone, 2));
    }
    // Publisher, number and date travel as ready text for the heading; the note's id is what ties
    // the request to its lines.
    ReturnNoteRequest request() const { return {"ΑΡΓΟΣ", "57", "03/05/2024", note.note}; }

    press::ReturnNoteId note;
};

TEST_F(ReturnNotePrintTest, RowsAndTotalsOfTheNote)
{
    auto control = std::make_unique<RecordingPreview>();
    // The window takes ownership of the preview, so the raw pointer is taken before the move and
    // may be used only while w lives.
    RecordingPreview* tg = control.get();
    auto w = press::MakeReturnNoteWindow(request(), std::move(control), context, messages, nullptr);
    ASSERT_TRUE(tg->ended());
    std::vector<std::string> writes;
    std::vector<std::string> shades;
    // The calls are flattened to one text apiece so that their order can be compared as a whole. A
    // table call carries its row in argument 2 and its shade in argument 4, while the other writes
    // carry their text in argument 0.
    for (const RecordedCall& c : tg->writes()) {
        if (c.member == "AddTable") {
            writes.push_back(c.args[2]);
            shades.push_back(c.args[4]);
        } else {
            writes.push_back(c.args[0]);
        }
    }
    // Value is price times the copies not returned: 20 + 2 - 5 = 17, or 25,50. The commission is
    // the publication's 10 percent, 2,55, which leaves 22,95. The third title came and went back
    // in full, so its amounts are zero. Totals add up the rows, 25,50 + 7,50 = 33,00, and the wear
    // total is 2 x 1,50 = 3,00.
    const std::vector<std::string> expected = {
        "ΠΡΑΚΤΟΡΕΙΟ ΚΕΝΤΡΟ",
        "Κωδικός καταστήματος: 1234\r",
        "Ημερήσιο δελτίο αποστολής",
        "(επιστροφή εντύπων)\r",
        "Προς: ΑΡΓΟΣ",
        "Αριθμός δελτίου:57",
        "Ημερομηνία: 03/05/2024\r",
        "|||||||||||||",
        // received 20 + ΔΦ 2, stock 7, returned 5: wear 2, sold 15, value 17 x 1,50
        "1|ΚΑΘΗΜΕΡΙΝΗ|0123-05032005-1|ΤΕΥΧΟΣ 1|03/05/2024|1,50|20|2|7|5|2|15|25,50|2,55|22,95",
        "2|ΚΑΘΗΜΕΡΙΝΗ|0123-05032005-2|ΤΕΥΧΟΣ 2|03/05/2024|1,50|10|0|5|5|0|5|7,50|0,75|6,75",
        "3|Ο'ΤΙΤΛΟΣ|0200-05032005-1|ΑΠΟ|03/05/2024|2,00|4|0|4|4|0|0|0,00|0,00|0,00",
        "\r",
        "Συνολική αξια = 33,00",
        "Συνολική προμήθεια = 3,30",
        "Διαφορά = 29,70",
        "Σύνολο αξίας φθορών = 3,00",
    };
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(shades, (std::vector<std::string>{"True", "13822458", "0", "13822458"}));
    // The table's header and format, the page and the fonts.
    const auto all = tg->writes();
    // Seven texts precede the first table, so index 7 is the header row; a line added to the
    // heading shifts this index.
    const RecordedCall& table = all[7];
    EXPECT_EQ(table.args[0], press::kReturnNoteFormat);
    EXPECT_EQ(table.args[1], press::kReturnNoteHeader);
    EXPECT_EQ(table.args[3], "9435835");
    EXPECT_EQ(table.font.Size, 9);
    EXPECT_EQ(all[2].font.Size, 18);
    EXPECT_EQ(all[0].font.Name, "Arial greek");
    EXPECT_EQ(tg->PageOrientation(), 1);
    EXPECT_EQ(tg->PaperSize(), 9);
    // Margins are in twips, 1440 to the inch: 0,5 cm is 1440 / 2,54 x 0,5 = 283,5 and 1,5 cm is
    // 850,4.
    EXPECT_NEAR(tg->MarginLeft(), 283.5, 1);
    EXPECT_NEAR(tg->MarginBottom(), 850.4, 1);
}

TEST_F(ReturnNotePrintTest, NoteWithoutLinesPrintsTheHeaderRowAndZeroTotals)
{
    press::ReturnsStore store(*db);
    const auto empty = store.createNote(QDate(2024, 5, 6), argos, "ΑΡΓΟΣ", 58, "58");
    auto control = std::make_unique<RecordingPreview>();
    RecordingPreview* tg = control.get();
    auto w = press::MakeReturnNoteWindow({"ΑΡΓΟΣ", "58", "06/05/2024", empty.note}, std::move(control), context,
                                         messages, nullptr);
    const auto writes = tg->writes();
    // The size is unsigned, so this check must come before size() - 4 is used as an index. The
    // four totals are the last writes.
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[writes.size() - 4].args[0], "Συνολική αξια = 0,00");
    int tables = 0;
    for (const auto& c : writes)
        tables += c.member == "AddTable";
    EXPECT_EQ(tables, 1);
}

TEST_F(ReturnNotePrintTest, WindowSitsTopLeftWithItsOwnMenus)
{
    auto control = std::make_unique<RecordingPreview>();
    RecordingPreview* tg = control.get();
    auto w = press::MakeReturnNoteWindow(request(), std::move(control), context, messages, nullptr);
    w->show();
    w->ActivatePreviewWindow();
    EXPECT_EQ(w->objectName().toStdString(), "EktypvshDeltioyApostolhs");
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    ASSERT_NE(w->printItem(5), nullptr);
    EXPECT_EQ(w->printItem(5)->text().toStdString(), "Επιστροφή");
    EXPECT_EQ(w->printItem(5)->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(w->printItem(4), nullptr);
    EXPECT_EQ(w->printItem(6), nullptr);
    w->SelectZoom(3);
    EXPECT_EQ(tg->ZoomPercent(), 50);
    // The zoom items exclude one another: choosing 3 must leave the other seven unchecked.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(w->zoomItem(i)->isChecked(), i == 3) << i;
    EXPECT_EQ(w->findChild<QMenu*>("selides"), nullptr);
    // Item 5 hides the window without destroying it, so tg is still valid for the new page below.
    w->RunPreviewMenu(5);
    EXPECT_FALSE(w->isVisible());
    tg->NewPage();
    EXPECT_EQ(tg->PageFooterText(), "Σελίδα %d");
}

TEST_F(ReturnNotePrintTest, PrintButtonAsksAndShowsTheNoteOfTheWindow)
{
    press::ReturnsWindow window(context, messages);
    std::vector<std::string> rows;
    window.previewFactory = [] { return std::make_unique<RecordingPreview>(); };
    // Stands in for showing the dialog: it reads what was already written when the preview would
    // open. The static_cast holds because the factory above supplies a RecordingPreview. Two
    // characters are enough to tell the header row, "||", from the numbered ones.
    window.runModal = [&](QDialog& d) {
        auto& w = dynamic_cast<ReportPreviewWindow&>(d);
        for (const RecordedCall& c : static_cast<RecordingPreview&>(w.Tg()).writes())
            if (c.member == "AddTable")
                rows.push_back(c.args[2].substr(0, 2));
    };
    // Nothing on the grid: refused.
    window.command(press::button::Print)->click();
    EXPECT_EQ(messages.last().text, "Δεν υπάρχουν δεδομένα προς εκτύπωση");
    window.publisher()->setCurrentIndex(window.publisher()->findText("ΑΡΓΟΣ"));
    window.text1(press::box::Number)->setText("57");
    window.text1(press::box::Date)->setText("03/05/2024");
    // Publisher, number and date match the note made in SetUp, so Start opens that note with its
    // three lines.
    window.command(press::button::Start)->click();
    messages.answers = {MsgResult::No};
    window.command(press::button::Print)->click();
    EXPECT_EQ(messages.last().text, "Να εκτυπωθεί το δελτίο;");
    EXPECT_TRUE(rows.empty());
    messages.answers = {MsgResult::Yes};
    window.command(press::button::Print)->click();
    EXPECT_EQ(rows, (std::vector<std::string>{"||", "1|", "2|", "3|"}));
}

TEST_F(ReturnNotePrintTest, CellsStayInsideTheirNarrowColumnsOnThePage)
{
    // A long title and issue description, a high price and a stock far above what came.
    db->execute("UPDATE Eidos SET Perigrafh = 'ΚΑΘΗΜΕΡΙΝΗ ΤΗΣ ΚΥΡΙΑΚΗΣ ΜΕ ΤΑ ΕΝΘΕΤΑ ΤΗΣ ΕΒΔΟΜΑΔΑΣ',"
                " Perigrafh_teyxoys = 'ΤΕΥΧΟΣ ΕΙΔΙΚΗΣ ΕΚΔΟΣΗΣ', timh_pvlhshs = 12345.67 WHERE AA = ?",
                {daily1});
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 123456 WHERE aa_eidoys = ?", {daily1});
    // Without a preview passed in, the window makes its own PagePreview, whose real layout can be
    // measured. The print reads price and stock from the item's current rows, which is why the
    // updates above reach the page although the line was stored with stock 7.
    auto w = press::MakeReturnNoteWindow(request(), nullptr, context, messages, nullptr);
    auto* preview = dynamic_cast<PagePreview*>(&w->Tg());
    ASSERT_NE(preview, nullptr);
    const CellCheck check = checkCellsInColumns(
        *preview->layout(),
        "_>626|_3130|_1860|_1000|_^1250|_>800|_>800|_^500|_>800|_>800|_>600|_>800|_>1000|_>1000|_>1000",
        1440 / 2.54 * 0.5);
    // Guards against the check passing because few or no cells were measured.
    EXPECT_GE(check.cells, 50);
    for (const std::string& o : check.outside)
        ADD_FAILURE() << o;
    // received 20 + ΔΦ 2, stock 123456, returned 5: wear 123451, sold -123434, value 17 x 12.345,67
    const QString drawn = check.texts.join(QString()).remove(QLatin1Char(' '));
    for (const char* text : {"ΚΑΘΗΜΕΡΙΝΗΤΗΣΚΥΡΙΑΚΗΣΜΕΤΑΕΝΘΕΤΑΤΗΣΕΒΔΟΜΑΔΑΣ", "ΤΕΥΧΟΣΕΙΔΙΚΗΣΕΚΔΟΣΗΣ", "Ημερομηνία",
                             "Διανομής", "12.345,67", "123456", "123451", "-123434", "209.876,39"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(text))) << text << "\n" << drawn.toStdString();
}

TEST_F(ReturnNotePrintTest, PdfHoldsTheNote)
{
    auto w = press::MakeReturnNoteWindow(request(), nullptr, context, messages, nullptr);
    auto* preview = dynamic_cast<PagePreview*>(&w->Tg());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 1);
    const std::string file = (install.root() / "note.pdf").string();
    ASSERT_TRUE(preview->printToPdf(file));
    QProcess p;
    p.start("/usr/bin/pdftotext", {"-layout", QString::fromStdString(file), "-"});
    // Also false when the tool could not be started, so the test needs pdftotext at that path.
    ASSERT_TRUE(p.waitForFinished(20000));
    const std::string text = p.readAllStandardOutput().toStdString();
    for (const char* expected : {"Ημερήσιο δελτίο αποστολής", "Αριθμός δελτίου:57", "0123-05032005-1", "22,95",
                                 "Συνολική αξια = 33,00", "Σύνολο αξίας φθορών = 3,00"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // This code is on the other note and on the deleted line of this one, so its absence covers
    // both.
    EXPECT_EQ(text.find("0124-05032005-1"), std::string::npos) << "a line of another note";
}

} // namespace
} // namespace kiostra::test
