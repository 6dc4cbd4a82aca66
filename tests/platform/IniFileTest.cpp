/*
 * Checks how values are read from INI files stored in Windows-1253 and handed back as UTF-8.
 * writeIni produces the files, readIniString is tested on explicit paths, and iniCaption on the
 * file it finds in the program folder. Whatever goes wrong on the way, be it a missing file,
 * section or key, the caller's default must come back unchanged.
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kiostra;

namespace {

void writeIni(const std::filesystem::path& file, const std::string& utf8Text)
{
    // Binary mode keeps the line endings exactly as the test spells them, as both \r\n and a bare
    // \n are tried.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << codepage::utf8To1253(utf8Text);
}

} // namespace

TEST(IniFile, ReadsWindows1253TextWithoutCase)
{
    test::TempInstall install;
    const auto file = install.root() / "test.ini";
    const std::string a250(250, 'a');
    const std::string long300 = a250 + "    " + std::string(46, 'b'); // the cut lands in the blanks
    // Values are cut to 254 characters first and trimmed afterwards. Long keeps 250 a's and 4
    // blanks, and trimming leaves a250; Longer has 257 characters and loses its "eee".
    const std::string exact254 = std::string(253, 'c') + "d";
    writeIni(file,
             "; Λεζάντες\r\n"
             "[Login]\r\n"
             "caption=Είσοδος χρήστη\r\n"
             ";Caption2=σχόλιο\r\n"
             "[StoixeiaKatasthmatos]\r\n"
             "  Caption =   Στοιχεία του καταστήματος   \r\n"
             "Long=" +
                 long300 +
                 "\r\n"
                 "Exact=" +
                 exact254 +
                 "\r\n"
                 "Longer=" +
                 exact254 +
                 "eee\r\n"
                 "Empty=\r\n"
                 "NoEquals\r\n"
                 "[ Parastatika ]\n"
                 "Caption=Παραστατικά\n");

    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    // "Empty=" is a key with an empty value and so wins over the default, while a line without an
    // equals sign is no key. Blanks around keys, values and section names do not count.
    const Case cases[] = {
        {"Login", "caption", "Είσοδος χρήστη"},
        {"LOGIN", "CAPTION", "Είσοδος χρήστη"},
        {"login", "Caption2", "default"}, // a comment line is no key
        {"StoixeiaKatasthmatos", "caption", "Στοιχεία του καταστήματος"},
        {"StoixeiaKatasthmatos", "Long", a250},
        {"StoixeiaKatasthmatos", "Exact", exact254},
        {"StoixeiaKatasthmatos", "Longer", exact254},
        {"StoixeiaKatasthmatos", "Empty", ""},
        {"StoixeiaKatasthmatos", "NoEquals", "default"},
        {"Parastatika", "Caption", "Παραστατικά"},
        {"Login", "Long", "default"},          // key of another section
        {"Promhueytes", "Caption", "default"}, // missing section
    };
    for (const auto& c : cases)
        EXPECT_EQ(readIniString(file, c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(readIniString(install.root() / "missing.ini", "Login", "caption", "Δώστε κωδικό πρόσβασης"),
              "Δώστε κωδικό πρόσβασης");
}

TEST(IniFile, CaptionComesFromTheProgramFolder)
{
    test::TempInstall install;
    // There is no INI file yet. The same call after writing one must see it, so its absence may
    // not be remembered.
    EXPECT_EQ(iniCaption("Pelatologio", "Caption", "Πελατολόγιο"), "Πελατολόγιο");
    // A file copied from the old system may carry its name in capitals.
    writeIni(install.programDir() / "ZENTARA.INI", "[Pelatologio]\r\nCaption=Πελάτες\r\n");
    EXPECT_EQ(iniCaption("Pelatologio", "Caption", "Πελατολόγιο"), "Πελάτες");
    EXPECT_EQ(iniCaption("Promhueytes", "Caption", "Προμηθευτές"), "Προμηθευτές");
}

// A zentara.ini that cannot be read (here a folder of that name) leaves the built-in caption.
TEST(IniFile, UnreadableFileGivesTheBuiltInCaption)
{
    test::TempInstall install;
    // The name exists, so a check for existence alone would not lead to the default; the failed
    // read has to.
    std::filesystem::create_directory(install.programDir() / "zentara.ini");
    EXPECT_EQ(iniCaption("Login", "caption", "Δώστε κωδικό πρόσβασης"), "Δώστε κωδικό πρόσβασης");
    EXPECT_EQ(readIniString(install.programDir() / "zentara.ini", "Login", "caption", "x"), "x");
}
