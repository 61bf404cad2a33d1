/*
 * Paints a button that shows either its icon, with a halo behind it while pressed or focused, or a
 * spinner. setBusy switches between the two and disables the button along with it; resizeEvent
 * keeps the spinner in the middle.
 */
#include "core/widgets/icon_button.h"

#include "kit/ui/progress_spinner.h"

#include <QPainter>

IconButton::IconButton(AppIcon icon, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Made at the first busy spell, then only hidden and shown again; in a 40 by 40 box it sits at
    // (10, 10), 20 by 20.
    if (busy && !m_spinner) {
        m_spinner = new ProgressSpinner(m_color, 2, this);
        m_spinner->setGeometry(width() / 4, height() / 4, width() / 2, height() / 2);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    setEnabled(!busy);
    setAccessibleDescription(busy ? QStringLiteral("جارٍ التنفيذ…") : QString());
    update();
}

void IconButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_spinner)
        m_spinner->setGeometry(width() / 4, height() / 4, width() / 2, height() / 2);
}

void IconButton::paintEvent(QPaintEvent *)
{
    if (m_busy)
        return;  // the spinner stands in its place
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hasFocus()) {
        QColor halo = m_color;
        halo.setAlphaF(isDown() ? 0.18 : 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const double side = std::min(width(), height()) * 0.8;
    AppIcons::paint(&painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_icon, m_color,
                    layoutDirection());
}
