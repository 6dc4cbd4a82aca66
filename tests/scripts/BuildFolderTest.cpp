// scripts/run.sh and scripts/test.sh on one build folder: a till started while the tests run, or
// both started at once, leave the tests green and the till on programs built from the sources.
// The scripts run here as they are, on a stand-in tree (tests/scripts/project) that builds in
// seconds and writes down in events.log each configure, each compile, each test run and what
// its program says when it starts. Only the package installer is left out, and the machine is
// said to have the Greek locale, so that nothing is installed.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kiostra::test {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

void write(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether `condition` came true within `seconds`.
bool within(int seconds, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Whether `p` has ended, or ends within `seconds`.
bool ended(QProcess& p, int seconds)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(seconds * 1000);
}

// A copy of the scripts beside the stand-in tree, in a temporary folder.
class StandInTree {
public:
    StandInTree()
    {
        const fs::path source = KIOSTRA_SOURCE_DIR;
        fs::copy(source / "tests/scripts/project", root_, fs::copy_options::recursive);
        fs::copy(source / "scripts", root_ / "scripts", fs::copy_options::recursive);
        write(root_ / "scripts/deps.sh", "#!/usr/bin/env bash\n");
        fs::create_directory(root_ / "tools");
        fs::create_directory(root_ / "home");
        write(root_ / "tools/locale", "#!/bin/sh\nprintf 'C\\nC.utf8\\nel_GR.utf8\\nPOSIX\\n'\n");
        fs::permissions(root_ / "tools/locale", fs::perms::owner_all);
    }

    // A built tree, configured as the scripts configure it, with nothing written down yet.
    void build()
    {
        ASSERT_TRUE(folder_.isValid());
        const auto build = start("build", {"scripts/build.sh", "-DKIOSTRA_WERROR=ON"});
        ASSERT_TRUE(build->waitForFinished(120000));
        ASSERT_EQ(build->exitCode(), 0) << said("build");
        write(root_ / "events.log", "");
    }

    // Starts a script of the copy; what it says goes to <name>.out.
    std::unique_ptr<QProcess> start(const std::string& name, const QStringList& command) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH",
                           QString::fromStdString((root_ / "tools").string()) + ":" + environment.value("PATH"));
        environment.insert("KIOSTRA_PROGRAM_DIR", QString::fromStdString((root_ / "program").string()));
        environment.insert("KIOSTRA_SETTINGS_DIR", QString::fromStdString((root_ / "settings").string()));
        environment.remove("KIOSTRA_BUILD_DIR");
        // The runner's home stays untouched by what the scripts and the tools they run keep there.
        environment.insert("HOME", QString::fromStdString((root_ / "home").string()));
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment);
        p->setWorkingDirectory(QString::fromStdString(root_.string()));
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(QString::fromStdString((root_ / (name + ".out")).string()));
        p->start("bash", command);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    std::string said(const std::string& name) const { return read(root_ / (name + ".out")); }

    Events events() const
    {
        Events out;
        std::istringstream lines(read(root_ / "events.log"));
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
        return out;
    }

    bool logged(const std::string& event) const
    {
        const Events all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

    void changeTheProgram() const { write(root_ / "version.h", "#define VERSION \"2\"\n"); }

    // The stand-in's test run ends (at once, when it has not begun yet).
    void releaseTheTests() const { write(root_ / "release", ""); }

    // Both scripts ended well.
    void expectBothSucceed(QProcess& tests, QProcess& till) const
    {
        ASSERT_TRUE(ended(tests, 120)) << said("test");
        ASSERT_TRUE(ended(till, 120)) << said("run");
        EXPECT_EQ(tests.exitCode(), 0) << said("test");
        EXPECT_EQ(till.exitCode(), 0) << said("run");
    }

private:
    QTemporaryDir folder_;
    fs::path root_ = folder_.path().toStdString();
};

// The start: a till started while the tests run. One whose programs are built starts at
// once, configuring and building nothing under the tests; one whose source changed says once
// that it waits, and builds and starts when both passes of the tests have ended.
TEST(BuildFolder, ATillStartedWhileTheTestsRunLeavesThemAlone)
{
    struct Case {
        const char* what;
        bool sourceChanged;
        Events events;
        int waitingLines;
    };
    const Case cases[] = {
        {"nothing to build", false, {"tests begin", "till 1", "tests end", "tests begin", "tests end"}, 0},
        {"its source changed during the tests",
         true,
         {"tests begin", "tests end", "tests begin", "tests end", "compile till.c", "compiled till.c", "till 2"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInTree tree;
        ASSERT_NO_FATAL_FAILURE(tree.build());
        const auto tests = tree.start("test", {"scripts/test.sh"});
        ASSERT_TRUE(within(60, [&] { return tree.logged("tests begin"); })) << tree.said("test");
        if (c.sourceChanged)
            tree.changeTheProgram();
        const auto till = tree.start("run", {"scripts/run.sh"});
        if (c.sourceChanged) {
            ASSERT_TRUE(within(
                30, [&] { return tree.said("run").find("waiting for") != std::string::npos || ended(*till, 0); }));
            EXPECT_FALSE(ended(*till, 0)) << tree.said("run");
        } else {
            EXPECT_TRUE(ended(*till, 30)) << tree.said("run");
        }
        tree.releaseTheTests();
        tree.expectBothSucceed(*tests, *till);
        EXPECT_EQ(tree.events(), c.events) << tree.said("test") << tree.said("run");
        std::istringstream lines(tree.said("run"));
        int waiting = 0;
        for (std::string line; std::getline(lines, line);)
            waiting += line.rfind("waiting for build/", 0) == 0;
        EXPECT_EQ(waiting, c.waitingLines) << tree.said("run");
    }
}

// Both started at once on a built tree with one source changed: it is compiled once, by one of
// them, nothing is configured again or built while the tests run, and the till starts on it.
TEST(BuildFolder, TheTestsAndATillStartedTogetherBothSucceed)
{
    StandInTree tree;
    ASSERT_NO_FATAL_FAILURE(tree.build());
    tree.changeTheProgram();
    tree.releaseTheTests();
    const auto tests = tree.start("test", {"scripts/test.sh"});
    const auto till = tree.start("run", {"scripts/run.sh"});
    tree.expectBothSucceed(*tests, *till);
    Events built;
    long tillStarted = -1;
    for (const std::string& event : tree.events()) {
        if (event.rfind("till ", 0) == 0) {
            EXPECT_EQ(event, "till 2");
            EXPECT_EQ(tillStarted, -1) << "started twice";
            tillStarted = static_cast<long>(built.size());
        } else {
            built.push_back(event);
        }
    }
    EXPECT_EQ(built,
              (Events{"compile till.c", "compiled till.c", "tests begin", "tests end", "tests begin", "tests end"}))
        << tree.said("test") << tree.said("run");
    EXPECT_GE(tillStarted, 2) << "the till started before its program was built";
}

} // namespace
} // namespace kiostra::test
