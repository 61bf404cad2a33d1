/*
 * Classifies the application window by its width and signals when the class changes. The event
 * filter sits on the root window rather than on this widget, and a ParentChange event moves it to
 * the new root. Resizes and moves to another window both end in updateType(), which compares with
 * the stored class and emits only on a difference.
 */
#include "core/widgets/responsive_layout.h"

#include <QEvent>
#include <QVBoxLayout>

ResponsiveLayout::ResponsiveLayout(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("responsiveLayout"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    watchWindow();
    updateType();
}

ScreenType ResponsiveLayout::typeForWidth(double width)
{
    // The larger bound is tested first: 1100 gives desktop, 1099 and 600 give tablet, 599 gives
    // mobile.
    if (width >= desktopMinWidth)
        return ScreenType::desktop;
    if (width >= tabletMinWidth)
        return ScreenType::tablet;
    return ScreenType::mobile;
}

ScreenType ResponsiveLayout::of(const QWidget *context)
{
    if (!context)
        return ScreenType::mobile;
    return typeForWidth(rootWindow(context)->width());
}

QWidget *ResponsiveLayout::rootWindow(const QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    // A dialog is a window with a parent, so the climb goes on until a window has none.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

bool ResponsiveLayout::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

bool ResponsiveLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        updateType();
    return QWidget::eventFilter(watched, event);
}

void ResponsiveLayout::watchWindow()
{
    QWidget *window = rootWindow(this);
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
    updateType();
}

void ResponsiveLayout::updateType()
{
    const ScreenType type = of(this);
    if (type == m_type)
        return;
    // Stored before the signal, so a slot that calls updateType() again does not emit twice.
    m_type = type;
    Q_EMIT screenTypeChanged(type);
}
