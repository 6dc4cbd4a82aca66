// A till selling without pause on the store given as argument: issues one document after
// another until it is asked to stop (SIGTERM), then prints how many it issued. Prints "ready"
// after its first; any refused issue ends it with its reason on stderr and exit code 1.
#include "platform/Database.h"
#include "tests/support/StoreBuilder.h"

#include <QDate>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {
volatile std::sig_atomic_t stop = 0;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::signal(SIGTERM, [](int) { stop = 1; });
    long issued = 0;
    try {
        auto db = kiostra::Database::open(argv[1]);
        kiostra::test::StoreBuilder shop(*db);
        while (!stop) {
            shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
            if (++issued == 1) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "issue %ld refused: %s\n", issued + 1, e.what());
        return 1;
    }
    std::printf("%ld\n", issued);
    return 0;
}
