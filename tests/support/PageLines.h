#pragma once
// A laid-out page read as lines: the texts placed on one baseline make one line.
#include "reports/PageLayout.h"

#include <map>
#include <string>
#include <vector>

namespace kiostra::test {

struct PageLine {
    float baseline = 0;
    std::string text;
};

// The page's lines from top to bottom.
inline std::vector<PageLine> pageLines(const LaidOutPage& page)
{
    std::map<float, std::string> byBaseline;
    for (const PlacedText& t : page.texts)
        byBaseline[t.baseline] += t.text.toStdString();
    std::vector<PageLine> lines;
    for (const auto& [baseline, text] : byBaseline)
        lines.push_back({baseline, text});
    return lines;
}

} // namespace kiostra::test
