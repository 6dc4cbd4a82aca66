// Another till on the same machine: opens the database file given as argument as a till opens
// it, adds a row to lock_probe naming itself, and closes it again. Given a number of milliseconds
// as third argument, it then folds as a till folding a long log does: it holds the fold byte for
// that long (saying "folding" once it holds it) before it lets go and closes.
#include "platform/Database.h"
#include "platform/StoreFileSharing.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    using namespace kiostra;
    if (argc != 3 && argc != 4)
        return 2;
    try {
        auto db = Database::open(argv[1]);
        db->execute("INSERT INTO lock_probe (who) VALUES (?)", {Value(argv[2])});
        if (argc == 4) {
            struct stat st {};
            if (::stat(argv[1], &st) != 0)
                return 3;
            const storefile::FileId id{uint64_t(st.st_dev), uint64_t(st.st_ino)};
            if (storefile::holdFoldByte(id, F_WRLCK, 10000) != storefile::Hold::Held)
                return 4;
            std::printf("folding\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
            storefile::releaseFoldByte(id);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
