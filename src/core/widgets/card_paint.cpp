#include "core/widgets/card_paint.h"

#include "kit/ui/screen_scale.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

void paintCard(QWidget *widget, double radius, const QColor &fill, const QColor &border)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    const double r = ScreenScale::instance().r(radius);
    drawRoundedBox(p, QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r);
}

void CardBox::paintEvent(QPaintEvent *)
{
    paintCard(this, m_radius, m_fill, m_border);
}

namespace {

// What a box's corner picture depends on: the outline's position inside its first and last
// pixels, its radius, the pen and the fill. Two boxes of any size that agree on these have
// identical corners and edges.
struct BoxKey
{
    double left = 0, top = 0, right = 0, bottom = 0; // fractions of a pixel, from the pixel edge
    double radius = 0;
    double penWidth = 0; // 0 without a pen
    bool cosmetic = false;
    QRgb pen = 0;
    QRgb fill = 0;
    bool filled = false;
    int corner = 0; // pixels each corner's square spans

    bool operator==(const BoxKey &) const = default;
};

struct KeptBox
{
    BoxKey key;
    QImage picture; // (2 × corner + 1) square: the corners, one column and one row of each edge
};

// A handful of card styles are on screen at once; the picture of one is a few kilobytes.
constexpr std::size_t kKeptBoxes = 32;

const QImage &boxPicture(const BoxKey &key, const QPen &pen, const QBrush &brush)
{
    thread_local std::vector<KeptBox> kept;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].key == key) {
            if (i > 0)
                std::rotate(kept.begin(), kept.begin() + qsizetype(i), kept.begin() + qsizetype(i) + 1);
            return kept.front().picture;
        }
    }
    const int side = 2 * key.corner + 1;
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.setBrush(brush);
        const double half = key.penWidth / 2;
        // The outline sits in the picture as it sits in the box's first pixels on the top left
        // and in its last pixels on the bottom right.
        p.drawRoundedRect(QRectF(QPointF(key.left + half, key.top + half),
                                 QPointF(side - key.right - half, side - key.bottom - half)),
                          key.radius, key.radius);
    }
    if (kept.size() == kKeptBoxes)
        kept.pop_back();
    kept.insert(kept.begin(), KeptBox{key, std::move(picture)});
    return kept.front().picture;
}

// How far into its pixel an edge lies, kept to a 1/64 pixel as the rasteriser does; the right and
// bottom edges are measured from the pixel's far side by negating them.
double pixelFraction(double v)
{
    return std::round((v - std::floor(v)) * 64) / 64;
}

} // namespace

void drawRoundedBox(QPainter &painter, const QRectF &rect, double radius)
{
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    const QTransform device = painter.deviceTransform();
    const bool penDrawn = pen.style() != Qt::NoPen;
    const bool plainPen = !penDrawn || (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern);
    const bool plainBrush = brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
    const bool translatedOnly = device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx())
        && device.dy() == std::floor(device.dy());
    const double penWidth = penDrawn ? (pen.widthF() > 0 ? pen.widthF() : 1.0) : 0.0;
    const double half = penWidth / 2;
    const QRectF outer = rect.adjusted(-half, -half, half, half);
    const int corner = int(std::ceil(radius + penWidth)) + 2;
    const bool fits = outer.width() >= 2 * corner + 2 && outer.height() >= 2 * corner + 2;
    if (!plainPen || !plainBrush || !translatedOnly || !fits || radius <= 0 || !rect.isValid()
        || !painter.testRenderHint(QPainter::Antialiasing)
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() < 1) {
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }

    // In whole pixels, the box spans [x0, x1) × [y0, y1) of the painter's coordinates.
    const double x0 = std::floor(outer.left()), y0 = std::floor(outer.top());
    const double x1 = std::ceil(outer.right()), y1 = std::ceil(outer.bottom());
    BoxKey key;
    key.left = pixelFraction(outer.left());
    key.top = pixelFraction(outer.top());
    key.right = pixelFraction(-outer.right());
    key.bottom = pixelFraction(-outer.bottom());
    key.radius = radius;
    key.penWidth = penWidth;
    key.cosmetic = penDrawn && pen.isCosmetic();
    key.pen = penDrawn ? pen.color().rgba() : 0;
    key.filled = brush.style() == Qt::SolidPattern;
    key.fill = key.filled ? brush.color().rgba() : 0;
    key.corner = corner;
    const QImage &picture = boxPicture(key, pen, brush);

    const double c = corner;
    const double midWidth = x1 - x0 - 2 * c, midHeight = y1 - y0 - 2 * c;
    const QRectF first(0, 0, c, c);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Corners, then the edges stretched from the picture's middle column and row.
    painter.drawImage(QPointF(x0, y0), picture, first);
    painter.drawImage(QPointF(x1 - c, y0), picture, first.translated(c + 1, 0));
    painter.drawImage(QPointF(x0, y1 - c), picture, first.translated(0, c + 1));
    painter.drawImage(QPointF(x1 - c, y1 - c), picture, first.translated(c + 1, c + 1));
    painter.drawImage(QRectF(x0 + c, y0, midWidth, c), picture, QRectF(c, 0, 1, c));
    painter.drawImage(QRectF(x0 + c, y1 - c, midWidth, c), picture, QRectF(c, c + 1, 1, c));
    painter.drawImage(QRectF(x0, y0 + c, c, midHeight), picture, QRectF(0, c, c, 1));
    painter.drawImage(QRectF(x1 - c, y0 + c, c, midHeight), picture, QRectF(c + 1, c, c, 1));
    if (key.filled)
        painter.fillRect(QRectF(x0 + c, y0 + c, midWidth, midHeight), brush.color());
    painter.restore();
}
