/*
 * Lays report text and table rows out on pages measured in twips and paints them back. Writes
 * become Calls that perform() applies: lines and rows are appended to bytes_ as a compact display
 * list while y_ moves down, and ensureRoom() breaks the page. Inside a kept block the calls are
 * also journaled, so that a block moved to the next page by carry() can be taken back and laid out
 * again. Completed pages go to store_, and page() decodes them for paintPage(). start() has to
 * come first; after finish() further writes are ignored.
 */
#include "reports/PageLayout.h"

#include <QPainter>
#include <QPen>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiostra {

namespace {

constexpr double kCellPadX = 60; // twips between a cell's edge and its text
constexpr double kCellPadY = 30;
constexpr float kThinLine = 10; // half a point
constexpr float kThickLine = 25;

bool isAlignMark(char c)
{
    return c == '<' || c == '>' || c == '^';
}

CellAlign alignOf(char c)
{
    switch (c) {
    case '<': return CellAlign::Left;
    case '>': return CellAlign::Right;
    case '^': return CellAlign::Centre;
    default: return CellAlign::Default;
    }
}

constexpr double kFigurePadX = 15;      // a figure that does not fit uses nearly the whole column
constexpr double kMinFigureScale = 0.5; // narrower than this a figure is cut, with a mark
constexpr QChar kCutMark(0x2026);       // "…"

// Amounts, quantities, percentages, dates and times: never broken over lines.
bool isFigure(const QString& text)
{
    bool digit = false;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= '0' && u <= '9')
            digit = true;
        else if (u != '.' && u != ',' && u != '-' && u != '+' && u != '%' && u != '/' && u != ':' && u != ' ')
            return false;
    }
    // Blanks are let through only at the ends: "-1,250.00 " is a figure, while "12 500" may be
    // wrapped at its blank, and "-" alone has no digit.
    return digit && !text.trimmed().contains(QLatin1Char(' '));
}

QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Breaks a paragraph at blanks into lines no wider than `width`; a word wider than that is
// broken between its characters.
void wrapParagraph(const QString& para, double width, const QFontMetricsF& m, std::vector<QString>& out)
{
    // Doubled blanks give empty words here, and joining them again restores the spacing inside a
    // line. An empty paragraph gives one empty word and so one blank line.
    const QStringList words = para.split(QLatin1Char(' '));
    QString line;
    auto pushLine = [&](const QString& l) { out.push_back(rightTrimmed(l)); };
    for (const QString& word : words) {
        QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (m.horizontalAdvance(rightTrimmed(candidate)) <= width || rightTrimmed(candidate).isEmpty()) {
            line = candidate;
            continue;
        }
        if (!rightTrimmed(line).isEmpty())
            pushLine(line);
        line = word;
        // A word wider than the column: as many characters a line as fit, at least one.
        while (m.horizontalAdvance(line) > width && line.size() > 1) {
            // With a width of 500 and characters 120 wide, four go on a line: 480 fits, 600 does
            // not. A single character wider than the column is left as it is, and fitCell()
            // condenses it.
            qsizetype n = 1;
            while (n < line.size() && m.horizontalAdvance(line.left(n + 1)) <= width)
                ++n;
            out.push_back(line.left(n));
            line = line.mid(n);
        }
    }
    pushLine(line);
}

// Distance from the column's left edge to the text. For a column of 2000, a pad of 60 and text 500
// wide, right gives 1440, centre 750, and left or default 60.
double alignedOffset(CellAlign align, double columnWidth, double pad, double drawn)
{
    if (align == CellAlign::Right)
        return columnWidth - pad - drawn;
    if (align == CellAlign::Centre)
        return (columnWidth - drawn) / 2;
    return pad;
}

// The display list of a page: each entry an op byte and its fields.
// A table's column titles are a row of their own kind, so that a block moved to a new page
// knows whether it begins with them.
enum Op : uint8_t { TextOp = 1, FittedTextOp, RowOp, HeaderOp, FooterOp, HeadRowOp };

// Thrown where a block moved to a new page does not fit there either, to lay it out again
// from where it began.
struct Relayout {};

template <typename T> void put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putBytes(std::string& out, std::string_view s)
{
    // Lengths up to 254 take one byte; 255 is the sign that a four-byte length follows, so a text
    // of 300 bytes is stored as 255, then 300, then the text.
    if (s.size() < 255) {
        put(out, uint8_t(s.size()));
    } else {
        put(out, uint8_t(255));
        put(out, uint32_t(s.size()));
    }
    out.append(s);
}

void putString(std::string& out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    putBytes(out, std::string_view(u.constData(), size_t(u.size())));
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : s_(bytes) {}
    bool done() const { return at_ >= s_.size(); }
    size_t at() const { return at_; }
    template <typename T> T get()
    {
        // Reading past the end gives zero, yet the position still advances, so done() becomes true
        // and a loop over a cut list ends.
        T v{};
        if (at_ + sizeof v <= s_.size())
            std::memcpy(&v, s_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::string_view bytes()
    {
        size_t n = get<uint8_t>();
        if (n == 255)
            n = get<uint32_t>();
        // The range is clamped to the bytes there are. The view returned points into them and must
        // not outlive them.
        const size_t from = std::min(at_, s_.size());
        at_ += n;
        return s_.substr(from, std::min(n, s_.size() - from));
    }
    QString string()
    {
        const std::string_view b = bytes();
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }

private:
    std::string_view s_;
    size_t at_ = 0;
};

} // namespace

double drawnWidth(const PlacedText& text, const QFontMetricsF& metrics)
{
    const double w = metrics.horizontalAdvance(text.text) * text.scale;
    return text.clip > 0 ? std::min(w, double(text.clip)) : w;
}

// Keeps a cell's text as it is, condenses or cuts a figure, or wraps the rest. measureRow() comes
// here both when a row is placed and when its page is decoded, so the result must depend on the
// arguments alone; otherwise a row read back would differ in height from the one laid out.
std::vector<PageLayout::CellLine> PageLayout::fitCell(const ColumnSpec& col, const QString& text,
                                                      const QFontMetricsF& m)
{
    std::vector<CellLine> lines;
    const double inner = std::max(0.0, col.width - 2 * kCellPadX);
    const bool breaks = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    const double natural = breaks ? 0 : m.horizontalAdvance(text);
    if (inner <= 0) {
        // Too narrow for any text: what fits of it, condensed, or nothing in a column of no width.
        CellLine line{0, col.width > 0 ? text : QString()};
        if (col.width > 0 && natural > col.width)
            line.scale = float(col.width / natural);
        lines.push_back(std::move(line));
        return lines;
    }
    if (!breaks && natural <= inner) {
        lines.push_back({alignedOffset(col.align, col.width, kCellPadX, natural), text});
        return lines;
    }
    if (!breaks && isFigure(text)) {
        // A figure stays whole on one line: nearly the whole column, then condensed, then cut.
        const double room = std::max(0.0, col.width - 2 * kFigurePadX);
        CellLine line{0, text};
        // In a column of 1000 the room is 970. A figure 900 wide keeps its scale, one of 1200 is
        // condensed to about 0.81, and one of 2000 would need 0.485, below the limit, so it is
        // drawn at half width and cut.
        if (natural > room) {
            line.scale = float(std::max(kMinFigureScale, room / natural));
            if (natural * kMinFigureScale > room) {
                const double mark = m.horizontalAdvance(kCutMark);
                // The mark needs its own width: with a room of 970 and a mark of 150, the figure
                // is clipped at 820 and the mark begins at 15 + 820 = 835. A cut figure starts at
                // the left whatever its alignment, so the leading digits stay visible.
                line.clip = float(std::max(0.0, room - mark));
                line.offset = kFigurePadX;
                line.markOffset = kFigurePadX + line.clip;
                lines.push_back(std::move(line));
                return lines;
            }
        }
        line.offset = alignedOffset(col.align, col.width, kFigurePadX, std::min(natural * line.scale, room));
        lines.push_back(std::move(line));
        return lines;
    }
    std::vector<QString> texts;
    // The CR LF pair is tried first, so that it counts as one break and not as two with an empty
    // line between.
    for (const QString& para : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        wrapParagraph(para, inner, m, texts);
    for (QString& t : texts) {
        CellLine line{0, std::move(t)};
        double w = m.horizontalAdvance(line.text);
        if (w > inner && w > 0) { // one character wider than a very narrow column
            line.scale = float(std::max(0.01, inner / w));
            w = inner;
        }
        line.offset = alignedOffset(col.align, col.width, kCellPadX, w);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Reads one column per entry between bars: marks, then a width in twips. "<1500|>_900" gives a
// left column of 1500 and a right one of 900 with the underscore flag. The first alignment mark
// counts. A closing bar adds a last column of width 0, and an empty format gives no columns.
std::vector<ColumnSpec> parseColumnFormat(std::string_view format)
{
    std::vector<ColumnSpec> columns;
    if (format.empty())
        return columns;
    size_t start = 0;
    while (true) {
        size_t bar = format.find('|', start);
        std::string_view entry =
            format.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        ColumnSpec col;
        size_t i = 0;
        while (i < entry.size() && entry[i] == ' ')
            ++i;
        while (i < entry.size() && (entry[i] == '_' || isAlignMark(entry[i]))) {
            if (entry[i] == '_')
                col.underscore = true;
            else if (col.align == CellAlign::Default)
                col.align = alignOf(entry[i]);
            ++i;
        }
        while (i < entry.size() && entry[i] == ' ')
            ++i;
        long width = 0;
        // The limit keeps the width within seven digits, so it cannot overflow an int. Whatever
        // follows the digits in an entry is ignored.
        while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && width < 1000000) {
            width = width * 10 + (entry[i] - '0');
            ++i;
        }
        col.width = int(width);
        columns.push_back(col);
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return columns;
}

std::vector<std::string> splitCells(std::string_view text, size_t columns)
{
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            cells.emplace_back(text.substr(start));
            break;
        }
        cells.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // The result has exactly `columns` cells, which measureRow() relies on. Empty surplus cells
    // are dropped, so "a|b||" for two columns stays a and b; surplus with text is joined onto the
    // last cell, so "a|b|c|d" becomes a and b|c|d. Missing cells come out empty.
    while (cells.size() > columns && cells.back().empty())
        cells.pop_back();
    if (columns > 0 && cells.size() > columns) {
        std::string rest = cells[columns - 1];
        for (size_t i = columns; i < cells.size(); ++i)
            rest += "|" + cells[i];
        cells.resize(columns);
        cells.back() = std::move(rest);
    }
    cells.resize(columns);
    return cells;
}

QStringList fontFamiliesFor(std::string_view name)
{
    const QString n = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed().toLower();
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono")))
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif")))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    if (n.isEmpty() || n.contains(QLatin1String("arial")) || n.contains(QLatin1String("helvetica")) ||
        n.contains(QLatin1String("sans")))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    return {QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed(), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")};
}

QFont twipFont(std::string_view name, double sizePoints, bool bold)
{
    QFont f;
    f.setFamilies(fontFamiliesFor(name));
    // A font pixel is one twip here, a twentieth of a point: 8.25 points give 165. Qt accepts only
    // pixel sizes above zero, hence the lower bound.
    f.setPixelSize(std::max(1, int(std::lround(sizePoints * 20.0))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor colourFromVb(int32_t colour)
{
    // Red is in the lowest byte: 255 is pure red and 0xFF0000 pure blue.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Twips are 1440 to the inch, so Letter's 8.5 by 11 inches are 12240 by 15840. Codes other than
// Letter and Legal get the A4 size, and orientation 1 swaps the sides.
QSizeF paperTwips(int paperCode, int orientation)
{
    QSizeF s(11906, 16838); // A4, 210 x 297 mm
    if (paperCode == int(PaperCode::Letter))
        s = QSizeF(12240, 15840);
    else if (paperCode == int(PaperCode::Legal))
        s = QSizeF(12240, 20160);
    if (orientation == 1)
        s.transpose();
    return s;
}

PageLayout::PageLayout(PreviewControl& control) : control_(control) {}
PageLayout::~PageLayout() = default;

// Finds or makes the style for a font and colour. Pages store only the index, so styles are shared
// and stay in place, even through start(). Sizes are compared in whole twips and names without
// regard to case, so "Arial" and "ARIAL" at 10 points, 200 twips, are one style.
uint16_t PageLayout::styleIndex(const std::string& name, double size, bool bold, int32_t colour)
{
    auto key = std::make_tuple(QString::fromStdString(name).toLower().toStdString(), int(std::lround(size * 20.0)),
                               bold, colour);
    auto it = styleKeys_.find(key);
    if (it != styleKeys_.end())
        return it->second;
    auto st = std::make_unique<Style>();
    st->font = twipFont(name, size, bold);
    st->colour = colourFromVb(colour);
    st->metrics = std::make_unique<QFontMetricsF>(st->font);
    st->lineHeight = st->metrics->lineSpacing();
    st->ascent = st->metrics->ascent();
    auto index = uint16_t(styles_.size());
    styles_.push_back(std::move(st));
    styleKeys_.emplace(key, index);
    return index;
}

uint16_t PageLayout::currentStyle()
{
    const FontSpec& f = control_.Font();
    return styleIndex(f.Name, f.Size, f.Bold, control_.TextColor());
}

double PageLayout::advance(uint16_t style, const QString& text) const
{
    return text.isEmpty() ? 0.0 : styles_[style]->metrics->horizontalAdvance(text);
}

double PageLayout::contentLeft() const
{
    return control_.MarginLeft();
}

double PageLayout::contentWidth() const
{
    return std::max(0.0, pageWidth_ - control_.MarginLeft() - control_.MarginRight());
}

double PageLayout::contentBottom() const
{
    return pageHeight_ - control_.MarginBottom();
}

// Resets what belongs to one document. Styles and tables stay, since their indices remain valid
// and can be used again. beginPage() comes last because it raises NewPage, whose handler then
// finds the state already reset.
void PageLayout::start()
{
    store_.clear();
    stored_.clear();
    filling_ = false;
    cachedIndex_ = -1;
    pending_.clear();
    lastTable_.reset();
    head_.reset();
    tableSerial_ = 0;
    keeps_.clear();
    held_.reset();
    journal_.clear();
    journalBase_ = 0;
    staying_.clear();
    headingOpen_ = closing_ = afterRow_ = false;
    lineEnded_ = true;
    started_ = true;
    finished_ = false;
    beginPage();
}

// With `announce` false the NewPage event is held back: carry() uses this, and settle() raises it
// once the move is certain.
void PageLayout::beginPage(bool announce)
{
    const QSizeF size = paperTwips(control_.PaperSize(), control_.PageOrientation());
    pageWidth_ = size.width();
    pageHeight_ = size.height();
    bytes_.clear();
    filling_ = true;
    headOnPage_ = false;
    endedAt_ = -1;
    dropped_ = 0;
    pageTop_ = y_ = control_.MarginTop();
    if (announce && control_.NewPage)
        control_.NewPage();
}

void PageLayout::completePage()
{
    storePage(bytes_, pageWidth_, pageHeight_);
    filling_ = false;
}

// The size comes in as arguments because a held page may differ from the page now being filled.
void PageLayout::storePage(std::string& bytes, double width, double height)
{
    // Raised before the texts are read, so a handler can still change the header and footer of
    // this very page.
    if (control_.BeforeFooter)
        control_.BeforeFooter();
    const int number = int(stored_.size()) + 1;
    auto withNumber = [number](std::string text) {
        const std::string n = std::to_string(number);
        // The search goes on after the inserted number. On the third page "Page %d" becomes "Page
        // 3".
        for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + n.size()))
            text.replace(at, 2, n);
        return text;
    };
    const std::string header = withNumber(control_.PageHeaderText());
    const std::string footer = withNumber(control_.PageFooterText());
    put(bytes, HeaderOp);
    putBytes(bytes, header);
    put(bytes, FooterOp);
    putBytes(bytes, footer);

    const uint16_t st = styleIndex(control_.PageHeaderFont(), control_.PageHeaderFontSize(), false, 0);
    const Style& s = *styles_[st];
    const double left = control_.MarginLeft();
    const double right = width - control_.MarginRight();
    auto place = [&](const std::string& text, double bandTop, double bandHeight) {
        if (text.empty())
            return;
        // Centres the line in its band: a band of 1440 with a line height of 240 and an ascent of
        // 190 puts the baseline 790 below the band's top. If the band is lower than the line, the
        // line starts at the band's top.
        const double baseline = bandTop + std::max(0.0, (bandHeight - s.lineHeight) / 2) + s.ascent;
        QString parts[3];
        QString all = QString::fromStdString(text);
        // Up to two bars part the text into left, centre and right: "Sales||Page 3" leaves the
        // centre empty. Further bars stay in the right part.
        qsizetype first = all.indexOf(QLatin1Char('|'));
        if (first < 0) {
            parts[0] = all;
        } else {
            parts[0] = all.left(first);
            qsizetype second = all.indexOf(QLatin1Char('|'), first + 1);
            if (second < 0) {
                parts[1] = all.mid(first + 1);
            } else {
                parts[1] = all.mid(first + 1, second - first - 1);
                parts[2] = all.mid(second + 1);
            }
        }
        if (!parts[0].isEmpty())
            putText(bytes, left, baseline, st, parts[0]);
        if (!parts[1].isEmpty())
            putText(bytes, (left + right - advance(st, parts[1])) / 2, baseline, st, parts[1]);
        if (!parts[2].isEmpty())
            putText(bytes, right - advance(st, parts[2]), baseline, st, parts[2]);
    };
    place(header, 0, control_.MarginTop());
    place(footer, height - control_.MarginBottom(), control_.MarginBottom());
    stored_.push_back({store_.append(bytes), float(width), float(height)});
}

// Text at natural size and without a clip takes the shorter entry. decode(), firstRow() and
// shiftDown() read these fields in the same order, so a change here has to be made in all of them.
void PageLayout::putText(std::string& out, double x, double baseline, uint16_t style, const QString& text, float scale,
                         float clip)
{
    const bool fitted = scale != 1 || clip > 0;
    put(out, fitted ? FittedTextOp : TextOp);
    put(out, float(x));
    put(out, float(baseline));
    put(out, style);
    if (fitted) {
        put(out, scale);
        put(out, clip);
    }
    putString(out, text);
}

// Returns with y_ where `height` fits, or at the top of a page. It may complete the page or move a
// kept block to the next one, so callers must not rely on values of y_, bytes_ or headOnPage_
// taken before the call.
void PageLayout::ensureRoom(double height)
{
    // A page that already holds something moves the item to the next page; an item taller
    // than a whole page stands alone and runs past the bottom margin.
    if (y_ + height <= contentBottom() + 0.01 || y_ <= pageTop_ + 0.01)
        return;
    // A block moved here that does not fit on this page either is longer than a page: moving it
    // gained nothing, so it goes back to where it began.
    if (held_)
        throw Relayout{};
    // The outermost kept block that began lower on this page goes along to the next page,
    // whole; one that begins at the top of its page, or is longer than a page, stays and
    // breaks where it must.
    const int page = pageCount();
    // Goes from the outermost block inwards, so the largest one that can move is taken. If the
    // content ends at 15000, a block began at 13000 and y_ is 14900, a line of 240 would reach
    // 15140, and the block moves from 13000 on.
    for (size_t level = 0; level < keeps_.size(); ++level) {
        const Keep& keep = keeps_[level];
        if (keep.page == page && keep.y > pageTop_ + 0.01 && !keep.stays) {
            carry(level);
            // Asked again on the new page: held_ is set now, so an item that still does not fit
            // below the carried block throws instead of breaking once more.
            ensureRoom(height);
            return;
        }
    }
    completePage();
    beginPage();
}

// Moves everything from the start of the block at `level` onto a new page. The old page waits in
// held_, neither stored nor announced, because the block may still turn out too long and be taken
// back.
void PageLayout::carry(size_t level)
{
    const Keep from = keeps_[level];
    std::string carried = bytes_.substr(from.at);
    bytes_.resize(from.at);
    // Blank lines that ended the page inside the block go along at their own height.
    const bool ended = endedAt_ >= 0 && from.y <= endedAt_ + 0.01;
    // Dropping blank lines set y_ to the bottom margin, so the height is counted from where they
    // began. With the bottom at 15000, a block from 13000 that ended at 14800 with 480 dropped is
    // 2280 high, not 2000.
    const double carriedHeight = (ended ? endedAt_ + dropped_ : y_) - from.y;
    held_ = Held{std::move(bytes_), pageWidth_, pageHeight_, pageTop_, from, level};
    // This resets y_, bytes_, endedAt_ and dropped_, so all that is needed from the old page has
    // to be saved above.
    beginPage(false);
    const double dy = y_ - from.y;
    shiftDown(carried, dy);
    // A block that begins among a table's rows takes the table's titles along above them.
    const std::optional<RowAt> first = repeats(from.head) ? firstRow(carried) : std::nullopt;
    const bool titled = first && !first->head;
    const size_t headAt = titled ? first->at : 0;
    size_t headBytes = 0;
    const double headHeight = titled ? from.head->layout.height : 0;
    if (titled) {
        // The titles go in just before the first row, after any text the block starts with, and
        // the rest moves down by their height.
        std::string rest = carried.substr(headAt);
        carried.resize(headAt);
        shiftDown(rest, headHeight);
        putRow(carried, from.head->table, from.head->style, first->x0, first->top, from.head->shade, from.head->cells,
               true);
        headBytes = carried.size() - headAt;
        carried += rest;
    }
    const size_t base = bytes_.size();
    bytes_ += carried;
    y_ += carriedHeight + headHeight;
    // The blocks moved along begin on this page now; the one moved stays at its top.
    for (size_t k = level; k < keeps_.size(); ++k) {
        Keep& keep = keeps_[k];
        // A block that began after the first row's entry shifts by the bytes and the height of the
        // inserted titles. One that began exactly at that row keeps its start above the titles, so
        // they belong to it.
        const size_t offset = keep.at - from.at;
        const bool belowHead = titled && offset > headAt;
        keep.at = base + offset + (belowHead ? headBytes : 0);
        keep.y += dy + (belowHead ? headHeight : 0);
        keep.page = pageCount();
        keep.headOnPage = belowHead || keep.tableSerial != from.tableSerial;
    }
    // Titles are on the new page if they were just inserted, or if the table itself began after
    // the block did, which a changed serial shows.
    headOnPage_ = titled || tableSerial_ != from.tableSerial;
}

// Makes a move final once the moved block has ended, which shows in keeps_ being no longer than
// the held level. Only then is the old page stored and NewPage raised, so that a move taken back
// has caused no page event.
void PageLayout::settle()
{
    if (!held_ || keeps_.size() > held_->level)
        return;
    Held held = std::move(*held_);
    held_.reset();
    storePage(held.bytes, held.width, held.height);
    if (control_.NewPage)
        control_.NewPage();
}

// Undoes carry(): the old page and the state saved in the block's Keep come back, and what was on
// the new page is dropped. The number of the call that began the block is returned for perform()
// to resume at; that call opens the block again, while the outer blocks stay open.
size_t PageLayout::takeBack()
{
    Held held = std::move(*held_);
    held_.reset();
    const Keep& keep = held.keep;
    bytes_ = std::move(held.bytes);
    pageWidth_ = held.width;
    pageHeight_ = held.height;
    pageTop_ = held.top;
    y_ = keep.y;
    head_ = keep.head;
    lastTable_ = keep.lastTable;
    tableSerial_ = keep.tableSerial;
    headOnPage_ = keep.headOnPage;
    pending_ = keep.pending;
    endedAt_ = keep.endedAt;
    dropped_ = keep.dropped;
    keeps_.resize(held.level);
    // When its Begin is applied again, this mark sets `stays`. Without it the block would be moved
    // and taken back over and over.
    staying_.insert(keep.call);
    return keep.call;
}

// Applies one call and, after a Relayout, the recorded calls again from where the block began. A
// call must therefore carry what it needs, such as its style, rather than ask the control, which
// may have changed since.
void PageLayout::perform(Call call)
{
    settle();
    if (keeps_.empty() && call.kind != Call::Begin) {
        apply(call, 0); // outside every block: never laid out again
        return;
    }
    journal_.push_back(std::move(call));
    // Numbers keep growing while the journal is trimmed, so the index is the number less
    // journalBase_. With calls 40 to 45 recorded and a throw at 45, a block begun by call 42 is
    // laid out again from 42 through 45.
    for (size_t number = journalBase_ + journal_.size() - 1; number < journalBase_ + journal_.size();) {
        settle();
        try {
            apply(journal_[number - journalBase_], number);
            ++number;
        } catch (const Relayout&) {
            number = takeBack();
        }
    }
    trimJournal();
}

void PageLayout::apply(const Call& call, size_t number)
{
    switch (call.kind) {
    case Call::Text:
        style_ = call.style;
        writeRuns(call.text, call.flag);
        break;
    case Call::Table:
        style_ = call.style;
        placeTable(call);
        break;
    case Call::Begin:
        // A snapshot of what takeBack() and carry() need. Any new layout state that lasts from one
        // call to the next has to be added here and restored in takeBack().
        keeps_.push_back({bytes_.size(), y_, pageCount(), tableSerial_, head_, lastTable_, headOnPage_, pending_,
                          number, staying_.count(number) > 0, call.flag, endedAt_, dropped_});
        break;
    case Call::End:
        if (!keeps_.empty())
            keeps_.pop_back();
        break;
    }
}

void PageLayout::trimJournal()
{
    // Only a block that began lower on the open page may still move, and only the one held may
    // still go back.
    size_t needed = journalBase_ + journal_.size();
    if (held_)
        needed = std::min(needed, held_->keep.call);
    for (const Keep& keep : keeps_)
        if (keep.page == pageCount() && keep.y > pageTop_ + 0.01 && !keep.stays)
            needed = std::min(needed, keep.call);
    // Calls below the lowest number still needed are dropped, so the journal does not keep growing
    // through a long block that has already run onto another page.
    while (journalBase_ < needed && !journal_.empty()) {
        journal_.pop_front();
        ++journalBase_;
    }
    staying_.erase(staying_.begin(), staying_.lower_bound(journalBase_));
}

void PageLayout::beginKeep()
{
    if (!started_ || finished_)
        return;
    // The report keeps what follows as it says: a heading before it is not kept with it.
    closeHeading();
    Call call;
    call.kind = Call::Begin;
    perform(std::move(call));
}

// A heading block still open inside is closed first, and then the innermost block only if the
// report opened it, so that a surplus endKeep() cannot close a heading's block.
void PageLayout::endKeep()
{
    closeHeading();
    if (!keeps_.empty() && !keeps_.back().heading)
        closeKeep();
}

bool PageLayout::explicitKeepOpen() const
{
    return std::any_of(keeps_.begin(), keeps_.end(), [](const Keep& keep) { return !keep.heading; });
}

void PageLayout::openHeading()
{
    Call call;
    call.kind = Call::Begin;
    call.flag = true;
    perform(std::move(call));
    headingOpen_ = true;
}

void PageLayout::closeHeading()
{
    if (!headingOpen_)
        return;
    headingOpen_ = closing_ = false;
    closeKeep();
}

void PageLayout::closeKeep()
{
    // Only noted: the page a block was moved from is stored at the next call, so that this
    // one, made as a block ends and also while a failed build unwinds, raises no page event.
    if (keeps_.empty())
        return;
    Call call;
    call.kind = Call::End;
    // The End is recorded although it is carried out right below: if an outer block is taken back
    // later, the replay must close this one at the same point.
    journal_.push_back(std::move(call));
    keeps_.pop_back();
    if (keeps_.empty() && !held_) {
        // With no block open and no page held nothing can be replayed. The base moves past the
        // dropped calls so that numbers are not used twice.
        journalBase_ += journal_.size();
        journal_.clear();
        staying_.clear();
    }
}

// Finds the first table row in a piece of display list. Entries carry no total length, so the
// fields of the texts before it have to be read in order just to step over them.
std::optional<PageLayout::RowAt> PageLayout::firstRow(std::string_view bytes) const
{
    Reader in(bytes);
    while (!in.done()) {
        const size_t at = in.at();
        const uint8_t op = in.get<uint8_t>();
        switch (op) {
        case TextOp:
        case FittedTextOp:
            in.get<float>();
            in.get<float>();
            in.get<uint16_t>();
            if (op == FittedTextOp) {
                in.get<float>();
                in.get<float>();
            }
            in.bytes();
            break;
        case RowOp:
        case HeadRowOp: {
            RowAt row;
            row.at = at;
            row.head = op == HeadRowOp;
            in.get<uint32_t>();
            in.get<uint16_t>();
            row.x0 = in.get<double>();
            row.top = in.get<double>();
            return row;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Adds dy to each baseline and row top in place; a negative dy moves them up. Values are
// overwritten at the same size, so the string keeps its length and the reader's view stays valid.
void PageLayout::shiftDown(std::string& bytes, double dy) const
{
    Reader in(bytes);
    auto moveAt = [&](auto value, size_t at) {
        value += decltype(value)(dy);
        std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    while (!in.done()) {
        const uint8_t op = in.get<uint8_t>();
        switch (op) {
        case TextOp:
        case FittedTextOp: {
            in.get<float>(); // x
            const size_t at = in.at();
            moveAt(in.get<float>(), at);
            in.get<uint16_t>();
            if (op == FittedTextOp) {
                in.get<float>();
                in.get<float>();
            }
            in.bytes();
            break;
        }
        case RowOp:
        case HeadRowOp: {
            const auto table = in.get<uint32_t>();
            in.get<uint16_t>();
            in.get<double>(); // x0
            const size_t at = in.at();
            moveAt(in.get<double>(), at);
            if (in.get<uint8_t>())
                in.get<int32_t>();
            // The number of cells is known only from the table, so without it the next entry
            // cannot be found.
            if (table >= tables_.size())
                return;
            for (size_t c = 0; c < tables_[table]->columns.size(); ++c)
                in.bytes();
            break;
        }
        default: return; // headers and footers belong to completed pages
        }
    }
}

void PageLayout::writeText(std::string_view text, bool endParagraph)
{
    if (!started_ || finished_)
        return;
    auto write = [&](std::string_view part, bool end) {
        Call call;
        call.kind = Call::Text;
        call.flag = end;
        // Font and colour are fixed now, as the call may be applied again after the control has
        // changed.
        call.style = currentStyle();
        call.text = std::string(part);
        perform(std::move(call));
    };
    // Words that begin a line after a row or after a line break may head a table: they are kept
    // with whatever follows, until its first row. The lines right under a row close that row's
    // table instead when more text follows them: the block begins again after them.
    const size_t lead = std::min(text.find_first_not_of("\r\n"), text.size());
    const std::string_view rest = text.substr(lead);
    const bool words = rest.find_first_not_of(" \t\r\n") != std::string_view::npos;
    if (words && (lineEnded_ || lead > 0 || afterRow_)) {
        if (lead > 0)
            write(text.substr(0, lead), false);
        if (!headingOpen_) {
            openHeading();
            // Text directly under a row first counts as that table's closing lines. If "Total"
            // follows a row and "Customers" then starts a new line, the block of "Total" ends and
            // a new one begins, to be kept with the next table.
            closing_ = afterRow_ && lead == 0;
        } else if (closing_) {
            closeHeading();
            openHeading();
        }
        write(rest, endParagraph);
    } else {
        write(text, endParagraph);
    }
    if (!text.empty() || endParagraph) {
        afterRow_ = false;
        // back() is reached only when endParagraph is false, and then the text is not empty.
        lineEnded_ = endParagraph || text.back() == '\r' || text.back() == '\n';
    }
}

// Splits the text at CR, LF or the pair, which counts as one break; a break with nothing pending
// makes a blank line. Without endParagraph, what follows the last break stays in pending_, so a
// later write, even in another font, continues the same line.
void PageLayout::writeRuns(std::string_view text, bool endParagraph)
{
    const uint16_t st = style_;
    size_t start = 0;
    while (start <= text.size()) {
        size_t brk = text.find_first_of("\r\n", start);
        std::string_view piece =
            text.substr(start, brk == std::string_view::npos ? std::string_view::npos : brk - start);
        if (!piece.empty())
            pending_.push_back({QString::fromUtf8(piece.data(), qsizetype(piece.size())), st});
        if (brk == std::string_view::npos)
            break;
        flushLine(true);
        start = brk + 1;
        if (text[brk] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    if (endParagraph)
        flushLine(true);
}

// Breaks the pending runs into lines of the content width and places each. xs holds where each
// fragment starts, counted from the left margin.
void PageLayout::flushLine(bool)
{
    const uint16_t emptyStyle = style_;
    std::vector<Run> frags;
    std::vector<double> xs;
    if (pending_.empty()) {
        placeLine(frags, xs, emptyStyle);
        return;
    }
    const double avail = contentWidth();
    double x = 0;
    for (const Run& run : pending_) {
        const QString& t = run.text;
        const qsizetype n = t.size();
        qsizetype i = 0;
        while (i < n) {
            qsizetype j = i;
            while (j < n && t[j] != QLatin1Char(' '))
                ++j;
            qsizetype k = j;
            while (k < n && t[k] == QLatin1Char(' '))
                ++k;
            QString word = t.mid(i, j - i);
            // The word is measured without the blanks after it, so these may run past the margin.
            // With 9000 available and x at 8800, a word of 300 starts a new line. At x = 0 a word
            // is placed however wide it is, as a new line would give it no more room.
            if (x > 0 && !word.isEmpty() && x + advance(run.style, word) > avail) {
                placeLine(frags, xs, emptyStyle);
                frags.clear();
                xs.clear();
                x = 0;
            }
            QString token = t.mid(i, k - i);
            if (!frags.empty() && frags.back().style == run.style) {
                frags.back().text += token;
            } else {
                frags.push_back({token, run.style});
                xs.push_back(x);
            }
            x += advance(run.style, token);
            i = k;
        }
    }
    placeLine(frags, xs, emptyStyle);
    // Cleared only after the last line is placed. If placeLine() throws, takeBack() restores the
    // runs as they were when the block began.
    pending_.clear();
}

void PageLayout::placeLine(std::vector<Run>& frags, std::vector<double>& xs, uint16_t emptyStyle)
{
    double height = 0, ascent = 0;
    // The greatest ascent sets one baseline for the whole line, so small and large fonts stand
    // level.
    for (const Run& f : frags) {
        height = std::max(height, styles_[f.style]->lineHeight);
        ascent = std::max(ascent, styles_[f.style]->ascent);
    }
    if (frags.empty()) {
        height = styles_[emptyStyle]->lineHeight;
        ascent = styles_[emptyStyle]->ascent;
    }
    // A blank line between kept blocks that does not fit ends the page: carried over, it
    // would begin the next page with nothing, or leave it holding nothing else when the block
    // after it moves on. A heading it follows takes it along when it moves.
    const bool blank = std::all_of(frags.begin(), frags.end(), [](const Run& f) { return f.text.trimmed().isEmpty(); });
    if (blank && !explicitKeepOpen() && y_ + height > contentBottom() + 0.01 && y_ > pageTop_ + 0.01) {
        // endedAt_ keeps the place of the first dropped line and dropped_ the sum of the heights,
        // for carry(). With y_ at the bottom margin, the next line or row begins a new page.
        if (endedAt_ < 0)
            endedAt_ = y_;
        dropped_ += height;
        y_ = std::max(y_, contentBottom());
        return;
    }
    ensureRoom(height);
    const double left = contentLeft();
    for (size_t i = 0; i < frags.size(); ++i)
        putText(bytes_, left + xs[i], y_ + ascent, frags[i].style, frags[i].text);
    y_ += height;
}

// Expects one cell per column, as splitCells() gives. The height comes from the cell with the most
// lines: three lines of 240 give 720 + 60 for the padding = 780. A row of empty cells still has
// the height of one line.
PageLayout::RowLayout PageLayout::measureRow(const Table& table, const std::vector<std::string>& cells,
                                             uint16_t style) const
{
    RowLayout row;
    row.cellLines.resize(table.columns.size());
    const QFontMetricsF& metrics = *styles_[style]->metrics;
    size_t maxLines = table.columns.empty() ? 0 : 1;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        row.cellLines[c] = fitCell(table.columns[c], QString::fromStdString(cells[c]), metrics);
        maxLines = std::max(maxLines, row.cellLines[c].size());
    }
    row.height = table.columns.empty() ? 0 : double(maxLines) * styles_[style]->lineHeight + 2 * kCellPadY;
    return row;
}

void PageLayout::putRow(std::string& out, uint32_t table, uint16_t style, double x0, double top,
                        std::optional<int32_t> shade, const std::vector<std::string>& cells, bool head)
{
    // The row's cell texts under its table: laid out again, the same way, when read back.
    put(out, head ? HeadRowOp : RowOp);
    put(out, table);
    put(out, style);
    put(out, x0);
    put(out, top);
    // A flag byte says whether a colour follows. The number of cells is not written; readers take
    // it from the table.
    put(out, uint8_t(shade ? 1 : 0));
    if (shade)
        put(out, *shade);
    for (const std::string& cell : cells)
        putBytes(out, cell);
}

void PageLayout::placeRow(uint32_t table, const std::vector<std::string>& cells, const RowLayout& row, uint16_t style,
                          std::optional<int32_t> shade, bool head)
{
    if (tables_[table]->columns.empty())
        return;
    putRow(bytes_, table, style, contentLeft(), y_, shade, cells, head);
    y_ += row.height;
}

void PageLayout::placeHead(const TableHead& head)
{
    placeRow(head.table, head.cells, head.layout, head.style, head.shade, true);
    headOnPage_ = true;
}

// Titles whose cells are all empty are not repeated, as they would only add an empty row to each
// page.
bool PageLayout::repeats(const std::shared_ptr<const TableHead>& head)
{
    return head && std::any_of(head->cells.begin(), head->cells.end(), [](const std::string& c) { return !c.empty(); });
}

// Turns a measured row into fills, texts and lines. Rows draw their own edges without looking at
// their neighbours, so in a grid a shared edge is drawn twice, and a row before a page break is
// closed all the same.
void PageLayout::drawRow(LaidOutPage& page, const Table& table, const RowLayout& row, uint16_t style,
                         std::optional<int32_t> shade, double x0, double top) const
{
    const double bottom = top + row.height;
    double total = 0;
    for (const ColumnSpec& c : table.columns)
        total += c.width;
    if (shade)
        page.fills.push_back({QRectF(x0, top, total, row.height), colourFromVb(*shade).rgb()});

    const Style& s = *styles_[style];
    double x = x0;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const auto& lines = row.cellLines[c];
        for (size_t li = 0; li < lines.size(); ++li) {
            const CellLine& l = lines[li];
            if (l.text.isEmpty())
                continue;
            const float baseline = float(top + kCellPadY + s.ascent + double(li) * s.lineHeight);
            page.texts.push_back({float(x + l.offset), baseline, style, l.text, l.scale, l.clip});
            if (l.markOffset >= 0)
                page.texts.push_back({float(x + l.markOffset), baseline, style, QString(kCutMark)});
        }
        x += table.columns[c].width;
    }

    const int b = table.borderStyle;
    // Style 1 frames the row without inner verticals, 2 rules only its bottom, 4 only its top and
    // bottom, and 3 and those from 5 up draw the full grid. Style 7 has thicker outer verticals,
    // and 0 draws no lines.
    const bool horizontals = b == 1 || b == 3 || b == 4 || b >= 5;
    const bool outerVerticals = b == 1 || b == 3 || b >= 5;
    const bool innerVerticals = b == 3 || b >= 5;
    const float outer = b == 7 ? kThickLine : kThinLine;
    if (horizontals) {
        page.lines.push_back({QLineF(x0, top, x0 + total, top), kThinLine});
        page.lines.push_back({QLineF(x0, bottom, x0 + total, bottom), kThinLine});
    } else if (b == 2) {
        page.lines.push_back({QLineF(x0, bottom, x0 + total, bottom), kThinLine});
    }
    if (outerVerticals) {
        page.lines.push_back({QLineF(x0, top, x0, bottom), outer});
        page.lines.push_back({QLineF(x0 + total, top, x0 + total, bottom), outer});
    }
    if (innerVerticals) {
        double xi = x0;
        for (size_t c = 0; c + 1 < table.columns.size(); ++c) {
            xi += table.columns[c].width;
            page.lines.push_back({QLineF(xi, top, xi, bottom), kThinLine});
        }
    }
}

// Tables of the same format and border share one entry. Stored rows name it by index and cannot be
// read without its column count, so an entry must be neither removed nor changed.
uint32_t PageLayout::tableIndex(std::string_view format, int borderStyle)
{
    auto key = std::make_pair(std::string(format), borderStyle);
    auto it = tableKeys_.find(key);
    if (it != tableKeys_.end())
        return it->second;
    auto table = std::make_unique<Table>();
    table->columns = parseColumnFormat(format);
    table->borderStyle = borderStyle;
    const auto index = uint32_t(tables_.size());
    tables_.push_back(std::move(table));
    tableKeys_.emplace(std::move(key), index);
    return index;
}

void PageLayout::addTable(std::string_view format, std::string_view header, std::string_view body,
                          const Shade& headerShade, const Shade& bodyShade, bool append)
{
    if (!started_ || finished_)
        return;
    Call call;
    call.kind = Call::Table;
    call.flag = append;
    call.style = currentStyle();
    call.border = control_.TableBorderStyle();
    call.text = std::string(format);
    call.header = std::string(header);
    call.body = std::string(body);
    call.headerShade = headerShade.colour();
    call.bodyShade = bodyShade.colour();
    perform(std::move(call));
    // The heading above stood with this first row.
    closeHeading();
    afterRow_ = lineEnded_ = true;
}

void PageLayout::placeTable(const Call& call)
{
    const std::string_view format = call.text, header = call.header, body = call.body;
    const bool append = call.flag;
    if (!pending_.empty())
        flushLine(true);
    const uint16_t st = style_;
    auto row = [&](uint32_t table, std::string_view text) {
        std::vector<std::string> cells = splitCells(text, tables_[table]->columns.size());
        RowLayout layout = measureRow(*tables_[table], cells, st);
        return std::make_pair(std::move(cells), std::move(layout));
    };
    if (append && lastTable_) {
        auto [cells, layout] = row(*lastTable_, body);
        // A table continued on a new page starts there with its titles again.
        const bool titled = repeats(head_);
        // Worked out anew at each call, since ensureRoom() can change headOnPage_. With a row and
        // titles of 300 each, it asks for 300 on a page that shows the titles, and for 600 after
        // moving to one that does not.
        auto room = [&, height = layout.height] {
            return height + (titled && !headOnPage_ ? head_->layout.height : 0);
        };
        ensureRoom(room());
        if (titled && !headOnPage_) {
            // After a block was carried here without titles, they need more room than was asked
            // for before.
            ensureRoom(room());
            placeHead(*head_);
        }
        placeRow(*lastTable_, cells, layout, st, call.bodyShade);
        return;
    }
    const uint32_t table = tableIndex(format, call.border);
    if (append) {
        // A row appended before any table starts one without a header.
        auto [cells, layout] = row(table, body);
        ensureRoom(layout.height);
        placeRow(table, cells, layout, st, call.bodyShade);
        head_.reset();
    } else {
        // The header and the first body row stay together on one page.
        auto [headCells, head] = row(table, header);
        auto [firstCells, first] = row(table, body);
        ensureRoom(head.height + first.height);
        // Shared, because each Keep holds on to the titles that were current when its block began,
        // while head_ moves on to later tables.
        auto titles =
            std::make_shared<TableHead>(TableHead{table, std::move(headCells), std::move(head), st, call.headerShade});
        placeHead(*titles);
        placeRow(table, firstCells, first, st, std::nullopt);
        head_ = std::move(titles);
    }
    // The new serial lets carry() see that this table began after the blocks already open.
    ++tableSerial_;
    lastTable_ = table;
}

void PageLayout::finish()
{
    if (!started_ || finished_)
        return;
    // A block left open ends with the document.
    keeps_.clear();
    headingOpen_ = closing_ = false;
    // With no block left, this stores a held page. It has to come before flushLine(), which runs
    // outside perform() here: with held_ still set, ensureRoom() could throw a Relayout that
    // nothing catches.
    settle();
    journal_.clear();
    staying_.clear();
    style_ = currentStyle();
    if (!pending_.empty())
        flushLine(true);
    completePage();
    finished_ = true;
}

// Indices run through the stored pages, then the held one, then the page being filled; one outside
// these gives an invalid size.
QSizeF PageLayout::pageSize(int index) const
{
    if (index >= 0 && index < int(stored_.size()))
        return QSizeF(stored_[size_t(index)].width, stored_[size_t(index)].height);
    if (held_ && index == int(stored_.size()))
        return QSizeF(held_->width, held_->height);
    if (filling_ && index == pageCount() - 1)
        return QSizeF(pageWidth_, pageHeight_);
    return {};
}

// A page still held or being filled can be read too, but it has its header and footer only once it
// is stored.
LaidOutPage PageLayout::page(int index) const
{
    LaidOutPage page;
    const QSizeF size = pageSize(index);
    page.width = size.width();
    page.height = size.height();
    if (index >= 0 && index < int(stored_.size()))
        decode(store_.read(stored_[size_t(index)].entry), page);
    else if (held_ && index == int(stored_.size()))
        decode(held_->bytes, page);
    else if (filling_ && index == pageCount() - 1)
        decode(bytes_, page);
    return page;
}

// Rebuilds the drawable content from a display list. Rows are measured again with the same table
// and style, so they take the heights they had when placed.
void PageLayout::decode(std::string_view bytes, LaidOutPage& page) const
{
    Reader in(bytes);
    std::vector<std::string> cells;
    while (!in.done()) {
        const uint8_t op = in.get<uint8_t>();
        switch (op) {
        case TextOp:
        case FittedTextOp: {
            PlacedText t;
            t.x = in.get<float>();
            t.baseline = in.get<float>();
            t.style = in.get<uint16_t>();
            if (op == FittedTextOp) {
                t.scale = in.get<float>();
                t.clip = in.get<float>();
            }
            t.text = in.string();
            if (t.style < styles_.size())
                page.texts.push_back(std::move(t));
            break;
        }
        case RowOp:
        case HeadRowOp: {
            const auto table = in.get<uint32_t>();
            const auto style = in.get<uint16_t>();
            const double x0 = in.get<double>();
            const double top = in.get<double>();
            std::optional<int32_t> shade;
            if (in.get<uint8_t>())
                shade = in.get<int32_t>();
            if (table >= tables_.size() || style >= styles_.size())
                return;
            const Table& t = *tables_[table];
            cells.resize(t.columns.size());
            for (std::string& cell : cells)
                cell = in.bytes();
            drawRow(page, t, measureRow(t, cells, style), style, shade, x0, top);
            break;
        }
        case HeaderOp: page.header = std::string(in.bytes()); break;
        case FooterOp: page.footer = std::string(in.bytes()); break;
        default: return; // a page that cannot be read back shows what came before
        }
    }
}

void PageLayout::paintPage(QPainter& painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    const bool complete = index < int(stored_.size());
    // A completed page no longer changes, so it is decoded once and reused while the same index is
    // painted. A held or open page is decoded at every paint, and -1 keeps it from passing for a
    // cached one later.
    if (!complete || cachedIndex_ != index) {
        cached_ = page(index);
        cachedIndex_ = complete ? index : -1;
    }
    const LaidOutPage& page = cached_;
    for (const PlacedFill& f : page.fills)
        painter.fillRect(f.rect, QColor(f.colour));
    QPen pen(Qt::black);
    // With flat caps, lines end exactly at their coordinates; Qt's default square cap would stick
    // out by half the pen's width.
    pen.setCapStyle(Qt::FlatCap);
    for (const PlacedLine& l : page.lines) {
        pen.setWidthF(l.width);
        painter.setPen(pen);
        painter.drawLine(l.line);
    }
    int current = -1;
    for (const PlacedText& t : page.texts) {
        if (t.style != current) {
            current = t.style;
            painter.setFont(styles_[t.style]->font);
            painter.setPen(styles_[t.style]->colour);
        }
        if (t.scale == 1 && t.clip <= 0) {
            painter.drawText(QPointF(t.x, t.baseline), t.text);
            continue;
        }
        painter.save();
        painter.translate(t.x, t.baseline);
        if (t.clip > 0) {
            const double h = styles_[t.style]->lineHeight;
            // Set before scale(), as the clip is in page twips: after a scale of 0.5, a clip of
            // 820 would show only 410. The origin is on the baseline, so the rectangle reaches
            // from two line heights above it to one below. IntersectClip respects a clip the
            // caller has set.
            painter.setClipRect(QRectF(0, -2 * h, t.clip, 3 * h), Qt::IntersectClip);
        }
        painter.scale(t.scale, 1);
        painter.drawText(QPointF(0, 0), t.text);
        painter.restore();
    }
}

} // namespace kiostra
