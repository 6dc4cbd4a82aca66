// Issues documents in a loop on the store given as argument until it is killed. Each
// document's receipt name holds its number of lines, so the parent can tell whole documents.
// With a count (and a pause in milliseconds between the proposal of the number and the
// issue) it issues that many documents of the first type and ends, printing how many
// proposed numbers another till took meanwhile.
#include "common/SharedState.h"
#include "platform/Database.h"
#include "tests/support/ScriptedMessages.h"
#include "platform/Recordset.h"
#include "platform/Settings.h"
#include "sales/SalesSession.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

using namespace kiostra;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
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
    std::printf("ready\n");
    std::fflush(stdout);
    const char* codes[] = {"A1", "B2", "C3", "E5"};
    const long count = argc > 3 ? std::stol(argv[3]) : -1;
    const int pauseMs = argc > 4 ? std::stoi(argv[4]) : 0;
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
        s.boxes[sales::box::ReceiptName] = "L" + std::to_string(lines);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        messages.shown.clear();
        const auto r = s.issue();
        if (r == Outcome::Done && !messages.shown.empty())
            ++renumbered;
        if (r != Outcome::Done) {
            std::fprintf(stderr, "issue %ld: %d %s\n", n, int(r),
                         messages.shown.empty() ? "" : messages.last().text.c_str());
            messages.shown.clear();
        }
    }
    std::printf("renumbered %ld\n", renumbered);
    return 0;
}
