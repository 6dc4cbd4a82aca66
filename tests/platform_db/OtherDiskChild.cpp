// Run in a mount namespace of its own (unshare -m): mounts two empty disks in memory under the
// folder given, puts a database on each as its first file, so that both carry the same number,
// opens the first, then mounts the second one's file over the first one's name and writes.
// Prints "refused" when the write is turned back as on a moved file, "written" when it went
// into the hidden file; exits 77 where this cannot be arranged (no right to mount).
#include "platform/Database.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;
using kiostra::Database;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const fs::path root = argv[1];
    const fs::path seed = root / "seed.db", ownDisk = root / "own", otherDisk = root / "other";
    try {
        Database::open(seed, Database::OpenMode::Create)->execute("CREATE TABLE t (x INTEGER)");
        for (const fs::path& disk : {ownDisk, otherDisk}) {
            fs::create_directories(disk);
            if (::mount("kiostra-test", disk.c_str(), "tmpfs", 0, nullptr) != 0) {
                std::perror("mount");
                return 77;
            }
            fs::copy_file(seed, disk / "0001.mdb");
        }
        const fs::path store = ownDisk / "0001.mdb", other = otherDisk / "0001.mdb";
        struct stat own {
        }, foreign{};
        if (::stat(store.c_str(), &own) != 0 || ::stat(other.c_str(), &foreign) != 0 || own.st_ino != foreign.st_ino ||
            own.st_dev == foreign.st_dev) {
            std::fprintf(stderr, "the two files do not share their number\n");
            return 77;
        }
        auto db = Database::open(store);
        db->execute("INSERT INTO t (x) VALUES (1)");
        if (::mount(other.c_str(), store.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            std::perror("bind mount");
            return 77;
        }
        try {
            db->execute("INSERT INTO t (x) VALUES (2)");
            std::printf("written\n");
        } catch (const kiostra::DbError& e) {
            std::printf(e.number() == kiostra::dberr::FileMoved ? "refused\n" : "failed %d\n", e.number());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
