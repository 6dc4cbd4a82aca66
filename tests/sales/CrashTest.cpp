// A till killed at random moments while it issues documents: the store keeps whole documents
// only.
#include "SalesFixture.h"

#include <QProcess>

#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace kiostra::test {
namespace {

TEST_F(SalesTest, KilledTillLeavesOnlyWholeDocuments)
{
    set("NaGinetePolhsh", "True");
    const auto store = install.programDir() / "1234.mdb";
    db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");
    std::map<std::string, int64_t> start;
    {
        auto all = db->prepare("SELECT Kvdikos_eidoys, synolo_posothtas FROM Posothta_eidvn");
        while (all.step())
            start[all.column(0).toText()] = all.column(1).toInt64();
    }
    db.reset();

    std::mt19937 rng(20261214);
    constexpr int kKills = 60;
    for (int k = 0; k < kKills; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(SALES_ISSUE_CHILD, {QString::fromStdString(store.string()), QString::number(k + 1)});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Killed at a random moment once it has stored a document: on a loaded machine its first
        // issue can take longer than the longest wait, and a kill before it tests nothing.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(10000)) << "the child never got ready at kill " << k;
        {
            auto watch = Database::open(store);
            const auto stored = [&] { return watch->scalar("SELECT COUNT(*) FROM Timologio")->toInt64(); };
            const int64_t before = stored();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (stored() == before) {
                ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the child stored nothing before kill " << k;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(5000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended by itself at kill " << k;
        EXPECT_EQ(child.readAllStandardError().toStdString(), "") << "a refused issue before kill " << k;

        auto check = Database::open(store);
        // Every live head has all its lines.
        auto heads = check->prepare(
            "SELECT t.AA, t.Epvnymia, (SELECT COUNT(*) FROM Eidh_timologioy l WHERE l.AA_timologioy = t.AA)"
            " FROM Timologio t WHERE t.einaiDiagrameno = 0");
        while (heads.step())
            ASSERT_EQ("L" + std::to_string(heads.column(2).toInt64()), heads.column(1).toText())
                << "document " << heads.column(0).toInt64() << " after kill " << k;
        EXPECT_EQ(check
                      ->scalar("SELECT COUNT(*) FROM Eidh_timologioy WHERE AA_timologioy NOT IN"
                               " (SELECT AA FROM Timologio)")
                      ->toInt64(),
                  0);
        // Stock is the start plus the moves of the stored documents.
        for (const auto& [code, qty] : start) {
            const int64_t moved =
                check
                    ->scalar(
                        "SELECT COALESCE(SUM(CASE WHEN t.Eisagei_sthn_apouhkh <> 0 THEN l.Posothta ELSE -l.Posothta END), 0)"
                        " FROM Eidh_timologioy l JOIN Timologio t ON t.AA = l.AA_timologioy WHERE l.Kvdjios = ?",
                        {code})
                    ->toInt64();
            ASSERT_EQ(check->scalar("SELECT synolo_posothtas FROM Posothta_eidvn WHERE Kvdikos_eidoys = ?", {code})
                          ->toInt64(),
                      qty + moved)
                << code << " after kill " << k;
        }
        // Counters are at least the highest ids; numbers of a type are unique.
        EXPECT_GE(check->scalar("SELECT timologio FROM aa_auto")->toInt64(),
                  check->scalar("SELECT COALESCE(MAX(AA), 0) FROM Timologio")->toInt64());
        EXPECT_GE(check->scalar("SELECT Eidh_timologioy FROM aa_auto")->toInt64(),
                  check->scalar("SELECT COALESCE(MAX(AA), 0) FROM Eidh_timologioy")->toInt64());
        ASSERT_EQ(check
                      ->scalar("SELECT COUNT(*) FROM (SELECT AA_eisoys_parastatikoy, Ariumos FROM Timologio"
                               " GROUP BY AA_eisoys_parastatikoy, Ariumos HAVING COUNT(*) > 1)")
                      ->toInt64(),
                  0)
            << "after kill " << k;
    }
    auto done = Database::open(store);
    const int64_t documents = done->scalar("SELECT COUNT(*) FROM Timologio")->toInt64();
    RecordProperty("documents", int(documents));
    EXPECT_GT(documents, kKills); // the kills fell among stored documents, not only at start-up
}

// Two and then four tills issue documents of one type on one store at once, each with a short
// pause between the proposal of the number and the issue: no two live documents of the type
// share a number, and every stock movement is kept.
TEST_F(SalesTest, TillsIssuingAtOnceNeverShareANumberNorLoseStock)
{
    set("NaGinetePolhsh", "True");
    db.reset();
    constexpr int kEach = 30;
    for (int tillCount : {2, 4}) {
        SCOPED_TRACE(std::to_string(tillCount) + " tills");
        const auto store = install.programDir() / (std::to_string(1000 + tillCount) + ".mdb");
        CreateSalesStore(store)->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 100000");

        std::vector<std::unique_ptr<QProcess>> tills;
        for (int i = 0; i < tillCount; ++i) {
            tills.push_back(std::make_unique<QProcess>());
            tills.back()->start(
                SALES_ISSUE_CHILD,
                {QString::fromStdString(store.string()), QString::number(i + 1), QString::number(kEach), "3"});
            ASSERT_TRUE(tills.back()->waitForStarted(5000));
        }
        long renumbered = 0;
        for (auto& till : tills) {
            ASSERT_TRUE(till->waitForFinished(180000));
            ASSERT_EQ(till->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(till->exitCode(), 0);
            EXPECT_EQ(till->readAllStandardError().toStdString(), "");
            const QString out = QString::fromUtf8(till->readAllStandardOutput());
            const auto at = out.indexOf("renumbered ");
            ASSERT_GE(at, 0) << out.toStdString();
            renumbered += out.mid(at + 11).trimmed().toLong();
        }
        auto check = Database::open(store);
        const int64_t documents = tillCount * kEach;
        EXPECT_EQ(check->scalar("SELECT COUNT(*) FROM Timologio WHERE einaiDiagrameno = 0")->toInt64(), documents);
        EXPECT_EQ(check
                      ->scalar("SELECT COUNT(*) FROM (SELECT 1 FROM Timologio WHERE einaiDiagrameno = 0"
                               " GROUP BY AA_eisoys_parastatikoy, Ariumos, substr(Hmeromhnia, 1, 10)"
                               " HAVING COUNT(*) > 1)")
                      ->toInt64(),
                  0);
        // The numbers run without a gap: each document took the next free one.
        EXPECT_EQ(check->scalar("SELECT MAX(Ariumos) FROM Timologio")->toInt64(), documents);
        // Every line moved its stock once (all documents here are sales).
        auto stock = check->prepare("SELECT Kvdikos_eidoys, synolo_posothtas FROM Posothta_eidvn");
        while (stock.step()) {
            const int64_t sold =
                check
                    ->scalar("SELECT COALESCE(SUM(Posothta), 0) FROM Eidh_timologioy WHERE Kvdjios = ?",
                             {stock.column(0).toText()})
                    ->toInt64();
            EXPECT_EQ(stock.column(1).toInt64(), 100000 - sold) << stock.column(0).toText();
        }
        RecordProperty("renumbered_" + std::to_string(tillCount), int(renumbered));
    }
}

} // namespace
} // namespace kiostra::test
