/*
 * Walks the product folders below a root and hands the lines of their .cpp and .h files to a
 * callback, one file at a time, with numbering that restarts at 1.
 */
#include "tests/support/ProductSources.h"

#include <fstream>

namespace kiostra::test {

std::vector<std::string> EachProductSourceLine(
    const std::filesystem::path& root,
    const std::function<void(const std::string& file, int number, const std::string& line)>& each)
{
    std::vector<std::string> missing;
    for (const char* folder : kProductFolders) {
        // The recursive iterator throws on a path that does not exist, so an absent folder is
        // noted and skipped first.
        if (!std::filesystem::exists(root / folder)) {
            missing.emplace_back(folder);
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                each(file, n, line);
        }
    }
    return missing;
}

} // namespace kiostra::test
