/*
 * Turns block descriptions (text, rows, columns, boxes, tables and so on) into measured pieces
 * that a QPainter can draw. Each Block constructor wraps its description in a Node, and layout
 * runs down the tree: a parent settles the widths, asks its children for layout at those widths,
 * and builds a Laid object holding their sizes and offsets. Painting later walks that Laid tree
 * without measuring anything again. Where content may be spread out vertically, flow is used
 * instead of layout and appends a list of Fragments, so a column or table yields many pieces and
 * other blocks one. Theme and reading direction come in through Env and are passed unchanged to
 * every child.
 */
#include "kit/pdf/pdf_blocks.h"

#include "kit/pdf/pdf_layout_p.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pdf {

namespace detail {

// The default for nodes that do not divide themselves: the whole block becomes a single fragment.
// Columns and tables override this to yield one fragment or more per child or row, and a space
// overrides it to mark its fragment.
void Node::flow(const Env &env, double width, std::vector<Fragment> &out) const
{
    out.push_back(Fragment{layout(env, width)});
}

namespace {

// Text is shaped at 16 units to the point with fonts sized in pixels, so measuring depends on no
// device's resolution and the same document lays out alike on every machine and thread.
constexpr double textScale = 16.0;

// Takes up room without drawing. It serves both the empty block and Space, so a parent can place
// and paint every child the same way.
class EmptyLaid final : public Laid
{
public:
    EmptyLaid(double w, double h)
    {
        width = w;
        height = h;
    }
    void paint(QPainter &, QPointF) const override {}
};

class EmptyNode final : public Node
{
public:
    double naturalWidth(const Env &) const override { return 0; }
    LaidPtr layout(const Env &, double, double minHeight) const override
    {
        // Width stays 0 whatever is offered, but the minimum height is honoured, so an empty child
        // of a stretched row still reports the row's height.
        return std::make_shared<EmptyLaid>(0, minHeight);
    }
};

// ---- text --------------------------------------------------------------------------------

// Characters outside Arabic shaping (digits, Latin letters, "$", spaces) are set without the
// font's optional substitutions: some of them swap in glyphs the font's character map does not
// reach, and the PDF could then not tell which character such a glyph stands for (copying or
// searching "$ 12.50" would lose the "$"). Arabic letters, the marks on them, joining characters
// and mirrored brackets keep full shaping.
bool needsShaping(QChar c)
{
    // Combining marks that take the script of their base letter are reported as Inherited, so they
    // count as shaped here together with the Arabic letters they may sit on.
    const QChar::Script script = c.script();
    if (script == QChar::Script_Arabic || script == QChar::Script_Inherited)
        return true;
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing)
        return true;
    // The text is examined one UTF-16 unit at a time, and half of a surrogate pair says nothing
    // about its character's script. Both halves are therefore kept on full shaping, which also
    // keeps a run from beginning or ending inside a pair.
    return c.hasMirrored() || c.joiningType() != QChar::Joining_None || c.isSurrogate();
}

// Collects the longest stretches of characters that need no shaping, as format ranges for
// QTextLayout. For two Latin letters, one Arabic letter and two digits it returns the ranges
// (start 0, length 2) and (start 3, length 2); the Arabic letter gets no range and keeps the
// layout's own font settings.
QList<QTextLayout::FormatRange> plainRuns(const QString &text)
{
    QList<QTextLayout::FormatRange> ranges;
    int start = -1;
    // Runs one step past the last character: at that index plain is false, which closes a run that
    // reaches the end of the text. Without the extra step a purely Latin text would get no range
    // at all.
    for (int i = 0; i <= text.size(); ++i) {
        const bool plain = i < text.size() && !needsShaping(text.at(i));
        if (plain && start < 0)
            start = i;
        if (!plain && start >= 0) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = i - start;
            // Only the style strategy is set in the format, so family, weight and size still come
            // from the font given to the layout. PreferOutline is named again because this value
            // replaces the whole strategy for the run.
            range.format.setFontStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferOutline));
            ranges.push_back(range);
            start = -1;
        }
    }
    return ranges;
}

// Owns the finished QTextLayout, whose lines stay in scaled units until they are painted. The
// inherited width and height are already in points, so parents never see the scale.
class TextLaid final : public Laid
{
public:
    std::unique_ptr<QTextLayout> textLayout;
    QColor color;

    void paint(QPainter &painter, QPointF topLeft) const override
    {
        painter.save();
        painter.translate(topLeft);
        // Undoes textScale: a glyph laid at x = 160 lands 10 points from the block's left edge.
        // The translation has to come first, since topLeft is in points and would otherwise be
        // divided by 16 as well.
        painter.scale(1.0 / textScale, 1.0 / textScale);
        painter.setPen(color);
        // Drawn as positioned glyphs rather than as text: a print preview records pages as
        // pictures, which would set recorded text again without its layout (right-to-left lines
        // came out reordered); glyphs are recorded as outlines, exactly where they were laid.
        for (const QGlyphRun &run : textLayout->glyphRuns())
            painter.drawGlyphRun(QPointF(0, 0), run);
        painter.restore();
    }
};

// Sets text in up to three passes over the same string: a single-line trial when shrinking is
// asked for, a count of lines when they are limited, and the final layout that is kept for
// painting.
class TextNode final : public Node
{
public:
    explicit TextNode(Text text) : m_text(std::move(text))
    {
        // QTextLayout breaks lines only at the Unicode line separator.
        m_text.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // Computed after the line breaks are replaced, though the indexes would match either way
        // because one character replaces one. The list is reused by each layout of the full text;
        // only a cut text needs its own.
        m_plainRuns = plainRuns(m_text.text);
    }

    double naturalWidth(const Env &env) const override
    {
        // Alignment has no bearing on the natural width, so any value would do here. Each explicit
        // line is measured without wrapping, and the widest decides.
        const auto layout = makeLayout(env, Align::start);
        double widest = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(1e6);  // far beyond a page, well inside QFixed
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        // Rounded up in scaled units before dividing, so a parent that gives back exactly this
        // width does not make the text wrap by a fraction. A widest line of 800.3 units becomes
        // 801, which is 50.0625 points.
        return std::ceil(widest) / textScale;
    }

    // Returns the offered width as its own, not the width of the ink, because alignment happens
    // inside that width. A larger minHeight only adds room below; the lines stay at the top.
    LaidPtr layout(const Env &env, double width, double minHeight) const override
    {
        auto laid = std::make_shared<TextLaid>();
        laid->color = m_text.style.color;
        const double lineWidth = std::max(0.0, width) * textScale;
        double factor = 1.0;
        // Text with explicit breaks is left out of shrinking, since the trial below creates one
        // line only and would measure nothing after the first break.
        if (m_text.shrinkToFit && !m_text.text.contains(QChar::LineSeparator)) {
            // One line: set at its size when it fits, else smaller, down to half its size.
            laid->textLayout = makeLayout(env, m_text.align);
            QTextLayout &layout = *laid->textLayout;
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e6);
            const double natural = line.naturalTextWidth();
            // The same line is first measured unbounded, then set again at the real width so that
            // alignment applies. When the text fits, this one line holds all of it and the trial
            // layout can be returned as it is.
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            if (natural <= lineWidth) {
                laid->width = width;
                laid->height = std::max(minHeight, line.height() / textScale);
                return laid;
            }
            // Reached only when natural exceeds lineWidth, so the divisor is above zero. A natural
            // width of 2000 in a line of 1600 gives 0.8 * 0.98 = 0.784; the 2% spare absorbs the
            // rounding of the font size to whole pixels. At the floor of 0.5 the text may still be
            // too wide, and then it wraps in the general layout below.
            factor = std::max(0.5, lineWidth / natural * 0.98);
        }
        laid->textLayout = makeLayout(env, m_text.align, factor);
        if (m_text.maxLines > 0) {
            // the lines past the last one kept are cut, and that one ends with an ellipsis
            const std::optional<QString> cut = cutToLines(*laid->textLayout, lineWidth);
            if (cut)
                laid->textLayout = makeLayout(env, m_text.align, factor, *cut);
        }
        QTextLayout &layout = *laid->textLayout;
        double y = 0;
        int lines = 0;
        layout.beginLayout();
        // Lines are stacked by hand, because QTextLayout does not position them. The height of the
        // block is the sum of the line heights, converted back to points.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            // Stops at the limit even after cutting, so the block never becomes taller than
            // maxLines lines. The counter moves only when a limit is set; 0 means no limit.
            if (m_text.maxLines > 0 && ++lines == m_text.maxLines)
                break;
        }
        layout.endLayout();
        laid->width = width;
        laid->height = std::max(minHeight, y / textScale);
        return laid;
    }

private:
    // The text cut to maxLines lines at lineWidth, the last ending with an ellipsis; nullopt when
    // it already fits in them.
    std::optional<QString> cutToLines(QTextLayout &layout, double lineWidth) const
    {
        int lastStart = -1;
        bool more = false;
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            // One line more than allowed has to be created to learn that text is left over. With
            // maxLines 2 the third line sets more, while lastStart keeps the start of the second
            // line, from which the text is shortened.
            if (lines == m_text.maxLines) {
                more = true;
                break;
            }
            if (++lines == m_text.maxLines)
                lastStart = line.textStart();
        }
        layout.endLayout();
        // A text with no line beyond the limit is reported as not cut, so the caller keeps the
        // full text and gains no ellipsis.
        if (!more || lastStart < 0)
            return std::nullopt;
        const QString &text = layout.text();
        // a little short of the line, so the cut line never wraps again
        const QFontMetricsF metrics(layout.font());
        const QString last = metrics.elidedText(text.mid(lastStart), Qt::ElideRight, lineWidth * 0.95);
        return text.left(lastStart) + last;
    }

    // Builds an unlaid QTextLayout with font, direction, alignment and shaping ranges. All
    // measuring and all final setting go through here, which keeps measured widths equal to
    // painted ones; a font option changed in only one of them would make text wrap unexpectedly.
    std::unique_ptr<QTextLayout> makeLayout(const Env &env, Align align, double sizeFactor = 1.0,
                                            const std::optional<QString> &cutText = std::nullopt) const
    {
        const PdfFace &face = m_text.style.bold ? env.theme->bold() : env.theme->regular();
        QFont font(face.family);
        font.setWeight(face.weight);
        font.setStyle(face.style);
        // A 10 point style becomes 160 pixels, and 80 at a factor of 0.5. The lower bound of 1 is
        // there because QFont does not accept a pixel size of zero or less.
        font.setPixelSize(std::max(1, int(std::lround(m_text.style.size * sizeFactor * textScale))));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);

        auto layout = std::make_unique<QTextLayout>(cutText ? *cutText : m_text.text, font);
        QTextOption option;
        option.setTextDirection(env.direction);
        // A word longer than the line is broken inside the word, so narrow cells still contain
        // their text.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        const bool rtl = env.direction == Qt::RightToLeft;
        // Start and end are turned into left or right here, and AlignAbsolute below tells Qt not
        // to mirror them once more. Without that flag, start in a right-to-left document would end
        // up on the left.
        Qt::Alignment alignment = Qt::AlignHCenter;
        if (align == Align::start)
            alignment = rtl ? Qt::AlignRight : Qt::AlignLeft;
        else if (align == Align::end)
            alignment = rtl ? Qt::AlignLeft : Qt::AlignRight;
        option.setAlignment(alignment | Qt::AlignAbsolute);
        layout->setTextOption(option);
        // Ranges are positions in one particular string. A cut text has a new ending, so the
        // stored ranges could point past it or miss the ellipsis.
        const QList<QTextLayout::FormatRange> runs = cutText ? plainRuns(*cutText) : m_plainRuns;
        if (!runs.isEmpty())
            layout->setFormats(runs);
        // Keeps the shaping data after endLayout, where QTextLayout would normally drop it; the
        // glyph runs are read later, when the block is painted.
        layout->setCacheEnabled(true);
        return layout;
    }

    Text m_text;
    QList<QTextLayout::FormatRange> m_plainRuns;
};

// ---- space and divider ----------------------------------------------------------------------

class SpaceNode final : public Node
{
public:
    explicit SpaceNode(Space space) : m_space(space) {}
    double naturalWidth(const Env &) const override { return m_space.width; }
    // Takes the whole width it is given. In a row that is normally the space's own width, since
    // the row asks naturalWidth first; in a column it is the column's width and only the height
    // matters.
    LaidPtr layout(const Env &, double width, double minHeight) const override
    {
        return std::make_shared<EmptyLaid>(width, std::max(minHeight, m_space.height));
    }
    void flow(const Env &env, double width, std::vector<Fragment> &out) const override
    {
        Fragment fragment{layout(env, width, 0)};
        // The mark exists only on this path. A space inside a row, a box or a table cell goes
        // through layout and is ordinary fixed room there.
        fragment.collapsible = true;
        out.push_back(std::move(fragment));
    }

private:
    Space m_space;
};

class DividerLaid final : public Laid
{
public:
    QColor color;
    double thickness = 0;
    void paint(QPainter &painter, QPointF topLeft) const override
    {
        // Fills the thickness, not the height: in a stretched row the height can be larger, and
        // the rule must not grow with it.
        painter.fillRect(QRectF(topLeft, QSizeF(width, thickness)), color);
    }
};

class DividerNode final : public Node
{
public:
    explicit DividerNode(Divider divider) : m_divider(divider) {}
    // A divider asks for no width of its own, so in a row it shows only when the item has a width
    // or a flex factor, and it never widens an intrinsic table column.
    double naturalWidth(const Env &) const override { return 0; }
    LaidPtr layout(const Env &, double width, double minHeight) const override
    {
        auto laid = std::make_shared<DividerLaid>();
        laid->color = m_divider.color;
        laid->thickness = std::max(0.0, m_divider.thickness);
        laid->width = width;
        laid->height = std::max(minHeight, laid->thickness);
        return laid;
    }

private:
    Divider m_divider;
};

// ---- placing children ----------------------------------------------------------------------

struct Placed
{
    LaidPtr laid;
    QPointF offset;
};

// Children with offsets from the group's top left corner, used by rows, columns and whole tables.
// They are painted in order, so a later child covers an earlier one where they overlap.
class GroupLaid final : public Laid
{
public:
    std::vector<Placed> children;
    void paint(QPainter &painter, QPointF topLeft) const override
    {
        for (const Placed &child : children)
            child.laid->paint(painter, topLeft + child.offset);
    }
};

// Gives the distance from the left or top edge for a child with the given spare room. With 40 to
// spare, horizontally and right to left, start gives 40, center 20 and end 0; vertically the
// direction is ignored. Negative room counts as 0, so a child larger than its parent begins at the
// edge.
double crossOffset(CrossAlign align, double room, Qt::LayoutDirection direction, bool horizontal)
{
    room = std::max(0.0, room);
    switch (align) {
    case CrossAlign::center:
        return room / 2;
    case CrossAlign::end:
        return horizontal && direction == Qt::RightToLeft ? 0 : room;
    case CrossAlign::stretch:
    case CrossAlign::start:
        break;
    }
    return horizontal && direction == Qt::RightToLeft ? room : 0;
}

// ---- row -----------------------------------------------------------------------------------

class RowNode final : public Node
{
public:
    explicit RowNode(Row row) : m_row(std::move(row)) {}

    double naturalWidth(const Env &env) const override
    {
        // The count is converted to double before 1 is subtracted; an unsigned subtraction would
        // wrap around to a huge number for an empty row.
        double total = m_row.spacing * std::max<double>(0, double(m_row.items.size()) - 1);
        for (const RowItem &item : m_row.items)
            total += item.width ? *item.width : item.block.node().naturalWidth(env);
        return total;
    }

    // Shares out the width in a fixed order: spacing and fixed widths first, then natural widths,
    // and flexible items divide what is left. Children are then laid out, stretched if asked, and
    // placed along the row.
    LaidPtr layout(const Env &env, double width, double minHeight) const override
    {
        const std::size_t count = m_row.items.size();
        std::vector<double> widths(count, 0);
        const double spacing = m_row.spacing * std::max<double>(0, double(count) - 1);
        double fixed = 0, natural = 0, flex = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const RowItem &item = m_row.items[i];
            // Flex is tested first, so an item with both a flex factor and a width is treated as
            // flexible; the later loops repeat the same test and must stay in step with it.
            if (item.flex > 0) {
                flex += item.flex;
            } else if (item.width) {
                widths[i] = std::max(0.0, *item.width);
                fixed += widths[i];
            } else {
                widths[i] = item.block.node().naturalWidth(env);
                natural += widths[i];
            }
        }
        // Natural children shrink (and wrap) when the row cannot hold them.
        const double forNatural = std::max(0.0, width - spacing - fixed);
        // All natural items shrink by one common factor. In a row of 200 without spacing, a fixed
        // item of 50 and naturals of 100 and 200 leave 150 for 300, so the factor is 0.5 and they
        // get 50 and 100. Fixed items are never reduced.
        if (natural > forNatural && natural > 0) {
            const double shrink = forNatural / natural;
            for (std::size_t i = 0; i < count; ++i) {
                if (m_row.items[i].flex <= 0 && !m_row.items[i].width)
                    widths[i] *= shrink;
            }
            natural = forNatural;
        }
        const double left = std::max(0.0, width - spacing - fixed - natural);
        if (flex > 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (m_row.items[i].flex > 0)
                    widths[i] = left * m_row.items[i].flex / flex;
            }
        }

        std::vector<LaidPtr> laid(count);
        double height = minHeight;
        for (std::size_t i = 0; i < count; ++i) {
            laid[i] = m_row.items[i].block.node().layout(env, widths[i]);
            height = std::max(height, laid[i]->height);
        }
        // The common height is known only after every child has been laid out once, so the shorter
        // ones are laid out a second time with it as their minimum. The widths are unchanged, so
        // line breaks stay the same.
        if (m_row.cross == CrossAlign::stretch) {
            for (std::size_t i = 0; i < count; ++i) {
                if (laid[i]->height < height)
                    laid[i] = m_row.items[i].block.node().layout(env, widths[i], height);
            }
        }

        // Free room (none when a flexible child took it) goes where the row's justification says.
        double used = spacing;
        // Sums the widths the children actually took, not the ones assigned: a box with its own
        // width, for example, may use less than its slot, and that difference becomes free room.
        for (const LaidPtr &child : laid)
            used += child->width;
        const double free = std::max(0.0, width - used);
        double lead = 0, gap = m_row.spacing;
        // With 60 free, three children and no spacing, spaceBetween gives gaps of 30 and no lead,
        // spaceAround gaps of 20 and a lead of 10, and spaceEvenly 15 for both. The gap already
        // contains the row's spacing, which is why it is subtracted again when the lead is
        // derived.
        switch (m_row.justify) {
        case Justify::start:
            break;
        case Justify::end:
            lead = free;
            break;
        case Justify::center:
            lead = free / 2;
            break;
        case Justify::spaceBetween:
            if (count > 1)
                gap += free / double(count - 1);
            else
                lead = 0;
            break;
        case Justify::spaceAround:
            gap += free / double(std::max<std::size_t>(count, 1));
            lead = (gap - m_row.spacing) / 2;
            break;
        case Justify::spaceEvenly:
            gap += free / double(count + 1);
            lead = gap - m_row.spacing;
            break;
        }

        auto group = std::make_shared<GroupLaid>();
        group->width = width;
        group->height = height;
        const bool rtl = env.direction == Qt::RightToLeft;
        double along = lead;  // distance from the start edge
        for (std::size_t i = 0; i < count; ++i) {
            const double w = laid[i]->width;
            // Positions are counted from the start edge and mirrored here. In a row 300 wide the
            // first child, 80 wide, sits at x = 0 from left to right and at x = 220 from right to
            // left.
            const double x = rtl ? width - along - w : along;
            const CrossAlign cross = m_row.cross == CrossAlign::stretch ? CrossAlign::start : m_row.cross;
            const double y = crossOffset(cross, height - laid[i]->height, env.direction, false);
            group->children.push_back({laid[i], QPointF(x, y)});
            along += w + gap;
        }
        return group;
    }

private:
    Row m_row;
};

// ---- column --------------------------------------------------------------------------------

class ColumnNode final : public Node
{
public:
    explicit ColumnNode(Column column) : m_column(std::move(column)) {}

    double naturalWidth(const Env &env) const override
    {
        double widest = 0;
        for (const Block &item : m_column.items)
            widest = std::max(widest, item.node().naturalWidth(env));
        return widest;
    }

    // Stacks every child into one piece, for a column inside a row, box or table cell. Each child
    // is offered the full width, so the cross alignment is visible only for children that take
    // less. Extra minimum height stays empty at the bottom.
    LaidPtr layout(const Env &env, double width, double minHeight) const override
    {
        auto group = std::make_shared<GroupLaid>();
        double y = 0;
        for (const Block &item : m_column.items) {
            LaidPtr laid = item.node().layout(env, width);
            const double x = crossOffset(m_column.cross, width - laid->width, env.direction, true);
            const double h = laid->height;
            group->children.push_back({std::move(laid), QPointF(x, y)});
            y += h;
        }
        group->width = width;
        group->height = std::max(minHeight, y);
        return group;
    }

    // Passes the request on to the children instead of grouping them, so a table inside a column
    // still arrives as separate rows.
    void flow(const Env &env, double width, std::vector<Fragment> &out) const override
    {
        for (const Block &item : m_column.items) {
            // A child may append any number of fragments, so the index is noted beforehand and
            // only the new ones are shifted; those already in the list belong to earlier content.
            const std::size_t first = out.size();
            item.node().flow(env, width, out);
            for (std::size_t i = first; i < out.size(); ++i)
                out[i].x += crossOffset(m_column.cross, width - out[i].laid->width - out[i].x,
                                        env.direction, true);
        }
    }

private:
    Column m_column;
};

// ---- box -----------------------------------------------------------------------------------

bool sameSides(const Border &border)
{
    const auto same = [](const Pen &a, const Pen &b) { return a.width == b.width && a.color == b.color; };
    return same(border.top, border.right) && same(border.top, border.bottom) && same(border.top, border.left);
}

// Walks clockwise from the top left. In arcTo, 0 degrees points right and negative sweeps run
// clockwise, so each corner turns by -90. A radius is limited to half the shorter side: in a 100
// by 20 rectangle a radius of 15 becomes 10, so neighbouring arcs cannot cross.
QPainterPath roundedPath(const QRectF &rect, const Corners &corners)
{
    QPainterPath path;
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double tl = std::min(corners.topLeft, limit), tr = std::min(corners.topRight, limit);
    const double br = std::min(corners.bottomRight, limit), bl = std::min(corners.bottomLeft, limit);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Draws a frame's background and borders; each border lies inside the rectangle.
void paintFrame(QPainter &painter, const QRectF &rect, const std::optional<QColor> &background,
                const Border &border, const Corners &radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (background) {
        if (radius.isZero())
            painter.fillRect(rect, *background);
        else
            painter.fillPath(roundedPath(rect, radius), *background);
    }
    // Four equal sides are stroked as one outline, which joins the corners and follows the radius.
    // Otherwise each visible side is filled as a straight strip, left and right last, so they
    // cover the ends of the top and bottom strips.
    if (sameSides(border) && border.top.isVisible()) {
        const double w = border.top.width;
        QPen pen(border.top.color, w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width to keep the stroke
        // inside the rectangle. The radius shrinks by the same amount: with a width of 2 and a
        // radius of 6 the path uses 5, and the outer edge keeps its 6.
        const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        Corners shrunk = radius;
        for (double *r : {&shrunk.topLeft, &shrunk.topRight, &shrunk.bottomRight, &shrunk.bottomLeft})
            *r = std::max(0.0, *r - w / 2);
        if (radius.isZero())
            painter.drawRect(inner);
        else
            painter.drawPath(roundedPath(inner, shrunk));
    } else {
        if (border.top.isVisible())
            painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), border.top.width), border.top.color);
        if (border.bottom.isVisible())
            painter.fillRect(QRectF(rect.left(), rect.bottom() - border.bottom.width, rect.width(),
                                    border.bottom.width),
                             border.bottom.color);
        if (border.left.isVisible())
            painter.fillRect(QRectF(rect.left(), rect.top(), border.left.width, rect.height()), border.left.color);
        if (border.right.isVisible())
            painter.fillRect(QRectF(rect.right() - border.right.width, rect.top(), border.right.width,
                                    rect.height()),
                             border.right.color);
    }
    painter.restore();
}

class BoxLaid final : public Laid
{
public:
    Placed child;
    std::optional<QColor> background;
    Border border;
    Corners radius;

    void paint(QPainter &painter, QPointF topLeft) const override
    {
        // The frame comes first because its background would otherwise cover the child.
        paintFrame(painter, QRectF(topLeft, QSizeF(width, height)), background, border, radius);
        child.laid->paint(painter, topLeft + child.offset);
    }
};

class BoxNode final : public Node
{
public:
    explicit BoxNode(Box box) : m_box(std::move(box)) {}

    double naturalWidth(const Env &env) const override
    {
        if (m_box.width)
            return *m_box.width;
        return m_box.child.node().naturalWidth(env) + horizontalExtra();
    }

    LaidPtr layout(const Env &env, double width, double minHeight) const override
    {
        // An own width is a wish that the offered width limits. With a width of 200 in 300
        // offered, padding of 10 and borders of 1 on both sides, the child gets 178.
        const double outer = m_box.width ? std::min(*m_box.width, width) : width;
        const double innerWidth = std::max(0.0, outer - horizontalExtra());
        LaidPtr child = m_box.child.node().layout(env, innerWidth);
        const double top = m_box.border.top.width + m_box.padding.top;
        const double vertical = top + m_box.padding.bottom + m_box.border.bottom.width;
        const double height = std::max({minHeight, m_box.minHeight, child->height + vertical});
        double y = top;
        // Never negative, because the height is at least the child plus padding and borders. There
        // is room to distribute only when one of the two minimum heights is the larger.
        const double room = height - vertical - child->height;
        if (m_box.childAlign == VAlign::center)
            y += room / 2;
        else if (m_box.childAlign == VAlign::bottom)
            y += room;
        auto laid = std::make_shared<BoxLaid>();
        laid->width = outer;
        laid->height = height;
        laid->child = {std::move(child), QPointF(m_box.border.left.width + m_box.padding.left, y)};
        laid->background = m_box.background;
        laid->border = m_box.border;
        laid->radius = m_box.radius;
        return laid;
    }

private:
    double horizontalExtra() const
    {
        return m_box.border.left.width + m_box.padding.left + m_box.padding.right + m_box.border.right.width;
    }

    Box m_box;
};

// ---- table ---------------------------------------------------------------------------------

class TableRowLaid final : public Laid
{
public:
    std::vector<Placed> cells;
    std::vector<double> columnEdges;  // inner vertical lines, from the left
    std::optional<QColor> background;
    Corners radius;
    Pen bottomRule;
    Pen grid;

    // Paints from back to front: background, bottom rule, cells, then the grid, so a cell's own
    // background does not hide the grid lines.
    void paint(QPainter &painter, QPointF topLeft) const override
    {
        const QRectF rect(topLeft, QSizeF(width, height));
        if (background)
            paintFrame(painter, rect, background, {}, radius);
        if (bottomRule.isVisible())
            painter.fillRect(QRectF(rect.left(), rect.bottom() - bottomRule.width, rect.width(), bottomRule.width),
                             bottomRule.color);
        for (const Placed &cell : cells)
            cell.laid->paint(painter, topLeft + cell.offset);
        if (!grid.isVisible())
            return;
        // Lines centred on the row's edges, so rows above and below share them.
        painter.save();
        QPen pen(grid.color, grid.width);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawRect(rect);
        for (double x : columnEdges)
            painter.drawLine(QPointF(rect.left() + x, rect.top()), QPointF(rect.left() + x, rect.bottom()));
        painter.restore();
    }
};

class TableNode final : public Node
{
public:
    explicit TableNode(Table table) : m_table(std::move(table)) {}

    double naturalWidth(const Env &env) const override
    {
        double total = 0;
        for (double w : naturalColumnWidths(env))
            total += w;
        return total;
    }

    // Used when the table sits inside another block. It takes the fragments from flow and stacks
    // them, so row layout exists in one place only; the header appears once, since the repeat
    // information is dropped here.
    LaidPtr layout(const Env &env, double width, double minHeight) const override
    {
        std::vector<Fragment> fragments;
        flow(env, width, fragments);
        auto group = std::make_shared<GroupLaid>();
        double y = 0;
        for (Fragment &fragment : fragments) {
            const double h = fragment.laid->height;
            group->children.push_back({std::move(fragment.laid), QPointF(0, y)});
            y += h;
        }
        group->width = width;
        group->height = std::max(minHeight, y);
        return group;
    }

    void flow(const Env &env, double width, std::vector<Fragment> &out) const override
    {
        // Widths are settled once for the whole table, before any row is laid out; this is what
        // keeps the columns aligned across separate fragments.
        const std::vector<double> widths = columnWidths(env, width);
        LaidPtr header;
        if (m_table.header) {
            header = layoutRow(env, *m_table.header, widths, m_table.headerRadius);
            Fragment fragment{header};
            // Set only when rows follow, so a table with a header alone does not ask to stay with
            // whatever comes after it.
            fragment.keepWithNext = !m_table.rows.empty();
            out.push_back(std::move(fragment));
        }
        out.reserve(out.size() + m_table.rows.size());
        for (const TableRow &row : m_table.rows) {
            Fragment fragment{layoutRow(env, row, widths, {})};
            if (m_table.repeatHeader)
                fragment.repeatedHeader = header;
            out.push_back(std::move(fragment));
        }
    }

private:
    std::size_t columnCount() const { return m_table.columns.size(); }

    double horizontalPadding() const { return m_table.cellPadding.left + m_table.cellPadding.right; }

    std::vector<double> naturalColumnWidths(const Env &env) const
    {
        std::vector<double> widest(columnCount(), 0);
        const auto measure = [&](const TableRow &row) {
            // Cells beyond the declared columns are ignored, and rows with fewer cells are
            // allowed. Cell padding is part of the column width, so it is added here and taken off
            // again in layoutRow.
            for (std::size_t c = 0; c < std::min(columnCount(), row.cells.size()); ++c)
                widest[c] = std::max(widest[c], row.cells[c].node().naturalWidth(env) + horizontalPadding());
        };
        if (m_table.header)
            measure(*m_table.header);
        for (const TableRow &row : m_table.rows)
            measure(row);
        for (std::size_t c = 0; c < columnCount(); ++c) {
            if (m_table.columns[c].kind == TableColumn::Kind::fixed)
                widest[c] = m_table.columns[c].value;
        }
        return widest;
    }

    // Fixed columns come first, intrinsic ones next, and flexible columns share the remainder.
    // Cells are measured only when an intrinsic column exists, because that visits every cell of
    // the table.
    std::vector<double> columnWidths(const Env &env, double width) const
    {
        const std::size_t count = columnCount();
        std::vector<double> widths(count, 0);
        bool anyIntrinsic = false;
        double fixed = 0, flex = 0;
        for (std::size_t c = 0; c < count; ++c) {
            const TableColumn &column = m_table.columns[c];
            if (column.kind == TableColumn::Kind::fixed) {
                widths[c] = std::max(0.0, column.value);
                fixed += widths[c];
            } else if (column.kind == TableColumn::Kind::flex) {
                flex += std::max(0.0, column.value);
            } else {
                anyIntrinsic = true;
            }
        }
        double left = std::max(0.0, width - fixed);
        if (anyIntrinsic) {
            const std::vector<double> natural = naturalColumnWidths(env);
            double intrinsic = 0;
            for (std::size_t c = 0; c < count; ++c) {
                if (m_table.columns[c].kind == TableColumn::Kind::intrinsic)
                    intrinsic += natural[c];
            }
            if (intrinsic > left) {
                // Too wide together: the widest give way, each cut to the one width that makes
                // them fit, so one very long cell does not squeeze the figures beside it.
                std::vector<double> sorted;
                for (std::size_t c = 0; c < count; ++c) {
                    if (m_table.columns[c].kind == TableColumn::Kind::intrinsic)
                        sorted.push_back(natural[c]);
                }
                std::sort(sorted.begin(), sorted.end());
                double room = left;
                std::size_t wide = sorted.size();
                // Goes from narrowest to widest and accepts each column that is no wider than an
                // equal share of the room left. For 50, 60 and 400 in 300: 50 fits (250 left for
                // two), 60 fits (190 left for one), 400 does not, so the cap is 190 and the widths
                // are 50, 60 and 190.
                for (double w : sorted) {
                    if (w * double(wide) > room)
                        break;
                    room -= w;
                    --wide;
                }
                const double cap = wide > 0 ? room / double(wide) : left;
                for (std::size_t c = 0; c < count; ++c) {
                    if (m_table.columns[c].kind == TableColumn::Kind::intrinsic)
                        widths[c] = std::min(natural[c], cap);
                }
                left = 0;
            } else {
                // They share the whole width when nothing else will.
                const double scale = intrinsic <= 0 ? 0 : flex <= 0 ? left / intrinsic : 1.0;
                for (std::size_t c = 0; c < count; ++c) {
                    if (m_table.columns[c].kind == TableColumn::Kind::intrinsic)
                        widths[c] = natural[c] * scale;
                }
                left = std::max(0.0, left - intrinsic * scale);
            }
        }
        if (flex > 0) {
            for (std::size_t c = 0; c < count; ++c) {
                if (m_table.columns[c].kind == TableColumn::Kind::flex)
                    widths[c] = left * std::max(0.0, m_table.columns[c].value) / flex;
            }
        }
        return widths;
    }

    LaidPtr layoutRow(const Env &env, const TableRow &row, const std::vector<double> &widths,
                      const Corners &radius) const
    {
        const Insets &pad = m_table.cellPadding;
        const std::size_t count = columnCount();
        // The table's own direction decides only the order of the columns; cells are laid out with
        // the unchanged env and keep the document's direction.
        const bool rtl = m_table.direction.value_or(env.direction) == Qt::RightToLeft;
        double total = 0;
        for (double w : widths)
            total += w;

        auto laid = std::make_shared<TableRowLaid>();
        std::vector<LaidPtr> cells(count);
        double contentHeight = 0;
        // A missing cell leaves a null entry. Its column still takes its width and gets its grid
        // line below, so short rows stay in line with the others.
        for (std::size_t c = 0; c < count && c < row.cells.size(); ++c) {
            cells[c] = row.cells[c].node().layout(env, std::max(0.0, widths[c] - horizontalPadding()));
            contentHeight = std::max(contentHeight, cells[c]->height);
        }
        laid->width = total;
        laid->height = contentHeight + pad.top + pad.bottom;

        double along = 0;  // from the table's start edge
        for (std::size_t c = 0; c < count; ++c) {
            // Mirrored within the sum of the column widths, not the offered width. For columns of
            // 100, 50 and 30 from right to left, the second begins at 180 - 100 - 50 = 30, and the
            // line before it lies at its right edge, 80.
            const double left = rtl ? total - along - widths[c] : along;
            if (c > 0)
                laid->columnEdges.push_back(rtl ? left + widths[c] : left);
            if (cells[c]) {
                // Cells are centred vertically against the tallest one in the row.
                const double y = pad.top + (contentHeight - cells[c]->height) / 2;
                laid->cells.push_back({cells[c], QPointF(left + pad.left, y)});
            }
            along += widths[c];
        }
        laid->background = row.background;
        laid->radius = radius;
        laid->bottomRule = row.bottomRule;
        laid->grid = m_table.border;
        return laid;
    }

    Table m_table;
};

} // namespace
} // namespace detail

// A default block holds a real node of no size, so parents can call node() on it without a null
// check. The constructors below copy their description into the node, so changing the passed
// struct afterwards does not affect the block.
Block::Block() : m_node(std::make_shared<detail::EmptyNode>()) {}
Block::Block(const Text &text) : m_node(std::make_shared<detail::TextNode>(text)) {}
Block::Block(const Space &space) : m_node(std::make_shared<detail::SpaceNode>(space)) {}
Block::Block(const Divider &divider) : m_node(std::make_shared<detail::DividerNode>(divider)) {}
Block::Block(const Row &row) : m_node(std::make_shared<detail::RowNode>(row)) {}
Block::Block(const Column &column) : m_node(std::make_shared<detail::ColumnNode>(column)) {}
Block::Block(const Box &box) : m_node(std::make_shared<detail::BoxNode>(box)) {}
Block::Block(const Table &table) : m_node(std::make_shared<detail::TableNode>(table)) {}

// Wraps the text in the Unicode left-to-right isolate and its closing mark. Inside a right-to-left
// sentence the text keeps its own order and does not disturb the order of its neighbours.
QString isolateLtr(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// Uses the first strong isolate instead, so the text's first strongly directional character
// decides its direction. It suits text whose language is not known beforehand.
QString isolateAuto(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace pdf
