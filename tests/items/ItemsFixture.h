#pragma once
// A store of its own for each test: two suppliers, a product category, two register
// departments (18 % and 4,5 %), the clock fixed on 13/12/2026 09:05, scripted message boxes.
#include "items/ItemsForm.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace kiostra::test {

class ItemsTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One row as column name → value (the first row the query yields).
    std::map<std::string, Value> row(const std::string& sql, const Params& params = {});
    // Every row of every table the purchases touch, as text: equal before and after means
    // the store was left exactly as it was.
    std::string dump();

    // A complete, valid entry of a new item "A100" on document 12 of supplier ΑΛΦΑ, 13/12/2026:
    // 5 pieces at 2 a piece, line value 10, VAT 18 %.
    items::PurchaseForm validEntry() const;

    int32_t stamp_ = 0;
    int64_t alpha_ = 0, beta_ = 0; // the two suppliers
};

} // namespace kiostra::test
