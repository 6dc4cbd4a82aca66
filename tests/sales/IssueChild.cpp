// Issues documents in a loop on the store given as argument until it is killed. Each
// document's receipt name holds its number of lines, so the parent can tell whole documents.
// With a count (and a pause in milliseconds between the proposal of the number and the
// issue) it issues that many documents of the first type and ends, printing how many
// proposed numbers another till took meanwhile.
// With a tag as well, each document's receipt name is "<tag>-<n>"; it prints "acked <tag>-<n>"
// for every document stored and "refused <n> <message>" for every one refused, and after the
// last one stays open, idle as between customers (its event loop running, as a till's does),
// until its input is closed.
// With "turns" in place of the count it is a till selling in turns with another: its form is
// cleared (and proposes its number) at the start and after each sale, and every line read from
// its input sells one line of B2, printing "stored <number> messages <how many> proposed <next>".
#include "common/SharedState.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>

using namespace kiostra;

namespace {

int sellInTurns(sales::SalesSession& s, Database& db, ScriptedMessages& messages)
{
    const auto clear = [&s] {
        s.reset();
        s.selectType(0);
        return s.boxes[sales::box::Number];
    };
    std::printf("proposed %s\n", clear().c_str());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        s.cellEdited(s.firstEmptyRow(), sales::col::Code, "B2");
        messages.shown.clear();
        const bool stored = s.issue() == Outcome::Done;
        const int64_t number =
            stored ? db.scalar("SELECT Ariumos FROM Timologio WHERE AA = ?", {s.lastStoredId()})->toInt64() : 0;
        std::printf("%s %lld messages %zu proposed %s\n", stored ? "stored" : "refused", static_cast<long long>(number),
                    messages.shown.size(), clear().c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QCoreApplication app(argc, argv);
    auto db = Database::open(argv[1]);
    std::mt19937 rng(uint32_t(std::stoul(argv[2])));
    CurrentMinuteStamp = 13654321;
    WindowContext context;
    context.storeCode = 1234;
    context.userName = "ΠΑΙΔΙ";
    context.euroRate = 340.75;
    ScriptedMessages messages;
    sales::SalesSession s(*db, context, messages);
    s.loadLists();
    if (argc > 3 && std::string(argv[3]) == "turns")
        return sellInTurns(s, *db, messages);
    std::printf("ready\n");
    std::fflush(stdout);
    const char* codes[] = {"A1", "B2", "C3", "E5"};
    const long count = argc > 3 ? std::stol(argv[3]) : -1;
    const int pauseMs = argc > 4 ? std::stoi(argv[4]) : 0;
    const std::string tag = argc > 5 ? argv[5] : "";
    long renumbered = 0;
    for (long n = 0; count < 0 || n < count; ++n) {
        s.reset();
        s.selectType(count < 0 ? size_t(rng() % 2) : 0); // a sale or a customer return
        const int lines = 1 + int(rng() % 5);
        for (int i = 0; i < lines; ++i) {
            const int row = s.firstEmptyRow();
            s.cellEdited(row, sales::col::Code, codes[rng() % 4]);
            s.cellEdited(row, sales::col::Quantity, std::to_string(1 + rng() % 3));
        }
        s.boxes[sales::box::ReceiptName] = tag.empty() ? "L" + std::to_string(lines) : tag + "-" + std::to_string(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        messages.shown.clear();
        const std::string proposed = s.boxes[sales::box::Number];
        const auto r = s.issue();
        if (!tag.empty()) {
            if (r == Outcome::Done)
                std::printf("acked %s-%ld\n", tag.c_str(), n);
            else
                std::printf("refused %ld %s\n", n, messages.shown.empty() ? "" : messages.last().text.c_str());
            std::fflush(stdout);
            continue;
        }
        if (r == Outcome::Done &&
            db->scalar("SELECT Ariumos FROM Timologio WHERE AA = ?", {s.lastStoredId()})->toText() != proposed)
            ++renumbered;
        if (r != Outcome::Done) {
            std::fprintf(stderr, "issue %ld: %d %s\n", n, int(r),
                         messages.shown.empty() ? "" : messages.last().text.c_str());
            messages.shown.clear();
        }
    }
    if (!tag.empty()) {
        std::printf("idle\n");
        std::fflush(stdout);
        std::thread input([&app] {
            for (std::string line; std::getline(std::cin, line);) {}
            QMetaObject::invokeMethod(
                &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
        app.exec();
        input.join();
        return 0;
    }
    std::printf("renumbered %ld\n", renumbered);
    return 0;
}
