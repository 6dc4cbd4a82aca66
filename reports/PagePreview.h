#pragma once
// The preview control as the user sees it: the page model laid out while the report writes,
// one page at a time on screen at the chosen zoom, and the same pages on a printer or in a PDF.
#include "reports/PageLayout.h"
#include "reports/PreviewControl.h"

#include <QScrollArea>

#include <filesystem>
#include <memory>

class QPagedPaintDevice;

namespace kiostra {

class PagePreview : public QScrollArea, public PreviewControl {
public:
    explicit PagePreview(QWidget* parent = nullptr);
    ~PagePreview() override;

    void StartDocument() override;
    void EndDocument() override;
    bool DocumentOpen() const override { return layout_ && layout_->started() && !layout_->finished(); }
    void WriteParagraph(std::string_view text) override;
    void WriteText(std::string_view text) override;
    void AddTable(std::string_view format, std::string_view header, std::string_view body, Shade headerShade = {},
                  Shade bodyShade = {}, bool append = false) override;
    void BeginKeepTogether() override;
    void EndKeepTogether() override;

    using PreviewControl::ShownPage;
    using PreviewControl::ZoomPercent;
    double ZoomPercent() const override { return zoom_; }
    void ZoomPercent(double percent) override;
    int ShownPage() const override { return shown_; }
    void ShownPage(int page) override;
    int PageCount() const override;
    bool PrinterAvailable() const override;
    std::string PrinterName() const override;
    void ChoosePrinter(int how) override;
    void PrintAction(int action) override;
    void Placement(int left, int top, int width, int height) override;
    QWidget* widget() override { return this; }
    void ShowPagesSoFar() override;

    // Pages first..last (1-based, inclusive; 0 = to the end) into a PDF file.
    bool printToPdf(const std::filesystem::path& file, int first = 1, int last = 0);
    // Pages first..last onto a paged device (printer or PDF writer) already set up.
    void renderPages(QPagedPaintDevice& device, int first, int last);

    const PageLayout* layout() const { return layout_.get(); }

    // The zoom as the user changes it (Ctrl+wheel, Ctrl+plus/minus): raises ZoomChanged.
    void userZoom(double percent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Canvas;
    void refreshCanvas();
    bool printerExists(const QString& name) const;

    std::unique_ptr<PageLayout> layout_;
    Canvas* canvas_ = nullptr;
    double zoom_ = 100;
    int shown_ = 0;
    QString printer_;
    QString outputFile_; // a PDF file chosen in the printer dialog instead of a printer
};

} // namespace kiostra
