/*
 * Gives a test a store file of its own, opened with a matching context, and takes it down again;
 * the helpers read single values from it.
 */
#include "tests/support/StoreFixture.h"

#include "common/SharedState.h"
#include "database/StoreSchema.h"

namespace kiostra::test {

void StoreTest::openStore(int32_t minuteStamp, bool privileged)
{
    install_ = std::make_unique<TempInstall>();
    messages_ = ScriptedMessages();
    resetSharedState();
    WriteStoreTemplate(install_->programDir() / "0001.mdb");
    // Set after the reset, so that the reset cannot undo it.
    CurrentMinuteStamp = minuteStamp;
    context_ = WindowContext{};
    context_.storeFile = "\\0001.mdb";
    context_.storeCode = 1;
    context_.rights.maySeeHiddenKeys = privileged;
    context_.rights.mayChangeStoreDetails = privileged;
    db_ = Database::open(install_->programDir() / "0001.mdb");
}

void StoreTest::closeStore()
{
    db_.reset();
    resetSharedState();
    install_.reset();
}

Value StoreTest::value(const std::string& sql, const Params& params)
{
    auto v = db_->scalar(sql, params);
    // A query without a row gives a default Value.
    return v ? *v : Value();
}

int64_t StoreTest::count(const std::string& sql, const Params& params)
{
    // The query must give a row, as COUNT(*) does on an empty table.
    return db_->scalar(sql, params)->toInt64();
}

int64_t StoreTest::counter(const char* name)
{
    return db_->scalar(std::string("SELECT ") + name + " FROM aa_auto")->toInt64();
}

} // namespace kiostra::test
