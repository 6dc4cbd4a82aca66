#include "platform/Settings.h"

#include "platform/Environment.h"
#include "platform/ProcessHook.h"

#include <QString>
#include <QtDebug>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// One file per application in the settings folder, named after the application folded to
// lower case with the ending ".settings". Its text is UTF-8:
//
//   [section]
//   name=value
//
// Names are stored folded to lower case and read folded, so a file written by hand may use
// any case. Nothing is trimmed: a name keeps its blanks. A backslash escapes the characters
// that would otherwise end or start something: "\\" "\n" "\r" everywhere, "\=" in a name,
// "\]" in a section, and a leading "\;" "\#" "\[" on a name. Lines starting with ';' or '#'
// are comments. A write replaces the whole file through a temporary file and a rename, under
// an advisory lock (".settings.lock" in the same folder) so that two programs writing at
// once do not lose each other's values.

namespace kiostra::settings {

namespace {

using Section = std::map<std::string, std::string>;
using Store = std::map<std::string, Section>;

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const Stamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
            mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct Cached {
    Stamp stamp;
    Store store;
};

std::mutex g_mutex;
std::map<std::string, Cached> g_cache; // by file path

std::string fold(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::filesystem::path fileOf(std::string_view app)
{
    std::string name = fold(app);
    // The application name is ours, but never let it leave the folder.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return env::settingsDir() / (name + ".settings");
}

bool statFile(const std::string& path, Stamp& s)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return true;
}

std::string escape(std::string_view s, std::string_view alsoEscaped, bool guardFirst)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (alsoEscaped.find(c) != std::string_view::npos ||
                 (guardFirst && i == 0 && (c == ';' || c == '#' || c == '[')))
            out += '\\', out += c;
        else
            out += c;
    }
    return out;
}

// Reads up to an unescaped `stop` (or the end); `pos` ends on the stop character.
std::string unescape(std::string_view line, size_t& pos, char stop)
{
    std::string out;
    while (pos < line.size() && line[pos] != stop) {
        char c = line[pos++];
        if (c == '\\' && pos < line.size()) {
            c = line[pos++];
            if (c == 'n')
                c = '\n';
            else if (c == 'r')
                c = '\r';
        }
        out += c;
    }
    return out;
}

Store parse(const std::string& text)
{
    Store store;
    Section* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        size_t pos = 0;
        if (line[0] == '[') {
            pos = 1;
            current = &store[fold(unescape(line, pos, ']'))];
            continue;
        }
        if (!current)
            continue; // a value outside any section belongs to nothing
        std::string key = fold(unescape(line, pos, '='));
        if (pos >= line.size())
            continue; // no '=': not a value line
        ++pos;
        (*current)[key] = unescape(line, pos, '\0');
    }
    return store;
}

std::string serialize(const Store& store)
{
    std::string out;
    for (const auto& [section, values] : store) {
        if (values.empty())
            continue;
        out += '[' + escape(section, "]", false) + "]\n";
        for (const auto& [key, value] : values)
            out += escape(key, "=", true) + '=' + escape(value, "", false) + '\n';
        out += '\n';
    }
    return out;
}

std::string readWhole(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The current contents of `path` (empty when the file is missing); call with g_mutex held.
Store& load(const std::string& path)
{
    Stamp now;
    if (!statFile(path, now)) {
        Cached& c = g_cache[path];
        c.stamp = Stamp{};
        c.store.clear();
        return c.store;
    }
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.stamp == now)
        return it->second.store;
    Cached& c = g_cache[path];
    c.store = parse(readWhole(path));
    c.stamp = now;
    return c.store;
}

// Atomic replace: a half-written file never takes the place of the old one.
bool writeAtomic(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Held while a change reads, modifies and rewrites a file.
class WriteLock {
public:
    WriteLock()
    {
        const auto file = env::settingsDir() / ".settings.lock";
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~WriteLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

// The files whose last write failed, so that the user hears of a failing file once, not
// at every minute's stamp; a later good write clears it. Guarded by g_mutex.
ProcessHook<std::set<std::string>> g_failing;
ProcessHook<WriteFailureHandler> g_onFailure;

struct Written {
    bool ok = true;
    std::string toReport; // the path to report (outside the lock), "" when nothing new
};

Written store(const std::string& path, Store& contents)
{
    if (writeAtomic(path, serialize(contents))) {
        Stamp s;
        if (statFile(path, s))
            g_cache[path].stamp = s;
        g_failing->erase(path);
        return {};
    }
    qWarning().noquote() << "settings not saved:" << QString::fromStdString(path) << std::strerror(errno);
    g_cache.erase(path); // reread the file as it is
    return {false, g_failing->insert(path).second ? path : std::string()};
}

// The handler may show a message box, whose event loop may save settings again: it runs
// after the lock is released.
void report(const std::string& failedPath)
{
    if (failedPath.empty())
        return;
    WriteFailureHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = *g_onFailure;
    }
    if (handler)
        handler(failedPath);
}

} // namespace

std::string get(std::string_view app, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const std::string path = fileOf(app).string();
    std::lock_guard lock(g_mutex);
    const Store& s = load(path);
    const auto sec = s.find(fold(section));
    if (sec == s.end())
        return std::string(defaultValue);
    const auto val = sec->second.find(fold(key));
    return val == sec->second.end() ? std::string(defaultValue) : val->second;
}

bool exists(std::string_view app, std::string_view section, std::string_view key)
{
    const std::string path = fileOf(app).string();
    std::lock_guard lock(g_mutex);
    const Store& s = load(path);
    const auto sec = s.find(fold(section));
    return sec != s.end() && sec->second.count(fold(key)) > 0;
}

void setWriteFailureHandler(WriteFailureHandler handler)
{
    std::lock_guard lock(g_mutex);
    *g_onFailure = std::move(handler);
    g_failing->clear();
}

bool save(std::string_view app, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string path = fileOf(app).string();
    std::string failed;
    {
        std::lock_guard lock(g_mutex);
        WriteLock fileLock;
        Store& s = load(path);
        Section& sec = s[fold(section)];
        const std::string k = fold(key);
        if (const auto it = sec.find(k); it != sec.end() && it->second == value)
            return true; // already so on disk
        sec[k] = std::string(value);
        const Written w = store(path, s);
        if (w.ok)
            return true;
        failed = w.toReport;
    }
    report(failed);
    return false;
}

bool remove(std::string_view app, std::string_view section, std::string_view key)
{
    const std::string path = fileOf(app).string();
    std::string failed;
    {
        std::lock_guard lock(g_mutex);
        WriteLock fileLock;
        Store& s = load(path);
        const auto sec = s.find(fold(section));
        if (sec == s.end() || sec->second.erase(fold(key)) == 0)
            return true;
        if (sec->second.empty())
            s.erase(sec);
        const Written w = store(path, s);
        if (w.ok)
            return true;
        failed = w.toReport;
    }
    report(failed);
    return false;
}

bool deleteApplication(std::string_view app)
{
    const std::string path = fileOf(app).string();
    std::string failed;
    {
        std::lock_guard lock(g_mutex);
        WriteLock fileLock;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        g_cache.erase(path);
        if (!ec) {
            g_failing->erase(path);
            return true;
        }
        qWarning().noquote() << "settings not deleted:" << QString::fromStdString(path)
                             << QString::fromStdString(ec.message());
        if (g_failing->insert(path).second)
            failed = path;
    }
    report(failed);
    return false;
}

} // namespace kiostra::settings
