#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Keyboard use of a row or column of buttons (a navigation rail, a bottom bar, a menu): the arrow
// keys along the group's axis move the focus to the neighbouring button (wrapping around, and
// following the reading direction in a row), and Enter or Return presses the focused button as
// Space does. Tab still reaches every button. Lives as long as `parent`.
class ArrowKeyNavigation : public QObject
{
    Q_OBJECT
public:
    enum class Axis { vertical, horizontal };

    ArrowKeyNavigation(Axis axis, QObject *parent);

    // Adds `button` at the end of the group.
    void add(QAbstractButton *button);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveFocus(QAbstractButton *from, int step);

    Axis m_axis;
    QList<QPointer<QAbstractButton>> m_buttons;
};
