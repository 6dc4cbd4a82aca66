// A database file is opened only through the engine: closing any other descriptor of it drops
// the locks the engine holds for this process's connections (see platform/DatabaseFile.cpp, the
// one place that opens one otherwise). The files the program opens itself are listed here by
// the line that opens them, each with what it is; anything else that opens a file is a fault.
#include "tests/support/ProductSources.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace kiostra::test {
namespace {

// File streams, the C library's and the system's opens, Qt's files, and copies (which open
// their source).
const std::regex kOpens(
    R"(\b(?:std::)?(?:basic_)?[io]?fstream\b|\b(?:std::)?f(?:re)?open\s*\(|(?:^|\W)::open(?:at)?\s*\(|)"
    R"(\bcreat\s*\(|\bQ(?:Save|Temporary)?File\b|\bcopy_file\s*\(|\b(?:fs|filesystem)::copy\s*\()");

struct Allowed {
    const char* file; // relative to the source folder
    const char* line; // a part of the line that opens
    const char* what; // the file it opens: never a database
};

const Allowed kAllowed[] = {
    {"platform/DatabaseFile.cpp", "::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL",
     "the one place: a database file that did not exist"},
    {"platform/DatabaseFile.cpp", "::open(file.c_str(), O_RDONLY | O_CLOEXEC",
     "the one place: a database file no connection of the process holds"},
    {"platform/DatabaseFile.cpp", "::open(file.c_str(), (::access(file.c_str(), W_OK) == 0",
     "the one place: a database file no connection of the process holds, kept open until none does"},
    {"platform/DatabaseFile.cpp", "::open(folder.c_str(), O_RDONLY | O_DIRECTORY", "a folder, to sync its entries"},
    {"platform/IniFile.cpp", "std::ifstream in(file, std::ios::binary)", "zentara.ini"},
    {"platform/Environment.cpp", "std::ifstream in(proc / \"cmdline\"", "a process's command line under /proc"},
    {"platform/Settings.cpp", "std::fopen(path.c_str(), \"rb\")", "a settings file"},
    {"platform/Settings.cpp", "::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC", "a settings file's new text"},
    {"platform/Settings.cpp", "::open(file.c_str(), O_RDWR | O_CREAT", "the settings folder's lock"},
    {"platform/SerialPort.cpp", "::open(device.c_str()", "a serial port"},
    {"platform/NewFile.cpp", "::open(file.c_str(), O_RDWR | kFlags", "the program folder's creation lock"},
    {"platform/NewFile.cpp", "::open(file.c_str(), O_RDONLY | kFlags", "the program folder's creation lock"},
    {"platform/NewFile.cpp", "::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL",
     "the program folder's creation lock, made under its maker's name"},
    {"platform/NewFile.cpp", "std::ifstream pidMax(\"/proc/sys/kernel/pid_max\")",
     "the system's highest process number"},
    {"platform/NewFile.cpp", "std::ifstream bootId(\"/proc/sys/kernel/random/boot_id\")", "the running system's id"},
    {"newcompany/NewCompany.cpp", "std::ifstream stat(\"/proc/\"", "a process's start under /proc"},
    {"newcompany/NewCompany.cpp", "std::ifstream proc(\"/proc/stat\")", "the boot time under /proc"},

    {"sales/SalesWindow.h", "std::ofstream itemsFile_", "tim_eidh.txt, the sold items' list"},
    {"reports/PageStore.h", "std::unique_ptr<QTemporaryFile> file_", "a report's laid-out pages"},
    {"reports/PageStore.cpp", "std::make_unique<QTemporaryFile>(folder", "a report's laid-out pages"},
};

TEST(OpenGuard, NoProductSourceOpensAFileOutsideTheEngineUnlessListed)
{
    std::vector<std::string> unlisted;
    std::vector<int> uses(std::size(kAllowed), 0);
    const auto missing =
        EachProductSourceLine(KIOSTRA_SOURCE_DIR, [&](const std::string& file, int n, const std::string& line) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, 2, "//") == 0 ||
                line.compare(start, 8, "#include") == 0 || !std::regex_search(line, kOpens))
                return;
            bool listed = false;
            for (size_t i = 0; i < std::size(kAllowed); ++i)
                if (file == kAllowed[i].file && line.find(kAllowed[i].line) != std::string::npos) {
                    ++uses[i];
                    listed = true;
                }
            if (!listed)
                unlisted.push_back(file + ":" + std::to_string(n) + ": " + line);
        });
    ASSERT_TRUE(missing.empty()) << missing.front();
    std::string list;
    for (const auto& u : unlisted)
        list += u + "\n";
    EXPECT_TRUE(unlisted.empty()) << "read database files through the engine (platform/Database.h) or "
                                     "platform/DatabaseFile.h; list any other file opened here:\n"
                                  << list;
    // A listed open that is gone takes its line off the list, so none stands for a new one.
    for (size_t i = 0; i < std::size(kAllowed); ++i)
        EXPECT_EQ(uses[i], 1) << kAllowed[i].file << ": " << kAllowed[i].line;
}

// The guard sees what it must: each of these lines opens a file.
TEST(OpenGuard, RecognisesTheWaysToOpenAFile)
{
    for (const char* line : {
             "    std::ifstream in(file, std::ios::binary);",
             "    std::ofstream out(path);",
             "    std::fstream f;",
             "    if (FILE* f = std::fopen(path.c_str(), \"rb\")) {",
             "    FILE* f = fopen(p, \"r\");",
             "    const int fd = ::open(path.c_str(), O_RDONLY);",
             "    QFile file(path);",
             "    std::filesystem::copy_file(from, to);",
             "    fs::copy(from, to);",
         })
        EXPECT_TRUE(std::regex_search(line, kOpens)) << line;
    for (const char* line : {
             "    auto db = Database::open(path, Database::OpenMode::Peek);",
             "    bool SerialPort::open(const std::string& device)",
             "    link.open(1);",
             "    const auto size = std::filesystem::file_size(file, ec);",
         })
        EXPECT_FALSE(std::regex_search(line, kOpens)) << line;
}

} // namespace
} // namespace kiostra::test
