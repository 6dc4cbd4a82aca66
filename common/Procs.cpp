#include "common/Procs.h"

// SharedState.h holds unique_ptrs of these two and needs them complete.
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace kiostra {

TwipPoint centredPosition(int workLeftPx, int workTopPx, int workRightPx, int workBottomPx,
                          int twipsPerPixelX, int twipsPerPixelY, int windowWidthTw, int windowHeightTw)
{
    const int workWidth = (workRightPx - workLeftPx) * twipsPerPixelX;
    const int workHeight = (workBottomPx - workTopPx) * twipsPerPixelY;
    const int workLeft = workLeftPx * twipsPerPixelX;
    const int workTop = workTopPx * twipsPerPixelY;
    // Integer division truncates toward zero, as the halving must: a window larger than the
    // work area ends up left of or above it.
    return {workLeft + (workWidth - windowWidthTw) / 2, workTop + (workHeight - windowHeightTw) / 2};
}

namespace {

// UTF-8 aware character handling for the fixed-width columns.
std::vector<std::string_view> characters(std::string_view s)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

void trimInPlace(std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

} // namespace

std::string AlignLeft(std::string& text, int n)
{
    trimInPlace(text);
    if (n <= 0) return {};
    auto chars = characters(text);
    std::string out;
    for (size_t i = 0; i < chars.size() && int(i) < n; ++i) out += chars[i];
    if (int(chars.size()) < n) out.append(size_t(n - int(chars.size())), ' ');
    return out;
}

std::string AlignRight(std::string& text, int n)
{
    trimInPlace(text);
    if (n <= 0) return {};
    auto chars = characters(text);
    std::string out;
    if (int(chars.size()) < n) out.assign(size_t(n - int(chars.size())), ' ');
    const size_t from = int(chars.size()) > n ? chars.size() - size_t(n) : 0;
    for (size_t i = from; i < chars.size(); ++i) out += chars[i];
    return out;
}

double TruncateAmount(double amount)
{
    return TruncateAmount(amount, FourDecimalPrices);
}

double TruncateAmount(double amount, bool fourDecimals)
{
    if (!std::isfinite(amount)) return amount;
    // Rounded to five decimals on decimal text, then cut there: cutting with floor(x * 100)
    // would turn 0.29 (0.28999…) into 0.28.
    std::string text = regional::roundedText(amount, 5);
    const size_t dot = text.find('.');
    text.resize(dot + 1 + (fourDecimals ? 4 : 2));
    double v = 0;
    std::from_chars(text.data() + (text[0] == '-' ? 1 : 0), text.data() + text.size(), v);
    if (text[0] == '-') v = -v;
    return v + 0.0;   // no negative zero
}

std::string TwoDigitChecksum(std::string_view utf8Text)
{
    const std::string bytes = codepage::utf8To1253(utf8Text);
    unsigned long sum = 0;
    for (unsigned char c : bytes) sum += c;
    const unsigned value = unsigned(sum % 256 % 100);
    std::string out(2, '0');
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
    return out;
}

} // namespace kiostra
