/*
 * Turns mouse, keyboard and screen reader input into one clicked() signal, and keeps the pressed
 * and hovered flags that a subclass can read while painting. A left press sets the pressed flag; a
 * release or the pointer leaving clears it, and a repaint is requested each time. The geometry
 * helpers mirror rectangles and alignments for right-to-left layouts.
 */
#include "core/widgets/pressable_card.h"

#include "kit/ui/accessible_press.h"

#include <QKeyEvent>
#include <QMouseEvent>

PressableCard::PressableCard(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // a screen reader's press does what a click does
    setAccessiblePress(this, [this] { Q_EMIT clicked(); });
}

void PressableCard::setPressable(bool pressable)
{
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (pressable)
        setAccessiblePress(this, [this] { Q_EMIT clicked(); });
    else
        removeAccessiblePress(this);
}

QRectF PressableCard::visual(const QRectF &logical) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return logical;
    // Only x is mirrored: in a card 200 wide, x 10 with width 50 becomes 200 - 10 - 50 = 140.
    return QRectF(width() - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

Qt::Alignment PressableCard::start() const
{
    // AlignAbsolute keeps Qt from swapping the side a second time in a right-to-left layout.
    return Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment PressableCard::end() const
{
    return Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}

void PressableCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void PressableCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Releasing outside the card cancels the click.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void PressableCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT clicked();
        // The base class is not called, so the key stays accepted and does not travel on to the
        // parent.
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PressableCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void PressableCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PressableCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void PressableCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // With the press forgotten here, a later release emits nothing.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}
