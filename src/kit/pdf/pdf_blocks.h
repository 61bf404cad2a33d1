#pragma once

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The pieces a PDF page is made of. A document's body is a list of blocks that flow down the
// page; a column flows its children and a table its rows, so both break across pages, while
// every other block stays whole on one page. All sizes are in points (1/72 inch).
//
// Directions follow the page: "start" is the right edge on a right-to-left page.

namespace pdf {

namespace detail {
class Node;
}

struct Text;
struct Space;
struct Divider;
struct Row;
struct Column;
struct Box;
struct Table;

// One block of any kind. Immutable and cheap to copy; it can be handed to another thread.
class Block
{
public:
    Block();  // nothing: no size, draws nothing
    Block(const Text &text);
    Block(const Space &space);
    Block(const Divider &divider);
    Block(const Row &row);
    Block(const Column &column);
    Block(const Box &box);
    Block(const Table &table);

    const detail::Node &node() const { return *m_node; }

private:
    std::shared_ptr<const detail::Node> m_node;
};

enum class Align { start, center, end };
// How children narrower than their container sit across it; stretch makes them as wide (in a
// column) or as high (in a row) as the container.
enum class CrossAlign { stretch, start, center, end };
enum class VAlign { top, center, bottom };
enum class Justify { start, end, center, spaceBetween, spaceAround, spaceEvenly };

// A line; a width of 0 draws nothing.
struct Pen
{
    double width = 0;
    QColor color = Qt::black;
    bool isVisible() const { return width > 0 && color.alpha() > 0; }
};

struct Insets
{
    double top = 0, right = 0, bottom = 0, left = 0;
    static Insets all(double value) { return {value, value, value, value}; }
    static Insets symmetric(double horizontal, double vertical)
    {
        return {vertical, horizontal, vertical, horizontal};
    }
};

struct Corners
{
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static Corners all(double radius) { return {radius, radius, radius, radius}; }
    static Corners top(double radius) { return {radius, radius, 0, 0}; }
    bool isZero() const { return !topLeft && !topRight && !bottomRight && !bottomLeft; }
};

struct Border
{
    Pen top, right, bottom, left;
    static Border all(Pen pen) { return {pen, pen, pen, pen}; }
    static Border bottomOnly(Pen pen) { return {{}, {}, pen, {}}; }
};

struct TextStyle
{
    double size = 10;
    bool bold = false;
    QColor color = Qt::black;
};

// A paragraph, wrapped at word boundaries to the width it gets. A line break in the text starts
// a new line. Arabic is shaped; runs in other scripts keep the reading order the text gives
// them (wrap a left-to-right run inside right-to-left text in isolateLtr()).
struct Text
{
    QString text;
    TextStyle style;
    Align align = Align::start;
    // A one-line text too wide for its place is set smaller (down to half its size) instead of
    // wrapping: amounts in narrow table cells stay on one line.
    bool shrinkToFit = false;
    // Above 0: at most this many lines, the last cut with an ellipsis, so a text of any length
    // (a name from the back end) keeps its block within a page.
    int maxLines = 0;
};

// Empty space; in a flow, space that would begin a page is dropped.
struct Space
{
    double height = 0;
    double width = 0;
};

// A horizontal line across the width it gets.
struct Divider
{
    double thickness = 1;
    QColor color = QColor(0xE0, 0xE0, 0xE0);
};

// A child of a row: flex > 0 shares the width left over by the others in proportion; otherwise
// a fixed width, or else the child's natural width (shrunk, and wrapped, when the row is full).
struct RowItem
{
    Block block;
    double flex = 0;
    std::optional<double> width;
};

// Children side by side, from the start edge, as high as the highest.
struct Row
{
    std::vector<RowItem> items;
    Justify justify = Justify::start;
    CrossAlign cross = CrossAlign::start;  // vertical placement; stretch makes boxes equally high
    double spacing = 0;
};

// Children one below the other. In a flow it breaks between (and inside) its children.
struct Column
{
    std::vector<Block> items;
    CrossAlign cross = CrossAlign::stretch;  // for children of a fixed width
};

// A child with padding, a background, borders and rounded corners. It takes the width it gets
// unless it has its own; it is at least minHeight high and grows with its child.
struct Box
{
    Block child;
    Insets padding;
    std::optional<QColor> background;
    Border border;  // a radius applies when all four sides are drawn alike
    Corners radius;
    std::optional<double> width;
    double minHeight = 0;
    VAlign childAlign = VAlign::top;
};

struct TableColumn
{
    enum class Kind { flex, intrinsic, fixed };
    Kind kind = Kind::flex;
    double value = 1;
    // A share of the width left by fixed and intrinsic columns.
    static TableColumn flexible(double flex) { return {Kind::flex, flex}; }
    // As wide as its widest cell; when no column is flexible, intrinsic columns share the
    // table's width in proportion to their widest cells. When they are wider than the table
    // together, only the widest give way: each is cut to one width, the narrower keep theirs.
    static TableColumn intrinsic() { return {Kind::intrinsic, 0}; }
    static TableColumn fixed(double width) { return {Kind::fixed, width}; }
};

struct TableRow
{
    std::vector<Block> cells;  // one per column; missing cells are empty
    std::optional<QColor> background;
    Pen bottomRule;  // under this row, beneath the table's grid
};

// A table that spans the width it gets and breaks between rows. Cells are centred vertically.
// The header row, when there is one, is repeated at the top of every page the table reaches
// unless repeatHeader is false.
struct Table
{
    std::vector<TableColumn> columns;
    std::optional<TableRow> header;
    std::vector<TableRow> rows;
    Insets cellPadding;
    Pen border;  // around the table and between all rows and columns
    Corners headerRadius;  // rounds the header's background
    bool repeatHeader = true;
    // The order of the columns from the start edge; by default the page's direction. A
    // left-to-right table puts the first column at the left edge on any page.
    std::optional<Qt::LayoutDirection> direction;
};

// Text wrapped in bidirectional isolates, so that amounts, dates and numbers keep their reading
// order inside right-to-left text ("$ 12.50" does not turn into "12.50 $").
QString isolateLtr(const QString &text);
// The same with the direction taken from the text's first strong character.
QString isolateAuto(const QString &text);

} // namespace pdf
