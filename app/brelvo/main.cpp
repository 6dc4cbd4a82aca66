// Brelvo: opens a new period by making a new store from an existing one.
#include "newcompany/Brelvo.h"
#include "widgets/QtMessages.h"

int main(int argc, char** argv)
{
    kiostra::QtMessages messages;
    return kiostra::newcompany::runBrelvo(argc, argv, messages);
}
