#pragma once
// Store 0001 of a throw-away installation, made from the empty template and opened as the
// program opens it, with the window context pointing at it and the message boxes scripted.
#include "common/WindowContext.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kiostra::test {

class StoreTest : public ::testing::Test {
protected:
    // Makes and opens the store; the context gets store 0001 and the store-details and
    // hidden-keys rights given, the shared state the minute stamp; the scripted messages become
    // the message service.
    void openStore(int32_t minuteStamp, bool privileged);
    // Undoes all of it (the database closed before the folder goes).
    void closeStore();

    Database& db() { return *db_; }
    Value value(const std::string& sql, const Params& params = {});
    int64_t count(const std::string& sql, const Params& params = {});
    int64_t counter(const char* name); // a column of aa_auto

    std::unique_ptr<TempInstall> install_;
    std::unique_ptr<Database> db_;
    ScriptedMessages messages_;
    WindowContext context_; // what the main window would hand the windows
};

} // namespace kiostra::test
