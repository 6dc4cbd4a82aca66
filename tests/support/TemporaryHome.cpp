/*
 * Moves the whole process to a new private home by setting HOME and the XDG variables. Code that
 * has already read those variables keeps the old paths, so the object has to be made before the
 * application object and outlive it.
 */
#include "tests/support/TemporaryHome.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace kiostra::test {

TemporaryHome::TemporaryHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kiostra-test-home-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the folder's path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        std::cerr << "no temporary home folder could be made in " << std::filesystem::temp_directory_path() << "\n";
        std::exit(1);
    }
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / ".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / ".local/state").c_str(), 1);
    // Qt wants the runtime folder to exist and be its user's alone; without one it makes
    // /tmp/runtime-<user>.
    const std::filesystem::path runtime = root_ / "runtime";
    std::error_code ec;
    std::filesystem::create_directory(runtime, ec);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TemporaryHome::~TemporaryHome()
{
    // Failures are ignored here: a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

} // namespace kiostra::test
