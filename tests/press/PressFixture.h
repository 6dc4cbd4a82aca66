#pragma once
// A store of its own for each press test: program and settings folders, a store file
// 0001.mdb made from the schema with two publishers and three publications, the store set as
// current, the press department and commission settings, scripted message boxes.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "common/WindowContext.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreBuilder.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>
#include <string>

namespace kiostra::test {

// 14/12/2026 10:30 on the minute clock.
inline const QDateTime kNow{QDate(2026, 12, 14), QTime(10, 30)};

class PressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_ = std::make_unique<TempInstall>();
        resetSharedState();
        setMinuteClock([] { return kNow; });
        WriteStoreTemplate(install_->programDir() / "0001.mdb");
        context_.storeFile = "\\0001.mdb";
        context_.storeCode = 1;
        CurrentMinuteStamp = ComputeMinuteStamp(kNow);
        db_ = Database::open(install_->programDir() / "0001.mdb");
        StoreBuilder shop(*db_);
        argos_ = shop.publisher("ΑΡΓΟΣ");
        europe_ = shop.publisher("ΕΥΡΩΠΗ");
        shop.publication("1234", "ΚΑΘΗΜΕΡΙΝΗ", 1.5, "520123456", 12.5, 3, "N1234");
        shop.publication("0815", "ΒΗΜΑ", 2.2, "   ", 10, std::nullopt, "N0815");
        // Listed before the entry asked for a network barcode: it has none.
        db_->execute("INSERT INTO Entypa (AA, PerigrafhEidoys, KvdikosSthnArgos, timh, Na_exei_elaxisth_posothta,"
                     " Elaxisth_posothta, promhueia, barcode, BarcodeSthnArgos) VALUES"
                     " (3, 'ΤΑ ΝΕΑ', 'ΤΑ12', 1.2, 0, 0, 10, '52077', NULL)");
        // The counters of a store that has received and returned press for a while.
        db_->execute("UPDATE aa_auto SET entypa = 3, eidos = 100, posothta_eidvn = 50, Eidh_parastatikoy = 200,"
                     " Parastatiko_paralabhs = 10, AA_sbhmeno = 56");
        settings::save("Zentara", "Stoixeia", "kathgoria", "7");
    }
    void TearDown() override
    {
        db_.reset();
        setMinuteClock({});
        resetSharedState();
        install_.reset();
    }

    Database& db() { return *db_; }
    Value value(const std::string& sql, const Params& params = {})
    {
        auto v = db_->scalar(sql, params);
        return v ? *v : Value();
    }
    int64_t count(const std::string& sql, const Params& params = {}) { return value(sql, params).toInt64(); }

    std::unique_ptr<TempInstall> install_;
    std::unique_ptr<Database> db_;
    int64_t argos_ = 0, europe_ = 0; // the two publishers
    ScriptedMessages messages_;
    WindowContext context_; // no rights until a test gives them
};

} // namespace kiostra::test
