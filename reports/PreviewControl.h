#pragma once
// The preview-and-print control every report window writes into (`Tg`): a document of
// paragraphs, text runs and tables, laid out into pages. Two implementations: PagePreview
// (pages painted on screen, on a printer or into a PDF) and the tests' RecordingPreview
// (tests/support).
//
// Plain settings (fonts, colours, margins, header and footer texts) are kept here and read
// by the implementation at the next write or page end; the document members are virtual.
#include "platform/Regional.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace kiostra {

// A colour as the reports pass it: a number 0x00BBGGRR (RGB(r,g,b) = r + 256 g + 65536 b)
// or its decimal text. Absent, 0, or anything that is not a colour means "no shade".
class Shade {
public:
    Shade() = default;
    Shade(int v) : given_(true), value_(v) {}
    Shade(long long v) : given_(true), value_(v) {}
    Shade(const char* text) : Shade(std::string_view(text)) {}
    Shade(const std::string& text) : Shade(std::string_view(text)) {}
    Shade(std::string_view text);

    bool given() const { return given_; }
    // The colour when it paints something, else nullopt.
    std::optional<int32_t> colour() const;
    // As passed: "" when absent, else the number or the text given.
    std::string text() const;

private:
    bool given_ = false;
    std::optional<long long> value_; // nullopt for a text that is not a number
    std::string text_;
};

constexpr int32_t vbRGB(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// A margin: twips as a number, or a text with a unit ("1cm", "1.5cm", "12mm", "1in",
// "72pt"; a bare number is twips). Default-constructed = leave unchanged.
class Measure {
public:
    Measure() = default;
    Measure(int twips) : given_(true), twips_(double(twips)), text_(std::to_string(twips)) {}
    Measure(double twips) : given_(true), twips_(twips), text_(regional::fixedText(twips, 6)) {}
    Measure(const char* text) : Measure(std::string_view(text)) {}
    Measure(const std::string& text) : Measure(std::string_view(text)) {}
    Measure(std::string_view text);

    bool given() const { return given_; }
    std::optional<double> twips() const { return twips_; } // nullopt when absent or unreadable
    const std::string& text() const { return text_; }

private:
    bool given_ = false;
    std::optional<double> twips_;
    std::string text_;
};

// Reads a measure text into twips; nullopt when it is not one.
std::optional<double> parseMeasure(std::string_view text);

struct FontSpec {
    std::string Name = "Arial";
    double Size = 10.0;
    bool Bold = false;
    bool operator==(const FontSpec&) const = default;
};

enum class PaperCode { Letter = 1, Legal = 5, A4 = 9 };

class PreviewControl {
public:
    virtual ~PreviewControl() = default;

    // --- The document -----------------------------------------------------------------
    virtual void StartDocument() = 0;
    virtual void EndDocument() = 0;
    // Between StartDocument and EndDocument.
    virtual bool DocumentOpen() const = 0;
    // The text as a paragraph in the current font; each character 13 ends a line.
    virtual void WriteParagraph(std::string_view text) = 0;
    // The text at the current position, the paragraph left open; character 13 breaks the line.
    virtual void WriteText(std::string_view text) = 0;
    // A table under the text so far (header row in the header shade, then the body row), or
    // with append one more row of the last table at the current flow position. A table
    // continued on a new page starts there with its header row again. The text written since
    // the last row (but for lines right under it that more text follows) is a heading: when the header and first row (or the appended row) do not fit
    // under it, it goes to the next page with them.
    virtual void AddTable(std::string_view format, std::string_view header, std::string_view body,
                          Shade headerShade = {}, Shade bodyShade = {}, bool append = false) = 0;
    // What is written between the two calls stays on one page: when it does not fit in what is
    // left of the page, it starts on the next one; longer than a page, it is not moved but starts
    // where it comes and breaks where it must. Pairs may nest: the outermost block that began
    // lower on the page moves, and the blocks inside one that breaks are still kept. A control
    // that lays out no pages ignores them.
    virtual void BeginKeepTogether() {}
    virtual void EndKeepTogether() {}

    // --- Settings read by what is written next ----------------------------------------
    virtual void TableBorderStyle(int style) { tableBorderStyle_ = style; }
    int TableBorderStyle() const { return tableBorderStyle_; }
    virtual void TableStartOption(int option) { tableStartOption_ = option; }
    int TableStartOption() const { return tableStartOption_; }
    virtual void TextColor(int32_t colour) { textColor_ = colour; }
    int32_t TextColor() const { return textColor_; }
    FontSpec& Font() { return font_; }
    const FontSpec& Font() const { return font_; }
    virtual void PageHeaderFont(std::string_view name) { headerFontName_ = std::string(name); }
    const std::string& PageHeaderFont() const { return headerFontName_; }
    virtual void PageHeaderFontSize(double size) { headerFontSize_ = size; }
    double PageHeaderFontSize() const { return headerFontSize_; }
    // "left|centre|right"; a text that begins with "|" stands centred.
    virtual void PageHeaderText(std::string_view text) { headerText_ = std::string(text); }
    const std::string& PageHeaderText() const { return headerText_; }
    // "%d" stands for the page number.
    virtual void PageFooterText(std::string_view text) { footerText_ = std::string(text); }
    const std::string& PageFooterText() const { return footerText_; }
    virtual void PageOrientation(int orientation) { orientation_ = orientation; } // 0 portrait, 1 landscape
    int PageOrientation() const { return orientation_; }
    virtual void PaperSize(int code) { paperSize_ = code; }
    int PaperSize() const { return paperSize_; }
    virtual void PageMargins(Measure left, Measure top, Measure right, Measure bottom);
    virtual void MarginLeft(Measure m);
    virtual void MarginTop(Measure m);
    virtual void MarginRight(Measure m);
    virtual void MarginBottom(Measure m);
    double MarginLeft() const { return marginLeft_; }
    double MarginTop() const { return marginTop_; }
    double MarginRight() const { return marginRight_; }
    double MarginBottom() const { return marginBottom_; }
    virtual void PageSetupFlag(bool on) { pageSetupFlag_ = on; }
    bool PageSetupFlag() const { return pageSetupFlag_; }
    virtual void HeaderOption(bool on) { headerOption_ = on; }
    bool HeaderOption() const { return headerOption_; }

    // --- The viewer and the printer ---------------------------------------------------
    virtual double ZoomPercent() const = 0;
    virtual void ZoomPercent(double percent) = 0; // set by code: no ZoomChanged
    virtual int ShownPage() const = 0;            // from 1; 0 when there is no page
    virtual void ShownPage(int page) = 0;
    virtual int PageCount() const = 0; // pages completed so far
    virtual bool PrinterAvailable() const = 0;
    virtual std::string PrinterName() const = 0;
    virtual void ChoosePrinter(int how) = 0;
    // 11 prints the whole document, 8 the page shown.
    virtual void PrintAction(int action) = 0;
    // Where the control stands in its window, in twips.
    virtual void Placement(int left, int top, int width, int height) = 0;
    // The widget that shows the pages, if any.
    virtual QWidget* widget() { return nullptr; }
    // Brings the viewer up to the pages completed so far, the document still being written.
    virtual void ShowPagesSoFar() {}

    // --- Events -----------------------------------------------------------------------
    std::function<void()> ZoomChanged;  // the user changed the zoom in the preview
    std::function<void()> NewPage;      // a page begins
    std::function<void()> BeforeFooter; // a page is complete; its header and footer follow

    static constexpr int PrintAll = 11;
    static constexpr int PrintShown = 8;

protected:
    static void applyMeasure(double& target, const Measure& m);

private:
    int tableBorderStyle_ = 3;
    int tableStartOption_ = 0;
    int32_t textColor_ = 0;
    FontSpec font_;
    std::string headerFontName_ = "Arial";
    double headerFontSize_ = 10.0;
    std::string headerText_;
    std::string footerText_;
    int orientation_ = 0;
    int paperSize_ = int(PaperCode::A4);
    double marginLeft_ = 1440, marginTop_ = 1440, marginRight_ = 1440, marginBottom_ = 1440;
    bool pageSetupFlag_ = true;
    bool headerOption_ = false;
};

} // namespace kiostra
