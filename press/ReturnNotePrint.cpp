/*
 * Writes the return note for publications into a preview control and prepares the window that
 * shows it. MakeReturnNoteWindow registers BuildReturnNote as the window's report. The builder
 * writes the headings, reads the note's rows through ReturnsStore, adds a table line for each
 * while summing the totals, and prints the totals below. The control is driven in sequence, with
 * all output between StartDocument and EndDocument.
 */
#include "press/ReturnNotePrint.h"

#include "platform/Regional.h"
#include "platform/Settings.h"
#include "press/ReturnsStore.h"

#include <iterator>

namespace kiostra::press {

namespace {

std::string money(float v)
{
    return regional::format(double(v), "###,###,###,##0.00");
}

} // namespace

void BuildReturnNote(ReportContext& r, const ReturnNoteRequest& request)
{
    PreviewControl& tg = r.Tg;
    tg.PageOrientation(1);
    tg.PageMargins("0.5cm", "1cm", "1cm", "1.5cm");
    tg.StartDocument();

    tg.TableBorderStyle(3);
    tg.Font().Name = "Arial greek";
    tg.Font().Size = 12;
    tg.WriteText(settings::get("Zentara", "Stoixeia", "Epvnymia", "Αγνωστη"));
    tg.WriteText("Κωδικός καταστήματος: " + settings::get("Zentara", "Stoixeia", "kvdikos", "0000") + r.LineBreak);

    tg.TableBorderStyle(4);
    tg.Font().Size = 18;
    tg.WriteText("Ημερήσιο δελτίο αποστολής");
    tg.WriteText("(επιστροφή εντύπων)" + r.LineBreak);

    tg.Font().Size = 10;
    tg.TableBorderStyle(3);
    tg.WriteText("Προς: " + request.publisherText);
    tg.WriteText("Αριθμός δελτίου:" + request.numberText);
    tg.WriteText("Ημερομηνία: " + request.dateText + r.LineBreak);

    std::vector<ReturnPrintRow> rows;
    // Without a report database the rows stay empty, and the note still comes out with its
    // headings and zero totals.
    if (r.ReportDb) {
        ReturnsStore store(*r.ReportDb);
        rows = store.printRows(request.note);
    }

    tg.Font().Size = 9;
    // The format and header go into r before AddTable, which takes them from there. RowNumber
    // restarts at 1 for the first printed line.
    r.TableFormat = kReturnNoteFormat;
    r.TableHeader = kReturnNoteHeader;
    r.RowNumber = 1;
    tg.AddTable(r.TableFormat, r.TableHeader, "|||||||||||||", Shade(kReturnNoteHeaderShade), Shade("True"));

    float totalValue = 0, totalCommission = 0, totalWear = 0;
    for (const ReturnPrintRow& row : rows) {
        // With 10 received, difference 0, stock 4 and 3 returned, sold is 10 + 0 - 4 = 6 and wear
        // is 4 - 3 = 1.
        const int32_t sold = row.received + row.difference - row.stock;
        const int32_t wear = row.stock - row.returned;
        // Wear is charged like a sale: at a price of 2.00 the example gives (6 + 1) * 2.00 =
        // 14.00.
        const float value = float(sold + wear) * row.price;
        totalValue += value;
        // The commission is a percentage: 20 on a value of 14.00 gives 2.80, leaving 11.20 for the
        // last column.
        const float commission = value * row.commission / 100.0f;
        totalCommission += commission;
        // This total shows a part of totalValue separately and must not be added to it.
        totalWear += float(wear) * row.price;
        // The order of the cells is the order of the printed columns, so it has to change together
        // with kReturnNoteFormat and kReturnNoteHeader.
        const std::string cells[] = {
            std::to_string(r.RowNumber),
            row.title,
            row.issueCode,
            row.issueDescription,
            row.noteDate.isValid() ? regional::formatDate(row.noteDate) : std::string(),
            money(row.price),
            std::to_string(row.received),
            std::to_string(row.difference),
            std::to_string(row.stock),
            std::to_string(row.returned),
            std::to_string(wear),
            std::to_string(sold),
            money(value),
            money(commission),
            money(value - commission),
        };
        std::string text;
        // The bar goes before each cell except the first, so 15 cells are joined by 14 bars.
        for (size_t i = 0; i < std::size(cells); ++i)
            text += (i ? "|" : "") + cells[i];
        r.appendRow(text, Shade(kShadePeach), false);
        ++r.RowNumber;
    }

    tg.WriteText(r.LineBreak);
    tg.WriteText("Συνολική αξια = " + money(totalValue));
    tg.WriteText("Συνολική προμήθεια = " + money(totalCommission));
    tg.WriteText("Διαφορά = " + money(totalValue - totalCommission));
    tg.WriteText("Σύνολο αξίας φθορών = " + money(totalWear));
    tg.EndDocument();
    // Nothing of the database stays open while the note is shown.
    r.ReportDb.reset();
}

// Returns the window without showing it. The report keeps its own copy of the request, since it
// can run after the caller's request is gone.
std::unique_ptr<ReportPreviewWindow> MakeReturnNoteWindow(const ReturnNoteRequest& request,
                                                          std::unique_ptr<PreviewControl> control,
                                                          const WindowContext& context, Messages& messages,
                                                          QWidget* parent)
{
    PreviewWindowSpec spec;
    spec.name = "EktypvshDeltioyApostolhs";
    spec.noPrinterSection = "Ektypvsh";
    spec.centre = false;
    spec.items = {1, 2, 5};
    spec.returnItem = 5;
    spec.hideDotMatrixItem = false;
    spec.zoomMenu = true;
    spec.zoomSelects = true;
    spec.pageMenu = true;
    spec.pageListMenu = false;
    spec.footerFirst = "Σελίδα %d";
    spec.footerSecond = "Σελίδα %d";
    // The window has one document only: it answers whatever number it is asked.
    spec.reports = {ReportEntry{{spec.request.number}, [request](ReportContext& r) { BuildReturnNote(r, request); }}};
    // spec and control are moved into the window, so all settings must be made above this line.
    auto window = std::make_unique<ReportPreviewWindow>(std::move(spec), std::move(control), context, messages, parent);
    // In Qt, changing window flags hides a window that is already visible, so this is done before
    // the caller shows it.
    window->setWindowFlag(Qt::Window, true); // its own entry in the task bar
    window->move(0, 0);
    return window;
}

} // namespace kiostra::press
