#pragma once
// Tests write only in their own temporary folders: a test program's main makes one of these
// first, so that the process has a home of its own and what Qt and the desktop libraries keep
// there (a file dialog's history in ~/.config/QtProject.conf, caches) never reaches the home of
// whoever runs the suite. The folder goes when the program ends.
#include <filesystem>

namespace kiostra::test {

class TemporaryHome {
public:
    TemporaryHome(); // ends the program when no folder can be made
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::filesystem::path root_;
};

} // namespace kiostra::test
