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
#include <functional>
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

// A check whose tool scripts/deps.sh installs (Xvfb, openbox, xprop and xdotool for the real
// screen, clang-format for the source layout) fails where the tool is missing: a failure of the
// set-up, not a pass. KIOSTRA_SKIP_MISSING_TOOLS=1 asks for the skip instead.
TEST(TestTools, ACheckWithoutItsToolFailsUnlessSkippingIsAsked)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // Only the shell: none of the tools is found.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable("bash"), bin.filePath("bash")));
    struct Run {
        int code = -1;
        std::string told;
    };
    struct Case {
        const char* check;
        QString program;
        QStringList arguments;
        std::function<bool(const Run&)> skipped; // as CTest takes it
    };
    const fs::path source = KIOSTRA_SOURCE_DIR;
    const Case cases[] = {
        {"window manager",
         QString::fromStdString((source / "tests/ui/under-window-manager.sh").string()),
         {"/bin/true"},
         [](const Run& r) { return r.code == 77; }},
        {"source format",
         KIOSTRA_CMAKE_COMMAND,
         {QString::fromStdString("-DSOURCE_DIR=" + source.string()), "-P",
          QString::fromStdString((source / "cmake/CheckFormat.cmake").string())},
         [](const Run& r) { return r.code == 0 && r.told.find("Skipped: clang-format") != std::string::npos; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        const auto run = [&](bool skipAsked) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PATH", bin.path());
            environment.remove("KIOSTRA_SKIP_MISSING_TOOLS");
            if (skipAsked)
                environment.insert("KIOSTRA_SKIP_MISSING_TOOLS", "1");
            QProcess p;
            p.setProcessEnvironment(environment);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(c.program, c.arguments);
            EXPECT_TRUE(p.waitForFinished(30000));
            return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       QString::fromUtf8(p.readAll()).toStdString()};
        };
        const Run missing = run(false);
        EXPECT_NE(missing.code, 0) << missing.told;
        EXPECT_FALSE(c.skipped(missing)) << missing.told;
        EXPECT_NE(missing.told.find("scripts/deps.sh"), std::string::npos) << missing.told;
        const Run asked = run(true);
        EXPECT_TRUE(c.skipped(asked)) << asked.code << " " << asked.told;
    }
}

} // namespace
} // namespace kiostra::test
