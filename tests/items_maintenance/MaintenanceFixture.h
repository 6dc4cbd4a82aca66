#pragma once
// A store of its own for each test (program and settings folders, 0001.mdb from the schema,
// set as the current store), scripted message boxes, a fixed clock, and small row builders.
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Recordset.h"
#include "sales/SalesSession.h"
#include "tests/support/StoreBuilder.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kiostra::test {

inline constexpr int32_t kStamp = 14016065; // 13/12/2026 09:05
inline constexpr int32_t kOldStamp = 13000000;

struct ItemSpec {
    std::string code;
    std::string description;
    int64_t pieces = 0;
    const char* date = "1800-01-01 00:00:00"; // the catalogue date by default
    int64_t supplier = 0;
    std::string number;
    int deleted = 0;
    bool returned = false;
    bool press = false;
    std::string barcode;
    std::string category;
    int vat = 1;
    int department = 0;
    std::string issueCode;
};

class MaintenanceTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows written directly, stamped kOldStamp, as an older session or damage left them (deleted
    // and duplicate rows, stock that disagrees with the documents): the states the maintenance
    // exists to put right, which the writers never leave. Each returns the row's AA.
    int64_t addItem(const ItemSpec& spec);
    int64_t addStock(const std::string& code, int64_t quantity, int64_t itemAa = 0, bool watched = false,
                     int64_t minimum = 0);
    int64_t addSupplier(const std::string& name, bool publisher = false, int deleted = 0);
    int64_t addTotals(int64_t supplier, const char* date, int64_t number, double value, double vat, double pieces,
                      int deleted = 0);
    // The documents around those rows go through the product: a document type through the
    // master-file insert, and a document of the type with one line of `pieces` of `code` issued
    // on a till of an older session (stamped kOldStamp, dated 1/3/2026), which moves the first
    // stock row of the code (the shop sells without stock).
    int64_t addDocumentType(bool bringsIn = false);
    int64_t addSale(int64_t type, const std::string& code, int64_t pieces);

    int64_t nextAa_ = 1000;

private:
    std::unique_ptr<StoreBuilder> shop_;
    std::unique_ptr<sales::SalesSession> till_;
    int64_t customer_ = 0;
};

} // namespace kiostra::test
