// Reads a store in a process of its own, holding one moment of it until told to let go:
//   look <file>:          as a look of Kiostra's or Brelvo's reads it (the store check, a list)
//   copy <file> <target>: as Brelvo's new period copies it, the copy made from the held moment
//   other <file>:         as another program reads it, through the engine alone, for reading only
// Prints "reading" once the moment is held; a line on its input ends the read ("done"), and the
// end of its input ends the process.
#include "platform/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

void waitForLine()
{
    std::string line;
    std::getline(std::cin, line);
}

void waitForEnd()
{
    for (std::string line; std::getline(std::cin, line);) {}
}

int readAsAnotherProgram(const char* file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 2000);
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM Timologio;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    say("reading");
    waitForLine();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    say("done");
    waitForEnd();
    sqlite3_close_v2(db);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    using kiostra::Database;
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode == "other")
        return readAsAnotherProgram(argv[2]);
    try {
        auto db = Database::open(argv[2], Database::OpenMode::Peek);
        {
            kiostra::ReadTransaction moment(*db);
            db->scalar("SELECT count(*) FROM Timologio");
            say("reading");
            waitForLine();
            if (mode == "copy" && argc > 3)
                db->backupInto(argv[3]);
        }
        say("done");
        waitForEnd();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
