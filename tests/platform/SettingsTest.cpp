/*
 * Checks the settings store, which keeps text under an application, a section and a key, in one
 * .settings file per application. Tests go through the free functions save, get, exists, remove
 * and deleteApplication, and look into the settings folder where the file itself matters. The
 * fixture's TempInstall supplies that folder, and gtest builds a new fixture for each test.
 * Besides names and odd characters, the tests cover files changed by other programs, several
 * processes saving at once, and the reporting of failed writes.
 */
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace settings = kiostra::settings;
using kiostra::test::TempInstall;

namespace {

class Settings : public ::testing::Test {
protected:
    // Files with another extension are left out, so the count stands for applications that have
    // settings. The comparison adds 1 or 0.
    size_t fileCount() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(install_.settingsDir()))
            n += e.path().extension() == ".settings";
        return n;
    }
    TempInstall install_;
};

} // namespace

TEST_F(Settings, NamesCompareWithoutCase)
{
    settings::save("Zentara", "Stoixeia", "kathgoria", "12");
    settings::save("Zentara", "Stoixeia", "PelathsLianikhs", "-1");
    struct Case {
        const char* app;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Case may differ in any of the three names, yet all three must match: the last two rows
    // change the section or the application and get the default.
    const Case cases[] = {
        {"Zentara", "Stoixeia", "Kathgoria", "12"},
        {"ZENTARA", "stoixeia", "KATHGORIA", "12"},
        {"zentara", "STOIXEIA", "pelathsLianikhs", "-1"},
        {"Zentara", "Timologhsh", "kathgoria", "default"}, // other section
        {"Kiostra", "Stoixeia", "kathgoria", "default"},   // other application
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::get(c.app, c.section, c.key, "default"), c.expected)
            << c.app << "/" << c.section << "/" << c.key;

    // Writing under another case replaces the one value.
    settings::save("ZENTARA", "STOIXEIA", "KATHGORIA", "7");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "kathgoria"), "7");
}

TEST_F(Settings, LeadingBlankIsPartOfTheName)
{
    settings::save("Zentara", "Stoixeia", " MeTesseraDekadika", "-1");
    // Case is ignored here but the blank is not: the same name without its blank is absent and
    // gives the default "0".
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", " metesseradekadika", "0"), "-1");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "MeTesseraDekadika", "0"), "0");
    EXPECT_FALSE(settings::exists("Zentara", "Stoixeia", "MeTesseraDekadika"));
    EXPECT_FALSE(settings::exists("Zentara", "Stoixeia", "MeTesseraDekadika "));

    // Both names now exist side by side, so saving one must leave the other at "-1".
    settings::save("Zentara", "Stoixeia", "MeTesseraDekadika", "0");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", " MeTesseraDekadika"), "-1");
}

TEST_F(Settings, AbsentValueGivesTheDefaultAndCreatesNothing)
{
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos", "0000"), "0000");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos"), "");
    EXPECT_FALSE(settings::exists("Zentara", "Stoixeia", "Kvdikos"));
    // Neither get nor exists may leave an empty file behind.
    EXPECT_EQ(fileCount(), 0u);

    settings::save("Zentara", "Stoixeia", "Epvnymia", "");
    EXPECT_TRUE(settings::exists("Zentara", "Stoixeia", "Epvnymia")); // empty is a value
    // The default stands in for an absent value, not for an empty one.
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Epvnymia", "Αγνωστη"), "");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos", "0000"), "0000");
}

TEST_F(Settings, AnyTextSurvivesTheFile)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // The keys and values hold characters that have a meaning in the file: the equals sign,
    // comment marks, brackets, backslashes and line ends. Outer blanks must survive as well.
    const Case cases[] = {
        {"Epvnymia", "Πρακτορείο Τύπου «Ο Ερμής»"},
        {"ToposApostolhs", "  blanks around  "},
        {"eq", "a=b=c"},
        {"semi", ";not a comment"},
        {"hash", "#not a comment"},
        {"brackets", "[Stoixeia]"},
        {"slashes", "C:\\Kiostra\\n\\"},
        {"lines", "one\ntwo\r\nthree"},
        {"empty", ""},
        {"key=with=equals", "1"},
        {";key", "2"},
        {"[key", "3"},
        {"\\key\\", "4"},
        {"Κλειδί", "5"},
    };
    // The section name carries a closing bracket and a line end, either of which would break its
    // header line if written as it is.
    for (const auto& c : cases)
        settings::save("Zentara", "Odd ] section\nname", c.key, c.value);

    // Read back from a copy in a fresh folder, so the text really comes from the file.
    TempInstall other;
    for (const auto& e : std::filesystem::directory_iterator(install_.settingsDir()))
        if (e.path().extension() == ".settings")
            std::filesystem::copy_file(e.path(), other.settingsDir() / e.path().filename());
    for (const auto& c : cases)
        EXPECT_EQ(settings::get("Zentara", "Odd ] section\nname", c.key, "<absent>"), c.value) << c.key;
    // A key cut at its first equals sign would turn "key=with=equals" into "key", and this lookup
    // would then find it.
    EXPECT_EQ(settings::get("Zentara", "Odd ] section\nname", "key", "<absent>"), "<absent>");
}

TEST_F(Settings, RemoveAndDeleteApplication)
{
    settings::save("Zentara", "Stoixeia", "Kvdikos", "0042");
    settings::save("Zentara", "Quelstra", "Instance", "1234");
    settings::save("Kiostra", "Polhseis", "MhdenikesTimes", "1");

    // Removal ignores case like the lookups, and it takes one key: the value in the other section
    // stays.
    settings::remove("Zentara", "quelstra", "INSTANCE");
    EXPECT_FALSE(settings::exists("Zentara", "Quelstra", "Instance"));
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos"), "0042");
    settings::remove("Zentara", "Quelstra", "Instance"); // absent: nothing happens

    settings::deleteApplication("ZENTARA");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos", "0000"), "0000");
    EXPECT_FALSE(settings::exists("Zentara", "Stoixeia", "Kvdikos"));
    EXPECT_EQ(settings::get("Kiostra", "Polhseis", "MhdenikesTimes"), "1");
    // Two applications had a file each; the one left belongs to the application that was not
    // deleted.
    EXPECT_EQ(fileCount(), 1u);

    settings::deleteApplication("Zentara"); // already gone
    // Deletion leaves no lasting mark, so a later save starts the application afresh.
    settings::save("Zentara", "Stoixeia", "Kvdikos", "0001");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kvdikos"), "0001");
}

TEST_F(Settings, ChangesMadeOutsideAreSeen)
{
    settings::save("Zentara", "Stoixeia", "Kelvadi", "100");
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kelvadi"), "100");
    // Another program rewrites the file by hand, in its own case and with a comment.
    std::filesystem::path file;
    // One application was saved, so there is a single .settings file to find.
    for (const auto& e : std::filesystem::directory_iterator(install_.settingsDir()))
        if (e.path().extension() == ".settings")
            file = e.path();
    ASSERT_FALSE(file.empty());
    {
        // The block closes the stream, which puts the new text in the file before the next get
        // reads it.
        std::ofstream out(file, std::ios::trunc);
        out << "; written by hand\r\n[STOIXEIA]\r\nKELVADI=200\r\n[Quelstra]\r\nInstance=77\r\n";
    }
    // The old 100 must not come from memory: get has to notice that the file changed.
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kelvadi"), "200");
    EXPECT_EQ(settings::get("Zentara", "quelstra", "instance"), "77");
    // A save that wrote back what this process knew earlier would drop the section added by hand,
    // so it has to start from the file's present content.
    settings::save("Zentara", "Stoixeia", "FileCopyPermit", "1");
    EXPECT_EQ(settings::get("Zentara", "Quelstra", "Instance"), "77"); // the save kept it
}

TEST_F(Settings, TwoProgramsWritingAtOnceLoseNothing)
{
    // Three writers with 40 keys each give 120 different keys. None overwrites another, so a key
    // can go missing only if a save writes back a stale copy of the file.
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kValues; ++i)
                settings::save("Zentara", "Stoixeia", "w" + std::to_string(w) + "_" + std::to_string(i), "x");
            // _exit ends the child here, without destructors or exit handlers. Returning instead
            // would let the child run on through the remaining tests.
            _exit(0);
        }
        children.push_back(pid);
    }
    // All children must have ended before the count. One that died early shows up as missing keys.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    int missing = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            missing += !settings::exists("Zentara", "Stoixeia", "w" + std::to_string(w) + "_" + std::to_string(i));
    EXPECT_EQ(missing, 0);
}

// A settings file that cannot be written (here a folder stands in its place) is reported once
// with its path, and again only after a good write has come in between.
TEST_F(Settings, WriteThatFailsIsReportedOnce)
{
    std::vector<std::string> reported;
    settings::setWriteFailureHandler([&](const std::string& file) { reported.push_back(file); });
    ASSERT_TRUE(settings::save("Zentara", "Stoixeia", "Kelvadi", "1"));
    // The file takes the application's name in lower case, whatever case the caller used.
    const auto file = install_.settingsDir() / "zentara.settings";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
    // The folder inside makes this one non-empty, so a plain remove cannot clear it out of the
    // way.
    std::filesystem::create_directories(file / "in-the-way");

    EXPECT_FALSE(settings::save("Zentara", "Stoixeia", "Kelvadi", "2"));
    EXPECT_FALSE(settings::save("Zentara", "Stoixeia", "Kelvadi", "3"));
    // Two saves failed, yet the path was reported once.
    EXPECT_EQ(reported, std::vector<std::string>{file.string()});
    EXPECT_TRUE(settings::save("Kiostra", "Polhseis", "MhdenikesTimes", "1")); // other files still work

    // With the way clear, the save that follows succeeds and arms the report again, so the next
    // failure brings the total to 2.
    std::filesystem::remove_all(file);
    EXPECT_TRUE(settings::save("Zentara", "Stoixeia", "Kelvadi", "4"));
    EXPECT_EQ(settings::get("Zentara", "Stoixeia", "Kelvadi"), "4");
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "in-the-way");
    EXPECT_FALSE(settings::save("Zentara", "Stoixeia", "Kelvadi", "5"));
    EXPECT_EQ(reported.size(), 2u);
    // The handler refers to the local vector, so it is taken off before that vector goes out of
    // scope.
    settings::setWriteFailureHandler({});
    std::filesystem::remove_all(file);
}
