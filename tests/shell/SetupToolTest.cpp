// The installation's set-up tool as scripts/run.sh and scripts/admin-password.sh run it: the
// administrator it makes opens user maintenance, its password is told plainly and last, and a
// lost password is replaced by a new one, stored as a hash like the first; the password told at
// the start is told again when the program ends only while it still holds.
#include "platform/Settings.h"
#include "shell/Login.h"
#include "tests/support/TempInstall.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kiostra::test {
namespace {

struct ToolRun {
    int code = -1;
    QString out;
};

// Runs the tool beside the test binaries with `input` on its standard input (not a terminal).
ToolRun setupTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/kiostra-setup", arguments);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

std::string storedHash()
{
    return settings::get(shell::kInstallationApp, shell::kInstallationSection, shell::kAdministratorPassword);
}

// The generated password, from the line that tells it; empty when none is told.
QString toldPassword(const QString& out)
{
    const auto m =
        QRegularExpression("^Administrator password: +(\\S+)$", QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(SetupTool, MakesTheAdministratorOnceAndReplacesALostPassword)
{
    TempInstall install;
    const ToolRun first = setupTool({"installation"});
    ASSERT_EQ(first.code, 0);
    const QString password = toldPassword(first.out);
    ASSERT_EQ(password.size(), 10) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("Administrator (login name): ADMIN"));
    const std::string hash = storedHash();
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find(password.toStdString()), std::string::npos);
    EXPECT_TRUE(shell::isAdministrator("admin", password.toStdString()));

    // Made already: a second run changes nothing and tells nothing.
    const ToolRun again = setupTool({"installation"});
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.isEmpty()) << again.out.toStdString();
    EXPECT_EQ(storedHash(), hash);

    struct Case {
        const char* typed;
        bool generated;
    };
    const Case cases[] = {{"neos7\n", false}, {"\n", true}};
    std::string previous = password.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const ToolRun changed = setupTool({"password"}, c.typed);
        ASSERT_EQ(changed.code, 0);
        const std::string now = c.generated ? toldPassword(changed.out).toStdString() : "NEOS7";
        ASSERT_FALSE(now.empty()) << changed.out.toStdString();
        EXPECT_EQ(storedHash().rfind("$argon2id$", 0), 0u);
        EXPECT_EQ(storedHash().find(now), std::string::npos);
        EXPECT_TRUE(shell::isAdministrator("ADMIN", now));
        EXPECT_FALSE(shell::isAdministrator("ADMIN", previous));
        previous = now;
    }
}

// scripts/run.sh hands what the set-up told at the start to the reminder when the program ends.
TEST(SetupTool, TellsThePasswordAgainAtTheEndOnlyWhileItHolds)
{
    TempInstall install;
    const ToolRun first = setupTool({"installation"});
    ASSERT_EQ(first.code, 0);
    const QString password = toldPassword(first.out);
    ASSERT_FALSE(password.isEmpty()) << first.out.toStdString();

    const ToolRun holding = setupTool({"reminder"}, first.out.toUtf8());
    EXPECT_EQ(holding.code, 0);
    EXPECT_EQ(holding.out, first.out);

    // A password typed at the start is not told, so the reminder has only the name to repeat.
    const QString typed = "Administrator (login name): ADMIN\n";
    EXPECT_EQ(setupTool({"reminder"}, typed.toUtf8()).out, typed);

    ASSERT_EQ(setupTool({"password"}, "neos7\n").code, 0);
    const ToolRun replaced = setupTool({"reminder"}, first.out.toUtf8());
    EXPECT_EQ(replaced.code, 0);
    EXPECT_FALSE(replaced.out.contains(password)) << replaced.out.toStdString();
    EXPECT_TRUE(toldPassword(replaced.out).isEmpty()) << replaced.out.toStdString();
    EXPECT_TRUE(replaced.out.contains("Administrator (login name): ADMIN"));
    EXPECT_TRUE(replaced.out.contains("has been replaced")) << replaced.out.toStdString();
}

} // namespace
} // namespace kiostra::test
