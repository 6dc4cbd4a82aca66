// A till selling without pause on the store given as argument: issues one document after
// another until it is asked to stop (SIGTERM), then prints how many it issued. Prints "ready"
// after its first; any refused issue ends it with its reason on stderr and exit code 1.
// With "idle" after the store, it sells nothing: it prints "ready" once the store is open and
// stays open, its event loop running as a till's does between customers, until SIGTERM.
#include "platform/Database.h"
#include "tests/support/StoreBuilder.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {
volatile std::sig_atomic_t stop = 0;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "idle") == 0))
        return 2;
    std::signal(SIGTERM, [](int) { stop = 1; });
    long issued = 0;
    try {
        if (argc == 3) {
            QCoreApplication app(argc, argv);
            auto db = kiostra::Database::open(argv[1]);
            QTimer asked;
            QObject::connect(&asked, &QTimer::timeout, [] {
                if (stop)
                    QCoreApplication::quit();
            });
            asked.start(20);
            std::printf("ready\n");
            std::fflush(stdout);
            app.exec();
        } else {
            auto db = kiostra::Database::open(argv[1]);
            kiostra::test::StoreBuilder shop(*db);
            while (!stop) {
                shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
                if (++issued == 1) {
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "issue %ld refused: %s\n", issued + 1, e.what());
        return 1;
    }
    std::printf("%ld\n", issued);
    return 0;
}
