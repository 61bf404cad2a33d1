/*
 * Moves the focus along a group of buttons with the arrow keys and clicks the focused one on
 * Return or Enter. add() installs the filter, and the order of its calls is the order of movement.
 * eventFilter() turns an arrow along the chosen axis into a step of 1 or -1, which moveFocus()
 * applies; presses with Control, Alt or Meta are left alone.
 */
#include "kit/ui/arrow_key_navigation.h"

#include <QAbstractButton>
#include <QKeyEvent>

ArrowKeyNavigation::ArrowKeyNavigation(Axis axis, QObject *parent) : QObject(parent), m_axis(axis) {}

void ArrowKeyNavigation::add(QAbstractButton *button)
{
    if (!button)
        return;
    button->installEventFilter(this);
    m_buttons.append(button);
}

void ArrowKeyNavigation::clear()
{
    for (const auto &button : std::as_const(m_buttons)) {
        if (button)
            button->removeEventFilter(this);
    }
    m_buttons.clear();
}

bool ArrowKeyNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!button || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (button->isEnabled())
            button->animateClick();
        // Consumed even when the button is disabled, so the key goes no further.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_axis != Axis::vertical)
            break;
        moveFocus(button, key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (m_axis != Axis::horizontal)
            break;
        // in a right-to-left row the next button stands to the left
        const bool towardsEnd = (key->key() == Qt::Key_Left) == (button->layoutDirection() == Qt::RightToLeft);
        // Left in a right-to-left row compares true with true and steps 1; Left in a left-to-right
        // row compares true with false and steps -1.
        moveFocus(button, towardsEnd ? 1 : -1);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ArrowKeyNavigation::moveFocus(QAbstractButton *from, int step)
{
    QList<QAbstractButton *> usable;
    for (const auto &button : std::as_const(m_buttons)) {
        // Filtered on each move, so hidden or disabled buttons are skipped.
        if (button && button->isVisibleTo(button->window()) && button->isEnabled())
            usable.append(button);
    }
    const qsizetype at = usable.indexOf(from);
    if (at < 0 || usable.size() < 2)
        return;
    // Adding the size keeps the sum from going negative: from the first of three, a step back
    // gives (0 - 1 + 3) % 3 = 2, the last.
    const qsizetype next = (at + step + usable.size()) % usable.size();
    usable.at(next)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
