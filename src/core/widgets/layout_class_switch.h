#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Switches a screen between its narrow and its desktop layout: calls `apply(desktop)` the first
// time the screen is shown or resized (or at `update()`), then each time the window crosses
// between the desktop class and the narrower ones. It watches the screen's own show and resize
// events, so the screen needs no overrides of its own.
class LayoutClassSwitch : public QObject
{
public:
    LayoutClassSwitch(QWidget *screen, std::function<void(bool desktop)> apply);

    // Whether the layout applied last is the desktop one (false before the first).
    bool isDesktop() const { return m_desktop; }
    // Looks at the window's class now and applies it when it is new.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_screen;
    std::function<void(bool)> m_apply;
    bool m_known = false;
    bool m_desktop = false;
};
