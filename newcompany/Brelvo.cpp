/*
 * Starts the new-company program with one window over the program folder and returns the event
 * loop's exit code.
 */
#include "newcompany/Brelvo.h"

#include "newcompany/NewCompanyWindow.h"
#include "platform/Environment.h"
#include "widgets/GreekQtTexts.h"
#include "widgets/GuardedApplication.h"

namespace kiostra::newcompany {

int runBrelvo(int& argc, char** argv, Messages& messages)
{
    // Qt needs the application object before any widget is made.
    GuardedApplication app(argc, argv, messages);
    QApplication::setApplicationName("Brelvo");
    InstallGreekQtTexts(); // the standard buttons in Greek
    NewCompanyWindow window(messages, env::programDir());
    window.show();
    return app.exec();
}

} // namespace kiostra::newcompany
