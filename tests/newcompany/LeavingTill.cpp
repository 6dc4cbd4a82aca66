// A till that leaves its store as a cashier's program does: it starts as the program does (the
// store the settings name: its upgrade, then the counters), ends as the program does however it is
// asked (the program's own handling of SIGTERM, SIGHUP and SIGINT, and of an exit() when its
// display goes away), shows the note of a close that waits, sells 40 documents through a
// connection of its own (a sales window's) and prints "ready". Then, told on its input:
// - "s": its sales window closed, it switches to the store named as second argument, as the store
//   choice does, prints "switched" and stays open there;
// - "e": it ends as the menu's exit does.
// Its end closes the sales window's connection, closes the store as the program's end does and
// prints "ended". Run on an X server (QT_QPA_PLATFORM=xcb), it shows a small window there.
#include "common/WindowContext.h"
#include "platform/Database.h"
#include "shell/CloseWaitNote.h"
#include "shell/StoreOpen.h"
#include "shell/StoreSelection.h"
#include "shell/Startup.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/StoreBuilder.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace kiostra;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    shell::showCloseWaits();
    shell::endAsTheProgramHoweverAsked();
    QLabel shown("till");
    shown.show();
    ScriptedMessages messages;
    WindowContext context;
    std::unique_ptr<Database> salesWindow;
    try {
        const auto opened = shell::OpenStoreDatabase(context, messages);
        if (opened.outcome != shell::StoreOpenOutcome::Opened)
            throw std::runtime_error("not opened at start" +
                                     (messages.shown.empty() ? "" : ": " + messages.last().text));
        salesWindow = Database::open(argv[1]);
        test::StoreBuilder shop(*salesWindow);
        for (int i = 0; i < 40; ++i)
            shop.sell({.date = QDate(2026, 5, 6), .lines = {{"A1", 1, 0, std::nullopt}}});
    } catch (const std::exception& e) {
        say(std::string("refused: ") + e.what());
        return 1;
    }
    QSocketNotifier told(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&told, &QSocketNotifier::activated, [&] {
        char what = 0;
        if (::read(STDIN_FILENO, &what, 1) != 1) {
            told.setEnabled(false);
            return;
        }
        if (what == 's') {
            salesWindow.reset();
            say(shell::chooseStore(context, messages, argv[2]) ? "switched" : "not switched");
        } else if (what == 'e') {
            QCoreApplication::exit(0);
        }
    });
    say("ready");
    const int code = QApplication::exec();
    salesWindow.reset();
    shell::closeStoreAsTheProgramEnds();
    say("ended");
    return code;
}
