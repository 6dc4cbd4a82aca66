// New company from a large store against the bare engine work it stands on: a backup, the
// same deletes and update in one transaction, and VACUUM INTO. Then the copy of that store by a
// user who may only read it (a past period set read-only, another account's store) against a bare
// copy of its file.
#include "bench/support/BenchTiming.h"
#include "database/StoreSchema.h"
#include "newcompany/NewCompany.h"
#include "platform/Database.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StoreGenerator.h"
#include "tests/support/TempInstall.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kiostra;
using bench::seconds;
namespace fs = std::filesystem;

namespace {

// The file's bytes read and written through a buffer, as a file manager copies it.
void copyBytes(const fs::path& from, const fs::path& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    static char buffer[1 << 20];
    for (size_t n; in && out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        std::fwrite(buffer, 1, n, out);
    if (out)
        std::fclose(out);
    if (in)
        std::fclose(in);
}

} // namespace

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

    // Read-only to its user; the system lets root write it all the same, so root measures as
    // another user of a shared folder.
    ::chmod(source.c_str(), 0444);
    const std::string copies = test::inChildProcess([&]() -> std::string {
        if (::geteuid() == 0) {
            test::shareFolder(dir, 0777);
            if (const std::string why = test::becomeUser(test::kNobody, 022); !why.empty())
                return "not measured: " + why;
        }
        double look = 1e9, plain = 1e9;
        for (int round = 0; round < 3; ++round) {
            look = std::min(look, seconds([&] {
                                auto src = Database::open(source, Database::OpenMode::Peek);
                                src->backupInto(dir / "look.mdb");
                            }));
            fs::remove(dir / "look.mdb");
            plain = std::min(plain, seconds([&] { copyBytes(source, dir / "plain.mdb"); }));
            fs::remove(dir / "plain.mdb");
        }
        const bool besideIt = fs::exists(source.string() + "-wal") || fs::exists(source.string() + "-shm");
        char text[400];
        std::snprintf(text, sizeof text,
                      "copy of a store its user may only read (look + consistent copy): %.0f ms\n"
                      "bare copy of its file:                                          %.0f ms\n"
                      "ratio: %.2fx (target <= 2x)%s\n",
                      look * 1000, plain * 1000, look / plain, besideIt ? "; files left beside the store!" : "");
        return text;
    });
    std::printf("%s", copies.c_str());
    return 0;
}
