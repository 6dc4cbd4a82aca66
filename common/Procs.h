#pragma once
// Amount, column and checksum helpers.
#include <string>
#include <string_view>

namespace kiostra {

// The placement CentreForm (widgets/WindowHelpers.h) computes (twips), separated out for tests.
struct TwipPoint {
    int left, top;
};
TwipPoint centredPosition(int workLeftPx, int workTopPx, int workRightPx, int workBottomPx, int twipsPerPixelX,
                          int twipsPerPixelY, int windowWidthTw, int windowHeightTw);

// Trim `text` in place; return it left/right aligned in exactly n characters (UTF-8 aware).
std::string AlignLeft(std::string& text, int n);
std::string AlignRight(std::string& text, int n);

// Rounds to five decimals, then cuts to 2 decimals (4 with `fourDecimals`, the store's
// fourDecimalPrices).
double TruncateAmount(double amount, bool fourDecimals);

// (sum of the Windows-1253 codes of the text's characters mod 256) mod 100, two digits.
std::string TwoDigitChecksum(std::string_view utf8Text);

} // namespace kiostra
