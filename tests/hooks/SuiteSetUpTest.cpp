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
#include <set>
#include <string>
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

// Everything a recursive listing of `folder` holds, as paths relative to it.
std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out.insert(entry.path().lexically_relative(folder).string());
    return out;
}

// The checks on a real screen start an X server, a window manager and the test program: what
// they keep in a home (the window manager's log and sessions in ~/.cache, say) goes to a home
// of the run's own, removed at its end, whether the runner's desktop names its XDG folders or
// not. The program run here writes into each of its folders and tells where they are.
TEST(TestFolders, TheWindowManagerRunKeepsItsHomeToItself)
{
    const char* folders[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};
    const std::string program = R"sh(
for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
  folder=${!name:-}
  echo "$name=$folder"
  [ -n "$folder" ] && mkdir -p "$folder" && touch "$folder/written-by-the-program"
done
echo "runtime mode=$(stat -c %a "$XDG_RUNTIME_DIR")"
)sh";
    struct Runner {
        const char* what;
        bool namesXdgFolders; // or leaves them to their defaults under its home
    };
    for (const Runner& runner :
         {Runner{"a runner with only a home", false}, Runner{"a runner that names its XDG folders", true}}) {
        SCOPED_TRACE(runner.what);
        QTemporaryDir runnerFolders;
        ASSERT_TRUE(runnerFolders.isValid());
        const fs::path root = runnerFolders.path().toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : folders) {
            environment.remove(name);
            if (runner.namesXdgFolders || std::string(name) == "HOME") {
                const fs::path folder = root / name;
                fs::create_directory(folder);
                fs::permissions(folder, fs::perms::owner_all);
                environment.insert(name, QString::fromStdString(folder.string()));
            }
        }
        const std::set<std::string> before = listing(root);

        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromStdString((fs::path(KIOSTRA_SOURCE_DIR) / "tests/ui/under-window-manager.sh").string()),
                {"bash", "-c", QString::fromStdString(program)});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString told = QString::fromUtf8(p.readAll());
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << told.toStdString();
        if (p.exitCode() == 77) // the tools are missing and KIOSTRA_SKIP_MISSING_TOOLS=1 asks to skip
            GTEST_SKIP() << told.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << told.toStdString();

        EXPECT_EQ(listing(root), before) << told.toStdString();
        for (const char* name : folders) {
            const QString prefix = QString(name) + "=";
            QString folder;
            for (const QString& line : told.split('\n')) {
                if (line.startsWith(prefix))
                    folder = line.mid(prefix.size());
            }
            EXPECT_FALSE(folder.isEmpty()) << name << " is not set:\n" << told.toStdString();
            if (!folder.isEmpty()) { // gone with the run's work folder
                EXPECT_FALSE(fs::exists(folder.toStdString())) << name << "=" << folder.toStdString();
            }
        }
        EXPECT_TRUE(told.contains("runtime mode=700\n")) << told.toStdString();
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
