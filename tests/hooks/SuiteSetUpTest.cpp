// The suite's own ground rules. Tests write only in their own temporary folders: what Qt keeps
// in the home of whoever runs them (a file dialog's history in ~/.config/QtProject.conf, caches,
// data) goes to a home the test process has for itself, never to the real one. A check that
// needs a tool the set-up installs fails where the tool is missing instead of passing unseen.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
        // Where the file dialog keeps its history.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
    };
    for (const QString& path : paths) {
        EXPECT_TRUE(inside(fs::temp_directory_path(), path)) << path.toStdString();
        EXPECT_FALSE(inside(realHome, path)) << path.toStdString();
    }
}

// The real screen's checks run under a window manager only where Xvfb, openbox, xprop and
// xdotool are installed, as scripts/deps.sh installs them: one missing is a failure of the
// set-up, unless the run asks to go without them.
TEST(TestTools, AWindowManagerCheckWithoutItsToolsFailsUnlessSkippingIsAsked)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // Only the shell: none of the tools is found.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable("bash"), bin.filePath("bash")));
    const auto run = [&](bool skipAsked) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin.path());
        environment.remove("KIOSTRA_SKIP_WINDOW_MANAGER_TESTS");
        if (skipAsked)
            environment.insert("KIOSTRA_SKIP_WINDOW_MANAGER_TESTS", "1");
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromStdString((fs::path(KIOSTRA_SOURCE_DIR) / "tests/ui/under-window-manager.sh").string()),
                {QStringLiteral("/bin/true")});
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                         QString::fromUtf8(p.readAll()).toStdString()};
    };
    const auto [failed, told] = run(false);
    EXPECT_NE(failed, 0) << told;
    EXPECT_NE(failed, 77) << "skipped: " << told;
    EXPECT_NE(told.find("scripts/deps.sh"), std::string::npos) << told;
    EXPECT_EQ(run(true).first, 77);
}

} // namespace
} // namespace kiostra::test
