#include "common/Procs.h"

#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <charconv>
#include <cmath>

namespace kiostra {

TwipPoint centredPosition(int workLeftPx, int workTopPx, int workRightPx, int workBottomPx, int twipsPerPixelX,
                          int twipsPerPixelY, int windowWidthTw, int windowHeightTw)
{
    const int workWidth = (workRightPx - workLeftPx) * twipsPerPixelX;
    const int workHeight = (workBottomPx - workTopPx) * twipsPerPixelY;
    const int workLeft = workLeftPx * twipsPerPixelX;
    const int workTop = workTopPx * twipsPerPixelY;
    // Integer division truncates toward zero, as the halving must: a window larger than the
    // work area ends up left of or above it.
    return {workLeft + (workWidth - windowWidthTw) / 2, workTop + (workHeight - windowHeightTw) / 2};
}

std::string AlignLeft(std::string& text, int n)
{
    text = trimmed(text);
    if (n <= 0)
        return {};
    return padRight(leftChars(text, n), n);
}

std::string AlignRight(std::string& text, int n)
{
    text = trimmed(text);
    if (n <= 0)
        return {};
    return padLeft(rightChars(text, n), n);
}

double TruncateAmount(double amount, bool fourDecimals)
{
    if (!std::isfinite(amount))
        return amount;
    // Rounded to five decimals on decimal text, then cut there: cutting with floor(x * 100)
    // would turn 0.29 (0.28999…) into 0.28.
    std::string text = regional::roundedText(amount, 5);
    const size_t dot = text.find('.');
    text.resize(dot + 1 + (fourDecimals ? 4 : 2));
    double v = 0;
    std::from_chars(text.data() + (text[0] == '-' ? 1 : 0), text.data() + text.size(), v);
    if (text[0] == '-')
        v = -v;
    return v + 0.0; // no negative zero
}

std::string TwoDigitChecksum(std::string_view utf8Text)
{
    const std::string bytes = codepage::utf8To1253(utf8Text);
    unsigned long sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    const unsigned value = unsigned(sum % 256 % 100);
    std::string out(2, '0');
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
    return out;
}

} // namespace kiostra
