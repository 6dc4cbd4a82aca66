/*
 * Gives each report test a store of its own in a temporary install and runs the report builders
 * against it. Rows reach the store either through the StoreBuilder or as direct inserts, and both
 * go through the one database opened in SetUp. A test sets the period, criteria or supplier choice
 * first, then calls run, which builds a window on a recording preview. The text helpers read back
 * the calls that preview recorded, so they need a run before them.
 */
#include "tests/reports_builders/ReportFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Settings.h"

#include <QDateTime>

namespace kiostra::test {

void ReportTest::SetUp()
{
    // The order matters: the store file is written into the install's program folder, then opened,
    // and the builder works on that open database.
    install_ = std::make_unique<TempInstall>();
    resetSharedState();
    // Fixed at 13/12/2026 09:05, so that reports printing the current minute can be compared as
    // exact text.
    setMinuteClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5)); });
    WriteStoreTemplate(install_->programDir() / "0001.mdb");
    context_.storeFile = "\\0001.mdb";
    db_ = Database::open(install_->programDir() / "0001.mdb");
    shop_ = std::make_unique<StoreBuilder>(*db_);
    criteria = InitialStockCriteria();
    // Report windows are built, not shown.
    setReportWindowRunner([](ReportPreviewWindow&) {});
}

void ReportTest::TearDown()
{
    // Taken down in reverse: the window goes before the store it reports on, and the database is
    // closed before the install holding its file is let go.
    window_.reset();
    setReportWindowRunner({});
    shop_.reset();
    db_.reset();
    setMinuteClock({});
    resetSharedState();
    install_.reset();
}

int64_t ReportTest::item(const std::string& code, const std::string& description, const std::string& date, bool press)
{
    const int64_t aa = NextCounterValue(*db_, "eidos");
    // The time is appended here, so `date` must come as yyyy-mm-dd without one.
    exec("INSERT INTO Eidos (AA, Kvdikos, Perigrafh, Hmeromhnia_Deltioy, EinaiTyposOrZentara) VALUES (?, ?, ?, ?, ?)",
         {aa, code, description, date + " 00:00:00", Value(press)});
    return aa;
}

void ReportTest::stock(const std::string& code, int64_t quantity, int64_t minimum, bool watched, int64_t itemAa)
{
    exec("INSERT INTO Posothta_eidvn (aa_eidoys, Kvdikos_eidoys, synolo_posothtas, Elaxisth_posothta,"
         " Na_exei_elaxisth_posothta) VALUES (?, ?, ?, ?, ?)",
         {itemAa, code, quantity, minimum, Value(watched)});
}

int64_t ReportTest::supplierWithoutZeroing(const std::string& name)
{
    const int64_t aa = NextCounterValue(*db_, "Promhueytes");
    // The tax number is just the AA as text, and the zeroing date is left out of the insert.
    exec("INSERT INTO Promhueytes (AA, epvnymia, AFM, einaiSbhmeno) VALUES (?, ?, ?, 0)",
         {aa, name, std::to_string(aa)});
    return aa;
}

int64_t ReportTest::document(int64_t type, int64_t customerAa, const std::string& date, const std::string& name,
                             double total, bool deleted, int64_t number)
{
    const int64_t aa = NextCounterValue(*db_, "timologio");
    // A `number` of 0 means none was given, and the document then takes its own AA as its number.
    exec("INSERT INTO Timologio (AA, AA_eisoys_parastatikoy, AA_pelath, Hmeromhnia, Epvnymia, Synolikh_ajia, Shra,"
         " Ariumos, einaiDiagrameno) VALUES (?, ?, ?, ?, ?, ?, 'Α', ?, ?)",
         {aa, type, customerAa, date + " 00:00:00", name, total, number ? number : aa, deleted ? 9 : 0});
    return aa;
}

int64_t ReportTest::documentLine(int64_t documentAa, const std::string& code, const std::string& description,
                                 int64_t quantity, double value, double vat, bool deleted)
{
    const int64_t aa = NextCounterValue(*db_, "Eidh_timologioy");
    exec("INSERT INTO Eidh_timologioy (AA, AA_timologioy, Kvdjios, Perigrafh, Posothta, Ajia_meta_thn_ekptvsh, AjiaFPA,"
         " einaiDiagrameno) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {aa, documentAa, code, description, quantity, value, vat, deleted ? 2 : 0});
    return aa;
}

void ReportTest::buy(PurchaseLine line)
{
    // Tested before the insert below, which fills the set. With codes 1, 3, 1 the category is made
    // once, and departments 1 and 3 once each.
    if (departments_.empty())
        shop().category("ΧΑΡΤΙΚΑ");
    if (departments_.insert(line.vatCode).second)
        shop().department(line.vatCode, "ΤΜΗΜΑ " + std::to_string(line.vatCode), line.vatCode);
    line.category = "ΧΑΡΤΙΚΑ";
    line.department = line.vatCode;
    shop().purchase(line);
}

void ReportTest::stocked(const std::string& code, const std::string& description, int vatCode, double retail)
{
    PurchaseLine line;
    line.code = code;
    line.description = description;
    line.vatCode = vatCode;
    line.retailPrice = retail;
    line.unitValue = retail;
    line.pieces = 100;
    line.supplier = wholesaler();
    line.date = QDate(2026, 11, 2);
    buy(line);
}

int64_t ReportTest::wholesaler()
{
    // Zero means not made yet; later calls in the same test return the same supplier.
    if (wholesaler_ == 0)
        wholesaler_ = shop().supplier("ΧΟΝΔΡΕΜΠΟΡΟΣ", "122");
    return wholesaler_;
}

int64_t ReportTest::issue(int64_t type, int64_t customerAa, const QDate& date, const std::vector<SaleLine>& lines)
{
    Sale sale;
    sale.type = type;
    sale.customer = customerAa;
    sale.date = date;
    sale.lines = lines;
    return shop().sell(sale);
}

RecordingPreview& ReportTest::run(const std::string& number, bool supplierWindow)
{
    // The old window owns the preview `tg_` points to, so a reference returned by an earlier run
    // is dead from here on.
    window_.reset();
    auto control = std::make_unique<RecordingPreview>();
    // Kept before the move, since the window takes ownership of the control.
    tg_ = control.get();
    window_ = std::make_unique<ReportPreviewWindow>(windowSpec(number, supplierWindow), std::move(control), context_,
                                                    messages_);
    return *tg_;
}

PreviewWindowSpec ReportTest::windowSpec(const std::string& number, bool supplierWindow) const
{
    // The supplier window takes `supplierChoice` and ignores `criteria`; the stock window does the
    // opposite.
    if (supplierWindow) {
        SupplierReportInput input;
        input.number = number;
        input.from = dateFrom;
        input.to = dateTo;
        input.supplier = supplierChoice;
        return ReportWindowFor(SupplierReportCatalogue(), input);
    }
    StockReportInput input;
    input.number = number;
    input.from = dateFrom;
    input.to = dateTo;
    input.criteria = criteria;
    return ReportWindowFor(StockReportCatalogue(), input);
}

std::vector<std::string> ReportTest::writes() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->writes())
        out.push_back(c.text());
    return out;
}

std::vector<std::string> ReportTest::rows() const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : tg_->writes())
        if (c.member == "AddTable")
            out.push_back(c.args[2] + " @" + c.args[4] + (c.args[5] == "true" ? " +" : ""));
    // An empty shade leaves nothing after the @, as in the heading row "|||||| @".
    return out;
}

bool ReportTest::wrote(const std::string& text) const
{
    // Each argument is searched by itself, so a text split over two arguments or two writes is not
    // found.
    for (const RecordedCall& c : tg_->writes())
        for (const std::string& a : c.args)
            if (a.find(text) != std::string::npos)
                return true;
    return false;
}

} // namespace kiostra::test
