/*
 * Shows a paged document one page at a time in a scroll area, and sends the same pages to a
 * printer or a PDF file. StartDocument makes the layout, the writing calls hand their text and
 * tables on to it and do nothing before that, and EndDocument completes the last page. Screen,
 * printer and PDF all draw through PageLayout::paintPage, so each first scales its painter to
 * twips. Pages are counted from 1 here and from 0 in the layout. PageCount sets which pages can be
 * shown or printed.
 */
#include "reports/PagePreview.h"

#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kiostra {

namespace {

constexpr int kGap = 12; // pixels of grey around the page

// The size is given upright, short side first, and the orientation turns it: 16838 x 11906 twips
// becomes about 8.27 x 11.69 inches, Landscape. The margins are zero because the layout measures
// from the paper's corner.
QPageLayout pageLayoutFor(QSizeF page)
{
    const bool landscape = page.width() > page.height();
    const double shortSide = std::min(page.width(), page.height()) / 1440.0;
    const double longSide = std::max(page.width(), page.height()) / 1440.0;
    QPageSize size(QSizeF(shortSide, longSide), QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

// Keeps no page or zoom of its own: both are read from the owner at each use, so the owner must
// call refreshCanvas after changing them.
class PagePreview::Canvas : public QWidget {
public:
    explicit Canvas(PagePreview* owner) : QWidget(owner), owner_(owner) { setAutoFillBackground(false); }
    double pixelsPerTwip() const { return owner_->zoom_ / 100.0 * logicalDpiX() / 1440.0; }
    // At 100 percent and 96 dpi a page 11906 twips wide takes 794 pixels, rounded up, plus a gap
    // of 12 on each side: 818.
    QSize wanted() const
    {
        const PageLayout* l = owner_->layout_.get();
        // shown_ is already 1 while the first page is still filling and PageCount is 0, so the
        // page must be checked before the layout is asked for it.
        if (!l || owner_->shown_ < 1 || owner_->shown_ > owner_->PageCount())
            return QSize(1, 1);
        const QSizeF p = l->pageSize(owner_->shown_ - 1);
        const double k = pixelsPerTwip();
        return QSize(int(std::ceil(p.width() * k)) + 2 * kGap, int(std::ceil(p.height() * k)) + 2 * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const PageLayout* l = owner_->layout_.get();
        if (!l || owner_->shown_ < 1 || owner_->shown_ > owner_->PageCount())
            return;
        const QSizeF p = l->pageSize(owner_->shown_ - 1);
        const double k = pixelsPerTwip();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(kGap, kGap);
        // The shadow goes first, so that the white page leaves only a strip of it at the right and
        // bottom.
        painter.fillRect(QRectF(4, 4, p.width() * k, p.height() * k), QColor(64, 64, 64));
        painter.fillRect(QRectF(0, 0, p.width() * k, p.height() * k), Qt::white);
        // Scaled only now, so that the gap and the shadow keep their size in pixels at every zoom.
        painter.scale(k, k);
        l->paintPage(painter, owner_->shown_ - 1);
    }

private:
    PagePreview* owner_;
};

PagePreview::PagePreview(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("Tg"));
    canvas_ = new Canvas(this);
    setWidget(canvas_);
    // The canvas keeps the size refreshCanvas gives it, and the scroll bars follow from that.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    printer_ = QPrinterInfo::defaultPrinterName();
    if (printer_.isEmpty()) {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (!names.isEmpty())
            printer_ = names.front();
    }
}

PagePreview::~PagePreview() = default;

void PagePreview::refreshCanvas()
{
    canvas_->resize(canvas_->wanted());
    // Needed as well as the resize: another page of the same size changes no geometry, yet must be
    // painted.
    canvas_->update();
}

void PagePreview::StartDocument()
{
    // Replaces any earlier document. The layout is in place before start(), so a handler that
    // writes during start() reaches the new one.
    layout_ = std::make_unique<PageLayout>(*this);
    layout_->start();
    shown_ = 1;
}

void PagePreview::EndDocument()
{
    if (!layout_)
        return;
    layout_->finish();
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    shown_ = std::clamp(shown_, 1, std::max(1, layout_->pageCount()));
    refreshCanvas();
}

void PagePreview::WriteParagraph(std::string_view text)
{
    if (layout_)
        layout_->writeText(text, true);
}

void PagePreview::WriteText(std::string_view text)
{
    if (layout_)
        layout_->writeText(text, false);
}

void PagePreview::AddTable(std::string_view format, std::string_view header, std::string_view body, Shade headerShade,
                           Shade bodyShade, bool append)
{
    if (layout_)
        layout_->addTable(format, header, body, headerShade, bodyShade, append);
}

void PagePreview::BeginKeepTogether()
{
    if (layout_)
        layout_->beginKeep();
}

void PagePreview::EndKeepTogether()
{
    if (layout_)
        layout_->endKeep();
}

void PagePreview::ZoomPercent(double percent)
{
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(percent > 0))
        return;
    zoom_ = std::clamp(percent, 5.0, 800.0);
    refreshCanvas();
}

// Raises ZoomChanged only when the zoom really moved: at the limit of 800, asking for 810 leaves
// 800 and raises nothing. A direct call of ZoomPercent does not raise it.
void PagePreview::userZoom(double percent)
{
    const double before = zoom_;
    ZoomPercent(percent);
    if (zoom_ != before && ZoomChanged)
        ZoomChanged();
}

void PagePreview::ShownPage(int page)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // Out of range requests go to the nearest page: of 5 pages, 9 shows page 5 and 0 shows page 1.
    shown_ = std::clamp(page, 1, count);
    refreshCanvas();
    verticalScrollBar()->setValue(0);
}

int PagePreview::PageCount() const
{
    if (!layout_)
        return 0;
    // While the document is written its last page is still filling, and the one before it may
    // be held open for a block that may still go back to it: neither is shown yet.
    return layout_->finished() || !layout_->started() ? layout_->pageCount() : layout_->completedPages();
}

// Can be called repeatedly during writing: the canvas is refreshed when its wanted size changes,
// as when the shown page is completed, and otherwise left alone.
void PagePreview::ShowPagesSoFar()
{
    if (canvas_->size() != canvas_->wanted())
        refreshCanvas();
}

bool PagePreview::printerExists(const QString& name) const
{
    return !name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name);
}

bool PagePreview::PrinterAvailable() const
{
    return !outputFile_.isEmpty() || printerExists(printer_);
}

std::string PagePreview::PrinterName() const
{
    return (outputFile_.isEmpty() ? printer_ : outputFile_).toStdString();
}

void PagePreview::ChoosePrinter(int)
{
    QPrinter printer(QPrinterInfo::printerInfo(printer_));
    if (!outputFile_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile_);
    }
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's print to file: the file stands for the printer from then on.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        outputFile_ = printer.outputFileName();
    } else if (!printer.printerName().isEmpty()) {
        printer_ = printer.printerName();
        // The file must be cleared, since it takes precedence over the printer wherever both are
        // looked at.
        outputFile_.clear();
    }
}

void PagePreview::PrintAction(int action)
{
    if (!layout_ || PageCount() == 0 || !PrinterAvailable())
        return;
    if (!outputFile_.isEmpty()) {
        // Written here, not through the print system, so that the text stays text.
        if (action == PrintShown)
            printToPdf(outputFile_.toStdString(), shown_, shown_);
        else if (action == PrintAll)
            printToPdf(outputFile_.toStdString(), 1, PageCount());
        return;
    }
    QPrinter printer(QPrinterInfo::printerInfo(printer_), QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of the printable area's, to match the layout's
    // positions.
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Kiostra"));
    if (action == PrintShown)
        renderPages(printer, shown_, shown_);
    else if (action == PrintAll)
        renderPages(printer, 1, PageCount());
}

// Pages count from 1, both ends included. A last page of 0 or beyond the end means the final page:
// of 5 pages, 0 to 0 prints all, and 7 to 9 prints nothing.
void PagePreview::renderPages(QPagedPaintDevice& device, int first, int last)
{
    if (!layout_)
        return;
    const int count = PageCount();
    if (last <= 0 || last > count)
        last = count;
    first = std::max(1, first);
    if (first > last)
        return;
    // Set before begin(), which opens the first page.
    device.setPageLayout(pageLayoutFor(layout_->pageSize(first - 1)));
    QPainter painter;
    if (!painter.begin(&device))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            // The layout comes before newPage() so that it applies to the page being opened; a
            // document may mix sizes and orientations.
            device.setPageLayout(pageLayoutFor(layout_->pageSize(i - 1)));
            device.newPage();
        }
        // Saved and restored around each page, or the scales would multiply from page to page.
        painter.save();
        const double k = device.logicalDpiX() / 1440.0;
        painter.scale(k, device.logicalDpiY() / 1440.0);
        layout_->paintPage(painter, i - 1);
        painter.restore();
    }
    painter.end();
}

bool PagePreview::printToPdf(const std::filesystem::path& file, int first, int last)
{
    if (!layout_ || PageCount() == 0)
        return false;
    QPdfWriter writer(QString::fromStdString(file.string()));
    // At 1200 units to the inch a twip is about 0.83 units, so positions lose little to rounding.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Kiostra"));
    renderPages(writer, first, last);
    return true;
}

// Takes twips, whatever the zoom: at 96 dpi, 1440 becomes 96 pixels. Negative widths and heights
// become 0.
void PagePreview::Placement(int left, int top, int width, int height)
{
    const double k = logicalDpiX() / 1440.0;
    setGeometry(int(std::lround(left * k)), int(std::lround(top * k)), std::max(0, int(std::lround(width * k))),
                std::max(0, int(std::lround(height * k))));
}

void PagePreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: ShownPage(shown_ + 1); return;
    case Qt::Key_PageUp: ShownPage(shown_ - 1); return;
    case Qt::Key_Plus:
        if (event->modifiers() & Qt::ControlModifier) {
            userZoom(zoom_ + 10);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::ControlModifier) {
            userZoom(zoom_ - 10);
            return;
        }
        break;
    default: break;
    }
    QScrollArea::keyPressEvent(event);
}

void PagePreview::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each wheel event is one step of 10 percent, however large its delta, and returns before
        // the base class can scroll.
        userZoom(zoom_ + (event->angleDelta().y() > 0 ? 10 : -10));
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

} // namespace kiostra
