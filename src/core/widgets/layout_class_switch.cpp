/*
 * Watches a screen's show and resize events and calls m_apply only when the layout class is new.
 */
#include "core/widgets/layout_class_switch.h"

#include "core/widgets/responsive_layout.h"

#include <QEvent>
#include <QWidget>

LayoutClassSwitch::LayoutClassSwitch(QWidget *screen, std::function<void(bool)> apply)
    : QObject(screen), m_screen(screen), m_apply(std::move(apply))
{
    screen->installEventFilter(this);
}

void LayoutClassSwitch::update()
{
    const bool desktop = ResponsiveLayout::isDesktop(m_screen);
    if (m_known && desktop == m_desktop)
        return;
    // Stored before m_apply runs: if the new layout resizes the screen, the nested update finds
    // the class unchanged and returns.
    m_known = true;
    m_desktop = desktop;
    m_apply(desktop);
}

bool LayoutClassSwitch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        update();
    return QObject::eventFilter(watched, event);
}
