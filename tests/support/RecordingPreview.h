#pragma once
// A preview control that paints nothing and records what is written into it, so that tests
// compare a report's document call by call; the printer, the page count and the user's zoom
// are scripted.
#include "reports/PreviewControl.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra {

struct RecordedCall {
    std::string member;            // "WriteParagraph", "AddTable", "PageOrientation", ...
    std::vector<std::string> args; // as passed, numbers in decimal; AddTable always has six
    FontSpec font;                 // font in force at the call
    int32_t textColor = 0;
    int borderStyle = 0;

    // "member(arg1, arg2, ...)"
    std::string text() const;
};

class RecordingPreview : public PreviewControl {
public:
    RecordingPreview() = default;

    void StartDocument() override;
    void EndDocument() override;
    bool DocumentOpen() const override { return started_ && !ended_; }
    void WriteParagraph(std::string_view text) override;
    void WriteText(std::string_view text) override;
    void AddTable(std::string_view format, std::string_view header, std::string_view body, Shade headerShade = {},
                  Shade bodyShade = {}, bool append = false) override;

    void TableBorderStyle(int style) override;
    void TableStartOption(int option) override;
    void TextColor(int32_t colour) override;
    void PageHeaderFont(std::string_view name) override;
    void PageHeaderFontSize(double size) override;
    void PageHeaderText(std::string_view text) override;
    void PageFooterText(std::string_view text) override;
    void PageOrientation(int orientation) override;
    void PaperSize(int code) override;
    void MarginLeft(Measure m) override;
    void MarginTop(Measure m) override;
    void MarginRight(Measure m) override;
    void MarginBottom(Measure m) override;
    void PageSetupFlag(bool on) override;
    void HeaderOption(bool on) override;
    using PreviewControl::HeaderOption;
    using PreviewControl::MarginBottom;
    using PreviewControl::MarginLeft;
    using PreviewControl::MarginRight;
    using PreviewControl::MarginTop;
    using PreviewControl::PageFooterText;
    using PreviewControl::PageHeaderFont;
    using PreviewControl::PageHeaderFontSize;
    using PreviewControl::PageHeaderText;
    using PreviewControl::PageOrientation;
    using PreviewControl::PageSetupFlag;
    using PreviewControl::PaperSize;
    using PreviewControl::TableBorderStyle;
    using PreviewControl::TableStartOption;
    using PreviewControl::TextColor;

    double ZoomPercent() const override { return zoom_; }
    void ZoomPercent(double percent) override;
    int ShownPage() const override { return shown_; }
    void ShownPage(int page) override;
    int PageCount() const override { return pageCount_; }
    bool PrinterAvailable() const override { return printerPresent; }
    std::string PrinterName() const override { return printerPresent ? printerName : std::string(); }
    void ChoosePrinter(int how) override;
    void PrintAction(int action) override;
    void Placement(int left, int top, int width, int height) override;

    // The user zooms in the preview: ZoomChanged is raised.
    void userZoom(double percent);

    // Every member call except the viewer's (zoom, page shown, placement), in order.
    std::vector<RecordedCall> calls;
    // Only the writes (WriteParagraph, WriteText, AddTable).
    std::vector<RecordedCall> writes() const;
    // The calls as text, one a line.
    std::vector<std::string> transcript() const;
    // The texts and paragraphs written from the first text that begins with `start` to the
    // end, cut into lines at their line breaks; tables are left out.
    std::vector<std::string> linesFrom(std::string_view start) const;
    bool started() const { return started_; }
    bool ended() const { return ended_; }

    // Script.
    bool printerPresent = false;
    std::string printerName;
    std::string printerAfterChoice; // ChoosePrinter switches to it when not empty
    int pagesAtEnd = 1;             // PageCount after EndDocument

    // What happened.
    std::vector<int> printed;         // print actions carried out (printer present)
    std::vector<std::string> footers; // footer of each page, page number put in
    std::vector<std::string> headers; // header of each page
    std::array<int, 4> placement{};   // left, top, width, height

private:
    void record(std::string member, std::vector<std::string> args);
    bool started_ = false, ended_ = false;
    double zoom_ = 100;
    int shown_ = 0;
    int pageCount_ = 0;
};

} // namespace kiostra
