#include "core/widgets/painted_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QTextOption>

namespace {

struct LineKey
{
    QString text;
    QFont font;
    double width = -1;  // the width cut to, or -1 for the whole text
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const LineKey &other) const
    {
        return width == other.width && direction == other.direction && text == other.text && font == other.font;
    }
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, int(key.direction));
}

struct Line
{
    QStaticText glyphs;
    QSizeF size;
};

struct AdvanceKey
{
    QString text;
    QFont font;
    bool operator==(const AdvanceKey &other) const { return text == other.text && font == other.font; }
};

size_t qHash(const AdvanceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font);
}

// Every card on a few screens holds a handful of lines; past this the kept lines are let go
// together and shaped again as they are painted.
constexpr qsizetype kKeptLines = 2048;

template <typename Map>
void makeRoom(Map &map)
{
    if (map.size() >= kKeptLines)
        map.clear();
}

const Line &lineFor(const LineKey &key)
{
    thread_local QHash<LineKey, Line> kept;
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    makeRoom(kept);
    // a text that fits is not cut: measured once, it is shaped only once more, for its glyphs
    const QFontMetricsF metrics(key.font);
    QString shown = key.text;
    double advance = metrics.horizontalAdvance(shown);
    if (key.width >= 0 && advance > key.width) {
        shown = metrics.elidedText(key.text, Qt::ElideRight, key.width);
        advance = metrics.horizontalAdvance(shown);
    }
    Line line;
    line.glyphs.setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setTextDirection(key.direction);
    option.setWrapMode(QTextOption::NoWrap);
    line.glyphs.setTextOption(option);
    line.glyphs.setText(shown);
    line.glyphs.prepare(QTransform(), key.font);
    // placed by the line's advance and the font's height, as drawText places it (the kept text's
    // own size is rounded up to whole pixels)
    line.size = QSizeF(advance, metrics.height());
    return *kept.insert(key, std::move(line));
}

} // namespace

namespace PaintedText {

void drawLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text, Direction direction,
              bool elide)
{
    if (text.isEmpty())
        return;
    Qt::LayoutDirection runs = painter.layoutDirection();
    if (direction == Direction::leftToRight)
        runs = Qt::LeftToRight;
    else if (direction == Direction::ofText)
        runs = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // a text of more than one line (a name with a line break, say) is drawn as drawText draws it
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t')) || text.contains(QChar::LineSeparator)) {
        const QString shown = elide ? QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, box.width()) : text;
        if (direction == Direction::painter) {
            painter.drawText(box, int(alignment), shown);
            return;
        }
        QTextOption option(alignment);
        option.setTextDirection(runs);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(box, shown, option);
        return;
    }
    LineKey key{text, painter.font(), elide ? box.width() : -1.0, runs};
    const Line &line = lineFor(key);
    // as drawText reads an alignment: one without a side is the leading side, and the sides swap
    // in a right-to-left line unless they are absolute
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (!horizontal)
        horizontal = Qt::AlignLeft;
    if (runs == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute) && (horizontal & (Qt::AlignLeft | Qt::AlignRight)))
        horizontal ^= Qt::AlignLeft | Qt::AlignRight;
    double x = box.left();
    if (horizontal & Qt::AlignRight)
        x = box.right() - line.size.width();
    else if (horizontal & Qt::AlignHCenter)
        x = box.left() + (box.width() - line.size.width()) / 2;
    double y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom() - line.size.height();
    else if (alignment & Qt::AlignVCenter)
        y = box.top() + (box.height() - line.size.height()) / 2;
    const bool overflows = line.size.width() > box.width() || line.size.height() > box.height();
    if (overflows) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y), line.glyphs);
    if (overflows)
        painter.restore();
}

double advance(const QFont &font, const QString &text)
{
    thread_local QHash<AdvanceKey, double> kept;
    AdvanceKey key{text, font};
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    makeRoom(kept);
    return *kept.insert(key, QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace PaintedText
