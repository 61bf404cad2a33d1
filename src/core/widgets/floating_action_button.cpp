/*
 * Keeps a round button over the bottom end corner of its parent without a layout. An event filter
 * on the parent, a change of size or lift, and placeAll all lead to place, which works out the
 * position from the parent's size and from snack bars in the window. Painting copies a cached
 * image of the disc and draws the icon over it.
 */
#include "core/widgets/floating_action_button.h"

#include "kit/ui/lazy_list_view.h"
#include "kit/ui/screen_scale.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

FloatingActionButton::FloatingActionButton(AppIcon icon, const QColor &color, const QString &name, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(name);
    setAccessibleName(name);
    // The parent must not be null: it is used here at once, and its events drive the placing.
    parent->installEventFilter(this);
    // the lists under it keep their last row clear of it
    LazyListView::markFloatingOverLists(this);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    raise();
}

void FloatingActionButton::setDiameter(double designDiameter)
{
    m_diameter = designDiameter;
    applyScale();
}

void FloatingActionButton::setLift(double designLift)
{
    m_lift = designLift;
    place();
}

void FloatingActionButton::applyScale()
{
    const int side = ScreenScale::instance().wi(m_diameter);
    // The size is set before place, which reads width() and height().
    setFixedSize(side, side);
    place();
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still goes on to the parent.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingActionButton::placeAll(QWidget *window)
{
    if (!window)
        return;
    for (FloatingActionButton *button : window->findChildren<FloatingActionButton *>())
        button->place();
}

void FloatingActionButton::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const ScreenScale &s = ScreenScale::instance();
    const int margin = s.wi(16);
    // centred on the column of a regular button
    const int inset = margin + (s.wi(56) - width()) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? inset : host->width() - width() - inset;
    // the column stands on the host's foot, or on a snack bar shown across it
    int foot = host->height() - margin;
    const int column = margin + s.wi(56) + margin;
    const int columnLeft = rtl ? 0 : host->width() - column;
    QWidget *top = window();
    // Only direct children of the window with this object name count as snack bars, so the name
    // must match the one the bar is given.
    for (QObject *child : top->children()) {
        auto *bar = qobject_cast<QWidget *>(child);
        if (!bar || !bar->isVisible() || bar->objectName() != QLatin1String("appSnackBar"))
            continue;
        // The bar's position is relative to the window, while the button moves in its parent's
        // coordinates.
        const QRect box(host->mapFrom(top, bar->pos()), bar->size());
        // Only a bar that overlaps the button's column and lies within the parent's height lifts
        // the button. The highest such bar wins. At a scale of one, a bar top at 540 puts the foot
        // at 532, so a 56 button without lift lands at y 476.
        if (box.left() < columnLeft + column && box.right() >= columnLeft && box.top() < host->height()
            && box.bottom() >= 0)
            foot = std::min(foot, box.top() - s.hi(8));
    }
    move(x, foot - height() - s.hi(m_lift));
    raise();
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    // The disc is smaller than the widget to leave room for the shadow, most of it below.
    const QRectF disc = QRectF(rect()).adjusted(3, 2, -3, -4);
    QColor fill = m_color;
    if (isDown())
        fill = m_color.darker(115);
    else if (underMouse())
        fill = m_color.lighter(110);
    // the disc with its shadow is drawn once for each look and copied at each paint: the button
    // floats over a list and is painted again at every frame the list scrolls under it
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Whatever changes the look of the disc must be part of this test, or an old image would stay
    // on screen.
    if (m_face.size() != pixels || m_face.devicePixelRatio() != ratio || m_faceFill != fill || m_faceFocused != hasFocus()) {
        m_face = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        m_faceFill = fill;
        m_faceFocused = hasFocus();
        QPainter face(&m_face);
        face.setRenderHint(QPainter::Antialiasing);
        // a soft shadow below the disc
        for (int i = 3; i >= 1; --i) {
            face.setPen(Qt::NoPen);
            face.setBrush(QColor(0, 0, 0, 12));
            face.drawEllipse(disc.translated(0, i).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
        }
        face.setBrush(fill);
        face.drawEllipse(disc);
        if (m_faceFocused) {
            face.setPen(QPen(Qt::white, 2));
            face.setBrush(Qt::NoBrush);
            face.drawEllipse(disc.adjusted(3, 3, -3, -3));
        }
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_face);
    const double side = disc.width() * 0.45;
    AppIcons::paint(&p, QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side), m_icon,
                    Qt::white, layoutDirection());
}
