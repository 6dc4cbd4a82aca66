/*
 * Looks up one text value in an ini file whose bytes are in code page 1253, returning it as UTF-8.
 * readIniString() loads the whole file and scans it line by line for the section and then the key,
 * giving the caller's default when either is absent or the file cannot be read. iniCaption() finds
 * the file in the program folder and hands it to that scan. Nothing is cached, so an edit to the
 * file shows at the next call.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Environment.h"

#include <QDebug>
#include <QString>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kiostra {

namespace {

// The private-profile read copies into a buffer of 255 characters: 254 and the null.
constexpr size_t kMaxValue = 254;

// Dropping the carriage return lets files with CRLF line ends work, since lines are split at the
// line feed. The result is a view into the caller's text.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool sameName(std::string_view fileBytes, std::string_view utf8Name)
{
    // A Greek letter is one byte in the file and two in the UTF-8 name, so both sides become
    // QString before comparing.
    const QString a = QString::fromStdString(codepage::cp1253ToUtf8(fileBytes));
    const QString b = QString::fromUtf8(utf8Name.data(), static_cast<qsizetype>(utf8Name.size()));
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::string readIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    // A file that cannot be read (a folder of that name, a read error) is no override at all.
    std::string text;
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            return std::string(defaultValue);
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::string(defaultValue);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return std::string(defaultValue);
    } catch (const std::exception& e) {
        qWarning().noquote() << "cannot read" << QString::fromStdString(file.string()) << ":" << e.what();
        return std::string(defaultValue);
    }

    const std::string_view wantSection = trim(section);
    const std::string_view wantKey = trim(key);
    bool inSection = false;
    bool seenSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed ends at the end of the text; start then passes the size
        // and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (seenSection && inSection)
                break; // only the first section of that name counts
            const auto close = line.find(']');
            // A missing bracket is tolerated: "[Main" and "[Main] x" both give "Main".
            const std::string_view name =
                trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            inSection = sameName(name, wantSection);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The first = divides the line, so "a=b=c" is key a with value "b=c". A line without one
        // is skipped.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (!sameName(trim(line.substr(0, eq)), wantKey))
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        // The limit counts file bytes before conversion, so the UTF-8 result can be longer. The
        // second trim removes blanks the cut may leave at the end.
        if (value.size() > kMaxValue)
            value = trim(value.substr(0, kMaxValue));
        // The first matching key wins, and "key=" returns an empty text, not the default.
        return codepage::cp1253ToUtf8(value);
    }
    return std::string(defaultValue);
}

std::string iniCaption(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const std::filesystem::path dir = env::programDir();
    std::filesystem::path file = dir / "zentara.ini";
    std::error_code ec;
    // The exact name is tried first; the folder is searched only when it is absent. If no name
    // matches, file still points at the missing one and the default results.
    if (!std::filesystem::exists(file, ec)) {
        // Files copied from the old system keep whatever case they had there.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const QString name = QString::fromStdString(entry.path().filename().string());
            if (name.compare(QStringLiteral("zentara.ini"), Qt::CaseInsensitive) == 0) {
                file = entry.path();
                break;
            }
        }
    }
    // Values from the file are trimmed already; this trim also covers the default.
    return std::string(trim(readIniString(file, section, key, defaultValue)));
}

} // namespace kiostra
