// A till selling without pause on the store given as argument: issues one document after
// another until it is asked to stop (SIGTERM), then prints how many it issued. Prints "ready"
// after its first; any refused issue ends it with its reason on stderr and exit code 1.
// A mode may follow the store:
// - "idle": sells nothing; prints "ready" once the store is open and stays open, its event loop
//   running as a till's does between customers, until SIGTERM;
// - "once": sells one document, prints "ready" and then stays open idle as "idle" does;
// - "start": opens the store as the program's start does (the one the settings name: its
//   upgrade, then the counters), sells as a till does, and closes it as the program's end does.
// Every till ends as the program does: its last close waits for another account's look at the
// store, so that the file alone holds its sales once it is gone.
#include "common/WindowContext.h"
#include "platform/Database.h"
#include "platform/StoreFileSharing.h"
#include "shell/StoreOpen.h"
#include "shell/Startup.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreBuilder.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

volatile std::sig_atomic_t stop = 0;

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void sellOne(kiostra::test::StoreBuilder& shop)
{
    shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
}

// Until SIGTERM, the event loop running.
void stayOpen()
{
    QTimer asked;
    QObject::connect(&asked, &QTimer::timeout, [] {
        if (stop)
            QCoreApplication::quit();
    });
    asked.start(20);
    QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[2] : "";
    if (argc < 2 || argc > 3 || !(mode.empty() || mode == "idle" || mode == "once" || mode == "start"))
        return 2;
    std::signal(SIGTERM, [](int) { stop = 1; });
    // A till of the program has an event loop; the plain one sells without one.
    std::optional<QCoreApplication> app;
    if (!mode.empty())
        app.emplace(argc, argv);
    long issued = 0;
    try {
        if (mode == "start") {
            kiostra::ScriptedMessages messages;
            kiostra::WindowContext context;
            const auto opened = kiostra::shell::OpenStoreDatabase(context, messages);
            if (opened.outcome != kiostra::shell::StoreOpenOutcome::Opened)
                throw std::runtime_error("not opened at start" +
                                         (messages.shown.empty() ? "" : ": " + messages.last().text));
        }
        {
            auto db = kiostra::Database::open(argv[1]);
            kiostra::test::StoreBuilder shop(*db);
            if (mode == "idle" || mode == "once") {
                if (mode == "once") {
                    sellOne(shop);
                    issued = 1;
                }
                say("ready");
                stayOpen();
            } else {
                while (!stop) {
                    sellOne(shop);
                    if (++issued == 1)
                        say("ready");
                }
            }
            // A till's end, as the program's: its last close waits for another account's look.
            if (mode != "start")
                kiostra::storefile::processEnding() = true;
        }
        if (mode == "start")
            kiostra::shell::closeStoreAsTheProgramEnds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "issue %ld refused: %s\n", issued + 1, e.what());
        return 1;
    }
    std::printf("%ld\n", issued);
    return 0;
}
