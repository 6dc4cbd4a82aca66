// Another till on the same machine: opens the database file given as argument as a till opens
// it, adds a row to lock_probe naming itself, and closes it again.
#include "platform/Database.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        auto db = kiostra::Database::open(argv[1]);
        db->execute("INSERT INTO lock_probe (who) VALUES (?)", {kiostra::Value(argv[2])});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
