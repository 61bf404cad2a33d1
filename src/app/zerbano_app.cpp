#include "app/zerbano_app.h"

#include "core/widgets/responsive_layout.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"

#include "kit/ui/screen_scale.h"

#include <QVBoxLayout>

ZerbanoApp::ZerbanoApp(QWidget *firstScreen, int restartCounter, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_%1").arg(restartCounter));
    setLayoutDirection(Qt::RightToLeft);
    m_navigator = new Navigator(firstScreen, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ResponsiveLayout(m_navigator, this));
    navigatorKey = m_navigator;
}

ZerbanoApp::~ZerbanoApp()
{
    if (navigatorKey == m_navigator)
        navigatorKey = nullptr;
}

void ZerbanoApp::resizeEvent(QResizeEvent *event)
{
    // The design size follows the window; the scaled views re-apply their sizes on its change,
    // once for the resizes of one event-loop pass.
    ScreenScale::instance().resizeTo(QSizeF(window()->size()));
    QWidget::resizeEvent(event);
}
