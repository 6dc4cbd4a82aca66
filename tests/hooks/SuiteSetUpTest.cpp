// The suite's own ground rules. Tests write only in their own temporary folders: what Qt keeps
// in the home of whoever runs them (a file dialog's history in ~/.config/QtProject.conf, caches,
// data) goes to a home the test process has for itself, never to the real one. A check that
// needs a tool the set-up installs fails where the tool is missing instead of passing unseen.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>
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

// The window-manager run on a machine whose screen fails (another X server takes or drops the
// display, a loaded machine answers slowly, its wall clock is set ahead): stand-ins before the
// real Xvfb or xprop on PATH fail as such a machine does and hand over to the real tool where the
// case says. The program run tells the display it ran on.
class ScreenStandIns : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool"}) {
            if (!QStandardPaths::findExecutable(tool).isEmpty())
                continue;
            if (qgetenv("KIOSTRA_SKIP_MISSING_TOOLS") == "1")
                GTEST_SKIP() << tool << " is not installed (KIOSTRA_SKIP_MISSING_TOOLS=1)";
            FAIL() << tool << " is not installed: scripts/deps.sh installs it";
        }
        ASSERT_TRUE(bin_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("PATH", bin_.path() + ":" + environment_.value("PATH"));
    }

    // A stand-in for `tool`: a bash script that first writes its arguments as a line of
    // <tool>.starts (begun anew here), then runs `body`, where $real is the real tool.
    void standIn(const char* tool, const std::string& body) const
    {
        const QString path = bin_.filePath(tool);
        QFile::remove(path + ".starts");
        std::ofstream(path.toStdString()) << "#!/bin/bash\nreal=" << QStandardPaths::findExecutable(tool).toStdString()
                                          << "\necho \"$*\" >>" << path.toStdString() << ".starts\n"
                                          << body;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The real tools again, and the wall clock right.
    void withoutStandIns() const
    {
        for (const QString& file : QDir(bin_.path()).entryList(QDir::Files))
            QFile::remove(bin_.filePath(file));
    }

    std::vector<std::string> starts(const char* tool) const
    {
        std::vector<std::string> lines;
        std::ifstream in(bin_.filePath(QString(tool) + ".starts").toStdString());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // From now on the runs' programs read the wall clock through WallClockAhead.c: it is right
    // until a stand-in writes into the file returned the number of seconds it is set ahead by.
    std::string wallClockAheadFile()
    {
        const QString file = bin_.filePath("wall-clock-ahead");
        QFile::remove(file);
        environment_.insert("LD_PRELOAD", KIOSTRA_WALL_CLOCK_AHEAD);
        environment_.insert("WALL_CLOCK_AHEAD_FILE", file);
        return file.toStdString();
    }

    struct Run {
        int code = -1; // -1: it did not end by itself within the time given
        std::string told;
        double seconds = 0; // from its start until it was seen to end
    };

    Run run(int seconds) const { return runAtOnce(1, seconds).front(); }

    // `count` runs of the script started together, all given `seconds` to end.
    std::vector<Run> runAtOnce(int count, int seconds) const
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < count; ++i) {
            auto& p = processes.emplace_back(std::make_unique<QProcess>());
            p->setProcessEnvironment(environment_);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(
                QString::fromStdString((fs::path(KIOSTRA_SOURCE_DIR) / "tests/ui/under-window-manager.sh").string()),
                {"sh", "-c", "echo \"the program ran on $DISPLAY\""});
        }
        const QDeadlineTimer deadline(qint64(seconds) * 1000);
        std::vector<Run> runs;
        for (const auto& p : processes) {
            const bool ended = p->waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
            const double took = clock.elapsed() / 1000.0;
            if (!ended) {
                p->terminate(); // the script stops its X server on the way out
                p->waitForFinished(10000);
            }
            runs.push_back({ended && p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                            QString::fromUtf8(p->readAll()).toStdString(), took});
        }
        return runs;
    }

private:
    QTemporaryDir bin_;
    QProcessEnvironment environment_;
};

// The display a start of the X server was given (empty: one it picks itself).
std::string displayOf(const std::string& arguments)
{
    return arguments.rfind(':', 0) == 0 ? arguments.substr(0, arguments.find(' ')) : std::string();
}

// The display the program said it ran on (empty: it did not run).
std::string ranOn(const std::string& told)
{
    static const std::regex ran("the program ran on (:[0-9]+)\n");
    std::smatch found;
    return std::regex_search(told, found, ran) ? found[1].str() : std::string();
}

// An X server that ends is started once more, again on a free display it picks itself (never
// one another run picked for it), and the run says so with the server's own last lines; when
// the second one fails too, the machine, not the program, is said to have failed, and the
// program is not run.
TEST_F(ScreenStandIns, AnXServerThatEndsIsStartedOnceMoreOnAnotherDisplay)
{
    struct Case {
        const char* what;
        std::string server; // after its arguments are written down
        const char* lastLine;
        bool secondStartHolds;
    };
    const std::string takesDisplay999AndEnds = "echo 999 >&3\necho '(EE) stand-in: lost its screen' >&2\nexit 3\n";
    const Case cases[] = {
        {"an X server that ends at once", "echo '(EE) stand-in: no screens found' >&2\nexit 1\n",
         "(EE) stand-in: no screens found", false},
        {"an X server that ends after it took its display", takesDisplay999AndEnds, "(EE) stand-in: lost its screen",
         false},
        {"an X server that ends after it took its display, the first time only",
         "[ \"$(wc -l <\"$0.starts\")\" -gt 1 ] && exec \"$real\" \"$@\"\n" + takesDisplay999AndEnds,
         "(EE) stand-in: lost its screen", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn("Xvfb", c.server);
        const Run r = run(150);
        ASSERT_NE(r.code, -1) << r.told;
        const std::vector<std::string> started = starts("Xvfb");
        ASSERT_EQ(started.size(), 2u) << r.told;
        for (const std::string& start : started) {
            EXPECT_EQ(displayOf(start), "") << start;
            EXPECT_NE(start.find("-displayfd "), std::string::npos) << start;
        }
        EXPECT_NE(r.told.find(c.lastLine), std::string::npos) << r.told;
        if (c.secondStartHolds) {
            EXPECT_EQ(r.code, 0) << r.told;
            EXPECT_NE(ranOn(r.told), "") << r.told;
            EXPECT_NE(ranOn(r.told), ":999") << r.told;
            EXPECT_EQ(r.told.find("the machine, not the program"), std::string::npos) << r.told;
        } else {
            EXPECT_EQ(r.code, 1) << r.told;
            EXPECT_NE(r.told.find("the machine, not the program: "), std::string::npos) << r.told;
            EXPECT_EQ(ranOn(r.told), "") << r.told;
        }
    }
}

// Runs on one machine at once, of this suite or another, each get a screen. Every run's first X
// server ends after taking display 999, and the second starts are held until all the runs have
// come to theirs, so that their X servers look for a display at the same moment.
TEST_F(ScreenStandIns, RunsBesideOneAnotherEachGetAScreen)
{
    constexpr int runs = 6;
    standIn("Xvfb", "runs=" + std::to_string(runs) + R"sh(
if [ ! -e "$HOME/xvfb-started" ]; then # the run's own home: its first start
  : >"$HOME/xvfb-started"
  echo 999 >&3
  echo '(EE) stand-in: lost its screen' >&2
  exit 3
fi
echo >>"$0.second-starts"
for i in $(seq 400); do
  [ "$(wc -l <"$0.second-starts")" -ge "$runs" ] && break
  sleep 0.05
done
exec "$real" "$@"
)sh");
    const std::vector<Run> all = runAtOnce(runs, 150);
    EXPECT_EQ(starts("Xvfb").size(), 2u * runs);
    for (const Run& r : all) {
        EXPECT_EQ(r.code, 0) << r.told;
        EXPECT_NE(r.told.find("(EE) stand-in: lost its screen"), std::string::npos) << r.told;
        EXPECT_NE(ranOn(r.told), "") << r.told;
        EXPECT_NE(ranOn(r.told), ":999") << r.told;
        EXPECT_EQ(r.told.find("the machine, not the program"), std::string::npos) << r.told;
    }
}

// Each wait of a screen's start ends after its time in seconds however slowly each look answers
// (a loaded machine's xprop on a display that does not answer took a second a try, and 600 tries
// ran for minutes) and whatever the wall clock does meanwhile: a machine set right moves it on
// by many seconds at once, and a wait counted on it ended after a few seconds saying it had
// waited 30. The run then says how long it really waited and starts the screen once more.
TEST_F(ScreenStandIns, ItsWaitsAreCountedInSeconds)
{
    struct Case {
        const char* what;
        const char* tool;
        std::string firstWait; // the stand-in's part on the screen's first start
        const char* told;      // the reason given, before the time waited
        double limit;          // in seconds
        bool clockSetAhead;    // by 25 seconds once the wait has begun
    };
    const std::string slowXprop = "first=\"$0.first\"\n"
                                  "[ -s \"$first\" ] || { echo \"$DISPLAY\" >\"$first\"; STEP; }\n"
                                  "if [ \"$(cat \"$first\")\" = \"$DISPLAY\" ]; then sleep 2; exit 1; fi\n";
    const std::string silentServer = "if [ \"$(wc -l <\"$0.starts\")\" = 1 ]; then sleep 1; STEP; exec sleep 60; fi\n";
    const Case cases[] = {
        {"openbox's work area, an xprop that answers slowly", "xprop", slowXprop,
         "openbox did not publish the work area", 30, false},
        {"openbox's work area, the wall clock set ahead", "xprop", slowXprop, "openbox did not publish the work area",
         30, true},
        {"the X server's display, the wall clock set ahead", "Xvfb", silentServer, "the X server took no display", 30,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withoutStandIns();
        std::string body = c.firstWait;
        const std::string step = c.clockSetAhead ? "echo 25 >'" + wallClockAheadFile() + "'" : std::string(":");
        body.replace(body.find("STEP"), 4, step);
        standIn(c.tool, body + "exec \"$real\" \"$@\"\n");
        const Run r = run(150);
        ASSERT_NE(r.code, -1) << "still waiting after 150 seconds:\n" << r.told;
        EXPECT_EQ(r.code, 0) << r.told;
        EXPECT_NE(ranOn(r.told), "") << r.told;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(r.told, found,
                                      std::regex(std::string(c.told) + " [a-z]+ ([0-9]+(\\.[0-9]+)?) seconds\\.\n")))
            << r.told;
        const double waited = std::stod(found[1].str());
        EXPECT_GE(waited, c.limit) << r.told;
        EXPECT_LE(waited, r.seconds) << "the whole run took " << r.seconds << " seconds:\n" << r.told;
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
