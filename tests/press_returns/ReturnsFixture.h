#pragma once
// A small store with what the returns of press work on: two publishers, two publications and
// press items as the receipt stores them (a delivery note, its lines, the item rows and their
// stock rows), the clock fixed on 2/5/2024.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "common/WindowContext.h"
#include "database/StoreSchema.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>
#include <string>

namespace kiostra::test {

struct PressItem {
    int64_t aa;
    std::string code, issueCode, title, issueDescription;
    double price;
    int received;
    int difference; // ΔΦ
    int stock;      // -1: no stock row
    double commission = 10;
    bool returned = false;
};

class ReturnsTest : public ::testing::Test {
protected:
    static QDateTime today() { return QDateTime(QDate(2024, 5, 2), QTime(10, 30)); }

    void SetUp() override
    {
        resetSharedState();
        SetMinuteClock([] { return today(); });
        context.storeCode = 1234;
        StoreDatabaseFile = "\\1234.mdb";
        CurrentMinuteStamp = ComputeMinuteStamp(today());
        EventsLive = true;
        db = Database::open(install.programDir() / "1234.mdb", Database::OpenMode::Create);
        CreateStoreSchema(*db);
        db->execute("INSERT INTO Ekdotes (AA, kvdikos, Perigrafh) VALUES (4, '4', 'ΑΡΓΟΣ'), (5, '5', 'ΕΥΡΩΠΗ'),"
                    " (6, '6', 'ΠΑΛΙΟΣ')");
        db->execute("UPDATE Ekdotes SET einaiDiagrameno = 9 WHERE AA = 6");
        db->execute("INSERT INTO Entypa (AA, PerigrafhEidoys, KvdikosSthnArgos, timh, barcode) VALUES"
                    " (1, 'ΚΑΘΗΜΕΡΙΝΗ', '0123', 1.5, '977110'), (2, 'ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗΣ', '0124', 3, '977111'),"
                    " (3, 'Ο''ΤΙΤΛΟΣ', '0200', 2, '977200')");
        // The delivery note the items came on.
        db->execute(
            "INSERT INTO Parastatiko_paralabhs (AA, Ekdoths, aa_ekdoth, Hmeromhnia, Ariumos, eidos_parastatikoy)"
            " VALUES (1, 'ΑΡΓΟΣ', 4, '2024-04-30 00:00:00', 900, 0)");
        db->execute("UPDATE aa_auto SET Parastatiko_paralabhs = 10, Eidh_parastatikoy = 100, K_promhueytes = 50,"
                    " eidos = 200, AA_sbhmeno = 70");
        for (const PressItem& it : items())
            receive(it);
    }
    void TearDown() override { SetMinuteClock({}); }

    static std::vector<PressItem> items()
    {
        return {
            {11, "977110048411", "0123-05032005-1", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 1", 1.5, 20, 2, 7, 10},
            {12, "977110048412", "0123-05032005-2", "ΚΑΘΗΜΕΡΙΝΗ", "ΤΕΥΧΟΣ 2", 1.5, 10, 0, 5, 10},
            {13, "977111048411", "0124-05032005-1", "ΚΑΘΗΜΕΡΙΝΗ ΚΥΡΙΑΚΗΣ", "ΕΝΘΕΤΟ", 3.0, 8, 0, -1, 20},
            {14, "977200048411", "0200-05032005-1", "Ο'ΤΙΤΛΟΣ", "ΑΠΟ", 2.0, 4, 0, 4, 0},
        };
    }

    // As the receipt stores one line: the item, its stock row and the delivery line.
    void receive(const PressItem& it)
    {
        db->execute("INSERT INTO Eidos (AA, AA_katasthmatos, Kvdikos, Kvdikos_ekdoshs, Perigrafh, fpa, promhueia,"
                    " timh_pvlhshs, posothta, Nr_Deltio_Apostolhs, Hmeromhnia_Deltioy, Kathgoria_tameiakhs, teyxos,"
                    " Perigrafh_teyxoys, Exei_epistraffei, EinaiTyposOrZentara, KATHGORIA_PROIONTOS, barcode)"
                    " VALUES (?, ?, ?, ?, ?, 5, ?, ?, ?, '900', '2024-04-30 00:00:00', 9, '', ?, ?, -1, 'ΤΥΠΟΣ', ?)",
                    {it.aa, CurrentMinuteStamp, it.code, it.issueCode, it.title, it.commission, it.price, it.received,
                     it.issueDescription, it.returned ? -1 : 0, it.code});
        if (it.stock >= 0)
            db->execute("INSERT INTO Posothta_eidvn (AA, aa_eidoys, AA_katasthmatos, Kvdikos_eidoys, synolo_posothtas)"
                        " VALUES (?, ?, ?, ?, ?)",
                        {it.aa, it.aa, CurrentMinuteStamp, it.code, it.stock});
        db->execute(
            "INSERT INTO Eidh_parastatikoy (AA, AA_katasthmatos, AA_parastatikoy, AA_eidoys,"
            " Pososthta_parastatikoy, HmeromhniaEpistrofhs, DF) VALUES (?, ?, 1, ?, ?, '1980-01-01 00:00:00', ?)",
            {it.aa, CurrentMinuteStamp, it.aa, it.received, it.difference});
    }

    int64_t count(const std::string& sql, const Params& p = {}) { return db->scalar(sql, p)->toInt64(); }
    Value value(const std::string& sql, const Params& p = {}) { return db->scalar(sql, p).value_or(Value()); }

    TempInstall install;
    ScriptedMessages messages;
    WindowContext context; // no rights until a test gives them
    std::unique_ptr<Database> db;
};

} // namespace kiostra::test
