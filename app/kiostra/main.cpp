// Kiostra: the counter and back office of a press agency.
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kiostra");
    return kiostra::shell::runKiostra();
}
