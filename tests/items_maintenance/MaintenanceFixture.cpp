/*
 * Gives a maintenance test its own store and fills it. SetUp opens the store and fixes the clock;
 * the row builders take their AA from one shared counter and insert straight into the tables,
 * whereas document types and sales go through StoreBuilder and a sales session made on first use.
 * TearDown undoes this in reverse and clears the global hooks.
 */
#include "tests/items_maintenance/MaintenanceFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "items/MinimumQuantities.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"

namespace kiostra::test {

void MaintenanceTest::SetUp()
{
    // The counter is raised before use, so the first row gets AA 1001, and the numbering runs on
    // across tables. Tests may name a row by that number, so adding a row earlier in a test shifts
    // the ones after it.
    nextAa_ = 1000;
    openStore(kStamp, true);
    setMinuteClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5)); });
}

void MaintenanceTest::TearDown()
{
    // The session was built from the builder's context and messages and from the database, so it
    // goes first, then the builder, and the store closes last.
    till_.reset();
    shop_.reset();
    customer_ = 0;
    // The hooks are global and may hold lambdas that capture the fixture or a test's locals, so
    // they must be emptied before those objects are used again.
    items::setShortageTickerHook({});
    items::setShortageReportOpener({});
    setMinuteClock({});
    closeStore();
}

int64_t MaintenanceTest::addItem(const ItemSpec& s)
{
    const int64_t aa = ++nextAa_;
    // Selling price 2.5 and Yposynolo 7.25 are fixed in the SQL text; the other sixteen columns
    // are bound and must stay in column order.
    db_->execute("INSERT INTO Eidos (einaiDiagrameno, AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa,"
                 " timh_pvlhshs, posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs,"
                 " Exei_epistraffei, EinaiTyposOrZentara, aa_promhueyth, KATHGORIA_PROIONTOS, barcode, Yposynolo)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, 2.5, ?, ?, ?, ?, ?, ?, ?, ?, ?, 7.25)",
                 {s.deleted, aa, kOldStamp, s.code, s.issueCode, s.description, s.vat, s.pieces, s.number, s.date,
                  s.department, Value(s.returned), Value(s.press), s.supplier, s.category, s.barcode});
    return aa;
}

int64_t MaintenanceTest::addStock(const std::string& code, int64_t quantity, int64_t itemAa, bool watched,
                                  int64_t minimum)
{
    const int64_t aa = ++nextAa_;
    // With itemAa left at 0 the stock row is tied to its item by code alone.
    db_->execute("INSERT INTO Posothta_eidvn (einaiDiagrameno, AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys,"
                 " synolo_posothtas, Na_exei_elaxisth_posothta, Elaxisth_posothta) VALUES (0, ?, ?, ?, ?, ?, ?, ?)",
                 {aa, itemAa, kOldStamp, code, quantity, Value(watched), minimum});
    return aa;
}

int64_t MaintenanceTest::addSupplier(const std::string& name, bool publisher, int deleted)
{
    const int64_t aa = ++nextAa_;
    // AFM is derived from the AA, for example A1001, so no two suppliers of a test share one.
    db_->execute("INSERT INTO Promhueytes (einaiSbhmeno, AA, AA_katasthmatos, epvnymia, AFM, EinaiEkdoths)"
                 " VALUES (?, ?, ?, ?, ?, ?)",
                 {deleted, aa, kOldStamp, name, "A" + std::to_string(aa), Value(publisher)});
    return aa;
}

int64_t MaintenanceTest::addTotals(int64_t supplier, const char* date, int64_t number, double v, double vat,
                                   double pieces, int deleted)
{
    const int64_t aa = ++nextAa_;
    db_->execute("INSERT INTO Ajies_timologioy (einaiDiagrameno, AA, AA_katasthmatos, Hmeromhnia, Ariumos, Prohmueyths,"
                 " Synolo, FPA, Posothta) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {deleted, aa, kOldStamp, date, number, supplier, v, vat, pieces});
    return aa;
}

int64_t MaintenanceTest::addDocumentType(bool bringsIn)
{
    StoreBuilder shop(*db_);
    const auto n = count("SELECT count(*) FROM Parastatika") + 1;
    return shop.documentType("Τύπος " + std::to_string(n), std::to_string(n),
                             bringsIn ? DocumentKind::CustomerReturn : DocumentKind::Sale);
}

int64_t MaintenanceTest::addSale(int64_t type, const std::string& code, int64_t pieces)
{
    // Lives until the return, so the sale is stamped kOldStamp, and its destructor puts the
    // current stamp back even if selling throws.
    struct OlderSession {
        int32_t now = CurrentMinuteStamp;
        OlderSession() { CurrentMinuteStamp = kOldStamp; }
        ~OlderSession() { CurrentMinuteStamp = now; }
    } older;
    if (!till_) {
        settings::save("Zentara", "Stoixeia", "NaGinetePolhsh", "True");
        shop_ = std::make_unique<StoreBuilder>(*db_);
        customer_ = shop_->customer("ΠΕΛΑΤΗΣ ΛΙΑΝΙΚΗΣ", "000000000");
        till_ = std::make_unique<sales::SalesSession>(*db_, shop_->context(), shop_->messages());
        till_->loadLists();
    }
    Sale sale;
    sale.type = type;
    sale.date = QDate(2026, 3, 1);
    sale.lines.push_back({code, pieces, 0, std::nullopt});
    sale.customer = customer_;
    return shop_->sell(*till_, sale);
}

} // namespace kiostra::test
