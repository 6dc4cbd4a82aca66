// Brelvo: opens a new period by making a new store from an existing one.
#include "newcompany/NewCompanyWindow.h"
#include "platform/Environment.h"
#include "widgets/QtMessages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kiostra::env::pinNumericLocale();
    QApplication::setApplicationName("Brelvo");
    kiostra::QtMessages messages;
    kiostra::newcompany::NewCompanyWindow window(messages, kiostra::env::programDir());
    window.show();
    return app.exec();
}
