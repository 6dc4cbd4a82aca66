#pragma once
// The application object of the programs: a failure that escapes an event handler is logged
// and shown, and the program goes on instead of ending with the failure.
#include <QApplication>

#include <string>

namespace kiostra {

class Messages;

inline constexpr const char* kEscapedFailure =
    "Η ενέργεια δεν ολοκληρώθηκε λόγω σφάλματος. Το πρόγραμμα συνεχίζει κανονικά.";

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, Messages& messages);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const std::string& what);

    Messages& messages_;
    bool reporting_ = false;
};

} // namespace kiostra
