/*
 * Lays out, paints and describes a row of bars from one list and one style. columns() is the
 * shared source of horizontal positions: barRect, the painting and the accessible items all call
 * it, so they agree after a resize or a change of direction. baseLine() derives the vertical
 * origin from the deepest negative bar, and barRect combines the two. Nothing computed is cached,
 * so new bars need only a fresh description, a geometry update and a repaint.
 */
#include "core/widgets/bar_chart.h"

#include "core/widgets/app_theme.h"
#include "kit/ui/accessible_items.h"
#include "kit/ui/screen_scale.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

BarChart::BarChart(const Style &style, QWidget *parent) : QWidget(parent), m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describe();
    ScreenScale::instance().bind(this, [this] {
        setFixedHeight(chartHeight());
        updateGeometry();
        update();
    });
}

void BarChart::setBars(QList<Bar> bars)
{
    if (bars == m_bars)
        return;
    m_bars = std::move(bars);
    describe();
    updateGeometry();
    update();
}

// Rebuilds what a screen reader gets. An empty text is left out of the joined description but
// keeps its place in the item names, because an item's index must match its bar's index in
// columns().
void BarChart::describe()
{
    QStringList spoken;
    AccessibleItems items;
    for (const Bar &bar : std::as_const(m_bars)) {
        const QString name = bar.spokenName.isEmpty() ? bar.label : bar.spokenName;
        const QString text = (name + QLatin1Char(' ') + bar.spokenValue).trimmed();
        if (!text.isEmpty())
            spoken << text;
        items.names << text;
    }
    // each bar on its own, with its label and value, where it stands
    items.role = QAccessible::Chart;
    items.itemRole = QAccessible::ListItem;
    // Evaluated when asked, so it follows the current width and direction. It gives the column's
    // full height, which leaves even a zero-height bar an area of its own.
    items.where = [this](int index) {
        const QList<Column> all = columns();
        if (index < 0 || index >= all.size())
            return QRect();
        return QRectF(all[index].x, 0, all[index].width, height()).toAlignedRect();
    };
    setAccessibleItems(this, std::move(items));
    setAccessibleDescription(spoken.join(QStringLiteral("، ")));
}

QFont BarChart::labelFont(const Bar &bar) const
{
    return AppTheme::font(m_style.labelSize, m_style.labelsBold || bar.boldLabel ? QFont::Bold : QFont::Normal);
}

// Measured with the bold font whatever the style says, so the height doesn't depend on which
// labels are bold.
int BarChart::chartHeight() const
{
    const ScreenScale &s = ScreenScale::instance();
    const QFontMetrics metrics(AppTheme::font(m_style.labelSize, QFont::Bold));
    return int(std::ceil(s.h(m_style.bandHeight) + s.h(m_style.labelGap))) + metrics.height();
}

// With no bar width set, 16 units is only the least width here; barRect then fills the column less
// its gaps. At scale 1 with gaps of 4, a label 30 wide makes a column of 38 and a bar of 30, while
// a set width of 16 keeps the bar at 16, centred.
double BarChart::packedColumnWidth(const Bar &bar) const
{
    const ScreenScale &s = ScreenScale::instance();
    const double barWidth = m_style.barWidth > 0 ? s.w(m_style.barWidth) : s.w(16);
    // a label longer than its bar widens the column, as a column of a bar and a label would be
    const double label = QFontMetricsF(labelFont(bar)).horizontalAdvance(bar.label);
    return std::max(barWidth, label) + 2 * s.w(m_style.sideGap);
}

QList<BarChart::Column> BarChart::columns() const
{
    QList<Column> out;
    if (m_bars.isEmpty())
        return out;
    if (m_style.columns == Columns::packed) {
        double x = 0;
        for (const Bar &bar : m_bars) {
            const double w = packedColumnWidth(bar);
            out.append({x, w});
            x += w;
        }
    } else {
        const double w = double(width()) / m_bars.size();
        for (int i = 0; i < m_bars.size(); ++i)
            out.append({i * w, w});
    }
    // Mirrors the finished left-to-right layout: in a width of 300 with three equal columns, the
    // first moves from x 0 to x 200.
    if (layoutDirection() == Qt::RightToLeft) {
        for (Column &c : out)
            c.x = width() - c.x - c.width;
    }
    return out;
}

// Negative bars hang from the base line and the others end on it. In a band of 100 at scale 1,
// heights 60 and -20 put the line at 80, so the bars span 20 to 80 and 80 to 100.
QRectF BarChart::barRect(int index) const
{
    const QList<Column> cols = columns();
    if (index < 0 || index >= cols.size())
        return {};
    const ScreenScale &s = ScreenScale::instance();
    const Column &c = cols[index];
    const double side = s.w(m_style.sideGap);
    const double w = m_style.barWidth > 0 ? std::min(s.w(m_style.barWidth), c.width) : std::max(0.0, c.width - 2 * side);
    const double height = m_bars[index].height;
    const double h = s.h(std::abs(height));
    const double base = baseLine();
    return QRectF(c.x + (c.width - w) / 2, height >= 0 ? base - h : base, w, h);
}

// Depth starts at zero, so without negative bars the line is the band's bottom. It is capped at
// the band height to keep the line from rising above the widget's top.
double BarChart::baseLine() const
{
    double depth = 0;
    for (const Bar &bar : m_bars)
        depth = std::max(depth, -bar.height);
    return ScreenScale::instance().h(m_style.bandHeight - std::min(depth, m_style.bandHeight));
}

QSize BarChart::sizeHint() const
{
    return minimumSizeHint().expandedTo(QSize(200, chartHeight()));
}

// Packed columns ask for their whole width so that a scroll area scrolls rather than squeezes
// them; shared columns can shrink to any width.
QSize BarChart::minimumSizeHint() const
{
    if (m_style.columns != Columns::packed)
        return QSize(0, chartHeight());
    double total = 0;
    for (const Bar &bar : m_bars)
        total += packedColumnWidth(bar);
    return QSize(int(std::ceil(total)), chartHeight());
}

void BarChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ScreenScale &s = ScreenScale::instance();
    const QList<Column> cols = columns();
    // Counted from the bottom of the band, not from baseLine(), so that labels stay in one row
    // below the hanging bars.
    const double labelTop = s.h(m_style.bandHeight) + s.h(m_style.labelGap);
    const double radius = s.r(m_style.radius);
    for (int i = 0; i < m_bars.size(); ++i) {
        const Bar &bar = m_bars[i];
        const QRectF rect = barRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(bar.color);
        // Each radius is limited to half its side: a bar 4 high with a radius of 4 gets a vertical
        // radius of 2.
        p.drawRoundedRect(rect, std::min(radius, rect.width() / 2), std::min(radius, rect.height() / 2));

        QFont font = labelFont(bar);
        const QRectF labelRect(cols[i].x, labelTop, cols[i].width, height() - labelTop);
        QString text = bar.label;
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        if (advance > labelRect.width() && advance > 0) {
            // Shrinks in proportion and rounds down: a 10-pixel font whose text is 50 wide in a
            // column of 40 becomes 8 pixels. The floor of 1 keeps the pixel size valid in a very
            // narrow column.
            if (m_style.shrinkLabels)
                font.setPixelSize(std::max(1, int(font.pixelSize() * labelRect.width() / advance)));
            else
                text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, labelRect.width());
        }
        p.setFont(font);
        p.setPen(m_style.labelColor);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, text);
    }
}
