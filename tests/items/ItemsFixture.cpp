/*
 * Prepares the store the items tests run on and lets them read it back. SetUp opens it, fixes the
 * clock and adds suppliers, a category and departments; validEntry() builds a form that agrees
 * with those rows, so it needs SetUp to have run. row() and dump() read through the same open
 * database.
 */
#include "tests/items/ItemsFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "platform/Recordset.h"
#include "tests/support/StoreBuilder.h"

#include <QDateTime>

#include <sstream>

namespace kiostra::test {

void ItemsTest::SetUp()
{
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5));
    // Taken from the same moment the clock returns, so the stamp and the clock agree.
    stamp_ = ComputeMinuteStamp(now);
    openStore(stamp_, false);
    setMinuteClock([now] { return now; });
    EventsLive = true;
    StoreBuilder shop(*db_);
    alpha_ = shop.supplier("ΑΛΦΑ", "1");
    beta_ = shop.supplier("ΒΗΤΑ", "2");
    shop.category("ΧΑΡΤΙΚΑ");
    shop.department(1, "ΓΕΝΙΚΟ", 3);
    shop.department(2, "ΤΡΟΦΙΜΑ", 6);
}

void ItemsTest::TearDown()
{
    // An empty function removes the fixed clock, which would otherwise outlast the test.
    setMinuteClock({});
    closeStore();
}

std::map<std::string, Value> ItemsTest::row(const std::string& sql, const Params& params)
{
    std::map<std::string, Value> out;
    auto st = db_->prepare(sql);
    st.bindAll(params);
    // No row gives an empty map; of columns with equal names the last value stays.
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            out[st.columnName(i)] = st.column(i);
    return out;
}

std::string ItemsTest::dump()
{
    std::ostringstream out;
    for (const char* table : {"Eidos", "Posothta_eidvn", "Ajies_timologioy", "aa_auto"}) {
        // The fixed order makes dumps of unchanged tables compare equal.
        auto st = db_->prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        out << table << '\n';
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out << st.column(i).toText() << '|';
            out << '\n';
        }
    }
    return out.str();
}

items::PurchaseForm ItemsTest::validEntry() const
{
    items::PurchaseForm f;
    f.box[items::box::Code] = "A100";
    f.box[items::box::Description] = "ΤΕΤΡΑΔΙΟ";
    f.box[items::box::DiscountValue] = "0";
    f.box[items::box::RetailPrice] = "3";
    f.box[items::box::Pieces] = "5";
    f.box[items::box::DocumentNumber] = "12";
    f.box[items::box::DocumentDate] = "13/12/2026";
    f.box[items::box::Minimum] = "4";
    f.box[items::box::LineValue] = "10";
    f.box[items::box::Barcode] = "5201";
    f.box[items::box::NetworkBarcode] = "999";
    f.box[items::box::UnitValue] = "2";
    f.box[items::box::DiscountPercent] = "0";
    f.box[items::box::ProfitPercent] = "0";
    f.vatLabel = "1,8";
    // Has to match VAT 3 of department 1 from SetUp, or the VAT step refuses the entry.
    f.vatPosition = 3;
    f.department = 1;
    f.supplier = alpha_;
    f.supplierName = "ΑΛΦΑ";
    f.category = "ΧΑΡΤΙΚΑ";
    f.watchMinimum = true;
    return f;
}

} // namespace kiostra::test
