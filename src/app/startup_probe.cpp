#include "app/startup_probe.h"

#include "app/app_root.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

bool StartupProbe::enabled()
{
    static const bool on = qEnvironmentVariableIsSet("VORTELAN_STARTUP_PROBE");
    return on;
}

StartupProbe *StartupProbe::instance()
{
    if (!enabled())
        return nullptr;
    static StartupProbe *probe = new StartupProbe;
    return probe;
}

StartupProbe::StartupProbe() { m_clock.start(); }

void StartupProbe::mark(const char *what)
{
    if (StartupProbe *probe = instance()) {
        std::printf("vortelan-probe %s %.1f\n", what, probe->m_clock.nsecsElapsed() / 1e6);
        std::fflush(stdout);
    }
}

void StartupProbe::watch(QWidget *window, AppRoot *root)
{
    m_window = window;
    m_root = root;
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || !m_window)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    // the frame is on screen once the paint that is under way has been flushed
    if (!m_windowPainted) {
        m_windowPainted = true;
        QTimer::singleShot(0, this, [] { mark("frame-window"); });
    }
    QWidget *screen = m_root ? m_root->firstScreen() : nullptr;
    if (!m_screenPainted && screen && (widget == screen || screen->isAncestorOf(widget))) {
        m_screenPainted = true;
        const QByteArray what = "frame-" + screen->objectName().section(QLatin1Char('_'), 0, 0).toLatin1();
        QTimer::singleShot(0, this, [what] {
            mark(what.constData());
            QCoreApplication::instance()->removeEventFilter(instance());
        });
    }
    return QObject::eventFilter(watched, event);
}
