// Every window of the system on a 1024 x 738 screen (a 768-line till screen less its task bar):
// the window lies on the screen, its controls lie inside it and are wide enough for what they
// hold, table headers show in full, labels show their access keys instead of a literal "&",
// a button without a caption has a tooltip, and a focused button answers Enter and Space.
//
// ADD NEW WINDOWS HERE: one line in windowCases() below, a name and a function that makes the
// window as its menu would (loaded, not yet shown).
#include "tests/support/NumericLocale.h"
#include "tests/support/OtherClientsWindow.h"
#include "widgets/NoCodeGuard.h"
#include "widgets/QtMessages.h"
#include "widgets/WindowSystemFocus.h"
#include "items/CodeChangeWindow.h"
#include "items/ItemsLineDialogs.h"
#include "items/ItemsWindow.h"
#include "items/MinimumQuantitiesWindow.h"
#include "items/StockCorrectionWindow.h"
#include "items/StockRebuildWindow.h"
#include "items/SupplierDocumentChangeWindow.h"
#include "masters/MasterWindows.h"
#include "newcompany/NewCompanyWindow.h"
#include "masters/PrinterList.h"
#include "masters/StoreDetailsWindow.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "press/PressFinders.h"
#include "press/PublicationsWindow.h"
#include "press/ReceiptWindow.h"
#include "press/ReturnFinderWindows.h"
#include "press/ReturnNotePrint.h"
#include "press/ReturnsWindow.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/StockCriteriaWindow.h"
#include "reports/SupplierCriteriaWindow.h"
#include "sales/DocumentSearch.h"
#include "sales/DrawerWindow.h"
#include "sales/ItemFinderWindows.h"
#include "sales/PaymentDialog.h"
#include "sales/SalesSession.h"
#include "sales/SalesWindow.h"
#include "salesreports/SalesReportCriteriaWindow.h"
#include "salesreports/SalesReportPrompts.h"
#include "shell/AboutWindow.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/StoreSelectionWindow.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/TemporaryHome.h"
#include "tests/ui/WindowShop.h"

#include "common/Procs.h"
#include "common/SharedState.h"
#include "widgets/WindowHelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace kiostra::test {
namespace {

using Factory = std::function<std::unique_ptr<QWidget>(WindowShop&)>;
using ExtraCheck = std::function<void(QWidget&)>;
using Action = std::function<void(WindowShop&, QWidget&)>;

struct WindowCase {
    const char* name;
    Factory make;
    ExtraCheck extra = {}; // what this window must show beyond the common checks
    Action act = {};       // what the user does once it is shown, before the checks
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

template <typename W, typename... Args> Factory plain(Args... args)
{
    return [=](WindowShop&) -> std::unique_ptr<QWidget> { return std::make_unique<W>(args...); };
}

// A window that takes the shop's message service.
template <typename W> Factory reporting()
{
    return [](WindowShop& s) -> std::unique_ptr<QWidget> { return std::make_unique<W>(s.messages); };
}

// A window that also takes the shop's context (the cashier with every right).
template <typename W> Factory withContext()
{
    return [](WindowShop& s) -> std::unique_ptr<QWidget> { return std::make_unique<W>(s.context, s.messages); };
}

// The visible rows of a table below its header.
int visibleRows(QTableView& t)
{
    int rows = 0;
    for (int r = 0; r < t.model()->rowCount(); ++r) {
        if (t.isRowHidden(r))
            continue;
        const int y = t.rowViewportPosition(r);
        if (y >= 0 && y + t.rowHeight(r) <= t.viewport()->height())
            ++rows;
    }
    return rows;
}

// Room for `rows` lines in the table, whatever lines it holds now.
ExtraCheck roomForRows(const char* table, int rows)
{
    return [=](QWidget& w) {
        auto* t = w.findChild<QTableView*>(table);
        ASSERT_TRUE(t) << table;
        EXPECT_GE(t->viewport()->height(), rows * t->verticalHeader()->defaultSectionSize()) << table;
    };
}

// The sales window's search: a stored document with a long customer name and a line, found by
// its date and chosen, puts the window in change mode.
void entersChangeMode(WindowShop& s, QWidget& w)
{
    Sale sale;
    sale.type = 1;
    sale.date = QDate(2026, 2, 3);
    sale.lines.push_back({"123456789012345", 2, 0, std::nullopt});
    sale.customer = s.longNamedCustomer;
    StoreBuilder shop(s.db());
    shop.context() = s.context; // the shop's till: its euro rate and mode
    shop.sell(sale);
    bool chosen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* search = qobject_cast<sales::DocumentSearchWindow*>(QApplication::activeModalWidget());
        if (!search || !search->isVisible())
            return;
        poll.stop();
        for (const char* name : {"Text1_0", "Text1_1"})
            search->findChild<QLineEdit*>(name)->setText("03/02/2026");
        search->findChild<QPushButton*>("Command1_2")->click();
        auto* list = search->findChild<QListWidget*>("DBList1");
        if (list->count() == 1) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            chosen = true;
        }
        QTest::keyClick(search, Qt::Key_F10);
        if (search->isVisible())
            search->close();
    });
    poll.start();
    static_cast<sales::SalesWindow&>(w).searchAction();
    poll.stop();
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(static_cast<sales::SalesWindow&>(w).session().changeMode());
}

ExtraCheck atLeastRows(const char* table, int rows)
{
    return [=](QWidget& w) {
        auto* t = w.findChild<QTableView*>(table);
        ASSERT_TRUE(t) << table;
        EXPECT_GE(visibleRows(*t), rows) << table;
    };
}

// Every entry of the list shows whole, without scrolling sideways.
ExtraCheck wholeLines(const char* list)
{
    return [=](QWidget& w) {
        auto* l = w.findChild<QAbstractItemView*>(list);
        ASSERT_TRUE(l) << list;
        const QAbstractItemModel* m = l->model();
        ASSERT_GT(m->rowCount(), 0) << list;
        const QFontMetrics fm(l->font());
        for (int i = 0; i < m->rowCount(); ++i) {
            const QString text = m->data(m->index(i, 0)).toString();
            EXPECT_LE(fm.horizontalAdvance(text) + 4, l->viewport()->width())
                << list << " \"" << text.toStdString() << "\"";
        }
    };
}

// The columns of ink of a widget's area, in window coordinates.
std::set<int> inkColumns(QWidget& window, QWidget& widget, const QRect& area)
{
    const QImage image = widget.grab(area).toImage();
    std::set<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                columns.insert(widget.mapTo(&window, area.topLeft() + QPoint(x, 0)).x());
                break;
            }
    return columns;
}

// A column heading above a list of entries to tick: its words stand over the entries' columns,
// the title over the title (the heading's words begin one character before their columns). Drawn
// with an entry's own characters from the second on, the heading covers the entry's characters.
ExtraCheck headingOverEntries(const char* heading, const char* list)
{
    return [=](QWidget& w) {
        auto* h = w.findChild<QLabel*>(heading);
        auto* l = w.findChild<QListWidget*>(list);
        ASSERT_TRUE(h && l) << heading << " " << list;
        ASSERT_GT(l->count(), 0) << list;
        EXPECT_EQ(QFontInfo(h->font()).family(), QFontInfo(l->font()).family());
        EXPECT_EQ(QFontMetrics(h->font()).horizontalAdvance('0'), QFontMetrics(l->font()).horizontalAdvance('0'));
        QListWidgetItem* entry = l->item(0);
        l->setCurrentItem(nullptr);
        h->setText(entry->text().mid(1, h->text().size()));
        QApplication::processEvents();
        const std::set<int> above = inkColumns(w, *h, h->rect());
        const std::set<int> below = inkColumns(w, *l->viewport(), l->visualItemRect(entry));
        ASSERT_FALSE(above.empty());
        // The shift that lays most of the heading's ink on the entry's.
        int best = 0, bestShared = -1;
        for (int shift = -80; shift <= 80; ++shift) {
            int shared = 0;
            for (int x : above)
                shared += below.count(x + shift) ? 1 : 0;
            if (shared > bestShared) {
                bestShared = shared;
                best = shift;
            }
        }
        EXPECT_LE(std::abs(best), 1) << heading << " stands " << best << " pixels off the entries of " << list;
    };
}

// The picture buttons show their picture.
ExtraCheck showPictures(std::vector<const char*> buttons, ExtraCheck more = {})
{
    return [=](QWidget& w) {
        for (const char* name : buttons) {
            auto* b = w.findChild<QAbstractButton*>(name);
            ASSERT_TRUE(b) << name;
            EXPECT_FALSE(b->icon().isNull()) << name;
            EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << name;
        }
        if (more)
            more(w);
    };
}

// Both checks.
ExtraCheck both(ExtraCheck first, ExtraCheck second)
{
    return [=](QWidget& w) {
        first(w);
        second(w);
    };
}

// A master-file list's column heading stands right above the list, as wide as its entries.
ExtraCheck headingAboveList()
{
    return [](QWidget& w) {
        auto* heading = w.findChild<QLabel*>("Label1_1");
        auto* list = w.findChild<QListWidget*>("DBList1");
        ASSERT_TRUE(heading && list);
        ASSERT_TRUE(heading->isVisible());
        const QRect h(heading->mapTo(&w, QPoint(0, 0)), heading->size());
        const QRect l(list->mapTo(&w, QPoint(0, 0)), list->size());
        EXPECT_LE(h.bottom(), l.top()) << "heading " << h.top() << ".." << h.bottom() << ", list from " << l.top();
        EXPECT_EQ(heading->font().family(), list->font().family());
    };
}

// The frame, title bar and border included, covers the work area.
ExtraCheck fillsTheWorkArea()
{
    return [](QWidget& w) { EXPECT_EQ(w.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry()); };
}

// A master-file window's entry as long as its boxes take, inserted through the window three times.
Action insertsLongEntries(std::vector<int> boxes)
{
    return [=](WindowShop& s, QWidget& w) {
        // Ids past the rows the shop was given directly.
        s.db().execute("UPDATE aa_auto SET pelatologio = 100, Promhueytes = 100");
        const int before = w.findChild<QListWidget*>("DBList1")->count();
        for (int k = 1; k <= 3; ++k) {
            for (int i : boxes) {
                auto* box = w.findChild<QLineEdit*>(QString("Text1_%1").arg(i));
                ASSERT_TRUE(box) << i;
                box->setText(AcceptsDigitsOnly(box) ? QString(box->maxLength(), QChar(u'0' + k))
                                                    : QString(box->maxLength() - 1, u'Ω') + QChar(u'Α' + k));
            }
            w.findChild<QPushButton*>("Command1_0")->click();
            QApplication::processEvents();
            ASSERT_TRUE(s.messages.shown.empty()) << s.messages.last().text;
        }
        EXPECT_EQ(w.findChild<QListWidget*>("DBList1")->count(), before + 3);
    };
}

std::vector<WindowCase> windowCases()
{
    using namespace kiostra;
    return {
        {"Login", reporting<shell::LoginWindow>()},
        {"Main", [](WindowShop& s) { return s.mainWindow(); }, fillsTheWorkArea()},
        {"StoreSelection", withContext<shell::StoreSelectionWindow>()},
        {"About", plain<shell::AboutWindow>()},
        {"StoreDetails", withContext<masters::StoreDetailsWindow>()},
        {"PrinterList", [](WindowShop& s) { return std::make_unique<masters::PrinterList>(&s.printerBox); }},
        {"DocumentTypes", [](WindowShop& s) { return masters::MakeDocumentTypesWindow(s.context, s.messages); },
         showPictures({"Command1_4"}, wholeLines("DBList1"))},
        {"Categories", [](WindowShop& s) { return masters::MakeProductCategoriesWindow(s.context, s.messages); },
         wholeLines("DBList1")},
        {"Departments", [](WindowShop& s) { return masters::MakeDepartmentsWindow(s.context, s.messages); },
         showPictures({"Command1_4"}, both(wholeLines("DBList1"), headingAboveList()))},
        {"Suppliers", [](WindowShop& s) { return masters::MakeSuppliersWindow(s.context, s.messages); },
         showPictures({"Command1_4"}, wholeLines("DBList1"))},
        {"Customers", [](WindowShop& s) { return masters::MakeCustomersWindow(s.context, s.messages); },
         showPictures({"Command1_4"}, wholeLines("DBList1"))},
        {"CustomersAfterInserts", [](WindowShop& s) { return masters::MakeCustomersWindow(s.context, s.messages); },
         wholeLines("DBList1"), insertsLongEntries({1, 2, 3, 4, 5, 6, 7})},
        {"SuppliersAfterInserts", [](WindowShop& s) { return masters::MakeSuppliersWindow(s.context, s.messages); },
         wholeLines("DBList1"), insertsLongEntries({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"Items", withContext<items::ItemsWindow>()},
        {"ItemsWithSearch", [](WindowShop& s) { return s.itemsWindow("Τ"); }, wholeLines("DBList1_0")},
        {"ItemsAfterSearch", withContext<items::ItemsWindow>(), wholeLines("DBList1_0"),
         [](WindowShop&, QWidget& w) {
             auto& items = static_cast<items::ItemsWindow&>(w);
             items.text1(1)->setText(QString::fromUtf8("Τ"));
             items.searchCatalogue(1);
             QApplication::processEvents();
         }},
        {"VatRemoval", [](WindowShop&) { return std::make_unique<items::VatRemovalDialog>(WindowShop::purchaseLine); }},
        {"LineValue", [](WindowShop&) { return std::make_unique<items::LineValueDialog>(WindowShop::purchaseLine); }},
        {"SupplierDocumentChange",
         [](WindowShop& s) { return std::make_unique<items::SupplierDocumentChangeWindow>(s.context, s.messages); }},
        {"CodeChange", [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         showPictures({"Command1_7", "Command1_8"})},
        {"CodeChangeWithLongNames",
         [](WindowShop& s) {
             // Category and department names as long as their fields hold.
             s.db().execute("INSERT INTO Kathgories_proiontvn (AA, kvdikos, Perigrafh) VALUES"
                            " (12, '12', 'ΕΙΔΗ ΓΡΑΦΕΙΟΥ ΚΑΙ ΣΧΟΛΙΚΑ'), (13, '13', 'ΠΑΙΧΝΙΔΙΑ ΚΑΙ ΕΙΔΗ ΔΩΡΩΝ Α')");
             s.db().execute("INSERT INTO kathgories_eidvn (AA, kvdikos, perigrafh, fpa_kathgorias,"
                            " fpa_kathgorias_text, tmhma_mhxanhs) VALUES (13, '13', 'ΕΦΗΜΕΡΙΔΕΣ ΠΕΡΙΟΔ', 3, '18', 5)");
             return std::make_unique<items::CodeChangeWindow>(s.context, s.messages);
         }},
        {"CodeChangeAfterSearch",
         [](WindowShop& s) { return std::make_unique<items::CodeChangeWindow>(s.context, s.messages); },
         wholeLines("DBList1_0"),
         [](WindowShop&, QWidget& w) {
             auto* search = w.findChild<QLineEdit*>("Text1_1");
             search->setText(QString::fromUtf8("Τ"));
             auto* list = w.findChild<QListWidget*>("DBList1_0");
             EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() > 0; }, 3000));
         }},
        {"MinimumQuantities",
         [](WindowShop& s) { return std::make_unique<items::MinimumQuantitiesWindow>(s.context, s.messages); }},
        {"StockCorrection",
         [](WindowShop& s) { return std::make_unique<items::StockCorrectionWindow>(s.context, s.messages); }},
        {"StockRebuild", plain<items::StockRebuildPrompt>()},
        {"Sales", [](WindowShop& s) { return s.salesWindow(); }, atLeastRows("Grid1_0", 12)},
        {"SalesWith15Lines", [](WindowShop& s) { return s.salesWindow(15); }, atLeastRows("Grid1_0", 12)},
        {"SalesInChangeMode", [](WindowShop& s) { return s.salesWindow(); }, roomForRows("Grid1_0", 12),
         entersChangeMode},
        {"Payment",
         [](WindowShop& s) {
             return std::make_unique<sales::PaymentDialog>("Να γίνει η εκτύπωση του παραστατικού;", "1.234,56",
                                                           s.messages);
         }},
        {"Drawer",
         [](WindowShop& s) {
             return std::make_unique<sales::DrawerWindow>(QDate::currentDate(), s.context, s.messages);
         }},
        {"DocumentSearch",
         [](WindowShop& s) { return std::make_unique<sales::DocumentSearchWindow>(s.db(), s.session(), s.messages); }},
        {"CodeFinder", [](WindowShop& s) { return std::make_unique<sales::CodeFinderWindow>(s.db(), s.messages); }},
        {"DescriptionFinder",
         [](WindowShop& s) { return std::make_unique<sales::DescriptionFinderWindow>(s.db(), s.messages); }},
        {"Receipt",
         [](WindowShop& s) {
             settings::save("Zentara", "Stoixeia", "kathgoria", "7"); // the receipt shows only with it
             return std::make_unique<press::ReceiptWindow>(s.context, s.messages);
         },
         atLeastRows("Grid1", 6)},
        {"Publications", [](WindowShop& s) { return press::MakePublicationsWindow(s.context, s.messages); },
         headingAboveList()},
        {"Publishers", [](WindowShop& s) { return press::MakePublishersWindow(s.context, s.messages); }},
        {"TitleFinder", [](WindowShop& s) { return std::make_unique<press::TitleFinderWindow>(s.db(), s.messages); }},
        {"ReceiptItemFinder",
         [](WindowShop& s) { return std::make_unique<press::ReceiptItemFinderWindow>(s.db(), s.messages); }},
        {"StockReports",
         [](WindowShop& s) {
             return std::make_unique<ReportPreviewWindow>(stockReportWindowSpec({}), nullptr, s.context, s.messages);
         }},
        {"SupplierReports",
         [](WindowShop& s) {
             return std::make_unique<ReportPreviewWindow>(supplierReportWindowSpec({}), nullptr, s.context, s.messages);
         }},
        {"Returns",
         [](WindowShop& s) {
             s.db().execute(
                 "INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (1, '1', 'ΠΡΑΚΤΟΡΕΙΟ ΔΙΑΝΟΜΗΣ ΤΥΠΟΥ ΑΕ')");
             return std::make_unique<press::ReturnsWindow>(s.context, s.messages);
         }},
        {"IssueCodeBuilder",
         [](WindowShop& s) { return std::make_unique<press::IssueCodeBuilder>(s.db(), s.messages); }},
        {"IssueFinderByDescription",
         [](WindowShop& s) {
             return std::make_unique<press::ReceivedIssueFinder>(press::IssueFinderKind::ByDescription, s.db(),
                                                                 s.messages);
         }},
        {"IssueFinderByCode",
         [](WindowShop& s) {
             return std::make_unique<press::ReceivedIssueFinder>(press::IssueFinderKind::ByIssueCode, s.db(),
                                                                 s.messages);
         }},
        {"IssueFinderByTitle",
         [](WindowShop& s) {
             return std::make_unique<press::ReceivedIssueFinder>(press::IssueFinderKind::ByTitle, s.db(), s.messages);
         }},
        {"ReturnableItemFinder",
         [](WindowShop& s) { return std::make_unique<press::ReturnableItemFinder>(s.db(), s.messages); }},
        {"ReturnNote",
         [](WindowShop& s) -> std::unique_ptr<QWidget> {
             return press::MakeReturnNoteWindow({"ΑΡΓΟΣ", "57", "03/05/2024", 0}, nullptr, s.context, s.messages,
                                                nullptr);
         }},
        {"NewCompany",
         [](WindowShop& s) {
             return std::make_unique<newcompany::NewCompanyWindow>(s.messages, s.install_->programDir());
         }},
        {"StockReportCriteria",
         [](WindowShop& s) { return std::make_unique<StockCriteriaWindow>(s.context, s.messages); }},
        {"StockReportCriteriaAfterSearch",
         [](WindowShop& s) { return std::make_unique<StockCriteriaWindow>(s.context, s.messages); },
         headingOverEntries("Label1_2", "List1_3"),
         [](WindowShop&, QWidget& w) {
             auto& criteria = static_cast<StockCriteriaWindow&>(w);
             criteria.check(stockTick::OnlyPress)->setChecked(false);
             criteria.text(box::Code)->setText("123456789012345");
             criteria.SearchCriteriaItems(box::Code);
         }},
        {"SupplierReportCriteria",
         [](WindowShop& s) { return std::make_unique<SupplierCriteriaWindow>(s.context, s.messages); }},
        {"SalesReportCriteria",
         [](WindowShop& s) {
             return std::make_unique<salesreports::SalesReportCriteriaWindow>(s.context, s.messages);
         }},
        {"SalesReportCriteriaAfterSearch",
         [](WindowShop& s) { return std::make_unique<salesreports::SalesReportCriteriaWindow>(s.context, s.messages); },
         headingOverEntries("Label_items", "List1_3"),
         [](WindowShop&, QWidget& w) {
             w.findChild<QLineEdit*>("Text1_0")->setText("123456789012345");
             static_cast<salesreports::SalesReportCriteriaWindow&>(w).SearchSaleItems(0);
         }},
        {"SalesReports",
         [](WindowShop& s) {
             return std::make_unique<ReportPreviewWindow>(salesreports::salesReportWindowSpec({}), nullptr, s.context,
                                                          s.messages);
         }},
        {"StockBalanceReports",
         [](WindowShop& s) {
             return std::make_unique<ReportPreviewWindow>(salesreports::stockBalanceReportWindowSpec({}), nullptr,
                                                          s.context, s.messages);
         }},
        {"ContentChoicePrompt", plain<salesreports::ContentChoicePrompt>()},
        {"QuantityRangePrompt", plain<salesreports::QuantityRangePrompt>()},
        {"DaysBackPrompt", plain<salesreports::DaysBackPrompt>()},
    };
}

QString path(const QWidget& w)
{
    QStringList names;
    for (const QWidget* p = &w; p && !p->isWindow(); p = p->parentWidget())
        names.prepend(p->objectName().isEmpty() ? QString(p->metaObject()->className()) : p->objectName());
    return names.join('/');
}

// Controls that another widget draws inside itself (a combo's line edit, a table's editors and
// scroll bars) are that widget's business.
bool insideCompositeControl(const QWidget& w, const QWidget& window)
{
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

std::vector<QWidget*> controls(QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* c : window.findChildren<QWidget*>())
        if (c->isVisibleTo(&window) && !c->isWindow() && !insideCompositeControl(*c, window))
            out.push_back(c);
    return out;
}

// What the box's longest value needs: digits for a digits-only box, else capitals (the boxes
// turn letters into capitals), plus the box's frame and margins.
int neededWidth(const QLineEdit& box)
{
    const QFontMetricsF fm(box.font());
    static const QString capitals = QString::fromUtf8("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double perChar = AcceptsDigitsOnly(&box) ? fm.horizontalAdvance(QLatin1Char('0'))
                                                   : fm.horizontalAdvance(capitals) / capitals.size();
    const QMargins m = box.textMargins();
    return int(perChar * box.maxLength()) + m.left() + m.right() + 2 * 2 + 2; // frame, cursor
}

// A label draws "&" as the access key only when it has a buddy to move to.
bool showsLiteralAmpersand(const QLabel& label)
{
    if (label.buddy())
        return false;
    const QString t = label.text();
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] != u'&')
            continue;
        if (i + 1 < t.size() && t[i + 1] == u'&') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

class WindowFit : public WindowShop, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        WindowShop::SetUp();
        window = GetParam().make(*this);
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        if (GetParam().act) {
            GetParam().act(*this, *window);
            settle();
        }
    }
    // Under a window manager the frame arrives a moment after the window is on the screen, and
    // the window is placed anew when it does: on a loaded machine (another test run beside this
    // one) that takes longer than any fixed pause, so wait until the frame has stopped changing.
    void settle()
    {
        QApplication::processEvents();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QElapsedTimer waited;
        waited.start();
        QRect frame = window->frameGeometry();
        do {
            QTest::qWait(300);
            const QRect now = window->frameGeometry();
            if (now == frame)
                break;
            frame = now;
        } while (waited.elapsed() < 10000);
    }
    void TearDown() override
    {
        window.reset();
        WindowShop::TearDown();
    }
    std::unique_ptr<QWidget> window;
};

TEST_P(WindowFit, LiesOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 738));
    // A window that grew after its first show is centred anew once its frame reaches us.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(window->frameGeometry()); }, 5000))
        << "window " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

TEST_P(WindowFit, EveryControlLiesInsideItsWindowAndParent)
{
    const QRect area = window->rect();
    for (QWidget* c : controls(*window)) {
        const QRect r(c->mapTo(window.get(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(area.contains(r)) << path(*c).toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
                                      << "x" << r.height() << " outside the window";
        QWidget* parent = c->parentWidget();
        if (parent != window.get()) {
            EXPECT_TRUE(parent->rect().contains(c->geometry())) << path(*c).toStdString() << " cut by its parent";
        }
        EXPECT_GT(c->width(), 0) << path(*c).toStdString();
        EXPECT_GT(c->height(), 0) << path(*c).toStdString();
    }
}

TEST_P(WindowFit, TextBoxesHoldTheirLongestValue)
{
    for (QWidget* c : controls(*window)) {
        auto* box = qobject_cast<QLineEdit*>(c);
        if (!box || box->maxLength() >= 32767)
            continue;
        EXPECT_GE(box->width(), neededWidth(*box))
            << path(*box).toStdString() << " holds " << box->maxLength() << " characters";
    }
}

TEST_P(WindowFit, TableHeadersShowInFull)
{
    for (QWidget* c : controls(*window)) {
        auto* table = qobject_cast<QTableView*>(c);
        if (!table || !table->horizontalHeader()->isVisible())
            continue;
        QHeaderView* h = table->horizontalHeader();
        const QFontMetrics fm(h->font());
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const bool wraps = h->defaultAlignment() & Qt::TextWordWrap;
        for (int col = 0; col < h->count(); ++col) {
            if (h->isSectionHidden(col))
                continue;
            const QString text = table->model()->headerData(col, Qt::Horizontal).toString().trimmed();
            const QRect needed = fm.boundingRect(QRect(0, 0, h->sectionSize(col) - margin, 1000),
                                                 Qt::AlignCenter | (wraps ? Qt::TextWordWrap : 0), text);
            EXPECT_LE(needed.width(), h->sectionSize(col) - margin)
                << path(*table).toStdString() << " column " << col << " \"" << text.toStdString() << "\"";
            EXPECT_LE(needed.height(), h->height() - margin)
                << path(*table).toStdString() << " column " << col << " \"" << text.toStdString() << "\"";
        }
    }
}

TEST_P(WindowFit, LabelsShowAccessKeysNotAmpersands)
{
    for (QWidget* c : controls(*window)) {
        if (auto* label = qobject_cast<QLabel*>(c)) {
            EXPECT_FALSE(showsLiteralAmpersand(*label))
                << path(*label).toStdString() << " \"" << label->text().toStdString() << "\"";
        }
    }
}

TEST_P(WindowFit, ButtonsWithoutCaptionHaveATooltip)
{
    for (QWidget* c : controls(*window)) {
        if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->text().trimmed().isEmpty()) {
            EXPECT_FALSE(button->toolTip().trimmed().isEmpty()) << path(*button).toStdString();
        }
    }
}

// Only the windows meant to be minimised to the task bar (the main window and the working
// windows of the counter) have a minimise box; none has a maximise box.
TEST_P(WindowFit, MinimiseAndMaximiseBoxesOnlyWhereMeant)
{
    static const std::set<std::string> minimisable = {
        "Main",    "Items",   "ItemsWithSearch", "ItemsAfterSearch", "Sales", "SalesWith15Lines", "SalesInChangeMode",
        "Receipt", "Returns",
    };
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), minimisable.count(GetParam().name) > 0);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

// What the window manager offers for the window, as it publishes it on the window (empty
// off a real X server or without xprop).
QString allowedActions(const QWidget& w)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(w.winId()), "_NET_WM_ALLOWED_ACTIONS"});
    if (!xprop.waitForFinished(2000))
        return {};
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// The windows that keep their size: under a window manager they have no maximise box either.
TEST_P(WindowFit, FixedSizeWindowsAreNotMaximisedByTheWindowManager)
{
    static const std::set<std::string> fixed = {
        "Main",
        "Customers",
        "CustomersAfterInserts",
        "CodeChange",
        "CodeChangeWithLongNames",
        "CodeChangeAfterSearch",
        "About",
        "StoreSelection",
        "StoreDetails",
        "PrinterList",
        "SupplierDocumentChange",
        "StockRebuild",
        "VatRemoval",
        "LineValue",
        "Sales",
        "SalesWith15Lines",
        "SalesInChangeMode",
        "Payment",
        "Drawer",
        "DocumentSearch",
        "CodeFinder",
        "DescriptionFinder",
        "TitleFinder",
        "ReceiptItemFinder",
        "SalesReportCriteria",
        "Items",
        "ItemsWithSearch",
        "ItemsAfterSearch",
        "Receipt",
    };
    if (!fixed.count(GetParam().name))
        GTEST_SKIP() << "its size is its own";
    ASSERT_EQ(window->minimumSize(), window->maximumSize());
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the window manager's answer needs a real X server";
    // On one, a missing tool is a fault of the set-up, not a reason to pass.
    ASSERT_FALSE(QStandardPaths::findExecutable("xprop").isEmpty()) << "xprop: scripts/deps.sh installs it";
    // The window manager answers a size hint when it gets to it: wait for the answer, bounded.
    QString actions;
    const bool answered = QTest::qWaitFor(
        [&] {
            actions = allowedActions(*window);
            return actions.contains("_NET_WM_ACTION_MOVE") && !actions.contains("_NET_WM_ACTION_MAXIMIZE");
        },
        3000);
    EXPECT_TRUE(answered) << actions.toStdString();
}

// The state the window manager keeps for the window (WM_STATE: Normal or Iconic).
QString windowManagerState(const QWidget& w)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(w.winId()), "WM_STATE"});
    if (!xprop.waitForFinished(2000))
        return {};
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// Counts the times the window was minimised.
class MinimiseCount : public QObject {
public:
    explicit MinimiseCount(QWidget& w) : window_(w) { w.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == &window_ && e->type() == QEvent::WindowStateChange && window_.isMinimized())
            ++count;
        return false;
    }

private:
    QWidget& window_;
};

class UnderAWindowManager : public WindowShop {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the window manager's minimise needs a real X server";
        for (const char* tool : {"xdotool", "xprop"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << ": scripts/deps.sh installs it";
        WindowShop::SetUp();
    }
    void showFramed(QWidget& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowManagerState(w).contains("Normal"); }, 3000));
    }
    // Minimised as the title-bar button asks the window manager to.
    void minimise(QWidget& w)
    {
        MinimiseCount minimised(w);
        ASSERT_TRUE(XdoTool({"windowminimize", QString::number(w.winId())}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return minimised.count > 0; }, 3000))
            << "the window manager did not minimise";
    }
    // The window is on the screen again, as the window manager keeps it.
    bool cameBack(QWidget& w, QString& state)
    {
        return QTest::qWaitFor(
            [&] {
                state = windowManagerState(w);
                return !w.isMinimized() && w.isVisible() && state.contains("Normal");
            },
            3000);
    }
};

// A window manager that offers minimise to every window (openbox does, whatever the window
// asks for) minimises a window that has no minimise box: it comes back. The login, for before
// it nothing is on the screen to return to it from; a master-file window over the main window,
// whose minimise takes the main window along and leaves the screen empty.
TEST_F(UnderAWindowManager, WindowsWithoutAMinimiseBoxComeBackWhenMinimised)
{
    {
        SCOPED_TRACE("login");
        shell::LoginWindow login(messages);
        showFramed(login);
        minimise(login);
        QString state;
        EXPECT_TRUE(cameBack(login, state)) << state.toStdString();
    }
    {
        SCOPED_TRACE("departments over the main window");
        auto main = mainWindow();
        showFramed(*main);
        auto departments = masters::MakeDepartmentsWindow(context, messages, main.get());
        departments->setWindowModality(Qt::ApplicationModal);
        showFramed(*departments);
        minimise(*departments);
        QString state;
        EXPECT_TRUE(cameBack(*departments, state)) << state.toStdString();
        EXPECT_TRUE(cameBack(*main, state)) << "main window " << state.toStdString();
    }
}

// The windows meant to be minimised stay minimised.
TEST_F(UnderAWindowManager, WindowsWithAMinimiseBoxStayMinimised)
{
    auto main = mainWindow();
    showFramed(*main);
    minimise(*main);
    QTest::qWait(500);
    EXPECT_TRUE(main->isMinimized());
    EXPECT_TRUE(windowManagerState(*main).contains("Iconic")) << windowManagerState(*main).toStdString();
}

// A till that catches up after another till or program was brought forward hands the keyboard on
// between its own windows only: the closing payment dialog's hand-over to the sales window, or any
// other, leaves the keyboard where the cashier put it. While the till still has the keyboard, the
// hand-over goes through at once.
TEST_F(UnderAWindowManager, TheKeyboardIsHandedOnOnlyBetweenTheTillsOwnWindows)
{
    QWidget under;
    under.resize(400, 300);
    showFramed(under);
    QDialog closing(&under);
    closing.resize(200, 100);
    showFramed(closing);
    closing.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isActiveWindow(); }, 3000));
    // The key that closes the dialog, read by the till: the hand-over is stamped with its time.
    KeysReadFromX keys;
    ASSERT_TRUE(XdoTool({"key", "shift"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.released > 0; }, 3000));
    QCoreApplication::processEvents();
    GiveKeyboardTo(under.windowHandle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return under.isActiveWindow(); }, 3000)) << "the till's own hand-over failed";

    OtherClientsWindow other;
    ASSERT_TRUE(other.takeTheKeyboard());
    // The till has not yet read the focus change: it still takes itself for the keyboard's owner.
    GiveKeyboardTo(under.windowHandle());
    GiveKeyboardTo(closing.windowHandle(), 1);
    QTest::qWait(300);
    EXPECT_TRUE(other.hasTheKeyboard()) << "the till took the keyboard from another program";
    EXPECT_FALSE(KeyboardIsOurs());
}

// Runs `act` once a message box is up and has the keyboard, `afterMs` after it showed.
void whenMessageHasTheKeyboard(int afterMs, std::function<void(QMessageBox*)> act)
{
    auto* poll = new QTimer;
    auto shown = std::make_shared<QElapsedTimer>();
    QObject::connect(poll, &QTimer::timeout, [poll, shown, afterMs, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        if (!shown->isValid())
            shown->start();
        if (shown->elapsed() < afterMs)
            return;
        poll->stop();
        poll->deleteLater();
        act(box);
    });
    poll->start(10);
}

// Two messages in a row (the register's communication error, then its close error), each
// answered by the cashier's Enter, held as long as a hand holds a key: the first message is gone
// as its Enter is pressed, so that Enter's release goes to no window of the program. The second
// Enter, pressed as long after the first as the X server's first repeat would come, answers the
// second message: it is no repeat of a key still held.
TEST_F(UnderAWindowManager, AnEnterForTheNextMessageIsNoRepeatOfTheEnterThatClosedTheOneBefore)
{
    // The pointer away from the messages: a key sent to no focused window goes to the window under it.
    ASSERT_TRUE(XdoTool({"mousemove", "1000", "700"}));
    const long delay = KeyRepeatDelayMs();
    for (const long gapMs : {delay + 20, delay + 150, delay + 350}) {
        SCOPED_TRACE(std::to_string(gapMs) + " ms after the first Enter");
        const int beeps = BeepsSoFar();
        QElapsedTimer sinceFirst;
        whenMessageHasTheKeyboard(400, [&](QMessageBox*) {
            sinceFirst.start();
            // Let go 60 ms after its press, once the message it answered is gone.
            QProcess::startDetached("xdotool", {"keydown", "Return", "sleep", "0.06", "keyup", "Return"});
        });
        QtMessages().show("Η ταμειακή δεν απαντά", "Προσοχή", MsgIcon::Exclamation);
        // The till talks to the register again before the next message.
        QTest::qWait(150);
        bool leftUp = false;
        whenMessageHasTheKeyboard(0, [&](QMessageBox* box) {
            // Pressed for it: as long after the first Enter as the row says, once it could be read.
            QElapsedTimer shown;
            shown.start();
            while (sinceFirst.elapsed() < gapMs || shown.elapsed() < 400)
                QTest::qWait(2);
            EXPECT_TRUE(XdoTool({"key", "Return"}));
            QTimer::singleShot(1500, box, [&leftUp, box] {
                leftUp = true;
                box->done(0);
            });
        });
        QtMessages().show("Το παραστατικό δεν έκλεισε", "Προσοχή", MsgIcon::Exclamation);
        EXPECT_FALSE(leftUp) << "the second Enter was taken for a repeat of the first";
        EXPECT_EQ(BeepsSoFar(), beeps);
        QTest::qWait(300);
    }
}

// Runs `act` inside the switching on of the window, before it can run any pending event.
class WhenSwitchedOn : public QObject {
public:
    WhenSwitchedOn(QWidget& w, std::function<void()> act) : window_(w), act_(std::move(act))
    {
        w.installEventFilter(this);
    }
    bool ran = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == &window_ && e->type() == QEvent::EnabledChange && window_.isEnabled() && !ran) {
            ran = true;
            act_();
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> act_;
};

// A scanner's keys typed through the X server right as a receipt is stored, while the sales
// window is still switched off for it, wait in the queue: they are the next receipt's lines, and
// the series box keeps its series.
TEST_F(UnderAWindowManager, ScansTypedAsAReceiptIsStoredAreTheNextLines)
{
    auto owned = salesWindow(1);
    auto& w = static_cast<sales::SalesWindow&>(*owned);
    w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
    // A code the keys garble is not found and would open a finder, which waits for the cashier.
    w.session().finder = [](sales::FinderKind, int row) { ADD_FAILURE() << "a finder opened for line " << row; };
    showFramed(w);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* grid = w.findChild<QTableWidget*>("Grid1_0");
    auto* series = w.findChild<QLineEdit*>("Text1_0");
    const QString seriesBefore = series->text();
    const auto cell = [grid](int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); };
    // xdotool ends once the X server holds the keys for the window.
    WhenSwitchedOn typing(w, [] {
        for (const char* code : {"5202", "5203"}) {
            EXPECT_TRUE(XdoTool({"type", "--delay", "1", code}));
            EXPECT_TRUE(XdoTool({"key", "Return"}));
        }
    });
    ASSERT_TRUE(XdoTool({"key", "F10"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell(2, 1).isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(typing.ran);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM Timologio")->toInt64(), 1);
    EXPECT_EQ(cell(1, 1), "B2");
    EXPECT_EQ(cell(2, 1), "C3");
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(series->text(), seriesBefore);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.last().text);
}

TEST_P(WindowFit, FocusedButtonAnswersEnterAndSpace)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (QWidget* c : controls(*window)) {
        auto* button = qobject_cast<QPushButton*>(c);
        if (!button || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus))
            continue;
        // Only the key handling is under test: what the button does is not run.
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::disconnect(button, &QAbstractButton::pressed, nullptr, nullptr);
        QObject::disconnect(button, &QAbstractButton::released, nullptr, nullptr);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicks.count(), 1) << path(*button).toStdString() << " Enter";
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.count(), 2) << path(*button).toStdString() << " keypad Enter";
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 3) << path(*button).toStdString() << " Space";
    }
}

TEST_P(WindowFit, ShowsWhatItsUseNeeds)
{
    if (GetParam().extra)
        GetParam().extra(*window);
}

INSTANTIATE_TEST_SUITE_P(AllWindows, WindowFit, ::testing::ValuesIn(windowCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace kiostra::test

// The offscreen screen of these tests is the till's: 1024 x 738. Under a window manager on a
// real X server (tests/ui/under-window-manager.sh sets QT_QPA_PLATFORM=xcb) its work area is.
int main(int argc, char** argv)
{
    const kiostra::test::TemporaryHome home;
    const QString config =
        QDir::temp().filePath(QString("kiostra-screen-%1.json").arg(QCoreApplication::applicationPid()));
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1024, "height": 738,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    kiostra::test::pinNumericLocaleUnlessAsked();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (QFile::exists(config))
        QFile::remove(config);
    return result;
}
