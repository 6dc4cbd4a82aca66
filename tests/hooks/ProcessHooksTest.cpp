// Nothing one test installs in the process outlives it: every process-wide value is either
// shared state that resetSharedState puts back, a ProcessHook, or listed below with why it
// needs no reset.
#include "common/Counters.h"
#include "common/SharedState.h"
#include "items/MinimumQuantities.h"
#include "masters/MenuGate.h"
#include "masters/PrinterList.h"
#include "platform/Environment.h"
#include "platform/ProcessHook.h"
#include "platform/Settings.h"
#include "tests/support/ProductSources.h"
#include "tests/support/TempInstall.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace kiostra::test {
namespace {

TEST(ProcessHooks, GoBackToTheValueTheyWereMadeWith)
{
    ProcessHook<std::array<bool, 2>> record{{true, false}};
    ProcessHook<std::function<int()>> source;
    *record = {false, true};
    *source = [] { return 7; };
    resetProcessHooks();
    EXPECT_EQ(*record, (std::array<bool, 2>{true, false}));
    EXPECT_FALSE(*source);
}

// Each hook the programs or the tests install, set as a test would and seen through the
// module's own functions after the tests' reset.
TEST(ProcessHooks, SharedStateResetPutsBackWhatTestsInstall)
{
    TempInstall install;
    int calls = 0;
    struct Case {
        const char* hook;
        std::function<void()> install;
        std::function<bool()> atStart;
    };
    const Case cases[] = {
        {"minute clock", [] { setMinuteClock([] { return QDateTime(QDate(2001, 1, 1), QTime(9, 0)); }); },
         [] { return std::abs(MinuteClockNow().secsTo(QDateTime::currentDateTime())) < 60; }},
        {"free space", [] { env::setFreeBytesOverride([](const std::filesystem::path&) { return uintmax_t(4096); }); },
         [&] { return env::freeBytes(install.root()) != 4096; }},
        {"settings write failure", [&] { settings::setWriteFailureHandler([&](const std::string&) { ++calls; }); },
         [&] {
             const auto file = install.settingsDir() / "zentara.settings";
             std::filesystem::remove_all(file);
             std::filesystem::create_directories(file / "in-the-way");
             const bool saved = settings::save("Zentara", "Stoixeia", "Kelvadi", "1");
             std::filesystem::remove_all(file);
             return !saved && calls == 0;
         }},
        {"printer list", [] { masters::setPrinterSource([] { return std::vector<std::string>{"FAKE LQ"}; }); },
         [] {
             std::vector<std::string> installed;
             for (const QString& name : QPrinterInfo::availablePrinterNames())
                 installed.push_back(name.toStdString());
             return masters::installedPrinters() == installed;
         }},
        {"menu groups",
         [&] {
             masters::setMenuGroupSetter([&](masters::MenuGroup, bool) { ++calls; });
             masters::setMenuGroupEnabled(masters::MenuGroup::Pela, false);
             calls = 0;
         },
         [&] {
             const bool recordBack = masters::menuGroupEnabled(masters::MenuGroup::Pela);
             masters::setMenuGroupEnabled(masters::MenuGroup::Kinh, true);
             return recordBack && calls == 0;
         }},
        {"shortage ticker", [&] { items::setShortageTickerHook([&](int) { ++calls; }); },
         [&] {
             items::NotifyShortageTicker(5000);
             return calls == 0;
         }},
        {"shortage report",
         [] { items::setShortageReportOpener([](const std::string&, const WindowContext&, Messages&, QWidget*) {}); },
         [] { return !items::ShortageReportAvailable(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        calls = 0;
        c.install();
        resetSharedState();
        EXPECT_TRUE(c.atStart());
    }
}

// --- The sources hold to it ------------------------------------------------------------------

const std::filesystem::path kRoot = KIOSTRA_SOURCE_DIR;

// Process-wide values that need no reset, by file and name.
const std::map<std::pair<std::string, std::string>, const char*> kNeedNoReset = {
    {{"shell/WindowRegistry.cpp", "windows"},
     "the program's wiring: main() registers every window once; a test that registers a name "
     "unregisters it"},
    {{"shell/MainWindow.cpp", "g_mainWindow"},
     "the live main window, set by its constructor, cleared by its destructor"},
    {{"newcompany/NewCompany.cpp", "scratchInUse"}, "the scratch folders of a creation under way, held while it runs"},
    {{"platform/Settings.cpp", "g_cache"},
     "a cache of settings files, checked against each file's stamp at every read"},
    {{"common/Counters.cpp", "texts"}, "statement texts made from a counter's name alone"},
    {{"platform/ProcessHook.cpp", "r"}, "the list of the hooks themselves"},
    {{"platform/GreekText.cpp", "folded"}, "one thread's scratch buffer, filled anew at every use"},
    {{"widgets/NoCodeGuard.cpp", "beeps"}, "a count that only grows: a test compares it before and after"},
    {{"shell/Startup.cpp", "signalRead"}, "the pipe of the signals that end the program, made once by its main"},
    {{"shell/Startup.cpp", "signalWrite"}, "the pipe of the signals that end the program, made once by its main"},
};

// Template arguments out, so that a declaration reads "type name;".
std::string withoutTemplateArguments(std::string line)
{
    static const std::regex inner(R"(<[^<>;]*>)");
    for (std::string previous; previous != line;) {
        previous = line;
        line = std::regex_replace(line, inner, "");
    }
    return line;
}

struct Declaration {
    std::string file, type, name;
};

// "static inline std::string name" → "std::string"; empty for a constant or for a statement
// that only looks like a declaration.
std::string variableType(const std::string& words)
{
    static const std::set<std::string> storage{"static", "inline", "thread_local", "mutable"};
    static const std::set<std::string> notAVariable{
        "const",    "constexpr", "return", "using",         "typedef", "namespace", "struct", "class", "enum",
        "template", "extern",    "friend", "static_assert", "else",    "delete",    "throw",  "case",  "goto"};
    std::istringstream in(words);
    std::string type;
    for (std::string word; in >> word;) {
        if (notAVariable.count(word))
            return {};
        if (storage.count(word))
            continue;
        type += type.empty() ? word : " " + word;
    }
    return type;
}

// Function-local and class statics, and variables at namespace scope (the house style does not
// indent namespaces), that are not constant. The shared state has its own test below.
std::vector<Declaration> processWideVariables()
{
    static const std::regex indentedStatic(R"(^\s+((?:static|thread_local)\s+[\w:\s*&]*?)[\s*&]+(\w+)\s*(?:;|=|\{))");
    static const std::regex namespaceScope(R"(^([\w:][\w:\s*&]*?)[\s*&]+(\w+)\s*(?:;|=|\{))");
    std::vector<Declaration> out;
    EachProductSourceLine(kRoot, [&](const std::string& file, int, const std::string& text) {
        const std::string line = withoutTemplateArguments(text.substr(0, text.find("//")));
        std::smatch m;
        if (!std::regex_search(line, m, indentedStatic) &&
            (file == "common/SharedState.h" || !std::regex_search(line, m, namespaceScope)))
            return;
        if (const std::string type = variableType(m[1].str()); !type.empty())
            out.push_back({file, type, m[2].str()});
    });
    return out;
}

TEST(ProcessHooks, EveryProcessWideValueIsResetOrSaysWhyNot)
{
    const auto declarations = processWideVariables();
    std::set<std::string> seenHooks;
    std::ostringstream unlisted;
    for (const Declaration& d : declarations) {
        if (d.type == "ProcessHook") {
            seenHooks.insert(d.file);
            continue;
        }
        if (d.type == "std::mutex" || kNeedNoReset.count({d.file, d.name}))
            continue;
        unlisted << d.file << ": " << d.type << " " << d.name << "\n";
    }
    EXPECT_TRUE(unlisted.str().empty())
        << "keep these in a ProcessHook (platform/ProcessHook.h), so that the tests' reset puts them back, or "
           "say in kNeedNoReset why they need none:\n"
        << unlisted.str();
    // The scan still sees the hooks it is meant to see.
    for (const char* file : {"common/Counters.cpp", "platform/Environment.cpp", "sales/SalesWindow.cpp"})
        EXPECT_TRUE(seenHooks.count(file)) << file;
    for (const auto& [where, why] : kNeedNoReset)
        EXPECT_TRUE(std::any_of(declarations.begin(), declarations.end(),
                                [&](const Declaration& d) { return d.file == where.first && d.name == where.second; }))
            << where.first << ": " << where.second << " is gone; take it off the list";
}

// A variable added to the shared state is put back by resetSharedState too.
TEST(ProcessHooks, SharedStateResetNamesEveryVariable)
{
    std::ifstream header(kRoot / "common/SharedState.h");
    std::ifstream source(kRoot / "common/SharedState.cpp");
    std::stringstream body;
    body << source.rdbuf();
    const std::string reset = body.str().substr(body.str().find("void resetSharedState()"));
    static const std::regex variable(R"(^inline\s+[\w:<>, ]+?\s+(\w+)\s*(?:=|;|\{))");
    std::set<std::string> seen;
    for (std::string line; std::getline(header, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, variable))
            continue;
        seen.insert(m[1].str());
        EXPECT_TRUE(std::regex_search(reset, std::regex("\\b" + m[1].str() + "\\b"))) << m[1].str();
    }
    // The scan still sees the variables of every kind of declaration the header has: a
    // namespaced template without a value, a value with a comment after it, a fixed-width
    // integer.
    for (const char* name : {"CounterTable", "EventsLive", "SerenaSequence"})
        EXPECT_TRUE(seen.count(name)) << name;
}

} // namespace
} // namespace kiostra::test
