/*
 * Stands in for the preview by logging calls and scripting what a viewer and printer would answer.
 * The overriding setters pass the value to the base control and then log it, so the base getters
 * still report the state in force. StartDocument() and EndDocument() move the open state and the
 * page count, and EndDocument() plays the page events to collect headers and footers. The query
 * methods at the end read the log and change nothing.
 */
#include "tests/support/RecordingPreview.h"
#include "platform/Regional.h"

#include <algorithm>

namespace kiostra {

namespace {

std::string number(double v)
{
    return regional::generalText(v, 6); // as a stream writes it, whatever the locale
}

std::string withPage(std::string text, int page)
{
    const std::string n = std::to_string(page);
    // The search resumes behind the number just put in, so inserted text is not scanned again: for
    // page 12, "%d/%d" becomes "12/12".
    for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + n.size()))
        text.replace(at, 2, n);
    return text;
}

} // namespace

std::string RecordedCall::text() const
{
    std::string out = member + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ", ";
        out += args[i];
    }
    return out + ")";
}

void RecordingPreview::record(std::string member, std::vector<std::string> args)
{
    RecordedCall call;
    call.member = std::move(member);
    call.args = std::move(args);
    // Font, colour and border style are copied into the entry, so later changes do not alter it. A
    // setter that runs the base first is logged with its new value already in force.
    call.font = Font();
    call.textColor = PreviewControl::TextColor();
    call.borderStyle = PreviewControl::TableBorderStyle();
    calls.push_back(std::move(call));
}

void RecordingPreview::StartDocument()
{
    // Only the document state starts over; the log and the collected headers and footers keep
    // growing over several documents.
    record("StartDocument", {});
    started_ = true;
    ended_ = false;
    pageCount_ = 1;
    shown_ = 1;
}

void RecordingPreview::EndDocument()
{
    record("EndDocument", {});
    ended_ = true;
    // The count is set before the events run, so a handler can already ask for the total. A
    // scripted count of 0 still gives one page.
    pageCount_ = std::max(1, pagesAtEnd);
    for (int page = 1; page <= pageCount_; ++page) {
        // The handlers run before the texts are read, so a header or footer they change for this
        // page is the one collected.
        if (NewPage)
            NewPage();
        if (BeforeFooter)
            BeforeFooter();
        headers.push_back(withPage(PreviewControl::PageHeaderText(), page));
        footers.push_back(withPage(PreviewControl::PageFooterText(), page));
    }
}

void RecordingPreview::WriteParagraph(std::string_view text)
{
    record("WriteParagraph", {std::string(text)});
}
void RecordingPreview::WriteText(std::string_view text)
{
    record("WriteText", {std::string(text)});
}

void RecordingPreview::AddTable(std::string_view format, std::string_view header, std::string_view body,
                                Shade headerShade, Shade bodyShade, bool append)
{
    record("AddTable",
           {std::string(format), std::string(header), std::string(body), headerShade.text(), bodyShade.text(),
            append ? "true" : "false"});
}

void RecordingPreview::TableBorderStyle(int style)
{
    PreviewControl::TableBorderStyle(style);
    record("TableBorderStyle", {std::to_string(style)});
}

void RecordingPreview::TableStartOption(int option)
{
    PreviewControl::TableStartOption(option);
    record("TableStartOption", {std::to_string(option)});
}

void RecordingPreview::TextColor(int32_t colour)
{
    PreviewControl::TextColor(colour);
    record("TextColor", {std::to_string(colour)});
}

void RecordingPreview::PageHeaderFont(std::string_view name)
{
    PreviewControl::PageHeaderFont(name);
    record("PageHeaderFont", {std::string(name)});
}

void RecordingPreview::PageHeaderFontSize(double size)
{
    PreviewControl::PageHeaderFontSize(size);
    record("PageHeaderFontSize", {number(size)});
}

void RecordingPreview::PageHeaderText(std::string_view text)
{
    PreviewControl::PageHeaderText(text);
    record("PageHeaderText", {std::string(text)});
}

void RecordingPreview::PageFooterText(std::string_view text)
{
    PreviewControl::PageFooterText(text);
    record("PageFooterText", {std::string(text)});
}

void RecordingPreview::PageOrientation(int orientation)
{
    PreviewControl::PageOrientation(orientation);
    record("PageOrientation", {std::to_string(orientation)});
}

void RecordingPreview::PaperSize(int code)
{
    PreviewControl::PaperSize(code);
    record("PaperSize", {std::to_string(code)});
}

void RecordingPreview::MarginLeft(Measure m)
{
    // A measure that was not given leaves both the margin and the log as they were.
    if (!m.given())
        return;
    PreviewControl::MarginLeft(m);
    record("MarginLeft", {m.text()});
}

void RecordingPreview::MarginTop(Measure m)
{
    if (!m.given())
        return;
    PreviewControl::MarginTop(m);
    record("MarginTop", {m.text()});
}

void RecordingPreview::MarginRight(Measure m)
{
    if (!m.given())
        return;
    PreviewControl::MarginRight(m);
    record("MarginRight", {m.text()});
}

void RecordingPreview::MarginBottom(Measure m)
{
    if (!m.given())
        return;
    PreviewControl::MarginBottom(m);
    record("MarginBottom", {m.text()});
}

void RecordingPreview::PageSetupFlag(bool on)
{
    PreviewControl::PageSetupFlag(on);
    record("PageSetupFlag", {on ? "true" : "false"});
}

void RecordingPreview::HeaderOption(bool on)
{
    PreviewControl::HeaderOption(on);
    record("HeaderOption", {on ? "true" : "false"});
}

void RecordingPreview::ZoomPercent(double percent)
{
    if (percent > 0)
        zoom_ = percent;
}

void RecordingPreview::userZoom(double percent)
{
    const double before = zoom_;
    ZoomPercent(percent);
    // Only a real change raises the event: a repeated value, or one of 0 or less that
    // ZoomPercent() ignores, raises nothing.
    if (zoom_ != before && ZoomChanged)
        ZoomChanged();
}

void RecordingPreview::ShownPage(int page)
{
    // Before the first document there is no page to show. With 3 pages, 0 becomes 1 and 9 becomes
    // 3.
    if (pageCount_ > 0)
        shown_ = std::clamp(page, 1, pageCount_);
}

void RecordingPreview::ChoosePrinter(int how)
{
    record("ChoosePrinter", {std::to_string(how)});
    if (!printerAfterChoice.empty()) {
        printerName = printerAfterChoice;
        printerPresent = true;
    }
}

void RecordingPreview::PrintAction(int action)
{
    record("PrintAction", {std::to_string(action)});
    // The request is logged either way, but counts as printed only with a printer and a started
    // document.
    if (printerPresent && pageCount_ > 0)
        printed.push_back(action);
}

void RecordingPreview::Placement(int left, int top, int width, int height)
{
    placement = {left, top, width, height};
}

std::vector<RecordedCall> RecordingPreview::writes() const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.member == "WriteParagraph" || c.member == "WriteText" || c.member == "AddTable")
            out.push_back(c);
    return out;
}

std::vector<std::string> RecordingPreview::transcript() const
{
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const RecordedCall& c : calls)
        out.push_back(c.text());
    return out;
}

std::vector<std::string> RecordingPreview::linesFrom(std::string_view start) const
{
    std::string tail;
    for (const RecordedCall& c : calls) {
        if (c.member != "WriteText" && c.member != "WriteParagraph")
            continue;
        // Skips writes until one begins with `start`; once the tail holds text, whatever follows
        // is taken.
        if (tail.empty() && c.args.at(0).rfind(start, 0) != 0)
            continue;
        tail += c.args.at(0) + (c.member == "WriteParagraph" ? "\r" : "");
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < tail.size();) {
        // A last line without a break ends at the end of the text, and a closing break adds no
        // empty line: "a\r\rb\r" gives "a", "" and "b".
        const size_t brk = std::min(tail.find('\r', at), tail.size());
        lines.push_back(tail.substr(at, brk - at));
        at = brk + 1;
    }
    return lines;
}

} // namespace kiostra
