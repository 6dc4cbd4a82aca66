// New company from a large store against the bare engine work it stands on: a backup, the
// same deletes and update in one transaction, and VACUUM INTO.
#include "bench/support/BenchTiming.h"
#include "database/StoreSchema.h"
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "tests/support/StoreGenerator.h"
#include "tests/support/TempInstall.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace kiostra;
using bench::seconds;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    test::TempInstall install;
    const fs::path dir = install.programDir();
    const fs::path source = dir / "0001.mdb";
    test::StoreSizes sizes = test::DesignSizes();
    sizes.lines = lines;
    sizes.documents = lines * 3 / 10;
    sizes.purchases = 100000;
    {
        WriteStoreTemplate(source);
        auto db = Database::open(source);
        const double gen = seconds([&] { test::GenerateStore(*db, sizes, 20261214); });
        std::printf("generated store: %d items, %d purchase rows, %d documents, %d lines, %.1f MB (%.1f s)\n",
                    sizes.items, sizes.purchases, sizes.documents, sizes.lines, double(fs::file_size(source)) / 1e6,
                    gen);
    }

    // Alternate the two so that neither has the warmer page cache.
    double made = 1e9, bare = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double t = seconds([&] { newcompany::createCompany({source, dir, "0002", "Νέα χρήση", true}); });
        made = std::min(made, t);
        fs::remove(dir / "0002.mdb");

        const double b = seconds([&] {
            {
                auto src = Database::open(source, Database::OpenMode::ReadOnly);
                src->backupInto(dir / "bare.mdb");
            }
            auto db = Database::open(dir / "bare.mdb");
            {
                Transaction tx(*db);
                db->execute("DELETE FROM Ajies_timologioy; DELETE FROM Eidh_parastatikoy; DELETE FROM Eidh_timologioy;"
                            " DELETE FROM Parastatiko_paralabhs; DELETE FROM Timologio");
                db->execute("DELETE FROM Eidos WHERE Hmeromhnia_Deltioy <> ?1", {std::string("1800-01-01 00:00:00")});
                db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 0, Na_exei_elaxisth_posothta = 0");
                db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?1, Onomasia_katasthmatos = ?2",
                            {std::string("0003"), std::string("Νέα χρήση")});
                tx.commit();
            }
            db->vacuumInto(dir / "bare-compact.mdb");
        });
        bare = std::min(bare, b);
        fs::remove(dir / "bare.mdb");
        fs::remove(dir / "bare-compact.mdb");
    }
    std::printf("new company (copy, clear, zero stock, compact, check, install): %.0f ms\n", made * 1000);
    std::printf("bare backup + deletes + VACUUM INTO:                           %.0f ms\n", bare * 1000);
    std::printf("ratio: %.2fx (target <= 2x)\n", made / bare);
    return 0;
}
