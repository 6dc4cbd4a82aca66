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

#include <sqlite3.h>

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

// The engine's own consistent copy of a file nobody writes, read without locks, in one step.
void engineBackup(const fs::path& from, const fs::path& to)
{
    sqlite3* in = nullptr;
    sqlite3* out = nullptr;
    sqlite3_open_v2(("file:" + from.string() + "?immutable=1").c_str(), &in, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                    nullptr);
    sqlite3_open_v2(to.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (sqlite3_backup* b = sqlite3_backup_init(out, "main", in, "main")) {
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    sqlite3_close_v2(out);
    sqlite3_close_v2(in);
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
    const auto beside = [&] { return fs::exists(source.string() + "-wal") + 2 * fs::exists(source.string() + "-shm"); };
    const int besideBefore = beside();
    const std::string copies = test::inChildProcess([&]() -> std::string {
        if (::geteuid() == 0) {
            test::shareFolder(dir, 0777);
            if (const std::string why = test::becomeUser(test::kNobody, 022); !why.empty())
                return "not measured: " + why;
        }
        double look = 1e9, engine = 1e9, plain = 1e9;
        for (int round = 0; round < 3; ++round) {
            look = std::min(look, seconds([&] {
                                auto src = Database::open(source, Database::OpenMode::Peek);
                                src->backupInto(dir / "look.mdb");
                            }));
            fs::remove(dir / "look.mdb");
            engine = std::min(engine, seconds([&] { engineBackup(source, dir / "engine.mdb"); }));
            fs::remove(dir / "engine.mdb");
            plain = std::min(plain, seconds([&] { copyBytes(source, dir / "plain.mdb"); }));
            fs::remove(dir / "plain.mdb");
        }
        char text[600];
        std::snprintf(text, sizeof text,
                      "copy of a store its user may only read (look + consistent copy): %.0f ms\n"
                      "bare engine backup of the file (no locks, one step):             %.0f ms\n"
                      "bare copy of its bytes:                                          %.0f ms\n"
                      "ratio to the bare backup: %.2fx (target <= 2x); to the bytes' copy: %.2fx\n",
                      look * 1000, engine * 1000, plain * 1000, look / engine, look / plain);
        return text;
    });
    std::printf("%s", copies.c_str());
    if (beside() != besideBefore)
        std::printf("the copy left files beside the store!\n");
    return 0;
}
