#include "app/zerbano_app.h"

#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"

#include <QVBoxLayout>

ZerbanoApp::ZerbanoApp(QWidget *firstScreen, int restartCounter, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_%1").arg(restartCounter));
    setLayoutDirection(Qt::RightToLeft);
    m_navigator = new Navigator(firstScreen, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    navigatorKey = m_navigator;
}

ZerbanoApp::~ZerbanoApp()
{
    if (navigatorKey == m_navigator)
        navigatorKey = nullptr;
}

void ZerbanoApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
