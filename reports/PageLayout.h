#pragma once
// The page model behind PagePreview: text runs and table rows placed on pages as they are
// written (positions in twips from the page's top-left corner), and the painting of a page.
// Pages are made as the document grows, so a page's events run when the page fills up.
// A page is kept as a display list: text runs, and table rows as their cell texts under a
// table shared by its rows, laid out again when the page is read back (LaidOutPage).
#include "reports/PageStore.h"
#include "reports/PreviewControl.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QRectF>
#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class QPainter;

namespace kiostra {

enum class CellAlign { Default, Left, Right, Centre };

// One entry of a column format text: marks "<", ">", "^" (alignment, at most one) and "_"
// in either order, then the width in twips.
struct ColumnSpec {
    int width = 0;
    CellAlign align = CellAlign::Default;
    // Read and kept, but it changes nothing: every column wraps its texts and fits its figures
    // inside its width alike, so that no cell prints over its neighbour.
    bool underscore = false;
    bool operator==(const ColumnSpec&) const = default;
};
std::vector<ColumnSpec> parseColumnFormat(std::string_view format);

// The cells of a header or row text for a table of `columns` columns: missing cells are
// empty, surplus empty cells are dropped and surplus text stays in the last cell with its
// separators, so nothing written is lost.
std::vector<std::string> splitCells(std::string_view text, size_t columns);

// Installed families with Greek glyphs for the font names the reports use.
QStringList fontFamiliesFor(std::string_view name);
// A font whose pixel size is in twips (1 pt = 20 twips), so layout and painting share units.
QFont twipFont(std::string_view name, double sizePoints, bool bold);
QColor colourFromVb(int32_t colour);

// Paper size in twips for a paper code and orientation.
QSizeF paperTwips(int paperCode, int orientation);

struct PlacedText {
    float x = 0, baseline = 0;
    uint16_t style = 0;
    QString text;
    float scale = 1; // horizontal: a figure condensed to fit its column
    float clip = 0;  // when > 0, the width beyond which the text is cut (a figure too wide even condensed)
};

// How wide a placed text is drawn, in twips.
double drawnWidth(const PlacedText& text, const QFontMetricsF& metrics);
struct PlacedFill {
    QRectF rect;
    QRgb colour = 0;
};
struct PlacedLine {
    QLineF line;
    float width = 10;
};
struct LaidOutPage {
    double width = 0, height = 0;
    std::vector<PlacedFill> fills;
    std::vector<PlacedLine> lines;
    std::vector<PlacedText> texts;
    std::string header; // as in force when the page was completed
    std::string footer; // with the page number put in
};

class PageLayout {
public:
    // The layout reads fonts, colours, margins, header and footer from `control`, and raises
    // its NewPage and BeforeFooter events.
    explicit PageLayout(PreviewControl& control);
    ~PageLayout();

    void start(); // page 1 begins
    void writeText(std::string_view text, bool endParagraph);
    void addTable(std::string_view format, std::string_view header, std::string_view body, const Shade& headerShade,
                  const Shade& bodyShade, bool append);
    // What is placed from beginKeep to endKeep stays on one page when it can (see
    // PreviewControl::BeginKeepTogether). The pairs nest: at a page end the outermost open block
    // that began lower on that page goes to the next one, and that page is held open until the
    // block ends there; a block that does not fit on the next page either is longer than a page
    // and is laid out again where it began, breaking where it must, while the blocks inside it
    // are still kept.
    // A heading needs no block of its own: the text written since the last table row (all but
    // the lines that close that table, when more text follows them) is kept the same way with
    // the column titles and first row that come next, blank lines between included. A block
    // asked for ends that keeping.
    void beginKeep();
    void endKeep();
    void finish(); // the last page is completed
    bool started() const { return started_; }
    bool finished() const { return finished_; }

    int pageCount() const { return int(stored_.size()) + (held_ ? 1 : 0) + (filling_ ? 1 : 0); }
    // The pages whose content is final: the page filling and one held open are not.
    int completedPages() const { return int(stored_.size()); }
    // Page `index` (0-based) as placed runs, fills and rules; the page still filling holds
    // what is on it so far.
    LaidOutPage page(int index) const;
    QSizeF pageSize(int index) const;
    // The bytes of the completed pages held in memory (the rest wait in a temporary file).
    size_t pageBytesInMemory() const { return store_.bytesInMemory(); }

    // Paints page `index` (0-based) with the painter in twips.
    void paintPage(QPainter& painter, int index) const;

    struct Style {
        QFont font;
        QColor colour;
        std::unique_ptr<QFontMetricsF> metrics;
        double lineHeight = 0, ascent = 0;
    };
    const Style& style(uint16_t index) const { return *styles_[index]; }

private:
    struct Run {
        QString text;
        uint16_t style;
    };
    struct Table {
        std::vector<ColumnSpec> columns;
        int borderStyle = 3;
    };
    struct CellLine {
        double offset = 0; // from the cell's left edge
        QString text;
        float scale = 1;
        float clip = 0;
        double markOffset = -1; // where the mark of a cut figure stands, when it is cut
    };
    struct RowLayout {
        double height = 0;
        std::vector<std::vector<CellLine>> cellLines; // one entry per line, empty lines included
    };

    uint16_t styleIndex(const std::string& name, double size, bool bold, int32_t colour);
    uint16_t currentStyle();
    double advance(uint16_t style, const QString& text) const;
    void flushLine(bool hardBreak);
    void placeLine(std::vector<Run>& frags, std::vector<double>& xs, uint16_t emptyStyle);
    // The lines of one cell, each inside the column: texts wrap, figures condense or are cut.
    static std::vector<CellLine> fitCell(const ColumnSpec& col, const QString& text, const QFontMetricsF& metrics);
    RowLayout measureRow(const Table& table, const std::vector<std::string>& cells, uint16_t style) const;
    void placeRow(uint32_t table, const std::vector<std::string>& cells, const RowLayout& row, uint16_t style,
                  std::optional<int32_t> shade, bool head = false);
    // The column titles of a table: written by its header call, and again above its rows on
    // every page it continues on.
    struct TableHead {
        uint32_t table = 0;
        std::vector<std::string> cells;
        RowLayout layout;
        uint16_t style = 0;
        std::optional<int32_t> shade;
    };
    void placeHead(const TableHead& head);
    // A row's entry in a display list, its top at `top`.
    static void putRow(std::string& out, uint32_t table, uint16_t style, double x0, double top,
                       std::optional<int32_t> shade, const std::vector<std::string>& cells, bool head);
    // Where the first table row of a display list stands, if it has one.
    struct RowAt {
        size_t at = 0; // the entry's offset
        bool head = false;
        double x0 = 0, top = 0;
    };
    std::optional<RowAt> firstRow(std::string_view bytes) const;
    // Whether a table's titles are repeated: not when they are all empty.
    static bool repeats(const std::shared_ptr<const TableHead>& head);
    void drawRow(LaidOutPage& page, const Table& table, const RowLayout& row, uint16_t style,
                 std::optional<int32_t> shade, double x0, double top) const;
    uint32_t tableIndex(std::string_view format, int borderStyle);
    // A text run into the display list `out`.
    static void putText(std::string& out, double x, double baseline, uint16_t style, const QString& text,
                        float scale = 1, float clip = 0);
    void decode(std::string_view bytes, LaidOutPage& page) const;
    // Moves the texts and rows of a display list `dy` twips down the page.
    void shiftDown(std::string& bytes, double dy) const;
    void ensureRoom(double height);
    // A new page; `announce` raises NewPage, which a page begun for a block that may still go
    // back owes until the block is known to stay there.
    void beginPage(bool announce = true);
    void completePage();
    // Puts the header and footer into the display list of a page and stores it.
    void storePage(std::string& bytes, double width, double height);
    double contentLeft() const;
    double contentWidth() const;
    double contentBottom() const;

    PreviewControl& control_;
    std::vector<std::unique_ptr<Style>> styles_;
    std::map<std::tuple<std::string, int, bool, int32_t>, uint16_t> styleKeys_;
    struct StoredPage {
        PageStore::Entry entry;
        float width = 0, height = 0;
    };
    PageStore store_;
    std::vector<StoredPage> stored_; // the completed pages
    bool filling_ = false;           // a page is open after them
    double pageWidth_ = 0, pageHeight_ = 0;
    std::string bytes_; // the display list of the open page
    std::vector<std::unique_ptr<Table>> tables_;
    std::map<std::pair<std::string, int>, uint32_t> tableKeys_;
    mutable int cachedIndex_ = -1; // the page last read back, painted again on every scroll
    mutable LaidOutPage cached_;
    std::vector<Run> pending_; // text of the open line, not placed yet
    bool lineOpen_ = false;    // something was written on the open line
    double y_ = 0;             // flow position on the current page
    double pageTop_ = 0;
    bool started_ = false;
    bool finished_ = false;
    std::optional<uint32_t> lastTable_;
    std::shared_ptr<const TableHead> head_; // the titles of the last table, if it has any
    int tableSerial_ = 0;                   // tables started so far
    bool headOnPage_ = false;               // the last table's titles stand on the open page
    // The blocks being kept together, outermost first: where each begins in the open page's
    // display list and on the page, the page it begins on, the table it begins in, and what is
    // needed to lay it out again from there.
    struct Keep {
        size_t at = 0;
        double y = 0;
        int page = 0;
        int tableSerial = 0;
        std::shared_ptr<const TableHead> head;
        std::optional<uint32_t> lastTable;
        bool headOnPage = false;
        std::vector<Run> pending;
        size_t call = 0;      // its beginning in the journal
        bool stays = false;   // longer than a page: never moved
        bool heading = false; // opened by the layout for text before a table, not by the report
        double endedAt = -1, dropped = 0;
    };
    std::vector<Keep> keeps_;
    bool explicitKeepOpen() const;
    // Where blank lines that did not fit ended the open page (-1: they did not), and their
    // height: a heading moved on takes them along between itself and its table.
    double endedAt_ = -1, dropped_ = 0;

    // What the calls have written, for the heading kept with its table.
    bool headingOpen_ = false; // the layout's own block around the text since the last row is open
    bool closing_ = false;     // that block holds only the text right under a row, so far
    bool afterRow_ = false;    // nothing has been written since the last row
    bool lineEnded_ = true;    // the last text written ended its line
    void openHeading();
    void closeHeading();
    void closeKeep();
    // Moves the kept block keeps_[level] from this page to the top of the next one, holding this
    // page open.
    void carry(size_t level);

    // The calls of the document as made, with the style and border style then in force: kept
    // from the beginning of each block that may still move, so that one found longer than a
    // page is laid out again where it began.
    struct Call {
        enum Kind : uint8_t { Text, Table, Begin, End };
        Kind kind = Text;
        bool flag = false; // the paragraph ends; the row is appended
        uint16_t style = 0;
        int border = 0;
        std::string text, header, body; // a table's format in `text`
        std::optional<int32_t> headerShade, bodyShade;
    };
    std::deque<Call> journal_;
    size_t journalBase_ = 0;   // the number of the journal's first call
    std::set<size_t> staying_; // the beginnings of blocks found longer than a page
    uint16_t style_ = 0;       // the style of the call being laid out
    void perform(Call call);
    void apply(const Call& call, size_t number);
    void writeRuns(std::string_view text, bool endParagraph);
    void placeTable(const Call& call);
    // Drops the calls that no block can be laid out again from.
    void trimJournal();

    // The page a block was moved from, with the block as it began there: held open until the
    // block ends on the page it moved to (then the page is stored and the new one announced),
    // or taken back when the block does not fit there either.
    struct Held {
        std::string bytes;
        double width = 0, height = 0, top = 0;
        Keep keep;
        size_t level = 0;
    };
    std::optional<Held> held_;
    // Stores the held page once its block has ended.
    void settle();
    // Goes back to the held page as it was when the block began there; returns the block's
    // beginning in the journal.
    size_t takeBack();
};

} // namespace kiostra
