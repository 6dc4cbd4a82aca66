/*
 * Runs event delivery inside a try block, so an exception from a handler is logged and, unless
 * another is already being shown, put in a message box.
 */
#include "widgets/GuardedApplication.h"

#include "platform/Environment.h"
#include "platform/Messages.h"

#include <QDebug>

#include <exception>

namespace kiostra {

GuardedApplication::GuardedApplication(int& argc, char** argv, Messages& messages)
        : QApplication(argc, argv), messages_(messages)
{
    // On Unix the QApplication constructor sets the C locale from the environment, so the pin must
    // follow it.
    env::pinNumericLocale();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("(άγνωστο σφάλμα)");
    }
    return false;
}

void GuardedApplication::report(const std::string& what)
{
    qWarning().noquote() << "failure escaped an event handler:" << QString::fromStdString(what);
    // The message box runs events of its own; a failure among them is logged only.
    if (reporting_)
        return;
    reporting_ = true;
    // Called from notify's catch clauses, which would not catch an exception that show throws
    // here.
    try {
        messages_.show(std::string(kEscapedFailure) + "\r" + what, "Προσοχή", MsgIcon::Critical);
    } catch (const std::exception& e) {
        qWarning().noquote() << "failure not shown:" << e.what();
    }
    reporting_ = false;
}

} // namespace kiostra
