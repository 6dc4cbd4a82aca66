// The suite's own ground rules. Tests write only in their own temporary folders: what Qt keeps
// in the home of whoever runs them (a file dialog's history in ~/.config/QtProject.conf, caches,
// data) goes to a home the test process has for itself, never to the real one.
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& folder, const QString& path)
{
    const fs::path relative = fs::weakly_canonical(path.toStdString()).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

TEST(TestFolders, TheHomeAndWhatQtKeepsThereAreTemporary)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user && user->pw_dir);
    const fs::path realHome = user->pw_dir;
    const QString paths[] = {
        QDir::homePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
        // Where the file dialog keeps its history.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
    };
    for (const QString& path : paths) {
        EXPECT_TRUE(inside(fs::temp_directory_path(), path)) << path.toStdString();
        EXPECT_FALSE(inside(realHome, path)) << path.toStdString();
    }
}

} // namespace
} // namespace kiostra::test
